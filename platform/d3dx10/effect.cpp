// The effect object: building the device objects once from the parsed effect and its compiled
// shaders, lookups by name and index (unknown ones give the invalid singletons), and Apply, which
// uploads dirty constant buffers and binds a pass with precomputed slot lists. Left out: Apply
// flags (there are none in Direct3D 10), annotations, effect pools.
#include "platform/d3dx10/effect.h"

#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace d3dx10 {
namespace {

// Keeps first-seen order, so a slot shared by several blocks or samplers is listed once. The
// search is linear, which suits the short per-shader slot lists it is used for.
void AddUnique(std::vector<std::uint32_t>& list, std::uint32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Turns a shader's reflection into the slot lists that Bind walks. The slot numbers serve twice,
// as indices into the effect's own arrays and as device slots, so the two numberings must stay the
// same.
EffectPass::StageBindings BindingsOf(const CompiledShader& shader) {
    EffectPass::StageBindings b;
    for (const d3d10::ShaderConstantBuffer& cb : shader.bytecode.constantBuffers) AddUnique(b.cbuffers, cb.slot);
    for (const d3d10::ShaderCombinedSampler& s : shader.bytecode.samplers) {
        AddUnique(b.textures, s.textureSlot);
        // A texture read without a sampler carries kNoSamplerSlot. Letting that marker into the
        // list would make Bind index m_samplers with it.
        if (s.samplerSlot != d3d10::kNoSamplerSlot) AddUnique(b.samplers, s.samplerSlot);
    }
    return b;
}

// Searches the blocks the shaders report rather than the parsed source, since the reflected layout
// is what the uploaded bytes must match. The first shader that has the member in this slot
// decides; blockSize is written only on a match, and null means no shader reports the member.
const UniformMember* FindMember(const std::vector<EffectShader>& shaders, std::uint32_t slot, const std::string& name,
                                std::uint32_t& blockSize) {
    for (const EffectShader& s : shaders) {
        for (const UniformBlock& b : s.compiled.blocks) {
            if (b.slot != slot) continue;
            for (const UniformMember& m : b.members) {
                if (m.name == name) {
                    blockSize = b.size;
                    return &m;
                }
            }
        }
    }
    return nullptr;
}

// Returns the first exact, case-sensitive match, or -1. List can be any indexable container whose
// elements have a name, which lets the three kinds of state share it.
template <class List>
int IndexByName(const List& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The declaration as the device takes it; an entry without a mask streams every component the
// shader writes. `names` keeps the strings the entries point at.
bool StreamOutputEntries(const fx::ShaderRef& ref, const d3d10::ShaderBytecode& shader, std::vector<D3D10_SO_DECLARATION_ENTRY>& entries,
                         std::vector<std::string>& names, std::string& error) {
    // The entries hold c_str() pointers into names. Growing the vector could move its strings, and
    // short strings keep their characters inside the object, so without this reserve earlier
    // pointers could dangle.
    names.reserve(ref.streamOutputDecl.size());
    for (const fx::StreamOutputElement& e : ref.streamOutputDecl) {
        std::uint32_t count = e.componentCount;
        // A count of 0 stands for a missing mask. An element with three components given keeps 3;
        // one with none takes the width from the shader's output signature, for example 2 for a
        // two-component texture coordinate.
        if (count == 0) {
            // SV_POSITION with index 0 is matched without regard to case and always streams four
            // components, even when the signature has no element for it. Any other semantic that
            // is not found is an error.
            const bool position = e.semanticIndex == 0 && strcasecmp(e.semanticName.c_str(), "SV_POSITION") == 0;
            const d3d10::SignatureElement* out = d3d10::FindSignatureElement(shader.outputs, e.semanticName, e.semanticIndex);
            if (out == nullptr && !position) {
                error = "the shader writes no " + e.semanticName + std::to_string(e.semanticIndex) + " to stream out";
                return false;
            }
            count = position ? 4 : out->componentCount;
        }
        // Pushed even for an empty semantic, which goes to the device as a null name. The entry
        // has to take its pointer from the stored copy, because names is what the caller keeps
        // alive through the create call.
        names.push_back(e.semanticName);
        entries.push_back({e.semanticName.empty() ? nullptr : names.back().c_str(), e.semanticIndex,
                           static_cast<BYTE>(e.startComponent), static_cast<BYTE>(count), static_cast<BYTE>(e.outputSlot)});
    }
    return true;
}

// Finds the compiled shader for a pass's reference, or -1. The index is also valid in Build's
// deviceShaders, which runs parallel to this vector.
int ShaderIndex(const std::vector<EffectShader>& shaders, const fx::ShaderRef& ref) {
    for (std::size_t i = 0; i < shaders.size(); ++i) {
        if (shaders[i].Is(ref)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pass and technique

EffectPass& EffectPass::Invalid() {
    // One shared object stands for every failed pass lookup, so a caller can chain calls without a
    // null check. It has no effect pointer, which is what makes GetDesc and Apply return E_FAIL on
    // it.
    static EffectPass invalid;
    return invalid;
}

HRESULT EffectPass::GetDesc(D3D10_PASS_DESC* pDesc) {
    if (m_effect == nullptr) return E_FAIL;
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = {};
    // The name and the signature are lent, not copied: they point into the pass and the effect's
    // shader list, and are good only while the effect lives.
    pDesc->Name = m_name.c_str();
    // The signature is the whole compiled blob of the vertex shader. A pass without one leaves the
    // pointer null and the size 0.
    if (m_signature != nullptr) {
        pDesc->pIAInputSignature = const_cast<BYTE*>(m_signature->data());
        pDesc->IAInputSignatureSize = m_signature->size();
    }
    pDesc->StencilRef = m_stencilRef;
    pDesc->SampleMask = m_sampleMask;
    std::memcpy(pDesc->BlendFactor, m_blendFactor, sizeof(m_blendFactor));
    return S_OK;
}

// Binds one slot per call, so gaps between the listed slots keep whatever the device had there. A
// texture variable that was never set binds a null view, which clears the slot instead of leaving
// an older texture visible.
void EffectPass::Bind(ID3D10Device* device, d3d10::ShaderStage stage, const StageBindings& b) {
    using SetBuffers = void (ID3D10Device::*)(UINT, UINT, ID3D10Buffer* const*);
    using SetViews = void (ID3D10Device::*)(UINT, UINT, ID3D10ShaderResourceView* const*);
    using SetSamplers = void (ID3D10Device::*)(UINT, UINT, ID3D10SamplerState* const*);
    // The three tables are indexed by the stage's numeric value, so ShaderStage must count vertex,
    // geometry, pixel as 0, 1, 2. Reordering the enumeration would send resources to the wrong
    // stage.
    static constexpr SetBuffers kBuffers[3] = {&ID3D10Device::VSSetConstantBuffers, &ID3D10Device::GSSetConstantBuffers,
                                               &ID3D10Device::PSSetConstantBuffers};
    static constexpr SetViews kViews[3] = {&ID3D10Device::VSSetShaderResources, &ID3D10Device::GSSetShaderResources,
                                           &ID3D10Device::PSSetShaderResources};
    static constexpr SetSamplers kSamplers[3] = {&ID3D10Device::VSSetSamplers, &ID3D10Device::GSSetSamplers,
                                                 &ID3D10Device::PSSetSamplers};
    const auto s = static_cast<std::size_t>(stage);
    for (std::uint32_t slot : b.cbuffers) {
        ID3D10Buffer* buffer = m_effect->m_cbuffers[slot].buffer.Get();
        (device->*kBuffers[s])(slot, 1, &buffer);
    }
    for (std::uint32_t slot : b.textures) {
        ID3D10ShaderResourceView* view = m_effect->m_textures[slot].Get();
        (device->*kViews[s])(slot, 1, &view);
    }
    for (std::uint32_t slot : b.samplers) {
        ID3D10SamplerState* sampler = m_effect->m_samplers[slot].Get();
        (device->*kSamplers[s])(slot, 1, &sampler);
    }
}

// Makes the pass current on the device: first the uploads, then shaders, resources and states. A
// variable changed after this call reaches the GPU only with another Apply, so callers set
// variables first and apply before each draw that needs them.
HRESULT EffectPass::Apply(UINT) {
    if (m_effect == nullptr) return E_FAIL;
    ID3D10Device* device = m_effect->m_device.Get();
    if (m_effect->m_markers) m_effect->m_markers->BeginPass(m_groupName.c_str());
    // m_uploads is the union of the buffers of the pass's stages, without repeats. The dirty flag
    // belongs to the effect, not the pass: if two passes share slot 0, the first Apply uploads it
    // and the second skips it until a variable changes again.
    for (std::uint32_t slot : m_uploads) {
        EffectConstantBuffer& cb = m_effect->m_cbuffers[slot];
        if (!cb.dirty) continue;
        // The null box means the whole buffer is replaced, so cb.data must be as long as the
        // buffer. Build gives both the same size. The pitches have no meaning for a buffer and are
        // 0.
        device->UpdateSubresource(cb.buffer.Get(), 0, nullptr, cb.data.data(), 0, 0);
        cb.dirty = false;
    }
    // The flag tells a stage the pass assigns from one it does not mention. Assigned with a null
    // shader switches the stage off; not mentioned leaves the shader of an earlier pass in place.
    if (m_setVS) device->VSSetShader(m_vs.Get());
    if (m_setGS) device->GSSetShader(m_gs.Get());
    if (m_setPS) device->PSSetShader(m_ps.Get());
    Bind(device, d3d10::ShaderStage::Vertex, m_vsBindings);
    // The stage is a variable here because a stream-output shader can be built from vertex shader
    // code, and its resources then go to the vertex slots.
    Bind(device, m_gsBindingStage, m_gsBindings);
    Bind(device, d3d10::ShaderStage::Pixel, m_psBindings);
    // The blend factor and sample mask travel with the blend state, as the stencil reference does
    // with the depth-stencil state. A pass that assigns no such state leaves these values on the
    // device untouched too.
    if (m_setBlend) device->OMSetBlendState(m_blend.Get(), m_blendFactor, m_sampleMask);
    if (m_setDepthStencil) device->OMSetDepthStencilState(m_depthStencil.Get(), m_stencilRef);
    if (m_setRasterizer) device->RSSetState(m_rasterizer.Get());
    return S_OK;
}

EffectTechnique& EffectTechnique::Invalid() {
    static EffectTechnique invalid;
    return invalid;
}

HRESULT EffectTechnique::GetDesc(D3D10_TECHNIQUE_DESC* pDesc) {
    // m_valid is set only on techniques made by Build, so this is how a caller finds out that a
    // lookup by name or index failed.
    if (!m_valid) return E_FAIL;
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = {};
    pDesc->Name = m_name.c_str();
    pDesc->Passes = static_cast<UINT>(m_passes.size());
    return S_OK;
}

// An index past the end gives the invalid pass, never null.
ID3D10EffectPass* EffectTechnique::GetPassByIndex(UINT Index) {
    if (Index < m_passes.size()) return m_passes[Index].get();
    return &EffectPass::Invalid();
}

ID3D10EffectPass* EffectTechnique::GetPassByName(LPCSTR Name) {
    if (Name != nullptr) {
        for (auto& p : m_passes) {
            // The comparison is exact and case-sensitive, and the first pass wins if two share a
            // name. A null name skips the loop, since comparing a std::string with a null pointer
            // is undefined.
            if (p->m_name == Name) return p.get();
        }
    }
    return &EffectPass::Invalid();
}

// ---------------------------------------------------------------------------------------------
// Effect

HRESULT Effect::Build(ID3D10Device* device, fx::ParsedEffect&& parsed, std::vector<EffectShader>&& shaders,
                      const std::string& fileName, Effect** ppEffect, std::string& errors) {
    // Adopt takes over the reference that the new object starts with. Each early return below
    // therefore releases the half-built effect and the device objects it holds, and *ppEffect
    // stays unwritten.
    com::Ptr<Effect> effect = com::Ptr<Effect>::Adopt(new Effect);
    effect->m_device = device;
    // The marker interface is optional. A device that lacks it leaves the pointer null, which
    // Apply tests before it announces a pass.
    if (FAILED(device->QueryInterface(IGlowFrameMarkers::kIid, reinterpret_cast<void**>(effect->m_markers.ReleaseAndGetAddressOf())))) {
        effect->m_markers.Reset();
    }
    // Capture tools show device objects by these names.
    const auto name = [&](ID3D10DeviceChild* child, const std::string& what) {
        const std::string text = fileName + " " + what;
        SetDebugObjectName(child, text.data(), static_cast<UINT>(text.size()));
    };
    // The shaders move to their final place before anything points at them. Passes keep addresses
    // of blobs in this vector, so it must not grow or shrink afterwards.
    effect->m_shaders = std::move(shaders);
    const std::vector<EffectShader>& compiled = effect->m_shaders;
    // Appends one line and hands the code back, so a caller can report and return in one
    // statement. A failed buffer named Globals in a.fx with E_INVALIDARG reads: a.fx: error:
    // CreateBuffer for Globals failed (0x80070057).
    auto fail = [&](HRESULT hr, const std::string& what) {
        errors += fileName + ": error: " + what + " failed (0x" + [&] {
            char buf[16];
            std::snprintf(buf, sizeof(buf), "%08x", static_cast<unsigned>(hr));
            return std::string(buf);
        }() + ")\n";
        return hr;
    };

    // Constant buffers: sized by the largest block any shader reports for the slot. A buffer no
    // shader reads gets no storage, and its variables store nothing.
    effect->m_cbuffers.resize(parsed.cbuffers.size());
    for (std::size_t slot = 0; slot < parsed.cbuffers.size(); ++slot) {
        EffectConstantBuffer& cb = effect->m_cbuffers[slot];
        cb.name = parsed.cbuffers[slot];
        // If the vertex shader reports 64 bytes for a slot and the pixel shader 112, the buffer
        // gets 112, so neither stage reads past its end.
        std::uint32_t size = 0;
        for (const EffectShader& s : compiled) {
            for (const UniformBlock& b : s.compiled.blocks) {
                if (b.slot == slot) size = std::max(size, b.size);
            }
        }
        // The slot stays in the array, so the indices of later buffers do not shift. Its empty
        // data is the mark that the variable step below tests.
        if (size == 0) continue;
        cb.data.assign(size, 0);
        // Default usage is needed because Apply writes with UpdateSubresource, which dynamic and
        // immutable buffers do not accept. The buffer is created without contents; zeros and
        // initial values reach it through the upload in Apply.
        D3D10_BUFFER_DESC desc{size, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0};
        const HRESULT hr = device->CreateBuffer(&desc, nullptr, cb.buffer.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return fail(hr, "CreateBuffer for " + cb.name);
        name(cb.buffer.Get(), cb.name);
    }

    // Sized before the variables are made, because each texture variable keeps the address of its
    // element. The views stay null until something sets them.
    effect->m_textures.resize(parsed.textures.size());
    effect->m_samplers.resize(parsed.samplers.size());
    // Samplers are fixed at build time: index i here is the slot number the shaders' sampler lists
    // refer to.
    for (std::size_t i = 0; i < parsed.samplers.size(); ++i) {
        const HRESULT hr = device->CreateSamplerState(&parsed.samplers[i].desc, effect->m_samplers[i].ReleaseAndGetAddressOf());
        if (FAILED(hr)) return fail(hr, "CreateSamplerState for " + parsed.samplers[i].name);
        name(effect->m_samplers[i].Get(), parsed.samplers[i].name);
    }

    // Variables in declaration order.
    for (const fx::GlobalDecl& g : parsed.globals) {
        switch (g.kind) {
            case fx::GlobalKind::Numeric: {
                const fx::NumericVariable& n = parsed.numerics[g.index];
                std::uint32_t blockSize = 0;
                const UniformMember* m = FindMember(compiled, n.cbuffer, n.name, blockSize);
                // The variable gets a buffer only if a shader reports the member, the slot is in
                // range and the slot has storage. Otherwise cb is null, yet the variable is still
                // created, so lookups and indices cover unused globals as well.
                EffectConstantBuffer* cb = m != nullptr && n.cbuffer < effect->m_cbuffers.size() &&
                                                   !effect->m_cbuffers[n.cbuffer].data.empty()
                                               ? &effect->m_cbuffers[n.cbuffer]
                                               : nullptr;
                // Without a reflected member the layout is a default one. The name is filled in
                // either way, so both cases carry the declared name.
                UniformMember member = m != nullptr ? *m : UniformMember{};
                member.name = n.name;
                auto v = EffectVariable::Numeric(n.name, n.semantic, cb, member);
                if (n.hasInitialValue) v->SetInitialValue(n.initialValue);
                effect->m_variables.push_back(std::move(v));
                break;
            }
            case fx::GlobalKind::Texture:
                effect->m_variables.push_back(
                    EffectVariable::ShaderResource(parsed.textures[g.index].name, &effect->m_textures[g.index]));
                break;
            case fx::GlobalKind::Sampler:
                // Samplers and the three kinds of state become variables with a name and nothing
                // to set. They are listed so that GetVariableByIndex follows the declaration order
                // and the count includes them.
                effect->m_variables.push_back(EffectVariable::Object(parsed.samplers[g.index].name));
                break;
            case fx::GlobalKind::Blend:
                effect->m_variables.push_back(EffectVariable::Object(parsed.blendStates[g.index].name));
                break;
            case fx::GlobalKind::DepthStencil:
                effect->m_variables.push_back(EffectVariable::Object(parsed.depthStencilStates[g.index].name));
                break;
            case fx::GlobalKind::Rasterizer:
                effect->m_variables.push_back(EffectVariable::Object(parsed.rasterizerStates[g.index].name));
                break;
        }
    }

    // Device shaders, once per compiled entry point.
    std::vector<com::Ptr<ID3D10DeviceChild>> deviceShaders(compiled.size());
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        const std::vector<std::uint8_t>& blob = compiled[i].compiled.blob;
        // Starts as a failure, so a stage outside the three cases is reported as an error instead
        // of leaving a null shader behind.
        HRESULT hr = E_FAIL;
        switch (compiled[i].compiled.bytecode.stage) {
            case d3d10::ShaderStage::Vertex: {
                com::Ptr<ID3D10VertexShader> s;
                hr = device->CreateVertexShader(blob.data(), blob.size(), s.ReleaseAndGetAddressOf());
                deviceShaders[i] = s.Get();
                break;
            }
            case d3d10::ShaderStage::Geometry: {
                com::Ptr<ID3D10GeometryShader> s;
                hr = device->CreateGeometryShader(blob.data(), blob.size(), s.ReleaseAndGetAddressOf());
                deviceShaders[i] = s.Get();
                break;
            }
            case d3d10::ShaderStage::Pixel: {
                com::Ptr<ID3D10PixelShader> s;
                hr = device->CreatePixelShader(blob.data(), blob.size(), s.ReleaseAndGetAddressOf());
                deviceShaders[i] = s.Get();
                break;
            }
        }
        if (FAILED(hr)) return fail(hr, "creating the shader of " + compiled[i].entry);
        name(deviceShaders[i].Get(), compiled[i].entry + " " + compiled[i].profile);
    }

    for (fx::TechniqueDecl& t : parsed.techniques) {
        auto tech = std::make_unique<EffectTechnique>();
        tech->m_valid = true;
        tech->m_name = t.name;
        for (const fx::PassDecl& p : t.passes) {
            auto pass = std::make_unique<EffectPass>();
            // The pass reads buffers, textures and samplers through the effect when it is applied,
            // so it must not be used after the effect is gone.
            pass->m_effect = effect.Get();
            pass->m_name = p.name;
            pass->m_groupName = t.name + "/" + p.name;
            // The parser resolved every shader a pass names and every state it assigns; a name
            // not found here is a broken invariant, caught in debug builds and failed cleanly in
            // release ones rather than indexing with -1.
            int vsIndex = -1;
            // Looks up the shader for one stage of the pass, fills that stage's slot lists and
            // adds its buffers to the pass's uploads. The index is passed out only where the
            // caller needs the compiled data too, as for the input signature.
            auto stage = [&](const fx::ShaderRef& ref, EffectPass::StageBindings& bindings,
                             int* index = nullptr) -> ID3D10DeviceChild* {
                // An empty profile means there is no shader for the stage. The null result
                // together with the assigned flag decides whether Apply clears the stage or leaves
                // it alone.
                if (ref.profile.empty()) return nullptr;
                const int i = ShaderIndex(compiled, ref);
                assert(i >= 0);
                if (i < 0) return nullptr;
                if (index != nullptr) *index = i;
                bindings = BindingsOf(compiled[i].compiled);
                for (std::uint32_t slot : bindings.cbuffers) AddUnique(pass->m_uploads, slot);
                return deviceShaders[i].Get();
            };
            pass->m_setVS = p.vs.assigned;
            // The cast is unchecked: the object was created by the stage recorded in its bytecode,
            // so the shader a pass names here must be a vertex shader. The same holds for the
            // geometry and pixel casts below.
            pass->m_vs = static_cast<ID3D10VertexShader*>(stage(p.vs, pass->m_vsBindings, &vsIndex));
            if (vsIndex >= 0) pass->m_signature = &compiled[vsIndex].compiled.blob;
            pass->m_setGS = p.gs.assigned;
            // A stream-output shader is created for this pass and not taken from deviceShaders,
            // because its output declaration comes from the pass's own reference and becomes part
            // of the device object.
            if (p.gs.streamOutput) {
                const int i = ShaderIndex(compiled, p.gs);
                const CompiledShader& shader = compiled[i].compiled;
                std::vector<D3D10_SO_DECLARATION_ENTRY> entries;
                std::vector<std::string> names;
                std::string why;
                if (!StreamOutputEntries(p.gs, shader.bytecode, entries, names, why)) {
                    // Reported at the shader's own place in the source, unlike the device
                    // failures, which name only the file.
                    errors += p.gs.position.file + ":" + std::to_string(p.gs.position.line) + ": error: " + why + "\n";
                    return E_FAIL;
                }
                const HRESULT hr = device->CreateGeometryShaderWithStreamOutput(
                    shader.blob.data(), shader.blob.size(), entries.data(), static_cast<UINT>(entries.size()), 0,
                    pass->m_gs.ReleaseAndGetAddressOf());
                if (FAILED(hr)) return fail(hr, "creating the stream-output shader of " + p.gs.entry);
                // This path bypasses the stage helper, so the slot lists and uploads are filled by
                // hand. Without the second step, changed variables used only by this shader would
                // not be uploaded.
                pass->m_gsBindings = BindingsOf(shader);
                for (std::uint32_t slot : pass->m_gsBindings.cbuffers) AddUnique(pass->m_uploads, slot);
                // Direct3D 10 accepts vertex shader code for a stream-output geometry shader.
                // Apply then binds these slots to the vertex stage.
                if (shader.bytecode.stage == d3d10::ShaderStage::Vertex) pass->m_gsBindingStage = d3d10::ShaderStage::Vertex;
            } else {
                pass->m_gs = static_cast<ID3D10GeometryShader*>(stage(p.gs, pass->m_gsBindings));
            }
            pass->m_setPS = p.ps.assigned;
            pass->m_ps = static_cast<ID3D10PixelShader*>(stage(p.ps, pass->m_psBindings));

            // Assigned with an empty name means the state is set to null, which gives the device's
            // default state. Not assigned means Apply does not touch it. Depth-stencil and
            // rasterizer states follow the same pattern.
            pass->m_setBlend = p.blend.assigned;
            if (!p.blend.name.empty()) {
                const int i = IndexByName(parsed.blendStates, p.blend.name);
                assert(i >= 0);
                if (i < 0) return fail(E_FAIL, "looking up the state " + p.blend.name);
                const auto& d = parsed.blendStates[i].desc;
                const HRESULT hr = device->CreateBlendState(&d, pass->m_blend.ReleaseAndGetAddressOf());
                if (FAILED(hr)) return fail(hr, "CreateBlendState for " + p.blend.name);
            }
            pass->m_setDepthStencil = p.depthStencil.assigned;
            if (!p.depthStencil.name.empty()) {
                const int i = IndexByName(parsed.depthStencilStates, p.depthStencil.name);
                assert(i >= 0);
                if (i < 0) return fail(E_FAIL, "looking up the state " + p.depthStencil.name);
                const auto& d = parsed.depthStencilStates[i].desc;
                const HRESULT hr = device->CreateDepthStencilState(&d, pass->m_depthStencil.ReleaseAndGetAddressOf());
                if (FAILED(hr)) return fail(hr, "CreateDepthStencilState for " + p.depthStencil.name);
            }
            pass->m_setRasterizer = p.rasterizer.assigned;
            if (!p.rasterizer.name.empty()) {
                const int i = IndexByName(parsed.rasterizerStates, p.rasterizer.name);
                assert(i >= 0);
                if (i < 0) return fail(E_FAIL, "looking up the state " + p.rasterizer.name);
                const auto& d = parsed.rasterizerStates[i].desc;
                const HRESULT hr = device->CreateRasterizerState(&d, pass->m_rasterizer.ReleaseAndGetAddressOf());
                if (FAILED(hr)) return fail(hr, "CreateRasterizerState for " + p.rasterizer.name);
            }
            // Copied even when the pass assigns no blend or depth-stencil state, since GetDesc
            // reports these values regardless.
            std::memcpy(pass->m_blendFactor, p.blendFactor, sizeof(pass->m_blendFactor));
            pass->m_sampleMask = p.sampleMask;
            pass->m_stencilRef = p.stencilRef;
            tech->m_passes.push_back(std::move(pass));
        }
        effect->m_techniques.push_back(std::move(tech));
    }

    *ppEffect = effect.Detach();
    return S_OK;
}

HRESULT Effect::GetDevice(ID3D10Device** ppDevice) {
    if (ppDevice == nullptr) return E_INVALIDARG;
    // Follows the COM rule for returned interfaces: the caller gets its own reference and must
    // release it.
    m_device.CopyTo(ppDevice);
    return S_OK;
}

HRESULT Effect::GetDesc(D3D10_EFFECT_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = {};
    // Counts declared buffers, including those that no shader reads and that have no device
    // buffer.
    pDesc->ConstantBuffers = static_cast<UINT>(m_cbuffers.size());
    pDesc->GlobalVariables = static_cast<UINT>(m_variables.size());
    pDesc->Techniques = static_cast<UINT>(m_techniques.size());
    return S_OK;
}

// The order is that of the declarations, numeric variables and objects mixed. An index past the
// end gives the invalid variable.
ID3D10EffectVariable* Effect::GetVariableByIndex(UINT Index) {
    if (Index < m_variables.size()) return m_variables[Index]->Base();
    return EffectVariable::Invalid().Base();
}

// Searches numeric variables, textures, samplers and states in one list, by exact case. An unknown
// or null name gives the invalid variable, so the result can be used without a null check.
ID3D10EffectVariable* Effect::GetVariableByName(LPCSTR Name) {
    if (Name != nullptr) {
        for (auto& v : m_variables) {
            if (v->Name() == Name) return v->Base();
        }
    }
    return EffectVariable::Invalid().Base();
}

ID3D10EffectTechnique* Effect::GetTechniqueByIndex(UINT Index) {
    if (Index < m_techniques.size()) return m_techniques[Index].get();
    return &EffectTechnique::Invalid();
}

// Same contract as the variable lookup. An unknown technique still answers GetPassByIndex, with
// the invalid pass, so a chained Apply returns E_FAIL instead of crashing.
ID3D10EffectTechnique* Effect::GetTechniqueByName(LPCSTR Name) {
    if (Name != nullptr) {
        for (auto& t : m_techniques) {
            if (t->m_name == Name) return t.get();
        }
    }
    return &EffectTechnique::Invalid();
}

}  // namespace d3dx10
