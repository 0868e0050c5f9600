// Device creation on an SDL OpenGL 4.5 core context, the driver-type check, GL set-up, and the
// Create* calls of every object kind (with state-object deduplication; a null out-pointer
// validates only, through com::HandCreated). D3D10CreateDeviceAndSwapChain and
// D3D10CreateDevice (a hidden window of the device's own instead of a swap chain) are here too.
#include "platform/d3d10/device.h"

#include <cstdio>

#include "platform/d3d10/default_states.h"
#include "platform/d3d10/driver_info.h"
#include "platform/d3d10/dxgi_adapter.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/gl_requirements.h"
#include "platform/d3d10/query.h"
#include "platform/d3d10/swap_chain.h"
#include "platform/d3d10/texture1d.h"
#include "platform/d3d10/texture3d.h"
#include "platform/win/text.h"

namespace d3d10 {

ID3D10Device* AsInterface(Device& device) { return &device; }

D3D10_DRIVER_TYPE GetDriverType(ID3D10Device* device) {
    auto* d = dynamic_cast<Device*>(device);
    return d ? d->DriverType() : D3D10_DRIVER_TYPE_NULL;
}

namespace {

// Every GL call of a device, its objects' destructors included, goes to whatever context is
// current, and a device makes its own current only at creation: a second live device (or even its
// probe of a driver type) would leave the first one's calls going to the wrong context.
const Device* g_liveDevice = nullptr;

SDL_GLContext MakeContext(SDL_Window* window, bool robust) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    int flags = 0;
    if (GlDebugWanted()) flags |= SDL_GL_CONTEXT_DEBUG_FLAG;
    if (robust) flags |= SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, flags);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, robust ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    return SDL_GL_CreateContext(window);
}

}  // namespace

HRESULT Device::Create(SDL_Window* window, D3D10_DRIVER_TYPE driverType, UINT flags, Device** out) {
    if (window == nullptr) return E_INVALIDARG;
    if (driverType != D3D10_DRIVER_TYPE_HARDWARE && driverType != D3D10_DRIVER_TYPE_WARP && driverType != D3D10_DRIVER_TYPE_REFERENCE) {
        return DXGI_ERROR_UNSUPPORTED;
    }
    if (g_liveDevice != nullptr) {
        std::fprintf(stderr, "d3d10: D3D10CreateDeviceAndSwapChain: another device is still alive; there is one at a time\n");
        return DXGI_ERROR_UNSUPPORTED;
    }
    // Mesa picks its rasteriser from the environment when its driver loads, which may already
    // have happened for this window; what the context turns out to be is what decides. The
    // user's environment is back as it was when this returns.
    const SoftwareDriverPin pin(driverType);
    SDL_GLContext context = MakeContext(window, true);
    if (context == nullptr) context = MakeContext(window, false);
    if (context == nullptr) {
        std::fprintf(stderr, "d3d10: D3D10CreateDeviceAndSwapChain: no OpenGL 4.5 core context: %s\n", SDL_GetError());
        return DXGI_ERROR_UNSUPPORTED;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0 || !CurrentContextMeetsRequiredVersion()) {
        SDL_GL_DeleteContext(context);
        std::fprintf(stderr, "d3d10: D3D10CreateDeviceAndSwapChain: the context is not OpenGL 4.5 core\n");
        return DXGI_ERROR_UNSUPPORTED;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Not the driver type that was asked for: the caller tries the next driver type, and says
    // what it tried if none is left, so a probe for a GPU on a machine without one stays quiet.
    const D3D10_DRIVER_TYPE found = DriverTypeOfRenderer(renderer);
    if (found != driverType) {
        RecordRefusedContext(renderer, driverType, found);
        SDL_GL_DeleteContext(context);
        return DXGI_ERROR_UNSUPPORTED;
    }
    auto* device = new Device(window, context, driverType);
    device->m_renderer = win::FromUtf8(renderer);
    if (DebugLayerWanted(flags)) device->m_infoQueue = std::make_unique<InfoQueue>(*static_cast<ID3D10Device*>(device));
    device->InitializeGl();
    *out = device;
    return S_OK;
}

Device::Device(SDL_Window* window, SDL_GLContext context, D3D10_DRIVER_TYPE driverType)
    : m_window(window), m_context(context), m_driverType(driverType) {
    g_liveDevice = this;
}

void Device::InitializeGl() {
    InstallGlDebugOutput();
    m_markers.Initialize(GlDebugWanted() || CaptureToolAttached());
    m_gl.Initialize();
    glCreateVertexArrays(1, &m_emptyVao);
    LabelGlObject(GL_VERTEX_ARRAY, m_emptyVao, "Device vertex array without inputs");
    // Direct3D reads zeros from unbound buffers; GL leaves that undefined (llvmpipe faults on a
    // vertex slot without a buffer), so every missing buffer becomes this one.
    const std::vector<std::uint8_t> zeros(kZeroBufferBytes, 0);
    glCreateBuffers(1, &m_zeroBuffer);
    m_zeroStorage = Buffer::NewStorage();
    glNamedBufferStorage(m_zeroBuffer, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), 0);
    LabelGlObject(GL_BUFFER, m_zeroBuffer, "Device zeros for unbound buffers");
    m_defaultSampler = SamplerState::MakeGlSampler(kDefaultSamplerDesc);
    GLint uniformAlignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformAlignment);
    m_bufferFences.SetSlotAlignment(static_cast<std::uint32_t>(uniformAlignment));
    LabelGlObject(GL_SAMPLER, m_defaultSampler, "Device default sampler");
}

