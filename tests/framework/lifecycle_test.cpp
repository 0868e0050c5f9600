// The framework driven for real on the offscreen driver with recording callbacks (not the
// program's renderer): the order of callbacks at start-up, per frame, at a resize, a full-screen
// switch, a device change and at exit; the failure paths with their boxes and exit codes; the
// bindings the program finds; keys; the timer; statistics; the screenshots (at exit and F9).
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/framework.h"
#include "platform/framework/framework_testing.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch_dir.h"
#include "platform/framework/window_messages.h"
#include "tests/support/test_device.h"

namespace {

namespace ft = framework::testing;

// What the recording callbacks write down, and the switches a test sets to steer them. The
// callbacks are plain functions registered with a null context, so they share one global instance.
// SetUp replaces it with a fresh one, so a switch read during start-up has to be set between SetUp
// and Start.
struct Recorder {
    std::vector<std::string> log;
    int acceptableCalls = 0;
    HRESULT createResult = S_OK;
    int failResizeAtCall = 0;  // 1-based call of OnSwapChainResized that fails; 0: none
    // Counts the call made at device creation too, so failResizeAtCall = 1 fails start-up and 2
    // fails the first resize after it.
    int resizeCalls = 0;
    bool setSyncIntervalZero = true;
    bool leakDevice = false;
    bool swallowKeys = false;
    // A raw pointer that owns one reference. Replacing the recorder does not release it, so it has
    // to be released before g_rec is assigned again.
    ID3D10Device* leaked = nullptr;
    // What OnSwapChainResized found bound.
    bool boundBackBuffer = false;
    DXGI_FORMAT boundDepthFormat = DXGI_FORMAT_UNKNOWN;
    D3D10_VIEWPORT boundViewport{};
    std::vector<double> times;
    std::vector<float> elapsed;
    int draws = 0;
    std::vector<UINT> messages;
    std::vector<std::pair<UINT, bool>> keys;
    FLOAT clear[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    int raiseInCreate = 0;  // a signal OnDeviceCreated raises, as if it arrived then
    int raiseAtDraw = 0;    // the draw that raises `raised`
    int raised = 0;
};
Recorder g_rec;

void Log(const std::string& entry) { g_rec.log.push_back(entry); }

bool IsDeviceAcceptableRec(UINT, UINT, D3D10_DRIVER_TYPE, DXGI_FORMAT, bool, void*) {
    // The framework asks once per combination it considers. Logging just the first question keeps
    // the expected logs to one entry, while the counter still shows how many there were.
    if (g_rec.acceptableCalls++ == 0) Log("IsDeviceAcceptable");
    return true;
}
bool OnModifyDeviceSettingsRec(DeviceConfig* s, void*) {
    Log("OnModifyDeviceSettings");
    if (g_rec.setSyncIntervalZero) s->d3d10.SyncInterval = 0;
    return true;
}
HRESULT OnDeviceCreatedRec(ID3D10Device* device, const DXGI_SURFACE_DESC* desc, void*) {
    Log("OnDeviceCreated " + std::to_string(desc->Width) + "x" + std::to_string(desc->Height));
    // std::raise runs the handler on this thread before it returns, so the signal lands in the
    // middle of the callback, which then finishes normally.
    if (g_rec.raiseInCreate != 0) std::raise(g_rec.raiseInCreate);
    if (g_rec.leakDevice) {
        // Stands in for a program that forgets to release something: the extra reference outlives
        // the framework's own.
        device->AddRef();
        g_rec.leaked = device;
    }
    return g_rec.createResult;
}
HRESULT OnSwapChainResizedRec(ID3D10Device* device, IDXGISwapChain* swapChain, const DXGI_SURFACE_DESC* desc, void*) {
    Log("OnSwapChainResized " + std::to_string(desc->Width) + "x" + std::to_string(desc->Height));
    com::Ptr<ID3D10RenderTargetView> rtv;
    com::Ptr<ID3D10DepthStencilView> dsv;
    // The getter adds a reference to each view it hands out. The Ptrs drop them on return, so the
    // recorder itself does not keep the old buffers alive into the next resize.
    device->OMGetRenderTargets(1, rtv.ReleaseAndGetAddressOf(), dsv.ReleaseAndGetAddressOf());
    com::Ptr<ID3D10Texture2D> backBuffer;
    swapChain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    g_rec.boundBackBuffer = false;
    if (rtv) {
        com::Ptr<ID3D10Resource> resource;
        rtv->GetResource(resource.ReleaseAndGetAddressOf());
        // The view gives its resource as an ID3D10Resource and the swap chain gives an
        // ID3D10Texture2D. Casting the texture to its base first makes both void pointers name the
        // same base subobject, so equal addresses mean the same object.
        g_rec.boundBackBuffer = static_cast<void*>(resource.Get()) == static_cast<void*>(static_cast<ID3D10Resource*>(backBuffer.Get()));
    }
    // Cleared first, so a call that finds no depth view bound does not keep the format an earlier
    // call recorded.
    g_rec.boundDepthFormat = DXGI_FORMAT_UNKNOWN;
    if (dsv) {
        D3D10_DEPTH_STENCIL_VIEW_DESC d{};
        dsv->GetDesc(&d);
        g_rec.boundDepthFormat = d.Format;
    }
    // In and out: the room in the array going in, the number of viewports bound coming out.
    UINT count = 1;
    device->RSGetViewports(&count, &g_rec.boundViewport);
    // The count is raised before the comparison, so the first call is number 1 and the default of
    // 0 never matches.
    return ++g_rec.resizeCalls == g_rec.failResizeAtCall ? E_FAIL : S_OK;
}
void OnSwapChainReleasingRec(void*) { Log("OnSwapChainReleasing"); }
void OnDeviceDestroyedRec(void*) { Log("OnDeviceDestroyed"); }
void OnFrameAdvanceRec(double t, float e, void*) {
    g_rec.times.push_back(t);
    g_rec.elapsed.push_back(e);
}
void OnFrameDrawRec(ID3D10Device* device, double, float, void*) {
    // The signal arrives inside the draw, before the clear. The rest of the frame still runs,
    // which is what lets a screenshot of that frame be checked later.
    if (++g_rec.draws == g_rec.raiseAtDraw) std::raise(g_rec.raised);
    com::Ptr<ID3D10RenderTargetView> rtv;
    // The callback binds nothing itself: it clears whatever target the framework left bound, so a
    // wrong binding shows up as wrong pixels.
    device->OMGetRenderTargets(1, rtv.ReleaseAndGetAddressOf(), nullptr);
    if (rtv) device->ClearRenderTargetView(rtv.Get(), g_rec.clear);
}
LRESULT OnMessageRec(HWND, UINT msg, WPARAM, LPARAM, bool* noFurtherProcessing, void*) {
    g_rec.messages.push_back(msg);
    // Only the press is swallowed. The release passes through, which lets a test tell a hook that
    // stops one message from one that stops everything.
    if (g_rec.swallowKeys && msg == WM_KEYDOWN) *noFurtherProcessing = true;
    return 0;
}
void OnKeyEventRec(UINT key, bool down, bool, void*) { g_rec.keys.emplace_back(key, down); }

// Each test gets a reset framework with the recording callbacks registered, then calls Start
// itself, so it can first set recorder switches, replace a callback or begin capturing a stream.
// Tests that need several runs call SetUp again by hand.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // Before the recorder is replaced: anything logged while an earlier run is torn down goes
        // to the old recorder and is dropped with it.
        ft::ResetFramework();
        g_rec = Recorder{};
        RegisterDeviceAcceptable(IsDeviceAcceptableRec, nullptr);
        RegisterDeviceCreated(OnDeviceCreatedRec, nullptr);
        RegisterSwapChainResized(OnSwapChainResizedRec, nullptr);
        RegisterSwapChainReleasing(OnSwapChainReleasingRec, nullptr);
        RegisterDeviceDestroyed(OnDeviceDestroyedRec, nullptr);
        RegisterFrameDraw(OnFrameDrawRec, nullptr);
        RegisterMessageHook(OnMessageRec, nullptr);
        RegisterKeyboardHook(OnKeyEventRec, nullptr);
        RegisterFrameAdvance(OnFrameAdvanceRec, nullptr);
        RegisterModifyDeviceSettings(OnModifyDeviceSettingsRec, nullptr);
    }
    void TearDown() override {
        // While the window lives: the leaked device's release needs its GL context.
        if (g_rec.leaked) std::exchange(g_rec.leaked, nullptr)->Release();
        ft::ResetFramework();
    }

