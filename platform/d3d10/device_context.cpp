// The device's pipeline: Set/Get calls, Direct3D's input/output hazard rules, the draw-time
// application of dirty state, clears, copies and updates. Nothing here reads GL state back, except
// the copies into STAGING memory, which are read-backs by nature; nothing on the draw path
// allocates but the first draw of a new pair of linked stages (a copy from a STAGING depth-stencil
// texture converts its words in a buffer of its own). Stream output and DrawAuto live here too.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d10/default_states.h"
#include "platform/d3d10/device.h"

namespace d3d10 {
namespace {

// The null states: Direct3D's default descriptions, translated as a state object's would be.
template <class State, class Gl, class Desc>
Gl Translated(const Desc& desc) {
    Gl gl;
    State::Translate(desc, &gl);
    return gl;
}
const GlDepthStencil kDefaultDepthStencil = Translated<DepthStencilState, GlDepthStencil>(kDefaultDepthStencilDesc);
const GlBlend kDefaultBlend = Translated<BlendState, GlBlend>(kDefaultBlendDesc);
const GlRasterizer kDefaultRasterizer = Translated<RasterizerState, GlRasterizer>(kDefaultRasterizerDesc);
// Without a pixel shader Direct3D writes no colour; GL would write undefined values.
const GlBlend kNoColorWrites = [] {
    GlBlend b;
    b.writeMask.fill(0);
    return b;
}();
constexpr int kVS = static_cast<int>(ShaderStage::Vertex);
constexpr int kGS = static_cast<int>(ShaderStage::Geometry);
constexpr int kPS = static_cast<int>(ShaderStage::Pixel);

bool GeometryInputFits(GeometryPrimitive input, D3D10_PRIMITIVE_TOPOLOGY topology) {
    switch (input) {
        case GeometryPrimitive::Point: return topology == D3D10_PRIMITIVE_TOPOLOGY_POINTLIST;
        case GeometryPrimitive::Line: return topology == D3D10_PRIMITIVE_TOPOLOGY_LINELIST || topology == D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP;
        case GeometryPrimitive::Triangle:
            return topology == D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST || topology == D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
        case GeometryPrimitive::LineAdjacency:
            return topology == D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ || topology == D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ;
        case GeometryPrimitive::TriangleAdjacency:
            return topology == D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ || topology == D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ;
        case GeometryPrimitive::None: return true;
    }
    return false;
}

// The transform feedback primitive a capture of these primitives records.
GLenum CaptureMode(GeometryPrimitive primitive) {
    switch (primitive) {
        case GeometryPrimitive::Point: return GL_POINTS;
        case GeometryPrimitive::Line:
        case GeometryPrimitive::LineAdjacency: return GL_LINES;
        default: return GL_TRIANGLES;
    }
}

GeometryPrimitive PrimitiveOf(D3D10_PRIMITIVE_TOPOLOGY topology) {
    switch (topology) {
        case D3D10_PRIMITIVE_TOPOLOGY_POINTLIST: return GeometryPrimitive::Point;
        case D3D10_PRIMITIVE_TOPOLOGY_LINELIST:
        case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP:
        case D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ:
        case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ: return GeometryPrimitive::Line;
        default: return GeometryPrimitive::Triangle;
    }
}

template <class T, class I>
void Out(const com::Ptr<T>& held, I** out) {
    T* raw = held.Get();
    if (raw) raw->AddRef();
    *out = raw;
}

template <class T, class I>
T* Ours(I* iface) {
    return static_cast<T*>(iface);
}

Buffer* AsBuffer(ID3D10Resource* resource) {
    if (resource == nullptr) return nullptr;
    D3D10_RESOURCE_DIMENSION type = D3D10_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    return type == D3D10_RESOURCE_DIMENSION_BUFFER ? static_cast<Buffer*>(static_cast<ID3D10Buffer*>(resource)) : nullptr;
}

// GL keeps D24S8 as depth in the high 24 bits; DXGI has depth in the low 24 and stencil above.
void SwapDepthStencilWords(std::uint8_t* data, std::size_t size, bool toDxgi) {
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, data + i, 4);
        v = toDxgi ? (v >> 8) | (v << 24) : (v << 8) | (v >> 24);
        std::memcpy(data + i, &v, 4);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shader stages

bool Device::IsBoundForOutput(const ID3D10Resource* resource) const {
    for (const com::Ptr<RenderTargetView>& rtv : m_state.renderTargets) {
        if (rtv && rtv->Resource() == resource) return true;
    }
    for (const StreamOutputBinding& so : m_state.streamOutput) {
        if (so.buffer && static_cast<const ID3D10Resource*>(so.buffer.Get()) == resource) return true;
    }
    return m_state.depthStencil && m_state.depthStencil->Resource() == resource;
}

void Device::SetConstantBuffers(int stage, UINT start, UINT count, ID3D10Buffer* const* buffers) {
    auto& slots = m_state.stages[stage].constantBuffers;
    for (UINT i = 0; i < count && start + i < slots.size(); ++i) {
        slots[start + i] = buffers ? Ours<Buffer>(buffers[i]) : nullptr;
    }
    m_dirty |= kDirtyConstantBuffers;
}

void Device::SetShaderResources(int stage, UINT start, UINT count, ID3D10ShaderResourceView* const* views) {
    StageBindings& s = m_state.stages[stage];
    UINT i = 0;
    for (; i < count && start + i < s.resources.size(); ++i) {
        ShaderResourceView* view = views ? Ours<ShaderResourceView>(views[i]) : nullptr;
        // Direct3D binds null in place of a resource that is bound for output.
        if (view && IsBoundForOutput(view->Resource())) view = nullptr;
        s.resources[start + i] = view;
    }
    s.resourceEnd = std::max(s.resourceEnd, start + i);
    m_dirty |= kDirtyTextures;
}

void Device::SetSamplers(int stage, UINT start, UINT count, ID3D10SamplerState* const* samplers) {
    auto& slots = m_state.stages[stage].samplers;
    for (UINT i = 0; i < count && start + i < slots.size(); ++i) {
        slots[start + i] = samplers ? Ours<SamplerState>(samplers[i]) : nullptr;
    }
    m_dirty |= kDirtyTextures;
}

void Device::GetConstantBuffers(int stage, UINT start, UINT count, ID3D10Buffer** buffers) {
    const auto& slots = m_state.stages[stage].constantBuffers;
    for (UINT i = 0; i < count; ++i) {
        if (start + i < slots.size()) {
            Out(slots[start + i], &buffers[i]);
        } else {
            buffers[i] = nullptr;
        }
    }
}

void Device::GetShaderResources(int stage, UINT start, UINT count, ID3D10ShaderResourceView** views) {
    const auto& slots = m_state.stages[stage].resources;
    for (UINT i = 0; i < count; ++i) {
        if (start + i < slots.size()) {
            Out(slots[start + i], &views[i]);
        } else {
            views[i] = nullptr;
        }
    }
}

void Device::GetSamplers(int stage, UINT start, UINT count, ID3D10SamplerState** samplers) {
    const auto& slots = m_state.stages[stage].samplers;
    for (UINT i = 0; i < count; ++i) {
        if (start + i < slots.size()) {
            Out(slots[start + i], &samplers[i]);
        } else {
            samplers[i] = nullptr;
        }
    }
}

void Device::VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppConstantBuffers) {
    SetConstantBuffers(kVS, StartSlot, NumBuffers, ppConstantBuffers);
}
void Device::VSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView* const* ppShaderResourceViews) {
    SetShaderResources(kVS, StartSlot, NumViews, ppShaderResourceViews);
}
void Device::VSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState* const* ppSamplers) {
    SetSamplers(kVS, StartSlot, NumSamplers, ppSamplers);
}
void Device::PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppConstantBuffers) {
    SetConstantBuffers(kPS, StartSlot, NumBuffers, ppConstantBuffers);
}
void Device::PSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView* const* ppShaderResourceViews) {
    SetShaderResources(kPS, StartSlot, NumViews, ppShaderResourceViews);
}
void Device::PSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState* const* ppSamplers) {
    SetSamplers(kPS, StartSlot, NumSamplers, ppSamplers);
}
void Device::VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppConstantBuffers) {
    GetConstantBuffers(kVS, StartSlot, NumBuffers, ppConstantBuffers);
}
void Device::VSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) {
    GetShaderResources(kVS, StartSlot, NumViews, ppShaderResourceViews);
}
void Device::VSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState** ppSamplers) {
    GetSamplers(kVS, StartSlot, NumSamplers, ppSamplers);
}
void Device::PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppConstantBuffers) {
    GetConstantBuffers(kPS, StartSlot, NumBuffers, ppConstantBuffers);
}
void Device::PSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) {
    GetShaderResources(kPS, StartSlot, NumViews, ppShaderResourceViews);
}
void Device::PSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState** ppSamplers) {
    GetSamplers(kPS, StartSlot, NumSamplers, ppSamplers);
}