Device::~Device() {
    m_streamCapture.End();
    m_state = PipelineState{};
    m_programs.Clear();
    m_markers.Release();
    m_stageViews.Release();
    m_streamCapture.Release();
    m_framebuffers.Release();
    m_bufferFences.Release();
    glDeleteSamplers(1, &m_defaultSampler);
    glDeleteVertexArrays(1, &m_emptyVao);
    glDeleteBuffers(1, &m_zeroBuffer);
    // SDL makes the context not current first when it is.
    SDL_GL_DeleteContext(m_context);
    if (m_ownsWindow) {
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    g_liveDevice = nullptr;
}

HRESULT Device::GetAdapter(IDXGIAdapter** pAdapter) {
    if (pAdapter == nullptr) return E_INVALIDARG;
    *pAdapter = Adapter::Make(m_renderer);
    return S_OK;
}

HRESULT Device::GetParent(REFIID riid, void** ppParent) {
    if (ppParent == nullptr) return E_INVALIDARG;
    const com::Ptr<Adapter> adapter = com::Ptr<Adapter>::Adopt(Adapter::Make(m_renderer));
    return adapter->QueryInterface(riid, ppParent);
}

void Device::ForgetTexture(GLuint texture) {
    m_gl.ForgetTexture(texture);
    m_stageViews.Forget(texture);
    m_pendingClears.Forget(texture);
    if (m_framebuffers.Forget(texture)) m_dirty |= kDirtyTargets;
}

void Device::ForgetSampler(GLuint sampler) {
    m_gl.ForgetSampler(sampler);
    m_dirty |= kDirtyTextures;
}

// ---------------------------------------------------------------------------------------------
// Creation

// Every Create* hands its object out through com::HandCreated: a null out-pointer validates only
// and gives S_FALSE, as Direct3D documents it for every object kind.

HRESULT Device::CreateBuffer(const D3D10_BUFFER_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Buffer** ppBuffer) {
    if (pDesc == nullptr) return com::RefuseCreate(E_INVALIDARG, ppBuffer);
    Buffer* buffer = nullptr;
    const HRESULT hr = Buffer::Create(*this, *pDesc, pInitialData, &buffer);
    return com::HandCreated(hr, buffer, ppBuffer);
}

HRESULT Device::CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture2D** ppTexture2D) {
    if (pDesc == nullptr) return com::RefuseCreate(E_INVALIDARG, ppTexture2D);
    Texture2D* texture = nullptr;
    const HRESULT hr = Texture2D::Create(*this, *pDesc, pInitialData, &texture);
    return com::HandCreated(hr, texture, ppTexture2D);
}

HRESULT Device::CreateTexture1D(const D3D10_TEXTURE1D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture1D** ppTexture1D) {
    if (pDesc == nullptr) return com::RefuseCreate(E_INVALIDARG, ppTexture1D);
    Texture1D* texture = nullptr;
    const HRESULT hr = Texture1D::Create(*this, *pDesc, pInitialData, &texture);
    return com::HandCreated(hr, texture, ppTexture1D);
}

