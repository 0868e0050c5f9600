// The program started with -watch in a scratch copy of the assets, for tests that edit the assets
// under it: saves in the ways editors make them, waiting for the program's report of each reload's
// first presented frame, the screenshot it rewrites then, its resident memory, and a clean end.
// Header-only, beside process.h, so the end-to-end and stress tests share it.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/process.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch_dir.h"

namespace e2e {

// One "watch: reload N ok|failed, ..." line.
struct Reload {
    int number = 0;  // 0: none came in time
    bool ok = false;
    double latencyMs = 0.0;
};

// How LiveProgram::Start runs the program besides its environment and switches.
struct StartOptions {
    // -screenshot, rewritten at each reload's first presented frame (see LiveProgram::Screenshot).
    bool screenshot = true;
    // The test build's heap probe preloaded into it, for LiveProgram::HeapInUseBytes.
    bool heapProbe = false;
};

class LiveProgram {
public:
    // Copies the three assets into a scratch directory; tests may change them before Start.
    LiveProgram() {
        for (const char* name : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) m_dir.CopyAsset(name);
    }
    ~LiveProgram() {
        if (m_child.pid > 0) {
            kill(m_child.pid, SIGKILL);
            Wait(m_child, 10);
        }
    }

    const std::filesystem::path& Dir() const { return m_dir.Path(); }
    std::filesystem::path Asset(const std::string& name) const { return m_dir.Path() / "Assets" / name; }
    std::filesystem::path Shot() const { return m_dir.Path() / "shot.png"; }
    std::string Original(const std::string& name) const { return ReadAll(testing_support::SourceDirectory() / "Assets" / name); }

    // Starts the program and waits until it watches its files.
    void Start(std::vector<EnvChange> env, std::vector<std::string> extra = {}, StartOptions options = {}) {
        std::vector<std::string> args{ProgramPath().string(), "-watch"};
        if (options.screenshot) args.push_back("-screenshot:" + Shot().string());
        args.insert(args.end(), extra.begin(), extra.end());
        if (options.heapProbe) {
            const char* probe = std::getenv("GLOWAPP_HEAP_PROBE");
            ASSERT_NE(probe, nullptr) << "GLOWAPP_HEAP_PROBE names the heap probe library";
            ASSERT_EQ(mkfifo(ProbeFile("request").c_str(), 0600), 0) << std::strerror(errno);
            env.push_back({"LD_PRELOAD", probe});
            env.push_back({"GLOWAPP_HEAP_PROBE_DIR", m_dir.Path().string()});
        }
        m_child = Spawn(args, env, m_dir.Path());
        ASSERT_TRUE(WaitFor([&] { return Out().find("watch: watching ") != std::string::npos; }, 120))
            << "the program never watched its files\n" << Err();
    }

    Child& Process() { return m_child; }
    bool Running() const { return m_child.pid > 0 && waitpid(m_child.pid, nullptr, WNOHANG) == 0; }
    std::string Out() const { return ReadAll(m_child.out); }
    std::string Err() const { return ReadAll(m_child.err); }

    // Saves: truncating and rewriting in place, a temporary file renamed over, delete and re-create.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream out(Asset(name), std::ios::binary | std::ios::trunc);
        out << text;
    }
    void RenameOver(const std::string& name, const std::string& text) const {
        const std::filesystem::path temporary = Asset("." + name + ".tmp");
        {
            std::ofstream out(temporary, std::ios::binary);
            out << text;
        }
        std::filesystem::rename(temporary, Asset(name));
    }

    // The newest reload reported so far.
    Reload Latest() const {
        static const std::regex line(R"(watch: reload (\d+) (ok|failed), on screen ([0-9.]+) ms)");
        Reload r;
        const std::string out = Out();
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
            r.number = std::stoi((*it)[1]);
            r.ok = (*it)[2] == "ok";
            r.latencyMs = std::stod((*it)[3]);
        }
        return r;
    }

    // Waits for a reload after `after` whose outcome is `ok` (earlier ones of the other outcome,
    // from a save seen half-way, are passed over). number 0 when none came within the time.
    Reload WaitForReload(int after, bool ok, double seconds = 60) const {
        Reload r;
        WaitFor([&] {
            r = Latest();
            return r.number > after && r.ok == ok;
        }, seconds);
        if (r.number <= after || r.ok != ok) r.number = 0;
        return r;
    }

    testing_support::PngFile Screenshot() const { return testing_support::ReadPngFile(Shot()); }

    std::int64_t ResidentKiB() const {
        std::ifstream status("/proc/" + std::to_string(m_child.pid) + "/status");
        std::string key;
        while (status >> key) {
            if (key == "VmRSS:") {
                std::int64_t kib = 0;
                status >> kib;
                return kib;
            }
        }
        return -1;
    }

    // The program's C heap in use, as its preloaded probe reads it (Start with heapProbe); -1 when
    // no answer comes.
    std::int64_t HeapInUseBytes() {
        int fd = -1;
        // The probe reopens the FIFO after each request; until it does, opening it fails.
        WaitFor([&] { return (fd = ::open(ProbeFile("request").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0 || !Running(); }, 10);
        if (fd < 0) return -1;
        const bool sent = ::write(fd, "?", 1) == 1;
        ::close(fd);
        std::uint64_t answers = 0;
        std::int64_t bytes = -1;
        const bool answered = sent && WaitFor([&] {
            std::ifstream in(ProbeFile("answer"));
            return in >> answers >> bytes && answers > m_probeAnswers;
        }, 10);
        if (!answered) return -1;
        m_probeAnswers = answers;
        return bytes;
    }

    // Asks the program to close and waits: SDL turns SIGTERM into a quit, the way Escape ends a run
    // (exit code 0), and a framework that reports signals ends with 128 + SIGTERM after the same
    // teardown; either way the reference-count check has run.
    Result Stop() {
        kill(m_child.pid, SIGTERM);
        return Wait(m_child, 60);
    }
    static bool EndedCleanly(const Result& r) { return r.exitCode == 0 || r.exitCode == 128 + SIGTERM; }

private:
    template <class Pred>
    static bool WaitFor(Pred done, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string ProbeFile(const char* name) const { return (m_dir.Path() / name).string(); }

    testing_support::ScratchDirectory m_dir;
    Child m_child;
    std::uint64_t m_probeAnswers = 0;
};

// The scene effect with the torus shaded in flat red: unmistakable in a screenshot.
inline std::string RedTorus(std::string corvane) {
    const std::string shade = "return float4(colour, 1.0);";
    corvane.replace(corvane.find(shade), shade.size(), "return float4(1.0, 0.0, 0.0, 1.0);");
    return corvane;
}

// The scene effect with a statement missing its semicolon (line 124 of the original).
inline std::string BrokenSemicolon(std::string corvane) {
    const std::string statement = "float diffuse = saturate(dot(n, l));";
    corvane.replace(corvane.find(statement), statement.size(), "float diffuse = saturate(dot(n, l))");
    return corvane;
}

inline bool IsRed(const png_byte* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
// The error screen's warm yellow text (in the sRGB back buffer: about 255, 239, 160).
inline bool IsErrorText(const png_byte* p) { return p[0] > 180 && p[1] > 160 && p[2] + 50 < p[0]; }

}  // namespace e2e
