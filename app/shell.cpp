// The shell callbacks. The torus turns at 60 degrees per second of framework time; everything
// else is accepted or left to the framework.
#include "app/shell.h"

#include "render/frame.h"
#include "render/frame_check.h"
#include "render/scene_resources.h"
#include "render/swap_chain_targets.h"

bool IsDeviceAcceptable(UINT, UINT, D3D10_DRIVER_TYPE, DXGI_FORMAT, bool, void*) { return true; }

bool OnModifyDeviceSettings(DeviceConfig* pDeviceSettings, void*) {
    pDeviceSettings->d3d10.SyncInterval = 0;
    return true;
}

void OnFrameAdvance(double fTime, float, void*) {
    // The rounding is part of the result: single-precision time, then pi as a single-precision
    // constant in double arithmetic, each step narrowed back to single precision.
    constexpr double kPiSingle = 3.1415927410125732;
    const float t = static_cast<float>(fTime);
    const float angleAtOneDegreePerSecond = static_cast<float>(static_cast<double>(t) * kPiSingle / 180.0);
    const float angle = static_cast<float>(static_cast<double>(angleAtOneDegreePerSecond) * 60.0);
    D3DXMatrixRotationY(&g_WorldMatrix, angle);
}

LRESULT OnMessage(HWND, UINT, WPARAM, LPARAM, bool*, void*) { return 0; }

void OnKeyEvent(UINT, bool, bool, void*) {}

void RegisterCallbacks() {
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
    RegisterFrameValidation(OnValidateFrame, nullptr);
}
