// The effect object: lookups by name and index (unknown ones give the invalid singletons), and
// Apply, which uploads dirty constant buffers and binds a pass with precomputed slot lists (the
// device objects are built once, in effect_build.cpp), and the list of live effects. Left out:
// Apply flags (there are none in Direct3D 10), effect pools.
#include "platform/d3dx10/effect/runtime/effect.h"

#include <algorithm>
#include <cstring>

namespace d3dx10 {
namespace {

// Answers an application's lookups, puts passes on the device and keeps the process-wide list of
// effects. A lookup that finds nothing returns a shared invalid object whose own methods fail or
// return further invalid objects, so calls can be chained without null checks. EffectPass::Apply
// reads the buffers, views and samplers held by its effect, which all passes of that effect share.
// Effects enter the list through List and leave it in their destructor, and both steps advance the
// generation.
struct LiveList {
    std::vector<Effect*> effects;
    std::uint64_t generation = 0;
};

// The list is created on first use, so it does not depend on the order in which static objects in
// other sources are initialised.
LiveList& Live() {
    static LiveList list;
    return list;
}

}  // namespace

// The span looks straight into the list's storage, so listing or destroying an effect can
// invalidate it. The pointers own nothing.
std::span<Effect* const> LiveEffects() { return Live().effects; }

// A caller can keep this number and fetch the list again only when it differs.
std::uint64_t LiveEffectsGeneration() { return Live().generation; }

// ---------------------------------------------------------------------------------------------
// Pass and technique

EffectPass& EffectPass::Invalid() {
    // This pass has no effect pointer, which is what makes IsValid false and GetDesc and Apply
    // return E_FAIL.
    static EffectPass invalid;
    return invalid;
}

// The name and signature pointers given out refer to storage the effect side keeps, so they must
// not be used after the effect is gone. Without a signature those fields stay null and zero.
HRESULT EffectPass::GetDesc(D3D10_PASS_DESC* pDesc) {
    if (m_effect == nullptr) return E_FAIL;
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = {};
    pDesc->Name = m_name.c_str();
    pDesc->Annotations = static_cast<UINT>(m_annotations.size());
    if (m_signature != nullptr) {
        pDesc->pIAInputSignature = const_cast<BYTE*>(m_signature->data());
        pDesc->IAInputSignatureSize = m_signature->size();
    }
    pDesc->StencilRef = m_stencilRef;
    pDesc->SampleMask = m_sampleMask;
    std::memcpy(pDesc->BlendFactor, m_blendFactor, sizeof(m_blendFactor));
    return S_OK;
}

// Binds one slot per call, leaving slots that are not listed as they were. The same number indexes
// the effect's array and names the device slot.
void EffectPass::Bind(ID3D10Device* device, d3d10::ShaderStage stage, const StageBindings& b) {
    using SetBuffers = void (ID3D10Device::*)(UINT, UINT, ID3D10Buffer* const*);
    using SetViews = void (ID3D10Device::*)(UINT, UINT, ID3D10ShaderResourceView* const*);
    using SetSamplers = void (ID3D10Device::*)(UINT, UINT, ID3D10SamplerState* const*);
    // This table and the two below are indexed by the stage's numeric value, so their order
    // (vertex, geometry, pixel) must match the enum.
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
        // The view is read at bind time, so the device gets whatever the slot holds now; a null
        // view clears the device slot.
        ID3D10ShaderResourceView* view = m_effect->m_textures[slot].Get();
        (device->*kViews[s])(slot, 1, &view);
    }
    for (std::uint32_t slot : b.samplers) {
        ID3D10SamplerState* sampler = m_effect->m_samplers[slot].Get();
        (device->*kSamplers[s])(slot, 1, &sampler);
    }
}