void Device::GSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppConstantBuffers) {
    SetConstantBuffers(kGS, StartSlot, NumBuffers, ppConstantBuffers);
}
void Device::GSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView* const* ppShaderResourceViews) {
    SetShaderResources(kGS, StartSlot, NumViews, ppShaderResourceViews);
}
void Device::GSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState* const* ppSamplers) {
    SetSamplers(kGS, StartSlot, NumSamplers, ppSamplers);
}
void Device::GSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppConstantBuffers) {
    GetConstantBuffers(kGS, StartSlot, NumBuffers, ppConstantBuffers);
}
void Device::GSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D10ShaderResourceView** ppShaderResourceViews) {
    GetShaderResources(kGS, StartSlot, NumViews, ppShaderResourceViews);
}
void Device::GSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D10SamplerState** ppSamplers) {
    GetSamplers(kGS, StartSlot, NumSamplers, ppSamplers);
}

void Device::VSSetShader(ID3D10VertexShader* pVertexShader) {
    m_state.vertexShader = Ours<VertexShader>(pVertexShader);
    m_dirty |= kDirtyShaders;
}
void Device::GSSetShader(ID3D10GeometryShader* pShader) {
    m_state.geometryShader = Ours<GeometryShader>(pShader);
    m_dirty |= kDirtyShaders;
}
void Device::PSSetShader(ID3D10PixelShader* pPixelShader) {
    if ((pPixelShader == nullptr) != (m_state.pixelShader == nullptr)) m_dirty |= kDirtyBlend | kDirtyRasterizerDiscard;
    m_state.pixelShader = Ours<PixelShader>(pPixelShader);
    m_dirty |= kDirtyShaders;
}
void Device::VSGetShader(ID3D10VertexShader** ppVertexShader) { Out(m_state.vertexShader, ppVertexShader); }
void Device::GSGetShader(ID3D10GeometryShader** ppGeometryShader) { Out(m_state.geometryShader, ppGeometryShader); }
void Device::PSGetShader(ID3D10PixelShader** ppPixelShader) { Out(m_state.pixelShader, ppPixelShader); }

