// The device's pipeline: Set/Get calls, Direct3D's input/output hazard rules, the draw-time
// application of dirty state, draws, clears, and the forwarding of copies and updates to
// resource_copies.cpp. Nothing here reads GL state back. The draw path allocates only when it meets
// something new: the first draw of a new pair of linked stages links a program, and the first bind
// of a new set of targets makes a framebuffer (a framebuffer-cache miss).
// Where a draw or a bind refuses misuse, it says so to a debug device's info queue (Report).
#include <algorithm>
#include <cstring>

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
    // A write mask of 0 for every target lets PrepareDraw hand this to ApplyBlend like any other
    // blend state, so a draw without a pixel shader needs no separate path.
    GlBlend b;
    b.writeMask.fill(0);
    return b;
}();

// Tests a geometry shader's input primitive against the topology as Direct3D names it, before any
// GL translation. Lists and strips count alike: a Line shader accepts LINELIST and LINESTRIP but
// not LINELIST_ADJ. None makes no demand on the topology.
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
    // Reached only by a value outside the enumerators above, which then fits no topology and makes
    // PrepareDraw skip the draw.
    return false;
}

// Hands a held object to the caller the COM way: the added reference is the caller's to release,
// and an empty slot is written as null. `out` itself is written without a test, so a getter whose
// out pointer is optional must check it before calling.
template <class T, class I>
void Out(const com::Ptr<T>& held, I** out) {
    T* raw = held.Get();
    if (raw) raw->AddRef();
    *out = raw;
}

// Turns an interface pointer into this layer's own class without a runtime check, so the object
// must be one that this layer made. Null stays null, which lets the setters compare and store the
// result without a special case.
template <class T, class I>
T* Ours(I* iface) {
    return static_cast<T*>(iface);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shader stages

bool Device::IsBoundForOutput(const ID3D10Resource* resource) const {
    // The comparison is by whole resource, not by view: a shader view of mip 1 counts as bound for
    // output while mip 0 of the same texture is a render target. Callers that are about to change
    // the outputs must store the new ones before asking.
    for (const com::Ptr<RenderTargetView>& rtv : m_state.renderTargets) {
        if (rtv && rtv->Resource() == resource) return true;
    }
    for (const StreamOutputBinding& so : m_state.streamOutput) {
        if (so.buffer && static_cast<const ID3D10Resource*>(so.buffer.Get()) == resource) return true;
    }
    return m_state.depthStencil && m_state.depthStencil->Resource() == resource;
}

// A setter that binds what is bound already leaves the state clean: effects and frameworks set a
// pass's whole state at every apply, and most of it is what the pass before left.
void Device::VSSetShader(ID3D10VertexShader* pVertexShader) {
    // The comparison is by object identity, so two shader objects made from the same bytecode
    // still count as a change and cause a relink at the next draw.
    if (m_state.vertexShader == Ours<VertexShader>(pVertexShader)) return;
    m_state.vertexShader = Ours<VertexShader>(pVertexShader);
    m_dirty |= kDirtyShaders;
}
void Device::GSSetShader(ID3D10GeometryShader* pShader) {
    if (m_state.geometryShader == Ours<GeometryShader>(pShader)) return;
    m_state.geometryShader = Ours<GeometryShader>(pShader);
    m_dirty |= kDirtyShaders;
}
void Device::PSSetShader(ID3D10PixelShader* pPixelShader) {
    if (m_state.pixelShader == Ours<PixelShader>(pPixelShader)) return;
    // Going from no pixel shader to one, or back, also changes two derived states: PrepareDraw
    // swaps in kNoColorWrites when there is none, and the rasterizer discard depends on it.
    // Replacing one shader by another changes neither. The test must come before the new shader is
    // stored, as it needs the old one.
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
    if (m_state.inputLayout == Ours<InputLayout>(pInputLayout)) return;
    m_state.inputLayout = Ours<InputLayout>(pInputLayout);
    m_dirty |= kDirtyInputLayout;
}

void Device::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer* const* ppVertexBuffers, const UINT* pStrides, const UINT* pOffsets) {
    bool changed = false;
    // Slots past the last one are ignored rather than wrapped or reported. A null array, of
    // buffers, strides or offsets, stands for null or 0 in every slot of the range.
    for (UINT i = 0; i < NumBuffers && StartSlot + i < m_state.vertexBuffers.size(); ++i) {
        VertexBufferBinding& b = m_state.vertexBuffers[StartSlot + i];
        Buffer* buffer = ppVertexBuffers ? Ours<Buffer>(ppVertexBuffers[i]) : nullptr;
        const UINT stride = pStrides ? pStrides[i] : 0, offset = pOffsets ? pOffsets[i] : 0;
        // A buffer that was refused earlier is not what the slot holds, so setting it again gets
        // past this line and is tested and reported again. Once it is no longer an output, the
        // same call binds it.
        if (b.buffer == buffer && b.stride == stride && b.offset == offset) continue;
        changed = true;
        // Direct3D binds null in place of a buffer that stream output writes.
        if (buffer && IsBoundForOutput(buffer)) {
            Report(D3D10_MESSAGE_ID_DEVICE_IASETVERTEXBUFFERS_HAZARD, "IASetVertexBuffers",
                   "the buffer for slot %u is still bound for stream output; null is bound instead.", StartSlot + i);
            buffer = nullptr;
        }
        b.buffer = buffer;
        b.stride = stride;
        b.offset = offset;
    }
    if (changed) m_dirty |= kDirtyVertexBuffers;
}

