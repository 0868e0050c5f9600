// IDXGISwapChain on the window's default framebuffer: one back buffer that is an ordinary
// texture; Present blits it up-side-down (GL's window origin is the bottom row) and swaps.
// The window's client size is read when the buffers are made or resized, not at every Present.
// Left out: more than one back buffer, output enumeration, mode switches, stretching to a window
// size the swap chain was not told about by a resize.
#pragma once

#include <SDL2/SDL.h>

#include "platform/d3d10/texture2d.h"

namespace d3d10 {

class SwapChain final : public com::Object<IDXGISwapChain> {
public:
    static HRESULT Create(Device& device, const DXGI_SWAP_CHAIN_DESC& desc, SwapChain** out);

    HRESULT Present(UINT SyncInterval, UINT Flags) override;
    HRESULT GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) override;
    HRESULT SetFullscreenState(BOOL Fullscreen, void* pTarget) override;
    HRESULT GetFullscreenState(BOOL* pFullscreen, void** ppTarget) override;
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) override;
    HRESULT ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat, UINT SwapChainFlags) override;

private:
    SwapChain(Device& device, const DXGI_SWAP_CHAIN_DESC& desc);
    HRESULT MakeBackBuffer();
    bool ContextWasReset();  // marks the device removed when it was
    void ReadClientSize();

    static constexpr int kResetPollInterval = 30;

    Device& m_owner;
    com::Ptr<ID3D10Device> m_device;
    DXGI_SWAP_CHAIN_DESC m_desc;
    com::Ptr<Texture2D> m_backBuffer;
    int m_clientWidth = 0;  // the window's, where Present puts the back buffer
    int m_clientHeight = 0;
    int m_swapInterval = -1;  // what SDL has; -1 = not set yet
    bool m_resetNotification = false;
    int m_presentsSincePoll = 0;
};

}  // namespace d3d10
