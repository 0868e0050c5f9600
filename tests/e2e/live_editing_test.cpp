// -watch through the real program, headless, in a scratch copy of the assets: a colour change
// reaches the frame, a syntax error keeps the run going with the message on screen and once on
// stderr, the fix brings the scene back, every way of saving is seen (in place, renamed over,
// deleted and re-created), an edited include reloads, a start without the assets folder recovers
// once it arrives, and the run ends with exit code 0 and no
// reference left on the device.
#include <gtest/gtest.h>

#include "platform/framework/framework.h"
#include "tests/e2e/live_program.h"

namespace {

const std::vector<e2e::EnvChange> kOffscreen{{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}};
constexpr const char* kLeak = "non-zero reference count";

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A pixel on the torus's upper ring and a far corner the scene leaves at the clear colour.
constexpr png_uint_32 kRingX = 400, kRingY = 170;

TEST(LiveEditing, AColourChangeAnErrorAndItsFixReachTheScreenAndTheRunEndsCleanly) {
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    p.Start(kOffscreen);

    p.Write("Corvane.hlsl", e2e::RedTorus(original));
    const e2e::Reload red = p.WaitForReload(0, true);
    ASSERT_GT(red.number, 0) << p.Out() << p.Err();
    testing_support::PngFile shot = p.Screenshot();
    ASSERT_EQ(shot.width, 800u);
    EXPECT_TRUE(e2e::IsRed(shot.At(kRingX, kRingY))) << "the changed colour is not in the frame";
    EXPECT_TRUE(e2e::IsClearBlue(shot.At(799, 599)));

    p.Write("Corvane.hlsl", e2e::BrokenSemicolon(original));
    const e2e::Reload broken = p.WaitForReload(red.number, false);
    ASSERT_GT(broken.number, 0) << p.Out() << p.Err();
    EXPECT_TRUE(p.Running()) << "a compile error ended the run";
    shot = p.Screenshot();
    ASSERT_EQ(shot.width, 800u);
    EXPECT_FALSE(e2e::IsClearBlue(shot.At(799, 599))) << "the scene's frame, not the error screen";
    EXPECT_FALSE(e2e::IsRed(shot.At(kRingX, kRingY)));
    int textInTopRows = 0;
    for (png_uint_32 y = 0; y < 40; ++y) {
        for (png_uint_32 x = 0; x < 800; ++x) textInTopRows += e2e::IsErrorText(shot.At(x, y));
    }
    EXPECT_GT(textInTopRows, 80) << "no message on the screen";
    EXPECT_FALSE(e2e::IsErrorText(shot.At(799, 599)));

    p.Write("Corvane.hlsl", original);
    const e2e::Reload fixed = p.WaitForReload(broken.number, true);
    ASSERT_GT(fixed.number, 0) << p.Out() << p.Err();
    shot = p.Screenshot();
    ASSERT_EQ(shot.width, 800u);
    EXPECT_TRUE(e2e::IsClearBlue(shot.At(799, 599))) << "the fix did not bring the scene back";
    EXPECT_FALSE(e2e::IsClearBlue(shot.At(kRingX, kRingY))) << "no torus";
    EXPECT_FALSE(e2e::IsRed(shot.At(kRingX, kRingY)));

    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    // The compiler's message with its file and line, and the framework's line, each once: frames
    // drawn while the error showed did not repeat them, and no box ended the run.
    // The effect was there and did not compile: the box says so with the compiler's first line, and
    // does not send the user looking for a missing file.
    EXPECT_EQ(Count(r.err, "Corvane.hlsl:124"), 3u) << r.err;
    EXPECT_EQ(Count(r.err, "';' : Expected"), 2u) << r.err;
    EXPECT_EQ(Count(r.err, "Error: The FX file Assets\\Corvane.hlsl could not be compiled: Assets/Corvane.hlsl:124:13: error: ';' : Expected\n"), 1u)
        << r.err;
    EXPECT_EQ(r.err.find("cannot be located"), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.err, "Halvenmere: An error occurred in the device create callback function."), 1u) << r.err;
    EXPECT_EQ(r.err.find(kLeak), std::string::npos) << r.err;
}