// Leaves device state alone wherever the pass does not set it, so that state carries over from
// earlier calls.
HRESULT EffectPass::Apply(UINT) {
    if (m_effect == nullptr) return E_FAIL;
    ID3D10Device* device = m_effect->m_device.Get();
    if (m_effect->m_markers) m_effect->m_markers->BeginPass(m_groupName.c_str());
    for (std::uint32_t slot : m_uploads) {
        EffectConstantBuffer& cb = m_effect->m_cbuffers[slot];
        // The flag lives in the effect, not the pass: if two passes read slot 0, the first Apply
        // uploads it and the second skips it until the data is marked dirty again.
        if (!cb.dirty) continue;
        device->UpdateSubresource(cb.buffer.Get(), 0, nullptr, cb.data.data(), 0, 0);
        cb.dirty = false;
    }
    // The flags are separate from the pointers because null is a meaningful value: a set flag with
    // a null shader unbinds that stage, while a clear flag keeps the current one.
    if (m_setVS) device->VSSetShader(m_vs.Get());
    if (m_setGS) device->GSSetShader(m_gs.Get());
    if (m_setPS) device->PSSetShader(m_ps.Get());
    Bind(device, d3d10::ShaderStage::Vertex, m_vsBindings);
    // The stage is a variable here because these slots may belong to the vertex stage instead of
    // the geometry stage.
    Bind(device, m_gsBindingStage, m_gsBindings);
    Bind(device, d3d10::ShaderStage::Pixel, m_psBindings);
    // The blend factor and sample mask reach the device only along with a blend state, and the
    // stencil reference only with a depth-stencil state.
    if (m_setBlend) device->OMSetBlendState(m_blend.Get(), m_blendFactor, m_sampleMask);
    if (m_setDepthStencil) device->OMSetDepthStencilState(m_depthStencil.Get(), m_stencilRef);
    if (m_setRasterizer) device->RSSetState(m_rasterizer.Get());
    return S_OK;
}

EffectTechnique& EffectTechnique::Invalid() {
    static EffectTechnique invalid;
    return invalid;
}

// Validity is checked before the argument, so the invalid technique returns E_FAIL even for a null
// pointer.
HRESULT EffectTechnique::GetDesc(D3D10_TECHNIQUE_DESC* pDesc) {
    if (!m_valid) return E_FAIL;
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = {};
    pDesc->Name = m_name.c_str();
    pDesc->Passes = static_cast<UINT>(m_passes.size());
    pDesc->Annotations = static_cast<UINT>(m_annotations.size());
    return S_OK;
}

ID3D10EffectPass* EffectTechnique::GetPassByIndex(UINT Index) {
    // The index is unsigned, so a negative value passed by a caller becomes a large one and also
    // gives the invalid pass.
    if (Index < m_passes.size()) return m_passes[Index].get();
    return &EffectPass::Invalid();
}

// A linear, case-sensitive search in which the first match wins. The null check comes first
// because comparing a std::string with a null pointer is undefined.
ID3D10EffectPass* EffectTechnique::GetPassByName(LPCSTR Name) {
    if (Name != nullptr) {
        for (auto& p : m_passes) {
            if (p->m_name == Name) return p.get();
        }
    }
    return &EffectPass::Invalid();
}

// ---------------------------------------------------------------------------------------------
// Effect

Effect::~Effect() {
    // An effect destroyed before it was listed leaves the list and its generation unchanged.
    if (!m_listed) return;
    std::vector<Effect*>& effects = Live().effects;
    // Removing this way keeps the remaining effects in their order, oldest first.
    effects.erase(std::remove(effects.begin(), effects.end(), this), effects.end());
    ++Live().generation;
}

// Stores a plain pointer and takes no reference, so being listed does not keep an effect alive;
// the destructor relies on m_listed to remove it.
void Effect::List() {
    Live().effects.push_back(this);
    ++Live().generation;
    m_listed = true;
}

HRESULT Effect::GetDevice(ID3D10Device** ppDevice) {
    if (ppDevice == nullptr) return E_INVALIDARG;
    m_device.CopyTo(ppDevice);
    return S_OK;
}

HRESULT Effect::GetDesc(D3D10_EFFECT_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = {};
    pDesc->ConstantBuffers = static_cast<UINT>(m_cbuffers.size());
    pDesc->GlobalVariables = static_cast<UINT>(m_variables.size());
    pDesc->Techniques = static_cast<UINT>(m_techniques.size());
    return S_OK;
}

ID3D10EffectVariable* Effect::GetVariableByIndex(UINT Index) {
    // Base() is needed because a variable inherits from several variable interfaces, and it picks
    // one fixed path to the common one.
    if (Index < m_variables.size()) return m_variables[Index]->Base();
    return EffectVariable::Invalid().Base();
}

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

// An unknown name still gives a usable object: the invalid technique has no passes, so its
// GetPassByIndex(0) returns the invalid pass, and applying that returns E_FAIL.
ID3D10EffectTechnique* Effect::GetTechniqueByName(LPCSTR Name) {
    if (Name != nullptr) {
        for (auto& t : m_techniques) {
            if (t->m_name == Name) return t.get();
        }
    }
    return &EffectTechnique::Invalid();
}

}  // namespace d3dx10