// ---------------------------------------------------------------------------------------------
// Input assembler

void Device::IASetInputLayout(ID3D10InputLayout* pInputLayout) {
    m_state.inputLayout = Ours<InputLayout>(pInputLayout);
    m_dirty |= kDirtyInputLayout;
}

void Device::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppVertexBuffers, const UINT* pStrides, const UINT* pOffsets) {
    for (UINT i = 0; i < NumBuffers && StartSlot + i < m_state.vertexBuffers.size(); ++i) {
        VertexBufferBinding& b = m_state.vertexBuffers[StartSlot + i];
        Buffer* buffer = ppVertexBuffers ? Ours<Buffer>(ppVertexBuffers[i]) : nullptr;
        // Direct3D binds null in place of a buffer that stream output writes.
        if (buffer && IsBoundForOutput(buffer)) buffer = nullptr;
        b.buffer = buffer;
        b.stride = pStrides ? pStrides[i] : 0;
        b.offset = pOffsets ? pOffsets[i] : 0;
    }
    m_dirty |= kDirtyVertexBuffers;
}

void Device::IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) {
    GLenum type = GL_UNSIGNED_SHORT;
    std::uint32_t size = 2;
    if (pIndexBuffer && !IndexFormat(Format, &type, &size)) pIndexBuffer = nullptr;
    m_state.indexBuffer = Ours<Buffer>(pIndexBuffer);
    m_state.indexFormat = Format;
    m_state.indexOffset = Offset;
    m_glIndexType = type;
    m_indexSize = size;
    m_dirty |= kDirtyIndexBuffer;
}

void Device::IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) {
    m_state.topology = Topology;
    if (!d3d10::Topology(Topology, &m_glTopology)) m_glTopology = kNoTopology;
}

void Device::IAGetInputLayout(ID3D10InputLayout** ppInputLayout) { Out(m_state.inputLayout, ppInputLayout); }

void Device::IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppVertexBuffers, UINT* pStrides, UINT* pOffsets) {
    for (UINT i = 0; i < NumBuffers; ++i) {
        const bool inRange = StartSlot + i < m_state.vertexBuffers.size();
        const VertexBufferBinding* b = inRange ? &m_state.vertexBuffers[StartSlot + i] : nullptr;
        if (ppVertexBuffers) {
            if (b) {
                Out(b->buffer, &ppVertexBuffers[i]);
            } else {
                ppVertexBuffers[i] = nullptr;
            }
        }
        if (pStrides) pStrides[i] = b ? b->stride : 0;
        if (pOffsets) pOffsets[i] = b ? b->offset : 0;
    }
}

void Device::IAGetIndexBuffer(ID3D10Buffer** pIndexBuffer, DXGI_FORMAT* Format, UINT* Offset) {
    if (pIndexBuffer) Out(m_state.indexBuffer, pIndexBuffer);
    if (Format) *Format = m_state.indexFormat;
    if (Offset) *Offset = m_state.indexOffset;
}

void Device::IAGetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY* pTopology) {
    if (pTopology) *pTopology = m_state.topology;
}

// ---------------------------------------------------------------------------------------------
// Output merger

void Device::OMSetRenderTargets(UINT NumViews, ID3D10RenderTargetView* const* ppRenderTargetViews, ID3D10DepthStencilView* pDepthStencilView) {
    for (UINT i = 0; i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        m_state.renderTargets[i] = (i < NumViews && ppRenderTargetViews) ? Ours<RenderTargetView>(ppRenderTargetViews[i]) : nullptr;
    }
    m_state.depthStencil = Ours<DepthStencilView>(pDepthStencilView);
    // What is now an output may not stay an input.
    for (StageBindings& s : m_state.stages) {
        for (UINT slot = 0; slot < s.resourceEnd; ++slot) {
            if (s.resources[slot] && IsBoundForOutput(s.resources[slot]->Resource())) {
                s.resources[slot].Reset();
                m_dirty |= kDirtyTextures;
            }
        }
    }
    m_dirty |= kDirtyTargets;
}

void Device::OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) {
    m_state.blendState = Ours<BlendState>(pBlendState);
    for (int i = 0; i < 4; ++i) m_state.blendFactor[i] = BlendFactor ? BlendFactor[i] : 1.0f;
    m_state.sampleMask = SampleMask;
    m_dirty |= kDirtyBlend;
}

void Device::OMSetDepthStencilState(ID3D10DepthStencilState* pDepthStencilState, UINT StencilRef) {
    m_state.depthStencilState = Ours<DepthStencilState>(pDepthStencilState);
    m_state.stencilRef = StencilRef;
    m_dirty |= kDirtyDepthStencil | kDirtyRasterizerDiscard;
}

void Device::OMGetRenderTargets(UINT NumViews, ID3D10RenderTargetView** ppRenderTargetViews, ID3D10DepthStencilView** ppDepthStencilView) {
    if (ppRenderTargetViews) {
        for (UINT i = 0; i < NumViews; ++i) {
            if (i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT) {
                Out(m_state.renderTargets[i], &ppRenderTargetViews[i]);
            } else {
                ppRenderTargetViews[i] = nullptr;
            }
        }
    }
    if (ppDepthStencilView) Out(m_state.depthStencil, ppDepthStencilView);
}

