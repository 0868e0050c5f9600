// The panel in a real X window under Xvfb, driven by the X server's own keyboard and mouse: F1
// shows it over the frame, a click on its title bar's arrow collapses it (ImGui's SDL2 backend reads
// the X server's pointer), F1 hides it and the frame is whole again, Escape still ends the run with
// 0, and the collapsed layout is in $XDG_CONFIG_HOME/glowapp/panel.ini afterwards. Skipped when
// Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/framework/framework.h"
#include "tests/e2e/desktop.h"

namespace {

class PanelWindow : public e2e::XDesktop {};

// Where the panel lies by default (below the statistics lines, down the left side) and where the
// frame has its clear colour.
constexpr std::uint32_t kProbeX = 20;
constexpr std::uint32_t kProbeY = 560;

TEST_F(PanelWindow, F1AndTheMouseReachThePanelAndEscapeStillCloses) {
    const std::filesystem::path config = std::filesystem::temp_directory_path() / ("glowapp_panel_" + std::to_string(getpid()));
    std::filesystem::remove_all(config);
    StartProgram({}, {{"XDG_CONFIG_HOME", config.string()}});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";
    X({"xdotool", "windowfocus", "--sync", window});

    const auto probe = [&] {
        const testing_support::PngFile png = CaptureWindow(window);
        if (png.width < 800 || png.height < 600) return std::string("no capture");
        const e2e::ClientArea area{&png, 0, 0};
        return e2e::IsClearBlue(area.At(kProbeX, kProbeY)) ? std::string("frame") : std::string("panel");
    };
    const auto becomes = [&](const std::string& what) { return e2e::WaitFor(20, [&] { return probe() == what; }); };

    ASSERT_TRUE(becomes("frame"));
    X({"xdotool", "key", "--clearmodifiers", "F1"});
    EXPECT_TRUE(becomes("panel")) << "F1 did not show the panel";

    // The arrow at the left of the panel's title bar collapses the window to its title.
    X({"xdotool", "mousemove", "--window", window, "19", "49"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    X({"xdotool", "click", "1"});
    EXPECT_TRUE(becomes("frame")) << "the click did not reach the panel";

    X({"xdotool", "key", "--clearmodifiers", "F1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    X({"xdotool", "key", "--clearmodifiers", "Escape"});
    const e2e::Result r = e2e::Wait(m_program, 60);
    EXPECT_FALSE(r.timedOut) << "Escape did not close the window";
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;

    std::ifstream ini(config / "glowapp" / "panel.ini");
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("Collapsed=1"), std::string::npos) << text.str();
    std::filesystem::remove_all(config);
}

}  // namespace
