// The framework's text helper: rows of text through a D3DX10 font and sprite, one sprite batch per
// frame, positions in pixels of viewport 0 from its top-left corner, drawn under an alpha-blending
// state of the helper's own that sets covered pixels' alpha to 0. A batch is one marker event,
// "Statistics text", for capture tools and the pass timer.
// Left out: the Direct3D 9 font and sprite (accepted and ignored) and formatted (printf) rows.
#include "platform/framework/framework.h"
#include "platform/d3dx10/text_blend.h"

TextHelper::TextHelper(void* pFont9, void* pSprite9, ID3DX10Font* pFont10, ID3DX10Sprite* pSprite10, int nLineHeight)
    : m_pFont10(pFont10), m_pSprite10(pSprite10), m_nLineHeight(nLineHeight) {
    (void)pFont9;
    (void)pSprite9;
    if (m_pSprite10 == nullptr) return;
    com::Ptr<ID3D10Device> device;
    if (FAILED(m_pSprite10->GetDevice(device.ReleaseAndGetAddressOf())) || !device) return;
    const D3D10_BLEND_DESC desc = d3dx10::TextBlendDesc();
    if (FAILED(device->CreateBlendState(&desc, &m_pFontBlendState10))) m_pFontBlendState10 = nullptr;
    if (SUCCEEDED(device->QueryInterface(IGlowFrameMarkers::kIid, reinterpret_cast<void**>(&m_pMarkers)))) {
        m_pMarkers->Release();  // the sprite holds the device, and the markers are the device
    } else {
        m_pMarkers = nullptr;
    }
}

TextHelper::~TextHelper() { SAFE_RELEASE(m_pFontBlendState10); }

void TextHelper::BeginTextBatch() {
    if (m_pSprite10 == nullptr) return;
    com::Ptr<ID3D10Device> device;
    m_pSprite10->GetDevice(device.ReleaseAndGetAddressOf());
    if (!device) return;
    D3D10_VIEWPORT vp{};
    UINT count = 1;
    device->RSGetViewports(&count, &vp);
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterLH(&projection, static_cast<FLOAT>(vp.TopLeftX),
                               static_cast<FLOAT>(vp.TopLeftX + static_cast<INT>(vp.Width)),
                               static_cast<FLOAT>(vp.TopLeftY),
                               static_cast<FLOAT>(vp.TopLeftY + static_cast<INT>(vp.Height)), 0.1f, 10.0f);
    m_pSprite10->SetProjectionTransform(&projection);
    if (m_pMarkers) m_pMarkers->BeginEvent("Statistics text");
    m_pSprite10->Begin(D3DX10_SPRITE_SORT_TEXTURE);
}

void TextHelper::SetTextInsertion(int x, int y) {
    m_pt.x = x;
    m_pt.y = y;
}

void TextHelper::SetTextColour(float r, float g, float b, float a) { m_clr = {r, g, b, a}; }

HRESULT TextHelper::DrawTextRow(const WCHAR* strMsg) {
    if (m_pFont10 == nullptr) return E_INVALIDARG;
    RECT rc{m_pt.x, m_pt.y, 0, 0};
    // The font reports a failure as a height of 0, which an empty row gives too; either way the
    // row takes its line.
    m_pFont10->DrawTextW(m_pSprite10, strMsg, -1, &rc, DT_NOCLIP, m_clr);
    m_pt.y += m_nLineHeight;
    return S_OK;
}

void TextHelper::EndTextBatch() {
    if (m_pSprite10 == nullptr) return;
    com::Ptr<ID3D10Device> device;
    m_pSprite10->GetDevice(device.ReleaseAndGetAddressOf());
    if (!device) return;
    com::Ptr<ID3D10BlendState> saved;
    FLOAT savedFactor[4] = {};
    UINT savedMask = 0;
    device->OMGetBlendState(saved.ReleaseAndGetAddressOf(), savedFactor, &savedMask);
    static const FLOAT kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->OMSetBlendState(m_pFontBlendState10, kZero, 0xFFFFFFFFu);
    m_pSprite10->End();
    if (m_pMarkers) m_pMarkers->EndEvent();
    if (saved) device->OMSetBlendState(saved.Get(), savedFactor, savedMask);
}
