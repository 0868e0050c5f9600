// The runtime side of an fx_4_0 effect: the ID3D10Effect object with its variables (CPU-side
// copies of the constant buffers, laid out as the compiler packed them), techniques and passes,
// and Apply. Everything a pass binds is resolved when the effect is built, so Apply only uploads
// dirty buffers and makes device calls. Variables, techniques and passes carry their annotations
// (read-only variables with storage of their own) and every variable its type. The live effects
// are listed, for tools that show them (the framework's panel). Left out: effect pools, string
// variables, structs, render-target/depth-stencil view variables, state-object variables set from
// code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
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

// A variable's type: its description, made when the variable is.
class EffectType final : public ID3D10EffectType {
public:
    EffectType() = default;  // the invalid type
    static EffectType& Invalid();
    // A numeric type from the compiler's layout (elements 0: not an array).
    static EffectType Numeric(const UniformMember& member);
    static EffectType Object(std::string typeName, D3D10_SHADER_VARIABLE_TYPE type);

    BOOL IsValid() override { return m_valid; }
    HRESULT GetDesc(D3D10_EFFECT_TYPE_DESC* pDesc) override;
    ID3D10EffectType* GetMemberTypeByIndex(UINT) override { return &Invalid(); }
    ID3D10EffectType* GetMemberTypeByName(LPCSTR) override { return &Invalid(); }
    ID3D10EffectType* GetMemberTypeBySemantic(LPCSTR) override { return &Invalid(); }
    LPCSTR GetMemberName(UINT) override { return nullptr; }
    LPCSTR GetMemberSemantic(UINT) override { return nullptr; }

private:
    bool m_valid = false;
    std::string m_name;
    D3D10_EFFECT_TYPE_DESC m_desc{};
};

class EffectVariable;
using EffectAnnotations = std::vector<std::unique_ptr<EffectVariable>>;
EffectAnnotations MakeAnnotations(const std::vector<fx::Annotation>& annotations);
ID3D10EffectVariable* AnnotationByIndex(const EffectAnnotations& annotations, UINT Index);
ID3D10EffectVariable* AnnotationByName(const EffectAnnotations& annotations, LPCSTR Name);

// One class behind every variable interface; the As* casts hand out the matching base, or the
// invalid object when the variable is of another kind.
class EffectVariable final : public ID3D10EffectScalarVariable,
                             public ID3D10EffectVectorVariable,
                             public ID3D10EffectMatrixVariable,
                             public ID3D10EffectStringVariable,
                             public ID3D10EffectShaderResourceVariable {
public:
    enum class Kind { Invalid, Numeric, ShaderResource, Object, String };

    EffectVariable() = default;  // the invalid variable
    static EffectVariable& Invalid();

    // A numeric variable; cbuffer null when no shader uses its buffer (it then stores nothing).
    static std::unique_ptr<EffectVariable> Numeric(std::string name, std::string semantic, EffectConstantBuffer* cbuffer,
                                                   const UniformMember& member);
    static std::unique_ptr<EffectVariable> ShaderResource(std::string name, std::string typeName, D3D10_SHADER_VARIABLE_TYPE type,
                                                          com::Ptr<ID3D10ShaderResourceView>* slot);
    static std::unique_ptr<EffectVariable> Object(std::string name, std::string typeName, D3D10_SHADER_VARIABLE_TYPE type);
    // An annotation: read-only, its value held by the variable itself.
    static std::unique_ptr<EffectVariable> Annotation(const fx::Annotation& annotation);
    void SetAnnotations(const std::vector<fx::Annotation>& annotations) { m_annotations = MakeAnnotations(annotations); }

    ID3D10EffectVariable* Base() { return static_cast<ID3D10EffectScalarVariable*>(this); }
    const std::string& Name() const { return m_name; }
    // Writes the initialiser's literals in HLSL order (element, row, column).
    void SetInitialValue(const std::vector<double>& values);

    BOOL IsValid() override;
    ID3D10EffectType* GetType() override { return &m_type; }
    HRESULT GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) override;
    ID3D10EffectVariable* GetAnnotationByIndex(UINT Index) override { return AnnotationByIndex(m_annotations, Index); }
    ID3D10EffectVariable* GetAnnotationByName(LPCSTR Name) override { return AnnotationByName(m_annotations, Name); }
    ID3D10EffectVariable* GetElement(UINT Index) override;
    ID3D10EffectScalarVariable* AsScalar() override;
    ID3D10EffectVectorVariable* AsVector() override;
    ID3D10EffectMatrixVariable* AsMatrix() override;
    ID3D10EffectStringVariable* AsString() override;
    ID3D10EffectShaderResourceVariable* AsShaderResource() override;
    HRESULT SetRawValue(const void* pData, UINT ByteOffset, UINT ByteCount) override;
    HRESULT GetRawValue(void* pData, UINT ByteOffset, UINT ByteCount) override;

    HRESULT SetFloat(FLOAT Value) override;
    HRESULT GetFloat(FLOAT* pValue) override;
    HRESULT SetInt(INT Value) override;
    HRESULT GetInt(INT* pValue) override;
    HRESULT SetBool(BOOL Value) override;
    HRESULT GetBool(BOOL* pValue) override;
    HRESULT SetFloatArray(const FLOAT* pData, UINT Offset, UINT Count) override;
    HRESULT GetFloatArray(FLOAT* pData, UINT Offset, UINT Count) override;
    HRESULT SetIntArray(const INT* pData, UINT Offset, UINT Count) override;
    HRESULT GetIntArray(INT* pData, UINT Offset, UINT Count) override;
    HRESULT GetBoolArray(BOOL* pData, UINT Offset, UINT Count) override;

    HRESULT SetFloatVector(const FLOAT* pData) override;
    HRESULT GetFloatVector(FLOAT* pData) override;
    HRESULT SetIntVector(const INT* pData) override;
    HRESULT GetIntVector(INT* pData) override;
    HRESULT GetBoolVector(BOOL* pData) override;
    HRESULT SetFloatVectorArray(const FLOAT* pData, UINT Offset, UINT Count) override;
    HRESULT GetFloatVectorArray(FLOAT* pData, UINT Offset, UINT Count) override;

    HRESULT SetMatrix(const FLOAT* pData) override;
    HRESULT GetMatrix(FLOAT* pData) override;
    HRESULT SetMatrixArray(const FLOAT* pData, UINT Offset, UINT Count) override;
    HRESULT GetMatrixArray(FLOAT* pData, UINT Offset, UINT Count) override;

    HRESULT GetString(LPCSTR* ppString) override;
    HRESULT GetStringArray(LPCSTR* ppStrings, UINT Offset, UINT Count) override;

    HRESULT SetResource(ID3D10ShaderResourceView* pResource) override;
    HRESULT GetResource(ID3D10ShaderResourceView** ppResource) override;

