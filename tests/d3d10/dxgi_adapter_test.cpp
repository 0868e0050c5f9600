// The DXGI side of a device (platform/d3d10/dxgi_adapter.cpp) and a device without a swap chain:
// the parent chain device -> adapter -> factory and a swap chain's device and parent, with
// Direct3D's reference rules, private data on the DXGI objects, and D3D10CreateDevice's hidden
// window and its one-device rule.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d10/d3d10.h"
#include "tests/support/test_device.h"

namespace {

ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

TEST(DxgiChain, DeviceAdapterFactoryEachGetParentAddsAReferenceAndNoneHoldsTheDevice) {
    ID3D10Device* device = nullptr;
    ASSERT_EQ(S_OK, D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &device));
    testing_support::ExpectTestRenderer();
    IDXGIDevice* dxgi = nullptr;
    ASSERT_EQ(S_OK, device->QueryInterface(IID_PPV_ARGS(&dxgi)));
    EXPECT_EQ(2u, RefCount(device)) << "QueryInterface adds a reference to the one object";
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(S_OK, dxgi->GetParent(IID_PPV_ARGS(&adapter)));
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(S_OK, adapter->GetParent(IID_PPV_ARGS(&factory)));
    EXPECT_EQ(2u, RefCount(factory)) << "the adapter holds its factory";
    IUnknown* none = reinterpret_cast<IUnknown*>(8);
    EXPECT_EQ(E_NOINTERFACE, factory->GetParent(IID_PPV_ARGS(&none)));
    EXPECT_EQ(nullptr, none);
    // A parent answers for its bases too, and for nothing else.
    IDXGIObject* object = nullptr;
    ASSERT_EQ(S_OK, adapter->GetParent(IID_PPV_ARGS(&object)));
    EXPECT_EQ(static_cast<IDXGIObject*>(factory), object);
    object->Release();
    ID3D10Device* notAParent = reinterpret_cast<ID3D10Device*>(8);
    EXPECT_EQ(E_NOINTERFACE, adapter->GetParent(IID_PPV_ARGS(&notAParent)));
    EXPECT_EQ(nullptr, notAParent);

    IDXGIAdapter* enumerated = nullptr;
    ASSERT_EQ(S_OK, factory->EnumAdapters(0, &enumerated));
    IDXGIAdapter* past = reinterpret_cast<IDXGIAdapter*>(8);
    EXPECT_EQ(DXGI_ERROR_NOT_FOUND, factory->EnumAdapters(1, &past));
    EXPECT_EQ(nullptr, past);
    DXGI_ADAPTER_DESC a{}, b{};
    ASSERT_EQ(S_OK, adapter->GetDesc(&a));
    ASSERT_EQ(S_OK, enumerated->GetDesc(&b));
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    EXPECT_NE(L'\0', a.Description[0]);
    EXPECT_EQ(0u, enumerated->Release());

    // The chain outlives the device: it never held it.
    dxgi->Release();
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(1u, factory->Release());
    EXPECT_EQ(0u, adapter->Release());
}

