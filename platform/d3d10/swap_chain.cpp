// Swap chain: back buffer, present blit with the row flip, the frame-latency throttle, resize
// rules, full-screen switch and the check for a lost (reset) GL context: never on a context
// without reset notification, otherwise every kResetPollInterval presents, on every test present
// and while the throttle waits long. Present is a marker event of its own and ends the frame for
// the device's markers, timer and stage views.
#include "platform/d3d10/swap_chain.h"

#include <cstdio>

#include "platform/d3d10/device.h"
#include "platform/d3d10/dxgi_adapter.h"

namespace d3d10 {

SwapChain::SwapChain(Device& device, const DXGI_SWAP_CHAIN_DESC& desc) : m_owner(device), m_device(AsInterface(device)), m_desc(desc) {
    // A context created without a reset notification strategy never reports a reset, so asking
    // would be a wasted round trip into the driver on every frame.
    GLint strategy = GL_NO_RESET_NOTIFICATION;
    glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    m_resetNotification = strategy == GL_LOSE_CONTEXT_ON_RESET;
}

bool SwapChain::ContextWasReset() {
    if (!m_resetNotification || glGetGraphicsResetStatus() == GL_NO_ERROR) return false;
    std::fprintf(stderr, "d3d10: Present: the GL context was reset; the device is removed\n");
    m_owner.MarkRemoved(DXGI_ERROR_DEVICE_REMOVED);
    return true;
}

void SwapChain::ReadClientSize() {
    RECT client{};
    if (!GetClientRect(reinterpret_cast<HWND>(m_owner.Window()), &client)) return;
    m_clientWidth = client.right - client.left;
    m_clientHeight = client.bottom - client.top;
}

HRESULT SwapChain::Create(Device& device, const DXGI_SWAP_CHAIN_DESC& descIn, SwapChain** out) {
    DXGI_SWAP_CHAIN_DESC desc = descIn;
    RECT client{};
    GetClientRect(reinterpret_cast<HWND>(device.Window()), &client);
    if (desc.BufferDesc.Width == 0) desc.BufferDesc.Width = static_cast<UINT>(client.right - client.left);
    if (desc.BufferDesc.Height == 0) desc.BufferDesc.Height = static_cast<UINT>(client.bottom - client.top);
    if (desc.BufferDesc.Format == DXGI_FORMAT_UNKNOWN) desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    if (desc.SampleDesc.Count != 1) return E_INVALIDARG;
    auto* chain = new SwapChain(device, desc);
    chain->m_clientWidth = client.right - client.left;
    chain->m_clientHeight = client.bottom - client.top;
    const HRESULT hr = chain->MakeBackBuffer();
    if (FAILED(hr)) {
        chain->Release();
        return hr;
    }
    *out = chain;
    return S_OK;
}

HRESULT SwapChain::MakeBackBuffer() {
    D3D10_TEXTURE2D_DESC td{};
    td.Width = m_desc.BufferDesc.Width;
    td.Height = m_desc.BufferDesc.Height;
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = m_desc.BufferDesc.Format;
    td.SampleDesc = {1, 0};
    td.Usage = D3D10_USAGE_DEFAULT;
    td.BindFlags = D3D10_BIND_RENDER_TARGET;
    if (m_desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) td.BindFlags |= D3D10_BIND_SHADER_RESOURCE;
    Texture2D* texture = nullptr;
    const HRESULT hr = Texture2D::Create(m_owner, td, nullptr, &texture);
    if (FAILED(hr)) return hr;
    m_backBuffer.Attach(texture);
    SetDebugObjectName(m_backBuffer.Get(), "Swap chain back buffer");
    return S_OK;
}

HRESULT SwapChain::Present(UINT SyncInterval, UINT Flags) {
    if (FAILED(m_owner.GetDeviceRemovedReason())) return DXGI_ERROR_DEVICE_REMOVED;
    // A test present is the caller asking for the status, so it always gets a fresh answer.
    if (Flags & DXGI_PRESENT_TEST) return ContextWasReset() ? DXGI_ERROR_DEVICE_REMOVED : S_OK;
    // A lost context ignores every command, so finding out a few frames late costs only a few
    // frames that were never going to be drawn; the query itself is a driver round trip.
    if (++m_presentsSincePoll >= kResetPollInterval) {
        m_presentsSincePoll = 0;
        if (ContextWasReset()) return DXGI_ERROR_DEVICE_REMOVED;
    }

    m_owner.BeginEvent("Present");
    m_owner.MakeClearsOf(m_backBuffer.Get());
    GlStateCache& gl = m_owner.Gl();
    const GLuint source = m_owner.Framebuffers().Find(FramebufferCache::KeyOf(*m_backBuffer));
    const GLint w = static_cast<GLint>(m_desc.BufferDesc.Width);
    const GLint h = static_cast<GLint>(m_desc.BufferDesc.Height);
    const GLint windowW = m_clientWidth;
    const GLint windowH = m_clientHeight;
    // The window framebuffer may call itself sRGB; the bytes must go across unchanged.
    gl.SetFramebufferSrgb(false);
    const std::uint64_t callsBefore = gl.GlCalls();
    gl.SetScissorTest(false);
    const bool scissorWasOn = gl.GlCalls() != callsBefore;
    glBlitNamedFramebuffer(source, 0, 0, 0, w, h, 0, windowH, windowW, 0, GL_COLOR_BUFFER_BIT, w == windowW && h == windowH ? GL_NEAREST : GL_LINEAR);
    gl.SetFramebufferSrgb(true);
    if (scissorWasOn) m_owner.MarkRasterizerDirty();
    m_owner.EndEvent();
    m_owner.EndFrame();

    const GLsync oldest = FenceFrame();

    const int interval = SyncInterval > 0 ? 1 : 0;
    if (interval != m_swapInterval) {
        SDL_GL_SetSwapInterval(interval);
        m_swapInterval = interval;
    }
    SDL_GL_SwapWindow(m_owner.Window());
    return WaitForFrame(oldest);
}

GLsync SwapChain::FenceFrame() {
    // Nothing in GL limits how far the CPU runs ahead: an asynchronous driver queues frames as fast
    // as they are recorded (thousands, and hundreds of MiB), and frame times measure recording, not
    // drawing. DXGI lets a swap chain hold three frames in flight before Present blocks. The fence
    // goes in before the swap, with the frame's own commands: zink presents to an X window on a
    // thread of its own, and a fence after that swap lands in an empty batch that signals at once.
    GLsync oldest = m_frameFences[static_cast<std::size_t>(m_nextFence)];
    const GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_frameFences[static_cast<std::size_t>(m_nextFence)] = fence;
    m_nextFence = (m_nextFence + 1) % kMaxFrameLatency;
    // The frame's DYNAMIC-buffer epoch ends on the same fence.
    m_owner.DynamicBufferFences().EndFrameOn(fence);
    // Each frame goes to the GPU on its own. A swap of an offscreen surface need not flush, and
    // zink then keeps frames in one batch until a wait flushes it, so the fence of the oldest
    // frame would only signal with the newest, and every fourth present would wait for four.
    glFlush();
    return oldest;
}

HRESULT SwapChain::WaitForFrame(GLsync fence) {
    if (fence == nullptr) return S_OK;
    HRESULT hr = S_OK;
    // A wait of a second or more is a GPU that may be gone: ask before waiting again.
    constexpr GLuint64 kSecond = 1000000000;
    for (;;) {
        const GLenum status = glClientWaitSync(fence, 0, kSecond);
        if (status != GL_TIMEOUT_EXPIRED) break;
        if (ContextWasReset()) {
            hr = DXGI_ERROR_DEVICE_REMOVED;
            break;
        }
    }
    m_owner.DynamicBufferFences().FenceDone(fence);
    glDeleteSync(fence);
    return hr;
}

void SwapChain::FinalRelease() {
    // Oldest first; the buffer rings may still count on these fences, so they are waited for.
    for (int i = 0; i < kMaxFrameLatency; ++i) {
        GLsync& fence = m_frameFences[static_cast<std::size_t>((m_nextFence + i) % kMaxFrameLatency)];
        WaitForFrame(fence);
        fence = nullptr;
    }
}

HRESULT SwapChain::GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) {
    if (ppSurface == nullptr) return E_INVALIDARG;
    *ppSurface = nullptr;
    if (Buffer != 0) return DXGI_ERROR_INVALID_CALL;
    return m_backBuffer->QueryInterface(riid, ppSurface);
}

