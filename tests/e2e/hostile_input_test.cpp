// Hostile and unlucky inputs through the whole program, each in a fresh copy of the assets: files
// that are not regular files, a texture file far longer than its header says, preprocessor bombs,
// a shader cache that is not the user's own or holds FIFOs, bytes on the command line that are not
// UTF-8, and output paths that cannot take a file. Every case must end by itself within a time
// bound and inside a 1 GiB address space, with its exit code and its one line on stderr.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/framework.h"
#include "tests/e2e/process.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A normal run fits in well under 1 GiB of address space with llvmpipe's threads; reading a 1 GiB
// file whole, or a preprocessor bomb, does not. A sanitizer build reserves terabytes of shadow
// memory at start and cannot run under any such cap, so there the peak resident memory, measured
// after the run, is the bound (a normal run under the sanitizers peaks near 500 MB).
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;
constexpr long kPeakRssKb = 1l << 20;

// Every case is a start-up and a couple of frames; a loaded machine under the sanitizers still
// needs well under this. A hang is killed at twice the bound.
constexpr double kSeconds = 30;

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Prepend(const fs::path& p, const std::string& text) { WriteText(p, text + ReadText(p)); }

std::vector<fs::path> CacheEntries(const fs::path& root) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(root / "glowapp" / "shaders")) out.push_back(e.path());
    return out;
}

struct Case {
    const char* label;
    std::function<void(const fs::path& dir)> setUp;  // in the scratch directory, assets in place
    std::vector<std::string> args;                     // after -nostats; -quitafterframe:2 unless they end the run
    int exitCode;
    const char* message;  // a line of stderr contains it; nullptr: stderr is empty
    std::function<void(const fs::path& dir)> check = nullptr;
    bool asOtherUser = false;
    const char* stdoutFile = nullptr;
};

std::vector<Case> Cases() {
    const std::string latin1 = "caf\xE9.png";
    return {
        {"texture is a directory", [](const fs::path&) { fs::remove("Assets/seafloor.dds"); fs::create_directory("Assets/seafloor.dds"); },
         {}, kExitDeviceCreateFailed, "Assets/seafloor.dds: cannot load texture: it is a directory"},
        {"texture is a FIFO", [](const fs::path&) { fs::remove("Assets/seafloor.dds"); mkfifo("Assets/seafloor.dds", 0644); },
         {}, kExitDeviceCreateFailed, "Assets/seafloor.dds: cannot load texture: not a regular file"},
        {"texture links to /dev/zero", [](const fs::path&) { fs::remove("Assets/seafloor.dds"); fs::create_symlink("/dev/zero", "Assets/seafloor.dds"); },
         {}, kExitDeviceCreateFailed, "Assets/seafloor.dds: cannot load texture: not a regular file"},
        {"texture without read permission", [](const fs::path&) { chmod("Assets/seafloor.dds", 0); },
         {}, kExitDeviceCreateFailed, "Assets/seafloor.dds: cannot load texture: permission denied", nullptr, true},
        {"texture in a 1 GiB sparse file", [](const fs::path&) { fs::resize_file("Assets/seafloor.dds", 1ull << 30); },
         {}, kExitOk, nullptr},
        {"effect is a FIFO", [](const fs::path&) { fs::remove("Assets/Blur.hlsl"); mkfifo("Assets/Blur.hlsl", 0644); },
         {}, kExitDeviceCreateFailed, "Assets/Blur.hlsl: error: cannot open the effect file: not a regular file"},
        {"include is a FIFO",
         [](const fs::path&) { mkfifo("Assets/pipe.fxh", 0644); Prepend("Assets/Blur.hlsl", "#include \"pipe.fxh\"\n"); },
         {}, kExitDeviceCreateFailed, "cannot open include file 'pipe.fxh': not a regular file"},
        {"header that includes itself twice",
         [](const fs::path&) {
             WriteText("Assets/self.fxh", "#include \"self.fxh\"\n#include \"self.fxh\"\n");
             Prepend("Assets/Blur.hlsl", "#include \"self.fxh\"\n");
         },
         {}, kExitDeviceCreateFailed, "error: '#include' : includes nested more than 32 deep for header name: self.fxh"},
        {"macro that doubles at each of 32 levels",
         [](const fs::path&) {
             std::string bomb = "#define A0 x\n";
             for (int i = 1; i <= 32; ++i) bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
             Prepend("Assets/Blur.hlsl", bomb + "A32\n");
         },
         {}, kExitDeviceCreateFailed, "Assets/Blur.hlsl: error: the macros expand to more than"},
        {"function-like macro nested 40 deep in an include",
         [](const fs::path&) {
             std::string call = "y";
             for (int i = 0; i < 40; ++i) call = "D(" + call + ")";
             WriteText("Assets/bomb.fxh", "#define D(x) x x\n" + call + "\n");
             Prepend("Assets/Blur.hlsl", "#include \"bomb.fxh\"\n");
         },
         {}, kExitDeviceCreateFailed, "the macros expand to more than"},
        {"shader cache entries are FIFOs",
         [](const fs::path& dir) {
             for (const fs::path& p : CacheEntries(dir / "cache")) {
                 fs::remove(p);
                 mkfifo(p.c_str(), 0600);
             }
         },
         {}, kExitOk, nullptr},
        {"shader cache anyone may write", [](const fs::path& dir) { chmod((dir / "cache" / "glowapp" / "shaders").c_str(), 0777); },
         {}, kExitOk, "shader cache not used: "},
        {"shader cache folder of another user",
         [](const fs::path& dir) { ASSERT_EQ(chown((dir / "cache" / "glowapp").c_str(), 12345, 12345), 0); },
         {}, kExitOk, "glowapp belongs to another user (uid 12345)"},
        {"overlong NUL before the last switches", [](const fs::path&) {}, {"-x\xC0\x80y", "-quitafterframe:1"}, kExitOk,
         ": unknown switch\n"},
        {"screenshot name in Latin-1", [](const fs::path&) {}, {"-screenshot:" + latin1}, kExitOk, nullptr,
         [latin1](const fs::path& dir) { EXPECT_TRUE(fs::is_regular_file(dir / latin1)); }},
        {"screenshot through a link",
         [](const fs::path& dir) { WriteText(dir / "target", "keep"); fs::create_symlink(dir / "target", dir / "shot.png"); },
         {"-screenshot:shot.png"}, kExitOk, nullptr,
         [](const fs::path& dir) {
             EXPECT_EQ(ReadText(dir / "target"), "keep");
             EXPECT_FALSE(fs::is_symlink(dir / "shot.png"));
             EXPECT_GT(fs::file_size(dir / "shot.png"), 1000u);
         }},
        // Found at start-up, before the session the file would hold.
        {"screenshot onto a directory", [](const fs::path&) { fs::create_directory("out.png"); }, {"-screenshot:out.png"},
         kExitOutputFailed, "-screenshot: out.png cannot be written: it is a directory\n"},
        {"screenshot into a missing folder", [](const fs::path&) {}, {"-screenshot:nowhere/shot.png"}, kExitOutputFailed,
         "-screenshot: nowhere/shot.png cannot be written: its folder does not exist\n"},
        {"screenshot onto a FIFO", [](const fs::path& dir) { mkfifo((dir / "pipe.png").c_str(), 0600); },
         {"-screenshot:pipe.png"}, kExitOutputFailed, "-screenshot: pipe.png cannot be written: not a regular file\n"},
        {"screenshot onto /dev/full", [](const fs::path&) {}, {"-screenshot:/dev/full"}, kExitOutputFailed,
         "-screenshot: /dev/full cannot be written: it would hold PNG bytes, so its name must end in .png\n"},
        {"help text onto /dev/full", [](const fs::path&) {}, {"-help"}, kExitOutputFailed,
         "-help: the text could not be written: No space left on device", nullptr, false, "/dev/full"},
        {"version text onto /dev/full", [](const fs::path&) {}, {"--version"}, kExitOutputFailed,
         "-version: the text could not be written: No space left on device", nullptr, false, "/dev/full"},
        {"benchmark file onto a directory", [](const fs::path&) { fs::create_directory("out"); }, {"-benchmark:2", "-benchmarkfile:out"},
         kExitOutputFailed, "-benchmarkfile: out cannot be written: it is a directory\n"},
    };
}

