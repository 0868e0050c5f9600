// One request at a time over a stream socket: kind, then the HLSL, file name and entry point with
// their lengths; the answer is status, word count, message length, the words and the message.
// Anything short of a whole answer means the child is gone, whatever ended it.
#include "platform/d3dx10/effect/compile/isolated_compile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace d3dx10 {
namespace {

// Both structs cross the socket as raw memory. That works because the child is a fork of this
// process, so the two ends share layout and byte order.
struct Request {
    std::uint32_t kind;
    std::uint32_t hlslBytes, fileBytes, entryBytes;
};

// `words` counts 32-bit words, not bytes. With 100 words and a 20-byte message the whole answer is
// 12 + 400 + 20 = 432 bytes.
struct Answer {
    std::uint32_t ok;
    std::uint32_t words;
    std::uint32_t messageBytes;
};

// A stream socket may take only part of the data, so this loops until all of it is gone. A size of
// zero succeeds without touching the socket.
bool SendAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a child that has died would raise SIGPIPE, which by
        // default ends this process; with it the send just fails.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Blocking read of exactly `size` bytes; false at the end of the stream.
bool ReceiveAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The child's whole life. It must not return, or the forked copy would go on running the caller's
// code, and it leaves through _exit so that exit handlers and stdio buffers inherited from the
// parent are not run or flushed twice.
[[noreturn]] void Serve(int fd, shaderc::Compiler& compiler, CompileOptionsSetup setupOptions) {
    // Die of the fault itself, quietly: no sanitizer report, no core file. The socket's end is
    // the parent's end, however it comes.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    shaderc::CompileOptions options;
    setupOptions(options);
    for (;;) {
        Request q{};
        // The end of the stream here is the ordinary way out: the parent has closed its end or
        // exited.
        if (!ReceiveAll(fd, &q, sizeof(q))) ::_exit(0);
        std::string hlsl(q.hlslBytes, '\0'), file(q.fileBytes, '\0'), entry(q.entryBytes, '\0');
        // The order must match the sends in Server::Compile, since only the lengths in the header
        // separate the three strings.
        if (!ReceiveAll(fd, hlsl.data(), hlsl.size()) || !ReceiveAll(fd, file.data(), file.size()) ||
            !ReceiveAll(fd, entry.data(), entry.size())) {
            ::_exit(0);
        }
        const shaderc::SpvCompilationResult r = compiler.CompileGlslToSpv(
            hlsl.data(), hlsl.size(), static_cast<shaderc_shader_kind>(q.kind), file.c_str(), entry.c_str(), options);
        const std::vector<std::uint32_t> words(r.begin(), r.end());
        const std::string message = r.GetErrorMessage();
        const Answer a{r.GetCompilationStatus() == shaderc_compilation_status_success ? 1u : 0u,
                       static_cast<std::uint32_t>(words.size()), static_cast<std::uint32_t>(message.size())};
        if (!SendAll(fd, &a, sizeof(a)) || !SendAll(fd, words.data(), words.size() * 4) ||
            !SendAll(fd, message.data(), message.size())) {
            ::_exit(0);
        }
    }
}

// The parent's side. Either m_pid and m_fd both describe a running or not yet reaped child, or
// both are -1; Start sets them and Stop clears them.
class Server {
public:
    SpirvOutcome Compile(shaderc::Compiler& compiler, CompileOptionsSetup setupOptions, const std::string& hlsl,
                         shaderc_shader_kind kind, const std::string& fileName, const std::string& entry,
                         const std::string& where) {
        // Held for the whole exchange: answers carry no request number, so a second request on the
        // socket could not be told apart. Concurrent compiles therefore wait for each other.
        std::lock_guard<std::mutex> lock(m_mutex);
        SpirvOutcome out;
        if (m_pid <= 0 && !Start(compiler, setupOptions, out.messages, where)) return out;
        const Request q{static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(hlsl.size()),
                        static_cast<std::uint32_t>(fileName.size()), static_cast<std::uint32_t>(entry.size())};
        std::string answer;
        bool timedOut = false;
        const bool sent = SendAll(m_fd, &q, sizeof(q)) && SendAll(m_fd, hlsl.data(), hlsl.size()) &&
                          SendAll(m_fd, fileName.data(), fileName.size()) && SendAll(m_fd, entry.data(), entry.size());
        Answer a{};
        // If sending failed, Receive is skipped and timedOut stays false, so the failure is
        // reported as a crash.
        const bool whole = sent && Receive(answer, a, timedOut);
        if (!whole) {
            out.messages = where + ": error: " + Stop(timedOut) + "\n";
            return out;
        }
        // A zero here is an ordinary compile error: the child is intact and stays for the next
        // request.
        out.ok = a.ok != 0;
        out.words.resize(a.words);
        if (a.words > 0) std::memcpy(out.words.data(), answer.data() + sizeof(a), std::size_t{a.words} * 4);
        // The message follows the words; with 100 words it starts at byte 12 + 400 = 412.
        out.messages.assign(answer, sizeof(a) + std::size_t{a.words} * 4, a.messageBytes);
        return out;
    }

private:
    bool Start(shaderc::Compiler& compiler, CompileOptionsSetup setupOptions, std::string& messages,
               const std::string& where) {
        int fds[2];
        // Close-on-exec keeps programs started by this process from inheriting an end, which would
        // hold the stream open after its owner is gone.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            messages = where + ": error: no socket for the HLSL compiler: " + std::strerror(errno) + "\n";
            return false;
        }
        const pid_t pid = ::fork();
        // The child drops the parent's end first; holding it, it would never see the stream end
        // when the parent goes away.
        if (pid == 0) {
            ::close(fds[0]);
            Serve(fds[1], compiler, setupOptions);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            messages = where + ": error: cannot start the HLSL compiler: " + std::strerror(errno) + "\n";
            return false;
        }
        m_pid = pid;
        m_fd = fds[0];
        return true;
    }