struct Save {
    const char* name;
    void (*save)(const e2e::LiveProgram& p, const std::string& text);
};

TEST(LiveEditing, EveryWayOfSavingReloads) {
    const Save saves[] = {
        {"rewritten in place", [](const e2e::LiveProgram& p, const std::string& t) { p.Write("Corvane.hlsl", t); }},
        {"temporary renamed over", [](const e2e::LiveProgram& p, const std::string& t) { p.RenameOver("Corvane.hlsl", t); }},
        {"deleted and re-created", [](const e2e::LiveProgram& p, const std::string& t) {
             std::filesystem::remove(p.Asset("Corvane.hlsl"));
             p.Write("Corvane.hlsl", t);
         }},
    };
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    p.Start(kOffscreen);
    int last = 0;
    bool red = false;
    for (const Save& s : saves) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message() << s.name << ", round " << round);
            red = !red;
            s.save(p, red ? e2e::RedTorus(original) : original);
            const e2e::Reload reload = p.WaitForReload(last, true);
            ASSERT_GT(reload.number, 0) << p.Out() << p.Err();
            last = reload.number;
            const testing_support::PngFile shot = p.Screenshot();
            ASSERT_EQ(shot.width, 800u);
            EXPECT_EQ(e2e::IsRed(shot.At(kRingX, kRingY)), red);
        }
    }

    // Deleted and left away: the missing file is the error on screen; its return is the fix.
    std::filesystem::remove(p.Asset("Blur.hlsl"));
    const e2e::Reload missing = p.WaitForReload(last, false);
    ASSERT_GT(missing.number, 0) << p.Out() << p.Err();
    EXPECT_NE(p.Err().find("Assets/Blur.hlsl: error: cannot open the effect file"), std::string::npos) << p.Err();
    p.Write("Blur.hlsl", p.Original("Blur.hlsl"));
    ASSERT_GT(p.WaitForReload(missing.number, true).number, 0) << p.Out() << p.Err();

    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    EXPECT_EQ(r.err.find(kLeak), std::string::npos) << r.err;
}

TEST(LiveEditing, AnIncludedFileInAFolderOfItsOwnIsWatched) {
    e2e::LiveProgram p;
    std::string corvane = p.Original("Corvane.hlsl");
    const std::string shade = "return float4(colour, 1.0);";
    corvane.replace(corvane.find(shade), shade.size(), "return float4(colour * Tint, 1.0);");
    corvane = "#include \"lib/Tint.hlsli\"\n" + corvane;
    std::filesystem::create_directories(p.Asset("lib"));
    p.Write("Corvane.hlsl", corvane);
    p.Write("lib/Tint.hlsli", "static const float3 Tint = float3(1.0, 1.0, 1.0);\n");
    p.Start(kOffscreen);
    EXPECT_NE(p.Out().find("watch: watching 4 files"), std::string::npos) << p.Out();

    p.Write("lib/Tint.hlsli", "static const float3 Tint = float3(4.0, 0.0, 0.0);\n");
    const e2e::Reload tinted = p.WaitForReload(0, true);
    ASSERT_GT(tinted.number, 0) << p.Out() << p.Err();
    testing_support::PngFile shot = p.Screenshot();
    ASSERT_EQ(shot.width, 800u);
    EXPECT_TRUE(e2e::IsRed(shot.At(kRingX, kRingY))) << "the include's change is not in the frame";

    // An error inside the include is reported with the include's own name and line.
    p.Write("lib/Tint.hlsli", "static const float3 Tint = flaot3(1.0, 1.0, 1.0);\n");
    ASSERT_GT(p.WaitForReload(tinted.number, false).number, 0) << p.Out() << p.Err();
    EXPECT_NE(p.Err().find("Assets/lib/Tint.hlsli:1"), std::string::npos) << p.Err();

    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    EXPECT_EQ(r.err.find(kLeak), std::string::npos) << r.err;
}