void Device::IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) {
    GLenum type = GL_UNSIGNED_SHORT;
    std::uint32_t size = 2;
    // The format is looked at only when there is a buffer: unbinding with null is valid under any
    // format. A refused format drops the buffer but still stores Format and Offset, so
    // IAGetIndexBuffer returns them beside a null buffer.
    if (pIndexBuffer && !IndexFormat(Format, &type, &size)) {
        Report(D3D10_MESSAGE_ID_DEVICE_IASETINDEXBUFFER_FORMAT_INVALID, "IASetIndexBuffer",
               "format %u is neither DXGI_FORMAT_R16_UINT nor DXGI_FORMAT_R32_UINT; no index buffer is bound.", static_cast<unsigned>(Format));
        pIndexBuffer = nullptr;
    }
    if (m_state.indexBuffer == Ours<Buffer>(pIndexBuffer) && m_state.indexFormat == Format && m_state.indexOffset == Offset) return;
    m_state.indexBuffer = Ours<Buffer>(pIndexBuffer);
    m_state.indexFormat = Format;
    m_state.indexOffset = Offset;
    // The GL type and the index size are kept together with the binding, since
    // DrawIndexedInstanced needs both for each call: the type for GL, the size to turn
    // StartIndexLocation into bytes.
    m_glIndexType = type;
    m_indexSize = size;
    m_dirty |= kDirtyIndexBuffer;
}

void Device::IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) {
    m_state.topology = Topology;
    // The namespace is spelled out because the parameter hides the function of the same name. No
    // dirty bit is set: the draws pass m_glTopology straight to GL, and PrepareDraw compares it
    // with kNoTopology every time.
    if (!d3d10::Topology(Topology, &m_glTopology)) {
        m_glTopology = kNoTopology;
        if (Topology == D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED) {
            Report(D3D10_MESSAGE_ID_DEVICE_IASETPRIMITIVETOPOLOGY_TOPOLOGY_UNDEFINED, "IASetPrimitiveTopology",
                   "the topology is D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED; draws are skipped until another is set.");
        } else {
            Report(D3D10_MESSAGE_ID_DEVICE_IASETPRIMITIVETOPOLOGY_TOPOLOGY_UNRECOGNIZED, "IASetPrimitiveTopology",
                   "topology %u is not a D3D10_PRIMITIVE_TOPOLOGY; draws are skipped until another is set.", static_cast<unsigned>(Topology));
        }
    }
}

void Device::IAGetInputLayout(ID3D10InputLayout** ppInputLayout) { Out(m_state.inputLayout, ppInputLayout); }

void Device::IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D10Buffer** ppVertexBuffers, UINT* pStrides, UINT* pOffsets) {
    for (UINT i = 0; i < NumBuffers; ++i) {
        // Slots out of range are answered too, with a null buffer, stride 0 and offset 0, so the
        // caller's arrays are filled for all of NumBuffers.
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
    // The depth-stencil view is compared here but stored only after the early return. The call
    // replaces the whole set: with two targets bound, a call with NumViews 1 empties slot 1, and
    // that alone counts as a change.
    bool changed = !(m_state.depthStencil == Ours<DepthStencilView>(pDepthStencilView));
    for (UINT i = 0; i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        RenderTargetView* view = (i < NumViews && ppRenderTargetViews) ? Ours<RenderTargetView>(ppRenderTargetViews[i]) : nullptr;
        if (m_state.renderTargets[i] == view) continue;
        m_state.renderTargets[i] = view;
        changed = true;
    }
    // The same outputs again: nothing bound as an input can be one of them (binding it would have
    // been refused), and the framebuffer stays.
    if (!changed) return;
    m_state.depthStencil = Ours<DepthStencilView>(pDepthStencilView);
    // What is now an output may not stay an input.
    for (StageBindings& s : m_state.stages) {
        // resourceEnd is one past the highest slot that SetSlots has touched, so the search stops
        // there and not at the full slot count. The new targets are already stored at this point,
        // which is what lets IsBoundForOutput find the conflicts.
        for (UINT slot = 0; slot < s.resourceEnd; ++slot) {
            if (s.resources[slot] && IsBoundForOutput(s.resources[slot]->Resource())) {
                Report(D3D10_MESSAGE_ID_DEVICE_OMSETRENDERTARGETS_HAZARD, "OMSetRenderTargets",
                       "a target is still bound as shader resource %u of stage %d; that slot is emptied.", slot, static_cast<int>(&s - m_state.stages));
                s.resources[slot].Reset();
                m_dirty |= kDirtyTextures;
            }
        }
    }
    m_dirty |= kDirtyTargets;
}

void Device::OMSetBlendState(ID3D10BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) {
    // State and mask are compared before anything is written. The factors are then compared and
    // stored in one loop, which must run to its end even after a difference, or the later factors
    // would keep their old values. A null BlendFactor means 1 for all four.
    bool same = m_state.blendState == Ours<BlendState>(pBlendState) && m_state.sampleMask == SampleMask;
    for (int i = 0; i < 4; ++i) {
        const float f = BlendFactor ? BlendFactor[i] : 1.0f;
        // Comparing bytes treats a NaN factor as equal to itself, so repeating it does not dirty
        // the state each time; 0.0 and -0.0 count as different, which costs one extra apply.
        same = same && std::memcmp(&f, &m_state.blendFactor[i], sizeof f) == 0;
        m_state.blendFactor[i] = f;
    }
    if (same) return;
    m_state.blendState = Ours<BlendState>(pBlendState);
    m_state.sampleMask = SampleMask;
    m_dirty |= kDirtyBlend;
}

void Device::OMSetDepthStencilState(ID3D10DepthStencilState* pDepthStencilState, UINT StencilRef) {
    if (m_state.depthStencilState == Ours<DepthStencilState>(pDepthStencilState) && m_state.stencilRef == StencilRef) return;
    m_state.depthStencilState = Ours<DepthStencilState>(pDepthStencilState);
    m_state.stencilRef = StencilRef;
    // Whether the depth or stencil test is on helps decide if a draw without a pixel shader can
    // write anything, so the discard has to be worked out again as well.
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
    if (m_state.rasterizerState == Ours<RasterizerState>(pRasterizerState)) return;
    m_state.rasterizerState = Ours<RasterizerState>(pRasterizerState);
    m_dirty |= kDirtyRasterizer;
}

void Device::RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) {
    // A count above the pipeline's limit is cut to it before the caller's array is read. A count
    // of 0 is valid and leaves no viewports; a null array with a count above 0 changes nothing.
    const UINT n = std::min<UINT>(NumViewports, D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE);
    if (n > 0 && pViewports == nullptr) return;
    if (n == m_state.viewportCount && std::memcmp(m_state.viewports.data(), pViewports, n * sizeof(D3D10_VIEWPORT)) == 0) return;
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
        // GL takes a corner and a size where Direct3D takes two corners, and refuses a negative
        // size. An inverted rectangle becomes an empty one: left 50 and right 20 give width 0, not
        // -30. The original rectangle is kept apart for RSGetScissorRects.
        m_glScissors[i] = {r.left, r.top, std::max<GLsizei>(0, r.right - r.left), std::max<GLsizei>(0, r.bottom - r.top)};
    }
    m_state.scissorCount = n;
    m_dirty |= kDirtyScissors;
}

