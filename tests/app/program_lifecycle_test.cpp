// The program's own callbacks under the real framework, in this process on the offscreen driver:
// a whole wWinMain run, then start-up, resize, device change and teardown with the renderer, with
// the device's reference count checked at every release (the framework reports a leak on stderr).
#include <gtest/gtest.h>

#include <string>

#include "app/shell.h"
#include "platform/framework/framework_testing.h"
#include "platform/win/text.h"
#include "render/frame.h"
#include "render/scene_resources.h"
#include "render/swap_chain_targets.h"
#include "tests/support/program_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

namespace ft = framework::testing;

// Has to follow the framework's own wording: the tests only check that this text is absent, so a
// reworded report would go unnoticed.
constexpr const char* kLeak = "non-zero reference count";
constexpr const char* kCallbackError = "An error occurred";

// The framework's state and the working directory belong to the whole process, so each test starts
// from a reset framework in the source directory, where the relative Assets paths resolve, and
// resets the framework again afterwards.
class ProgramLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        ft::ResetFramework();
        std::filesystem::current_path(testing_support::SourceDirectory());
    }
    void TearDown() override { ft::ResetFramework(); }

    // The back buffer's bottom-right texel: far from the torus, so the clear colour.
    static std::vector<std::uint8_t> Corner() {
        // The smart pointer gives up its back-buffer reference on return; one still held would
        // stand in the way of the next resize.
        com::Ptr<ID3D10Texture2D> backBuffer;
        CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
        const testing_support::Image image = testing_support::ReadBack(CurrentDevice(), backBuffer.Get());
        // A failed read-back gives an empty vector, so the caller's comparison fails instead of
        // reading past the data.
        if (image.data.empty()) return {};
        const std::uint8_t* t = image.At(image.width - 1, image.height - 1);
        return {t[0], t[1], t[2]};
    }
};

TEST_F(ProgramLifecycle, WholeRunThroughTheEntryPointExitsZeroAndReleasesEverything) {
    // The frame limit ends the message loop; without it wWinMain would not return.
    ft::SetCommandLine({"glowapp", "-width:96", "-height:64", "-quitafterframe:3"});
    ::testing::internal::CaptureStderr();
    const int code = wWinMain(nullptr, nullptr, nullptr, 1);
    // Shut down while stderr is still captured, so that a leak reported during teardown ends up in
    // err.
    ShutdownFramework();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kExitOk) << err;
    EXPECT_EQ(err.find(kLeak), std::string::npos) << err;
    EXPECT_EQ(err.find(kCallbackError), std::string::npos) << err;
}

TEST_F(ProgramLifecycle, MissingAssetsGiveExitCode8WithTheBoxAndNoLeak) {
    // Must stay alive for the whole test. By the time the first effect fails to load here, the GUI
    // resources, font, sprite and text helper exist, so the leak check exercises the clean-up in
    // OnDeviceCreated.
    testing_support::ScratchDirectory empty;
    ft::SetCommandLine({"glowapp", "-width:64", "-height:64"});
    ::testing::internal::CaptureStderr();
    const int code = wWinMain(nullptr, nullptr, nullptr, 1);
    ShutdownFramework();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kExitDeviceCreateFailed);
    EXPECT_NE(err.find("An error occurred in the device create callback function."), std::string::npos) << err;
    EXPECT_EQ(err.find(kLeak), std::string::npos) << err;
}

// Under -watch the same start keeps running on the error screen, which says what a save must
// reach: here a folder that is not there yet.
TEST_F(ProgramLifecycle, MissingAssetsUnderWatchShowWhatIsWatchedOnTheErrorScreen) {
    testing_support::ScratchDirectory empty;
    // The path is relative and SetUp began in the source directory, so this line must stay after
    // the scratch directory; otherwise it would delete the real assets.
    std::filesystem::remove_all("Assets");
    const std::wstring folder = std::filesystem::current_path().wstring() + L"/Assets";
    ft::SetCommandLine({"glowapp", "-width:64", "-height:64", "-watch", "-quitafterframe:2"});
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int code = wWinMain(nullptr, nullptr, nullptr, 1);
    // Read before the shutdown, while the state of the run is still there.
    const std::wstring screen = ft::ErrorScreenText();
    ShutdownFramework();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The same missing assets without -watch end in kExitDeviceCreateFailed; here the run lasts
    // until its frame limit.
    EXPECT_EQ(code, kExitOk) << err;
    EXPECT_NE(out.find("watch: watching 1 file (1 folder not there yet)\n"), std::string::npos) << out;
    // Only Corvane.hlsl is listed, in line with CreateDeviceObjects, which stops at its first
    // effect and does not get as far as Blur.hlsl.
    const std::wstring tail = L"Save a file to load the assets again.\n\nWatching:\n" + folder + L" (not there yet): Corvane.hlsl\n";
    // ASSERT, because on a shorter text the subtraction below would wrap round and substr would
    // throw.
    ASSERT_GE(screen.size(), tail.size()) << win::ToUtf8(screen);
    EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail) << win::ToUtf8(screen);
    EXPECT_EQ(err.find(kLeak), std::string::npos) << err;
}

TEST_F(ProgramLifecycle, ResizeAndDeviceChangeKeepTheFrameAndTheCounts) {
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(testing_support::StartProgram({"glowapp"}, 96, 64));
    // RunFrames returns the number of frames run, so equality shows that the loop did not end
    // early.
    EXPECT_EQ(ft::RunFrames(2), 2);
    EXPECT_EQ(Corner(), (std::vector<std::uint8_t>{0, 0, 255}));

    // Only a request; the frames that follow carry it out, and the width check proves that they
    // did. 96 by 64 and 120 by 80 share the aspect 1.5, so the framing stays the same.
    ft::RequestResize(120, 80);
    EXPECT_EQ(ft::RunFrames(2), 2);
    EXPECT_EQ(CurrentBackBufferDesc()->Width, 120u);
    EXPECT_EQ(Corner(), (std::vector<std::uint8_t>{0, 0, 255}));

    // Takes the program through both teardown callbacks and both creation callbacks, so anything
    // still holding the old device shows up as a leak in err.
    ft::RequestDeviceChange();
    EXPECT_EQ(ft::RunFrames(2), 2);
    EXPECT_EQ(Corner(), (std::vector<std::uint8_t>{0, 0, 255}));
    EXPECT_EQ(QueryExitCode(), kExitOk);
    ShutdownFramework();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(kLeak), std::string::npos) << err;
    EXPECT_EQ(err.find(kCallbackError), std::string::npos) << err;
}

}  // namespace
