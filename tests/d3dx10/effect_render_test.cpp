// Effects on the offscreen device: matrices, arrays, initial values, samplers and blend states as
// the rendered pixels show them; input layouts from pass signatures; creation failures with their
// HRESULTs and messages; invalid lookups; and the project's two effect files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include <unistd.h>

#include "platform/d3dx10/d3dx10.h"
#include "platform/d3dx10/effect/front/fx_parser.h"
#include "platform/d3dx10/effect/front/macro_expansion.h"
#include "tests/support/effect_quad.h"
#include "tests/support/sanitizer.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::CreateTestDevice;
using testing_support::Image;
using testing_support::ReadBack;
using testing_support::TestDevice;

// Tests are written around this number: clip x lands at pixel column (x + 1) * 32 and clip y at
// row (1 - y) * 32, and several shaders split the target at the literal pos.x < 32. A change here
// means changing those literals and the sampled pixels too.
constexpr UINT kSize = 64;

// Works in two modes. Without result, any HRESULT but S_OK fails the calling test and prints the
// compile messages; with result, the caller judges the HRESULT, which is how the failure tests use
// it. The returned pointer can be null, so callers assert on it before use. messages is written
// only when an error blob came back and otherwise keeps what it held.
com::Ptr<ID3D10Effect> MakeEffect(ID3D10Device* device, const std::string& src, HRESULT* result = nullptr,
                                  std::string* messages = nullptr) {
    com::Ptr<ID3D10Effect> fx;
    com::Ptr<ID3D10Blob> errors;
    // The name "test.fx" is what the expected diagnostics begin with, for example "test.fx:2:
    // error:", so renaming it breaks the failure tables.
    const HRESULT hr = D3DX10CreateEffectFromMemory(src.data(), src.size(), "test.fx", nullptr, nullptr, "fx_4_0",
                                                    D3D10_SHADER_ENABLE_STRICTNESS, 0, device, nullptr, nullptr,
                                                    fx.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(), nullptr);
    if (result != nullptr) *result = hr;
    if (messages != nullptr && errors) *messages = static_cast<const char*>(errors->GetBufferPointer());
    if (result == nullptr) {
        // EXPECT rather than ASSERT because the fatal form needs a function returning void. The
        // test goes on and stops at the caller's own check of the pointer.
        EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    }
    return fx;
}

// Fixture for tests that judge an effect by its pixels. GoogleTest builds a new one for each test,
// so device state bound by one test can't reach the next. The usual order is Clear, DrawRect,
// Read, ExpectPixel, with the effect's variables set before the draw that should show them.
class EffectRender : public testing::Test {
protected:
    // Initialised in place: a moved-from TestDevice still destroys its window, and the context
    // with it.
    // A debug device: no effect fixture may do what the device reports as misuse.
    EffectRender() : t(CreateTestDevice(kSize, kSize, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_CREATE_DEVICE_DEBUG)) {}
    // A fatal failure here makes GoogleTest skip the test body, so the bodies may use t.device
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(t.device); }
    // Runs after the test body's locals, its effect included, have been released but before t is
    // destroyed, so reports caused by releasing them are caught as well.
    void TearDown() override { testing_support::ExpectNoDebugReports(t.device.Get()); }

    // Most tests clear to zero in all four channels. Alpha 0 then marks a pixel that nothing was
    // drawn on, since the shaders there return alpha 1.
    void Clear(float r, float g, float b, float a) {
        const float c[4] = {r, g, b, a};
        t.device->ClearRenderTargetView(t.backBufferRTV.Get(), c);
    }

    // The corners are the positions the vertex shader receives: clip coordinates for the shaders
    // that pass them through (-1 to 1 covers the target), object coordinates for those that
    // multiply by a matrix. signature names another pass to stand in when pass sets no vertex
    // shader of its own and so has no input signature to offer.
    void DrawRect(ID3D10EffectPass* pass, float x0, float y0, float x1, float y1, float z = 0.5f,
                  ID3D10EffectPass* signature = nullptr) {
        testing_support::DrawEffectRect(t.device.Get(), pass, x0, y0, x1, y1, z, signature);
    }

    // Tests read again after every draw they want to judge; an Image taken earlier is not expected
    // to follow later draws.
    Image Read() { return ReadBack(t.device.Get(), t.backBuffer.Get()); }

    // x counts from the left and y from the top, with the bytes in R, G, B, A order. The default
    // tolerance of 2 absorbs rounding: 0.25 is 63.75 of 255 and is expected as 64, while some
    // callers compute expected values by integer division, which rounds down. The checks are
    // non-fatal, so one wrong pixel reports all its bad channels.
    static void ExpectPixel(const Image& img, UINT x, UINT y, int r, int g, int b, int a, int tolerance = 2) {
        const std::uint8_t* p = img.At(x, y);
        EXPECT_NEAR(p[0], r, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(p[1], g, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(p[2], b, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(p[3], a, tolerance) << "at " << x << "," << y;
    }

    TestDevice t;
};

// The position is a row vector on the left of mul, so a translation must sit in the matrix's
// fourth row, which is where D3DX puts it.
constexpr const char* kWorldFx = R"(
matrix World;
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
float4 VS(V v) : SV_POSITION { return mul(float4(v.Pos, 1.0), World); }
float4 PS() : SV_Target { return float4(1, 0, 0, 1); }
technique10 T { pass P {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(NULL);
    SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";

// The rectangle spans -0.25 to 0.25 and moves by 0.5 to 0.25 to 0.75, which is columns 40 to 56
// and rows 8 to 24. Pixel (48, 16) is its centre, and (16, 48) is where it would land if both axes
// went the wrong way.
TEST_F(EffectRender, WorldTranslationMovesGeometryRightAndUp) {
    auto fx = MakeEffect(t.device.Get(), kWorldFx);
    ASSERT_TRUE(fx);
    // Lookups are chained without null checks because an unknown name or a wrong type gives an
    // object whose IsValid is false, not a null pointer; the EffectLookups tests hold the effect
    // to that.
    ID3D10EffectMatrixVariable* world = fx->GetVariableByName("World")->AsMatrix();
    ASSERT_TRUE(world->IsValid());
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0.5f, 0.5f, 0.0f);  // right and up in clip space
    ASSERT_EQ(world->SetMatrix(m), S_OK);
    Clear(0, 0, 0, 0);
    DrawRect(fx->GetTechniqueByName("T")->GetPassByIndex(0), -0.25f, -0.25f, 0.25f, 0.25f);
    const Image img = Read();
    ExpectPixel(img, 48, 16, 255, 0, 0, 255);  // clip (0.5, 0.5): right half, top half
    ExpectPixel(img, 32, 32, 0, 0, 0, 0);      // the untranslated centre stays empty
    ExpectPixel(img, 16, 48, 0, 0, 0, 0);

    // Reading back must undo whatever packing the buffer uses. Were the matrix returned
    // transposed, 0.5 would turn up in back[3] instead of back[12].
    float back[16];
    ASSERT_EQ(world->GetMatrix(back), S_OK);
    EXPECT_FLOAT_EQ(back[12], 0.5f);  // row 3 holds the translation, as it was given
    EXPECT_FLOAT_EQ(back[3], 0.0f);
}

// The same three matrices go through the shader and through the D3DX functions on the CPU, and the
// pixel the CPU predicts must be the one that is drawn. This catches a wrong multiplication order
// or a transposed upload that a plain translation might not show.
TEST_F(EffectRender, WorldViewProjectionPutsAPointWhereTheCpuMathDoes) {
    const std::string src = R"(
matrix World; matrix View; matrix Projection;
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
float4 VS(V v) : SV_POSITION {
    float4 p = mul(float4(v.Pos, 1.0), World);
    return mul(mul(p, View), Projection);
}
float4 PS() : SV_Target { return float4(0, 1, 0, 1); }
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)";
    auto fx = MakeEffect(t.device.Get(), src);
    ASSERT_TRUE(fx);
    D3DXMATRIX world, view, proj, wv, wvp;
    D3DXMatrixRotationY(&world, 0.7f);
    const D3DXVECTOR3 eye{0, 3, -50}, at{0, 0.5f, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 4, 1.0f, 0.1f, 1000.0f);
    ASSERT_EQ(fx->GetVariableByName("World")->AsMatrix()->SetMatrix(world), S_OK);
    ASSERT_EQ(fx->GetVariableByName("View")->AsMatrix()->SetMatrix(view), S_OK);
    ASSERT_EQ(fx->GetVariableByName("Projection")->AsMatrix()->SetMatrix(proj), S_OK);

    // A small square around object point (9, 7, 0); rotated about Y it lands off-centre.
    const D3DXVECTOR3 centre{9, 7, 0};
    // World first, then View, then Projection, the same order as the nested mul calls in the
    // shader; with row vectors the leftmost matrix applies first.
    D3DXMatrixMultiply(&wv, &world, &view);
    D3DXMatrixMultiply(&wvp, &wv, &proj);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &centre, &wvp);
    // Perspective divide, then clip to pixels, with y turned over because rows count downwards.
    // Here clip.x / clip.w is about 0.378 and clip.y / clip.w about 0.341, giving column 44 and
    // row 21.
    const float px = (clip.x / clip.w + 1) * 0.5f * kSize;
    const float py = (1 - clip.y / clip.w) * 0.5f * kSize;
    ASSERT_GT(px, 36);  // away from the centre, so a transposed matrix would miss
    ASSERT_LT(py, 26);

    Clear(0, 0, 0, 0);
    // Depth 0 is the object-space z of the point, not a clip depth; the projection produces that.
    // The square is 3 units wide, which comes to roughly 4 by 5 pixels, so it covers the predicted
    // pixel but not the centre of the target.
    DrawRect(fx->GetTechniqueByIndex(0)->GetPassByIndex(0), centre.x - 1.5f, centre.y - 1.5f, centre.x + 1.5f,
             centre.y + 1.5f, 0.0f);
    const Image img = Read();
    ExpectPixel(img, static_cast<UINT>(px), static_cast<UINT>(py), 0, 255, 0, 255);
    // The mirrored column, 63 - 44 = 19, must stay empty; a rotation or view with the wrong
    // handedness would draw there.
    ExpectPixel(img, kSize - 1 - static_cast<UINT>(px), static_cast<UINT>(py), 0, 0, 0, 0);
    ExpectPixel(img, 32, 32, 0, 0, 0, 0);
}

// Reads single elements by row and column in the pixel shader, once from a matrix with default
// packing (left half) and once from a row_major one (right half). Both must give the values the
// caller laid out row by row, whatever the order in the constant buffer.
TEST_F(EffectRender, ShaderSeesRowAndColumnAsGiven) {
    const std::string src = R"(
float4x4 M;
float4x4 R;
row_major float4x4 Rm;
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
float4 VS(V v) : SV_POSITION { return float4(v.Pos, 1.0); }
float4 PS(float4 pos : SV_POSITION) : SV_Target {
    if (pos.x < 32) return float4(M[0][1], M[1][0], M[2][3], M[3][2]);
    return float4(Rm[0][1], Rm[1][0], Rm[2][3], Rm[3][2]);
}
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)";
    auto fx = MakeEffect(t.device.Get(), src);
    ASSERT_TRUE(fx);
    float m[16];
    // Sixteen different values from 0 to 15/16, all exact in a float and all inside the range an
    // 8-bit target can show, so each element can be told from the others.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i) / 16.0f;
    ASSERT_EQ(fx->GetVariableByName("M")->AsMatrix()->SetMatrix(m), S_OK);
    ASSERT_EQ(fx->GetVariableByName("Rm")->AsMatrix()->SetMatrix(m), S_OK);
    Clear(0, 0, 0, 0);
    DrawRect(fx->GetTechniqueByIndex(0)->GetPassByIndex(0), -1, -1, 1, 1);
    // The four elements read are two transposed pairs: [0][1] with [1][0] holds 1/16 and 4/16,
    // [2][3] with [3][2] holds 11/16 and 14/16. A transposed matrix would swap red with green and
    // blue with alpha.
    const Image img = Read();
    // M[r][c] = m[r*4 + c] under either packing.
    ExpectPixel(img, 8, 8, 255 * 1 / 16, 255 * 4 / 16, 255 * 11 / 16, 255 * 14 / 16);
    // The row_major half. 255 * 1 / 16 is integer arithmetic and gives 15 where the target holds
    // about 16, which the tolerance covers.
    ExpectPixel(img, 56, 8, 255 * 1 / 16, 255 * 4 / 16, 255 * 11 / 16, 255 * 14 / 16);
}

