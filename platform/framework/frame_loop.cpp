// RunFrameLoop and one frame: events, the suspend check, the frame-rate text, the live-editing
// reload, OnFrameAdvance, OnFrameDraw (or the error screen) unless minimised or occluded, the
// chosen stage view over it, Present with the settings' sync interval, the device change a removed
// device asks for, and the benchmark's clock reading after Present. Nothing here queries GL state
// (the benchmark makes an event query at its window's two edges), and nothing allocates but a
// reload and the error screen's wrap of a new text.
#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/framework/benchmark.h"
#include "platform/d3dx10/effect/compile/shader_cache.h"
#include "platform/framework/framework_state.h"

namespace framework {

void RunFrame() {
    BenchmarkFrameStarted(g_state.framesRun);
    const double now = MonotonicSeconds();
    if (g_state.suspend.Resumed(now, BootSeconds())) g_state.timer.Restart(now);
    if (g_state.frameRate.CountFrame(now)) g_state.stats.SetFrameRate(g_state.frameRate.FramesPerSecond());
    if (g_state.live.enabled) PollLiveEditing(now);

    const FrameTimer::Tick tick = g_state.timer.Advance(now);
    const auto& advance = g_state.callbacks.frameAdvance;
    if (advance.fn) advance.fn(tick.time, tick.elapsed, advance.context);

    const bool visible = !g_state.minimised && !g_state.hidden && !g_state.occluded;
    const auto& draw = g_state.callbacks.frameDraw;
    if (visible && g_state.live.errors.Showing()) {
        g_state.live.errors.Draw(g_state.device.Get(), g_state.backBufferRTV.Get(), g_state.backBufferDesc);
    } else if (visible && draw.fn) {
        draw.fn(g_state.device.Get(), tick.time, tick.elapsed, draw.context);
        ShowStageView();
    }

    // While occluded, only ask whether the window shows again; nothing was drawn to present.
    const UINT flags = g_state.occluded ? DXGI_PRESENT_TEST : g_state.settings.d3d10.PresentFlags;
    const HRESULT hr = g_state.swapChain->Present(g_state.settings.d3d10.SyncInterval, flags);
    ++g_state.framesRun;
    if (hr == DXGI_STATUS_OCCLUDED) {
        g_state.occluded = true;
    } else if (SUCCEEDED(hr)) {
        g_state.occluded = false;
        if ((flags & DXGI_PRESENT_TEST) == 0) {
            if (++g_state.framesPresented == 1 && d3dx10::StartupTraceEnabled()) {
                std::fputs("startup: first frame presented\n", stderr);
            }
            if (g_state.live.enabled && visible) LiveEditingPresented(MonotonicSeconds());
        }
    } else if (hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET || g_state.deviceChangeRequested) {
        g_state.deviceChangeRequested = true;
    }

    if (g_state.deviceChangeRequested) {
        g_state.deviceChangeRequested = false;
        ChangeDevice();
    }
    const auto quitAfter = g_state.options.quitAfterFrame;
    if (quitAfter && g_state.framesRun >= static_cast<std::uint64_t>(*quitAfter)) g_state.quit = true;
    BenchmarkFrameEnded();
}

}  // namespace framework

using framework::g_state;

HRESULT RunFrameLoop(HACCEL) {
    if (!g_state.device || !g_state.swapChain) return E_FAIL;
    while (!framework::EndIfSignalled() && !g_state.quit) {
        framework::PumpEvents();
        if (g_state.quit || !g_state.device) break;
        if (g_state.minimised) {
            // Nothing to draw and the time stands still: sleep until the window comes back.
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        framework::RunFrame();
    }
    framework::BenchmarkLoopEnded();
    // The window goes away at once; the device and the program's objects follow at teardown.
    if (g_state.window != nullptr) SDL_HideWindow(g_state.window);
    return S_OK;
}
