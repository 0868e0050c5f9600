// The GUI resource manager: the device objects a dialog layer would draw with follow the device
// (AttachDevice / DetachDevice) and the back buffer's size follows the swap chain. The program
// registers no dialog, so what it holds is the alpha-blending state dialogs draw under (a real
// reference, released on detach) and the device it was made on.
// Left out: dialogs, controls, their fonts, textures and sprites.
#include "platform/framework/framework.h"
#include "platform/d3dx10/text_blend.h"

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
    return S_OK;
}

HRESULT GuiResourceManager::AttachSwapChain(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc) {
    if (pd3dDevice == nullptr || pBackBufferSurfaceDesc == nullptr) return E_INVALIDARG;
    if (pd3dDevice != m_pDevice) return E_UNEXPECTED;  // AttachDevice comes first
    m_width = pBackBufferSurfaceDesc->Width;
    m_height = pBackBufferSurfaceDesc->Height;
    return S_OK;
}

void GuiResourceManager::DetachSwapChain() {
    m_width = 0;
    m_height = 0;
}

void GuiResourceManager::DetachDevice() {
    DetachSwapChain();
    SAFE_RELEASE(m_pBlendState);
    m_pDevice = nullptr;
}
