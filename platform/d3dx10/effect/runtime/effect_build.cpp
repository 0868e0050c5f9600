// Building an effect's device objects from the parsed effect and its compiled shaders, once, in
// steps: constant buffers, state objects, variables, shaders, then techniques and their passes.
// Every state object of a kind (sampler, blend, depth-stencil, rasterizer) is made by one routine
// when the effect is built, and a pass takes its states from those by name. A device failure is
// the routine's HRESULT with a line "file: error: what failed (0x...)"; a blend state with a second
// source (dual-source blending) is refused before any is made. Objects carry debug labels
// "name (file)"; an object the device shares carries every user's.
#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/d3dx10/effect/runtime/effect.h"

namespace d3dx10 {
namespace {

void AddUnique(std::vector<std::uint32_t>& list, std::uint32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

EffectPass::StageBindings BindingsOf(const CompiledShader& shader) {
    EffectPass::StageBindings b;
    for (const d3d10::ShaderConstantBuffer& cb : shader.bytecode.constantBuffers) AddUnique(b.cbuffers, cb.slot);
    for (const d3d10::ShaderCombinedSampler& s : shader.bytecode.samplers) {
        AddUnique(b.textures, s.textureSlot);
        if (s.samplerSlot != d3d10::kNoSamplerSlot) AddUnique(b.samplers, s.samplerSlot);
    }
    return b;
}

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

template <class List>
int IndexByName(const List& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int ShaderIndex(const std::vector<EffectShader>& shaders, const fx::ShaderRef& ref) {
    for (std::size_t i = 0; i < shaders.size(); ++i) {
        if (shaders[i].Is(ref)) return static_cast<int>(i);
    }
    return -1;
}

// The declaration as the device takes it; an entry without a mask streams every component the
// shader writes. `names` keeps the strings the entries point at.
bool StreamOutputEntries(const fx::ShaderRef& ref, const d3d10::ShaderBytecode& shader, std::vector<D3D10_SO_DECLARATION_ENTRY>& entries,
                         std::vector<std::string>& names, std::string& error) {
    names.reserve(ref.streamOutputDecl.size());
    for (const fx::StreamOutputElement& e : ref.streamOutputDecl) {
        std::uint32_t count = e.componentCount;
        if (count == 0) {
            const bool position = e.semanticIndex == 0 && strcasecmp(e.semanticName.c_str(), "SV_POSITION") == 0;
            const d3d10::SignatureElement* out = d3d10::FindSignatureElement(shader.outputs, e.semanticName, e.semanticIndex);
            if (out == nullptr && !position) {
                error = "the shader writes no " + e.semanticName + std::to_string(e.semanticIndex) + " to stream out";
                return false;
            }
            count = position ? 4 : out->componentCount;
        }
        names.push_back(e.semanticName);
        entries.push_back({e.semanticName.empty() ? nullptr : names.back().c_str(), e.semanticIndex,
                           static_cast<BYTE>(e.startComponent), static_cast<BYTE>(count), static_cast<BYTE>(e.outputSlot)});
    }
    return true;
}

}  // namespace

class EffectBuilder {
public:
    EffectBuilder(ID3D10Device* device, fx::ParsedEffect& parsed, const std::string& fileName, std::string& errors)
        : m_device(device), m_parsed(parsed), m_fileName(fileName), m_errors(errors) {}

    HRESULT Run(std::vector<EffectShader>&& shaders, Effect** ppEffect) {
        m_effect = com::Ptr<Effect>::Adopt(new Effect);
        m_effect->m_device = m_device;
        if (FAILED(m_device->QueryInterface(IGlowFrameMarkers::kIid,
                                            reinterpret_cast<void**>(m_effect->m_markers.ReleaseAndGetAddressOf())))) {
            m_effect->m_markers.Reset();
        }
        m_effect->m_shaders = std::move(shaders);
        HRESULT hr = ConstantBuffers();
        if (SUCCEEDED(hr)) hr = States(m_parsed.samplers, &ID3D10Device::CreateSamplerState, "CreateSamplerState", m_effect->m_samplers);
        if (SUCCEEDED(hr)) hr = SingleSourceBlends();
        if (SUCCEEDED(hr)) hr = States(m_parsed.blendStates, &ID3D10Device::CreateBlendState, "CreateBlendState", m_blendStates);
        if (SUCCEEDED(hr)) {
            hr = States(m_parsed.depthStencilStates, &ID3D10Device::CreateDepthStencilState, "CreateDepthStencilState",
                        m_depthStencilStates);
        }
        if (SUCCEEDED(hr)) {
            hr = States(m_parsed.rasterizerStates, &ID3D10Device::CreateRasterizerState, "CreateRasterizerState", m_rasterizerStates);
        }
        if (FAILED(hr)) return hr;
        Variables();
        if (FAILED(hr = Shaders()) || FAILED(hr = Techniques())) return hr;
        *ppEffect = m_effect.Detach();
        return S_OK;
    }

private:
    const std::vector<EffectShader>& Compiled() const { return m_effect->m_shaders; }

    HRESULT Fail(HRESULT hr, const std::string& what) {
        char code[16];
        std::snprintf(code, sizeof(code), "%08x", static_cast<unsigned>(hr));
        m_errors += m_fileName + ": error: " + what + " failed (0x" + code + ")\n";
        return hr;
    }

    // Capture tools show device objects by these names: the effect's own name for the object and
    // the file it comes from, "samGlow (Corvane.hlsl)".
    std::string Label(const std::string& what) const {
        return what + " (" + std::filesystem::path(m_fileName).filename().string() + ")";
    }
    // An object the device shares (one state object per description, one shader per bytecode) may
    // already serve other effects, or other names of this one: its label names every user,
    // "samGlow (Corvane.hlsl) / samPointClamp (Blur.hlsl)", each once however often its effect is
    // re-created. A fresh object has no name yet and gets this one alone.
    void Name(ID3D10DeviceChild* child, const std::string& what) {
        const std::string mine = Label(what);
        std::string label;
        UINT size = 0;
        if (child->GetPrivateData(WKPDID_D3DDebugObjectName, &size, nullptr) == S_OK && size > 0) {
            label.resize(size);
            if (child->GetPrivateData(WKPDID_D3DDebugObjectName, &size, label.data()) != S_OK) label.clear();
        }
        for (std::size_t at = 0; at <= label.size();) {
            const std::size_t end = std::min(label.find(kUserSeparator, at), label.size());
            if (label.compare(at, end - at, mine) == 0) return;
            at = end + std::strlen(kUserSeparator);
        }
        label = label.empty() ? mine : label + kUserSeparator + mine;
        SetDebugObjectName(child, label.data(), static_cast<UINT>(label.size()));
    }
    static constexpr const char* kUserSeparator = " / ";

    // Sized by the largest block any shader reports for the slot. A buffer no shader reads gets no
    // storage, and its variables store nothing.
    HRESULT ConstantBuffers() {
        m_effect->m_cbuffers.resize(m_parsed.cbuffers.size());
        for (std::size_t slot = 0; slot < m_parsed.cbuffers.size(); ++slot) {
            EffectConstantBuffer& cb = m_effect->m_cbuffers[slot];
            cb.name = m_parsed.cbuffers[slot];
            std::uint32_t size = 0;
            for (const EffectShader& s : Compiled()) {
                for (const UniformBlock& b : s.compiled.blocks) {
                    if (b.slot == slot) size = std::max(size, b.size);
                }
            }
            if (size == 0) continue;
            cb.data.assign(size, 0);
            D3D10_BUFFER_DESC desc{size, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0};
            const HRESULT hr = m_device->CreateBuffer(&desc, nullptr, cb.buffer.ReleaseAndGetAddressOf());
            if (FAILED(hr)) return Fail(hr, "CreateBuffer for " + cb.name);
            Name(cb.buffer.Get(), cb.name);
        }
        return S_OK;
    }

    // Every declared state object of one kind, in declaration order; the device shares objects of
    // one description, so a state many passes or effects name costs one object.
    template <class Decl, class Desc, class State>
    HRESULT States(const std::vector<Decl>& decls, HRESULT (ID3D10Device::*create)(const Desc*, State**), const char* call,
                   std::vector<com::Ptr<State>>& out) {
        out.resize(decls.size());
        for (std::size_t i = 0; i < decls.size(); ++i) {
            const HRESULT hr = (m_device->*create)(&decls[i].desc, out[i].ReleaseAndGetAddressOf());
            if (FAILED(hr)) return Fail(hr, std::string(call) + " for " + decls[i].name);
            Name(out[i].Get(), decls[i].name);
        }
        return S_OK;
    }

    // A blend with the pixel shader's second output (SV_Target1 as SRC1_COLOR) needs that output
    // declared as the second source of target 0, which GLSL fixes when the shader is compiled,
    // before any blend state is known; the effect says so instead of drawing something else.
    HRESULT SingleSourceBlends() {
        auto second = [](D3D10_BLEND b) {
            return b == D3D10_BLEND_SRC1_COLOR || b == D3D10_BLEND_INV_SRC1_COLOR || b == D3D10_BLEND_SRC1_ALPHA ||
                   b == D3D10_BLEND_INV_SRC1_ALPHA;
        };
        for (const auto& decl : m_parsed.blendStates) {
            const D3D10_BLEND_DESC& d = decl.desc;
            if (second(d.SrcBlend) || second(d.DestBlend) || second(d.SrcBlendAlpha) || second(d.DestBlendAlpha)) {
                m_errors += m_fileName + ": error: BlendState '" + decl.name +
                            "' blends with the pixel shader's second output (SRC1_COLOR, SRC1_ALPHA): dual-source blending "
                            "is not supported\n";
                return E_NOTIMPL;
            }
        }
        return S_OK;
    }

    // Variables in declaration order; a texture variable holds the view slot Apply binds.
    void Variables() {
        Effect& e = *m_effect;
        e.m_textures.resize(m_parsed.textures.size());
        for (const fx::GlobalDecl& g : m_parsed.globals) {
            switch (g.kind) {
                case fx::GlobalKind::Numeric: e.m_variables.push_back(Numeric(m_parsed.numerics[g.index])); break;
                case fx::GlobalKind::Texture:
                    e.m_variables.push_back(EffectVariable::ShaderResource(m_parsed.textures[g.index].name, &e.m_textures[g.index]));
                    break;
                case fx::GlobalKind::Sampler: e.m_variables.push_back(EffectVariable::Object(m_parsed.samplers[g.index].name)); break;
                case fx::GlobalKind::Blend: e.m_variables.push_back(EffectVariable::Object(m_parsed.blendStates[g.index].name)); break;
                case fx::GlobalKind::DepthStencil:
                    e.m_variables.push_back(EffectVariable::Object(m_parsed.depthStencilStates[g.index].name));
                    break;
                case fx::GlobalKind::Rasterizer:
                    e.m_variables.push_back(EffectVariable::Object(m_parsed.rasterizerStates[g.index].name));
                    break;
            }
        }
    }

    std::unique_ptr<EffectVariable> Numeric(const fx::NumericVariable& n) {
        std::uint32_t blockSize = 0;
        const UniformMember* m = FindMember(Compiled(), n.cbuffer, n.name, blockSize);
        std::vector<EffectConstantBuffer>& cbuffers = m_effect->m_cbuffers;
        EffectConstantBuffer* cb =
            m != nullptr && n.cbuffer < cbuffers.size() && !cbuffers[n.cbuffer].data.empty() ? &cbuffers[n.cbuffer] : nullptr;
        UniformMember member = m != nullptr ? *m : UniformMember{};
        member.name = n.name;
        auto v = EffectVariable::Numeric(n.name, n.semantic, cb, member);
        if (n.hasInitialValue) v->SetInitialValue(n.initialValue);
        return v;
    }

    // Device shaders, once per compiled entry point.
    HRESULT Shaders() {
        m_deviceShaders.resize(Compiled().size());
        for (std::size_t i = 0; i < Compiled().size(); ++i) {
            const EffectShader& shader = Compiled()[i];
            const std::vector<std::uint8_t>& blob = shader.compiled.blob;
            HRESULT hr = E_FAIL;
            switch (shader.compiled.bytecode.stage) {
                case d3d10::ShaderStage::Vertex: hr = Create(&ID3D10Device::CreateVertexShader, blob, m_deviceShaders[i]); break;
                case d3d10::ShaderStage::Geometry: hr = Create(&ID3D10Device::CreateGeometryShader, blob, m_deviceShaders[i]); break;
                case d3d10::ShaderStage::Pixel: hr = Create(&ID3D10Device::CreatePixelShader, blob, m_deviceShaders[i]); break;
            }
            if (FAILED(hr)) return Fail(hr, "creating the shader of " + shader.entry);
            Name(m_deviceShaders[i].Get(), shader.entry + " " + shader.profile);
        }
        return S_OK;
    }

    template <class Shader>
    HRESULT Create(HRESULT (ID3D10Device::*create)(const void*, SIZE_T, Shader**), const std::vector<std::uint8_t>& blob,
                   com::Ptr<ID3D10DeviceChild>& out) {
        com::Ptr<Shader> s;
        const HRESULT hr = (m_device->*create)(blob.data(), blob.size(), s.ReleaseAndGetAddressOf());
        out = s.Get();
        return hr;
    }

    HRESULT Techniques() {
        for (const fx::TechniqueDecl& t : m_parsed.techniques) {
            auto tech = std::make_unique<EffectTechnique>();
            tech->m_valid = true;
            tech->m_name = t.name;
            for (const fx::PassDecl& p : t.passes) {
                auto pass = std::make_unique<EffectPass>();
                const HRESULT hr = Pass(t, p, *pass);
                if (FAILED(hr)) return hr;
                tech->m_passes.push_back(std::move(pass));
            }
            m_effect->m_techniques.push_back(std::move(tech));
        }
        return S_OK;
    }

    // The parser resolved every shader a pass names and every state it assigns; a name not found
    // here is a broken invariant, caught in debug builds and failed cleanly in release ones rather
    // than indexing with -1.
    int Resolved(int index, const std::string& what) {
        assert(index >= 0);
        if (index < 0) Fail(E_FAIL, "looking up " + what);
        return index;
    }

    HRESULT Pass(const fx::TechniqueDecl& t, const fx::PassDecl& p, EffectPass& pass) {
        pass.m_effect = m_effect.Get();
        pass.m_name = p.name;
        pass.m_groupName = t.name + "/" + p.name;
        pass.m_setVS = p.vs.assigned;
        pass.m_setGS = p.gs.assigned;
        pass.m_setPS = p.ps.assigned;
        int vs = -1;
        if (!Stage(p.vs, pass, pass.m_vsBindings, pass.m_vs, &vs) || !Stage(p.ps, pass, pass.m_psBindings, pass.m_ps)) return E_FAIL;
        if (vs >= 0) pass.m_signature = &Compiled()[vs].compiled.blob;
        if (p.gs.streamOutput) {
            const HRESULT hr = StreamOutputStage(p.gs, pass);
            if (FAILED(hr)) return hr;
        } else if (!Stage(p.gs, pass, pass.m_gsBindings, pass.m_gs)) {
            return E_FAIL;
        }
        pass.m_setBlend = p.blend.assigned;
        pass.m_setDepthStencil = p.depthStencil.assigned;
        pass.m_setRasterizer = p.rasterizer.assigned;
        if (!PassState(p.blend, m_parsed.blendStates, m_blendStates, pass.m_blend) ||
            !PassState(p.depthStencil, m_parsed.depthStencilStates, m_depthStencilStates, pass.m_depthStencil) ||
            !PassState(p.rasterizer, m_parsed.rasterizerStates, m_rasterizerStates, pass.m_rasterizer)) {
            return E_FAIL;
        }
        std::memcpy(pass.m_blendFactor, p.blendFactor, sizeof(pass.m_blendFactor));
        pass.m_sampleMask = p.sampleMask;
        pass.m_stencilRef = p.stencilRef;
        return S_OK;
    }

    // A stage's shader (none for an empty reference: NULL, or the stage not assigned) and what it
    // reads; the constant buffers it reads join the pass's uploads.
    template <class Shader>
    bool Stage(const fx::ShaderRef& ref, EffectPass& pass, EffectPass::StageBindings& bindings, com::Ptr<Shader>& out,
               int* index = nullptr) {
        if (ref.profile.empty()) return true;
        const int i = Resolved(ShaderIndex(Compiled(), ref), "the shader " + ref.entry);
        if (i < 0) return false;
        if (index != nullptr) *index = i;
        bindings = BindingsOf(Compiled()[i].compiled);
        for (std::uint32_t slot : bindings.cbuffers) AddUnique(pass.m_uploads, slot);
        out = static_cast<Shader*>(m_deviceShaders[i].Get());
        return true;
    }

    // ConstructGSWithSO: a geometry shader made for this pass with its declaration; a vertex shader
    // there passes its vertices through, and its resources bind on the vertex stage.
    HRESULT StreamOutputStage(const fx::ShaderRef& ref, EffectPass& pass) {
        const int i = Resolved(ShaderIndex(Compiled(), ref), "the shader " + ref.entry);
        if (i < 0) return E_FAIL;
        const CompiledShader& shader = Compiled()[i].compiled;
        std::vector<D3D10_SO_DECLARATION_ENTRY> entries;
        std::vector<std::string> names;
        std::string why;
        if (!StreamOutputEntries(ref, shader.bytecode, entries, names, why)) {
            m_errors += ref.position.file + ":" + std::to_string(ref.position.line) + ": error: " + why + "\n";
            return E_FAIL;
        }
        const HRESULT hr = m_device->CreateGeometryShaderWithStreamOutput(shader.blob.data(), shader.blob.size(), entries.data(),
                                                                          static_cast<UINT>(entries.size()), 0,
                                                                          pass.m_gs.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return Fail(hr, "creating the stream-output shader of " + ref.entry);
        pass.m_gsBindings = BindingsOf(shader);
        for (std::uint32_t slot : pass.m_gsBindings.cbuffers) AddUnique(pass.m_uploads, slot);
        if (shader.bytecode.stage == d3d10::ShaderStage::Vertex) pass.m_gsBindingStage = d3d10::ShaderStage::Vertex;
        return S_OK;
    }

    // The state a pass sets, from the effect's objects of that kind; an empty name (NULL) sets none.
    template <class Decl, class State>
    bool PassState(const fx::StateRef& ref, const std::vector<Decl>& decls, const std::vector<com::Ptr<State>>& states,
                   com::Ptr<State>& out) {
        if (ref.name.empty()) return true;
        const int i = Resolved(IndexByName(decls, ref.name), "the state " + ref.name);
        if (i < 0) return false;
        out = states[static_cast<std::size_t>(i)];
        return true;
    }

    ID3D10Device* m_device;
    fx::ParsedEffect& m_parsed;
    const std::string& m_fileName;
    std::string& m_errors;
    com::Ptr<Effect> m_effect;
    std::vector<com::Ptr<ID3D10DeviceChild>> m_deviceShaders;  // by compiled shader
    std::vector<com::Ptr<ID3D10BlendState>> m_blendStates;    // by declaration
    std::vector<com::Ptr<ID3D10DepthStencilState>> m_depthStencilStates;
    std::vector<com::Ptr<ID3D10RasterizerState>> m_rasterizerStates;
};

HRESULT Effect::Build(ID3D10Device* device, fx::ParsedEffect&& parsed, std::vector<EffectShader>&& shaders,
                      const std::string& fileName, Effect** ppEffect, std::string& errors) {
    return EffectBuilder(device, parsed, fileName, errors).Run(std::move(shaders), ppEffect);
}

}  // namespace d3dx10