TEST(LiveEditing, TheAssetsFolderTakenAwayAndRestoredIsWatchedAgain) {
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    p.Start(kOffscreen);
    const std::filesystem::path assets = p.Dir() / "Assets";
    const std::filesystem::path away = p.Dir() / "Assets.away";

    std::filesystem::rename(assets, away);
    const e2e::Reload gone = p.WaitForReload(0, false);
    ASSERT_GT(gone.number, 0) << p.Out() << p.Err();
    EXPECT_TRUE(p.Running());
    std::filesystem::rename(away, assets);
    const e2e::Reload back = p.WaitForReload(gone.number, true);
    ASSERT_GT(back.number, 0) << "the restored folder was not seen\n" << p.Out() << p.Err();

    p.Write("Corvane.hlsl", e2e::RedTorus(original));
    ASSERT_GT(p.WaitForReload(back.number, true).number, 0) << "a save in the restored folder was not seen\n" << p.Err();
    const testing_support::PngFile shot = p.Screenshot();
    ASSERT_EQ(shot.width, 800u);
    EXPECT_TRUE(e2e::IsRed(shot.At(kRingX, kRingY)));

    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    EXPECT_EQ(r.err.find(kLeak), std::string::npos) << r.err;
}

// Started where there is no Assets/ at all: creating the folder and then copying the files in,
// one by one as a file manager does, brings the scene back.
TEST(LiveEditing, StartedWithoutTheAssetsFolderReloadsOnceTheFolderAndItsFilesArrive) {
    e2e::LiveProgram p;
    const std::filesystem::path assets = p.Dir() / "Assets";
    std::filesystem::remove_all(assets);
    p.Start(kOffscreen);
    EXPECT_NE(p.Out().find("watch: watching 1 file (1 folder not there yet)\n"), std::string::npos) << p.Out();
    EXPECT_TRUE(p.Running()) << "a missing folder ended the run";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(p.Latest().number, 0) << "a reload with nothing changed\n" << p.Out();

    std::filesystem::create_directory(assets);
    for (const char* name : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) {
        std::filesystem::copy_file(testing_support::SourceDirectory() / "Assets" / name, assets / name);
    }
    const e2e::Reload back = p.WaitForReload(0, true);
    ASSERT_GT(back.number, 0) << "the new folder and its files were not seen\n" << p.Out() << p.Err();
    const testing_support::PngFile shot = p.Screenshot();
    ASSERT_EQ(shot.width, 800u);
    EXPECT_TRUE(e2e::IsClearBlue(shot.At(799, 599))) << "the scene did not come back";
    EXPECT_FALSE(e2e::IsClearBlue(shot.At(kRingX, kRingY))) << "no torus";
    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    EXPECT_EQ(r.err.find(kLeak), std::string::npos) << r.err;
}

TEST(LiveEditing, AFailingStartKeepsRunningUntilTheFixIsSaved) {
    e2e::LiveProgram p;
    std::filesystem::remove(p.Asset("seafloor.dds"));
    p.Start(kOffscreen);
    EXPECT_TRUE(p.Running()) << "a missing texture ended the run";
    std::filesystem::copy_file(testing_support::SourceDirectory() / "Assets" / "seafloor.dds", p.Asset("seafloor.dds"));
    const e2e::Reload fixed = p.WaitForReload(0, true);
    ASSERT_GT(fixed.number, 0) << p.Out() << p.Err();
    const testing_support::PngFile shot = p.Screenshot();
    ASSERT_EQ(shot.width, 800u);
    EXPECT_TRUE(e2e::IsClearBlue(shot.At(799, 599)));
    const e2e::Result r = p.Stop();
    EXPECT_TRUE(e2e::LiveProgram::EndedCleanly(r)) << r.exitCode << "\n" << r.err;
    EXPECT_NE(r.err.find("seafloor.dds: cannot load texture: file not found"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kLeak), std::string::npos) << r.err;
}

}  // namespace
