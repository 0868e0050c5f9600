// What a tool reads of an effect through the reflection interfaces alone: each variable's type
// (class, type, rows, columns, elements, sizes), annotations on variables, textures, techniques and
// passes (strings and numeric values folded from constant expressions, read-only), the typed
// getters, and the list of live effects. Entries the annotation reader cannot take are left out
// without failing the effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/d3dx10/effect/runtime/effect.h"
#include "tests/support/test_device.h"

namespace {

// UIBad and the stray "junk" in Level's annotations are malformed on purpose; the effect must
// still compile. Between them VS and PS read every global declared here, so none is unused in the
// compiled code.
constexpr const char* kSource = R"(
float Level < string UIName = "Level"; float UIMin = -(1 + 1) * 0.5; float UIMax = 3.0 / 2; int UISteps = 9 / 2; bool UIHidden = true;
              float3 UIDefault = {1, 2, 3}; uint2 UIPair = uint2(7, 8); float UIBad = 1 +; junk; string UIWidget = "Slider"; > = 0.25;
float NotANumber < float UIMin = 0.0 / 0.0; float UIMax = -1e30 * 1e30; > = 1;
int Count = 3;
bool Flag = true;
float4 Colour = {0.1, 0.2, 0.3, 0.4};
int3 Cells = {-1, 2, 3};
float4x4 World;
float3x2 Small;
float Weights[3] = {0.5, 0.25, 0.125};
Texture2D Image < string UIName = "Picture"; >;
SamplerState Linear;
struct VSIn { float3 pos : POSITION; float2 uv : TEXCOORD0; };
float4 VS(VSIn i) : SV_POSITION { return mul(float4(i.pos, 1), World) + float4(Small[2], 0, 0); }
float4 PS(float4 p : SV_POSITION) : SV_Target {
    return Image.Sample(Linear, p.xy) * Level * NotANumber + Colour * Count * Flag + float4(Cells, 1) + Weights[2];
}
technique10 Draw < string Purpose = "tests"; > {
    pass P0 < int Order = 2; > {
        SetVertexShader(CompileShader(vs_4_0, VS())); SetGeometryShader(NULL); SetPixelShader(CompileShader(ps_4_0, PS()));
    }
}
)";

// Compiles the effect anew for each test, so a test may write to variables or release the effect
// without affecting the others.
class EffectReflection : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use m_fx without
    // checking it.
    void SetUp() override {
        ASSERT_TRUE(m_device.device);
        com::Ptr<ID3D10Blob> errors;
        const std::string src = kSource;
        ASSERT_EQ(D3DX10CreateEffectFromMemory(src.data(), src.size(), "reflection.fx", nullptr, nullptr, "fx_4_0", 0, 0,
                                               m_device.device.Get(), nullptr, nullptr, m_fx.ReleaseAndGetAddressOf(),
                                               errors.ReleaseAndGetAddressOf(), nullptr),
                  S_OK)
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. If GetDesc fails, the
    // caller gets the zeroed description and its own comparisons fail as well.
    D3D10_EFFECT_TYPE_DESC Type(ID3D10EffectVariable* v) {
        D3D10_EFFECT_TYPE_DESC t{};
        EXPECT_EQ(v->GetType()->GetDesc(&t), S_OK);
        return t;
    }

    // Declared before m_fx and so destroyed after it: the effect is released while the device is
    // still held.
    testing_support::TestDevice m_device = testing_support::CreateTestDevice(16, 16);
    com::Ptr<ID3D10Effect> m_fx;
};

