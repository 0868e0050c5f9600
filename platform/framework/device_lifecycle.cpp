// The device's life in the framework: the creation sequence and its failures, the back buffer's
// render-target view with the framework's own D24S8 depth buffer and a full viewport, resizes,
// device changes, the re-creation of the program's objects on the same device (live editing),
// release with the reference-count check, and the device getters.
#include "platform/framework/device_lifecycle.h"

#include <cstdio>

namespace framework {

class DeviceOwner {
public:
    static DevicePart& Get() { return Fw().device.m_part; }
};

namespace {
DevicePart& Own() { return DeviceOwner::Get(); }

constexpr const WCHAR* kCreateCallbackFailed = L"An error occurred in the device create callback function.";
constexpr const WCHAR* kResetCallbackFailed = L"An error occurred in the device reset callback function.";
constexpr const WCHAR* kDeviceLeaked =
    L"The Direct3D device has a non-zero reference count, meaning some objects were not released.";

void ReadBackBufferDesc() {
    DXGI_SWAP_CHAIN_DESC sd{};
    Own().swapChain->GetDesc(&sd);
    Own().backBufferDesc.Width = sd.BufferDesc.Width;
    Own().backBufferDesc.Height = sd.BufferDesc.Height;
    Own().backBufferDesc.Format = sd.BufferDesc.Format;
    Own().backBufferDesc.SampleDesc = sd.SampleDesc;
}

void RebuildFramePattern() {
    StatisticsPattern(Own().settings.d3d10.SyncInterval != 0, Own().backBufferDesc);
}

void BuildDeviceLine() {
    std::vector<std::wstring> descriptions;
    com::Ptr<IDXGIDevice> dxgiDevice;
    com::Ptr<IDXGIAdapter> adapter;
    if (SUCCEEDED(Own().device->QueryInterface(IDXGIDevice::kIid, reinterpret_cast<void**>(dxgiDevice.ReleaseAndGetAddressOf()))) &&
        SUCCEEDED(dxgiDevice->GetAdapter(adapter.ReleaseAndGetAddressOf()))) {
        DXGI_ADAPTER_DESC desc{};
        if (SUCCEEDED(adapter->GetDesc(&desc))) {
            desc.Description[127] = L'\0';
            descriptions.emplace_back(desc.Description);
        }
    }
    // One GL renderer is one adapter: the system has exactly the one described here.
    StatisticsDeviceLine(
        DeviceStatsFor(Own().settings.d3d10.DriverType, descriptions, Own().settings.d3d10.AdapterOrdinal));
}

// The back buffer's view with the framework's depth buffer and a full viewport, as the program
// finds them in OnSwapChainResized.
void BindViews() {
    ID3D10RenderTargetView* rtv = Own().backBufferRTV.Get();
    Own().device->OMSetRenderTargets(1, &rtv, Own().depthStencilView.Get());
    const D3D10_VIEWPORT viewport{0, 0, Own().backBufferDesc.Width, Own().backBufferDesc.Height, 0.0f, 1.0f};
    Own().device->RSSetViewports(1, &viewport);
}

// The back buffer's view, the depth buffer and the viewport, bound for the program.
HRESULT CreateViews() {
    com::Ptr<ID3D10Texture2D> backBuffer;
    HRESULT hr = Own().swapChain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) return hr;
    hr = Own().device->CreateRenderTargetView(backBuffer.Get(), nullptr, Own().backBufferRTV.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;

    const DXGI_SURFACE_DESC& bb = Own().backBufferDesc;
    D3D10_TEXTURE2D_DESC depthDesc{};
    depthDesc.Width = bb.Width;
    depthDesc.Height = bb.Height;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = Own().settings.d3d10.AutoDepthStencilFormat;
    depthDesc.SampleDesc = bb.SampleDesc;
    depthDesc.Usage = D3D10_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    hr = Own().device->CreateTexture2D(&depthDesc, nullptr, Own().depthStencil.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    // Told apart in a capture from the program's own depth buffer of the same size.
    SetDebugObjectName(Own().depthStencil.Get(), "Framework depth-stencil buffer");
    D3D10_DEPTH_STENCIL_VIEW_DESC dsvDesc{};
    dsvDesc.Format = depthDesc.Format;
    dsvDesc.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    dsvDesc.Texture2D.MipSlice = 0;
    hr = Own().device->CreateDepthStencilView(Own().depthStencil.Get(), &dsvDesc,
                                                Own().depthStencilView.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    BindViews();
    return S_OK;
}

// The device must let go of the views before the swap chain's buffers can change.
void ReleaseViews() {
    if (Own().device) Own().device->OMSetRenderTargets(0, nullptr, nullptr);
    Own().backBufferRTV.Reset();
    Own().depthStencilView.Reset();
    Own().depthStencil.Reset();
}

void CallSwapChainReleasing() {
    if (!Own().swapChainObjectsCreated) return;
    Own().swapChainObjectsCreated = false;
    if (Fw().callbacks->swapChainReleasing.fn) Fw().callbacks->swapChainReleasing.fn(Fw().callbacks->swapChainReleasing.context);
}

void CallDeviceDestroyed() {
    if (!Own().deviceObjectsCreated) return;
    Own().deviceObjectsCreated = false;
    if (Fw().callbacks->deviceDestroyed.fn) Fw().callbacks->deviceDestroyed.fn(Fw().callbacks->deviceDestroyed.context);
}

// Releases the views, the swap chain and the device, and checks that nothing else holds it.
void ReleaseDeviceObjects() {
    ReleaseErrorScreen();
    ReleaseStageViewCaption();
    if (Own().device) Own().device->ClearState();
    ReleaseViews();
    Own().swapChain.Reset();
    if (ID3D10Device* device = Own().device.Detach()) {
        if (device->Release() != 0) ReportError(kDeviceLeaked);
    }
}

HRESULT CallDeviceCreated() {
    const auto& created = Fw().callbacks->deviceCreated;
    BeginAssetLoad();
    const HRESULT hr = created.fn ? created.fn(Own().device.Get(), &Own().backBufferDesc, created.context) : S_OK;
    EndAssetLoad();
    if (SUCCEEDED(hr)) {
        Own().deviceObjectsCreated = true;
        ApplyStageView();
    }
    return hr;
}

HRESULT CallSwapChainResized() {
    const auto& cb = Fw().callbacks->swapChainResized;
    const HRESULT hr = cb.fn ? cb.fn(Own().device.Get(), Own().swapChain.Get(), &Own().backBufferDesc, cb.context) : S_OK;
    if (SUCCEEDED(hr)) Own().swapChainObjectsCreated = true;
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
        if (Fw().live->enabled) {
            ShowLoadFailure(kResetCallbackFailed);
        } else {
            Fail(kExitDeviceResetFailed, kResetCallbackFailed);
            ReleaseDeviceObjects();
        }
        return hr;
    }
    if (Fw().live->enabled) HideLoadFailure();
    return S_OK;
}

}  // namespace

HRESULT CreateDeviceAndSwapChain(const DeviceConfig& settings, com::Ptr<ID3D10Device>* device,
                                 com::Ptr<IDXGISwapChain>* swapChain) {
    DXGI_SWAP_CHAIN_DESC sd = settings.d3d10.sd;
    sd.OutputWindow = reinterpret_cast<HWND>(Fw().window->window);
    // Full screen is the window's business (SDL); the swap chain always starts windowed and
    // follows the window's size.
    sd.Windowed = TRUE;
    return D3D10CreateDeviceAndSwapChain(nullptr, settings.d3d10.DriverType, nullptr, settings.d3d10.CreateFlags,
                                         D3D10_SDK_VERSION, &sd, swapChain->ReleaseAndGetAddressOf(),
                                         device->ReleaseAndGetAddressOf());
}

HRESULT AdoptDevice(const DeviceConfig& settings, com::Ptr<ID3D10Device> device, com::Ptr<IDXGISwapChain> swapChain) {
    Own().settings = settings;
    Own().haveSettings = true;
    Own().device = std::move(device);
    Own().swapChain = std::move(swapChain);
    if (settings.d3d10.DriverType == D3D10_DRIVER_TYPE_REFERENCE) Own().usedReferenceDevice = true;
    ReadBackBufferDesc();
    BuildDeviceLine();
    RebuildFramePattern();

    HRESULT hr = CallDeviceCreated();
    if (FAILED(hr) && !Fw().live->enabled) {
        // The program's device objects were never made, so OnDeviceDestroyed is not owed. The box
        // says why, as stderr already has: the loaders' own messages.
        Fail(kExitDeviceCreateFailed, kCreateCallbackFailed, LoadFailureCause());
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
    return Fw().live->enabled ? S_OK : hr;
}

HRESULT RecreateDeviceObjects() {
    if (!Own().device || !Own().swapChain) return E_FAIL;
    CallSwapChainReleasing();
    CallDeviceDestroyed();
    // The program finds the device as a new one would be: default state, then the framework's
    // views bound, as at creation.
    Own().device->ClearState();
    const HRESULT hr = CallDeviceCreated();
    BindViews();
    return FinishCreation(hr);
}

HRESULT ResizeSwapChain(UINT width, UINT height) {
    if (!Own().swapChain) return E_FAIL;
    CallSwapChainReleasing();
    ReleaseViews();
    HRESULT hr = Own().swapChain->ResizeBuffers(Own().settings.d3d10.sd.BufferCount, width, height,
                                                  Own().settings.d3d10.sd.BufferDesc.Format,
                                                  Own().settings.d3d10.sd.Flags);
    if (FAILED(hr)) {
        std::fprintf(stderr, "ResizeBuffers(%u x %u) failed: 0x%08x\n", width, height, static_cast<unsigned>(hr));
    }
    ReadBackBufferDesc();
    Own().settings.d3d10.sd.BufferDesc.Width = Own().backBufferDesc.Width;
    Own().settings.d3d10.sd.BufferDesc.Height = Own().backBufferDesc.Height;
    RebuildFramePattern();
    if (SUCCEEDED(hr)) hr = CreateViews();
    // Without the program's device objects (live editing, assets failing) there is nothing to size.
    if (SUCCEEDED(hr) && Own().deviceObjectsCreated) hr = CallSwapChainResized();
    if (FAILED(hr)) {
        // A failed resize of a running program ends the run without a box: the program's
        // size-dependent objects are released again (they may be partly made) and the loop quits.
        if (Fw().callbacks->swapChainReleasing.fn) Fw().callbacks->swapChainReleasing.fn(Fw().callbacks->swapChainReleasing.context);
        Fail(kExitDeviceResetFailed, nullptr);
    }
    return hr;
}

HRESULT ChangeDevice() {
    DeviceConfig proposal = Own().settings;
    const auto& modify = Fw().callbacks->modifyDeviceSettings;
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
    if (!Own().device && !Own().swapChain) return;
    CallSwapChainReleasing();
    CallDeviceDestroyed();
    ReleaseDeviceObjects();
}

void SwapChainWentFullScreen(bool fullScreen) { Own().settings.d3d10.sd.Windowed = fullScreen ? FALSE : TRUE; }

}  // namespace framework

using framework::Own;

const DXGI_SURFACE_DESC* CurrentBackBufferDesc() { return &Own().backBufferDesc; }
ID3D10Device* CurrentDevice() { return Own().device.Get(); }
IDXGISwapChain* CurrentSwapChain() { return Own().swapChain.Get(); }
