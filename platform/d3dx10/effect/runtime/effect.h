// The runtime side of an fx_4_0 effect: the ID3D10Effect object with its variables (CPU-side
// copies of the constant buffers, laid out as the compiler packed them), techniques and passes,
// and Apply. Everything a pass binds is resolved when the effect is built, so Apply only uploads
// dirty buffers and makes device calls. Left out: effect pools, annotations, string variables,
// render-target/depth-stencil view variables, state-object variables set from code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d10/glow_extensions.h"
#include "platform/d3dx10/d3dx10.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/d3dx10/effect/front/fx_parser.h"

namespace d3dx10 {

class Effect;
class EffectBuilder;

struct EffectConstantBuffer {
    std::string name;
    std::vector<std::uint8_t> data;  // what the next upload sends
    com::Ptr<ID3D10Buffer> buffer;
    bool dirty = true;
};

// One class behind every variable interface; the As* casts hand out the matching base, or the
// invalid object when the variable is of another kind.
class EffectVariable final : public ID3D10EffectScalarVariable,
                             public ID3D10EffectVectorVariable,
                             public ID3D10EffectMatrixVariable,
                             public ID3D10EffectShaderResourceVariable {
public:
    enum class Kind { Invalid, Numeric, ShaderResource, Object };

    EffectVariable() = default;  // the invalid variable
    static EffectVariable& Invalid();

    // A numeric variable; cbuffer null when no shader uses its buffer (it then stores nothing).
    static std::unique_ptr<EffectVariable> Numeric(std::string name, std::string semantic, EffectConstantBuffer* cbuffer,
                                                   const UniformMember& member);
    static std::unique_ptr<EffectVariable> ShaderResource(std::string name, com::Ptr<ID3D10ShaderResourceView>* slot);
    static std::unique_ptr<EffectVariable> Object(std::string name);

    ID3D10EffectVariable* Base() { return static_cast<ID3D10EffectScalarVariable*>(this); }
    const std::string& Name() const { return m_name; }
    // Writes the initialiser's literals in HLSL order (element, row, column).
    void SetInitialValue(const std::vector<double>& values);

    BOOL IsValid() override;
    HRESULT GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) override;
    ID3D10EffectVariable* GetElement(UINT Index) override;
    ID3D10EffectScalarVariable* AsScalar() override;
    ID3D10EffectVectorVariable* AsVector() override;
    ID3D10EffectMatrixVariable* AsMatrix() override;
    ID3D10EffectShaderResourceVariable* AsShaderResource() override;
    HRESULT SetRawValue(const void* pData, UINT ByteOffset, UINT ByteCount) override;
    HRESULT GetRawValue(void* pData, UINT ByteOffset, UINT ByteCount) override;

    HRESULT SetFloat(FLOAT Value) override;
    HRESULT GetFloat(FLOAT* pValue) override;
    HRESULT SetInt(INT Value) override;
    HRESULT GetInt(INT* pValue) override;
    HRESULT SetBool(BOOL Value) override;
    HRESULT SetFloatArray(const FLOAT* pData, UINT Offset, UINT Count) override;

    HRESULT SetFloatVector(const FLOAT* pData) override;
    HRESULT GetFloatVector(FLOAT* pData) override;
    HRESULT SetFloatVectorArray(const FLOAT* pData, UINT Offset, UINT Count) override;
    HRESULT GetFloatVectorArray(FLOAT* pData, UINT Offset, UINT Count) override;

    HRESULT SetMatrix(const FLOAT* pData) override;
    HRESULT GetMatrix(FLOAT* pData) override;
    HRESULT SetMatrixArray(const FLOAT* pData, UINT Offset, UINT Count) override;

    HRESULT SetResource(ID3D10ShaderResourceView* pResource) override;
    HRESULT GetResource(ID3D10ShaderResourceView** ppResource) override;

private:
    bool Stored() const { return m_kind == Kind::Numeric && m_cbuffer != nullptr; }
    UINT Count() const { return m_member.elements == 0 ? 1 : m_member.elements; }
    // Byte position of component (row, col) of element e, or -1 outside the buffer.
    long Position(UINT e, UINT row, UINT col) const;
    void Put(UINT e, UINT row, UINT col, double value);
    double Get(UINT e, UINT row, UINT col) const;

    Kind m_kind = Kind::Invalid;
    std::string m_name;
    std::string m_semantic;
    EffectConstantBuffer* m_cbuffer = nullptr;
    UniformMember m_member;
    std::vector<std::unique_ptr<EffectVariable>> m_elements;
    com::Ptr<ID3D10ShaderResourceView>* m_resource = nullptr;
};

