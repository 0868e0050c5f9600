// The device's life in the framework: the creation sequence and its failures, the back buffer's
// render-target view with the framework's own D24S8 depth buffer and a full viewport, resizes,
// device changes, the re-creation of the program's objects on the same device (live editing),
// release with the reference-count check, and the device getters.
#include "platform/framework/device_lifecycle.h"

#include <cstdio>

namespace framework {
namespace {

constexpr const WCHAR* kCreateCallbackFailed = L"An error occurred in the device create callback function.";
constexpr const WCHAR* kResetCallbackFailed = L"An error occurred in the device reset callback function.";
constexpr const WCHAR* kDeviceLeaked =
    L"The Direct3D device has a non-zero reference count, meaning some objects were not released.";

void ReadBackBufferDesc() {
    DXGI_SWAP_CHAIN_DESC sd{};
    g_state.swapChain->GetDesc(&sd);
    g_state.backBufferDesc.Width = sd.BufferDesc.Width;
    g_state.backBufferDesc.Height = sd.BufferDesc.Height;
    g_state.backBufferDesc.Format = sd.BufferDesc.Format;
    g_state.backBufferDesc.SampleDesc = sd.SampleDesc;
}

void RebuildFramePattern() {
    g_state.stats.RebuildPattern(g_state.settings.d3d10.SyncInterval != 0, g_state.backBufferDesc);
}

void BuildDeviceLine() {
    std::vector<std::wstring> descriptions;
    com::Ptr<IDXGIDevice> dxgiDevice;
    com::Ptr<IDXGIAdapter> adapter;
    if (SUCCEEDED(g_state.device->QueryInterface(IDXGIDevice::kIid, reinterpret_cast<void**>(dxgiDevice.ReleaseAndGetAddressOf()))) &&
        SUCCEEDED(dxgiDevice->GetAdapter(adapter.ReleaseAndGetAddressOf()))) {
        DXGI_ADAPTER_DESC desc{};
        if (SUCCEEDED(adapter->GetDesc(&desc))) {
            desc.Description[127] = L'\0';
            descriptions.emplace_back(desc.Description);
        }
    }
    // One GL renderer is one adapter: the system has exactly the one described here.
    g_state.stats.SetDeviceLine(
        DeviceStatsFor(g_state.settings.d3d10.DriverType, descriptions, g_state.settings.d3d10.AdapterOrdinal));
}

// The back buffer's view with the framework's depth buffer and a full viewport, as the program
// finds them in OnSwapChainResized.
void BindViews() {
    ID3D10RenderTargetView* rtv = g_state.backBufferRTV.Get();
    g_state.device->OMSetRenderTargets(1, &rtv, g_state.depthStencilView.Get());
    const D3D10_VIEWPORT viewport{0, 0, g_state.backBufferDesc.Width, g_state.backBufferDesc.Height, 0.0f, 1.0f};
    g_state.device->RSSetViewports(1, &viewport);
}

// The back buffer's view, the depth buffer and the viewport, bound for the program.
HRESULT CreateViews() {
    com::Ptr<ID3D10Texture2D> backBuffer;
    HRESULT hr = g_state.swapChain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) return hr;
    hr = g_state.device->CreateRenderTargetView(backBuffer.Get(), nullptr, g_state.backBufferRTV.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;

    const DXGI_SURFACE_DESC& bb = g_state.backBufferDesc;
    D3D10_TEXTURE2D_DESC depthDesc{};
    depthDesc.Width = bb.Width;
    depthDesc.Height = bb.Height;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = g_state.settings.d3d10.AutoDepthStencilFormat;
    depthDesc.SampleDesc = bb.SampleDesc;
    depthDesc.Usage = D3D10_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    hr = g_state.device->CreateTexture2D(&depthDesc, nullptr, g_state.depthStencil.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    D3D10_DEPTH_STENCIL_VIEW_DESC dsvDesc{};
    dsvDesc.Format = depthDesc.Format;
    dsvDesc.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    dsvDesc.Texture2D.MipSlice = 0;
    hr = g_state.device->CreateDepthStencilView(g_state.depthStencil.Get(), &dsvDesc,
                                                g_state.depthStencilView.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    BindViews();
    return S_OK;
}

// The device must let go of the views before the swap chain's buffers can change.
void ReleaseViews() {
    if (g_state.device) g_state.device->OMSetRenderTargets(0, nullptr, nullptr);
    g_state.backBufferRTV.Reset();
    g_state.depthStencilView.Reset();
    g_state.depthStencil.Reset();
}

void CallSwapChainReleasing() {
    if (!g_state.swapChainObjectsCreated) return;
    g_state.swapChainObjectsCreated = false;
    if (g_state.callbacks.swapChainReleasing.fn) g_state.callbacks.swapChainReleasing.fn(g_state.callbacks.swapChainReleasing.context);
}

void CallDeviceDestroyed() {
    if (!g_state.deviceObjectsCreated) return;
    g_state.deviceObjectsCreated = false;
    if (g_state.callbacks.deviceDestroyed.fn) g_state.callbacks.deviceDestroyed.fn(g_state.callbacks.deviceDestroyed.context);
}

// Releases the views, the swap chain and the device, and checks that nothing else holds it.
void ReleaseDeviceObjects() {
    g_state.live.errors.ReleaseDeviceObjects();
    ReleaseStageViewCaption();
    if (g_state.device) g_state.device->ClearState();
    ReleaseViews();
    g_state.swapChain.Reset();
    if (ID3D10Device* device = g_state.device.Detach()) {
        if (device->Release() != 0) ReportError(kDeviceLeaked);
    }
}

HRESULT CallDeviceCreated() {
    const auto& created = g_state.callbacks.deviceCreated;
    if (g_state.live.enabled) BeginAssetLoad();
    const HRESULT hr = created.fn ? created.fn(g_state.device.Get(), &g_state.backBufferDesc, created.context) : S_OK;
    if (g_state.live.enabled) EndAssetLoad();
    if (SUCCEEDED(hr)) {
        g_state.deviceObjectsCreated = true;
        ApplyStageView();
    }
    return hr;
}

HRESULT CallSwapChainResized() {
    const auto& cb = g_state.callbacks.swapChainResized;
    const HRESULT hr = cb.fn ? cb.fn(g_state.device.Get(), g_state.swapChain.Get(), &g_state.backBufferDesc, cb.context) : S_OK;
    if (SUCCEEDED(hr)) g_state.swapChainObjectsCreated = true;
    return hr;
}

// The views are bound and OnDeviceCreated gave `created`: OnSwapChainResized, and the failure of
// either callback, which live editing shows on screen and an ordinary run ends with.
HRESULT FinishCreation(HRESULT created) {
    if (FAILED(created)) {
        ShowLoadFailure(kCreateCallbackFailed);
        return created;
    }
    const HRESULT hr = CallSwapChainResized();
    if (FAILED(hr)) {
        CallDeviceDestroyed();
        if (g_state.live.enabled) {
            ShowLoadFailure(kResetCallbackFailed);
        } else {
            Fail(kExitDeviceResetFailed, kResetCallbackFailed);
            ReleaseDeviceObjects();
        }
        return hr;
    }
    if (g_state.live.enabled) HideLoadFailure();
    return S_OK;
}

}  // namespace

HRESULT CreateDeviceAndSwapChain(const DeviceConfig& settings, com::Ptr<ID3D10Device>* device,
                                 com::Ptr<IDXGISwapChain>* swapChain) {
    DXGI_SWAP_CHAIN_DESC sd = settings.d3d10.sd;
    sd.OutputWindow = reinterpret_cast<HWND>(g_state.window);
    // Full screen is the window's business (SDL); the swap chain always starts windowed and
    // follows the window's size.
    sd.Windowed = TRUE;
    return D3D10CreateDeviceAndSwapChain(nullptr, settings.d3d10.DriverType, nullptr, settings.d3d10.CreateFlags,
                                         D3D10_SDK_VERSION, &sd, swapChain->ReleaseAndGetAddressOf(),
                                         device->ReleaseAndGetAddressOf());
}

HRESULT AdoptDevice(const DeviceConfig& settings, com::Ptr<ID3D10Device> device, com::Ptr<IDXGISwapChain> swapChain) {
    g_state.settings = settings;
    g_state.haveSettings = true;
    g_state.device = std::move(device);
    g_state.swapChain = std::move(swapChain);
    if (settings.d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE) g_state.usedReferenceDevice = true;
    ReadBackBufferDesc();
    BuildDeviceLine();
    RebuildFramePattern();

    HRESULT hr = CallDeviceCreated();
    if (FAILED(hr) && !g_state.live.enabled) {
        // The program's device objects were never made, so OnDeviceDestroyed is not owed.
        Fail(kExitDeviceCreateFailed, kCreateCallbackFailed);
        ReleaseDeviceObjects();
        return hr;
    }
    const HRESULT views = CreateViews();
    if (FAILED(views)) {
        CallDeviceDestroyed();
        Fail(kExitDeviceResetFailed, kResetCallbackFailed);
        ReleaseDeviceObjects();
        return views;
    }
    hr = FinishCreation(hr);
    // While live editing, assets that fail leave the device running with the error on screen;
    // the next save tries again.
    return g_state.live.enabled ? S_OK : hr;
}

HRESULT RecreateDeviceObjects() {
    if (!g_state.device || !g_state.swapChain) return E_FAIL;
    CallSwapChainReleasing();
    CallDeviceDestroyed();
    // The program finds the device as a new one would be: default state, then the framework's
    // views bound, as at creation.
    g_state.device->ClearState();
    const HRESULT hr = CallDeviceCreated();
    BindViews();
    return FinishCreation(hr);
}

HRESULT ResizeSwapChain(UINT width, UINT height) {
    if (!g_state.swapChain) return E_FAIL;
    CallSwapChainReleasing();
    ReleaseViews();
    HRESULT hr = g_state.swapChain->ResizeBuffers(g_state.settings.d3d10.sd.BufferCount, width, height,
                                                  g_state.settings.d3d10.sd.BufferDesc.Format,
                                                  g_state.settings.d3d10.sd.Flags);
    if (FAILED(hr)) {
        std::fprintf(stderr, "ResizeBuffers(%u x %u) failed: 0x%08x\n", width, height, static_cast<unsigned>(hr));
    }
    ReadBackBufferDesc();
    g_state.settings.d3d10.sd.BufferDesc.Width = g_state.backBufferDesc.Width;
    g_state.settings.d3d10.sd.BufferDesc.Height = g_state.backBufferDesc.Height;
    RebuildFramePattern();
    if (SUCCEEDED(hr)) hr = CreateViews();
    // Without the program's device objects (live editing, assets failing) there is nothing to size.
    if (SUCCEEDED(hr) && g_state.deviceObjectsCreated) hr = CallSwapChainResized();
    if (FAILED(hr)) {
        // A failed resize of a running program ends the run without a box: the program's
        // size-dependent objects are released again (they may be partly made) and the loop quits.
        if (g_state.callbacks.swapChainReleasing.fn) g_state.callbacks.swapChainReleasing.fn(g_state.callbacks.swapChainReleasing.context);
        Fail(kExitDeviceResetFailed, nullptr);
    }
    return hr;
}

HRESULT ChangeDevice() {
    DeviceConfig proposal = g_state.settings;
    const auto& modify = g_state.callbacks.modifyDeviceSettings;
    if (modify.fn && !modify.fn(&proposal, modify.context)) return E_ABORT;  // the program keeps the current device

    ReleaseDevice();
    com::Ptr<ID3D10Device> device;
    com::Ptr<IDXGISwapChain> swapChain;
    HRESULT hr = CreateDeviceAndSwapChain(proposal, &device, &swapChain);
    if (FAILED(hr)) {
        Fail(kExitDeviceLost, L"The Direct3D device was lost and a new one could not be created.");
        return hr;
    }
    return AdoptDevice(proposal, std::move(device), std::move(swapChain));
}

void ReleaseDevice() {
    if (!g_state.device && !g_state.swapChain) return;
    CallSwapChainReleasing();
    CallDeviceDestroyed();
    ReleaseDeviceObjects();
}

}  // namespace framework

using framework::g_state;

const DXGI_SURFACE_DESC* CurrentBackBufferDesc() { return &g_state.backBufferDesc; }
ID3D10Device* CurrentDevice() { return g_state.device.Get(); }
IDXGISwapChain* CurrentSwapChain() { return g_state.swapChain.Get(); }
