// The shell's own callbacks: device acceptance, device settings, the animation, and the message
// and key hooks that leave everything to the framework; and the one registration of every callback
// of the program, the renderer's included.
#pragma once

#include "platform/framework/framework.h"

bool IsDeviceAcceptable(UINT Adapter, UINT Output, D3D10_DRIVER_TYPE DeviceType, DXGI_FORMAT BackBufferFormat,
                        bool bWindowed, void* pUserContext);
bool OnModifyDeviceSettings(DeviceConfig* pDeviceSettings, void* pUserContext);
void OnFrameAdvance(double fTime, float fElapsedTime, void* pUserContext);
LRESULT OnMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing, void* pUserContext);
void OnKeyEvent(UINT nChar, bool bKeyDown, bool bAltDown, void* pUserContext);

// Hands the framework every callback of the program. The entry point and the tests that start the
// program in-process both register through here, so they run the same set.
void RegisterCallbacks();
