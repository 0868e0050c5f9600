// The Direct3D 10 device on one OpenGL 4.5 core context. It keeps the Direct3D interface, the
// bound pipeline state (device_state.h), the dirty bits and the draw preparation: creation of every
// object kind is in device.cpp; Set/Get, the hazard rules, draws and clears in device_context.cpp.
// Sets store the Direct3D state and mark it dirty; a draw translates nothing and applies only what
// changed, through the GL shadow in gl_state.h. The jobs beside the pipeline are objects the device
// owns: the framebuffer cache (framebuffer_cache.h), the stream-output capture (stream_output.h),
// resource copies and updates (resource_copies.h), this layer's frame markers and pass timing
// (frame_markers.h) and the stage views (stage_view.h). A debug device (D3D10_CREATE_DEVICE_DEBUG,
// GLOWAPP_D3D10_DEBUG=1) reports the misuse a draw or bind skips through its info queue
// (info_queue.h). One device lives at a time, so its context is the current one for everything it
// and its objects do. Left out: queries other than events, predication, multisampling, several
// live devices.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/d3d10/buffer_fences.h"
#include "platform/d3d10/device_state.h"
#include "platform/d3d10/frame_markers.h"
#include "platform/d3d10/framebuffer_cache.h"
#include "platform/d3d10/glow_extensions.h"
#include "platform/d3d10/gl_state.h"
#include "platform/d3d10/info_queue.h"
#include "platform/d3d10/pending_clears.h"
#include "platform/d3d10/private_data.h"
#include "platform/d3d10/program_cache.h"
#include "platform/d3d10/resource_copies.h"
#include "platform/d3d10/stage_view.h"
#include "platform/d3d10/state_cache.h"
#include "platform/d3d10/stream_output.h"

namespace d3d10 {

class Device final : public com::Object<ID3D10Device, IDXGIDevice, IGlowFrameMarkers, IGlowFrameInspection> {
    using Base = com::Object<ID3D10Device, IDXGIDevice, IGlowFrameMarkers, IGlowFrameInspection>;

public:
    // Makes an OpenGL 4.5 core context on `window` for the driver type and the device on it.
    static HRESULT Create(SDL_Window* window, D3D10_DRIVER_TYPE driverType, UINT flags, Device** out);
    // The device destroys `window` with itself (D3D10CreateDevice's hidden window).
    void OwnWindow() { m_ownsWindow = true; }

    // IUnknown: ID3D10InfoQueue too, on a debug device (info_queue.cpp).
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;

    // IDXGIDevice. Each GetAdapter or GetParent makes a new adapter (under a new factory).
    HRESULT GetAdapter(IDXGIAdapter** pAdapter) override;
    HRESULT GetParent(REFIID riid, void** ppParent) override;
    HRESULT SetPrivateData(REFGUID Name, UINT DataSize, const void* pData) override { return m_privateData.Set(Name, DataSize, pData); }
    HRESULT GetPrivateData(REFGUID Name, UINT* pDataSize, void* pData) override { return m_privateData.Get(Name, pDataSize, pData); }

    // ID3D10Device: shader stages. Direct3D names the slot calls per stage (VSSetSamplers,
    // PSSetSamplers, ...), so one macro writes a stage's six, over the two slot templates below.
#define GLOW_STAGE_SLOT_CALLS(S, stage)                                                                                            \
    void S##SetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppConstantBuffers) override {                 \
        SetSlots(ShaderStage::stage, &StageBindings::constantBuffers, StartSlot, NumBuffers, ppConstantBuffers);                   \
    }                                                                                                                              \
    void S##SetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView* const* ppShaderResourceViews) override {   \
        SetSlots(ShaderStage::stage, &StageBindings::resources, StartSlot, NumViews, ppShaderResourceViews);                       \
    }                                                                                                                              \
    void S##SetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState* const* ppSamplers) override {                        \
        SetSlots(ShaderStage::stage, &StageBindings::samplers, StartSlot, NumSamplers, ppSamplers);                                \
    }                                                                                                                              \
    void S##GetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppConstantBuffers) override {                       \
        GetSlots(ShaderStage::stage, &StageBindings::constantBuffers, StartSlot, NumBuffers, ppConstantBuffers);                   \
    }                                                                                                                              \
    void S##GetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) override {         \
        GetSlots(ShaderStage::stage, &StageBindings::resources, StartSlot, NumViews, ppShaderResourceViews);                       \
    }                                                                                                                              \
    void S##GetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState** ppSamplers) override {                              \
        GetSlots(ShaderStage::stage, &StageBindings::samplers, StartSlot, NumSamplers, ppSamplers);                                \
    }
    GLOW_STAGE_SLOT_CALLS(VS, Vertex)
    GLOW_STAGE_SLOT_CALLS(GS, Geometry)
    GLOW_STAGE_SLOT_CALLS(PS, Pixel)