void Device::OMGetBlendState(ID3D10BlendState** ppBlendState, FLOAT BlendFactor[4], UINT* pSampleMask) {
    if (ppBlendState) Out(m_state.blendState, ppBlendState);
    if (BlendFactor) std::memcpy(BlendFactor, m_state.blendFactor, sizeof(m_state.blendFactor));
    if (pSampleMask) *pSampleMask = m_state.sampleMask;
}

void Device::OMGetDepthStencilState(ID3D10DepthStencilState** ppDepthStencilState, UINT* pStencilRef) {
    if (ppDepthStencilState) Out(m_state.depthStencilState, ppDepthStencilState);
    if (pStencilRef) *pStencilRef = m_state.stencilRef;
}

// ---------------------------------------------------------------------------------------------
// Rasterizer

void Device::RSSetState(ID3D10RasterizerState* pRasterizerState) {
    m_state.rasterizerState = Ours<RasterizerState>(pRasterizerState);
    m_dirty |= kDirtyRasterizer;
}

void Device::RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) {
    const UINT n = std::min<UINT>(NumViewports, D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE);
    if (n > 0 && pViewports == nullptr) return;
    for (UINT i = 0; i < n; ++i) {
        const D3D10_VIEWPORT& v = pViewports[i];
        m_state.viewports[i] = v;
        // The upper-left clip origin makes GL's window y run downwards, as Direct3D's does.
        m_glViewports[i] = {static_cast<float>(v.TopLeftX), static_cast<float>(v.TopLeftY), static_cast<float>(v.Width),
                            static_cast<float>(v.Height), v.MinDepth, v.MaxDepth};
    }
    m_state.viewportCount = n;
    m_dirty |= kDirtyViewports;
}

void Device::RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) {
    const UINT n = std::min<UINT>(NumRects, D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE);
    if (n > 0 && pRects == nullptr) return;
    for (UINT i = 0; i < n; ++i) {
        const D3D10_RECT& r = pRects[i];
        m_state.scissors[i] = r;
        m_glScissors[i] = {r.left, r.top, std::max<GLsizei>(0, r.right - r.left), std::max<GLsizei>(0, r.bottom - r.top)};
    }
    m_state.scissorCount = n;
    m_dirty |= kDirtyScissors;
}

void Device::RSGetState(ID3D10RasterizerState** ppRasterizerState) { Out(m_state.rasterizerState, ppRasterizerState); }

void Device::RSGetViewports(UINT* NumViewports, D3D10_VIEWPORT* pViewports) {
    if (NumViewports == nullptr) return;
    if (pViewports == nullptr) {
        *NumViewports = m_state.viewportCount;
        return;
    }
    for (UINT i = 0; i < *NumViewports && i < D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE; ++i) {
        pViewports[i] = i < m_state.viewportCount ? m_state.viewports[i] : D3D10_VIEWPORT{};
    }
}

void Device::RSGetScissorRects(UINT* NumRects, D3D10_RECT* pRects) {
    if (NumRects == nullptr) return;
    if (pRects == nullptr) {
        *NumRects = m_state.scissorCount;
        return;
    }
    for (UINT i = 0; i < *NumRects && i < D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE; ++i) {
        pRects[i] = i < m_state.scissorCount ? m_state.scissors[i] : D3D10_RECT{};
    }
}

// ---------------------------------------------------------------------------------------------
// Draws

void Device::BindStageResources(int stage, const GlShaderProgram* program) {
    if (program == nullptr) return;
    const StageBindings& s = m_state.stages[stage];
    for (const ShaderCombinedSampler& cs : program->Samplers()) {
        const ShaderResourceView* view = cs.textureSlot < s.resources.size() ? s.resources[cs.textureSlot].Get() : nullptr;
        const SamplerState* sampler = cs.samplerSlot < s.samplers.size() ? s.samplers[cs.samplerSlot].Get() : nullptr;
        m_gl.BindTexture(cs.unit, view ? view->GlName() : 0);
        m_gl.BindSampler(cs.unit, sampler ? sampler->GlName() : m_defaultSampler);
    }
}

bool Device::LinkStages() {
    GeometryShader* gs = m_state.geometryShader.Get();
    const GlShaderProgram* producer = &m_state.vertexShader->Gl();
    GLuint vertexProgram = producer->Program(), geometryProgram = 0;
    m_vertexStage = producer;
    m_geometryStage = nullptr;
    m_streamStage = nullptr;
    if (gs != nullptr && gs->Gl().RunsAsVertexShader()) {
        m_vertexStage = producer = &gs->Gl();
        vertexProgram = gs->Gl().Program();
    } else if (gs != nullptr) {
        geometryProgram = gs->Gl().ProgramFor(producer);
        m_geometryStage = producer = &gs->Gl();
    }
    m_streamProgram = 0;
    if (gs != nullptr && gs->Gl().StreamsOut()) {
        m_streamStage = &gs->Gl();
        m_streamProgram = gs->Gl().RunsAsVertexShader() ? vertexProgram : geometryProgram;
    }
    const GLuint pixelProgram = m_state.pixelShader ? m_state.pixelShader->Gl().ProgramFor(producer) : 0;
    // GL resumes a capture only with the program it began with: another streaming program begins
    // anew. Draws that stream nothing leave it paused, so the binding's later draws still append.
    if (m_capturing && m_streamProgram != 0 && m_captureProgram != m_streamProgram) EndStreamOutput();
    m_gl.UseStages(m_programPipeline, vertexProgram, geometryProgram, pixelProgram);
    return vertexProgram != 0 && (gs == nullptr || gs->Gl().RunsAsVertexShader() || geometryProgram != 0) &&
           (!m_state.pixelShader || pixelProgram != 0);
}