private:
    bool Stored() const { return m_kind == Kind::Numeric && m_cbuffer != nullptr; }
    // Annotations are never written.
    bool Writable() const { return Stored() && !m_annotation; }
    bool ScalarOrVector() const { return m_kind == Kind::Numeric && !m_member.matrix && m_member.type != ScalarType::Other; }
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
    EffectType m_type;
    EffectAnnotations m_annotations;
    bool m_annotation = false;
    std::unique_ptr<EffectConstantBuffer> m_ownStorage;  // an annotation's value
    std::string m_text;                                  // a string annotation's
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
    ID3D10EffectVariable* GetAnnotationByIndex(UINT Index) override { return AnnotationByIndex(m_annotations, Index); }
    ID3D10EffectVariable* GetAnnotationByName(LPCSTR Name) override { return AnnotationByName(m_annotations, Name); }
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
    EffectAnnotations m_annotations;
};

class EffectTechnique final : public ID3D10EffectTechnique {
public:
    EffectTechnique() = default;  // the invalid technique
    static EffectTechnique& Invalid();

    BOOL IsValid() override { return m_valid; }
    HRESULT GetDesc(D3D10_TECHNIQUE_DESC* pDesc) override;
    ID3D10EffectVariable* GetAnnotationByIndex(UINT Index) override { return AnnotationByIndex(m_annotations, Index); }
    ID3D10EffectVariable* GetAnnotationByName(LPCSTR Name) override { return AnnotationByName(m_annotations, Name); }
    ID3D10EffectPass* GetPassByIndex(UINT Index) override;
    ID3D10EffectPass* GetPassByName(LPCSTR Name) override;

private:
    friend class Effect;
    friend class EffectBuilder;
    bool m_valid = false;
    std::string m_name;
    std::vector<std::unique_ptr<EffectPass>> m_passes;
    EffectAnnotations m_annotations;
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

    // The name it was created under (the file's, as given, or pSrcFileName).
    const std::string& FileName() const { return m_fileName; }

private:
    friend class EffectBuilder;
    friend class EffectPass;

    Effect() = default;
    ~Effect() override;
    void List();  // among the live effects, once built

    com::Ptr<ID3D10Device> m_device;
    com::Ptr<IGlowFrameMarkers> m_markers;  // null on a device without them
    std::vector<EffectConstantBuffer> m_cbuffers;  // index = slot
    std::vector<com::Ptr<ID3D10ShaderResourceView>> m_textures;
    std::vector<com::Ptr<ID3D10SamplerState>> m_samplers;
    std::vector<std::unique_ptr<EffectVariable>> m_variables;
    std::vector<std::unique_ptr<EffectTechnique>> m_techniques;
    std::vector<EffectShader> m_shaders;
    std::string m_fileName;
    bool m_listed = false;
};

// Every effect built and not yet released, oldest first, on every device; and a number that
// changes whenever one is built or released. One thread, like the rest of the helper library.
std::span<Effect* const> LiveEffects();
std::uint64_t LiveEffectsGeneration();

}  // namespace d3dx10