void Device::RSGetState(ID3D10RasterizerState** ppRasterizerState) { Out(m_state.rasterizerState, ppRasterizerState); }

void Device::RSGetViewports(UINT* NumViewports, D3D10_VIEWPORT* pViewports) {
    if (NumViewports == nullptr) return;
    // Without an array the call only asks how many viewports are set.
    if (pViewports == nullptr) {
        *NumViewports = m_state.viewportCount;
        return;
    }
    for (UINT i = 0; i < *NumViewports && i < D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE; ++i) {
        // The caller's count decides how much is filled, up to the pipeline's limit. With 1
        // viewport set and a count of 3, entry 0 is the real one and entries 1 and 2 are zeroed;
        // the count itself is left alone.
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
        // The shader's metadata gives the slot numbers, so they are checked against the arrays; a
        // slot out of range reads as empty.
        const ShaderResourceView* view = cs.textureSlot < s.resources.size() ? s.resources[cs.textureSlot].Get() : nullptr;
        const SamplerState* sampler = cs.samplerSlot < s.samplers.size() ? s.samplers[cs.samplerSlot].Get() : nullptr;
        // Binding 0 for an empty slot matters as much as binding a view: without it the unit would
        // keep the texture of an earlier draw and the shader would sample that.
        m_gl.BindTexture(cs.unit, view ? view->GlName() : 0);
        // GL calls an integer texture incomplete under a linear filter, so its unit gets sampler 0
        // and the texture's own parameters apply. Other units, empty ones included, get the bound
        // sampler or, without one, the default sampler.
        m_gl.BindSampler(cs.unit, view && view->Integer() ? 0 : sampler ? sampler->GlName() : m_defaultSampler);
    }
}

// Needs a bound vertex shader, which PrepareDraw has checked. `producer` follows the last stage
// before the one being linked, because a later stage's program is chosen to match the outputs that
// feed it; the stages must therefore be resolved in the order vertex, geometry, pixel.
bool Device::LinkStages() {
    GeometryShader* gs = m_state.geometryShader.Get();
    const GlShaderProgram* producer = &m_state.vertexShader->Gl();
    GLuint vertexProgram = producer->Program(), geometryProgram = 0;
    m_vertexStage = producer;
    m_geometryStage = nullptr;
    m_streamStage = nullptr;
    // Such an object takes the vertex stage itself: its program replaces that of the bound vertex
    // shader and the pipeline gets no geometry program. From here on the stage's inputs and
    // constant buffers are those of this program, still read from the vertex stage's slots.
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
        // The capture needs the program that really writes the stream, which sits in the vertex or
        // the geometry position depending on how the shader runs.
        m_streamProgram = gs->Gl().RunsAsVertexShader() ? vertexProgram : geometryProgram;
    }
    // Compiled against the geometry shader when there is one, else against whatever runs in the
    // vertex stage, so one pixel shader can have a different program for each producer. Having no
    // pixel shader is not a failure and gives 0.
    const GLuint pixelProgram = m_state.pixelShader ? m_state.pixelShader->Gl().ProgramFor(producer) : 0;
    m_streamCapture.Relinked(m_streamProgram);
    if (vertexProgram != 0) m_gl.BindProgramPipeline(m_programs.Pipeline(vertexProgram, geometryProgram, pixelProgram));
    m_stagePrograms = {vertexProgram, geometryProgram, pixelProgram};
    // A program of 0 means failure only for a stage that is really there. With vertex 5, no
    // geometry shader and no pixel shader the result is true; with a pixel shader bound whose
    // program came out as 0 it is false.
    return vertexProgram != 0 && (gs == nullptr || gs->Gl().RunsAsVertexShader() || geometryProgram != 0) &&
           (!m_state.pixelShader || pixelProgram != 0);
}