bool Device::PrepareDraw() {
    if (!m_state.vertexShader || m_glTopology == kNoTopology || FAILED(m_removedReason)) return false;
    if (m_state.geometryShader && !GeometryInputFits(m_state.geometryShader->Gl().GeometryInput(), m_state.topology)) return false;
    if (m_dirty & kDirtyTargets) {
        const RenderTargetView* colors[D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT];
        m_haveTargets = m_state.depthStencil != nullptr;
        for (UINT i = 0; i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
            colors[i] = m_state.renderTargets[i].Get();
            m_haveTargets = m_haveTargets || colors[i] != nullptr;
        }
        if (m_haveTargets) m_gl.BindDrawFramebuffer(FramebufferFor(colors, D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT, m_state.depthStencil.Get()));
        m_dirty &= ~kDirtyTargets;
        m_dirty |= kDirtyRasterizerDiscard;
    }
    if (m_dirty & kDirtyRasterizerDiscard) {
        // Primitives that could write nothing (no target, or no pixel shader and no depth or
        // stencil to write) stop before rasterisation: a stream-output pass costs no pixels.
        // Submit turns it on for the draw alone, as GL's discard drops clears too.
        const GlDepthStencil& ds = m_state.depthStencilState ? m_state.depthStencilState->Gl() : kDefaultDepthStencil;
        const bool writesDepthStencil = m_state.depthStencil && (ds.depthTest || ds.stencilTest);
        m_discardRasterizer = !m_haveTargets || (!m_state.pixelShader && !writesDepthStencil);
    }
    if (m_dirty & kDirtyShaders) {
        m_stagesLinked = LinkStages();
        m_dirty &= ~kDirtyShaders;
        m_dirty |= kDirtyShaderBindings;
    }
    if (!m_stagesLinked) return false;
    // With no target a draw only streams out.
    if (!m_haveTargets) {
        bool streams = false;
        for (const StreamOutputBinding& so : m_state.streamOutput) streams = streams || so.buffer;
        if (m_streamStage == nullptr || !streams) return false;
    }
    if (m_dirty & kDirtyDepthStencil) {
        m_gl.ApplyDepthStencil(m_state.depthStencilState ? m_state.depthStencilState->Gl() : kDefaultDepthStencil, m_state.stencilRef);
    }
    if (m_dirty & kDirtyBlend) {
        const GlBlend& blend = !m_state.pixelShader ? kNoColorWrites : m_state.blendState ? m_state.blendState->Gl() : kDefaultBlend;
        m_gl.ApplyBlend(blend, m_state.blendFactor, m_state.sampleMask);
    }
    if (m_dirty & kDirtyRasterizer) m_gl.ApplyRasterizer(m_state.rasterizerState ? m_state.rasterizerState->Gl() : kDefaultRasterizer);
    if (m_dirty & kDirtyViewports) m_gl.ApplyViewports(m_glViewports.data(), m_state.viewportCount);
    if (m_dirty & kDirtyScissors) m_gl.ApplyScissors(m_glScissors.data(), m_state.scissorCount);

    const GlShaderProgram* programs[3] = {m_vertexStage, m_geometryStage,
                                          m_state.pixelShader ? &m_state.pixelShader->Gl() : nullptr};
    if (m_dirty & (kDirtyShaderBindings | kDirtyConstantBuffers)) {
        for (int stage = 0; stage < 3; ++stage) {
            if (programs[stage] == nullptr) continue;
            const auto& buffers = m_state.stages[stage].constantBuffers;
            for (const ShaderConstantBuffer& cb : programs[stage]->ConstantBuffers()) {
                const Buffer* b = cb.slot < buffers.size() ? buffers[cb.slot].Get() : nullptr;
                m_gl.BindUniformBuffer(UniformBinding(static_cast<ShaderStage>(stage), cb.slot), b ? b->GlName() : m_zeroBuffer);
            }
        }
    }
    if (m_dirty & (kDirtyShaderBindings | kDirtyTextures)) {
        for (int stage = 0; stage < 3; ++stage) BindStageResources(stage, programs[stage]);
    }

    const GLuint vao = m_state.inputLayout ? m_state.inputLayout->Vao() : m_emptyVao;
    m_gl.BindVertexArray(vao);
    if (m_state.inputLayout && (m_dirty & (kDirtyInputLayout | kDirtyVertexBuffers))) {
        const std::uint32_t mask = m_state.inputLayout->SlotMask();
        for (UINT slot = 0; slot < D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot) {
            if (!(mask & (1u << slot))) continue;
            const VertexBufferBinding& b = m_state.vertexBuffers[slot];
            if (b.buffer) {
                glVertexArrayVertexBuffer(vao, slot, b.buffer->GlName(), static_cast<GLintptr>(b.offset), static_cast<GLsizei>(b.stride));
            } else {
                // Stride 0 reads the same zeros for every vertex; GL would fault on no buffer at all.
                glVertexArrayVertexBuffer(vao, slot, m_zeroBuffer, 0, 0);
            }
        }
    }
    if (m_dirty & (kDirtyInputLayout | kDirtyIndexBuffer)) {
        glVertexArrayElementBuffer(vao, m_state.indexBuffer ? m_state.indexBuffer->GlName() : 0);
    }
    m_dirty = 0;
    return true;
}