    // The program's start-up sequence with a small window.
    void Start(std::initializer_list<const char*> args, int width = 64, int height = 48) {
        // Results of the start-up calls are ignored here. A test of a failure reads it afterwards
        // from the exit code, RunFrameLoop or the captured stderr, and the later calls are made
        // even when an earlier one has failed.
        ft::SetCommandLine(args);
        StartFramework(true, true, nullptr, false);
        SetFullScreenCursor(true, true);
        OpenMainWindow(L"Lifecycle", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
        RequestDevice(true, width, height);
    }
    // Hands over the log and leaves an empty one, so the next check sees only what happened since
    // this one.
    std::vector<std::string> TakeLog() { return std::exchange(g_rec.log, {}); }
};

using Log_ = std::vector<std::string>;

TEST_F(Lifecycle, StartUpOrderAndWhatTheProgramFindsBound) {
    Start({"glowapp"});
    // IsDeviceAcceptable shows once because the recorder logs just its first call; the full count
    // is checked below.
    EXPECT_EQ(TakeLog(), (Log_{"IsDeviceAcceptable", "OnModifyDeviceSettings", "OnDeviceCreated 64x48", "OnSwapChainResized 64x48"}));
    // Three driver types, five formats, windowed and full screen.
    EXPECT_EQ(g_rec.acceptableCalls, 30);
    EXPECT_TRUE(g_rec.boundBackBuffer);
    EXPECT_EQ(g_rec.boundDepthFormat, DXGI_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(g_rec.boundViewport.Width, 64u);
    EXPECT_EQ(g_rec.boundViewport.Height, 48u);
    EXPECT_EQ(g_rec.boundViewport.MaxDepth, 1.0f);

    const DXGI_SURFACE_DESC* bb = CurrentBackBufferDesc();
    EXPECT_EQ(bb->Width, 64u);
    EXPECT_EQ(bb->Height, 48u);
    EXPECT_EQ(bb->Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    ASSERT_NE(CurrentDevice(), nullptr);
    EXPECT_EQ(ft::CurrentDeviceSettings()->d3d10.DriverType, D3D10_DRIVER_TYPE_WARP);
    EXPECT_EQ(QueryExitCode(), kExitOk);
}

TEST_F(Lifecycle, FramesAdvanceDrawAndPresentAndTeardownReleasesInOrder) {
    Start({"glowapp"});
    TakeLog();
    EXPECT_EQ(ft::RunFrames(3), 3);
    ASSERT_EQ(g_rec.times.size(), 3u);
    EXPECT_EQ(g_rec.draws, 3);
    // Not strictly greater: two frames may read the same time.
    for (size_t i = 1; i < g_rec.times.size(); ++i) EXPECT_GE(g_rec.times[i], g_rec.times[i - 1]);
    for (float e : g_rec.elapsed) EXPECT_GE(e, 0.0f);

    // The framework clears nothing per frame: what the program drew is what was presented.
    com::Ptr<ID3D10Texture2D> backBuffer;
    CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    const testing_support::Image image = testing_support::ReadBack(CurrentDevice(), backBuffer.Get());
    ASSERT_EQ(image.width, 64u);
    // The recorder clears to pure red. 0 and 1 are unchanged by sRGB encoding, so the bytes are
    // exactly 255 and 0 although the back buffer has an sRGB format.
    EXPECT_EQ(image.At(10, 10)[0], 255);
    EXPECT_EQ(image.At(10, 10)[2], 0);
    // The test's own reference has to go before the shutdown, or the buffer would outlive the
    // teardown being checked.
    backBuffer.Reset();

    // The per-frame callbacks do not write to the log, so an empty log means that three frames
    // caused no resize, settings or device callback.
    EXPECT_TRUE(TakeLog().empty());
    ShutdownFramework();
    EXPECT_EQ(TakeLog(), (Log_{"OnSwapChainReleasing", "OnDeviceDestroyed"}));
    EXPECT_EQ(CurrentDevice(), nullptr);
}

TEST_F(Lifecycle, ResizeRebindsAtTheNewSizeWithoutAskingForSettings) {
    Start({"glowapp"});
    TakeLog();
    // Takes effect within the call: the log is read straight afterwards, with no frame run in
    // between.
    ft::RequestResize(80, 40);
    EXPECT_EQ(TakeLog(), (Log_{"OnSwapChainReleasing", "OnSwapChainResized 80x40"}));
    EXPECT_TRUE(g_rec.boundBackBuffer);
    EXPECT_EQ(g_rec.boundDepthFormat, DXGI_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(g_rec.boundViewport.Width, 80u);
    EXPECT_EQ(g_rec.boundViewport.Height, 40u);
    EXPECT_EQ(CurrentBackBufferDesc()->Width, 80u);
    EXPECT_NE(std::wstring(FrameStatsText(false)).find(L"(80x40)"), std::wstring::npos) << FrameStatsText(false);
    // The same size again is no resize.
    ft::RequestResize(80, 40);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(ft::RunFrames(2), 2);
}

TEST_F(Lifecycle, DeviceChangeReleasesTheOldDeviceAndCreatesAsAtStartUp) {
    Start({"glowapp"});
    TakeLog();
    ft::RequestDeviceChange();
    // Unlike a resize, the change is carried out by the next frame, and that frame is still run
    // and counted.
    EXPECT_EQ(ft::RunFrames(1), 1);
    // The program is asked for settings while the old device still exists. IsDeviceAcceptable
    // could not appear here even if it were called, since the recorder logs only its first call of
    // the run.
    EXPECT_EQ(TakeLog(), (Log_{"OnModifyDeviceSettings", "OnSwapChainReleasing", "OnDeviceDestroyed", "OnDeviceCreated 64x48",
                               "OnSwapChainResized 64x48"}));
    EXPECT_TRUE(g_rec.boundBackBuffer);
    EXPECT_EQ(ft::RunFrames(2), 2);
    EXPECT_EQ(QueryExitCode(), kExitOk);
}

TEST_F(Lifecycle, FullScreenSwitchGoesThroughTheResizePath) {
    Start({"glowapp"});
    TakeLog();
    // The second argument is the Alt modifier; Enter without it has no binding.
    ft::SendKey(VK_RETURN, true);
    ft::RunFrames(1);
    EXPECT_TRUE(ft::FullScreen());
    const Log_ in = TakeLog();
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0], "OnSwapChainReleasing");
    // rfind with position 0 tests for a prefix. The full-screen size belongs to the display, so
    // the test asks only that it differs from the window's 64x48.
    EXPECT_EQ(in[1].rfind("OnSwapChainResized ", 0), 0u);
    EXPECT_NE(in[1], "OnSwapChainResized 64x48");
    EXPECT_FALSE(ft::CurrentDeviceSettings()->d3d10.sd.Windowed);

    ft::SendKey(VK_RETURN, true);
    ft::RunFrames(1);
    EXPECT_FALSE(ft::FullScreen());
    EXPECT_TRUE(ft::CurrentDeviceSettings()->d3d10.sd.Windowed);
    const Log_ out = TakeLog();
    ASSERT_FALSE(out.empty());
    // Only the last entry is checked on the way back: however many steps the switch takes, it has
    // to end at the window's original size.
    EXPECT_EQ(out.back(), "OnSwapChainResized 64x48");
}

TEST_F(Lifecycle, DeviceCreateFailureBoxExitCode8AndNoDestroy) {
    // Set before Start, because the create callback runs inside it.
    g_rec.createResult = E_FAIL;
    ::testing::internal::CaptureStderr();
    Start({"glowapp"});
    EXPECT_EQ(RunFrameLoop(nullptr), E_FAIL);  // returns at once
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Lifecycle: An error occurred in the device create callback function."), std::string::npos) << err;
    EXPECT_EQ(QueryExitCode(), kExitDeviceCreateFailed);
    ShutdownFramework();
    // The log covers the shutdown too. A create callback that failed is owed no OnDeviceDestroyed,
    // and the resize callback was never reached.
    EXPECT_EQ(TakeLog(), (Log_{"IsDeviceAcceptable", "OnModifyDeviceSettings", "OnDeviceCreated 64x48"}));
}

TEST_F(Lifecycle, ResetFailureAtCreationBoxExitCode9AndDestroyOnly) {
    g_rec.failResizeAtCall = 1;
    ::testing::internal::CaptureStderr();
    Start({"glowapp"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("An error occurred in the device reset callback function."), std::string::npos) << err;
    EXPECT_EQ(QueryExitCode(), kExitDeviceResetFailed);
    ShutdownFramework();
    // Creation succeeded, so OnDeviceDestroyed is owed. The resize callback failed, so no
    // OnSwapChainReleasing is paired with it.
    EXPECT_EQ(TakeLog(), (Log_{"IsDeviceAcceptable", "OnModifyDeviceSettings", "OnDeviceCreated 64x48",
                               "OnSwapChainResized 64x48", "OnDeviceDestroyed"}));
}

TEST_F(Lifecycle, LaterResizeFailureReleasesAndQuitsWithoutABox) {
    // Call 1 is the one at start-up, which succeeds; call 2 comes from the resize to 72x40 below.
    g_rec.failResizeAtCall = 2;
    Start({"glowapp"});
    TakeLog();
    ::testing::internal::CaptureStderr();
    ft::RequestResize(72, 40);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("An error occurred"), std::string::npos) << err;
    // The first release belongs to the old 64x48 buffers and the second follows the failed resize.
    // This differs from a failure at creation, where no release is made. The device itself stays
    // until the shutdown, which then has only OnDeviceDestroyed left to call.
    EXPECT_EQ(TakeLog(), (Log_{"OnSwapChainReleasing", "OnSwapChainResized 72x40", "OnSwapChainReleasing"}));
    EXPECT_TRUE(ft::QuitRequested());
    EXPECT_EQ(QueryExitCode(), kExitDeviceResetFailed);
    EXPECT_EQ(ft::RunFrames(1), 0);
    ShutdownFramework();
    EXPECT_EQ(TakeLog(), (Log_{"OnDeviceDestroyed"}));
}

TEST_F(Lifecycle, AReferenceLeftOnTheDeviceIsReportedAtRelease) {
    // The old device of a device change is released with the same check as at exit, while the
    // window (and so a GL context for the leaked device's own release) still exists.
    g_rec.leakDevice = true;
    Start({"glowapp"});
    // Only the first device is leaked. The second has to be released without a report, which the
    // shutdown at the end checks.
    g_rec.leakDevice = false;
    ::testing::internal::CaptureStderr();
    ft::RequestDeviceChange();
    ft::RunFrames(1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The Direct3D device has a non-zero reference count, meaning some objects were not released."),
              std::string::npos)
        << err;
    ASSERT_NE(g_rec.leaked, nullptr);
    // A result of 0 shows the recorder held the last reference, so the report was about this leak
    // alone. The exchange clears the pointer so that TearDown does not release it a second time.
    EXPECT_EQ(std::exchange(g_rec.leaked, nullptr)->Release(), 0u);

    ::testing::internal::CaptureStderr();
    ShutdownFramework();
    const std::string clean = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(clean.find("non-zero reference count"), std::string::npos) << clean;
}

TEST_F(Lifecycle, AdapterOrOutputOutOfRangeIsNoCompatibleDevice) {
    for (const char* sw : {"-adapter:1", "-output:2"}) {
        // Each switch needs a fresh framework and an empty recorder. On the first pass this
        // repeats what the fixture has just done, which does no harm.
        SetUp();
        ::testing::internal::CaptureStderr();
        Start({"glowapp", sw});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("one adapter (0) with one output (0)"), std::string::npos) << err;
        EXPECT_EQ(QueryExitCode(), kExitNoCompatibleDevice) << sw;
        EXPECT_EQ(CurrentDevice(), nullptr);
        // With no device the loop gives up at once instead of waiting for a window to close.
        EXPECT_EQ(RunFrameLoop(nullptr), E_FAIL);
    }
}

TEST_F(Lifecycle, SyncIntervalTheProgramSetsWinsOverTheCommandLine) {
    const struct {
        const char* sw;
        bool programSetsZero;
        UINT interval;
    } cases[] = {
        {"-forcevsync:1", true, 0},
        {"-forcevsync:0", false, 0},
        {"-windowed", false, 1},  // the framework's own default
    };
    // In the first case the command line asks for vsync and the program sets 0: the interval ends
    // as 0 and the text says "Vsync off". In the second the program leaves the value alone, so the
    // switch's 0 stands. In the third neither sets it and the default of 1 gives "Vsync on".
    for (const auto& c : cases) {
        SetUp();
        g_rec.setSyncIntervalZero = c.programSetsZero;
        Start({"glowapp", c.sw});
        ASSERT_NE(ft::CurrentDeviceSettings(), nullptr);
        EXPECT_EQ(ft::CurrentDeviceSettings()->d3d10.SyncInterval, c.interval) << c.sw;
        EXPECT_EQ(VsyncDisabled(), c.interval == 0) << c.sw;
        const std::wstring line = FrameStatsText(VsyncDisabled());
        EXPECT_NE(line.find(c.interval == 0 ? L"Vsync off" : L"Vsync on"), std::wstring::npos) << c.sw;
    }
}

TEST_F(Lifecycle, StatisticsTextsOfTheCreatedDeviceAndNoStats) {
    Start({"glowapp"});
    EXPECT_STREQ(DeviceStatsText(), L"WARP");
    // No frame has run, so there is no rate yet and the text has no fps part.
    // MinimisedTimeIsNoPartOfTheFrameRate relies on the same thing to notice the first rate.
    EXPECT_STREQ(FrameStatsText(true), L"D3D10 Vsync off (64x48), R8G8B8A8_UNORM_SRGB (MS1, Q0)");

    SetUp();
    Start({"glowapp", "-nostats"});
    ft::RunFrames(1);
    EXPECT_STREQ(DeviceStatsText(), L"");
    EXPECT_STREQ(FrameStatsText(true), L"");
}

TEST_F(Lifecycle, PauseKeyStopsTheTimeButFramesAreStillDrawn) {
    Start({"glowapp"});
    ft::RunFrames(1);
    // Held long enough to auto-repeat: still one press.
    ft::SendKey(VK_PAUSE, false, 1);
    ft::RunFrames(1);
    EXPECT_TRUE(ft::TimePaused());
    // Taken after a frame that ran while paused. That first paused frame may still carry the step
    // up to the moment of the pause, but later ones have to repeat this time exactly.
    const double pausedAt = g_rec.times.back();
    const int drawsBefore = g_rec.draws;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ft::RunFrames(2);
    EXPECT_EQ(g_rec.times.back(), pausedAt);
    EXPECT_EQ(g_rec.elapsed.back(), 0.0f);
    // A pause stops the clock, not the drawing: both frames reached the draw callback.
    EXPECT_EQ(g_rec.draws, drawsBefore + 2);
    ft::SendKey(VK_PAUSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ft::RunFrames(1);
    EXPECT_FALSE(ft::TimePaused());
    EXPECT_GT(g_rec.times.back(), pausedAt);
    // If the pause counted, the gap would be at least 50 ms, above the 45 ms limit. The limit
    // leaves room for the 20 ms sleep after the second key press and the frame itself.
    EXPECT_LT(g_rec.times.back() - pausedAt, 0.045);  // the 50 ms pause is not counted
}

// Pixels of the back buffer that are not the recorder's clear colour.
int PixelsOtherThanTheClear() {
    com::Ptr<ID3D10Texture2D> backBuffer;
    CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    const testing_support::Image image = testing_support::ReadBack(CurrentDevice(), backBuffer.Get());
    int other = 0;
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.At(x, y);
            // An exact match with red, ignoring alpha. It holds only while the recorder's clear
            // colour keeps its default.
            if (p[0] != 255 || p[1] != 0 || p[2] != 0) ++other;
        }
    }
    return other;
}

