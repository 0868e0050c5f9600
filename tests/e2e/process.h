// Running the program (and Xvfb) as child processes for the end-to-end tests: environment
// changes, working directory, captured stdout/stderr, and waits measured in the child's own
// progress: on a loaded machine wall time stretches but the CPU time a run needs does not, so a
// child is given up on when it has used its budget of CPU time, or used none for as long.
// Header-only so that every *_test.cpp of this folder can use it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

struct EnvChange {
    std::string name;
    std::optional<std::string> value;  // nullopt: removed
};

// What the child runs under besides its environment: a cap on its address space (so a runaway
// allocation fails the child, not the machine; not for sanitizer builds, whose shadow memory is a
// reservation of terabytes), another user, stdout sent elsewhere (/dev/full).
struct Limits {
    std::optional<rlim_t> addressSpaceBytes;
    std::optional<uid_t> uid;
    std::filesystem::path stdoutFile;
};

struct Child {
    pid_t pid = -1;
    std::filesystem::path out;
    std::filesystem::path err;
};

struct Result {
    int exitCode = -1;  // -1 when killed or not started
    int signal = 0;     // the signal that ended the child, if one did
    long peakRssKb = 0; // the child's peak resident memory
    bool timedOut = false;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline Child Spawn(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {},
                   const std::filesystem::path& cwd = {}, const Limits& limits = {}) {
    static int counter = 0;
    Child c;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("glowapp_e2e_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    c.out = base.string() + ".out";
    c.err = base.string() + ".err";
    c.pid = fork();
    if (c.pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        for (const EnvChange& e : env) {
            if (e.value) {
                setenv(e.name.c_str(), e.value->c_str(), 1);
            } else {
                unsetenv(e.name.c_str());
            }
        }
        const int out = open(limits.stdoutFile.empty() ? c.out.c_str() : limits.stdoutFile.c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (limits.addressSpaceBytes) {
            const rlimit cap{*limits.addressSpaceBytes, *limits.addressSpaceBytes};
            if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(125);
        }
        if (limits.uid && (setgid(*limits.uid) != 0 || setuid(*limits.uid) != 0)) _exit(125);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return c;
}

// CPU seconds (user and system, all threads) the process has used; -1 once it is gone.
inline double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return -1.0;
    // Fields after the command name, which is in parentheses and may hold blanks: state is the
    // first, utime the 12th and stime the 13th.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i >= 12) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Tells whether a child still deserves waiting for: it has used less than `seconds` of CPU time
// since the watch began, and some CPU time within the last `seconds` of wall time (a hung child
// uses none).
class ProgressWatch {
public:
    ProgressWatch(pid_t pid, double seconds) : m_pid(pid), m_seconds(seconds), m_start(CpuSeconds(pid)) {
        m_lastCpu = m_start;
        m_lastChange = std::chrono::steady_clock::now();
    }
    bool GivenUp() {
        if (m_seconds <= 0.0) return true;
        const double cpu = CpuSeconds(m_pid);
        const auto now = std::chrono::steady_clock::now();
        if (cpu > m_lastCpu) {
            m_lastCpu = cpu;
            m_lastChange = now;
        }
        return cpu - m_start >= m_seconds || std::chrono::duration<double>(now - m_lastChange).count() >= m_seconds;
    }

private:
    pid_t m_pid;
    double m_seconds;
    double m_start;
    double m_lastCpu;
    std::chrono::steady_clock::time_point m_lastChange;
};

// Still running; an ended child is left for Wait to collect.
inline bool Running(const Child& c) {
    siginfo_t info{};
    return c.pid > 0 && waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits until `done` holds (true), or the child has ended or been given up on (false).
template <class Predicate>
inline bool WaitFor(const Child& c, double seconds, Predicate done) {
    ProgressWatch watch(c.pid, seconds);
    for (;;) {
        if (done()) return true;
        if (!Running(c) || watch.GivenUp()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits for the child to end; one given up on (see ProgressWatch) is killed. seconds <= 0 kills
// it at once.
inline Result Wait(Child& c, double seconds) {
    Result r;
    ProgressWatch watch(c.pid, seconds);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(c.pid, &status, WNOHANG, &usage);
        if (done == c.pid) break;
        if (watch.GivenUp()) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            r.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (!r.timedOut && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.peakRssKb = usage.ru_maxrss;
    r.out = ReadAll(c.out);
    r.err = ReadAll(c.err);
    std::filesystem::remove(c.out);
    std::filesystem::remove(c.err);
    c.pid = -1;
    return r;
}

inline Result Run(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {},
                  const std::filesystem::path& cwd = {}, double timeoutSeconds = 120, const Limits& limits = {}) {
    Child c = Spawn(args, env, cwd, limits);
    return Wait(c, timeoutSeconds);
}

// Output of a short helper command (xdotool, xprop); empty when it fails.
inline std::string Capture(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {}) {
    const Result r = Run(args, env, {}, 20);
    return r.exitCode == 0 ? r.out : std::string();
}

inline bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The program: GLOWAPP_BINARY from ctest, else glowapp beside this test's build directory.
inline std::filesystem::path ProgramPath() {
    if (const char* b = std::getenv("GLOWAPP_BINARY")) return b;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "glowapp";
}

}  // namespace e2e
