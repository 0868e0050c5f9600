// The live-editing file watch on a real folder: every way editors save settles into exactly one
// change after the quiet period, other files in the folder are ignored, a file that keeps
// changing is not taken as final, a folder taken away is watched again when it returns, and one not
// there at all is watched for its arrival. Time is passed in, so the quiet period is tested exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/framework/asset_watch.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using framework::AssetWatch;

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

struct SaveStyle {
    const char* name;
    std::function<void(const fs::path& file)> save;
};

const SaveStyle kSaveStyles[] = {
    {"in place", [](const fs::path& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(0);
         io << "Z";
     }},
    {"truncate and rewrite", [](const fs::path& f) { Write(f, "rewritten"); }},
    {"temporary renamed over", [](const fs::path& f) {
         const fs::path temporary = f.parent_path() / ".Corvane.hlsl.swp";
         Write(temporary, "renamed");
         fs::rename(temporary, f);
     }},
    {"deleted and re-created", [](const fs::path& f) {
         fs::remove(f);
         Write(f, "re-created");
     }},
    {"touched", [](const fs::path& f) { fs::last_write_time(f, fs::file_time_type::clock::now()); }},
};

TEST(AssetWatch, EverySaveStyleSettlesIntoOneChangeAfterTheQuietPeriod) {
    for (const SaveStyle& style : kSaveStyles) {
        SCOPED_TRACE(style.name);
        testing_support::ScratchDirectory dir;
        const fs::path file = fs::path("Assets") / "Corvane.hlsl";
        Write(file, "original");
        AssetWatch watch;
        ASSERT_TRUE(watch.Watch({file, file}));
        EXPECT_EQ(watch.WatchedFiles(), 1u);
        EXPECT_FALSE(watch.Settled(10.0)) << "a change before any save";

        style.save(dir.Path() / file);
        EXPECT_FALSE(watch.Settled(10.0)) << "taken as final before the quiet period";
        EXPECT_FALSE(watch.Settled(10.0 + AssetWatch::kQuietSeconds * 0.9));
        EXPECT_TRUE(watch.Settled(10.0 + AssetWatch::kQuietSeconds * 1.1));
        EXPECT_DOUBLE_EQ(watch.ChangeStarted(), 10.0);
        EXPECT_FALSE(watch.Settled(20.0)) << "one save reported twice";
    }
}

TEST(AssetWatch, OtherFilesInTheFolderAndUnwatchedFoldersAreIgnored) {
    testing_support::ScratchDirectory dir;
    fs::create_directories("Other");
    Write("Assets/Corvane.hlsl", "x");
    Write("Other/Corvane.hlsl", "x");
    AssetWatch watch;
    ASSERT_TRUE(watch.Watch({"Assets/Corvane.hlsl"}));
    Write("Assets/4913", "editor probe");
    Write("Assets/Corvane.hlsl~", "backup");
    fs::remove("Assets/4913");
    Write("Other/Corvane.hlsl", "same name, other folder");
    EXPECT_FALSE(watch.Settled(1.0));
    EXPECT_FALSE(watch.Settled(5.0));
}

TEST(AssetWatch, AFileStillChangingIsNotFinalAndAMissingFileIsSeenWhenCreated) {
    testing_support::ScratchDirectory dir;
    AssetWatch watch;
    // Not there yet: its folder is watched all the same, so its creation is the change.
    ASSERT_TRUE(watch.Watch({"Assets/Blur.hlsl"}));
    double now = 1.0;
    for (int i = 0; i < 8; ++i, now += AssetWatch::kQuietSeconds * 0.5) {
        std::ofstream out("Assets/Blur.hlsl", std::ios::binary | std::ios::app);
        out << "line " << i << "\n";
        out.close();
        EXPECT_FALSE(watch.Settled(now)) << "write " << i;
    }
    const double last = now - AssetWatch::kQuietSeconds * 0.5;
    EXPECT_FALSE(watch.Settled(last + AssetWatch::kQuietSeconds * 0.9));
    EXPECT_TRUE(watch.Settled(last + AssetWatch::kQuietSeconds * 1.1));
    EXPECT_DOUBLE_EQ(watch.ChangeStarted(), 1.0);
}

// The folder itself taken away and brought back, as a restore from a backup or a switch of
// checkouts does: its going is a change, and once it is back (with its files, or given them later)
// saves in it are seen again.
TEST(AssetWatch, AFolderDeletedOrMovedAwayIsWatchedAgainWhenItComesBack) {
    struct Case {
        const char* name;
        std::function<void()> takeAway, bringBack;
    };
    const Case cases[] = {
        {"deleted and re-created", [] { fs::remove_all("Assets"); },
         [] {
             fs::create_directories("Assets");
             Write("Assets/Corvane.hlsl", "restored");
         }},
        {"moved away and back", [] { fs::rename("Assets", "Assets.old"); }, [] { fs::rename("Assets.old", "Assets"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScratchDirectory dir;
        Write("Assets/Corvane.hlsl", "original");
        AssetWatch watch;
        ASSERT_TRUE(watch.Watch({"Assets/Corvane.hlsl"}));
        double now = 1.0;
        const auto settles = [&] {
            for (const double end = now + 1.0; now < end; now += AssetWatch::kQuietSeconds / 4) {
                if (watch.Settled(now)) return true;
            }
            return false;
        };

        c.takeAway();
        EXPECT_TRUE(settles()) << "the folder's going was not a change";
        // Where the folder went is no longer where its files are looked for.
        if (std::string(c.name) == "moved away and back") Write("Assets.old/Corvane.hlsl", "edited where it went");
        EXPECT_FALSE(settles()) << "a change to the folder moved away, which is not at the path any more";
        c.bringBack();
        EXPECT_TRUE(settles()) << "the folder's return was not a change";
        Write("Assets/Corvane.hlsl", "saved again");
        EXPECT_TRUE(settles()) << "a save in the returned folder was not seen";
        EXPECT_FALSE(settles());
    }
}

// A program started where its assets folder is not: the folder is looked for, its arrival and
// then its files' are changes, and what is watched says which folder is still missing.
TEST(AssetWatch, AFolderNotThereYetIsWatchedForItsArrival) {
    testing_support::ScratchDirectory dir;
    fs::remove_all("Assets");
    const std::string folder = (fs::current_path() / "Assets").string();
    AssetWatch watch;
    ASSERT_TRUE(watch.Watch({"Assets/Corvane.hlsl", "Assets/Blur.hlsl"}));
    EXPECT_EQ(watch.WatchedFiles(), 2u);
    EXPECT_EQ(watch.MissingFolders(), 1u);
    EXPECT_EQ(watch.Describe(), folder + " (not there yet): Corvane.hlsl, Blur.hlsl\n");
    double now = 1.0;
    const auto settles = [&] {
        for (const double end = now + 1.0; now < end; now += AssetWatch::kQuietSeconds / 4) {
            if (watch.Settled(now)) return true;
        }
        return false;
    };
    EXPECT_FALSE(settles()) << "a change before the folder came";
    fs::create_directories("Assets");
    EXPECT_TRUE(settles()) << "the folder's arrival was not a change";
    EXPECT_EQ(watch.MissingFolders(), 0u);
    EXPECT_EQ(watch.Describe(), folder + ": Corvane.hlsl, Blur.hlsl\n");
    Write("Assets/Corvane.hlsl", "arrived");
    EXPECT_TRUE(settles()) << "a file arriving in the new folder was not seen";
    EXPECT_FALSE(settles());
}

}  // namespace