HRESULT Device::CreateTexture3D(const D3D10_TEXTURE3D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture3D** ppTexture3D) {
    if (pDesc == nullptr) return com::RefuseCreate(E_INVALIDARG, ppTexture3D);
    Texture3D* texture = nullptr;
    const HRESULT hr = Texture3D::Create(*this, *pDesc, pInitialData, &texture);
    return com::HandCreated(hr, texture, ppTexture3D);
}

HRESULT Device::CreateShaderResourceView(ID3D10Resource* pResource, const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc, ID3D10ShaderResourceView** ppSRView) {
    ShaderResourceView* view = nullptr;
    const HRESULT hr = ShaderResourceView::Create(*this, pResource, pDesc, &view);
    return com::HandCreated(hr, view, ppSRView);
}

HRESULT Device::CreateRenderTargetView(ID3D10Resource* pResource, const D3D10_RENDER_TARGET_VIEW_DESC* pDesc, ID3D10RenderTargetView** ppRTView) {
    RenderTargetView* view = nullptr;
    const HRESULT hr = RenderTargetView::Create(*this, pResource, pDesc, &view);
    return com::HandCreated(hr, view, ppRTView);
}

HRESULT Device::CreateDepthStencilView(ID3D10Resource* pResource, const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc, ID3D10DepthStencilView** ppDepthStencilView) {
    DepthStencilView* view = nullptr;
    const HRESULT hr = DepthStencilView::Create(*this, pResource, pDesc, &view);
    return com::HandCreated(hr, view, ppDepthStencilView);
}

HRESULT Device::CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements, const void* pShaderBytecodeWithInputSignature,
                                  SIZE_T BytecodeLength, ID3D10InputLayout** ppInputLayout) {
    InputLayout* layout = nullptr;
    const HRESULT hr = InputLayout::Create(*this, pInputElementDescs, NumElements, pShaderBytecodeWithInputSignature, BytecodeLength, &layout);
    return com::HandCreated(hr, layout, ppInputLayout);
}

HRESULT Device::CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10VertexShader** ppVertexShader) {
    VertexShader* shader = nullptr;
    const HRESULT hr = VertexShader::Create(*this, pShaderBytecode, BytecodeLength, "CreateVertexShader", &shader);
    return com::HandCreated(hr, shader, ppVertexShader);
}

HRESULT Device::CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10GeometryShader** ppGeometryShader) {
    GeometryShader* shader = nullptr;
    const HRESULT hr = GeometryShader::Create(*this, pShaderBytecode, BytecodeLength, "CreateGeometryShader", &shader);
    return com::HandCreated(hr, shader, ppGeometryShader);
}

HRESULT Device::CreateGeometryShaderWithStreamOutput(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                     const D3D10_SO_DECLARATION_ENTRY* pSODeclaration, UINT NumEntries,
                                                     UINT OutputStreamStride, ID3D10GeometryShader** ppGeometryShader) {
    if (pSODeclaration == nullptr) return com::RefuseCreate(E_INVALIDARG, ppGeometryShader);
    GeometryShader* shader = nullptr;
    const HRESULT hr = GeometryShader::Create(*this, pShaderBytecode, BytecodeLength, "CreateGeometryShaderWithStreamOutput", &shader,
                                              pSODeclaration, NumEntries, OutputStreamStride);
    return com::HandCreated(hr, shader, ppGeometryShader);
}

HRESULT Device::CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10PixelShader** ppPixelShader) {
    PixelShader* shader = nullptr;
    const HRESULT hr = PixelShader::Create(*this, pShaderBytecode, BytecodeLength, "CreatePixelShader", &shader);
    return com::HandCreated(hr, shader, ppPixelShader);
}

HRESULT Device::CreateQuery(const D3D10_QUERY_DESC* pQueryDesc, ID3D10Query** ppQuery) {
    if (pQueryDesc == nullptr) return com::RefuseCreate(E_INVALIDARG, ppQuery);
    Query* query = nullptr;
    const HRESULT hr = Query::Create(*this, *pQueryDesc, &query);
    return com::HandCreated(hr, query, ppQuery);
}