// A teardown leaves nothing of its run behind: a second start-up in the same process begins from
// defaults, whatever the first run's keys and switches had set (a stage view, a paused time, a
// benchmark that was cut short by the teardown).
TEST_F(Lifecycle, ASecondRunStartsFromDefaults) {
    // The benchmark is asked for 100 frames but gets three, so its state is still unfinished at
    // the reset.
    Start({"glowapp", "-benchmark:100"});
    ft::RunFrames(2);
    ft::SendKey('V');
    ft::SendKey(VK_PAUSE);
    // Runs a frame with both keys in effect, so the caption is drawn into the buffer that is
    // examined next.
    ft::RunFrames(1);
    ASSERT_TRUE(ft::TimePaused());
    ASSERT_GT(PixelsOtherThanTheClear(), 0) << "the stage view's caption is over the frame";
    ft::ResetFramework();

    SetUp();
    Start({"glowapp"});
    EXPECT_FALSE(ft::TimePaused());
    // Ended before its first frame, the run has no benchmark to report on.
    ft::SendKey(VK_ESCAPE);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunFrameLoop(nullptr), S_OK);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The queued Escape ended the loop before it drew anything, so neither a report nor a frame
    // summary may be left over from the first run.
    EXPECT_EQ(g_rec.draws, 0);
    EXPECT_EQ(err.find("-benchmark"), std::string::npos) << err;
    EXPECT_EQ(out.find("frames="), std::string::npos) << out;

    // Lets the same run go on after the Escape, so its frames can be checked as well.
    ft::ClearQuitRequest();
    ft::RunFrames(2);
    EXPECT_EQ(PixelsOtherThanTheClear(), 0) << "the frame alone, no stage view";
    // Two frames with time moving between them: the pause set in the first run is gone in
    // practice, not just in the flag.
    EXPECT_GT(g_rec.times.back(), g_rec.times.front());
    EXPECT_EQ(QueryExitCode(), kExitOk);
}