bool Device::ResumeStreamOutput() {
    if (m_streamStage == nullptr) return false;
    Buffer* owner = nullptr;
    for (const StreamOutputBinding& so : m_state.streamOutput) owner = owner ? owner : so.buffer.Get();
    if (owner == nullptr) return false;
    const GeometryPrimitive written =
        m_streamStage->RunsAsVertexShader() ? PrimitiveOf(m_state.topology) : m_streamStage->GeometryOutput();
    const GLenum mode = CaptureMode(written);
    if (m_capturing && m_captureOwner == owner && m_captureMode == mode && m_captureProgram == m_streamProgram) {
        glResumeTransformFeedback();
        return true;
    }
    EndStreamOutput();
    const GLuint feedback = owner->Feedback();
    for (UINT slot = 0; slot < D3D10_SO_BUFFER_SLOT_COUNT; ++slot) {
        const StreamOutputBinding& so = m_state.streamOutput[slot];
        // GL takes whole words only, and a range that holds at least one.
        const UINT size = so.buffer && so.offset < so.buffer->Desc().ByteWidth ? (so.buffer->Desc().ByteWidth - so.offset) & ~3u : 0;
        if (size != 0) {
            glTransformFeedbackBufferRange(feedback, slot, so.buffer->GlName(), so.offset, size);
        } else if (m_streamStage->StreamStrides()[slot] != 0) {
            // Direct3D drops what goes to a slot with no buffer; GL wants somewhere to write it.
            if (m_discardBuffer == 0) {
                glCreateBuffers(1, &m_discardBuffer);
                glNamedBufferStorage(m_discardBuffer, 65536, nullptr, 0);
            }
            glTransformFeedbackBufferBase(feedback, slot, m_discardBuffer);
        } else {
            glTransformFeedbackBufferBase(feedback, slot, 0);
        }
    }
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
    glBeginTransformFeedback(mode);
    m_capturing = true;
    m_captureOwner = owner;
    m_captureMode = mode;
    m_captureProgram = m_streamProgram;
    return true;
}

void Device::EndStreamOutput() {
    if (!m_capturing) return;
    glEndTransformFeedback();
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    m_captureOwner->SetHasCapture(true);
    m_capturing = false;
    m_captureOwner = nullptr;
    m_captureProgram = 0;
}

template <class DrawCall>
void Device::Submit(DrawCall&& draw) {
    const bool capturing = ResumeStreamOutput();
    if (m_discardRasterizer) m_gl.SetRasterizerDiscard(true);
    draw();
    if (m_discardRasterizer) m_gl.SetRasterizerDiscard(false);
    if (capturing) glPauseTransformFeedback();
}

void Device::Draw(UINT VertexCount, UINT StartVertexLocation) {
    DrawInstanced(VertexCount, 1, StartVertexLocation, 0);
}

void Device::DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) {
    DrawIndexedInstanced(IndexCount, 1, StartIndexLocation, BaseVertexLocation, 0);
}

void Device::DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) {
    if (VertexCountPerInstance == 0 || InstanceCount == 0 || !PrepareDraw()) return;
    if (m_markersOn) NoteDraw();
    Submit([&] {
        if (InstanceCount == 1 && StartInstanceLocation == 0) {
            glDrawArrays(m_glTopology, static_cast<GLint>(StartVertexLocation), static_cast<GLsizei>(VertexCountPerInstance));
        } else {
            glDrawArraysInstancedBaseInstance(m_glTopology, static_cast<GLint>(StartVertexLocation), static_cast<GLsizei>(VertexCountPerInstance),
                                              static_cast<GLsizei>(InstanceCount), StartInstanceLocation);
        }
    });
}

void Device::DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation,
                                  UINT StartInstanceLocation) {
    if (IndexCountPerInstance == 0 || InstanceCount == 0 || !m_state.indexBuffer || !PrepareDraw()) return;
    if (m_markersOn) NoteDraw();
    const std::uintptr_t offset = m_state.indexOffset + static_cast<std::uintptr_t>(StartIndexLocation) * m_indexSize;
    Submit([&] {
        if (InstanceCount == 1 && StartInstanceLocation == 0) {
            glDrawElementsBaseVertex(m_glTopology, static_cast<GLsizei>(IndexCountPerInstance), m_glIndexType,
                                     reinterpret_cast<const void*>(offset), BaseVertexLocation);
        } else {
            glDrawElementsInstancedBaseVertexBaseInstance(m_glTopology, static_cast<GLsizei>(IndexCountPerInstance), m_glIndexType,
                                                          reinterpret_cast<const void*>(offset), static_cast<GLsizei>(InstanceCount),
                                                          BaseVertexLocation, StartInstanceLocation);
        }
    });
}

void Device::DrawAuto() {
    Buffer* source = m_state.vertexBuffers[0].buffer.Get();
    // Only a finished capture has a count; one still bound for output is not an input (see IASetVertexBuffers).
    if (source == nullptr || !source->HasCapture() || !PrepareDraw()) return;
    if (m_markersOn) NoteDraw();
    Submit([&] { glDrawTransformFeedback(m_glTopology, source->Feedback()); });
}