    // Reads one whole answer before the deadline.
    bool Receive(std::string& answer, Answer& a, bool& timedOut) {
        // One deadline for the whole answer, so a child that trickles bytes cannot extend it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCompileTimeoutSeconds);
        char buffer[65536];
        for (;;) {
            if (answer.size() >= sizeof(a)) {
                std::memcpy(&a, answer.data(), sizeof(a));
                // Summed in 64 bits, because words * 4 would wrap in 32 bits from 2^30 words on.
                const std::uint64_t size = sizeof(a) + std::uint64_t{a.words} * 4 + a.messageBytes;
                if (answer.size() == size) return true;
                // One request gets one answer, so extra bytes mean the two sides are out of step.
                if (answer.size() > size) return false;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            // A negative timeout would make poll wait forever, so a passed deadline counts as a
            // timeout without calling it.
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) timedOut = true;
            if (ready <= 0) return false;
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Ends the child (already gone, stuck, or out of step with us) and says why it is gone.
    std::string Stop(bool timedOut) {
        ::kill(m_pid, SIGKILL);
        ::close(m_fd);
        int status = 0;
        // Reaps the child so no zombie remains. If it had already died by itself, status still
        // holds that first cause, not our SIGKILL.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_fd = -1;
        if (timedOut) {
            return "the HLSL compiler did not finish in " + std::to_string(kCompileTimeoutSeconds) + " s and was stopped";
        }
        // SIGKILL is not named because it may be the one sent above; a child that died of signal
        // 11 gives "(signal 11)".
        return "the HLSL compiler crashed" +
               (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL ? " (signal " + std::to_string(WTERMSIG(status)) + ")"
                                                                   : std::string()) +
               " on this shader";
    }

    std::mutex m_mutex;
    pid_t m_pid = -1;
    int m_fd = -1;
};

// Never destroyed: the child ends when the process does and its socket closes.
Server& ProcessServer() {
    static Server* server = new Server;
    return *server;
}

}  // namespace

// `compiler` and `setupOptions` matter only to a call that forks a child; a running child keeps
// its own copy from the fork.
SpirvOutcome CompileToSpirvIsolated(shaderc::Compiler& compiler, CompileOptionsSetup setupOptions,
                                    const std::string& hlsl, shaderc_shader_kind kind, const std::string& fileName,
                                    const std::string& entry, const std::string& where) {
    return ProcessServer().Compile(compiler, setupOptions, hlsl, kind, fileName, entry, where);
}

}  // namespace d3dx10
