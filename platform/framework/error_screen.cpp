// The error screen: wrapping by measured width, and one batch of rows a frame over a dark clear.
// The wrap is computed when the text or the back-buffer width changes, never per frame.
#include "platform/framework/error_screen.h"

#include <algorithm>

namespace framework {
namespace {
constexpr int kLineHeight = 16;
constexpr int kMargin = 8;
// Dark grey behind a warm yellow: readable, and unlike any frame the scene draws.
constexpr float kBackground[4] = {0.012f, 0.012f, 0.016f, 1.0f};
constexpr float kTextColour[4] = {1.0f, 0.86f, 0.35f, 1.0f};
}  // namespace

ErrorScreen::ErrorScreen() = default;
ErrorScreen::~ErrorScreen() = default;
ErrorScreen::ErrorScreen(ErrorScreen&&) noexcept = default;
ErrorScreen& ErrorScreen::operator=(ErrorScreen&&) noexcept = default;

void ErrorScreen::Show(std::wstring text) {
    m_showing = true;
    m_text = std::move(text);
    m_wrappedWidth = 0;
}

void ErrorScreen::Hide() {
    m_showing = false;
    m_text.clear();
    m_lines.clear();
    m_wrappedWidth = 0;
}

HRESULT ErrorScreen::CreateDeviceObjects(ID3D10Device* device) {
    if (m_text10) return S_OK;
    // "Courier New" resolves to a metric-compatible monospaced face, so columns line up.
    HRESULT hr = D3DX10CreateFontW(device, 15, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, L"Courier New", m_font.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    hr = D3DX10CreateSprite(device, 2048, m_sprite.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        m_font.Reset();
        return hr;
    }
    m_text10 = std::make_unique<TextHelper>(nullptr, nullptr, m_font.Get(), m_sprite.Get(), kLineHeight);
    return S_OK;
}

void ErrorScreen::Draw(ID3D10Device* device, ID3D10RenderTargetView* target, const DXGI_SURFACE_DESC& backBuffer) {
    device->OMSetRenderTargets(1, &target, nullptr);
    const D3D10_VIEWPORT viewport{0, 0, backBuffer.Width, backBuffer.Height, 0.0f, 1.0f};
    device->RSSetViewports(1, &viewport);
    device->ClearRenderTargetView(target, kBackground);
    if (!m_showing || FAILED(CreateDeviceObjects(device))) return;

    if (m_wrappedWidth != backBuffer.Width) {
        ID3DX10Font* font = m_font.Get();
        const auto measure = [font](std::wstring_view s) {
            RECT rc{0, 0, 0, 0};
            font->DrawTextW(nullptr, std::wstring(s).c_str(), -1, &rc, DT_CALCRECT | DT_SINGLELINE, D3DXCOLOR{});
            return static_cast<int>(rc.right - rc.left);
        };
        m_lines = WrapText(m_text, std::max(1, static_cast<int>(backBuffer.Width) - 2 * kMargin), measure);
        m_wrappedWidth = backBuffer.Width;
    }

    const int visibleRows = std::max(1, (static_cast<int>(backBuffer.Height) - kMargin) / kLineHeight);
    m_text10->BeginTextBatch();
    m_text10->SetTextInsertion(kMargin, kMargin / 2);
    m_text10->SetTextColour(kTextColour[0], kTextColour[1], kTextColour[2], kTextColour[3]);
    const int rows = std::min(visibleRows, static_cast<int>(m_lines.size()));
    for (int i = 0; i < rows; ++i) m_text10->DrawTextRow(m_lines[static_cast<std::size_t>(i)].c_str());
    m_text10->EndTextBatch();
}

void ErrorScreen::ReleaseDeviceObjects() {
    m_text10.reset();
    m_sprite.Reset();
    m_font.Reset();
    m_wrappedWidth = 0;
}

}  // namespace framework