namespace {

// Looks the description up in the cache, else creates and caches a new object. A validate-only
// call releases what it found or made at once; a new object leaves the cache in its FinalRelease.
template <class State, class Desc, class Iface>
HRESULT CreateCached(Device& device, StateCache<State, Desc>& cache, const Desc* desc, Iface** out) {
    if (desc == nullptr) return com::RefuseCreate(E_INVALIDARG, out);
    State* state = cache.Find(*desc);
    HRESULT hr = S_OK;
    if (state == nullptr) {
        hr = State::Create(device, *desc, &state);
        if (SUCCEEDED(hr)) cache.Add(state);
    }
    return com::HandCreated(hr, state, out);
}

}  // namespace

HRESULT Device::CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc, ID3D10BlendState** ppBlendState) {
    return CreateCached(*this, m_blendStates, pBlendStateDesc, ppBlendState);
}

HRESULT Device::CreateDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* pDepthStencilDesc, ID3D10DepthStencilState** ppDepthStencilState) {
    return CreateCached(*this, m_depthStencilStates, pDepthStencilDesc, ppDepthStencilState);
}

HRESULT Device::CreateRasterizerState(const D3D10_RASTERIZER_DESC* pRasterizerDesc, ID3D10RasterizerState** ppRasterizerState) {
    return CreateCached(*this, m_rasterizerStates, pRasterizerDesc, ppRasterizerState);
}

HRESULT Device::CreateSamplerState(const D3D10_SAMPLER_DESC* pSamplerDesc, ID3D10SamplerState** ppSamplerState) {
    return CreateCached(*this, m_samplerStates, pSamplerDesc, ppSamplerState);
}

}  // namespace d3d10

HRESULT D3D10CreateDeviceAndSwapChain(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags, UINT SDKVersion,
                                      DXGI_SWAP_CHAIN_DESC* pSwapChainDesc, IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice) {
    (void)Software;
    if (ppSwapChain) *ppSwapChain = nullptr;
    if (ppDevice) *ppDevice = nullptr;
    if (pAdapter != nullptr || SDKVersion != D3D10_SDK_VERSION || pSwapChainDesc == nullptr || pSwapChainDesc->OutputWindow == nullptr ||
        ppSwapChain == nullptr || ppDevice == nullptr) {
        return E_INVALIDARG;
    }
    auto* window = reinterpret_cast<SDL_Window*>(pSwapChainDesc->OutputWindow);
    d3d10::Device* device = nullptr;
    HRESULT hr = d3d10::Device::Create(window, DriverType, Flags, &device);
    if (FAILED(hr)) return hr;
    d3d10::SwapChain* chain = nullptr;
    hr = d3d10::SwapChain::Create(*device, *pSwapChainDesc, &chain);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *ppSwapChain = chain;
    *ppDevice = device;
    return S_OK;
}

namespace {

bool HasValue(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// SDL's video for a device without a swap chain: the one SDL_VIDEODRIVER names or SDL finds, else,
// on a machine without a display, the offscreen one, which needs none (tried first when neither
// an X nor a Wayland display is named, so SDL does not probe for them). Each success is one
// SDL_QuitSubSystem for the device to make.
bool StartVideo() {
    const bool asked = HasValue("SDL_VIDEODRIVER");
    const bool display = HasValue("DISPLAY") || HasValue("WAYLAND_DISPLAY");
    if ((asked || display) && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (asked) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return started;
}

}  // namespace

HRESULT D3D10CreateDevice(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags, UINT SDKVersion,
                          ID3D10Device** ppDevice) {
    (void)Software;
    if (ppDevice) *ppDevice = nullptr;
    if (pAdapter != nullptr || SDKVersion != D3D10_SDK_VERSION || ppDevice == nullptr) return E_INVALIDARG;
    if (!StartVideo()) {
        std::fprintf(stderr, "d3d10: D3D10CreateDevice: no video: %s\n", SDL_GetError());
        return DXGI_ERROR_UNSUPPORTED;
    }
    SDL_Window* window = SDL_CreateWindow("D3D10CreateDevice", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "d3d10: D3D10CreateDevice: no window for the context: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return DXGI_ERROR_UNSUPPORTED;
    }
    d3d10::Device* device = nullptr;
    const HRESULT hr = d3d10::Device::Create(window, DriverType, Flags, &device);
    if (FAILED(hr)) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return hr;
    }
    device->OwnWindow();
    *ppDevice = device;
    return S_OK;
}
