// RunFrameLoop and one frame: events, the suspend check, the frame-rate text, the live-editing
// reload, OnFrameAdvance, OnFrameDraw (or the error screen) unless minimised or occluded, the
// chosen stage view and the pause mark over it, the F9 screenshot, Present with the settings' sync
// interval, the device change a removed device asks for, the benchmark's clock reading after
// Present, and the -fpslimit sleep. Nothing here queries GL state (the benchmark makes an event
// query at its window's two edges), and nothing allocates but a reload, the error screen's wrap of
// a new text and an F9 screenshot. The loop's part of the framework object (quit,
// exit code, clocks, frame counts) is changed by the other files only through the functions here.
#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/framework/benchmark.h"
#include "platform/d3dx10/effect/compile/shader_cache.h"
#include "platform/framework/framework_state.h"

namespace framework {

class LoopOwner {
public:
    static LoopPart& Get() { return Fw().loop.m_part; }
};

namespace {
LoopPart& Own() { return LoopOwner::Get(); }

// Taken during static initialisation, as near to the process's start as this library gets, so the
// start-up trace can say when the first frame was shown.
const double kProcessStartSeconds = MonotonicSeconds();
}  // namespace


void RunFrame() {
    BenchmarkFrameStarted(Own().framesRun);
    const double now = MonotonicSeconds();
    if (Own().suspend.Resumed(now, BootSeconds())) Own().timer.Restart(now);
    if (Own().frameRate.CountFrame(now)) StatisticsFrameRate(Own().frameRate.FramesPerSecond());
    if (Fw().live->enabled) PollLiveEditing(now);

    const FrameTimer::Tick tick = Own().timer.Advance(now);
    const auto& advance = Fw().callbacks->frameAdvance;
    if (advance.fn) advance.fn(tick.time, tick.elapsed, advance.context);

    const bool visible = !Fw().window->minimised && !Fw().window->hidden && !Own().occluded;
    const auto& draw = Fw().callbacks->frameDraw;
    if (visible && ErrorScreenShowing()) {
        DrawErrorScreen();
    } else if (visible && ValidationFrameDue(Own().framesRun)) {
        DrawValidatedFrame(tick.time, tick.elapsed);
    } else if (visible && draw.fn) {
        draw.fn(Fw().device->device.Get(), tick.time, tick.elapsed, draw.context);
        ShowStageView();
        if (Own().timer.PausedFor(FrameTimer::kPauseKey)) ShowPausedMark();
    }

    // The frame as it is about to be shown, stage view and all.
    if (Own().screenshotRequested) {
        Own().screenshotRequested = false;
        WriteNumberedScreenshot();
    }

    // While occluded, only ask whether the window shows again; nothing was drawn to present.
    const UINT flags = Own().occluded ? DXGI_PRESENT_TEST : Fw().device->settings.d3d10.PresentFlags;
    const HRESULT hr = Fw().device->swapChain->Present(Fw().device->settings.d3d10.SyncInterval, flags);
    ++Own().framesRun;
    if (hr == DXGI_STATUS_OCCLUDED) {
        Own().occluded = true;
    } else if (SUCCEEDED(hr)) {
        Own().occluded = false;
        if ((flags & DXGI_PRESENT_TEST) == 0) {
            if (++Own().framesPresented == 1 && d3dx10::StartupTraceEnabled()) {
                std::fprintf(stderr, "startup: first frame presented %.0f ms after the process started\n",
                             (MonotonicSeconds() - kProcessStartSeconds) * 1000.0);
            }
            if (Fw().live->enabled && visible) LiveEditingPresented(MonotonicSeconds());
        }
    } else if (hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET || Own().deviceChangeRequested) {
        Own().deviceChangeRequested = true;
    }

    if (Own().deviceChangeRequested) {
        Own().deviceChangeRequested = false;
        ChangeDevice();
    }
    const auto quitAfter = Own().quitAfterFrame;
    if (quitAfter && Own().framesRun >= static_cast<std::uint64_t>(*quitAfter)) Own().quit = true;
    BenchmarkFrameEnded();
    if (Own().pacer.On() && !Own().quit) SleepUntil(Own().pacer.NextWake(MonotonicSeconds()));
}

void StartLoop(const CommandLineOptions& options) {
    const double now = MonotonicSeconds();
    Own().timer.Start(now);
    Own().timer.SetConstantStep(options.constantFrameTime.value_or(0.0));
    Own().frameRate.Start(now);
    Own().suspend.Start(now, BootSeconds());
    Own().quitAfterFrame = options.quitAfterFrame;
    Own().pacer.Start(options.fpsLimit.value_or(0));
}

void Fail(int exitCode, const WCHAR* text, std::string_view cause) {
    if (Own().exitCode == kExitOk) Own().exitCode = exitCode;
    if (text != nullptr) ReportError(text, cause);
    Own().quit = true;
}

void RequestQuit() { Own().quit = true; }

void RequestDeviceChange() { Own().deviceChangeRequested = true; }

void RequestScreenshot() { Own().screenshotRequested = true; }

void ClearQuitRequest() {
    Own().quit = false;
    Own().quitAfterFrame.reset();
}

void SetTimePaused(FrameTimer::PauseReason reason, bool paused) { Own().timer.SetPaused(reason, paused, MonotonicSeconds()); }

void RestartFrameRate() { Own().frameRate.Restart(MonotonicSeconds()); }

void SetLoopMinimised(bool minimised) {
    const double now = MonotonicSeconds();
    Own().timer.SetPaused(FrameTimer::kMinimised, minimised, now);
    // No frames are run while minimised, so that time is no part of any frame rate.
    Own().frameRate.SetPaused(minimised, now);
}

}  // namespace framework

using framework::Fw;
using framework::Own;

HRESULT RunFrameLoop(HACCEL) {
    if (framework::DoctorRunning()) {
        // Whatever the start-up reached, the report says it; no frame is drawn.
        framework::RunDoctor();
        return S_OK;
    }
    if (!Fw().device->device || !Fw().device->swapChain) return E_FAIL;
    while (!framework::EndIfSignalled() && !Own().quit) {
        framework::PumpEvents();
        if (Own().quit || !Fw().device->device) break;
        if (Fw().window->minimised) {
            // Nothing to draw and the time stands still: sleep until the window comes back.
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        framework::RunFrame();
    }
    framework::BenchmarkLoopEnded();
    framework::FinishValidation();
    // The window goes away at once; the device and the program's objects follow at teardown.
    if (Fw().window->window != nullptr) SDL_HideWindow(Fw().window->window);
    return S_OK;
}