// ---------------------------------------------------------------------------------------------
// Stream output

void Device::SOSetTargets(UINT NumBuffers, ID3D10Buffer* const* ppSOTargets, const UINT* pOffsets) {
    EndStreamOutput();
    for (UINT i = 0; i < D3D10_SO_BUFFER_SLOT_COUNT; ++i) {
        Buffer* buffer = i < NumBuffers && ppSOTargets ? Ours<Buffer>(ppSOTargets[i]) : nullptr;
        if (buffer && !(buffer->Desc().BindFlags & D3D10_BIND_STREAM_OUTPUT)) buffer = nullptr;
        const UINT offset = pOffsets && i < NumBuffers && pOffsets[i] != ~0u ? pOffsets[i] & ~3u : 0;
        m_state.streamOutput[i] = {buffer, offset};
        if (buffer == nullptr) continue;
        // What is now an output may not stay an input.
        buffer->SetHasCapture(false);
        for (VertexBufferBinding& vb : m_state.vertexBuffers) {
            if (vb.buffer.Get() == buffer) {
                vb.buffer.Reset();
                m_dirty |= kDirtyVertexBuffers;
            }
        }
    }
}

void Device::SOGetTargets(UINT NumBuffers, ID3D10Buffer** ppSOTargets, UINT* pOffsets) {
    for (UINT i = 0; i < NumBuffers; ++i) {
        const bool inRange = i < D3D10_SO_BUFFER_SLOT_COUNT;
        if (ppSOTargets) {
            if (inRange) {
                Out(m_state.streamOutput[i].buffer, &ppSOTargets[i]);
            } else {
                ppSOTargets[i] = nullptr;
            }
        }
        if (pOffsets) pOffsets[i] = inRange ? m_state.streamOutput[i].offset : 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Clears, copies, updates


void Device::ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) {
    if (pRenderTargetView == nullptr || ColorRGBA == nullptr) return;
    const RenderTargetView* view = Ours<RenderTargetView>(pRenderTargetView);
    if (m_markersOn) NoteClear(view->Resource());
    // A view that the bound framebuffer holds is cleared there: each change of framebuffer costs
    // GL a revalidation at the next clear or draw.
    const FramebufferKey* bound = nullptr;
    for (const FramebufferEntry& e : m_framebuffers) bound = e.fbo == m_gl.DrawFramebuffer() ? &e.key : bound;
    if (bound != nullptr) {
        for (std::uint32_t i = 0; i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
            if (bound->color[i] != view->Texture().GlName() || bound->colorLevel[i] != view->Level()) continue;
            m_gl.PrepareColorClear(i);
            glClearBufferfv(GL_COLOR, static_cast<GLint>(i), ColorRGBA);
            m_dirty |= kDirtyBlend | kDirtyRasterizer;
            return;
        }
    }
    const GLuint fbo = FramebufferFor(&view, 1, nullptr);
    m_gl.PrepareColorClear(0);
    // Through the draw binding: GL implements a named clear of another framebuffer as a query and
    // two binds of its own, which cost more than the clear itself once the rasteriser is idle.
    m_gl.BindDrawFramebuffer(fbo);
    glClearBufferfv(GL_COLOR, 0, ColorRGBA);
    m_dirty |= kDirtyBlend | kDirtyRasterizer | kDirtyTargets;
}

void Device::ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth, UINT8 Stencil) {
    if (pDepthStencilView == nullptr) return;
    const DepthStencilView* view = Ours<DepthStencilView>(pDepthStencilView);
    if (m_markersOn) NoteClear(view->Resource());
    const bool depth = (ClearFlags & D3D10_CLEAR_DEPTH) != 0;
    const bool stencil = (ClearFlags & D3D10_CLEAR_STENCIL) != 0 && view->HasStencil();
    if (!depth && !stencil) return;
    const FramebufferKey* bound = nullptr;
    for (const FramebufferEntry& e : m_framebuffers) bound = e.fbo == m_gl.DrawFramebuffer() ? &e.key : bound;
    if (bound == nullptr || bound->depth != view->Texture().GlName() || bound->depthLevel != view->Level()) {
        m_gl.BindDrawFramebuffer(FramebufferFor(nullptr, 0, view));
        m_dirty |= kDirtyTargets;
    }
    m_gl.PrepareDepthStencilClear(depth, stencil);
    const GLint s = Stencil;
    if (depth && stencil) {
        glClearBufferfi(GL_DEPTH_STENCIL, 0, Depth, s);
    } else if (depth) {
        glClearBufferfv(GL_DEPTH, 0, &Depth);
    } else {
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
    m_dirty |= kDirtyDepthStencil | kDirtyRasterizer;
}

void Device::CopyResource(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) {
    if (pDstResource == nullptr || pSrcResource == nullptr || pDstResource == pSrcResource) return;
    Texture2D* dt = AsTexture2D(pDstResource);
    Texture2D* st = AsTexture2D(pSrcResource);
    if (dt && st) {
        const D3D10_TEXTURE2D_DESC& d = dt->Desc();
        const D3D10_TEXTURE2D_DESC& s = st->Desc();
        if (d.Width != s.Width || d.Height != s.Height || d.MipLevels != s.MipLevels || d.Format != s.Format) return;
        const TextureFormatInfo& f = dt->Format();
        const bool d24s8 = f.format == DXGI_FORMAT_D24_UNORM_S8_UINT;
        for (UINT mip = 0; mip < d.MipLevels; ++mip) {
            const GLint level = static_cast<GLint>(mip);
            if (dt->IsStaging() && st->IsStaging()) {
                std::memcpy(dt->StagingMip(mip), st->StagingMip(mip), dt->StagingMipSize(mip));
            } else if (dt->IsStaging()) {
                const auto size = static_cast<GLsizei>(dt->StagingMipSize(mip));
                if (f.compressed) {
                    glGetCompressedTextureImage(st->GlName(), level, size, dt->StagingMip(mip));
                } else {
                    glGetTextureImage(st->GlName(), level, f.uploadFormat, f.uploadType, size, dt->StagingMip(mip));
                }
                if (d24s8) SwapDepthStencilWords(dt->StagingMip(mip), dt->StagingMipSize(mip), true);
            } else if (st->IsStaging()) {
                if (d24s8) {
                    std::vector<std::uint8_t> words(st->StagingMip(mip), st->StagingMip(mip) + st->StagingMipSize(mip));
                    SwapDepthStencilWords(words.data(), words.size(), false);
                    dt->Upload(mip, words.data(), 0);
                } else {
                    dt->Upload(mip, st->StagingMip(mip), 0);
                }
            } else {
                glCopyImageSubData(st->GlName(), GL_TEXTURE_2D, level, 0, 0, 0, dt->GlName(), GL_TEXTURE_2D, level, 0, 0, 0,
                                   static_cast<GLsizei>(dt->MipWidth(mip)), static_cast<GLsizei>(dt->MipHeight(mip)), 1);
            }
        }
        return;
    }
    Buffer* db = AsBuffer(pDstResource);
    Buffer* sb = AsBuffer(pSrcResource);
    if (db == nullptr || sb == nullptr || db->Desc().ByteWidth != sb->Desc().ByteWidth) return;
    const UINT size = db->Desc().ByteWidth;
    m_gl.ForgetBufferContents(db->GlName());
    if (db->IsStaging() && sb->IsStaging()) {
        std::memcpy(db->Staging().data(), sb->Staging().data(), size);
    } else if (db->IsStaging()) {
        glGetNamedBufferSubData(sb->GlName(), 0, size, db->Staging().data());
    } else if (sb->IsStaging()) {
        glNamedBufferSubData(db->GlName(), 0, size, sb->Staging().data());
    } else {
        glCopyNamedBufferSubData(sb->GlName(), db->GlName(), 0, 0, size);
    }
}

void Device::UpdateSubresource(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                               UINT SrcDepthPitch) {
    (void)SrcDepthPitch;
    if (pDstResource == nullptr || pSrcData == nullptr) return;
    if (Buffer* b = AsBuffer(pDstResource)) {
        const UINT size = b->Desc().ByteWidth;
        const UINT left = pDstBox ? pDstBox->left : 0;
        const UINT right = pDstBox ? pDstBox->right : size;
        if (DstSubresource != 0 || left >= right || right > size || b->Desc().Usage != D3D10_USAGE_DEFAULT) return;
        m_gl.UpdateBuffer(b->GlName(), size, left, right - left, pSrcData);
        return;
    }
    Texture2D* t = AsTexture2D(pDstResource);
    if (t == nullptr || t->Desc().Usage != D3D10_USAGE_DEFAULT || DstSubresource >= t->Desc().MipLevels) return;
    const UINT mip = DstSubresource;
    if (pDstBox == nullptr) {
        t->Upload(mip, pSrcData, SrcRowPitch);
        return;
    }
    const TextureFormatInfo& f = t->Format();
    const D3D10_BOX& box = *pDstBox;
    if (box.left >= box.right || box.top >= box.bottom || box.right > t->MipWidth(mip) || box.bottom > t->MipHeight(mip)) return;
    const auto w = static_cast<GLsizei>(box.right - box.left);
    const auto h = static_cast<GLsizei>(box.bottom - box.top);
    if (f.compressed) {
        const UINT row = RowPitch(f, static_cast<UINT>(w));
        const UINT rows = RowCount(f, static_cast<UINT>(h));
        if (SrcRowPitch != 0 && SrcRowPitch != row) return;
        glCompressedTextureSubImage2D(t->GlName(), static_cast<GLint>(mip), static_cast<GLint>(box.left), static_cast<GLint>(box.top), w, h,
                                      f.internalFormat, static_cast<GLsizei>(row * rows), pSrcData);
        return;
    }
    const UINT pitch = SrcRowPitch ? SrcRowPitch : static_cast<UINT>(w) * f.bytes;
    if (pitch % f.bytes != 0) return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / f.bytes));
    glTextureSubImage2D(t->GlName(), static_cast<GLint>(mip), static_cast<GLint>(box.left), static_cast<GLint>(box.top), w, h, f.uploadFormat,
                        f.uploadType, pSrcData);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Device::GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) {
    if (pShaderResourceView == nullptr) return;
    const ShaderResourceView* view = Ours<ShaderResourceView>(pShaderResourceView);
    if (view->Texture().Format().compressed) return;
    glGenerateTextureMipmap(view->GlName());
}

void Device::ClearState() {
    EndStreamOutput();
    m_state = PipelineState{};
    m_glTopology = kNoTopology;
    m_haveTargets = false;
    m_dirty = kDirtyAll;
}

void Device::Flush() { glFlush(); }

}  // namespace d3d10
