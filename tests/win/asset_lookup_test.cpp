// win::FindAsset: which place wins, which places are looked at and in what order, and which names
// are never searched for elsewhere. Beside-the-installation is checked for real by the installed
// program's tests (tests/e2e/install_test.cpp); here the executable is the test's own, whose
// share/glowapp holds nothing.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/asset_lookup.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder as the working directory, with two data folders inside it for XDG_DATA_DIRS.
class AssetLookup : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "glowapp_lookup_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_previous = fs::current_path();
        fs::current_path(m_root);
        if (const char* dirs = std::getenv("XDG_DATA_DIRS")) m_savedDirs = dirs;
    }
    void TearDown() override {
        fs::current_path(m_previous);
        fs::remove_all(m_root);
        if (m_savedDirs) {
            ::setenv("XDG_DATA_DIRS", m_savedDirs->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_DIRS");
        }
    }
    void Put(const fs::path& path) const {
        fs::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path) << "x";
    }
    // The executable's installation folder, the second place in every search.
    static fs::path Beside() {
        return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "share" / "glowapp").lexically_normal();
    }

    fs::path m_root;
    fs::path m_previous;
    std::optional<std::string> m_savedDirs;
};

TEST_F(AssetLookup, TheWorkingDirectoryWinsThenBesideTheInstallationThenEachDataFolderInOrder) {
    const fs::path a = m_root / "a", b = m_root / "b";
    ::setenv("XDG_DATA_DIRS", (a.string() + ":" + b.string()).c_str(), 1);
    const fs::path name = "Assets/x.dds";
    const std::vector<fs::path> all{name, Beside() / name, a / "glowapp" / name, b / "glowapp" / name};

    // Nowhere: every place named, and the name as given to open (so the open says "not found").
    win::AssetLocation none = win::FindAsset(name);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.path, name);
    EXPECT_EQ(none.tried, all);
    EXPECT_EQ(win::PlacesLookedAt(none), "; looked at " + all[0].string() + ", " + all[1].string() + ", " +
                                             all[2].string() + " and " + all[3].string());

    Put(b / "glowapp" / name);
    win::AssetLocation last = win::FindAsset(name);
    EXPECT_TRUE(last.found);
    EXPECT_EQ(last.path, b / "glowapp" / name);
    EXPECT_EQ(last.tried, all);
    EXPECT_EQ(win::PlacesLookedAt(last), "");

    Put(a / "glowapp" / name);
    EXPECT_EQ(win::FindAsset(name).path, a / "glowapp" / name);

    // The working directory's copy is used as named, relative, as before any search existed.
    Put(name);
    const win::AssetLocation here = win::FindAsset(name);
    EXPECT_EQ(here.path, name);
    EXPECT_EQ(here.tried, std::vector<fs::path>{name});
}

// Something that is not a readable file in the working directory still wins: the open then says what
// is wrong with it, instead of an installed copy silently standing in for the user's file.
TEST_F(AssetLookup, ADirectoryInTheWorkingDirectoryIsNotSkipped) {
    ::setenv("XDG_DATA_DIRS", (m_root / "a").c_str(), 1);
    Put(m_root / "a" / "glowapp" / "Assets" / "x.hlsl");
    fs::create_directories(m_root / "Assets" / "x.hlsl");
    const win::AssetLocation location = win::FindAsset("Assets/x.hlsl");
    EXPECT_TRUE(location.found);
    EXPECT_EQ(location.path, fs::path("Assets/x.hlsl"));
}

TEST_F(AssetLookup, DataFoldersFollowTheXdgRulesWithoutRepeats) {
    const struct {
        const char* dirs;  // null: unset
        std::vector<fs::path> after;  // the folders after the working directory and the installation's
    } cases[] = {
        {nullptr, {"/usr/local/share/glowapp", "/usr/share/glowapp"}},
        {"", {"/usr/local/share/glowapp", "/usr/share/glowapp"}},
        {"/opt/data", {"/opt/data/glowapp"}},
        // Relative and empty entries are invalid and ignored; a repeat is looked at once.
        {"relative:/opt/data::/opt/data/:/srv", {"/opt/data/glowapp", "/srv/glowapp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dirs ? c.dirs : "(unset)");
        if (c.dirs) {
            ::setenv("XDG_DATA_DIRS", c.dirs, 1);
        } else {
            ::unsetenv("XDG_DATA_DIRS");
        }
        std::vector<fs::path> expected{fs::path(), Beside()};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(win::AssetFolders(), expected);
    }
}

// A name that says where it is is looked at there only, even when a data folder has the file.
TEST_F(AssetLookup, AbsoluteNamesAndNamesThatClimbOutAreNotSearched) {
    ::setenv("XDG_DATA_DIRS", (m_root / "a").c_str(), 1);
    Put(m_root / "a" / "glowapp" / "x.dds");
    Put(m_root / "a" / "glowapp" / "sub" / "x.dds");
    fs::create_directories(m_root / "sub");
    fs::current_path(m_root / "sub");
    for (const fs::path& name : {fs::path("../x.dds"), fs::path("sub/../x.dds"), fs::path("/nowhere/x.dds")}) {
        SCOPED_TRACE(name.string());
        const win::AssetLocation location = win::FindAsset(name);
        EXPECT_FALSE(location.found);
        EXPECT_EQ(location.path, name);
        EXPECT_EQ(location.tried, std::vector<fs::path>{name});
    }
    // One place: the name itself says which, so a message adds nothing.
    EXPECT_EQ(win::PlacesLookedAt(win::FindAsset("/nowhere/x.dds")), "");
}

}  // namespace
