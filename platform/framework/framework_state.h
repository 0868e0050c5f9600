// The framework's one state record and the operations its files share. Internal to
// platform/framework: the program sees only framework.h. One thread, so nothing here is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/asset_watch.h"
#include "platform/framework/command_line.h"
#include "platform/framework/error_screen.h"
#include "platform/framework/frame_timer.h"
#include "platform/framework/framework.h"
#include "platform/framework/statistics.h"

struct SDL_Window;

namespace framework {

template <class Fn>
struct Registered {
    Fn fn = nullptr;
    void* context = nullptr;
};

struct Callbacks {
    Registered<PFN_IsDeviceAcceptable> deviceAcceptable;
    Registered<PFN_OnDeviceCreated> deviceCreated;
    Registered<PFN_OnSwapChainResized> swapChainResized;
    Registered<PFN_OnSwapChainReleasing> swapChainReleasing;
    Registered<PFN_OnDeviceDestroyed> deviceDestroyed;
    Registered<PFN_OnFrameDraw> frameDraw;
    Registered<PFN_OnMessage> message;
    Registered<PFN_OnKeyEvent> keyboard;
    Registered<PFN_OnFrameAdvance> frameAdvance;
    Registered<PFN_OnModifyDeviceSettings> modifyDeviceSettings;
};

// One configuration the enumeration proposed and the program accepted.
struct Configuration {
    D3D10_DRIVER_TYPE driverType;
    DXGI_FORMAT format;
    bool windowed;
};

// -watch: the watched asset files, the error screen while the assets fail, and the report of each
// reload's first presented frame.
struct LiveEditing {
    bool enabled = false;
    AssetWatch files;
    ErrorScreen errors;
    std::string messages;          // the message boxes of the load in progress, as shown on stderr
    std::string assetErrors;       // the loaders' errors of the last load
    std::uint64_t reloads = 0;
    bool announced = false;        // the first load's "watching" line is out
    bool reportPending = false;    // reload `reloads` has not reached the screen yet
    double changeStarted = 0.0;    // the first event of the change being reloaded
};

struct State {
    Callbacks callbacks;

    // StartFramework
    bool started = false;
    bool showMsgBoxes = true;
    bool threadSafe = false;
    CommandLineOptions options;
    bool showCursorWhenFullScreen = true;
    bool clipCursorWhenFullScreen = true;

    // Window
    bool videoStarted = false;  // we initialised SDL's video subsystem
    SDL_Window* window = nullptr;
    std::wstring title;
    bool fullScreen = false;
    int windowedWidth = 0;  // the client size to return to from full screen
    int windowedHeight = 0;
    bool minimised = false;
    bool hidden = false;

    // Device
    bool enumerated = false;
    std::vector<Configuration> acceptable;
    bool haveSettings = false;
    DeviceConfig settings{};
    com::Ptr<ID3D10Device> device;
    com::Ptr<IDXGISwapChain> swapChain;
    com::Ptr<ID3D10RenderTargetView> backBufferRTV;
    com::Ptr<ID3D10Texture2D> depthStencil;
    com::Ptr<ID3D10DepthStencilView> depthStencilView;
    DXGI_SURFACE_DESC backBufferDesc{};
    bool deviceObjectsCreated = false;     // OnDeviceCreated succeeded; OnDeviceDestroyed owed
    bool swapChainObjectsCreated = false;  // OnSwapChainResized succeeded; OnSwapChainReleasing owed
    bool usedReferenceDevice = false;

    // Loop
    bool quit = false;
    int exitCode = kExitOk;
    bool occluded = false;
    std::uint64_t framesRun = 0;
    std::uint64_t framesPresented = 0;
    FrameTimer timer;
    FrameRateCounter frameRate;
    SuspendDetector suspend;
    StatisticsTexts stats;
    bool deviceChangeRequested = false;

    LiveEditing live;
};

extern State g_state;

// The failure's message as a box captioned with the window title (stderr when boxes are off).
void ReportError(const WCHAR* text);
// Records the exit code (the first failure wins), shows text when given, and ends the loop.
void Fail(int exitCode, const WCHAR* text);
// ShutdownFramework runs at process exit, after wWinMain has returned.
void RegisterExitHandlerOnce();

// device_selection.cpp / device_lifecycle.cpp
HRESULT SelectAndCreateDevice(bool windowed, UINT width, UINT height);
HRESULT ResizeSwapChain(UINT width, UINT height);
HRESULT ChangeDevice();
// OnSwapChainReleasing and OnDeviceDestroyed as owed, then the device's release and count check.
void ReleaseDevice();

// window.cpp
bool StartVideo();
void PumpEvents();
void SetFullScreen(bool fullScreen);
void DestroyMainWindow();

// frame_loop.cpp
void RunFrame();

// live_editing.cpp
void StartLiveEditing();
// Around every OnDeviceCreated while live editing: records the files read, then watches them.
void BeginAssetLoad();
void EndAssetLoad();
// The error screen with the load's messages and the framework's own `headline`, which also goes
// to stderr once; or back to the scene.
void ShowLoadFailure(const WCHAR* headline);
void HideLoadFailure();
// Once a frame, before OnFrameAdvance: a settled change re-creates the program's device objects.
void PollLiveEditing(double now);
// After a Present that reached the screen: the first one after a reload is reported on stdout.
void LiveEditingPresented(double now);
// device_lifecycle.cpp: OnSwapChainReleasing, OnDeviceDestroyed, OnDeviceCreated and
// OnSwapChainResized on the current device, as a device change runs them.
HRESULT RecreateDeviceObjects();

// screenshot.cpp: the back buffer as an 8-bit RGB PNG, row 0 at the top.
HRESULT WriteScreenshot(ID3D10Device* device, IDXGISwapChain* swapChain, const std::wstring& path);

}  // namespace framework