TEST_F(Lifecycle, MinimisedWindowPausesTheTime) {
    Start({"glowapp"});
    ft::RunFrames(2);
    const double before = g_rec.times.back();
    ft::SetMinimised(true);
    // The pause begins and ends inside SetMinimised; no frame has to run for it to be seen.
    EXPECT_TRUE(ft::TimePaused());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ft::SetMinimised(false);
    EXPECT_FALSE(ft::TimePaused());
    ft::RunFrames(1);
    // The window was minimised for 200 ms, so counting that period would exceed the 150 ms limit
    // by itself.
    EXPECT_LT(g_rec.times.back() - before, 0.15);
}

TEST_F(Lifecycle, MinimisedTimeIsNoPartOfTheFrameRate) {
    // Taken before Start, so the measured span includes start-up. The bounds on the rate below are
    // wide enough to allow for it.
    const auto started = std::chrono::steady_clock::now();
    Start({"glowapp"});
    int frames = ft::RunFrames(10);
    ft::SetMinimised(true);
    constexpr double kMinimised = 1.5;
    std::this_thread::sleep_for(std::chrono::duration<double>(kMinimised));
    ft::SetMinimised(false);
    float shown = 0.0f;
    // swscanf returns 1 only once the text has a number before "fps". Until the first rate is
    // computed the text goes straight on to the vsync part, so frames are run until a rate
    // appears.
    while (std::swscanf(FrameStatsText(true), L"D3D10 %f fps", &shown) != 1) {
        // An assertion, so that a run that has ended stops the test instead of looping for ever on
        // a text that no longer changes.
        ASSERT_EQ(ft::RunFrames(1), 1);
        ++frames;
    }
    // The rate of the frames run over the time they ran in; counting the minimised 1.5 s as well
    // would show well under half of it.
    const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() - kMinimised;
    const double rate = frames / ran;
    EXPECT_GT(shown, 0.8 * rate) << frames << " frames in " << ran << " s";
    EXPECT_LT(shown, 1.25 * rate) << frames << " frames in " << ran << " s";
}