class EffectPass final : public ID3D10EffectPass {
public:
    // What one stage of a pass reads, by slot.
    struct StageBindings {
        std::vector<std::uint32_t> cbuffers;
        std::vector<std::uint32_t> textures;
        std::vector<std::uint32_t> samplers;
    };

    EffectPass() = default;  // the invalid pass
    static EffectPass& Invalid();

    BOOL IsValid() override { return m_effect != nullptr; }
    HRESULT GetDesc(D3D10_PASS_DESC* pDesc) override;
    HRESULT Apply(UINT Flags) override;

private:
    friend class Effect;
    friend class EffectBuilder;
    friend class EffectTechnique;

    void Bind(ID3D10Device* device, d3d10::ShaderStage stage, const StageBindings& b);

    Effect* m_effect = nullptr;
    std::string m_name;
    std::string m_groupName;  // "Technique/Pass", the pass group capture tools and timings show
    bool m_setVS = false, m_setGS = false, m_setPS = false;
    com::Ptr<ID3D10VertexShader> m_vs;
    com::Ptr<ID3D10GeometryShader> m_gs;
    com::Ptr<ID3D10PixelShader> m_ps;
    StageBindings m_vsBindings, m_gsBindings, m_psBindings;
    // A stream-output geometry shader made from a vertex shader reads the vertex stage's slots.
    d3d10::ShaderStage m_gsBindingStage = d3d10::ShaderStage::Geometry;
    std::vector<std::uint32_t> m_uploads;  // cbuffers any stage reads
    const std::vector<std::uint8_t>* m_signature = nullptr;
    bool m_setBlend = false, m_setDepthStencil = false, m_setRasterizer = false;
    com::Ptr<ID3D10BlendState> m_blend;
    com::Ptr<ID3D10DepthStencilState> m_depthStencil;
    com::Ptr<ID3D10RasterizerState> m_rasterizer;
    FLOAT m_blendFactor[4] = {0, 0, 0, 0};
    UINT m_sampleMask = 0xffffffffu;
    UINT m_stencilRef = 0;
};

class EffectTechnique final : public ID3D10EffectTechnique {
public:
    EffectTechnique() = default;  // the invalid technique
    static EffectTechnique& Invalid();

    BOOL IsValid() override { return m_valid; }
    HRESULT GetDesc(D3D10_TECHNIQUE_DESC* pDesc) override;
    ID3D10EffectPass* GetPassByIndex(UINT Index) override;
    ID3D10EffectPass* GetPassByName(LPCSTR Name) override;

private:
    friend class Effect;
    friend class EffectBuilder;
    bool m_valid = false;
    std::string m_name;
    std::vector<std::unique_ptr<EffectPass>> m_passes;
};

// One compiled entry point: which (profile, entry, uniform arguments) it is and its blob.
struct EffectShader {
    std::string profile;
    std::string entry;
    std::vector<std::string> arguments;
    CompiledShader compiled;

    bool Is(const fx::ShaderRef& ref) const {
        return profile == ref.profile && entry == ref.entry && arguments == ref.arguments;
    }
};

class Effect final : public com::Object<ID3D10Effect> {
public:
    // Creates the device objects (shaders, constant buffers, state objects) and the variables.
    // A device failure is returned with a line in `errors`.
    static HRESULT Build(ID3D10Device* device, fx::ParsedEffect&& parsed, std::vector<EffectShader>&& shaders,
                         const std::string& fileName, Effect** ppEffect, std::string& errors);

    BOOL IsValid() override { return TRUE; }
    HRESULT GetDevice(ID3D10Device** ppDevice) override;
    HRESULT GetDesc(D3D10_EFFECT_DESC* pDesc) override;
    ID3D10EffectVariable* GetVariableByIndex(UINT Index) override;
    ID3D10EffectVariable* GetVariableByName(LPCSTR Name) override;
    ID3D10EffectTechnique* GetTechniqueByIndex(UINT Index) override;
    ID3D10EffectTechnique* GetTechniqueByName(LPCSTR Name) override;

private:
    friend class EffectBuilder;
    friend class EffectPass;

    Effect() = default;
    ~Effect() override = default;

    com::Ptr<ID3D10Device> m_device;
    com::Ptr<IGlowFrameMarkers> m_markers;  // null on a device without them
    std::vector<EffectConstantBuffer> m_cbuffers;  // index = slot
    std::vector<com::Ptr<ID3D10ShaderResourceView>> m_textures;
    std::vector<com::Ptr<ID3D10SamplerState>> m_samplers;
    std::vector<std::unique_ptr<EffectVariable>> m_variables;
    std::vector<std::unique_ptr<EffectTechnique>> m_techniques;
    std::vector<EffectShader> m_shaders;
};

}  // namespace d3dx10