// The order matters. Targets come first because the clears made in them change masks that the
// later steps restore; stages are linked before their buffers and textures are bound, as only the
// linked programs say which slots are read. A false return leaves the bits of unapplied state set,
// so the next draw tries them again.
bool Device::PrepareDraw() {
    if (!m_state.vertexShader) {
        Report(D3D10_MESSAGE_ID_DEVICE_DRAW_VERTEX_SHADER_NOT_SET, "Draw", "a vertex shader is always required when drawing, but none is bound; the draw is skipped.");
        return false;
    }
    if (m_glTopology == kNoTopology) {
        Report(D3D10_MESSAGE_ID_DEVICE_DRAW_INVALID_PRIMITIVETOPOLOGY, "Draw", "no primitive topology is set; the draw is skipped.");
        return false;
    }
    // Once the device is marked as removed, draws are skipped without a report.
    if (FAILED(m_removedReason)) return false;
    if (m_state.geometryShader && !GeometryInputFits(m_state.geometryShader->Gl().GeometryInput(), m_state.topology)) {
        Report(D3D10_MESSAGE_ID_DEVICE_DRAW_GS_INPUT_PRIMITIVE_MISMATCH, "Draw",
               "the geometry shader's input primitive does not fit primitive topology %u; the draw is skipped.", static_cast<unsigned>(m_state.topology));
        return false;
    }
    // A draw after nothing but discards of bound constant buffers (a program streaming its objects'
    // constants): the targets, stages and vertex array are as the last draw left them, and its
    // checks held.
    if (!m_pendingClears.Empty()) MakeClearsSampled();
    // MakeClearsSampled may have bound other framebuffers and dirtied the targets, so it has to
    // run before this test. A draw without targets never takes this way, because its stream-output
    // check further down must be made each time.
    if ((m_dirty & ~kDirtyConstantBufferRanges) == 0 && m_stagesLinked && m_haveTargets && m_pendingClears.Empty()) {
        RebindMovingUniforms();
        m_dirty = 0;
        return true;
    }
    if (m_dirty & kDirtyTargets) {
        const RenderTargetView* colors[D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT];
        // A depth-stencil view alone is enough for a target, as in a shadow pass. With neither
        // colour nor depth the framebuffer binding is left as it is and the draw can only stream
        // out.
        m_haveTargets = m_state.depthStencil != nullptr;
        for (UINT i = 0; i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
            colors[i] = m_state.renderTargets[i].Get();
            m_haveTargets = m_haveTargets || colors[i] != nullptr;
        }
        if (m_haveTargets) {
            const FramebufferCache::Key key = FramebufferCache::KeyOf(colors, D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT, m_state.depthStencil.Get());
            m_framebuffers.Bind(key);
            // The clears that waited for this framebuffer, made in it; their state changes are
            // undone below with the rest.
            m_pendingClears.TakeAttached(key, [&](const PendingClears::Entry& clear, int drawBuffer) { MakeClear(clear, drawBuffer); });
        }
        m_dirty &= ~kDirtyTargets;
        // The discard depends on m_haveTargets and on the depth-stencil view, both of which may
        // just have changed. Setting the bit here spares each setter of targets from doing it.
        m_dirty |= kDirtyRasterizerDiscard;
    }
    if (m_dirty & kDirtyRasterizerDiscard) {
        // Primitives that could write nothing (no target, or no pixel shader and no depth or
        // stencil to write) stop before rasterisation: a stream-output pass costs no pixels.
        // Submit turns it on for the draw alone, as GL's discard drops clears too.
        const GlDepthStencil& ds = m_state.depthStencilState ? m_state.depthStencilState->Gl() : kDefaultDepthStencil;
        // The test needs a view as well as a state: the default state's depth test counts for
        // nothing when no depth-stencil view is bound. A state with both tests off leaves depth
        // and stencil unwritten in GL.
        const bool writesDepthStencil = m_state.depthStencil && (ds.depthTest || ds.stencilTest);
        m_discardRasterizer = !m_haveTargets || (!m_state.pixelShader && !writesDepthStencil);
    }
    if (m_dirty & kDirtyShaders) {
        m_stagesLinked = LinkStages();
        m_dirty &= ~kDirtyShaders;
        // Set even when linking failed: the bit then waits until a later relink succeeds, and the
        // buffers and textures are bound for those stages. Other programs may read other slots, so
        // what was bound for the old ones is not enough.
        m_dirty |= kDirtyShaderBindings;
    }
    if (!m_stagesLinked) {
        Report(D3D10_MESSAGE_ID_LAYER_DRAW_STAGES_NOT_LINKED, "Draw",
               "the bound shader stages do not link (a stage reads what the stage before it does not write); the draw is skipped.");
        return false;
    }
    // Only a debug device runs this check, and only after the layout or the stages changed. On
    // failure both bits stay set, so every further draw with the same mismatch is checked,
    // reported and skipped again.
    if (m_infoQueue && (m_dirty & (kDirtyInputLayout | kDirtyShaderBindings)) && !VertexInputsFed()) return false;
    // With no target a draw only streams out.
    if (!m_haveTargets) {
        bool streams = false;
        for (const StreamOutputBinding& so : m_state.streamOutput) streams = streams || so.buffer;
        // At least one target buffer and a stage that streams are both needed; otherwise the draw
        // could have no effect and is dropped without a report.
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
        // The list of moving buffers is rebuilt from nothing on every full bind. It holds plain
        // pointers, which is sound because any change of a constant-buffer slot sets
        // kDirtyConstantBuffers and leads here before the list is used again.
        m_movingUniformCount = 0;
        for (int stage = 0; stage < 3; ++stage) {
            if (programs[stage] == nullptr) continue;
            const auto& buffers = m_state.stages[stage].constantBuffers;
            for (const ShaderConstantBuffer& cb : programs[stage]->ConstantBuffers()) {
                const Buffer* b = cb.slot < buffers.size() ? buffers[cb.slot].Get() : nullptr;
                const std::uint32_t declared = UniformBinding(static_cast<ShaderStage>(stage), cb.slot);
                // The same buffer in the same slot of an earlier stage that reads it: this stage's
                // block reads that binding too, so a discard of the buffer rebinds one range, not
                // one per stage (programs that give both stages one buffer do so all the time).
                std::uint32_t binding = declared;
                // With one buffer in slot 2 of the vertex and pixel stages, both reading it, the
                // pixel block is pointed at the vertex stage's binding for slot 2. The search runs
                // from the first stage upwards, so it ends at a binding that was really filled: a
                // geometry stage that shares the vertex stage's buffer is never picked before the
                // vertex stage.
                for (int earlier = 0; earlier < stage && b != nullptr && binding == declared; ++earlier) {
                    if (programs[earlier] == nullptr || m_state.stages[earlier].constantBuffers[cb.slot].Get() != b) continue;
                    // Holding the buffer in the slot is not enough. If the earlier program does
                    // not read that slot, its binding was not filled in this pass, and the block
                    // would read whatever was left there.
                    for (const ShaderConstantBuffer& e : programs[earlier]->ConstantBuffers()) {
                        if (e.slot == cb.slot) binding = UniformBinding(static_cast<ShaderStage>(earlier), cb.slot);
                    }
                }
                // Called for the declared binding too: where a block points is part of the GL
                // program and outlasts the draw, so a block shared in an earlier draw has to be
                // pointed back when the buffers differ again.
                m_gl.PointUniformBlock(m_stagePrograms[static_cast<std::size_t>(stage)], declared, binding);
                // A shared block needs no bind of its own, as the earlier stage has already bound
                // the buffer in this same loop. It is kept out of the moving list for the same
                // reason.
                if (binding != declared) continue;
                if (b) {
                    m_gl.BindUniformBuffer(binding, b->GlName(), b->GlOffset(), b->Desc().ByteWidth);
                    // Only DYNAMIC buffers change their place between binds, so only they are
                    // worth visiting again when kDirtyConstantBufferRanges is the sole reason to
                    // rebind.
                    if (b->Desc().Usage == D3D10_USAGE_DYNAMIC && m_movingUniformCount < m_movingUniforms.size()) {
                        m_movingUniforms[m_movingUniformCount++] = {binding, b};
                    }
                } else {
                    // An empty slot that the shader reads gets zeros, and not the buffer left at
                    // that binding by an earlier draw.
                    m_gl.BindUniformBuffer(binding, m_zeroBuffer, 0, kZeroBufferBytes);
                }
            }
        }
    } else if (m_dirty & kDirtyConstantBufferRanges) {
        // Here neither the stages nor the slots have changed since the list was built, so its
        // bindings and pointers still hold and only the offsets or GL names are new.
        RebindMovingUniforms();
    }
    if (m_dirty & (kDirtyShaderBindings | kDirtyTextures)) {
        for (int stage = 0; stage < 3; ++stage) BindStageResources(stage, programs[stage]);
    }

    InputLayout* layout = m_state.inputLayout.Get();
    const GLuint vao = layout ? layout->Vao() : m_emptyVao;
    m_gl.BindVertexArray(vao);
    // Without a layout the empty vertex array is used and no vertex buffer is attached. The dirty
    // bit is cleared all the same; nothing is lost, because setting a layout later dirties it and
    // brings the slots through here.
    if (layout && (m_dirty & (kDirtyInputLayout | kDirtyVertexBuffers))) {
        const std::uint32_t mask = layout->SlotMask();
        for (UINT slot = 0; slot < D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot) {
            // The mask has one bit per input slot that the layout uses; buffers in other slots are
            // never handed to GL.
            if (!(mask & (1u << slot))) continue;
            const VertexBufferBinding& b = m_state.vertexBuffers[slot];
            if (b.buffer) {
                // Two offsets add up: the one given to IASetVertexBuffers and the buffer's present
                // place in its GL storage. A bound offset of 64 with a GlOffset of 4096 starts at
                // 4160, and the second part moves when a DYNAMIC buffer does.
                const GLintptr offset = static_cast<GLintptr>(b.offset) + b.buffer->GlOffset();
                const auto stride = static_cast<GLsizei>(b.stride);
                // Buffer attachments belong to the vertex array and survive a switch to another
                // layout and back. Each layout therefore remembers its own, and GL is called only
                // where something differs.
                if (layout->VertexBufferChanges(slot, b.buffer->Storage(), offset, stride)) {
                    glVertexArrayVertexBuffer(vao, slot, b.buffer->GlName(), offset, stride);
                }
            } else if (layout->VertexBufferChanges(slot, m_zeroStorage, 0, 0)) {
                // Stride 0 reads the same zeros for every vertex; GL would fault on no buffer at all.
                glVertexArrayVertexBuffer(vao, slot, m_zeroBuffer, 0, 0);
            }
        }
    }
    if (m_dirty & (kDirtyInputLayout | kDirtyIndexBuffer)) {
        const std::uint64_t storage = m_state.indexBuffer ? m_state.indexBuffer->Storage() : 0;
        // The index buffer is also part of the vertex array, which is why a new layout leads here
        // as well. The exchange stores the new value and compares the old one in one step; since
        // m_emptyVaoIndexStorage starts as ~0, the first draw without a layout makes the call even
        // for storage 0.
        if (layout ? layout->IndexBufferChanges(storage) : std::exchange(m_emptyVaoIndexStorage, storage) != storage) {
            glVertexArrayElementBuffer(vao, m_state.indexBuffer ? m_state.indexBuffer->GlName() : 0);
        }
    }
    m_dirty = 0;
    return true;
}