TEST_F(Lifecycle, EscapeClosesAfterBothHooksSawIt) {
    Start({"glowapp"});
    ft::SendKey(VK_ESCAPE);
    // The quit is seen before the first of the five frames, so none is counted.
    EXPECT_EQ(ft::RunFrames(5), 0);
    EXPECT_TRUE(ft::QuitRequested());
    // The press alone: the run closes before the release would be delivered to the keyboard hook.
    EXPECT_EQ(g_rec.keys, (std::vector<std::pair<UINT, bool>>{{VK_ESCAPE, true}}));
    std::vector<UINT> keyAndClose;
    for (UINT m : g_rec.messages) {
        // The hook also receives messages unrelated to the key, so only those whose order matters
        // are kept.
        if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CLOSE) keyAndClose.push_back(m);
    }
    EXPECT_EQ(keyAndClose, (std::vector<UINT>{WM_KEYDOWN, WM_CLOSE}));
    EXPECT_EQ(QueryExitCode(), kExitOk);
}

TEST_F(Lifecycle, MessageHookCanStopTheFrameworksOwnHandling) {
    g_rec.swallowKeys = true;
    Start({"glowapp"});
    ft::SendKey(VK_ESCAPE);
    // Both frames run, so the swallowed press closed nothing.
    EXPECT_EQ(ft::RunFrames(2), 2);
    EXPECT_FALSE(ft::QuitRequested());
    // Only the release reached the keyboard hook; the press was swallowed.
    EXPECT_EQ(g_rec.keys, (std::vector<std::pair<UINT, bool>>{{VK_ESCAPE, false}}));
}