// Turns pixel columns into array indices: columns 0 to 14 show one element each and the rest show
// Tint, whose value comes from its initialiser. The EffectLookups test uses this source too and
// counts on its one technique, its two variables and their order.
constexpr const char* kArrayFx = R"(
float4 g_avValues[15];
float4 Tint = float4(0.25, 0.5, 0.75, 1.0);
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
float4 VS(V v) : SV_POSITION { return float4(v.Pos, 1.0); }
float4 PS(float4 pos : SV_POSITION) : SV_Target {
    int i = (int)pos.x;
    if (i >= 15) return Tint;
    return g_avValues[i];
}
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)";

// A write or read past an array's end, as a program that sets 15 taps of a 7-element array does,
// is refused whole: nothing of it lands in the buffer (the elements that would fit included) and a
// read leaves the caller's memory alone. Offsets near UINT_MAX must not wrap into range.
TEST_F(EffectRender, AccessesPastAnArraysEndAreRefusedAndTouchNothing) {
    auto fx = MakeEffect(t.device.Get(), R"(
float4 V7[7];
float S7[7];
matrix M3[3];
float4 Guard;
float4 VS(float3 p : POSITION) : SV_POSITION { return float4(p, 1.0); }
float4 PS() : SV_Target { return V7[0] + S7[0] + M3[0][0] + Guard; }
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)");
    ASSERT_TRUE(fx);
    ID3D10EffectVariable* v7 = fx->GetVariableByName("V7");
    ID3D10EffectVariable* s7 = fx->GetVariableByName("S7");
    ID3D10EffectVariable* m3 = fx->GetVariableByName("M3");
    // Declared after the three arrays, so a write running over the end of the last one has a
    // variable to damage and is noticed.
    ID3D10EffectVariable* guard = fx->GetVariableByName("Guard");
    // The scalar array's snapshot stops at its last float: whether the register's padding after it
    // counts as the variable's is the packer's business, not this test's.
    struct Stored {
        ID3D10EffectVariable* v;
        UINT size;
    };
    // Sizes in bytes. An array element in a constant buffer starts on a 16-byte register, so seven
    // floats take six whole registers and one last float: 6 * 16 + 4 = 100.
    const Stored stored[] = {{v7, 7 * 16}, {s7, 6 * 16 + 4}, {m3, 3 * 64}, {guard, 16}};
    // 48 floats are 192 bytes, the size of the three matrices, which is the largest of the four
    // snapshots.
    float before[4][48], after[48];
    for (int k = 0; k < 4; ++k) {
        // The value tells both the variable and the position: index 5 of variable 2 holds 205.
        // Data from a neighbour can't pass for a variable's own.
        for (int i = 0; i < 48; ++i) before[k][i] = 100.0f * k + i;
        ASSERT_EQ(stored[k].v->SetRawValue(before[k], 0, stored[k].size), S_OK) << k;
        // One byte past the exact size is refused, which shows that the sizes in the table are the
        // real ends and not just sizes that fit. The scalar array is left out because its end may
        // or may not include the padding.
        if (stored[k].v != s7) {
            EXPECT_EQ(stored[k].v->SetRawValue(before[k], 0, stored[k].size + 1), E_INVALIDARG) << k;
        }
    }

    // Serves as the source of the refused writes and the target of the refused reads. No snapshot
    // contains -1, so a partial write shows up in a variable and a partial read shows up here.
    float data[16 * 15];
    for (float& f : data) f = -1.0f;
    // In 32 bits kFar + 2 wraps round to 1, so a check written as offset + count <= size would let
    // the call through.
    constexpr UINT kFar = std::numeric_limits<UINT>::max();
    struct Case {
        const char* call;
        // The lambdas capture data and the variable pointers by reference, so they have to run
        // while those locals are alive, as the loop below does.
        std::function<HRESULT()> run;
    };
    // Each case goes over by a known amount: element 6 plus 2 floats needs 8 of 7, matrix 2 plus 2
    // needs 4 of 3, and byte 100 plus 16 reaches 116 of 112. Several start inside the array, so
    // copying only the part that fits would change a snapshot.
    const Case cases[] = {
        {"15 vectors into 7", [&] { return v7->AsVector()->SetFloatVectorArray(data, 0, 15); }},
        {"the vector after the last", [&] { return v7->AsVector()->SetFloatVectorArray(data, 7, 1); }},
        {"vectors at a wrapping offset", [&] { return v7->AsVector()->SetFloatVectorArray(data, kFar, 2); }},
        {"two floats from the last", [&] { return s7->AsScalar()->SetFloatArray(data, 6, 2); }},
        {"floats at a wrapping offset", [&] { return s7->AsScalar()->SetFloatArray(data, kFar, 2); }},
        {"two matrices from the last", [&] { return m3->AsMatrix()->SetMatrixArray(data, 2, 2); }},
        {"raw bytes over the end", [&] { return v7->SetRawValue(data, 100, 16); }},
        {"raw bytes at a wrapping offset", [&] { return v7->SetRawValue(data, kFar, 2); }},
        {"a read of 8 vectors", [&] { return v7->AsVector()->GetFloatVectorArray(data, 0, 8); }},
        {"a raw read over the end", [&] { return v7->GetRawValue(data, 0, 7 * 16 + 1); }},
    };
    // All four variables are compared after each case, not just the one called on, so a stray
    // write into a neighbour is blamed on the call that made it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.run(), E_INVALIDARG);
        // Fatal, so that a spoiled buffer reports one float and not up to 240 of them.
        for (float f : data) ASSERT_EQ(f, -1.0f) << "a refused read wrote into the caller's memory";
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(stored[k].v->GetRawValue(after, 0, stored[k].size), S_OK);
            EXPECT_EQ(std::memcmp(after, before[k], stored[k].size), 0) << "variable " << k << " changed";
        }
    }
}

