// The framework's panel over the program's glow frame: outside the panel's rectangle the frame is
// the frame drawn without the panel, pixel for pixel, and once F1 hides it again the whole frame
// is (the backend's state restore leaves the program's next frames untouched). The layout is read
// from and written to $XDG_CONFIG_HOME/glowapp/panel.ini, never the working directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/framework/framework_testing.h"
#include "platform/framework/panel_testing.h"
#include "platform/framework/window_messages.h"
#include "platform/win/file.h"
#include "tests/support/program_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

namespace ft = framework::testing;
using testing_support::Image;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 6;

Image BackBuffer() {
    com::Ptr<ID3D10Texture2D> backBuffer;
    CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    return testing_support::ReadBack(CurrentDevice(), backBuffer.Get());
}

bool Inside(const RECT& r, UINT x, UINT y) {
    return static_cast<LONG>(x) >= r.left && static_cast<LONG>(x) < r.right && static_cast<LONG>(y) >= r.top &&
           static_cast<LONG>(y) < r.bottom;
}

// Pixels that differ, counted inside and outside `panel`.
struct Differences {
    int inside = 0;
    int outside = 0;
};

Differences Compare(const Image& a, const Image& b, const RECT& panel) {
    Differences d;
    for (UINT y = 0; y < a.height; ++y) {
        for (UINT x = 0; x < a.width; ++x) {
            if (std::memcmp(a.At(x, y), b.At(x, y), a.bytesPerTexel) == 0) continue;
            ++(Inside(panel, x, y) ? d.inside : d.outside);
        }
    }
    return d;
}

class PanelFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel's layout of this test only: a fresh config folder.
        config_ = m_scratch.Path() / "config";
        m_configHome.emplace("XDG_CONFIG_HOME", config_.string());
        for (const char* asset : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) m_scratch.CopyAsset(asset);
    }
    void TearDown() override {
        ft::ResetFramework();
        m_configHome.reset();
    }

    // Frames 1..kFrames, then `extra` more, of the program at a constant frame time: the frame
    // after kFrames and the one after kFrames + extra.
    struct Run {
        Image atFrames;
        Image afterExtra;
        RECT panel{};
    };
    Run RunProgram(bool panel, int extra, bool hideAfter) {
        Run run;
        const bool started = panel ? testing_support::StartProgram({"glowapp", "-nostats", "-constantframetime", "-panel"}, kWidth, kHeight)
                                   : testing_support::StartProgram({"glowapp", "-nostats", "-constantframetime"}, kWidth, kHeight);
        EXPECT_TRUE(started);
        if (!started) return run;
        EXPECT_EQ(ft::RunFrames(kFrames), kFrames);
        run.atFrames = BackBuffer();
        run.panel = ft::PanelBounds();
        if (hideAfter) ft::SendKey(VK_F1);
        EXPECT_EQ(ft::RunFrames(extra), extra);
        run.afterExtra = BackBuffer();
        ft::ResetFramework();
        return run;
    }

    testing_support::ScratchDirectory m_scratch;
    std::filesystem::path config_;
    std::optional<testing_support::ScopedEnvironment> m_configHome;
};

TEST_F(PanelFrame, OutsideThePanelAndOnceHiddenTheFrameIsTheFrameWithoutIt) {
    const Run plain = RunProgram(false, 3, false);
    const Run withPanel = RunProgram(true, 3, true);
    ASSERT_FALSE(plain.atFrames.data.empty());
    ASSERT_FALSE(withPanel.atFrames.data.empty());

    const RECT& r = withPanel.panel;
    ASSERT_LT(r.left, r.right) << "the panel drew nothing";
    ASSERT_LT(r.top, r.bottom);
    EXPECT_LT((r.right - r.left) * (r.bottom - r.top), kWidth * kHeight) << "the panel covers the whole frame";

    const Differences shown = Compare(plain.atFrames, withPanel.atFrames, r);
    EXPECT_GT(shown.inside, 100) << "the panel is not over the frame";
    EXPECT_EQ(shown.outside, 0) << "pixels outside the panel's rectangle differ from the frame without it";

    // Hidden with F1: nothing of it is left, and nothing it set changes the program's frames.
    const Differences hidden = Compare(plain.afterExtra, withPanel.afterExtra, RECT{});
    EXPECT_EQ(hidden.outside, 0) << "the frame after the panel was hidden differs from the frame without it";
    EXPECT_FALSE(ft::PanelShown());
    EXPECT_TRUE(std::filesystem::exists(config_ / "glowapp" / "panel.ini")) << "the run's layout was not kept";
}

// F1 shows the panel in a run that started without it, and hides it again; V and Pause keep
// their meaning while it shows; a device change keeps it.
TEST_F(PanelFrame, F1ShowsAndHidesItWhileTheOtherKeysKeepTheirMeaning) {
    ASSERT_TRUE(testing_support::StartProgram({"glowapp", "-nostats", "-constantframetime"}, kWidth, kHeight));
    EXPECT_FALSE(ft::PanelShown());
    ft::SendKey(VK_F1);
    ASSERT_EQ(ft::RunFrames(2), 2);
    EXPECT_TRUE(ft::PanelShown());
    EXPECT_LT(ft::PanelBounds().left, ft::PanelBounds().right);
    ft::SendKey(VK_PAUSE);
    ft::SendKey('V');
    ASSERT_EQ(ft::RunFrames(2), 2);
    EXPECT_TRUE(ft::TimePaused());
    EXPECT_NE(std::string(ft::StageViewCaption()), "");
    // A new device gets the panel's device objects again.
    ft::RequestDeviceChange();
    ASSERT_EQ(ft::RunFrames(3), 3);
    EXPECT_LT(ft::PanelBounds().left, ft::PanelBounds().right);
    ft::SendKey(VK_F1);
    ASSERT_EQ(ft::RunFrames(1), 1);
    EXPECT_FALSE(ft::PanelShown());
    EXPECT_EQ(QueryExitCode(), kExitOk);
}

TEST_F(PanelFrame, LayoutIsReadFromAndWrittenToTheConfigFolderOnly) {
    const std::filesystem::path file = config_ / "glowapp" / "panel.ini";
    EXPECT_EQ(ft::PanelLayoutPath(), file);
    std::filesystem::create_directories(file.parent_path());
    // ImGui's ini format: the panel's window placed at (150, 60).
    ASSERT_TRUE(win::WriteFileAtomically(file, "[Window][Panel (F1)]\nPos=150,60\nSize=160,120\nCollapsed=0\n\n"));

    ASSERT_TRUE(testing_support::StartProgram({"glowapp", "-nostats", "-panel"}, kWidth, kHeight));
    ASSERT_EQ(ft::RunFrames(3), 3);
    const RECT r = ft::PanelBounds();
    EXPECT_NEAR(r.left, 150, 2);
    EXPECT_NEAR(r.top, 60, 2);
    ft::ResetFramework();

    std::string text;
    ASSERT_TRUE(win::ReadRegularFile(file, 1 << 20, text));
    EXPECT_NE(text.find("[Window][Panel (F1)]"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Path() / "imgui.ini"));
    EXPECT_FALSE(std::filesystem::exists("imgui.ini"));
}

}  // namespace
