// The entry point: hands every callback to the framework, opens the "Halvenmere" window with a
// windowed 800 x 600 device and runs the frame loop.
#include "app/shell.h"
#include "render/frame.h"
#include "render/scene_resources.h"
#include "render/swap_chain_targets.h"

int wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    RegisterDeviceAcceptable(IsDeviceAcceptable, nullptr);
    RegisterDeviceCreated(OnDeviceCreated, nullptr);
    RegisterSwapChainResized(OnSwapChainResized, nullptr);
    RegisterSwapChainReleasing(OnSwapChainReleasing, nullptr);
    RegisterDeviceDestroyed(OnDeviceDestroyed, nullptr);
    RegisterFrameDraw(OnFrameDraw, nullptr);
    RegisterMessageHook(OnMessage, nullptr);
    RegisterKeyboardHook(OnKeyEvent, nullptr);
    RegisterFrameAdvance(OnFrameAdvance, nullptr);
    RegisterModifyDeviceSettings(OnModifyDeviceSettings, nullptr);

    // Failures here are reported by the framework itself (box and exit code).
    StartFramework(true, true, nullptr, false);
    SetFullScreenCursor(true, true);
    OpenMainWindow(L"Halvenmere", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    RequestDevice(true, 800, 600);
    RunFrameLoop(nullptr);

    return QueryExitCode();
}