// Uploads all elements, then a range of two, then a single one, drawing after each step. The
// neighbours of the changed elements are checked as well, to show that each setter touches its own
// range and no more.
TEST_F(EffectRender, Float4ArraysArriveElementByElementAndUpdatesReupload) {
    auto fx = MakeEffect(t.device.Get(), kArrayFx);
    ASSERT_TRUE(fx);
    ID3D10EffectVectorVariable* values = fx->GetVariableByName("g_avValues")->AsVector();
    ASSERT_TRUE(values->IsValid());
    // One element more than the array holds, so the call that asks for 16 still has real memory
    // behind it and is refused for its count alone.
    float data[16 * 4];
    for (int i = 0; i < 16; ++i) {
        data[i * 4 + 0] = i / 16.0f;
        data[i * 4 + 1] = 1 - i / 16.0f;
        data[i * 4 + 2] = (i % 2) ? 1.0f : 0.0f;
        data[i * 4 + 3] = 1.0f;
    }
    // Three ways to reach element 16 of 15: 0 + 16, 15 + 1 and 14 + 2. The good call comes after
    // them, so the first image also shows that the refusals did no lasting harm.
    EXPECT_EQ(values->SetFloatVectorArray(data, 0, 16), E_INVALIDARG);
    EXPECT_EQ(values->SetFloatVectorArray(data, 15, 1), E_INVALIDARG);
    EXPECT_EQ(values->SetFloatVectorArray(data, 14, 2), E_INVALIDARG);
    ASSERT_EQ(values->SetFloatVectorArray(data, 0, 15), S_OK);
    ID3D10EffectPass* pass = fx->GetTechniqueByIndex(0)->GetPassByIndex(0);

    Clear(0, 0, 0, 0);
    DrawRect(pass, -1, -1, 1, 1);
    Image img = Read();
    for (UINT i = 0; i < 15; ++i) {
        // Column i has its centre at i + 0.5, which the shader's cast to int turns back into i.
        // For i = 4 the element is (0.25, 0.75, 0, 1), so 64, 191, 0, 255 is expected.
        ExpectPixel(img, i, 0, static_cast<int>(std::lround(255 * i / 16.0)), static_cast<int>(std::lround(255 * (1 - i / 16.0))),
                    (i % 2) ? 255 : 0, 255);
    }
    ExpectPixel(img, 40, 0, 64, 128, 191, 255);  // the initial value of Tint

    // Elements 5 and 6 change through the array setter alone; the buffer must be uploaded again
    // at the next Apply.
    const float two[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    ASSERT_EQ(values->SetFloatVectorArray(two, 5, 2), S_OK);
    // No Clear is needed in between: the rectangle covers the target and nothing blends, so
    // element 6 writes zeros over its old colour.
    DrawRect(pass, -1, -1, 1, 1);
    img = Read();
    ExpectPixel(img, 4, 0, 64, 191, 0, 255);
    ExpectPixel(img, 5, 0, 255, 255, 255, 255);
    ExpectPixel(img, 6, 0, 0, 0, 0, 0);
    // Element 7 lies just past the updated range and keeps its first value: 7/16 is 112, 9/16 is
    // 143, and blue is full because 7 is odd.
    ExpectPixel(img, 7, 0, 112, 143, 255, 255);

    // And element 7 through its own handle.
    ASSERT_EQ(fx->GetVariableByName("g_avValues")->GetElement(7)->AsVector()->SetFloatVector(two), S_OK);
    DrawRect(pass, -1, -1, 1, 1);
    img = Read();
    ExpectPixel(img, 6, 0, 0, 0, 0, 0);
    ExpectPixel(img, 7, 0, 255, 255, 255, 255);
    ExpectPixel(img, 8, 0, 128, 128, 0, 255);

    // An initial value can be read back through the variable although no setter was ever called on
    // it.
    float back[4] = {};
    ASSERT_EQ(fx->GetVariableByName("Tint")->AsVector()->GetFloatVector(back), S_OK);
    EXPECT_FLOAT_EQ(back[2], 0.75f);
    EXPECT_FALSE(fx->GetVariableByName("g_avValues")->GetElement(15)->IsValid());
}

// Checks that setters and shader agree on HLSL packing. a sits at byte 0 and b at 4; c would cross
// a register boundary and moves to 16, leaving d to fill 28. n and flag follow at 32 and 36, and
// the elements of e take a register each at 48, 64 and 80. A second buffer holds f and g.
TEST_F(EffectRender, MixedScalarsAndVectorsLandWhereTheShaderReadsThem) {
    const std::string src = R"(
float a; float2 b; float3 c; float d; int n; bool flag; float e[3];
cbuffer Extra { float2 f; float g; }
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
float4 VS(V v) : SV_POSITION { return float4(v.Pos, 1.0); }
float4 PS(float4 pos : SV_POSITION) : SV_Target {
    if (pos.x < 16) return float4(a, b.y, c.z, d);
    if (pos.x < 32) return float4(n / 8.0, flag ? 1 : 0, e[1], e[2]);
    return float4(f.x, f.y, g, 1);
}
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)";
    auto fx = MakeEffect(t.device.Get(), src);
    ASSERT_TRUE(fx);
    // 0.9 fills the components that the shader does not output. An offset wrong by one float would
    // bring up about 230, a value no pixel below expects.
    const float b[2] = {0.9f, 0.25f}, c[3] = {0.9f, 0.9f, 0.5f}, e[3] = {0.9f, 0.75f, 1.0f}, f[2] = {0.5f, 0.25f};
    ASSERT_EQ(fx->GetVariableByName("a")->AsScalar()->SetFloat(1.0f), S_OK);
    // Raw writes take an offset and a size in bytes, so a float2 is 8 and a float3 is 12. f below
    // goes through SetFloatVector instead, which puts both routes to a short vector in the test.
    ASSERT_EQ(fx->GetVariableByName("b")->AsVector()->SetRawValue(b, 0, 8), S_OK);
    ASSERT_EQ(fx->GetVariableByName("c")->AsVector()->SetRawValue(c, 0, 12), S_OK);
    ASSERT_EQ(fx->GetVariableByName("d")->AsScalar()->SetFloat(0.75f), S_OK);
    ASSERT_EQ(fx->GetVariableByName("n")->AsScalar()->SetInt(2), S_OK);
    ASSERT_EQ(fx->GetVariableByName("flag")->AsScalar()->SetBool(TRUE), S_OK);
    ASSERT_EQ(fx->GetVariableByName("e")->AsScalar()->SetFloatArray(e, 0, 3), S_OK);
    // Refused because 1 + 3 passes the end of three elements, as does 4 + 8 bytes on the 8-byte b
    // in the next check. The pixels below show that e and b kept the values set before.
    EXPECT_EQ(fx->GetVariableByName("e")->AsScalar()->SetFloatArray(e, 1, 3), E_INVALIDARG);
    EXPECT_EQ(fx->GetVariableByName("b")->SetRawValue(b, 4, 8), E_INVALIDARG);
    ASSERT_EQ(fx->GetVariableByName("f")->AsVector()->SetFloatVector(f), S_OK);
    ASSERT_EQ(fx->GetVariableByName("g")->AsScalar()->SetFloat(0.5f), S_OK);
    // Reading the integer back shows that it is stored as an integer; the shader's n / 8.0 gives
    // 0.25 from the same value.
    INT n = 0;
    ASSERT_EQ(fx->GetVariableByName("n")->AsScalar()->GetInt(&n), S_OK);
    EXPECT_EQ(n, 2);
    Clear(0, 0, 0, 0);
    DrawRect(fx->GetTechniqueByIndex(0)->GetPassByIndex(0), -1, -1, 1, 1);
    const Image img = Read();
    // The three columns sampled fall in the shader's three branches: a, b.y, c.z, d; then n / 8,
    // flag, e[1], e[2]; then f and g with a constant 1.
    ExpectPixel(img, 8, 8, 255, 64, 128, 191);
    ExpectPixel(img, 24, 8, 64, 255, 191, 255);
    ExpectPixel(img, 48, 8, 128, 64, 128, 255);
}