TEST_F(Lifecycle, ConstantFrameTimeAndQuitAfterFrame) {
    Start({"glowapp", "-constantframetime", "-quitafterframe:5"});
    EXPECT_EQ(RunFrameLoop(nullptr), S_OK);
    ASSERT_EQ(g_rec.times.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The first frame is already one step in: the times run 0.0333, 0.0666 and so on to
        // 0.1665, whatever the real clock did.
        EXPECT_NEAR(g_rec.times[i], 0.0333 * static_cast<double>(i + 1), 1e-12);
        EXPECT_FLOAT_EQ(g_rec.elapsed[i], 0.0333f);
    }
    EXPECT_EQ(QueryExitCode(), kExitOk);
}

TEST_F(Lifecycle, HelpPrintsAndRunsNothing) {
    ::testing::internal::CaptureStdout();
    Start({"glowapp", "-help"});
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("-quitafterframe:N"), std::string::npos);
    // Help is not an error, so the exit code stays kExitOk, but there is no device to run frames
    // on and the loop refuses.
    EXPECT_EQ(RunFrameLoop(nullptr), E_FAIL);
    EXPECT_EQ(QueryExitCode(), kExitOk);
    EXPECT_TRUE(g_rec.log.empty());
}


// Paints a pattern in which any flip or channel swap shows: red above, blue below, and the column
// number in green. A vertical flip exchanges red and blue between the first and last rows, and a
// mirrored image changes the green value.
void DrawTopRedBottomBlue(ID3D10Device* device, double, float, void*) {
    com::Ptr<ID3D10RenderTargetView> rtv;
    device->OMGetRenderTargets(1, rtv.ReleaseAndGetAddressOf(), nullptr);
    com::Ptr<ID3D10Resource> target;
    rtv->GetResource(target.ReleaseAndGetAddressOf());
    const DXGI_SURFACE_DESC* bb = CurrentBackBufferDesc();
    std::vector<std::uint8_t> texels(static_cast<size_t>(bb->Width) * bb->Height * 4);
    for (UINT y = 0; y < bb->Height; ++y) {
        for (UINT x = 0; x < bb->Width; ++x) {
            std::uint8_t* t = texels.data() + (static_cast<size_t>(y) * bb->Width + x) * 4;
            const bool top = y < bb->Height / 2;
            t[0] = top ? 255 : 0;
            // The column fits in a byte for widths up to 256; the tests use 64, so the values run
            // from 0 to 63.
            t[1] = static_cast<std::uint8_t>(x);
            t[2] = top ? 0 : 255;
            t[3] = 255;
        }
    }
    // Copies the bytes as they are, with no sRGB encoding, so a green value of 5 is stored as 5
    // and can be compared exactly in the PNG. The null box covers the whole texture, and rows are
    // packed at four bytes a pixel.
    device->UpdateSubresource(target.Get(), 0, nullptr, texels.data(), bb->Width * 4, 0);
}

