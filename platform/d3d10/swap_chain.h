// IDXGISwapChain on the window's default framebuffer: one back buffer that is an ordinary
// texture; Present blits it up-side-down (GL's window origin is the bottom row), swaps, and keeps
// at most DXGI's default frame latency of 3 frames in flight. The window's client size is read
// when the buffers are made or resized, not at every Present. Left out: more than one back buffer,
// output enumeration, mode switches, a frame latency other than 3, stretching to a window size the
// swap chain was not told about by a resize.
#pragma once

#include <SDL2/SDL.h>

#include <array>

#include "platform/d3d10/private_data.h"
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
    // IDXGIObject, IDXGIDeviceSubObject
    HRESULT SetPrivateData(REFGUID Name, UINT DataSize, const void* pData) override { return m_data.Set(Name, DataSize, pData); }
    HRESULT GetPrivateData(REFGUID Name, UINT* pDataSize, void* pData) override { return m_data.Get(Name, pDataSize, pData); }
    HRESULT GetParent(REFIID riid, void** ppParent) override;
    HRESULT GetDevice(REFIID riid, void** ppDevice) override;

private:
    SwapChain(Device& device, const DXGI_SWAP_CHAIN_DESC& desc);
    HRESULT MakeBackBuffer();
    bool ContextWasReset();  // marks the device removed when it was
    // Fences the frame being presented and hands back the fence of kMaxFrameLatency presents
    // back (null until there is one), which WaitForFrame waits for and deletes.
    GLsync FenceFrame();
    HRESULT WaitForFrame(GLsync fence);
    void FinalRelease() override;
    void ReadClientSize();

    static constexpr int kResetPollInterval = 30;
    static constexpr int kMaxFrameLatency = 3;

    Device& m_owner;
    com::Ptr<ID3D10Device> m_device;
    DXGI_SWAP_CHAIN_DESC m_desc;
    com::Ptr<Texture2D> m_backBuffer;
    int m_clientWidth = 0;  // the window's, where Present puts the back buffer
    int m_clientHeight = 0;
    int m_swapInterval = -1;  // what SDL has; -1 = not set yet
    bool m_resetNotification = false;
    int m_presentsSincePoll = 0;
    // A ring of the last presents' fences; m_nextFence is the oldest (null until it was used).
    std::array<GLsync, kMaxFrameLatency> m_frameFences{};
    int m_nextFence = 0;
    PrivateDataStore m_data;
};

}  // namespace d3d10