// A waiting clear is normally made when its view is bound as a target, but a shader that samples
// the texture first would read its old contents. This runs before the targets are bound, since
// making the clears binds other framebuffers.
void Device::MakeClearsSampled() {
    for (const StageBindings& s : m_state.stages) {
        for (UINT slot = 0; slot < s.resourceEnd; ++slot) {
            if (s.resources[slot] && m_pendingClears.Touches(s.resources[slot]->Texture().GlName())) {
                // One match is enough: this makes all waiting clears, so there is nothing left to
                // look for.
                MakeClearsNow();
                return;
            }
        }
    }
}

// Reads the name and offset afresh from each buffer, as both may have changed since the last bind.
// Blocks that share a binding with an earlier stage follow along without being listed.
void Device::RebindMovingUniforms() {
    for (std::uint32_t i = 0; i < m_movingUniformCount; ++i) {
        const MovingUniform& u = m_movingUniforms[i];
        m_gl.BindUniformBuffer(u.binding, u.buffer->GlName(), u.buffer->GlOffset(), u.buffer->Desc().ByteWidth);
    }
}

// Must run after LinkStages, because m_vertexStage is the program that will really run and may
// come from the geometry shader slot. A shader that reads no vertex inputs, such as one that works
// from the vertex number alone, passes without a layout.
bool Device::VertexInputsFed() {
    const std::vector<SignatureElement>& inputs = m_vertexStage->Inputs();
    if (inputs.empty()) return true;
    if (!m_state.inputLayout) {
        Report(D3D10_MESSAGE_ID_DEVICE_DRAW_INPUTLAYOUT_NOT_SET, "Draw", "the vertex shader reads %s%u, but no input layout is bound; the draw is skipped.",
               inputs[0].semanticName.c_str(), inputs[0].semanticIndex);
        return false;
    }
    std::uint32_t index = 0;
    if (const SignatureElement* unfed = m_state.inputLayout->FirstUnfed(inputs, &index)) {
        Report(D3D10_MESSAGE_ID_DEVICE_SHADER_LINKAGE_SEMANTICNAME_NOT_FOUND, "Draw",
               "the vertex shader reads %s%u, which the bound input layout does not supply at that register; the draw is skipped.",
               unfed->semanticName.c_str(), index);
        return false;
    }
    return true;
}