// Floats set into integer variables follow Direct3D's conversion: NaN is 0 and values beyond the
// type's range clamp to its ends (a plain cast would be undefined and, on x86, gives INT_MIN).
TEST_F(EffectRender, FloatsSetIntoIntegersClampAsDirect3DConverts) {
    // An 8-bit target can't carry these integers, so the shader compares them itself and writes 1
    // for a match; a channel that is not full names the conversion that went wrong. The lowest int
    // is written as -2147483647 - 1 because 2147483648 does not fit the type.
    const std::string src = R"(
int big; int small; int none; uint ubig; uint negative; uint infinite;
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
float4 VS(V v) : SV_POSITION { return float4(v.Pos, 1.0); }
float4 PS(float4 pos : SV_POSITION) : SV_Target {
    if (pos.x < 32) return float4(big == 2147483647, small == -2147483647 - 1, none == 0, 1);
    return float4(ubig == 4294967295u, negative == 0u, infinite == 4294967295u, 1);
}
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)";
    auto fx = MakeEffect(t.device.Get(), src);
    ASSERT_TRUE(fx);
    // One case for each end: 3e9 and -3e9 lie beyond int, 5e9 and infinity beyond uint, -1 below
    // uint's 0, and NaN has no integer value at all.
    const struct {
        const char* name;
        float value;
    } sets[] = {{"big", 3e9f},       {"small", -3e9f},     {"none", std::nanf("")},
                {"ubig", 5e9f},      {"negative", -1.0f}, {"infinite", std::numeric_limits<float>::infinity()}};
    for (const auto& set : sets) ASSERT_EQ(fx->GetVariableByName(set.name)->AsScalar()->SetFloat(set.value), S_OK) << set.name;
    // The clamped number must also come back through the getter, not just reach the shader.
    INT big = 0;
    ASSERT_EQ(fx->GetVariableByName("big")->AsScalar()->GetInt(&big), S_OK);
    EXPECT_EQ(big, std::numeric_limits<INT>::max());
    Clear(0, 0, 0, 0);
    DrawRect(fx->GetTechniqueByIndex(0)->GetPassByIndex(0), -1, -1, 1, 1);
    const Image img = Read();
    ExpectPixel(img, 8, 8, 255, 255, 255, 255);
    ExpectPixel(img, 48, 8, 255, 255, 255, 255);
}

// The two techniques differ only in the sampler their pixel shader names, and they share one
// texture, so any difference between the two images comes from the sampler states declared in the
// effect.
TEST_F(EffectRender, PassSamplerStateTakesEffect) {
    const std::string src = R"(
Texture2D tx;
SamplerState samPointClamp { Filter = MIN_MAG_MIP_POINT; AddressU = Clamp; AddressV = Clamp; };
SamplerState samLinearWrap { Filter = MIN_MAG_MIP_LINEAR; AddressU = Wrap; AddressV = Wrap; };
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct P { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
P VS(V v) { P o; o.Pos = float4(v.Pos, 1.0); o.Tex = v.Tex; return o; }
float4 PointPS(P p) : SV_Target { return tx.Sample(samPointClamp, p.Tex); }
float4 LinearPS(P p) : SV_Target { return tx.Sample(samLinearWrap, p.Tex); }
technique10 Point { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PointPS())); } }
technique10 Linear { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, LinearPS())); } }
)";
    auto fx = MakeEffect(t.device.Get(), src);
    ASSERT_TRUE(fx);
    // Two texels: black on the left, white on the right.
    const std::uint32_t texels[2] = {0xff000000u, 0xffffffffu};
    D3D10_TEXTURE2D_DESC td{2, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    // The row pitch is 8 bytes: two texels of four bytes each.
    D3D10_SUBRESOURCE_DATA init{texels, 8, 0};
    com::Ptr<ID3D10Texture2D> tex;
    ASSERT_EQ(t.device->CreateTexture2D(&td, &init, tex.ReleaseAndGetAddressOf()), S_OK);
    com::Ptr<ID3D10ShaderResourceView> srv;
    ASSERT_EQ(t.device->CreateShaderResourceView(tex.Get(), nullptr, srv.ReleaseAndGetAddressOf()), S_OK);
    // Set once and used by both techniques, since the variable belongs to the effect and not to a
    // pass.
    ASSERT_EQ(fx->GetVariableByName("tx")->AsShaderResource()->SetResource(srv.Get()), S_OK);

    Clear(0, 0, 0, 0);
    DrawRect(fx->GetTechniqueByName("Point")->GetPassByIndex(0), -1, -1, 1, 1);
    Image img = Read();
    ExpectPixel(img, 0, 10, 0, 0, 0, 255);  // clamped at the left edge: black
    // The texture is stretched so that each texel covers 32 columns. Column 31 samples at u =
    // 63/128, still in the black half, and column 32 at 65/128, so point sampling changes sharply
    // between them.
    ExpectPixel(img, 31, 10, 0, 0, 0, 255);
    ExpectPixel(img, 32, 10, 255, 255, 255, 255);

    DrawRect(fx->GetTechniqueByName("Linear")->GetPassByIndex(0), -1, -1, 1, 1);
    img = Read();
    // u = 1/128 lies 0.484 texels left of texel 0's centre: wrapping blends in the white texel.
    ExpectPixel(img, 0, 10, 123, 123, 123, 255, 4);
    // u = 65/128 lies 0.484 texels left of the white texel's centre, so black takes 0.484 and
    // white 0.516, about 131. The wider tolerance allows for the limited precision of filter
    // weights.
    ExpectPixel(img, 32, 10, 131, 131, 131, 255, 4);
}

