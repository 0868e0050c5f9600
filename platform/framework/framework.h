// The sample framework the program is written against: callback registration, start-up, the
// window (SDL2), device selection and creation, the frame loop and timer, exit codes, statistics
// texts, the text helper, the GUI resource manager and the torus mesh. One thread; no locks.
#pragma once

#include <vector>

#include "platform/d3d10/glow_extensions.h"
#include "platform/d3dx10/d3dx10.h"

// ---------------------------------------------------------------------------------------------
// Device settings

// The framework's record of a proposed device configuration. The program writes only
// d3d10.SyncInterval, which every Present of the frame loop uses.
struct DeviceConfig {
    struct D3D10Settings {
        UINT AdapterOrdinal;
        D3D10_DRIVER_TYPE DriverType;
        UINT Output;
        DXGI_SWAP_CHAIN_DESC sd;
        UINT CreateFlags;
        UINT SyncInterval;
        DWORD PresentFlags;
        BOOL AutoCreateDepthStencil;
        DXGI_FORMAT AutoDepthStencilFormat;
    };
    UINT ver;  // 10: a Direct3D 10 configuration
    D3D10Settings d3d10;
};

// ---------------------------------------------------------------------------------------------
// Callbacks

using PFN_IsDeviceAcceptable = bool (*)(UINT Adapter, UINT Output, D3D10_DRIVER_TYPE DeviceType,
                                        DXGI_FORMAT BackBufferFormat, bool bWindowed, void* pUserContext);
using PFN_OnDeviceCreated = HRESULT (*)(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc,
                                        void* pUserContext);
using PFN_OnSwapChainResized = HRESULT (*)(ID3D10Device* pd3dDevice, IDXGISwapChain* pSwapChain,
                                           const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void* pUserContext);
using PFN_OnSwapChainReleasing = void (*)(void* pUserContext);
using PFN_OnDeviceDestroyed = void (*)(void* pUserContext);
using PFN_OnFrameDraw = void (*)(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext);
using PFN_OnMessage = LRESULT (*)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing,
                                  void* pUserContext);
using PFN_OnKeyEvent = void (*)(UINT nChar, bool bKeyDown, bool bAltDown, void* pUserContext);
using PFN_OnFrameAdvance = void (*)(double fTime, float fElapsedTime, void* pUserContext);
using PFN_OnModifyDeviceSettings = bool (*)(DeviceConfig* pDeviceSettings, void* pUserContext);
// -validate: draws the frame at fTime as OnFrameDraw does, checks it against the program's own
// definition of it, prints one line per check and returns whether every check passed. Not a
// callback of the original framework: it is ours, for -validate alone.
using PFN_OnValidateFrame = bool (*)(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext);

void RegisterDeviceAcceptable(PFN_IsDeviceAcceptable pCallback, void* pUserContext);
void RegisterDeviceCreated(PFN_OnDeviceCreated pCallback, void* pUserContext);
void RegisterSwapChainResized(PFN_OnSwapChainResized pCallback, void* pUserContext);
void RegisterSwapChainReleasing(PFN_OnSwapChainReleasing pCallback, void* pUserContext);
void RegisterDeviceDestroyed(PFN_OnDeviceDestroyed pCallback, void* pUserContext);
void RegisterFrameDraw(PFN_OnFrameDraw pCallback, void* pUserContext);
void RegisterMessageHook(PFN_OnMessage pCallback, void* pUserContext);
void RegisterKeyboardHook(PFN_OnKeyEvent pCallback, void* pUserContext);
void RegisterFrameAdvance(PFN_OnFrameAdvance pCallback, void* pUserContext);
void RegisterModifyDeviceSettings(PFN_OnModifyDeviceSettings pCallback, void* pUserContext);
void RegisterFrameValidation(PFN_OnValidateFrame pCallback, void* pUserContext);

// ---------------------------------------------------------------------------------------------
// Start-up, window, device, loop

// bThreadSafe: the device may be used from more than one thread (false: it is created
// single-threaded).
HRESULT StartFramework(bool bParseCommandLine, bool bShowMsgBoxOnError, const WCHAR* strExtraCommandLineParams,
                       bool bThreadSafe);
void SetFullScreenCursor(bool bShowCursorWhenFullScreen, bool bClipCursorWhenFullScreen);
HRESULT OpenMainWindow(const WCHAR* strWindowTitle, HINSTANCE hInstance, HICON hIcon, HMENU hMenu, int x, int y);
HRESULT RequestDevice(bool bWindowed, int nSuggestedWidth, int nSuggestedHeight);
HRESULT RunFrameLoop(HACCEL hAccel);
int QueryExitCode();