// Every draw call goes through here after PrepareDraw has returned true. The capture is active
// only around the draw itself, since GL refuses to bind another program pipeline while transform
// feedback is running and not paused.
template <class DrawCall>
void Device::Submit(DrawCall&& draw) {
    const bool capturing =
        m_streamStage != nullptr && m_streamCapture.Resume(m_state.streamOutput, m_streamStage, m_streamProgram, m_state.topology);
    if (m_discardRasterizer) m_gl.SetRasterizerDiscard(true);
    draw();
    // Restored at once and not at the next draw: a clear made in between would otherwise be
    // dropped.
    if (m_discardRasterizer) m_gl.SetRasterizerDiscard(false);
    if (capturing) m_streamCapture.Pause();
}

void Device::Draw(UINT VertexCount, UINT StartVertexLocation) {
    DrawInstanced(VertexCount, 1, StartVertexLocation, 0);
}

void Device::DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) {
    DrawIndexedInstanced(IndexCount, 1, StartIndexLocation, BaseVertexLocation, 0);
}

void Device::DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) {
    // An empty draw returns before PrepareDraw, so it applies no state, reports no misuse and
    // leaves the dirty bits for the next real draw.
    if (VertexCountPerInstance == 0 || InstanceCount == 0 || !PrepareDraw()) return;
    if (m_markers.On()) NoteDraw();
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
    if (IndexCountPerInstance == 0 || InstanceCount == 0) return;
    // Tested ahead of PrepareDraw, so that a draw refused for this reason applies no state. GL
    // would otherwise take the offset computed below as a client memory address.
    if (!m_state.indexBuffer) {
        Report(D3D10_MESSAGE_ID_DEVICE_DRAW_INDEX_BUFFER_NOT_SET, "DrawIndexed", "no index buffer is bound; the draw is skipped.");
        return;
    }
    if (!PrepareDraw()) return;
    if (m_markers.On()) NoteDraw();
    // GL wants a byte position in the element buffer. With a bound offset of 16, a GlOffset of
    // 4096, StartIndexLocation 6 and 4-byte indices it is 16 + 4096 + 24 = 4136. The index is
    // widened before it is multiplied, so a large start does not wrap at 32 bits.
    const std::uintptr_t offset = m_state.indexOffset + static_cast<std::uintptr_t>(m_state.indexBuffer->GlOffset()) +
                                  static_cast<std::uintptr_t>(StartIndexLocation) * m_indexSize;
    Submit([&] {
        if (InstanceCount == 1 && StartInstanceLocation == 0 && BaseVertexLocation == 0) {
            // The plain call: GL's base-vertex entry point costs the driver a little more per draw.
            glDrawElements(m_glTopology, static_cast<GLsizei>(IndexCountPerInstance), m_glIndexType, reinterpret_cast<const void*>(offset));
        } else if (InstanceCount == 1 && StartInstanceLocation == 0) {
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
    // The vertex count comes from the buffer in slot 0 and GL fetches it from the buffer's
    // transform feedback object, so nothing is read back here.
    Buffer* source = m_state.vertexBuffers[0].buffer.Get();
    // Only a finished capture has a count; one still bound for output is not an input (see IASetVertexBuffers).
    if (source == nullptr) {
        Report(D3D10_MESSAGE_ID_DEVICE_DRAW_VERTEX_BUFFER_NOT_SET, "DrawAuto", "no vertex buffer is bound at slot 0 to draw from; the draw is skipped.");
        return;
    }
    // A buffer without a finished capture draws nothing and reports nothing. SOSetTargets clears
    // that mark when it binds the buffer, so the old count cannot be used after new output was
    // begun.
    if (!source->HasCapture() || !PrepareDraw()) return;
    if (m_markers.On()) NoteDraw();
    Submit([&] { glDrawTransformFeedback(m_glTopology, source->Feedback()); });
}

// ---------------------------------------------------------------------------------------------
// Stream output

void Device::SOSetTargets(UINT NumBuffers, ID3D10Buffer* const* ppSOTargets, const UINT* pOffsets) {
    // Ends the running capture while the old targets are still in m_state; every later line
    // replaces them. Setting the same targets again also ends it.
    m_streamCapture.End();
    for (UINT i = 0; i < D3D10_SO_BUFFER_SLOT_COUNT; ++i) {
        Buffer* buffer = i < NumBuffers && ppSOTargets ? Ours<Buffer>(ppSOTargets[i]) : nullptr;
        if (buffer && !(buffer->Desc().BindFlags & D3D10_BIND_STREAM_OUTPUT)) {
            Report(D3D10_MESSAGE_ID_SOSETTARGETS_INVALIDBUFFER, "SOSetTargets",
                   "the buffer for slot %u was not created with D3D10_BIND_STREAM_OUTPUT; the slot is left empty.", i);
            buffer = nullptr;
        }
        // Offsets are rounded down to a multiple of 4, as GL requires for transform feedback
        // buffers: 10 becomes 8.
        const UINT offset = pOffsets && i < NumBuffers && pOffsets[i] != ~0u ? pOffsets[i] & ~3u : 0;
        m_state.streamOutput[i] = {buffer, offset};
        if (buffer == nullptr) continue;
        // What is now an output may not stay an input.
        buffer->SetHasCapture(false);
        // One buffer may sit in several vertex slots, so the search goes on after a match. Only
        // the buffer is dropped; stride and offset stay, and the next draw attaches the zero
        // buffer if the layout reads that slot.
        for (VertexBufferBinding& vb : m_state.vertexBuffers) {
            if (vb.buffer.Get() == buffer) {
                Report(D3D10_MESSAGE_ID_DEVICE_SOSETTARGETS_HAZARD, "SOSetTargets",
                       "the buffer for slot %u is still bound as a vertex buffer; that vertex-buffer slot is emptied.", i);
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
    if (m_markers.On()) m_markers.NoteClear([&] { return IsBoundForOutput(view->Resource()); });
    PendingClears::Entry clear;
    clear.texture = view->GlName();
    clear.level = view->Level();
    clear.layer = view->Layer();
    // The colour is copied because the clear may wait until long after this call, when the
    // caller's array can be gone.
    std::memcpy(clear.rgba, ColorRGBA, sizeof clear.rgba);
    Clear(clear);
}

// Chooses between three ways: at once in the bound framebuffer, later with the draw that binds the
// view, or at once in a framebuffer of its own. MakeClearsSampled and MakeClearsOf keep the second
// way invisible, so code that reads or writes a texture by another path must call MakeClearsOf
// first.
void Device::Clear(const PendingClears::Entry& clear) {
    // A view that the bound framebuffer holds is cleared there: each change of framebuffer costs
    // GL a revalidation at the next clear or draw.
    if (const FramebufferCache::Key* bound = m_framebuffers.Bound()) {
        const int drawBuffer = PendingClears::AttachedAt(*bound, clear);
        // The result is compared with kNotAttached and not with 0, since -1 is a valid answer: it
        // names the depth-stencil attachment.
        if (drawBuffer != PendingClears::kNotAttached) {
            MakeClear(clear, drawBuffer);
            return;
        }
    }
    // Another view waits for the draw that binds it. Timed or viewed passes see their clears
    // where they were made.
    if (!m_markers.On() && m_pendingClears.Add(clear)) return;
    MakeClearsNow();
    // The waiting clears were asked for earlier and are made first, so this one has the last word
    // where they touch the same texture.
    MakeClearAlone(clear);
}

void Device::MakeClear(const PendingClears::Entry& clear, int drawBuffer) {
    // Opening the write masks and the scissor test dirties the state only when it changed GL's.
    const std::uint64_t callsBefore = m_gl.GlCalls();
    if (clear.color) {
        // A GL clear obeys the colour write mask and the scissor rectangle while a Direct3D clear
        // ignores both, so they are opened first, here for this one draw buffer.
        m_gl.PrepareColorClear(static_cast<std::uint32_t>(drawBuffer));
        glClearBufferfv(GL_COLOR, drawBuffer, clear.rgba);
        // The counter covers calls made through m_gl. If it has not moved, masks and scissor were
        // open already and GL still matches the bound state, so repeated clears do not force blend
        // and rasterizer state to be applied again.
        if (m_gl.GlCalls() != callsBefore) m_dirty |= kDirtyBlend | kDirtyRasterizer;
        return;
    }
    m_gl.PrepareDepthStencilClear(clear.depth, clear.stencil);
    if (m_gl.GlCalls() != callsBefore) m_dirty |= kDirtyDepthStencil | kDirtyRasterizer;
    if (clear.depth && clear.stencil) {
        // Depth and stencil go in one call when both are wanted. The single calls below leave the
        // other part of the attachment untouched.
        glClearBufferfi(GL_DEPTH_STENCIL, 0, clear.depthValue, clear.stencilValue);
    } else if (clear.depth) {
        glClearBufferfv(GL_DEPTH, 0, &clear.depthValue);
    } else {
        glClearBufferiv(GL_STENCIL, 0, &clear.stencilValue);
    }
}

void Device::MakeClearAlone(const PendingClears::Entry& clear) {
    // Through the draw binding: GL implements a named clear of another framebuffer as a query and
    // two binds of its own, which cost more than the clear itself once the rasteriser is idle.
    FramebufferCache::Key key;
    if (clear.color) {
        key.color[0] = clear.texture;
        key.colorLevel[0] = clear.level;
        key.colorLayer[0] = clear.layer;
    } else {
        key.depth = clear.texture;
        key.depthLevel = clear.level;
        key.depthLayer = clear.layer;
        // Describes what the texture has and not what is being cleared: the attachment includes
        // stencil even for a depth-only clear, and `clear.stencil` decides later whether it is
        // written.
        key.stencil = clear.hasStencil;
    }
    m_framebuffers.Bind(key);
    // The bound framebuffer is now this clear's own, so the next draw has to bind its targets
    // again even though no setter was called.
    m_dirty |= kDirtyTargets;
    MakeClear(clear, clear.color ? 0 : -1);
}

void Device::MakeClearsNow() {
    if (m_pendingClears.Empty()) return;
    // Each clear gets its own framebuffer, as no set of targets is known for it here. The last one
    // stays bound, and MakeClearAlone has marked the targets dirty.
    m_pendingClears.TakeAll([&](const PendingClears::Entry& clear) { MakeClearAlone(clear); });
}

void Device::MakeClearsOf(const ID3D10Resource* resource) {
    if (m_pendingClears.Empty() || resource == nullptr) return;
    // Buffers give no texture and end here, since only textures can have a waiting clear. A match
    // makes all waiting clears, not just those of this texture.
    const Texture* texture = AsTexture(const_cast<ID3D10Resource*>(resource));
    if (texture != nullptr && m_pendingClears.Touches(texture->GlName())) MakeClearsNow();
}

void Device::ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth, UINT8 Stencil) {
    if (pDepthStencilView == nullptr) return;
    const DepthStencilView* view = Ours<DepthStencilView>(pDepthStencilView);
    if (m_markers.On()) m_markers.NoteClear([&] { return IsBoundForOutput(view->Resource()); });
    PendingClears::Entry clear;
    // Sends MakeClear and MakeClearAlone down their depth-stencil branch.
    clear.color = false;
    clear.depth = (ClearFlags & D3D10_CLEAR_DEPTH) != 0;
    clear.hasStencil = view->HasStencil();
    // A stencil flag on a view without stencil is dropped. If it was the only flag, nothing is
    // left to clear and the call ends below.
    clear.stencil = (ClearFlags & D3D10_CLEAR_STENCIL) != 0 && clear.hasStencil;
    if (!clear.depth && !clear.stencil) return;
    clear.texture = view->GlName();
    clear.level = view->Level();
    clear.layer = view->Layer();
    clear.depthValue = Depth;
    clear.stencilValue = Stencil;
    Clear(clear);
}

void Device::CopyResource(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) {
    // The source must hold its cleared contents before it is read. The destination matters just as
    // much: a clear still waiting for it would be made at a later draw and wipe out what was
    // copied.
    MakeClearsOf(pDstResource);
    MakeClearsOf(pSrcResource);
    m_copies.Copy(pDstResource, pSrcResource);
}

void Device::CopySubresourceRegion(ID3D10Resource* pDstResource, UINT DstSubresource, UINT DstX, UINT DstY, UINT DstZ, ID3D10Resource* pSrcResource,
                                   UINT SrcSubresource, const D3D10_BOX* pSrcBox) {
    MakeClearsOf(pDstResource);
    MakeClearsOf(pSrcResource);
    const char* refused = m_copies.CopyRegion(pDstResource, DstSubresource, DstX, DstY, DstZ, pSrcResource, SrcSubresource, pSrcBox);
    // `refused` carries the reason as text and is null when the copy was accepted.
    if (refused) Report(D3D10_MESSAGE_ID_LAYER_COPYSUBRESOURCEREGION_INVALID, "CopySubresourceRegion", "%s; nothing is copied", refused);
}

void Device::UpdateSubresource(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                               UINT SrcDepthPitch) {
    // Any waiting clear of the destination has to land before the new data, or it would erase the
    // update later.
    MakeClearsOf(pDstResource);
    m_copies.Update(pDstResource, DstSubresource, pDstBox, pSrcData, SrcRowPitch, SrcDepthPitch);
}

void Device::GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) {
    // The smaller levels are computed from the contents of the larger one, so a waiting clear of
    // this texture must be made first.
    if (pShaderResourceView != nullptr) MakeClearsOf(Ours<ShaderResourceView>(pShaderResourceView)->Resource());
    m_copies.GenerateMips(pShaderResourceView);
}

void Device::ClearState() {
    // The capture is ended before its target buffers leave m_state on the next line.
    m_streamCapture.End();
    m_state = PipelineState{};
    m_glTopology = kNoTopology;
    m_haveTargets = false;
    // With every bit set the next draw applies the default states in full. It also relinks the
    // stages, so m_stagesLinked and the stage pointers left from before are not relied on.
    m_dirty = kDirtyAll;
}

void Device::Flush() {
    m_bufferFences.EndFrame();
    glFlush();
}

}  // namespace d3d10
