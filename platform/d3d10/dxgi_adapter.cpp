// The adapter and its factory. GL reports no vendor/device ids or memory sizes in core 4.5, so
// those fields of the description stay 0.
#include "platform/d3d10/dxgi_adapter.h"

#include <cstring>

namespace d3d10 {

// Hands out the two DXGI parent objects. A factory makes adapters that refer back to it, and an
// adapter passes parent requests to its factory, where the chain ends with E_NOINTERFACE. A null
// output pointer fails before anything changes.
HRESULT Factory::GetParent(REFIID riid, void** ppParent) {
    (void)riid;
    if (ppParent == nullptr) return E_INVALIDARG;
    *ppParent = nullptr;
    return E_NOINTERFACE;
}

HRESULT Factory::EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) {
    if (ppAdapter == nullptr) return E_INVALIDARG;
    *ppAdapter = nullptr;
    // Index 1 already fails, which ends a caller's enumeration loop.
    if (Adapter != 0) return DXGI_ERROR_NOT_FOUND;
    *ppAdapter = new d3d10::Adapter(m_renderer, this);
    return S_OK;
}

HRESULT Factory::MakeWindowAssociation(HWND WindowHandle, UINT Flags) {
    constexpr UINT kKnown = DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_PRINT_SCREEN;
    if ((Flags & ~kKnown) != 0) return DXGI_ERROR_INVALID_CALL;
    m_window = WindowHandle;
    return S_OK;
}

HRESULT Factory::GetWindowAssociation(HWND* pWindowHandle) {
    if (pWindowHandle == nullptr) return DXGI_ERROR_INVALID_CALL;
    *pWindowHandle = m_window;
    return S_OK;
}

Adapter* Adapter::Make(const std::wstring& renderer) {
    // Adopt takes over the new factory's first reference; the adapter's own keeps the factory
    // alive once this local one is dropped.
    const com::Ptr<Factory> factory = com::Ptr<Factory>::Adopt(new Factory(renderer));
    return new Adapter(renderer, factory.Get());
}

HRESULT Adapter::GetParent(REFIID riid, void** ppParent) {
    if (ppParent == nullptr) return E_INVALIDARG;
    return m_factory->QueryInterface(riid, ppParent);
}

HRESULT Adapter::GetDesc(DXGI_ADAPTER_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    std::memset(pDesc, 0, sizeof(*pDesc));
    // Description holds 128 characters; stopping at 127 leaves the last zero from the memset as
    // terminator, so a 200-character name is cut to 127.
    const std::size_t n = m_renderer.size() < 127 ? m_renderer.size() : 127;
    for (std::size_t i = 0; i < n; ++i) pDesc->Description[i] = m_renderer[i];
    return S_OK;
}

}  // namespace d3d10