// Valid while the swap chain exists.
const DXGI_SURFACE_DESC* CurrentBackBufferDesc();

// The texels of a single-level 2D texture of 4 bytes a texel (colour formats of 8 bits a channel,
// D24_UNORM_S8_UINT with the stencil in byte 3), rows from the top, tightly packed, read through a
// STAGING copy. Ours, not the original framework's: the screenshot and -validate read with it.
HRESULT ReadTexels(ID3D10Device* pd3dDevice, ID3D10Texture2D* pTexture, UINT* pWidth, UINT* pHeight,
                   std::vector<BYTE>* pTexels);

// The framework's device and swap chain (no reference added); null when there are none.
ID3D10Device* CurrentDevice();
IDXGISwapChain* CurrentSwapChain();

// Exit codes. 8, 9 and 10 are the callbacks' and the reference device's; the rest are ours.
enum FrameworkExitCode : int {
    kExitOk = 0,
    kExitValidationFailed = 1,    // -validate: a check of the frame failed (or the program has none)
    kExitNoDisplay = 2,           // neither a display nor the offscreen video driver
    kExitNoCompatibleDevice = 3,  // no OpenGL 4.5 core driver, or -adapter/-output out of range
    kExitDeviceCreateFailed = 8,  // OnDeviceCreated failed
    kExitDeviceResetFailed = 9,   // OnSwapChainResized failed, at creation or at a later resize
    kExitReferenceDevice = 10,    // a normal run on the reference device
    kExitDeviceLost = 11,         // the device was removed and could not be created again
    kExitOutputFailed = 12,       // -screenshot, -benchmarkfile or the -help/-version text could not be written
    kExitDisplayGone = 13,        // the display (X server or Wayland compositor) went away mid-run
    kExitSignalBase = 128,        // ended by SIGHUP, SIGINT or SIGTERM (N): 128 + N
};

// Frees everything the framework holds: OnSwapChainReleasing, OnDeviceDestroyed, the device's
// reference-count check, the window. Runs by itself as soon as wWinMain has returned, before the
// process's exit-time cleanup; tests call it to start over. Returns kExitOutputFailed when the
// screenshot the command line asked for could not be written, else kExitOk.
int ShutdownFramework();

// ---------------------------------------------------------------------------------------------
// Statistics texts

bool VsyncDisabled();
const WCHAR* FrameStatsText(bool bIncludeFPS);
const WCHAR* DeviceStatsText();

// ---------------------------------------------------------------------------------------------
// Text helper: draws rows of text through a font and sprite, one batch per frame.

class TextHelper {
public:
    TextHelper(void* pFont9, void* pSprite9, ID3DX10Font* pFont10, ID3DX10Sprite* pSprite10, int nLineHeight);
    ~TextHelper();
    TextHelper(const TextHelper&) = delete;
    TextHelper& operator=(const TextHelper&) = delete;

    void BeginTextBatch();
    void SetTextInsertion(int x, int y);
    void SetTextColour(float r, float g, float b, float a);
    HRESULT DrawTextRow(const WCHAR* strMsg);
    void EndTextBatch();

private:
    ID3DX10Font* m_pFont10;
    ID3DX10Sprite* m_pSprite10;
    ID3D10BlendState* m_pFontBlendState10 = nullptr;
    IGlowFrameMarkers* m_pMarkers = nullptr;  // the sprite's device's; lives as long as the sprite
    D3DXCOLOR m_clr{1.0f, 1.0f, 1.0f, 1.0f};
    POINT m_pt{0, 0};
    int m_nLineHeight;
};

// ---------------------------------------------------------------------------------------------
// GUI resource manager: a process-lifetime object whose device objects follow the device.

class GuiResourceManager {
public:
    HRESULT AttachDevice(ID3D10Device* pd3dDevice);
    HRESULT AttachSwapChain(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc);
    void DetachSwapChain();
    void DetachDevice();

private:
    ID3D10Device* m_pDevice = nullptr;  // not owned: attached between AttachDevice and DetachDevice
    ID3D10BlendState* m_pBlendState = nullptr;
    UINT m_width = 0;
    UINT m_height = 0;
};

// ---------------------------------------------------------------------------------------------
// Meshes

// A torus around the Z axis: tube radius fInnerRadius, ring radius fOuterRadius, nSides segments
// around the tube, nRings around the ring; POSITION and NORMAL (float3 each), 16-bit indices,
// one attribute range, committed to the device.
HRESULT CreateTorusMesh(ID3D10Device* pDevice, float fInnerRadius, float fOuterRadius, UINT nSides, UINT nRings,
                        ID3DX10Mesh** ppMesh);