#undef GLOW_STAGE_SLOT_CALLS
    void VSSetShader(ID3D10VertexShader* pVertexShader) override;
    void GSSetShader(ID3D10GeometryShader* pShader) override;
    void PSSetShader(ID3D10PixelShader* pPixelShader) override;
    void VSGetShader(ID3D10VertexShader** ppVertexShader) override;
    void GSGetShader(ID3D10GeometryShader** ppGeometryShader) override;
    void PSGetShader(ID3D10PixelShader** ppPixelShader) override;

    // Input assembler
    void IASetInputLayout(ID3D10InputLayout* pInputLayout) override;
    void IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppVertexBuffers, const UINT* pStrides, const UINT* pOffsets) override;
    void IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) override;
    void IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) override;
    void IAGetInputLayout(ID3D10InputLayout** ppInputLayout) override;
    void IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppVertexBuffers, UINT* pStrides, UINT* pOffsets) override;
    void IAGetIndexBuffer(ID3D10Buffer** pIndexBuffer, DXGI_FORMAT* Format, UINT* Offset) override;
    void IAGetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY* pTopology) override;

    void Draw(UINT VertexCount, UINT StartVertexLocation) override;
    void DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) override;
    void DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) override;
    void DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation,
                              UINT StartInstanceLocation) override;
    void DrawAuto() override;
    void SOSetTargets(UINT NumBuffers, ID3D10Buffer* const* ppSOTargets, const UINT* pOffsets) override;
    void SOGetTargets(UINT NumBuffers, ID3D10Buffer** ppSOTargets, UINT* pOffsets) override;

    // Output merger
    void OMSetRenderTargets(UINT NumViews, ID3D10RenderTargetView* const* ppRenderTargetViews, ID3D10DepthStencilView* pDepthStencilView) override;
    void OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) override;
    void OMSetDepthStencilState(ID3D10DepthStencilState* pDepthStencilState, UINT StencilRef) override;
    void OMGetRenderTargets(UINT NumViews, ID3D10RenderTargetView** ppRenderTargetViews, ID3D10DepthStencilView** ppDepthStencilView) override;
    void OMGetBlendState(ID3D10BlendState** ppBlendState, FLOAT BlendFactor[4], UINT* pSampleMask) override;
    void OMGetDepthStencilState(ID3D10DepthStencilState** ppDepthStencilState, UINT* pStencilRef) override;

    // Rasterizer
    void RSSetState(ID3D10RasterizerState* pRasterizerState) override;
    void RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) override;
    void RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) override;
    void RSGetState(ID3D10RasterizerState** ppRasterizerState) override;
    void RSGetViewports(UINT* NumViewports, D3D10_VIEWPORT* pViewports) override;
    void RSGetScissorRects(UINT* NumRects, D3D10_RECT* pRects) override;

    // Copies and clears
    void CopyResource(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) override;
    void CopySubresourceRegion(ID3D10Resource* pDstResource, UINT DstSubresource, UINT DstX, UINT DstY, UINT DstZ, ID3D10Resource* pSrcResource,
                               UINT SrcSubresource, const D3D10_BOX* pSrcBox) override;
    void UpdateSubresource(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch, UINT SrcDepthPitch) override;
    void ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) override;
    void ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth, UINT8 Stencil) override;
    void GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) override;

    HRESULT GetDeviceRemovedReason() override { return m_removedReason; }
    void ClearState() override;
    void Flush() override;

    // IGlowFrameMarkers
    void BeginPass(LPCSTR Name) override;
    void BeginEvent(LPCSTR Name) override;
    void EndEvent() override;
    BOOL GetStatus() override { return m_markers.On() ? TRUE : FALSE; }

    // IGlowFrameInspection
    void SetStageView(UINT View) override;
    UINT GetStageView() override;
    UINT GetStageViewCount() override;
    HRESULT ShowStageView(ID3D10RenderTargetView* pTarget, char* pCaption, UINT CaptionSize) override;
    void SetPassTiming(BOOL Enable) override;
    HRESULT GetPassTimes(BOOL Wait, UINT64* pFrame, double* pFrameMilliseconds, GlowPassTime* pTimes, UINT Capacity, UINT* pCount) override;

    // Creation
    HRESULT CreateBuffer(const D3D10_BUFFER_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Buffer** ppBuffer) override;
    HRESULT CreateTexture1D(const D3D10_TEXTURE1D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture1D** ppTexture1D) override;
    HRESULT CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture2D** ppTexture2D) override;
    HRESULT CreateTexture3D(const D3D10_TEXTURE3D_DESC* pDesc, const D3D10_SUBRESOURCE_DATA* pInitialData, ID3D10Texture3D** ppTexture3D) override;
    HRESULT CreateShaderResourceView(ID3D10Resource* pResource, const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc, ID3D10ShaderResourceView** ppSRView) override;
    HRESULT CreateRenderTargetView(ID3D10Resource* pResource, const D3D10_RENDER_TARGET_VIEW_DESC* pDesc, ID3D10RenderTargetView** ppRTView) override;
    HRESULT CreateDepthStencilView(ID3D10Resource* pResource, const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc, ID3D10DepthStencilView** ppDepthStencilView) override;
    HRESULT CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements, const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength, ID3D10InputLayout** ppInputLayout) override;
    HRESULT CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10VertexShader** ppVertexShader) override;
    HRESULT CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10GeometryShader** ppGeometryShader) override;
    HRESULT CreateGeometryShaderWithStreamOutput(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                 const D3D10_SO_DECLARATION_ENTRY* pSODeclaration, UINT NumEntries, UINT OutputStreamStride,
                                                 ID3D10GeometryShader** ppGeometryShader) override;
    HRESULT CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D10PixelShader** ppPixelShader) override;
    HRESULT CreateBlendState(const D3D10_BLEND_DESC* pBlendStateDesc, ID3D10BlendState** ppBlendState) override;
    HRESULT CreateDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* pDepthStencilDesc, ID3D10DepthStencilState** ppDepthStencilState) override;
    HRESULT CreateRasterizerState(const D3D10_RASTERIZER_DESC* pRasterizerDesc, ID3D10RasterizerState** ppRasterizerState) override;
    HRESULT CreateSamplerState(const D3D10_SAMPLER_DESC* pSamplerDesc, ID3D10SamplerState** ppSamplerState) override;
    HRESULT CreateQuery(const D3D10_QUERY_DESC* pQueryDesc, ID3D10Query** ppQuery) override;

    // For the objects of this folder.
    D3D10_DRIVER_TYPE DriverType() const { return m_driverType; }
    SDL_Window* Window() const { return m_window; }
    GlStateCache& Gl() { return m_gl; }
    ProgramCache& Programs() { return m_programs; }
    const std::wstring& Renderer() const { return m_renderer; }
    void MarkRemoved(HRESULT reason) { m_removedReason = reason; }
    // After GL state was changed outside a draw (the present blit): the next draw re-applies it.
    void MarkRasterizerDirty() { m_dirty |= kDirtyRasterizer; }
    // Makes the clears that wait for a draw (see PendingClears): all of them, or those that write
    // `resource`, before it is read or written another way.
    void MakeClearsNow();
    void MakeClearsOf(const ID3D10Resource* resource);
    // Present, after its blit: closes the open pass group and ends the frame for the markers,
    // the timer and the stage views.
    void EndFrame();
    FramebufferCache& Framebuffers() { return m_framebuffers; }
    BufferFences& DynamicBufferFences() { return m_bufferFences; }
    // A DYNAMIC buffer moved to another ring slot (or, `renamed`, to a new GL buffer): the bindings
    // it may be in are applied again at the next draw. An index buffer's slot is added to each
    // indexed draw's offset, so only a new name rebinds it.
    void NoteBufferMoved(UINT bindFlags, bool renamed) {
        if (bindFlags & D3D10_BIND_CONSTANT_BUFFER) m_dirty |= kDirtyConstantBufferRanges;
        if (bindFlags & D3D10_BIND_VERTEX_BUFFER) m_dirty |= kDirtyVertexBuffers;
        if (renamed && (bindFlags & D3D10_BIND_INDEX_BUFFER)) m_dirty |= kDirtyIndexBuffer;
    }
    // Called by objects going away, so that no cache or shadow keeps their GL names.
    void ForgetTexture(GLuint texture);
    void ForgetVertexArray(GLuint vao) { m_gl.ForgetVertexArray(vao); }
    void ForgetSampler(GLuint sampler);
    void ForgetState(DepthStencilState* state) { m_depthStencilStates.Remove(state); }
    void ForgetState(BlendState* state) { m_blendStates.Remove(state); }
    void ForgetState(RasterizerState* state) { m_rasterizerStates.Remove(state); }
    void ForgetState(SamplerState* state) { m_samplerStates.Remove(state); }
    // A misuse found in entry point `call`, for a debug device's info queue; nothing otherwise.
    void Report(D3D10_MESSAGE_ID id, const char* call, const char* format, ...) __attribute__((format(printf, 4, 5)));