TEST(DxgiChain, PrivateDataOfDxgiObjectsKeepsDirect3DsSizeProtocol) {
    ID3D10Device* device = nullptr;
    ASSERT_EQ(S_OK, D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &device));
    com::Ptr<IDXGIDevice> dxgi;
    ASSERT_EQ(S_OK, device->QueryInterface(IID_PPV_ARGS(dxgi.ReleaseAndGetAddressOf())));
    com::Ptr<IDXGIAdapter> adapter;
    ASSERT_EQ(S_OK, dxgi->GetAdapter(adapter.ReleaseAndGetAddressOf()));
    constexpr GUID kKey{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (IDXGIObject* object : {static_cast<IDXGIObject*>(dxgi.Get()), static_cast<IDXGIObject*>(adapter.Get())}) {
        UINT size = 0;
        EXPECT_EQ(DXGI_ERROR_NOT_FOUND, object->GetPrivateData(kKey, &size, nullptr));
        ASSERT_EQ(S_OK, object->SetPrivateData(kKey, 5, "hello"));
        ASSERT_EQ(S_OK, object->GetPrivateData(kKey, &size, nullptr));
        EXPECT_EQ(5u, size);
        char small[2] = {};
        size = 2;
        EXPECT_EQ(DXGI_ERROR_MORE_DATA, object->GetPrivateData(kKey, &size, small));
        EXPECT_EQ(5u, size);
        char text[8] = {};
        size = sizeof(text);
        ASSERT_EQ(S_OK, object->GetPrivateData(kKey, &size, text));
        EXPECT_EQ(5u, size);
        EXPECT_STREQ("hello", text);
        EXPECT_EQ(S_OK, object->SetPrivateData(kKey, 0, nullptr));
        EXPECT_EQ(DXGI_ERROR_NOT_FOUND, object->GetPrivateData(kKey, &size, text));
    }
    adapter.Reset();
    dxgi.Reset();
    EXPECT_EQ(0u, device->Release());
}

// A swap chain is a device sub-object: its device is the one it presents for, its parent a
// factory, which takes the window association programs make (DXGI watches no window here).
TEST(DxgiChain, SwapChainNamesItsDeviceAndAFactoryThatTakesTheWindowAssociation) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(16, 16);
    ASSERT_TRUE(t.swapChain);
    const ULONG deviceRefs = RefCount(t.device.Get());
    ID3D10Device* device = nullptr;
    ASSERT_EQ(S_OK, t.swapChain->GetDevice(IID_PPV_ARGS(&device)));
    EXPECT_EQ(t.device.Get(), device);
    EXPECT_EQ(deviceRefs, device->Release());
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(S_OK, t.swapChain->GetParent(IID_PPV_ARGS(&factory)));
    EXPECT_EQ(S_OK, factory->MakeWindowAssociation(t.window, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES));
    HWND associated = nullptr;
    EXPECT_EQ(S_OK, factory->GetWindowAssociation(&associated));
    EXPECT_EQ(t.window, associated);
    EXPECT_EQ(DXGI_ERROR_INVALID_CALL, factory->MakeWindowAssociation(t.window, 0x10));
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(deviceRefs, RefCount(t.device.Get())) << "nothing of the chain holds the device";
}

// One device at a time, with or without a swap chain; a refused one leaves nothing behind, and
// the next one after the first is gone is made again.
TEST(DxgiChain, DeviceWithoutSwapChainIsOneAtATimeAndValidatesItsArguments) {
    ID3D10Device* device = nullptr;
    ASSERT_EQ(S_OK, D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &device));
    ID3D10Device* second = reinterpret_cast<ID3D10Device*>(8);
    EXPECT_EQ(DXGI_ERROR_UNSUPPORTED, D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &second));
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(E_INVALIDARG, D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION + 1, &second));
    EXPECT_EQ(E_INVALIDARG, D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, nullptr));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(S_OK, D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &device));
        // It draws: a cleared render target reads back.
        D3D10_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0, 0};
        com::Ptr<ID3D10Texture2D> target;
        com::Ptr<ID3D10RenderTargetView> view;
        ASSERT_EQ(S_OK, device->CreateTexture2D(&desc, nullptr, target.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, device->CreateRenderTargetView(target.Get(), nullptr, view.ReleaseAndGetAddressOf()));
        const FLOAT green[4] = {0, 1, 0, 1};
        device->ClearRenderTargetView(view.Get(), green);
        const testing_support::Image image = testing_support::ReadBack(device, target.Get());
        ASSERT_EQ(64u, image.data.size());
        EXPECT_EQ(255, image.At(3, 3)[1]);
        view.Reset();
        target.Reset();
        EXPECT_EQ(0u, device->Release());
    }
}

}  // namespace