// Draws the same grey of 0.25 through four passes in turn, so the result depends on what each pass
// does to the blend state. The order matters: Keep has to follow Add to show that a pass without a
// blend state leaves the bound one alone.
TEST_F(EffectRender, PassBlendStateTakesEffectAndPassesWithoutOneLeaveItBound) {
    const std::string src = R"(
BlendState Additive { BlendEnable[0] = TRUE; SrcBlend = ONE; DestBlend = ONE; BlendOp = ADD;
                      SrcBlendAlpha = ONE; DestBlendAlpha = ONE; BlendOpAlpha = ADD; RenderTargetWriteMask[0] = 0x0F; };
BlendState RedOnly { BlendEnable[0] = FALSE; RenderTargetWriteMask[0] = 0x01; };
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
float4 VS(V v) : SV_POSITION { return float4(v.Pos, 1.0); }
float4 PS() : SV_Target { return float4(0.25, 0.25, 0.25, 0.25); }
technique10 T {
    pass Add { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS()));
               SetBlendState(Additive, float4(0, 0, 0, 0), 0xFFFFFFFF); }
    pass Keep { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); }
    pass Mask { SetBlendState(RedOnly, float4(0, 0, 0, 0), 0xFFFFFFFF); }
    pass Off { SetBlendState(NULL, float4(0, 0, 0, 0), 0xFFFFFFFF); }
}
)";
    auto fx = MakeEffect(t.device.Get(), src);
    ASSERT_TRUE(fx);
    ID3D10EffectTechnique* tech = fx->GetTechniqueByName("T");
    D3D10_TECHNIQUE_DESC td{};
    ASSERT_EQ(tech->GetDesc(&td), S_OK);
    EXPECT_EQ(td.Passes, 4u);

    Clear(0.5f, 0, 0, 0);
    DrawRect(tech->GetPassByName("Add"), -1, -1, 1, 1);
    // Additive blending on a red background: 0.5 + 0.25 is 191 in red, and 0 + 0.25 is 64 in the
    // other channels, alpha included.
    ExpectPixel(Read(), 10, 10, 191, 64, 64, 64);
    DrawRect(tech->GetPassByName("Keep"), -1, -1, 1, 1);  // still additive
    // The grey is added a second time, on top of the first result: red reaches 1.0 and the others
    // 0.5. Had the pass reset blending, all four would read 64.
    ExpectPixel(Read(), 10, 10, 255, 128, 128, 128);
    Clear(0, 0.5f, 0, 0);
    // Mask and Off set no shaders and therefore have no input signature of their own. Keep
    // supplies one that fits the vertex shader still bound.
    ID3D10EffectPass* shaders = tech->GetPassByName("Keep");
    DrawRect(tech->GetPassByName("Mask"), -1, -1, 1, 1, 0.5f, shaders);  // shaders stay from the last pass
    // Blending is off and only red may be written, so red is replaced by 0.25 while green keeps
    // the cleared 0.5 and blue and alpha keep 0.
    ExpectPixel(Read(), 10, 10, 64, 128, 0, 0);
    DrawRect(tech->GetPassByName("Off"), -1, -1, 1, 1, 0.5f, shaders);
    // NULL restores the default blend state, which writes all channels without blending, so the
    // plain 0.25 shows everywhere.
    ExpectPixel(Read(), 10, 10, 64, 64, 64, 64);
}

// The pass description hands out the vertex shader's input signature, and the device must accept a
// layout that supplies all its inputs and reject one that leaves any out.
TEST_F(EffectRender, InputLayoutFromPassSignatureMatchesOnlyCompleteLayouts) {
    auto fx = MakeEffect(t.device.Get(), R"(
struct V { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct P { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
P VS(V v) { P o; o.Pos = v.Pos; o.Tex = v.Tex; return o; }
float4 PS(P p) : SV_Target { return float4(p.Tex, 0, 1); }
technique10 T { pass P0 { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)");
    ASSERT_TRUE(fx);
    // The description points at a signature and does not carry it, so the effect is kept alive
    // while pd is in use.
    D3D10_PASS_DESC pd{};
    ASSERT_EQ(fx->GetTechniqueByName("T")->GetPassByIndex(0)->GetDesc(&pd), S_OK);
    ASSERT_NE(pd.pIAInputSignature, nullptr);
    EXPECT_STREQ(pd.Name, "P0");
    // A pass that sets no blend state still reports a mask with all samples enabled.
    EXPECT_EQ(pd.SampleMask, 0xFFFFFFFFu);
    const D3D10_INPUT_ELEMENT_DESC full[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    com::Ptr<ID3D10InputLayout> il;
    EXPECT_EQ(t.device->CreateInputLayout(full, 2, pd.pIAInputSignature, pd.IAInputSignatureSize, il.ReleaseAndGetAddressOf()), S_OK);
    // The same elements cut to the first one: TEXCOORD is missing although the shader reads it, so
    // creation has to fail.
    EXPECT_TRUE(FAILED(t.device->CreateInputLayout(full, 1, pd.pIAInputSignature, pd.IAInputSignatureSize,
                                                   il.ReleaseAndGetAddressOf())));
}

// fx_4_0 as projects write it, one construct per effect, each drawn over the whole target.
constexpr const char* kQuad = R"(
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct P { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
P VS(V v) { P o; o.Pos = float4(v.Pos, 1); o.Tex = v.Tex; return o; }
)";

// What a case needs bound before its draw: nothing, a white texture in Tex, or values in the array
// lights.
enum class Setup { None, WhiteTexture, SecondLightBlue };

// One effect and the colour it must leave at the centre of the target.
struct SyntaxCase {
    const char* name;
    // Null means the previous entry's source is used again with another technique, so such an
    // entry must come right after the one that owns the text and can never be first.
    const char* source;  // after kQuad
    const char* technique;
    Setup setup;
    std::uint8_t rgba[4];
};

// Colours follow from each source. AssignmentForm returns white and multiplies it by the blend
// factor (0.5, 0.25, 0), giving 128, 64, 0; its alpha stays 255 because the factor applies to
// colour alone. PS(true, 0.5) takes the red branch with green at 0.5. LegacySpellings adds 0.5 *
// Tint twice, which is Tint itself, and multiplies it by the white texel. New entries are picked
// up by the test below without further changes.
const SyntaxCase kSyntax[] = {
    {"AssignmentForm", R"(
BlendState Factor { BlendEnable[0] = TRUE; SrcBlend = BLEND_FACTOR; DestBlend = ZERO; };
DepthStencilState NoDepth { DepthEnable = FALSE; };
RasterizerState Both { CullMode = NONE; };
float4 PS() : SV_Target { return 1; }
technique10 T { pass P {
    VertexShader = compile vs_4_0 VS(); GeometryShader = NULL; PixelShader = compile ps_4_0 PS();
    BlendState = Factor; AB_BlendFactor = float4(0.5, 0.25, 0, 1); AB_SampleMask = 0xFFFFFFFF;
    DepthStencilState = NoDepth; DS_StencilRef = 3; RasterizerState = Both;
} }
)", "T", Setup::None, {128, 64, 0, 255}},
    {"ShaderVariables", R"(
float4 PS() : SV_Target { return float4(1, 0, 0, 1); }
VertexShader vsMain = CompileShader(vs_4_0, VS());
PixelShader psRed = compile ps_4_0 PS();
technique10 T { pass P { SetVertexShader(vsMain); PixelShader = psRed; } }
)", "T", Setup::None, {255, 0, 0, 255}},
    {"UniformArgumentsTrue", R"(
float4 PS(P p, uniform bool red, uniform float g) : SV_Target { return red ? float4(1, g, 0, 1) : float4(0, g, 1, 1); }
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS(true, 0.5))); } }
technique10 F { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS(false, 0))); } }
)", "T", Setup::None, {255, 128, 0, 255}},
    {"UniformArgumentsFalse", nullptr, "F", Setup::None, {0, 0, 255, 255}},  // the source above
    {"LegacySpellings", R"(
Matrix World = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
Vector Tint = {0, 1, 0, 1};
texture Tex;
textureCUBE Unused;
sampler Samp : register(s0);
P Transform(V v) { P o; o.Pos = mul(float4(v.Pos, 1), World); o.Tex = v.Tex; return o; }
float4 PS(P p) : SV_Target { float4 c = 0; [Unroll] for (int i = 0; i < 2; ++i) c += 0.5 * Tint; return c * Tex.Sample(Samp, p.Tex); }
technique10 T { pass P { VertexShader = compile vs_4_0 Transform(); PixelShader = compile ps_4_0 PS(); } }
)", "T", Setup::WhiteTexture, {0, 255, 0, 255}},
    {"StructDeclarators", R"(
uniform extern struct Light { float4 colour; float scale; } lights[2];
float4 PS() : SV_Target { return lights[1].colour * lights[1].scale; }
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)", "T", Setup::SecondLightBlue, {0, 0, 255, 255}},
    // A stream-output geometry shader and a drawing one whose stream type has more members:
    // compiled from one source, glslang crashes on the second.
    {"TwoStreamTypes", R"(
struct Particle { float4 pos : SV_POSITION; float age : AGE; };
struct Quad { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; float age : AGE; };
Particle PassVS(float4 pos : POSITION, float age : AGE) { Particle p; p.pos = pos; p.age = age; return p; }
[MaxVertexCount(1)]
void StreamGS(point Particle i[1], inout PointStream<Particle> s) { s.Append(i[0]); }
[maxvertexcount(3)]
void DrawGS(point Particle i[1], inout TriangleStream<Quad> s) {
    Quad q; q.pos = i[0].pos; q.uv = 0; q.age = i[0].age; s.Append(q); s.RestartStrip();
}
float4 PS() : SV_Target { return float4(1, 1, 0, 1); }
GeometryShader gsStream = ConstructGSWithSO(CompileShader(gs_4_0, StreamGS()), "SV_POSITION.xyzw; AGE.x");
technique10 Particles {
    pass Stream { SetVertexShader(CompileShader(vs_4_0, PassVS())); SetGeometryShader(gsStream); SetPixelShader(NULL); }
    pass Draw { SetVertexShader(CompileShader(vs_4_0, PassVS())); SetGeometryShader(CompileShader(gs_4_0, DrawGS()));
                SetPixelShader(CompileShader(ps_4_0, PS())); }
}
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); GeometryShader = NULL; SetPixelShader(CompileShader(ps_4_0, PS())); } }
)", "T", Setup::None, {255, 255, 0, 255}},
};