TEST_F(Lifecycle, ScreenshotIsTheLastFrameAsRgbWithRowZeroAtTheTop) {
    const std::string path = (std::filesystem::temp_directory_path() / "glowapp_lifecycle_shot.png").string();
    // A file left by an earlier run would otherwise pass for this run's screenshot.
    std::filesystem::remove(path);
    RegisterFrameDraw(DrawTopRedBottomBlue, nullptr);
    const std::string sw = "-screenshot:" + path;
    Start({"glowapp", sw.c_str(), "-quitafterframe:2"});
    RunFrameLoop(nullptr);
    ShutdownFramework();
    const testing_support::PngFile png = testing_support::ReadPngFile(path);
    ASSERT_FALSE(png.rgb.empty()) << path;
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 48u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return png.At(x, y); };
    EXPECT_EQ(at(5, 0)[0], 255);
    EXPECT_EQ(at(5, 0)[1], 5);
    EXPECT_EQ(at(5, 0)[2], 0);
    // Row 47 is the last of 48, so it belongs to the blue half; its green value of 40 matches the
    // column.
    EXPECT_EQ(at(40, 47)[0], 0);
    EXPECT_EQ(at(40, 47)[1], 40);
    EXPECT_EQ(at(40, 47)[2], 255);
    std::filesystem::remove(path);
}

