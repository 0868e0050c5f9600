// Running the program (and Xvfb) as child processes for the end-to-end tests: environment
// changes, working directory, captured stdout/stderr, a timeout that kills. Header-only so that
// every *_test.cpp of this folder can use it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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
// allocation fails the child, not the machine), another user, stdout sent elsewhere (/dev/full).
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

// Waits up to timeoutSeconds; a child still running then is killed.
inline Result Wait(Child& c, double timeoutSeconds) {
    Result r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(c.pid, &status, WNOHANG);
        if (done == c.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            r.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (!r.timedOut && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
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