TEST_F(EffectReflection, EveryVariableHasItsType) {
    struct Case {
        const char* name;
        const char* typeName;
        D3D10_SHADER_VARIABLE_CLASS cls;
        D3D10_SHADER_VARIABLE_TYPE type;
        UINT rows, columns, elements, unpackedSize;
    };
    // Elements is 0 for anything that is not an array. The unpacked size has no register padding:
    // float3x2 is 3 * 2 * 4 = 24 bytes and the three Weights are 3 * 4 = 12. Matrices declared
    // without a layout are column-major, and objects have neither dimensions nor size.
    const Case cases[] = {
        {"Level", "float", D3D10_SVC_SCALAR, D3D10_SVT_FLOAT, 1, 1, 0, 4},
        {"Count", "int", D3D10_SVC_SCALAR, D3D10_SVT_INT, 1, 1, 0, 4},
        {"Flag", "bool", D3D10_SVC_SCALAR, D3D10_SVT_BOOL, 1, 1, 0, 4},
        {"Colour", "float4", D3D10_SVC_VECTOR, D3D10_SVT_FLOAT, 1, 4, 0, 16},
        {"Cells", "int3", D3D10_SVC_VECTOR, D3D10_SVT_INT, 1, 3, 0, 12},
        {"World", "float4x4", D3D10_SVC_MATRIX_COLUMNS, D3D10_SVT_FLOAT, 4, 4, 0, 64},
        {"Small", "float3x2", D3D10_SVC_MATRIX_COLUMNS, D3D10_SVT_FLOAT, 3, 2, 0, 24},
        {"Weights", "float", D3D10_SVC_SCALAR, D3D10_SVT_FLOAT, 1, 1, 3, 12},
        {"Image", "Texture2D", D3D10_SVC_OBJECT, D3D10_SVT_TEXTURE2D, 0, 0, 0, 0},
        {"Linear", "SamplerState", D3D10_SVC_OBJECT, D3D10_SVT_SAMPLER, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ID3D10EffectVariable* v = m_fx->GetVariableByName(c.name);
        ASSERT_TRUE(v->IsValid());
        const D3D10_EFFECT_TYPE_DESC t = Type(v);
        EXPECT_STREQ(t.TypeName, c.typeName);
        EXPECT_EQ(t.Class, c.cls);
        EXPECT_EQ(t.Type, c.type);
        EXPECT_EQ(t.Rows, c.rows);
        EXPECT_EQ(t.Columns, c.columns);
        EXPECT_EQ(t.Elements, c.elements);
        EXPECT_EQ(t.UnpackedSize, c.unpackedSize);
        EXPECT_EQ(t.Members, 0u);
    }
    // An array's element is of the element type; arrays are laid out a register per element.
    EXPECT_EQ(Type(m_fx->GetVariableByName("Weights")).Stride, 16u);
    EXPECT_EQ(Type(m_fx->GetVariableByName("Weights")->GetElement(1)).Elements, 0u);
    // A lookup that finds nothing gives an invalid object and not a null pointer, so calls can be
    // chained and the failure shows in IsValid or in the result of GetDesc.
    EXPECT_FALSE(m_fx->GetVariableByName("Nope")->GetType()->IsValid());
    D3D10_EFFECT_TYPE_DESC none{};
    EXPECT_EQ(m_fx->GetVariableByName("Nope")->GetType()->GetDesc(&none), E_FAIL);
}

TEST_F(EffectReflection, AnnotationsAreReadOnlyVariablesWithFoldedValues) {
    ID3D10EffectVariable* level = m_fx->GetVariableByName("Level");
    D3D10_EFFECT_VARIABLE_DESC d{};
    ASSERT_EQ(level->GetDesc(&d), S_OK);
    // UIBad (no value) and the stray "junk" are left out; the rest stay in order.
    ASSERT_EQ(d.Annotations, 8u);
    const char* expected[] = {"UIName", "UIMin", "UIMax", "UISteps", "UIHidden", "UIDefault", "UIPair", "UIWidget"};
    for (UINT i = 0; i < d.Annotations; ++i) {
        D3D10_EFFECT_VARIABLE_DESC ad{};
        ASSERT_EQ(level->GetAnnotationByIndex(i)->GetDesc(&ad), S_OK);
        EXPECT_STREQ(ad.Name, expected[i]);
        // Masked, so that other flags on the annotation do not matter.
        EXPECT_EQ(ad.Flags & D3D10_EFFECT_VARIABLE_ANNOTATION, D3D10_EFFECT_VARIABLE_ANNOTATION);
    }
    // The valid indexes are 0 to 7, so 8 is the first one past the end.
    EXPECT_FALSE(level->GetAnnotationByIndex(8)->IsValid());
    EXPECT_FALSE(level->GetAnnotationByName("UIBad")->IsValid());

    LPCSTR name = nullptr;
    ASSERT_EQ(level->GetAnnotationByName("UIName")->AsString()->GetString(&name), S_OK);
    EXPECT_STREQ(name, "Level");
    EXPECT_STREQ(Type(level->GetAnnotationByName("UIName")).TypeName, "string");
    // Asking for the wrong kind of interface also gives an invalid object, as here for a string
    // read as a scalar.
    EXPECT_FALSE(level->GetAnnotationByName("UIName")->AsScalar()->IsValid());

    FLOAT f = 0;
    ASSERT_EQ(level->GetAnnotationByName("UIMin")->AsScalar()->GetFloat(&f), S_OK);
    // -(1 + 1) * 0.5 is -1. The results here have exact float values, so plain equality is enough.
    EXPECT_EQ(f, -1.0f);
    ASSERT_EQ(level->GetAnnotationByName("UIMax")->AsScalar()->GetFloat(&f), S_OK);
    EXPECT_EQ(f, 1.5f);
    INT steps = 0;
    ASSERT_EQ(level->GetAnnotationByName("UISteps")->AsScalar()->GetInt(&steps), S_OK);
    EXPECT_EQ(steps, 4);
    BOOL hidden = FALSE;
    ASSERT_EQ(level->GetAnnotationByName("UIHidden")->AsScalar()->GetBool(&hidden), S_OK);
    EXPECT_TRUE(hidden);
    // UIDefault is written as a brace list and UIPair below as a constructor call; both forms must
    // fold to a vector.
    FLOAT v[4] = {};
    ASSERT_EQ(level->GetAnnotationByName("UIDefault")->AsVector()->GetFloatVector(v), S_OK);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_STREQ(Type(level->GetAnnotationByName("UIDefault")).TypeName, "float3");
    INT pair[4] = {};
    ASSERT_EQ(level->GetAnnotationByName("UIPair")->AsVector()->GetIntVector(pair), S_OK);
    EXPECT_EQ(pair[1], 8);
    // The declared uint2 stays unsigned in the type even though the values were just read through
    // the signed getter.
    EXPECT_EQ(Type(level->GetAnnotationByName("UIPair")).Type, D3D10_SVT_UINT);

    // Read-only: every write fails and changes nothing.
    ID3D10EffectScalarVariable* min = level->GetAnnotationByName("UIMin")->AsScalar();
    EXPECT_EQ(min->SetFloat(5.0f), E_FAIL);
    const float raw = 7.0f;
    EXPECT_EQ(min->SetRawValue(&raw, 0, 4), E_FAIL);
    // Read again after both rejected writes, because a failing result alone would not show that
    // the value is untouched.
    ASSERT_EQ(min->GetFloat(&f), S_OK);
    EXPECT_EQ(f, -1.0f);

    // Folded as the compiler folds: whole numbers as integers (9 / 2 above is 4), 0.0 / 0.0 is a
    // NaN, an overflow an infinity.
    ID3D10EffectVariable* nan = m_fx->GetVariableByName("NotANumber");
    ASSERT_EQ(nan->GetAnnotationByName("UIMin")->AsScalar()->GetFloat(&f), S_OK);
    // A NaN is not equal even to itself, so it cannot be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(f));
    ASSERT_EQ(nan->GetAnnotationByName("UIMax")->AsScalar()->GetFloat(&f), S_OK);
    // The product is -1e60, far beyond the largest float of about 3.4e38, so it becomes an
    // infinity that keeps its sign.
    EXPECT_EQ(f, -INFINITY);

    // Textures, techniques and passes carry theirs too.
    ASSERT_EQ(m_fx->GetVariableByName("Image")->GetAnnotationByName("UIName")->AsString()->GetString(&name), S_OK);
    EXPECT_STREQ(name, "Picture");
    ID3D10EffectTechnique* technique = m_fx->GetTechniqueByName("Draw");
    D3D10_TECHNIQUE_DESC td{};
    ASSERT_EQ(technique->GetDesc(&td), S_OK);
    EXPECT_EQ(td.Annotations, 1u);
    ASSERT_EQ(technique->GetAnnotationByName("Purpose")->AsString()->GetString(&name), S_OK);
    EXPECT_STREQ(name, "tests");
    D3D10_PASS_DESC pd{};
    ASSERT_EQ(technique->GetPassByIndex(0)->GetDesc(&pd), S_OK);
    EXPECT_EQ(pd.Annotations, 1u);
    ASSERT_EQ(technique->GetPassByIndex(0)->GetAnnotationByName("Order")->AsScalar()->GetInt(&steps), S_OK);
    EXPECT_EQ(steps, 2);
}

// The getters convert between the stored type and the requested one, and reject a range that does
// not fit instead of cutting it short.
TEST_F(EffectReflection, TypedGettersConvertAndCheckBounds) {
    INT i[4] = {};
    ASSERT_EQ(m_fx->GetVariableByName("Cells")->AsVector()->GetIntVector(i), S_OK);
    EXPECT_EQ(i[0], -1);
    EXPECT_EQ(i[2], 3);
    BOOL b[4] = {};
    ASSERT_EQ(m_fx->GetVariableByName("Cells")->AsVector()->GetBoolVector(b), S_OK);
    // Any non-zero number reads as true, including the -1 stored here.
    EXPECT_TRUE(b[0]);
    FLOAT w[3] = {};
    ID3D10EffectScalarVariable* weights = m_fx->GetVariableByName("Weights")->AsScalar();
    ASSERT_EQ(weights->GetFloatArray(w, 0, 3), S_OK);
    EXPECT_EQ(w[2], 0.125f);
    // Offset 2 plus count 2 would end at element 4 of an array of 3.
    EXPECT_EQ(weights->GetFloatArray(w, 2, 2), E_INVALIDARG);
    const INT ints[2] = {4, 5};
    // Writes elements 1 and 2 of a float array from integers. Reading back[2] as 5 checks the
    // offset and the conversion in both directions.
    ASSERT_EQ(weights->SetIntArray(ints, 1, 2), S_OK);
    INT back[3] = {};
    ASSERT_EQ(weights->GetIntArray(back, 0, 3), S_OK);
    EXPECT_EQ(back[2], 5);
    FLOAT m[16] = {};
    // A variable that is not an array acts as an array of one: offset 0 with count 1 works, and
    // offset 1 is already out of range.
    ASSERT_EQ(m_fx->GetVariableByName("World")->AsMatrix()->GetMatrixArray(m, 0, 1), S_OK);
    EXPECT_EQ(m_fx->GetVariableByName("World")->AsMatrix()->GetMatrixArray(m, 1, 1), E_INVALIDARG);
    EXPECT_FALSE(m_fx->GetVariableByName("Colour")->AsString()->IsValid());
}

TEST_F(EffectReflection, LiveEffectsListEachEffectWhileItLives) {
    // Compares addresses only and never follows the pointer it is given, so it can also be asked
    // about an effect that has been released.
    const auto listed = [](ID3D10Effect* fx) {
        for (d3dx10::Effect* e : d3dx10::LiveEffects()) {
            if (static_cast<ID3D10Effect*>(e) == fx) return true;
        }
        return false;
    };
    ASSERT_TRUE(listed(m_fx.Get()));
    for (d3dx10::Effect* e : d3dx10::LiveEffects()) {
        if (static_cast<ID3D10Effect*>(e) == m_fx.Get()) {
            // The name is the one SetUp passed when it created the effect from memory.
            EXPECT_EQ(e->FileName(), "reflection.fx");
        }
    }
    const std::uint64_t generation = d3dx10::LiveEffectsGeneration();
    // Kept only as an address to look for; it must not be dereferenced after the Reset below.
    ID3D10Effect* gone = m_fx.Get();
    m_fx.Reset();
    EXPECT_FALSE(listed(gone));
    // Only a difference is required, not a particular step. A caller that remembers the number can
    // tell that the list has changed since.
    EXPECT_NE(d3dx10::LiveEffectsGeneration(), generation);
}

}  // namespace