// Loads every effect of the table, draws it and reads the centre back; run in one process forward
// and backward, what loaded before must not change what an effect does.
TEST_F(EffectRender, FxSyntaxInTheWildDrawsTheSameInEitherLoadOrder) {
    // Sampling plain white leaves the shader's own colour unchanged, so one pixel is texture
    // enough whatever the coordinates or filter.
    const std::uint32_t white = 0xffffffffu;
    D3D10_TEXTURE2D_DESC td{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    D3D10_SUBRESOURCE_DATA init{&white, 4, 0};
    com::Ptr<ID3D10Texture2D> tex;
    ASSERT_EQ(t.device->CreateTexture2D(&td, &init, tex.ReleaseAndGetAddressOf()), S_OK);
    com::Ptr<ID3D10ShaderResourceView> srv;
    ASSERT_EQ(t.device->CreateShaderResourceView(tex.Get(), nullptr, srv.ReleaseAndGetAddressOf()), S_OK);

    const std::size_t n = std::size(kSyntax);
    for (bool backward : {false, true}) {
        for (std::size_t k = 0; k < n; ++k) {
            // i is the position in the table in both directions, so kSyntax[i - 1] finds the
            // shared source when running backward too, where that entry has not been loaded yet.
            const std::size_t i = backward ? n - 1 - k : k;
            const SyntaxCase& c = kSyntax[i];
            SCOPED_TRACE(std::string(c.name) + (backward ? " (backward)" : " (forward)"));
            const char* source = c.source != nullptr ? c.source : kSyntax[i - 1].source;
            // The effect is created anew on every turn, so each source is compiled once in each
            // direction, after different predecessors.
            auto fx = MakeEffect(t.device.Get(), std::string(kQuad) + source);
            ASSERT_TRUE(fx);
            if (c.setup == Setup::WhiteTexture) {
                ASSERT_EQ(fx->GetVariableByName("Tex")->AsShaderResource()->SetResource(srv.Get()), S_OK);
            } else if (c.setup == Setup::SecondLightBlue) {
                // A Light is a float4 and a float, 20 bytes, but array elements start on a
                // register, so lights[1] begins at byte 32, float 8. Floats 8 to 11 are its colour
                // (0, 0, 1, 1) and float 12 its scale. The last element has no padding after it,
                // so 13 floats make up the whole array.
                const float lights[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};  // lights[1]: blue, scale 1
                ASSERT_EQ(fx->GetVariableByName("lights")->SetRawValue(lights, 0, sizeof(lights)), S_OK);
            }
            // Device state a previous case's pass left behind is not this effect's doing.
            const float zero[4] = {0, 0, 0, 0};
            // These three calls restore the defaults. Without them a case with no blend state of
            // its own would still be drawn with AssignmentForm's blend factor.
            t.device->OMSetBlendState(nullptr, zero, 0xffffffffu);
            t.device->OMSetDepthStencilState(nullptr, 0);
            t.device->RSSetState(nullptr);
            Clear(0, 0, 0, 0);
            ID3D10EffectPass* pass = fx->GetTechniqueByName(c.technique)->GetPassByIndex(0);
            DrawRect(pass, -1, -1, 1, 1);
            ExpectPixel(Read(), kSize / 2, kSize / 2, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
            // The depth state and its stencil reference leave no trace in the colour, so they are
            // read from the device. The pass assigned a reference of 3, and the reset above had
            // set it to 0, so a 3 must come from this pass.
            if (std::string(c.name) == "AssignmentForm") {
                com::Ptr<ID3D10DepthStencilState> ds;
                UINT ref = 0;
                // The getter adds a reference to the state it returns; the smart pointer gives it
                // back at the end of the block.
                t.device->OMGetDepthStencilState(ds.ReleaseAndGetAddressOf(), &ref);
                EXPECT_TRUE(ds);
                EXPECT_EQ(ref, 3u);
            }
        }
    }
}

// A source that must not compile, with the HRESULT and a piece of the message it must produce.
struct FailCase {
    const char* name;
    const char* source;
    HRESULT expected;
    // Searched for anywhere in the messages, so it need not be the whole text; the file name and
    // line belong in it when the position matters.
    const char* message;
};
// GoogleTest finds this by argument lookup and prints the case's name in reports instead of the
// raw bytes of the struct.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// Stands apart from EffectRender because nothing is drawn: each case creates its own device and
// wants no pixels.
class EffectCreateFailures : public testing::TestWithParam<FailCase> {};

TEST_P(EffectCreateFailures, ReturnTheirResultAndMessage) {
    TestDevice t = CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    HRESULT hr = S_OK;
    std::string messages;
    // Passing &hr keeps MakeEffect from treating the failure as a test failure.
    auto fx = MakeEffect(t.device.Get(), GetParam().source, &hr, &messages);
    EXPECT_EQ(hr, GetParam().expected);
    // A failed creation must leave the caller without an effect, whatever was parsed before the
    // error.
    EXPECT_FALSE(fx);
    EXPECT_NE(messages.find(GetParam().message), std::string::npos) << messages;
}

constexpr const char* kVs = "float4 VS(float4 p : POSITION) : SV_POSITION { return p; }\n";

INSTANTIATE_TEST_SUITE_P(
    Table, EffectCreateFailures,
    testing::Values(
        FailCase{"SyntaxError", "float4 a\nfloat4 b;", E_FAIL, "test.fx:2: error:"},
        FailCase{"MissingEntryPoint", "technique10 T { pass P {\n SetVertexShader(CompileShader(vs_4_0, Gone())); } }", E_FAIL,
                 "test.fx:2: error: entry point 'Gone' not found"},
        FailCase{"UnknownStateName", "float4 VS(float4 p : POSITION) : SV_POSITION { return p; }\ntechnique10 T { pass P {\n SetRasterizerState(Nope); } }",
                 E_FAIL, "test.fx:3: error: unknown RasterizerState 'Nope'"},
        FailCase{"IndexOutOfRange", "BlendState B { RenderTargetWriteMask[9] = 0xF; };", E_FAIL, "out of range"},
        FailCase{"HlslError", "float4 VS(float4 p : POSITION) : SV_POSITION\n{\n return undeclared; }\ntechnique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); } }",
                 E_FAIL, "test.fx:3: error:"},
        FailCase{"UnsupportedProfile", "float4 VS(float4 p : POSITION) : SV_POSITION { return p; }\ntechnique10 T { pass P { SetVertexShader(CompileShader(vs_9_9, VS())); } }",
                 E_FAIL, "unsupported profile"},
        FailCase{"MissingInclude", "#include \"nowhere.fxh\"\n", E_FAIL, "nowhere.fxh"},
        // Direct3D 10's limits: declarations at their line, signatures at their entry point.
        FailCase{"NegativeArraySize", "float4 a;\nfloat4 Neg[-1];\n", E_FAIL, "test.fx:2: error: array size -1 must be 1..4096"},
        FailCase{"ConstantBufferOverflow",
                 "static const int N = 4000;\nfloat4 A[N];\nfloat4 B[N];\n"
                 "float4 VS(float4 p : POSITION) : SV_POSITION { return p + A[0] + B[0]; }\n"
                 "technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); } }",
                 E_FAIL, "test.fx:3: error: 'B' lies beyond the 4096 float4 constants constant buffer '$Global' can hold"},
        FailCase{"SeventeenVertexInputs",
                 "\nfloat4 VS(float4x4 a : A, float4x4 b : B, float4x4 c : C, float4x4 d : D, float4 e : E) : SV_POSITION\n"
                 "{ return a[0] + b[0] + c[0] + d[0] + e; }\n"
                 "technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); } }",
                 E_FAIL, "test.fx: VS (vs_4_0): error: inputs take more than 16 registers"},
        // A local named like the other geometry shader keeps that shader in this one's source
        // (names are matched without scopes), and glslang crashes on the pair: an error all the same.
        FailCase{"CompilerCrash",
                 "struct V { float4 pos : SV_POSITION; float age : AGE; };\n"
                 "struct W { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; float age : AGE; };\n"
                 "[maxvertexcount(1)] void StreamGS(point V i[1], inout PointStream<V> s) { s.Append(i[0]); }\n"
                 "[maxvertexcount(1)] void DrawGS(point V i[1], inout TriangleStream<W> s) {\n"
                 "  float StreamGS = 0; W w; w.pos = i[0].pos; w.uv = StreamGS; w.age = 0; s.Append(w); }\n"
                 "technique10 T { pass P { SetGeometryShader(CompileShader(gs_4_0, DrawGS())); } }",
                 E_FAIL, "test.fx: DrawGS (gs_4_0): error: the HLSL compiler crashed"},
        FailCase{"ThirtyThreeVaryings",
                 "struct O { float4 pos : SV_POSITION; float4 t[33] : TEXCOORD0; };\n"
                 "O VS(float4 p : POSITION) { O o = (O)0; o.pos = p; return o; }\n"
                 "technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); } }",
                 E_FAIL, "test.fx: VS (vs_4_0): error: outputs take more than 32 registers"}),
    [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// Nesting that would take the stack with it: ConstructGSWithSO around itself (the parser's one
// recursion), macro calls inside macro arguments (the expansion bound's walk) and parentheses in an
// #if (glslang's evaluation, in this process), each about 1 MB, well inside the 16 MiB source
// bound. Each is an error at its line naming the limit, in the creating process and in a moment.
TEST(EffectCreate, DeepNestingIsAnErrorAtItsLineNamingTheLimit) {
    TestDevice t = CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    // Reserving the final size first avoids repeated copying while the text grows towards a
    // megabyte.
    const auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    // The multiplier differs because the pieces do: one ConstructGSWithSO level adds 39 characters
    // and 30000 levels reach about 1.2 MB, while a macro level adds 3 and is repeated 300000
    // times, and a parenthesis pair adds 2 and is repeated 450000 times, for 0.9 MB each.
    constexpr std::size_t kLevels = 30000;
    struct Case {
        const char* label;
        std::string source;
        std::string message;
    };
    const Case cases[] = {
        {"ConstructGSWithSO", std::string(kVs) + "GeometryShader g = " + repeat("ConstructGSWithSO(", kLevels) +
                                  "CompileShader(vs_4_0, VS())" + repeat(", \"SV_POSITION.xyzw\")", kLevels) + ";\n",
         "test.fx:2: error: ConstructGSWithSO nested more than " + std::to_string(d3dx10::fx::kMaxShaderExpressionDepth) + " deep"},
        {"macro calls", "#define I(x) x\nfloat4 a = " + repeat("I(", kLevels * 10) + "1" + repeat(")", kLevels * 10) + ";\n",
         "test.fx:2: error: macro calls or #if expressions nested more than " + std::to_string(d3dx10::MacroExpansionBound::kMaxMacroNesting) + " deep"},
        {"#if parentheses", "float4 a;\n#if " + repeat("(", kLevels * 15) + "1" + repeat(")", kLevels * 15) + "\n#endif\n",
         "test.fx:2: error: macro calls or #if expressions nested more than " + std::to_string(d3dx10::MacroExpansionBound::kMaxMacroNesting) + " deep"},
    };
    // The bound is found in about a second in an optimised build; an unoptimised AddressSanitizer
    // build takes some fifty times as long over the same walk, and is still far from a hang.
    const double limitSeconds = testing_support::kUnderAsan ? 240.0 : 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Makes sure the sources are still large; a short one could pass without testing the depth
        // at all.
        EXPECT_GT(c.source.size(), 290000u);
        const auto start = std::chrono::steady_clock::now();
        HRESULT hr = S_OK;
        std::string messages;
        auto fx = MakeEffect(t.device.Get(), c.source, &hr, &messages);
        // A time bound as well as a result: an error that arrives after a walk growing with the
        // square of the depth would be correct but too late.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), limitSeconds);
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_FALSE(fx);
        // The output is cut to 400 characters because a message may quote part of a source this
        // large.
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages.substr(0, 400);
    }
}

// Both ways of learning the result, the return value and the out parameter, must carry the same
// code. inner starts as S_OK, so the comparison also proves that it was written. No error blob is
// asked for.
TEST(EffectCreate, MissingFileIsFileNotFound) {
    TestDevice t = CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    com::Ptr<ID3D10Effect> fx;
    HRESULT inner = S_OK;
    const HRESULT hr = D3DX10CreateEffectFromFileW(L"Assets\\NoSuchEffect.hlsl", nullptr, nullptr, "fx_4_0", 0, 0,
                                                   t.device.Get(), nullptr, nullptr, fx.ReleaseAndGetAddressOf(), nullptr,
                                                   &inner);
    EXPECT_EQ(hr, D3D10_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(inner, hr);
    EXPECT_FALSE(fx);
}

// The header gives main.fx both a macro and a variable, and the shader uses both, so compiling
// proves the text was really included. The working directory is not changed, so the relative path
// can only be found from the folder of main.fx.
TEST(EffectCreate, IncludesResolveAgainstTheEffectsFolder) {
    TestDevice t = CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    // The process id keeps test runs going on at the same time out of each other's folders.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("fx_include_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so its
    // contents are complete before the effect is loaded.
    std::ofstream(dir / "sub" / "common.fxh") << "#define TINT float4(1, 0, 0, 1)\nfloat4 Extra;\n";
    std::ofstream(dir / "main.fx") << "#include \"sub/common.fxh\"\n" << kVs
                                   << "float4 PS() : SV_Target { return TINT + Extra; }\n"
                                      "technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS()));"
                                      " SetPixelShader(CompileShader(ps_4_0, PS())); } }\n";
    const std::wstring path = (dir / "main.fx").wstring();
    com::Ptr<ID3D10Effect> fx;
    EXPECT_EQ(D3DX10CreateEffectFromFileW(path.c_str(), nullptr, nullptr, "fx_4_0", 0, 0, t.device.Get(), nullptr, nullptr,
                                          fx.ReleaseAndGetAddressOf(), nullptr, nullptr),
              S_OK);
    ASSERT_TRUE(fx);
    // A global declared in the included file is a variable of the effect like any other.
    EXPECT_TRUE(fx->GetVariableByName("Extra")->AsVector()->IsValid());
    std::filesystem::remove_all(dir);
}

// A failed lookup gives an object that can still be called: IsValid says false, further lookups on
// it are invalid too, and operations return E_FAIL. Callers can therefore chain lookups and check
// once at the end.
TEST(EffectLookups, UnknownNamesAndWrongTypesGiveInvalidObjects) {
    TestDevice t = CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    auto fx = MakeEffect(t.device.Get(), kArrayFx);
    ASSERT_TRUE(fx);
    float m[16] = {};
    EXPECT_FALSE(fx->GetTechniqueByName("Nope")->IsValid());
    // The source has one technique, so index 1 is the first one past the end; the same goes for
    // pass 1 of T below.
    EXPECT_FALSE(fx->GetTechniqueByIndex(1)->IsValid());
    EXPECT_FALSE(fx->GetTechniqueByName("Nope")->GetPassByIndex(0)->IsValid());
    EXPECT_EQ(fx->GetTechniqueByName("Nope")->GetPassByIndex(0)->Apply(0), E_FAIL);
    EXPECT_FALSE(fx->GetTechniqueByName("T")->GetPassByIndex(1)->IsValid());
    EXPECT_FALSE(fx->GetTechniqueByName("T")->GetPassByName("Q")->IsValid());
    D3D10_PASS_DESC pd{};
    EXPECT_EQ(fx->GetTechniqueByName("T")->GetPassByIndex(3)->GetDesc(&pd), E_FAIL);
    EXPECT_FALSE(fx->GetVariableByName("Missing")->IsValid());
    EXPECT_EQ(fx->GetVariableByName("Missing")->AsMatrix()->SetMatrix(m), E_FAIL);
    // Asking for the wrong type counts as a failed lookup: Tint exists but is a vector, so its
    // matrix and resource views are invalid.
    EXPECT_FALSE(fx->GetVariableByName("Tint")->AsMatrix()->IsValid());
    EXPECT_EQ(fx->GetVariableByName("Tint")->AsShaderResource()->SetResource(nullptr), E_FAIL);
    EXPECT_FALSE(fx->GetVariableByIndex(99)->IsValid());
    // Index 1 is the second variable in declaration order, which the description below confirms by
    // name.
    EXPECT_TRUE(fx->GetVariableByIndex(1)->IsValid());
    D3D10_EFFECT_VARIABLE_DESC vd{};
    ASSERT_EQ(fx->GetVariableByIndex(1)->GetDesc(&vd), S_OK);
    EXPECT_STREQ(vd.Name, "Tint");
    // Tint follows 15 array elements of one 16-byte register each, so it starts at byte 240.
    EXPECT_EQ(vd.BufferOffset, 15u * 16u);
    D3D10_EFFECT_DESC ed{};
    ASSERT_EQ(fx->GetDesc(&ed), S_OK);
    EXPECT_EQ(ed.Techniques, 1u);
    EXPECT_EQ(ed.GlobalVariables, 2u);
}

// Follows the view's reference count through the effect: setting takes a reference, getting hands
// a new one to the caller, and replacing the resource drops the effect's.
TEST(EffectLookups, SetResourceHoldsAReferenceUntilReplaced) {
    TestDevice t = CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    auto fx = MakeEffect(t.device.Get(), "Texture2D tx;\n");
    ASSERT_TRUE(fx);
    D3D10_TEXTURE2D_DESC td{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture2D> tex;
    ASSERT_EQ(t.device->CreateTexture2D(&td, nullptr, tex.ReleaseAndGetAddressOf()), S_OK);
    // A raw pointer on purpose: Release returns the remaining count, and a smart pointer would
    // hold a reference of its own and blur the numbers.
    ID3D10ShaderResourceView* srv = nullptr;
    ASSERT_EQ(t.device->CreateShaderResourceView(tex.Get(), nullptr, &srv), S_OK);
    ID3D10EffectShaderResourceVariable* var = fx->GetVariableByName("tx")->AsShaderResource();
    ASSERT_EQ(var->SetResource(srv), S_OK);
    EXPECT_EQ(srv->Release(), 1u);  // the effect's reference keeps it alive
    ID3D10ShaderResourceView* got = nullptr;
    ASSERT_EQ(var->GetResource(&got), S_OK);
    EXPECT_EQ(got, srv);
    // GetResource raised the count to 2 and this call returns it to 1, the reference held by the
    // effect.
    EXPECT_EQ(got->Release(), 1u);
    // The test takes its own reference first, making 2, so that srv is still valid after the
    // effect lets go. The last Release must then reach 0; a higher number would mean that the
    // effect kept its reference.
    srv->AddRef();
    ASSERT_EQ(var->SetResource(nullptr), S_OK);
    EXPECT_EQ(srv->Release(), 0u);
}

// The project's effects compile, expose what the renderer looks up, and report their cold
// creation time (the compile dominates start-up).
TEST(ProjectEffects, CompileAndExposeTheirContract) {
    TestDevice t = CreateTestDevice(kSize, kSize);
    ASSERT_TRUE(t.device);
    // The asset paths are relative to the working directory, so running from elsewhere skips the
    // test instead of failing it.
    if (!std::filesystem::exists("Assets/Corvane.hlsl")) GTEST_SKIP() << "run from the repository root";
    com::Ptr<ID3D10Effect> scene, blur;
    // Each creation is timed separately, and the effects are loaded in a fixed order, so a cost
    // paid once per process counts towards the first. The times are printed and not checked.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(D3DX10CreateEffectFromFileW(L"Assets\\Corvane.hlsl", nullptr, nullptr, "fx_4_0", D3D10_SHADER_ENABLE_STRICTNESS, 0,
                                          t.device.Get(), nullptr, nullptr, scene.ReleaseAndGetAddressOf(), nullptr, nullptr),
              S_OK);
    const auto mid = std::chrono::steady_clock::now();
    ASSERT_EQ(D3DX10CreateEffectFromFileW(L"Assets\\Blur.hlsl", nullptr, nullptr, "fx_4_0", D3D10_SHADER_ENABLE_STRICTNESS, 0,
                                          t.device.Get(), nullptr, nullptr, blur.ReleaseAndGetAddressOf(), nullptr, nullptr),
              S_OK);
    const auto end = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    std::printf("effect creation: Corvane %.1f ms, Blur %.1f ms\n", ms(mid - start).count(), ms(end - mid).count());

    for (const char* name : {"Render", "RenderOutlined"}) EXPECT_TRUE(scene->GetTechniqueByName(name)->IsValid()) << name;
    D3D10_TECHNIQUE_DESC td{};
    ASSERT_EQ(scene->GetTechniqueByName("RenderOutlined")->GetDesc(&td), S_OK);
    // The loop at the end of the test applies passes 0 and 1 of this technique and depends on
    // there being two.
    EXPECT_EQ(td.Passes, 2u);
    for (const char* name : {"World", "View", "Projection"}) EXPECT_TRUE(scene->GetVariableByName(name)->AsMatrix()->IsValid()) << name;
    EXPECT_TRUE(scene->GetVariableByName("txDiffuse")->AsShaderResource()->IsValid());
    EXPECT_TRUE(blur->GetTechniqueByName("FullScreenBlur")->IsValid());
    EXPECT_TRUE(blur->GetVariableByName("txDiffuse")->AsShaderResource()->IsValid());
    // Fifteen float4 elements each. An array shorter than that would refuse the call with
    // E_INVALIDARG, so success shows that both hold at least 15.
    float zeros[15 * 4] = {};
    for (const char* name : {"g_avSampleOffsets", "g_avSampleWeights"}) {
        EXPECT_EQ(blur->GetVariableByName(name)->AsVector()->SetFloatVectorArray(zeros, 0, 15), S_OK) << name;
    }

    // The two vertex formats differ in the position: three floats put TEXCOORD at byte 12 here,
    // four floats put it at 16 in quadLayout. Each must fit the signature of the pass it is meant
    // for.
    const D3D10_INPUT_ELEMENT_DESC sceneLayout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    const D3D10_INPUT_ELEMENT_DESC quadLayout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    // Reused for both effects, so each CreateInputLayout has to follow the GetDesc of its own
    // pass.
    D3D10_PASS_DESC pd{};
    com::Ptr<ID3D10InputLayout> il;
    ASSERT_EQ(scene->GetTechniqueByName("Render")->GetPassByIndex(0)->GetDesc(&pd), S_OK);
    EXPECT_EQ(t.device->CreateInputLayout(sceneLayout, 2, pd.pIAInputSignature, pd.IAInputSignatureSize, il.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(blur->GetTechniqueByName("FullScreenBlur")->GetPassByIndex(0)->GetDesc(&pd), S_OK);
    EXPECT_EQ(t.device->CreateInputLayout(quadLayout, 2, pd.pIAInputSignature, pd.IAInputSignatureSize, il.ReleaseAndGetAddressOf()), S_OK);
    // Applying a pass binds its shaders and states on the device without drawing, so this shows
    // that the passes can be used but says nothing about their pixels.
    for (UINT p = 0; p < 2; ++p) EXPECT_EQ(scene->GetTechniqueByName("RenderOutlined")->GetPassByIndex(p)->Apply(0), S_OK);
    EXPECT_EQ(blur->GetTechniqueByName("FullScreenBlur")->GetPassByIndex(0)->Apply(0), S_OK);
}

}  // namespace