private:
    enum Dirty : std::uint32_t {
        kDirtyTargets = 1u << 0,
        kDirtyBlend = 1u << 1,
        kDirtyDepthStencil = 1u << 2,
        kDirtyRasterizer = 1u << 3,
        kDirtyViewports = 1u << 4,
        kDirtyScissors = 1u << 5,
        kDirtyShaders = 1u << 6,
        kDirtyConstantBuffers = 1u << 7,
        kDirtyTextures = 1u << 8,
        kDirtyInputLayout = 1u << 9,
        kDirtyVertexBuffers = 1u << 10,
        kDirtyIndexBuffer = 1u << 11,
        kDirtyShaderBindings = 1u << 12,  // the linked stages changed: buffers and textures rebind
        kDirtyRasterizerDiscard = 1u << 13,
        kDirtyConstantBufferRanges = 1u << 14,  // a bound DYNAMIC constant buffer moved in its ring
        kDirtyAll = (1u << 15) - 1,
    };

    Device(SDL_Window* window, SDL_GLContext context, D3D10_DRIVER_TYPE driverType);
    ~Device() override;
    void InitializeGl();

    // Set and Get of one kind of a stage's slots, for every stage and kind. A view of a resource
    // bound for output is bound as null, as Direct3D does.
    template <class Ours, std::size_t N, class Iface>
    void SetSlots(ShaderStage stage, std::array<com::Ptr<Ours>, N> StageBindings::*kind, UINT start, UINT count, Iface* const* in);
    template <class Ours, std::size_t N, class Iface>
    void GetSlots(ShaderStage stage, std::array<com::Ptr<Ours>, N> StageBindings::*kind, UINT start, UINT count, Iface** out) const;
    bool IsBoundForOutput(const ID3D10Resource* resource) const;
    // Applies the dirty state for a draw; false when the draw cannot happen (no vertex shader,
    // no targets, no topology), reported on a debug device when that is a misuse.
    bool PrepareDraw();
    // Debug devices: the input layout feeds every input of the vertex stage (reported if not).
    bool VertexInputsFed();
    // Binds the current ring slots of the DYNAMIC constant buffers the stages read.
    void RebindMovingUniforms();
    // Clears (see PendingClears): one made at once in the bound framebuffer when that holds the
    // view, else left waiting, else made alone; one made in the bound framebuffer at `drawBuffer`
    // (-1: its depth-stencil); one made in a framebuffer of its own view; the waiting ones made now
    // if a bound shader resource reads them.
    void Clear(const PendingClears::Entry& clear);
    void MakeClear(const PendingClears::Entry& clear, int drawBuffer);
    void MakeClearAlone(const PendingClears::Entry& clear);
    void MakeClearsSampled();
    void BindStageResources(int stage, const GlShaderProgram* program);
    // Links the bound stages into the program pipeline; false when a placement does not compile.
    bool LinkStages();
    template <class DrawCall>
    void Submit(DrawCall&& draw);

    // A draw, while the markers are on: the markers' note and the stage views' (stage_view.cpp).
    void NoteDraw();

    SDL_Window* m_window;
    bool m_ownsWindow = false;
    SDL_GLContext m_context;
    D3D10_DRIVER_TYPE m_driverType;
    std::wstring m_renderer;
    HRESULT m_removedReason = S_OK;
    std::unique_ptr<InfoQueue> m_infoQueue;  // a debug device's; null otherwise

    GlStateCache m_gl;
    ProgramCache m_programs{m_gl};
    PipelineState m_state;
    std::uint32_t m_dirty = kDirtyAll;
    // GL_POINTS is 0, so "no topology" needs a value of its own.
    static constexpr GLenum kNoTopology = ~GLenum{0};
    GLenum m_glTopology = kNoTopology;
    GLenum m_glIndexType = GL_UNSIGNED_SHORT;
    std::uint32_t m_indexSize = 2;
    bool m_haveTargets = false;
    bool m_stagesLinked = false;
    bool m_discardRasterizer = false;
    // The uniform bindings that hold DYNAMIC buffers, as the last full bind of constant buffers
    // found them: a discard rebinds these ranges and looks at nothing else.
    struct MovingUniform {
        std::uint32_t binding = 0;
        const Buffer* buffer = nullptr;
    };
    std::array<MovingUniform, 3 * kUniformBindingsPerStage> m_movingUniforms{};
    std::uint32_t m_movingUniformCount = 0;
    const GlShaderProgram* m_vertexStage = nullptr;    // what runs in GL's vertex stage
    const GlShaderProgram* m_geometryStage = nullptr;  // null: no GL geometry shader
    const GlShaderProgram* m_streamStage = nullptr;    // the stage that streams out, if any
    GLuint m_streamProgram = 0;                        // its GL program
    std::array<GLuint, 3> m_stagePrograms{};           // the GL programs of the vertex, geometry, pixel stages
    StreamOutputCapture m_streamCapture;
    std::array<GlViewport, D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE> m_glViewports{};
    std::array<GlScissor, D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE> m_glScissors{};

    GLuint m_emptyVao = 0;
    std::uint64_t m_emptyVaoIndexStorage = ~0ull;  // what its element buffer is (Buffer::Storage)
    static constexpr GLsizeiptr kZeroBufferBytes = 65536;
    GLuint m_zeroBuffer = 0;  // 64 KiB of zeros in place of missing vertex and constant buffers
    std::uint64_t m_zeroStorage = 0;
    GLuint m_defaultSampler = 0;
    FramebufferCache m_framebuffers{m_gl};
    PendingClears m_pendingClears;
    BufferFences m_bufferFences;
    ResourceCopies m_copies{m_gl};

    FrameMarkers m_markers;
    StageViews m_stageViews;

    StateCache<DepthStencilState, D3D10_DEPTH_STENCIL_DESC> m_depthStencilStates;
    StateCache<BlendState, D3D10_BLEND_DESC> m_blendStates;
    StateCache<RasterizerState, D3D10_RASTERIZER_DESC> m_rasterizerStates;
    StateCache<SamplerState, D3D10_SAMPLER_DESC> m_samplerStates;
    PrivateDataStore m_privateData;
};

