// Output files on a full disk: a small tmpfs, mounted in a mount namespace of this test's own (so
// nothing outlives the process), filled to the last byte. A screenshot or benchmark file that does
// not fit must fail with exit code 12 and one line, leave the earlier good file as it was, and
// leave no temporary behind. Skipped where the test may not mount (no root, no namespaces). A
// target that cannot take the file at all is refused at start-up instead.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/framework/framework.h"
#include "tests/e2e/process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
        }
        m_disk = m_dir.Path() / "disk";
        fs::create_directory(m_disk);
        if (mount("tmpfs", m_disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        }
        for (const char* asset : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) m_dir.CopyAsset(asset);
    }
    void TearDown() override {
        if (!m_disk.empty()) umount2(m_disk.c_str(), MNT_DETACH);
    }

    e2e::Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), {e2e::ProgramPath().string(), "-nostats"});
        return e2e::Run(args, {{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}}, m_dir.Path(), 60);
    }

    // Fills what is left of the disk with one file.
    void Fill() {
        std::ofstream filler(m_disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {}
        filler.clear();
        filler.close();
        std::ofstream last(m_disk / "filler-bytes", std::ios::binary);
        for (int i = 0; i < 4096 && last.put('x'); ++i) {}
    }

    void ExpectOnlyTheseFiles(std::initializer_list<const char*> names) {
        std::set<std::string> expected(names.begin(), names.end()), found;
        for (const auto& e : fs::directory_iterator(m_disk)) found.insert(e.path().filename().string());
        EXPECT_EQ(found, expected);
    }

    testing_support::ScratchDirectory m_dir;
    fs::path m_disk;
};

TEST_F(FullDisk, OutputsThatDoNotFitFailWithCode12AndKeepTheOldFile) {
    const fs::path shot = m_disk / "shot.png", csv = m_disk / "frames.csv";
    const e2e::Result first = Run({"-width:32", "-height:32", "-screenshot:" + shot.string(),
                                   "-benchmark:3", "-benchmarkfile:" + csv.string()});
    ASSERT_EQ(first.exitCode, kExitOk) << first.err;
    const std::string goodShot = ReadText(shot), goodCsv = ReadText(csv);
    ASSERT_GT(goodShot.size(), 100u);
    ASSERT_NE(goodCsv.find("frame,ms"), std::string::npos);
    Fill();

    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {"screenshot", {"-quitafterframe:2", "-screenshot:" + shot.string()}, "-screenshot: "},
        {"benchmark file", {"-benchmark:20", "-benchmarkfile:" + csv.string()}, "-benchmarkfile: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const e2e::Result r = Run(c.args);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, kExitOutputFailed) << r.err;
        EXPECT_NE(r.err.find(std::string(c.line) + m_disk.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("could not be written: No space left on device\n"), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(shot), goodShot);
        EXPECT_EQ(ReadText(csv), goodCsv);
        ExpectOnlyTheseFiles({"shot.png", "frames.csv", "filler", "filler-bytes"});
    }
}

// A target that cannot take the file is refused before the session, not after it: the run is
// given no frame limit, so one that started anyway would not end by itself. The refusal is the
// run's only line, the exit code is 12, and the file system is as it was (no probe left behind).
TEST(OutputFileTarget, AnUnwritableTargetIsRefusedAtStartUpWithCode12) {
    testing_support::ScratchDirectory dir;
    for (const char* asset : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) dir.CopyAsset(asset);
    fs::create_directory(dir.Path() / "folder.png");
    { std::ofstream(dir.Path() / "plain") << "x"; }
    ASSERT_EQ(mkfifo((dir.Path() / "pipe.png").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        const char* line;  // the whole of stderr
    };
    const Case cases[] = {
        {{"-screenshot:x.jpg"}, "-screenshot: x.jpg cannot be written: it would hold PNG bytes, so its name must end in .png\n"},
        {{"-screenshot:x"}, "-screenshot: x cannot be written: it would hold PNG bytes, so its name must end in .png\n"},
        {{"-screenshot:x.png.bak"}, "-screenshot: x.png.bak cannot be written: it would hold PNG bytes, so its name must end in .png\n"},
        {{"-screenshot:nowhere/x.png"}, "-screenshot: nowhere/x.png cannot be written: its folder does not exist\n"},
        {{"-screenshot:plain/x.png"}, "-screenshot: plain/x.png cannot be written: its folder is not a directory\n"},
        {{"-screenshot:folder.png"}, "-screenshot: folder.png cannot be written: it is a directory\n"},
        {{"-screenshot:pipe.png"}, "-screenshot: pipe.png cannot be written: not a regular file\n"},
        {{"-benchmarkfile:nowhere/f.csv"}, "-benchmarkfile: nowhere/f.csv cannot be written: its folder does not exist\n"},
        {{"-benchmarkfile:folder.png"}, "-benchmarkfile: folder.png cannot be written: it is a directory\n"},
        // The first refusal is the reason; the benchmark never starts.
        {{"-screenshot:a.bmp", "-benchmarkfile:nowhere/f.csv"},
         "-screenshot: a.bmp cannot be written: it would hold PNG bytes, so its name must end in .png\n"},
    };
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir.Path())) before.insert(e.path().filename().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args{e2e::ProgramPath().string(), "-nostats"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::Result r = e2e::Run(args, {{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}}, dir.Path(), 30);
        ASSERT_FALSE(r.timedOut) << "the run started";
        EXPECT_EQ(r.exitCode, kExitOutputFailed);
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(r.out, "");
        std::set<std::string> after;
        for (const auto& e : fs::directory_iterator(dir.Path())) after.insert(e.path().filename().string());
        EXPECT_EQ(after, before);
    }
    // The extension is compared without regard to case, and a good target is still written.
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-nostats", "-quitafterframe:1", "-screenshot:Shot.PNG"},
                                   {{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}}, dir.Path(), 60);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_GT(fs::file_size(dir.Path() / "Shot.PNG"), 100u);
}

}  // namespace
