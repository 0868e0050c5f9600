// The DXGI parent chain of a device: IDXGIAdapter, the one adapter, described by the GL renderer
// string, and IDXGIFactory, the adapter's parent (and a swap chain's). Each holds a reference to its parent and none to
// the device, so the chain a program keeps never keeps the device alive.
#pragma once

#include <string>

#include "platform/d3d10/d3d10.h"
#include "platform/d3d10/private_data.h"

namespace d3d10 {

class Factory final : public com::Object<IDXGIFactory> {
public:
    explicit Factory(std::wstring renderer) : m_renderer(std::move(renderer)) {}
    HRESULT SetPrivateData(REFGUID Name, UINT DataSize, const void* pData) override { return m_data.Set(Name, DataSize, pData); }
    HRESULT GetPrivateData(REFGUID Name, UINT* pDataSize, void* pData) override { return m_data.Get(Name, pDataSize, pData); }
    // A factory has no parent.
    HRESULT GetParent(REFIID riid, void** ppParent) override;
    HRESULT EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) override;
    HRESULT MakeWindowAssociation(HWND WindowHandle, UINT Flags) override;
    HRESULT GetWindowAssociation(HWND* pWindowHandle) override;

private:
    std::wstring m_renderer;
    PrivateDataStore m_data;
    HWND m_window = nullptr;
};

class Adapter final : public com::Object<IDXGIAdapter> {
public:
    // A new adapter under a new factory of its own.
    static Adapter* Make(const std::wstring& renderer);
    Adapter(const std::wstring& renderer, Factory* factory) : m_renderer(renderer), m_factory(factory) {}
    HRESULT SetPrivateData(REFGUID Name, UINT DataSize, const void* pData) override { return m_data.Set(Name, DataSize, pData); }
    HRESULT GetPrivateData(REFGUID Name, UINT* pDataSize, void* pData) override { return m_data.Get(Name, pDataSize, pData); }
    HRESULT GetParent(REFIID riid, void** ppParent) override;
    HRESULT GetDesc(DXGI_ADAPTER_DESC* pDesc) override;

private:
    std::wstring m_renderer;
    com::Ptr<Factory> m_factory;
    PrivateDataStore m_data;
};

}  // namespace d3d10
