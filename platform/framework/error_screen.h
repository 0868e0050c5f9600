// Live editing's error screen: the text of a failed asset load drawn over a cleared back buffer in
// a monospaced face, wrapped to the window's width, with the font, sprite and text helper made on
// the device at the first error and released with the device. Left out: scrolling (lines below the
// window's bottom are not drawn) and colour per message kind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/framework.h"
#include "platform/win/text.h"

namespace framework {

// The screen wraps with the one text wrap the layer has.
using win::WrapText;

class ErrorScreen {
public:
    ErrorScreen();
    ~ErrorScreen();
    ErrorScreen(ErrorScreen&&) noexcept;
    ErrorScreen& operator=(ErrorScreen&&) noexcept;

    void Show(std::wstring text);
    void Hide();
    bool Showing() const { return m_showing; }
    const std::wstring& Text() const { return m_text; }

    // Clears the target and draws the text into it; binds the target and a full viewport.
    void Draw(ID3D10Device* device, ID3D10RenderTargetView* target, const DXGI_SURFACE_DESC& backBuffer);

    // Before the device goes: nothing of the screen may keep it referenced.
    void ReleaseDeviceObjects();

private:
    HRESULT CreateDeviceObjects(ID3D10Device* device);

    bool m_showing = false;
    std::wstring m_text;
    std::vector<std::wstring> m_lines;
    UINT m_wrappedWidth = 0;  // the width m_lines were wrapped for; 0: not wrapped yet
    com::Ptr<ID3DX10Font> m_font;
    com::Ptr<ID3DX10Sprite> m_sprite;
    std::unique_ptr<TextHelper> m_text10;
};

}  // namespace framework