HRESULT SwapChain::SetFullscreenState(BOOL Fullscreen, void* pTarget) {
    (void)pTarget;
    if (SDL_SetWindowFullscreen(m_owner.Window(), Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return DXGI_ERROR_UNSUPPORTED;
    m_desc.Windowed = Fullscreen ? FALSE : TRUE;
    return S_OK;
}

HRESULT SwapChain::GetFullscreenState(BOOL* pFullscreen, void** ppTarget) {
    if (pFullscreen) *pFullscreen = (SDL_GetWindowFlags(m_owner.Window()) & SDL_WINDOW_FULLSCREEN) ? TRUE : FALSE;
    if (ppTarget) *ppTarget = nullptr;
    return S_OK;
}

HRESULT SwapChain::GetParent(REFIID riid, void** ppParent) {
    if (ppParent == nullptr) return E_INVALIDARG;
    const com::Ptr<Factory> factory = com::Ptr<Factory>::Adopt(new Factory(m_owner.Renderer()));
    return factory->QueryInterface(riid, ppParent);
}

HRESULT SwapChain::GetDevice(REFIID riid, void** ppDevice) {
    if (ppDevice == nullptr) return E_INVALIDARG;
    return m_device->QueryInterface(riid, ppDevice);
}

HRESULT SwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = m_desc;
    return S_OK;
}

HRESULT SwapChain::ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat, UINT SwapChainFlags) {
    // The swap chain's own reference is the only one allowed, views included.
    if (m_backBuffer->RefCount() > 1) return DXGI_ERROR_INVALID_CALL;
    ReadClientSize();
    if (Width == 0) Width = static_cast<UINT>(m_clientWidth);
    if (Height == 0) Height = static_cast<UINT>(m_clientHeight);
    DXGI_SWAP_CHAIN_DESC old = m_desc;
    if (BufferCount != 0) m_desc.BufferCount = BufferCount;
    m_desc.BufferDesc.Width = Width;
    m_desc.BufferDesc.Height = Height;
    if (NewFormat != DXGI_FORMAT_UNKNOWN) m_desc.BufferDesc.Format = NewFormat;
    m_desc.Flags = SwapChainFlags;
    com::Ptr<Texture2D> previous = std::move(m_backBuffer);
    const HRESULT hr = MakeBackBuffer();
    if (FAILED(hr)) {
        m_desc = old;
        m_backBuffer = std::move(previous);
        return hr;
    }
    return S_OK;
}

}  // namespace d3d10