// Whether a user with no rights of its own can execute `program`: every folder above it open to
// others, and the file executable by them.
bool OthersMayRun(const fs::path& program) {
    struct stat st {};
    if (stat(program.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    for (fs::path dir = fs::absolute(program).parent_path(); ; dir = dir.parent_path()) {
        if (stat(dir.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
        if (dir == dir.parent_path()) return true;
    }
}

TEST(HostileInput, EachCaseEndsInTimeInBoundedMemoryWithItsExitCodeAndLine) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.label);
        testing_support::ScratchDirectory dir;
        for (const char* asset : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) dir.CopyAsset(asset);
        const fs::path cache = dir.Path() / "cache";
        std::vector<e2e::EnvChange> env{{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"},
                                        {"XDG_CACHE_HOME", cache.string()}, {"GLOWAPP_SHADER_CACHE", std::nullopt}};
        e2e::Limits limits;
        if (!testing_support::kUnderAsan) limits.addressSpaceBytes = kAddressSpace;
        if (c.asOtherUser && geteuid() == 0 && !OthersMayRun(e2e::ProgramPath())) {
            std::printf("%s: skipped: nobody may not run %s (a folder above it is closed to others)\n", c.label,
                        e2e::ProgramPath().c_str());
            continue;
        }
        if (c.asOtherUser && geteuid() == 0) {
            // Root reads a file whatever its mode: the run goes as nobody, in folders nobody may enter.
            limits.uid = 65534;
            fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
            env.push_back({"GLOWAPP_SHADER_CACHE", "0"});
            env.push_back({"MESA_SHADER_CACHE_DISABLE", "true"});
        }
        std::vector<std::string> args{e2e::ProgramPath().string(), "-nostats"};
        // A warm cache first, so the cache cases have entries to spoil.
        std::vector<std::string> warmArgs = args;
        warmArgs.push_back("-quitafterframe:2");
        const e2e::Result warm = e2e::Run(warmArgs, env, dir.Path(), kSeconds * 2);
        ASSERT_EQ(warm.exitCode, kExitOk) << warm.err;
        c.setUp(dir.Path());

        bool endsItself = false;
        for (const std::string& a : c.args) {
            endsItself |= a.starts_with("-quitafterframe") || a.starts_with("-benchmark:") || a == "-help" || a == "--version";
        }
        if (c.stdoutFile != nullptr) limits.stdoutFile = c.stdoutFile;
        if (!endsItself) args.push_back("-quitafterframe:2");
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        const e2e::Result r = e2e::Run(args, env, dir.Path(), kSeconds * 2, limits);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(r.timedOut);
        EXPECT_LT(seconds, kSeconds);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_LT(r.peakRssKb, kPeakRssKb);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.message == nullptr) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        if (c.check) c.check(dir.Path());
        // Whatever happened, no temporary of an output file is left behind.
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
        }
    }
}

}  // namespace