// F9 in a folder that already holds the first name: the next free numbers, each the frame at the
// back buffer's size, named on stdout; the file that was there is left alone, no temporary stays.
TEST_F(Lifecycle, F9WritesTheFrameUnderTheFirstFreeNumber) {
    // The relative names used here resolve inside this directory, so the numbering starts from
    // known contents and the file count at the end is exact.
    testing_support::ScratchDirectory dir;
    { std::ofstream("lifecycle-1.png") << "keep"; }
    RegisterFrameDraw(DrawTopRedBottomBlue, nullptr);
    Start({"glowapp"});
    ft::RunFrames(1);
    ::testing::internal::CaptureStdout();
    ft::SendKey(VK_F9);
    ft::RunFrames(1);
    ft::SendKey(VK_F9, false, 3);  // a held key writes once
    ft::RunFrames(2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The whole of stdout is compared: number 1 is taken, so the first press gets 2 and the second
    // gets 3. Repeats of the held key would add further lines.
    EXPECT_EQ(out, "screenshot: lifecycle-2.png\nscreenshot: lifecycle-3.png\n");
    for (const char* name : {"lifecycle-2.png", "lifecycle-3.png"}) {
        SCOPED_TRACE(name);
        const testing_support::PngFile png = testing_support::ReadPngFile(dir.Path() / name);
        ASSERT_FALSE(png.rgb.empty());
        EXPECT_EQ(png.width, 64u);
        EXPECT_EQ(png.height, 48u);
        EXPECT_EQ(png.At(5, 0)[0], 255);
        EXPECT_EQ(png.At(40, 47)[2], 255);
    }
    std::ifstream kept("lifecycle-1.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
    // The file that was there and the two screenshots; a temporary left behind would make four.
    EXPECT_EQ(files, 3u);
    ShutdownFramework();
}

TEST_F(Lifecycle, ScreenshotWithoutAPresentedFrameSaysSo) {
    g_rec.createResult = E_FAIL;
    ::testing::internal::CaptureStderr();
    Start({"glowapp", "-screenshot:never.png"});
    ShutdownFramework();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no frame was presented"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists("never.png"));
}

// A signal that ends a run, at start-up or in the frame loop: the run stops at the next phase or
// frame with exit code 128 + N, the teardown after it owes and does everything a closed window
// gets (callbacks, screenshot), and the process's own handlers come back afterwards.
TEST_F(Lifecycle, EndingSignalsStopTheRunWhereTheyArriveAndTeardownStillRuns) {
    // The process id in the name keeps test processes running side by side from using the same
    // file.
    const std::string shot = (std::filesystem::temp_directory_path() / ("signal_" + std::to_string(getpid()) + ".png")).string();
    const std::string sw = "-screenshot:" + shot;
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        for (bool atStartUp : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(signo)) + (atStartUp ? " during device creation" : " at frame 3"));
            ft::ResetFramework();
            SetUp();
            std::filesystem::remove(shot);
            (atStartUp ? g_rec.raiseInCreate : g_rec.raised) = signo;
            // With 0 no draw matches, so in the start-up case the signal is raised only from the
            // create callback.
            g_rec.raiseAtDraw = atStartUp ? 0 : 3;
            ::testing::internal::CaptureStderr();
            Start({"glowapp", sw.c_str()});
            EXPECT_EQ(RunFrameLoop(nullptr), S_OK);
            // At start-up the run ends before its first frame. Otherwise the third draw raises the
            // signal, its frame is completed, and no fourth begins.
            EXPECT_EQ(g_rec.draws, atStartUp ? 0 : 3);
            // With a base of 128, SIGTERM (15) gives 143, SIGINT (2) gives 130 and SIGHUP (1)
            // gives 129.
            EXPECT_EQ(QueryExitCode(), kExitSignalBase + signo);
            TakeLog();
            // A signal at start-up leaves no presented frame for the screenshot, and the shutdown
            // reports that as a failed output. After frame 3 the picture can be written and the
            // shutdown itself succeeds.
            EXPECT_EQ(ShutdownFramework(), atStartUp ? kExitOutputFailed : kExitOk);
            EXPECT_EQ(TakeLog(), (Log_{"OnSwapChainReleasing", "OnDeviceDestroyed"}));
            const std::string err = ::testing::internal::GetCapturedStderr();
            // A prefix test: the line about the signal has to be the first thing on stderr, ahead
            // of anything the teardown prints.
            EXPECT_EQ(err.rfind("Lifecycle: ended by signal " + std::to_string(signo) + " (" + strsignal(signo) + ")\n", 0), 0u)
                << err;
            EXPECT_EQ(std::filesystem::exists(shot), !atStartUp) << err;
            struct sigaction now {};
            // With a null new action this only reads the handler now in place. The expected
            // SIG_DFL holds as long as the test process itself started with the default one.
            sigaction(signo, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL);
        }
    }
    std::filesystem::remove(shot);
}

// A teardown that never finishes after a signal ended the run (a callback stuck in a driver call,
// say): the watchdog ends the process 5 s after the signal with 128 + N and a line. The callback
// gives up after 60 s, so a missing watchdog shows as exit code 0, not as a hung test.
TEST_F(Lifecycle, ATeardownStuckAfterASignalIsEndedByTheWatchdog) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const auto started = std::chrono::steady_clock::now();
    // The threadsafe style starts the test binary again for the child, so the body runs there in a
    // fresh process. The signal, the stuck callback and the changes to g_rec never reach this one.
    EXPECT_EXIT(
        {
            RegisterDeviceDestroyed([](void*) { std::this_thread::sleep_for(std::chrono::seconds(60)); }, nullptr);
            Start({"glowapp"});
            g_rec.raised = SIGTERM;
            g_rec.raiseAtDraw = 2;
            RunFrameLoop(nullptr);
            ShutdownFramework();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kExitSignalBase + SIGTERM),
        "Lifecycle: ended by signal 15 .*\n"
        "Lifecycle: the teardown did not finish within 5 s of signal 15 \\(Terminated\\); ending the process\n");
    // Well above the watchdog's 5 s, to allow for the child's start-up, and well below the
    // callback's 60 s, so a run that merely waited for the callback fails here too.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 30.0);
}

}  // namespace
