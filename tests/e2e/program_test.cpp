// The program as a process on the offscreen driver: a run that writes its last frame, the
// missing-assets failure, the benchmark's GPU lines, the help text, and the device-selection failures with their exit codes.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>

#include "platform/framework/framework.h"
#include "tests/e2e/process.h"
#include "tests/support/png_file.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::vector<e2e::EnvChange> kOffscreen{{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}};

using Png = testing_support::PngFile;

Png ReadPng(const std::filesystem::path& path) { return testing_support::ReadPngFile(path); }

bool IsMagenta(const png_byte* c) { return c[0] > 200 && c[1] < 80 && c[2] > 200; }

TEST(Program, HeadlessRunWritesTheLastFrameAsAn800x600Png) {
    const std::filesystem::path shot = std::filesystem::temp_directory_path() / ("glowapp_e2e_" + std::to_string(getpid()) + ".png");
    std::filesystem::remove(shot);
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-quitafterframe:30", "-constantframetime",
                                    "-screenshot:" + shot.string()},
                                   kOffscreen, testing_support::SourceDirectory());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    const Png png = ReadPng(shot);
    ASSERT_EQ(png.width, 800u) << r.err;
    EXPECT_EQ(png.height, 600u);
    ASSERT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(png.bitDepth, 8);
    // Far corners keep the clear colour, the torus covers the centre, and line 1 of the statistics
    // is magenta in the top rows.
    const png_byte* corner = png.At(799, 599);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 255);
    const png_byte* ring = png.At(400, 170);
    EXPECT_FALSE(ring[0] == 0 && ring[1] == 0 && ring[2] == 255) << "no torus at the ring's top";
    int magentaTop = 0;
    int magentaBelow = 0;
    for (png_uint_32 y = 0; y < 600; ++y) {
        for (png_uint_32 x = 0; x < 800; ++x) {
            if (!IsMagenta(png.At(x, y))) continue;
            if (y < 15) ++magentaTop;
            if (y >= 40) ++magentaBelow;
        }
    }
    EXPECT_GT(magentaTop, 50);
    EXPECT_EQ(magentaBelow, 0) << "text below the two lines: the image is upside down?";
    std::filesystem::remove(shot);
}

// The benchmark's GPU lines for this frame: the passes in the order they run, the blur most of
// the GPU time on a software rasteriser, and the passes together within 15% of the GPU frame.
TEST(Program, BenchmarkPrintsTheGpuTimeOfEachPass) {
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-benchmark:20"}, kOffscreen, testing_support::SourceDirectory(), 300);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, kExitOk) << r.err;
    const std::regex passLine(R"(pass=(.+) draws=(\d+) gpu_p50_ms=([0-9.]+) gpu_p95_ms=([0-9.]+))");
    std::vector<std::string> names;
    double blur = 0.0, passes = 0.0, frame = 0.0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, passLine)) {
            names.push_back(m[1].str() + " " + m[2].str());
            passes += std::stod(m[3]);
            if (m[1] == "FullScreenBlur/P0") blur = std::stod(m[3]);
            EXPECT_LE(std::stod(m[3]), std::stod(m[4])) << line;
        } else if (line.rfind("gpu_frame_p50_ms=", 0) == 0) {
            frame = std::stod(line.substr(17));
        }
    }
    const std::vector<std::string> expected = {"Clear 0", "RenderOutlined/P0 1", "FullScreenBlur/P0 2", "RenderOutlined/P1 1", "\"Statistics text\" 1",
                                               "Present 0"};
    EXPECT_EQ(names, expected) << r.out;
    ASSERT_GT(frame, 0.0) << r.out;
    EXPECT_GT(blur, 0.5 * frame) << r.out;
    EXPECT_NEAR(passes, frame, 0.15 * frame) << r.out;
}