template <class Ours, std::size_t N, class Iface>
void Device::SetSlots(ShaderStage stage, std::array<com::Ptr<Ours>, N> StageBindings::*kind, UINT start, UINT count, Iface* const* in) {
    StageBindings& s = m_state.stages[static_cast<int>(stage)];
    std::array<com::Ptr<Ours>, N>& slots = s.*kind;
    UINT i = 0;
    bool changed = false;
    for (; i < count && start + i < N; ++i) {
        Ours* ours = in ? static_cast<Ours*>(in[i]) : nullptr;
        // What the slot holds already is not an output: binding it would have been refused.
        if (slots[start + i] == ours) continue;
        changed = true;
        if constexpr (std::is_same_v<Ours, ShaderResourceView>) {
            if (ours && IsBoundForOutput(ours->Resource())) {
                static constexpr D3D10_MESSAGE_ID kHazard[] = {D3D10_MESSAGE_ID_DEVICE_VSSETSHADERRESOURCES_HAZARD,
                                                               D3D10_MESSAGE_ID_DEVICE_GSSETSHADERRESOURCES_HAZARD,
                                                               D3D10_MESSAGE_ID_DEVICE_PSSETSHADERRESOURCES_HAZARD};
                static constexpr const char* kCall[] = {"VSSetShaderResources", "GSSetShaderResources", "PSSetShaderResources"};
                Report(kHazard[static_cast<int>(stage)], kCall[static_cast<int>(stage)],
                       "the resource for slot %u is still bound for output; null is bound instead.", start + i);
                ours = nullptr;
            }
        }
        slots[start + i] = ours;
    }
    if (!changed) return;
    if constexpr (std::is_same_v<Ours, ShaderResourceView>) s.resourceEnd = std::max(s.resourceEnd, start + i);
    m_dirty |= std::is_same_v<Ours, Buffer> ? kDirtyConstantBuffers : kDirtyTextures;
}

template <class Ours, std::size_t N, class Iface>
void Device::GetSlots(ShaderStage stage, std::array<com::Ptr<Ours>, N> StageBindings::*kind, UINT start, UINT count, Iface** out) const {
    const std::array<com::Ptr<Ours>, N>& slots = m_state.stages[static_cast<int>(stage)].*kind;
    for (UINT i = 0; i < count; ++i) {
        Ours* held = start + i < N ? slots[start + i].Get() : nullptr;
        if (held) held->AddRef();
        out[i] = held;
    }
}

}  // namespace d3d10
