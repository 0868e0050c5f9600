// The GUI resource manager: the device objects a dialog layer draws with follow the device
// (AttachDevice / DetachDevice) and the back buffer's size follows the swap chain. Its device
// objects are ImGui's Direct3D 10 backend's (ImGui_ImplDX10_Init on attach, Shutdown on detach; the
// backend makes its shaders, buffers and font texture at the first frame it draws), on which the
// framework draws its panel (panel.h); the program registers no dialog of its own. It also holds
// the alpha-blending state dialogs draw under (a real reference, released on detach).
// Left out: dialogs, controls, their fonts, textures and sprites.
#include "platform/framework/framework.h"
#include "platform/d3dx10/text_blend.h"
#include "platform/framework/panel.h"

HRESULT GuiResourceManager::AttachDevice(ID3D10Device* pd3dDevice) {
    if (pd3dDevice == nullptr) return E_INVALIDARG;
    DetachDevice();
    const D3D10_BLEND_DESC desc = d3dx10::TextBlendDesc();
    const HRESULT hr = pd3dDevice->CreateBlendState(&desc, &m_pBlendState);
    if (FAILED(hr)) {
        m_pBlendState = nullptr;
        return hr;
    }
    m_pDevice = pd3dDevice;  // the blend state, a device child, keeps the device referenced
    // Without the backend (a second device, a failure) the panel is not drawn; nothing else fails.
    m_panelAttached = framework::AttachPanelDevice(pd3dDevice);
    return S_OK;
}

HRESULT GuiResourceManager::AttachSwapChain(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc) {
    if (pd3dDevice == nullptr || pBackBufferSurfaceDesc == nullptr) return E_INVALIDARG;
    if (pd3dDevice != m_pDevice) return E_UNEXPECTED;  // AttachDevice comes first
    m_width = pBackBufferSurfaceDesc->Width;
    m_height = pBackBufferSurfaceDesc->Height;
    if (m_panelAttached) framework::AttachPanelSwapChain(m_width, m_height);
    return S_OK;
}

void GuiResourceManager::DetachSwapChain() {
    if (m_panelAttached && m_width != 0) framework::DetachPanelSwapChain();
    m_width = 0;
    m_height = 0;
}

void GuiResourceManager::DetachDevice() {
    DetachSwapChain();
    if (m_panelAttached) framework::DetachPanelDevice();
    m_panelAttached = false;
    SAFE_RELEASE(m_pBlendState);
    m_pDevice = nullptr;
}