// Each box opens with its own sentence and then says why: the file, the loader's reason and where
// it was looked for. Offscreen, a box's whole text goes to stderr as one message.
TEST(Program, MissingAssetsExitWithCode8AndBoxesThatNameTheCause) {
    const std::string createBox = "Halvenmere: An error occurred in the device create callback function.\n\n";
    struct Case {
        const char* name;
        std::vector<const char*> present;
        std::string effectBox;  // "" when no effect box is owed; $ stands for the working directory
        std::string createCause;
    };
    const Case cases[] = {
        {"no Assets folder", {},
         "Error: The FX file cannot be located.  Please run this executable from the directory that contains the FX file.\n\n"
         "Assets/Corvane.hlsl: error: cannot open the effect file: file not found\nLooked in: $/Assets\n",
         "Assets/Corvane.hlsl: error: cannot open the effect file: file not found\n(relative paths are from $)\n"},
        {"no texture", {"Corvane.hlsl", "Blur.hlsl"}, "",
         "Assets/seafloor.dds: cannot load texture: file not found\n(relative paths are from $)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScratchDirectory dir;
        for (const char* asset : c.present) dir.CopyAsset(asset);
        const std::string here = std::filesystem::canonical(dir.Path()).string();
        const auto expand = [&](std::string text) {
            for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + here.size())) text.replace(at, 1, here);
            return text;
        };
        e2e::Result r = e2e::Run({e2e::ProgramPath().string()}, kOffscreen, dir.Path(), 60);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, kExitDeviceCreateFailed);
        // The places the lookup tried beyond the working directory depend on where the build is
        // (the installed-program tests check them word for word): leave them out here.
        r.err = std::regex_replace(r.err, std::regex("; looked at [^\n]*"), "");
        const std::size_t create = r.err.find(createBox + expand(c.createCause));
        EXPECT_NE(create, std::string::npos) << r.err;
        if (!c.effectBox.empty()) {
            const std::size_t effect = r.err.find(expand(c.effectBox));
            EXPECT_NE(effect, std::string::npos) << r.err;
            EXPECT_LT(effect, create) << "the program's box comes before the framework's\n" << r.err;
        } else {
            EXPECT_EQ(r.err.find("The FX file"), std::string::npos) << r.err;
        }
    }
}

// A missing effect and one that does not compile get different sentences: the first points at the
// working directory, the second names the file and carries the compiler's first line.
TEST(Program, AMissingEffectAndABrokenOneAreToldApart) {
    const std::string locate =
        "Error: The FX file cannot be located.  Please run this executable from the directory that contains the FX file.";
    struct Case {
        const char* name;
        bool blurPresent;
    };
    for (const Case c : {Case{"broken", true}, Case{"missing", false}}) {
        SCOPED_TRACE(c.name);
        testing_support::ScratchDirectory dir;
        dir.CopyAsset("Corvane.hlsl");
        dir.CopyAsset("seafloor.dds");
        if (c.blurPresent) {  // the first return statement loses its semicolon
            std::string blur = e2e::ReadAll(testing_support::SourceDirectory() / "Assets" / "Blur.hlsl");
            blur.erase(blur.find(';', blur.find("return")), 1);
            dir.WriteAsset("Blur.hlsl", blur);
        }
        const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-noerrormsgboxes"}, kOffscreen, dir.Path(), 60);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, kExitDeviceCreateFailed);
        if (c.blurPresent) {
            EXPECT_EQ(r.err.find(locate), std::string::npos) << r.err;
            const std::size_t at = r.err.find("Error: The FX file Assets\\Blur.hlsl could not be compiled: ");
            ASSERT_NE(at, std::string::npos) << r.err;
            const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
            EXPECT_NE(line.find("Assets/Blur.hlsl:55"), std::string::npos) << line;
            EXPECT_NE(line.find("';'"), std::string::npos) << "not the compiler's message: " << line;
        } else {
            EXPECT_NE(r.err.find(locate), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("could not be compiled"), std::string::npos) << r.err;
        }
    }
}

// "--help" is the spelling a newcomer tries first; it must not start a headless run that never ends.
TEST(Program, HelpListsSwitchesAndKeysAndExitsZero) {
    for (const char* spelling : {"/HELP", "--help"}) {
        SCOPED_TRACE(spelling);
        const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), spelling}, kOffscreen, testing_support::SourceDirectory(), 30);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, kExitOk);
        EXPECT_NE(r.out.find("-screenshot:FILE"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Escape"), std::string::npos);
    }
}

