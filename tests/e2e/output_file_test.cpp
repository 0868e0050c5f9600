// Output files on a full disk: a small tmpfs, mounted in a mount namespace of this test's own (so
// nothing outlives the process), filled to the last byte. A screenshot or benchmark file that does
// not fit must fail with exit code 12 and one line, leave the earlier good file as it was, and
// leave no temporary behind. Skipped where the test may not mount (no root, no namespaces).
#include <sched.h>
#include <sys/mount.h>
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

}  // namespace