TEST(Program, BadSwitchValuesAreReportedAndTheRunGoesOn) {
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-width:abc", "-quitafterframe:-3", "-quitafterframe:2",
                                    "-frobnicate"},
                                   kOffscreen, testing_support::SourceDirectory(), 120);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_NE(r.err.find("-width:abc: expected"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("-quitafterframe:-3: expected"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("command line: -frobnicate: unknown switch\n"), std::string::npos) << r.err;
}

// 20 frames at 20 per second last about a second on the wall clock whatever the start-up took;
// the same run unpaced is much quicker, so the time is the pacing's.
TEST(Program, FpsLimitPacesTheFramesToTheRate) {
    const auto wallSeconds = [](std::vector<std::string> extra) {
        std::vector<std::string> args{e2e::ProgramPath().string(), "-nostats", "-width:64", "-height:64", "-quitafterframe:20"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto start = std::chrono::steady_clock::now();
        const e2e::Result r = e2e::Run(args, kOffscreen, testing_support::SourceDirectory(), 60);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exitCode, kExitOk) << r.err;
        // The switch was taken (drivers may write lines of their own).
        EXPECT_EQ(r.err.find("command line:"), std::string::npos) << r.err;
        return seconds;
    };
    const double unpaced = wallSeconds({});
    const double paced = wallSeconds({"-fpslimit:20"});
    EXPECT_GE(paced, 0.9) << "unpaced: " << unpaced;
    // 19 sleeps of up to 50 ms each, less the frames' own time.
    EXPECT_GE(paced - unpaced, 0.6) << "unpaced: " << unpaced << " s, paced: " << paced << " s";
    // The two start-ups differ by more in the unoptimised sanitizer build on a loaded machine.
    const double slack = testing_support::kUnderAsan ? 4.0 : 1.5;
    EXPECT_LT(paced - unpaced, slack) << "unpaced: " << unpaced << " s, paced: " << paced << " s";
}

TEST(Program, AdapterOutOfRangeIsNoCompatibleDevice) {
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-adapter:1"}, kOffscreen, testing_support::SourceDirectory(), 30);
    EXPECT_EQ(r.exitCode, kExitNoCompatibleDevice);
    EXPECT_NE(r.err.find("Could not find any compatible Direct3D devices."), std::string::npos) << r.err;
}

TEST(Program, ABackBufferOverTheTextureLimitIsExplainedWithSizeAndLimit) {
    struct Case {
        std::vector<std::string> size;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{"-width:8193"}, kExitNoCompatibleDevice, "A back buffer of 8193 x 600 is larger than the largest texture a Direct3D 10 device takes (8192 x 8192)"},
        {{"-width:16", "-height:100000"}, kExitNoCompatibleDevice, "A back buffer of 16 x 100000 is larger"},
        {{"-width:8192", "-height:16"}, kExitOk, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{e2e::ProgramPath().string(), "-quitafterframe:1"};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const e2e::Result r = e2e::Run(args, kOffscreen, testing_support::SourceDirectory(), 120);
        SCOPED_TRACE(c.size.front());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.says != nullptr) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
}

TEST(Program, ReferenceDeviceExitsWithTenOrSaysWhyItIsMissing) {
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-forceref", "-width:64", "-height:64", "-quitafterframe:1"},
                                   kOffscreen, testing_support::SourceDirectory(), 300);
    ASSERT_FALSE(r.timedOut);
    if (r.exitCode == kExitNoCompatibleDevice) {
        // Mesa's softpipe offers no OpenGL 4.5 core context on this machine: the line says why and
        // what to use instead.
        EXPECT_NE(r.err.find("REFERENCE (Mesa softpipe)"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("-forceref cannot work with this Mesa: its softpipe offers OpenGL 3.3 core only, and this "
                             "program needs 4.5; -forcewarp"),
                  std::string::npos)
            << r.err;
    } else {
        EXPECT_EQ(r.exitCode, kExitReferenceDevice) << r.err;
    }
}

}  // namespace
