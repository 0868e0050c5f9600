// Effects that link stages the Direct3D 10 way and run geometry shaders and stream output, one
// small fixture per construct, drawn and read back: geometry shaders that really emit (strips,
// RestartStrip, adjacency, their own constants), an array and a matrix as varyings read by a pixel
// shader declared in another order, a per-instance matrix vertex input, stream output from a
// geometry and from a vertex shader read back through a staging copy and drawn with DrawAuto.
// The whole table is loaded into one device at once, run, then loaded again in the other order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d10/gl_debug.h"
#include "platform/d3dx10/d3dx10.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::CreateTestDevice;
using testing_support::Image;
using testing_support::ReadBack;
using testing_support::TestDevice;

// Side of the square render target in pixels. Px and Py scale by it, so the clip-space probe
// points in the cases keep their meaning if it changes.
constexpr UINT kSize = 64;

// Tightly packed to 20 bytes, with u at byte 12. The input layouts in Bind and in the matrix case
// spell out these offsets, so a new or reordered field must be carried over to both.
struct Vertex {
    float x, y, z;
    float u, v;
};

// Pixel of clip-space point (x, y).
UINT Px(float x) { return static_cast<UINT>((x + 1.0f) * 0.5f * kSize); }
// Clip-space y grows upwards and image rows grow downwards, hence the flip: y = 0.8 gives 0.2 *
// 0.5 * 64 = 6.4, row 6. Points must satisfy x < 1 and y > -1, because Px(1) and Py(-1) give 64,
// one past the last pixel.
UINT Py(float y) { return static_cast<UINT>((1.0f - y) * 0.5f * kSize); }

// Owns the device and the helpers the cases share. The cases are free lambdas that receive the
// fixture by reference, which is why the helpers and the device are public.
class EffectStages : public testing::Test {
public:
    // The device is only created here. Google Test's ASSERT macros return from the function and so
    // cannot be used in a constructor, which leaves the check to SetUp.
    EffectStages() : t(CreateTestDevice(kSize, kSize)) {}
    void SetUp() override {
        ASSERT_TRUE(t.device);
        // Taken after the device exists, so errors counted during its creation do not fail the
        // test; TearDown compares against this value.
        m_errorsBefore = d3d10::GlErrorCount();
    }
    void TearDown() override { EXPECT_EQ(m_errorsBefore, d3d10::GlErrorCount()) << "GL errors were reported (see stderr)"; }


    // Compiles one effect from source in memory. A failure is recorded with the compiler's
    // messages but does not stop the test, and the result may then be null, so the caller has to
    // check it before use.
    com::Ptr<ID3D10Effect> Make(const char* name, const std::string& src) {
        com::Ptr<ID3D10Effect> fx;
        com::Ptr<ID3D10Blob> errors;
        const HRESULT hr = D3DX10CreateEffectFromMemory(src.data(), src.size(), name, nullptr, nullptr, "fx_4_0", 0, 0,
                                                        t.device.Get(), nullptr, nullptr, fx.ReleaseAndGetAddressOf(),
                                                        errors.ReleaseAndGetAddressOf(), nullptr);
        EXPECT_EQ(hr, S_OK) << name << ": " << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        return fx;
    }

    // Creates a DEFAULT-usage buffer. With null data no initial contents are handed over, which
    // suits a buffer that stream output is going to fill.
    com::Ptr<ID3D10Buffer> Buffer(const void* data, UINT size, UINT bind) {
        D3D10_BUFFER_DESC bd{size, D3D10_USAGE_DEFAULT, bind, 0, 0};
        D3D10_SUBRESOURCE_DATA init{data, 0, 0};
        com::Ptr<ID3D10Buffer> b;
        EXPECT_EQ(t.device->CreateBuffer(&bd, data ? &init : nullptr, b.ReleaseAndGetAddressOf()), S_OK);
        return b;
    }

    // What a buffer holds, through a STAGING copy.
    std::vector<float> ReadFloats(ID3D10Buffer* buffer) {
        D3D10_BUFFER_DESC d{};
        buffer->GetDesc(&d);
        // A DEFAULT buffer cannot be mapped for reading, so its bytes go through a second buffer
        // with CPU read access. CopyResource needs both to be the same size, and a staging
        // resource may have no bind flags.
        D3D10_BUFFER_DESC sd{d.ByteWidth, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ, 0};
        com::Ptr<ID3D10Buffer> staging;
        EXPECT_EQ(t.device->CreateBuffer(&sd, nullptr, staging.ReleaseAndGetAddressOf()), S_OK);
        t.device->CopyResource(staging.Get(), buffer);
        void* p = nullptr;
        EXPECT_EQ(staging->Map(D3D10_MAP_READ, 0, &p), S_OK);
        // The byte width has to be a multiple of four for the copy below to fit. Bytes are copied
        // and not converted, so an integer component arrives as its raw bits and can be recovered
        // with memcpy.
        std::vector<float> out(d.ByteWidth / 4);
        // If the map failed the vector keeps its zeros, and the failure has been recorded above.
        if (p != nullptr) std::memcpy(out.data(), p, d.ByteWidth);
        staging->Unmap();
        return out;
    }

    // Binds POSITION float3 + TEXCOORD0 float2 vertices with `pass`'s signature and applies it.
    void Bind(ID3D10EffectPass* pass, const std::vector<Vertex>& vertices, D3D10_PRIMITIVE_TOPOLOGY topology) {
        // The buffer and the layout are held in members, so both outlive this call and last until
        // the next Bind replaces them.
        m_vb = Buffer(vertices.data(), static_cast<UINT>(vertices.size() * sizeof(Vertex)), D3D10_BIND_VERTEX_BUFFER);
        D3D10_PASS_DESC pd{};
        // The layout is checked against the vertex shader's input signature, which comes from the
        // pass; a layout made for one pass is therefore not assumed to fit another. A failed
        // ASSERT in this helper returns from the helper alone, and the caller carries on.
        ASSERT_EQ(pass->GetDesc(&pd), S_OK);
        // Offsets 0 and 12 follow Vertex. An element the shader does not read is allowed, so
        // shaders that take only the position can use this layout too.
        const D3D10_INPUT_ELEMENT_DESC layout[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
        };
        ASSERT_EQ(t.device->CreateInputLayout(layout, 2, pd.pIAInputSignature, pd.IAInputSignatureSize, m_il.ReleaseAndGetAddressOf()),
                  S_OK);
        const UINT stride = sizeof(Vertex), offset = 0;
        ID3D10Buffer* b = m_vb.Get();
        t.device->IASetInputLayout(m_il.Get());
        t.device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
        t.device->IASetPrimitiveTopology(topology);
        // Applying the pass sets its shaders and commits the effect's current variable values, so
        // a case has to set its variables before it calls Bind.
        ASSERT_EQ(pass->Apply(0), S_OK);
    }

    // Alpha is cleared to zero as well, so an untouched pixel reads 0 in all four channels and
    // differs from opaque black drawn by a shader.
    void Clear() {
        const float black[4] = {0, 0, 0, 0};
        t.device->ClearRenderTargetView(t.backBufferRTV.Get(), black);
    }

    // Red is the top byte of rgba and alpha the lowest: 0x00ff00ff is opaque green. Each channel
    // may be off by 2 to allow for rounding. With x = 0.5 and y = 0 the pixel read is (48, 32).
    static void ExpectPixel(const Image& img, float x, float y, std::uint32_t rgba, const char* what) {
        const std::uint8_t* p = img.At(Px(x), Py(y));
        const std::uint8_t want[4] = {static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba >> 16),
                                      static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba)};
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[c], want[c], 2) << what << " at (" << x << ", " << y << ") channel " << c;
    }

    // Declared before the buffer and the layout, so it is destroyed after them.
    TestDevice t;
    com::Ptr<ID3D10Buffer> m_vb;
    com::Ptr<ID3D10InputLayout> m_il;

private:
    std::uint64_t m_errorsBefore = 0;
};

// Top left, top right, bottom left, bottom right: as a strip, two triangles that meet on the
// diagonal y = x. The first one winds clockwise, which is front-facing under the default
// rasterizer state.
std::vector<Vertex> FullScreenStrip() { return {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}}; }

// One row of the table: the effect's source and the code that draws and checks it. The lambdas
// return void, so they may use ASSERT, which ends that case alone.
struct Case {
    const char* name;
    const char* source;
    std::function<void(EffectStages&, ID3D10Effect*)> run;
};

// --- the fixtures --------------------------------------------------------------------------------

constexpr const char* kPointToQuads = R"(
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct G { float4 Pos : SV_POSITION; float4 Col : COLOR0; };
V VS(V v) { return v; }
// Two quads per point; without the RestartStrip the strip would bridge the gap between them.
[maxvertexcount(8)]
void GS(point V p[1], inout TriangleStream<G> s) {
    G o;
    o.Col = float4(0, 1, 0, 1);
    for (int q = 0; q < 2; ++q) {
        float2 c = p[0].Pos.xy + float2(q == 0 ? -0.5 : 0.5, 0);
        o.Pos = float4(c + float2(-0.2, 0.2), 0.5, 1); s.Append(o);
        o.Pos = float4(c + float2(0.2, 0.2), 0.5, 1); s.Append(o);
        o.Pos = float4(c + float2(-0.2, -0.2), 0.5, 1); s.Append(o);
        o.Pos = float4(c + float2(0.2, -0.2), 0.5, 1); s.Append(o);
        s.RestartStrip();
    }
}
float4 PS(G g) : SV_Target { return g.Col; }
technique10 T { pass P {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(CompileShader(gs_4_0, GS()));
    SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";

// Tint is read in the geometry shader and in no other stage, so its colour reaches the target only
// if constants are bound to that stage.
constexpr const char* kTriangleWithConstants = R"(
float4 Tint;
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct VO { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
struct G { float4 Pos : SV_POSITION; float4 Col : COLOR0; };
VO VS(V v) { VO o; o.Pos = float4(v.Pos, 1); o.Tex = v.Tex; return o; }
[maxvertexcount(3)]
void GS(triangle VO t[3], inout TriangleStream<G> s) {
    for (int i = 0; i < 3; ++i) { G o; o.Pos = t[i].Pos; o.Col = Tint; s.Append(o); }
}
float4 PS(G g) : SV_Target { return g.Col; }
technique10 T { pass P {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(CompileShader(gs_4_0, GS()));
    SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";

// For lineadj input, l[1] and l[2] are the line's ends, and l[0] and l[3] are its neighbours. With
// the x values -1, -0.5, 0.5, 1 the band spans -0.5 to 0.5; starting from l[0] instead would carry
// it over the probe at -0.75.
constexpr const char* kLineAdjacency = R"(
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct G { float4 Pos : SV_POSITION; };
V VS(V v) { return v; }
// A band between the line's own two vertices; the adjacent ones lie elsewhere.
[maxvertexcount(4)]
void GS(lineadj V l[4], inout TriangleStream<G> s) {
    G o;
    o.Pos = float4(l[1].Pos.x, 0.2, 0.5, 1); s.Append(o);
    o.Pos = float4(l[2].Pos.x, 0.2, 0.5, 1); s.Append(o);
    o.Pos = float4(l[1].Pos.x, -0.2, 0.5, 1); s.Append(o);
    o.Pos = float4(l[2].Pos.x, -0.2, 0.5, 1); s.Append(o);
}
float4 PS() : SV_Target { return float4(1, 0, 1, 1); }
technique10 T { pass P {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(CompileShader(gs_4_0, GS()));
    SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";

// An array or matrix varying takes consecutive semantic indices: Dirs uses TEXCOORD0 and 1, and
// the rows of M use TEXCOORD2 to 5. That is why D1 can name TEXCOORD1 and M3 can name TEXCOORD5.
// The 0.1 entries are decoys: reading the wrong element or row gives a visibly different colour.
constexpr const char* kArrayAndMatrixVaryings = R"(
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct VO { float4 Pos : SV_POSITION; float3 Dirs[2] : TEXCOORD0; float4x4 M : TEXCOORD2; float4 C : COLOR0; };
VO VS(V v) {
    VO o;
    o.Pos = float4(v.Pos, 1);
    o.Dirs[0] = float3(0.1, 0.1, 0.1);
    o.Dirs[1] = float3(0, 0.5, 0);
    o.M = float4x4(0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0, 0, 0.75, 1);
    o.C = float4(0, 0, 1, 1);
    return o;
}
// Other structs: a subset, in another order, one array element by its own semantic index, fewer
// components of COLOR0 than written; then the array as a matrix and the matrix's last row alone.
struct PI { float3 C : COLOR0; float4x4 M : TEXCOORD2; float3 D1 : TEXCOORD1; };
float4 PS(PI i) : SV_Target { return float4(i.D1.y, i.M[3].z, i.C.z * 0.25, 1); }
struct RI { float2x3 D : TEXCOORD0; float4 M3 : TEXCOORD5; float4 C : COLOR0; };
float4 RowsPS(RI i) : SV_Target { return float4(i.D[1].y, i.M3.z, i.C.z * 0.25, 1); }
technique10 T {
    pass P {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS()));
    }
    pass Rows {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, RowsPS()));
    }
}
)";

// World takes WORLD0 to WORLD3, one row each. The position is multiplied as a row vector, so the
// translation belongs in the fourth row.
constexpr const char* kMatrixVertexInput = R"(
struct V { float3 Pos : POSITION; float4x4 World : WORLD; };
float4 VS(V v) : SV_POSITION { return mul(float4(v.Pos, 1), v.World); }
float4 PS() : SV_Target { return float4(1, 1, 0, 1); }
technique10 T { pass P {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(NULL);
    SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";

// The stream declaration leaves out TEXCOORD1, which the shader writes between Tex and Kind, so
// the captured layout must follow the declaration and not the struct. KIND then starts at byte 24.
// Other streams nothing and draws nothing, and Draw turns the captured vertices into colour, red
// if Kind is not the integer 3.
constexpr const char* kGeometryStreamOutput = R"(
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct S { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float Extra : TEXCOORD1; uint Kind : KIND; };
V VS(V v) { return v; }
[maxvertexcount(1)]
void GS(point V p[1], inout PointStream<S> s) {
    S o; o.Pos = float4(p[0].Pos, 1); o.Tex = p[0].Tex * 0.5 + 0.25; o.Extra = 7; o.Kind = 3; s.Append(o);
}
GeometryShader gsStream = ConstructGSWithSO(CompileShader(gs_4_0, GS()), "POSITION.xyzw; TEXCOORD0.xy; KIND.x");
struct D { float4 Pos : POSITION; float2 Tex : TEXCOORD0; uint Kind : KIND; };
struct DO { float4 Pos : SV_POSITION; float4 Col : COLOR0; };
DO DrawVS(D d) { DO o; o.Pos = d.Pos; o.Col = d.Kind == 3 ? float4(0.25, 0.75, 0, 1) : float4(1, 0, 0, 1); return o; }
float4 DrawPS(DO i) : SV_Target { return i.Col; }
float4 PlainVS(V v) : SV_POSITION { return float4(v.Pos, 1); }
technique10 T {
    pass Other {
        SetVertexShader(CompileShader(vs_4_0, PlainVS()));
        SetGeometryShader(NULL);
        SetPixelShader(NULL);
    }
    pass Stream {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(gsStream);
        SetPixelShader(NULL);
    }
    pass Draw {
        SetVertexShader(CompileShader(vs_4_0, DrawVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, DrawPS()));
    }
}
)";

// ConstructGSWithSO is given a vertex shader here, so that shader's outputs are captured without a
// geometry shader. The declaration reverses the order of the outputs and skips one component: 2 +
// 1 + 3 floats, 24 bytes a vertex.
constexpr const char* kVertexStreamOutput = R"(
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct VO { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
VO VS(V v) { VO o; o.Pos = float4(v.Pos * 2, 1); o.Tex = v.Tex + 1; return o; }
technique10 T { pass P {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(ConstructGSWithSO(CompileShader(vs_4_0, VS()), "TEXCOORD0.xy; $SKIP.x; POSITION.xyz"));
    SetPixelShader(NULL);
} }
)";

// Looks in the first technique. The effect interfaces answer an unknown name with an invalid
// object and not with null, so calling IsValid on the result works. The failure is not fatal, and
// the invalid pass is still returned.
ID3D10EffectPass* Pass(ID3D10Effect* fx, const char* name = "P") {
    ID3D10EffectPass* pass = fx->GetTechniqueByIndex(0)->GetPassByName(name);
    EXPECT_TRUE(pass->IsValid()) << name;
    return pass;
}

// A function-local static is built on the first call and then reused, so an index means the same
// case everywhere and the references stay valid for the whole run.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"point to quads", kPointToQuads,
         [](EffectStages& f, ID3D10Effect* fx) {
             f.Clear();
             // A single point at the origin. The shader moves it to x = -0.5 and 0.5 and builds
             // quads 0.4 wide, covering -0.7 to -0.3 and 0.3 to 0.7, so x = 0 lies in the gap.
             f.Bind(Pass(fx), {{0, 0, 0.5f, 0, 0}}, D3D10_PRIMITIVE_TOPOLOGY_POINTLIST);
             f.t.device->Draw(1, 0);
             const Image img = ReadBack(f.t.device.Get(), f.t.backBuffer.Get());
             f.ExpectPixel(img, -0.5f, 0, 0x00ff00ff, "first quad");
             f.ExpectPixel(img, 0.5f, 0, 0x00ff00ff, "second quad");
             f.ExpectPixel(img, 0, 0, 0, "gap the restarted strip leaves");
             f.ExpectPixel(img, 0, 0.8f, 0, "outside");
         }},
        {"triangle with constants", kTriangleWithConstants,
         [](EffectStages& f, ID3D10Effect* fx) {
             const float tint[4] = {0, 0, 1, 1};
             // Has to come before Bind, whose Apply is what passes the value on to the shaders.
             ASSERT_EQ(fx->GetVariableByName("Tint")->AsVector()->SetFloatVector(tint), S_OK);
             f.Clear();
             f.Bind(Pass(fx), FullScreenStrip(), D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
             f.t.device->Draw(4, 0);
             // The probe lies below the diagonal y = x, in the strip's second triangle. Taken in
             // plain vertex order that triangle winds the other way and default culling would drop
             // it, so the geometry shader must receive it with its vertices reordered.
             f.ExpectPixel(ReadBack(f.t.device.Get(), f.t.backBuffer.Get()), 0.3f, -0.6f, 0x0000ffff, "the geometry shader's constant");
         }},
        {"line adjacency", kLineAdjacency,
         [](EffectStages& f, ID3D10Effect* fx) {
             f.Clear();
             // Four vertices make exactly one line with adjacency. The outer two also differ in y,
             // but the shader uses only the x of the inner two.
             f.Bind(Pass(fx), {{-1, -1, 0.5f, 0, 0}, {-0.5f, 0, 0.5f, 0, 0}, {0.5f, 0, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}},
                    D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ);
             f.t.device->Draw(4, 0);
             const Image img = ReadBack(f.t.device.Get(), f.t.backBuffer.Get());
             f.ExpectPixel(img, 0, 0, 0xff00ffff, "band between the line's vertices");
             f.ExpectPixel(img, -0.75f, 0, 0, "beyond the line's first vertex");
         }},
        {"array and matrix varyings", kArrayAndMatrixVaryings,
         [](EffectStages& f, ID3D10Effect* fx) {
             // Both passes run the same vertex shader and differ in how the pixel shader declares
             // its inputs, so both must give the same colour.
             for (const char* name : {"P", "Rows"}) {
                 f.Clear();
                 f.Bind(Pass(fx, name), FullScreenStrip(), D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
                 f.t.device->Draw(4, 0);
                 // Red is Dirs[1].y = 0.5, green is M[3].z = 0.75 and blue is C.z * 0.25 = 0.25.
                 // Times 255 and rounded, that is 128, 191 and 64, or 80, bf and 40 in hex.
                 f.ExpectPixel(ReadBack(f.t.device.Get(), f.t.backBuffer.Get()), 0, 0, 0x80bf40ff, name);
             }
         }},
        {"matrix vertex input", kMatrixVertexInput,
         [](EffectStages& f, ID3D10Effect* fx) {
             ID3D10EffectPass* pass = Pass(fx);
             D3D10_PASS_DESC pd{};
             ASSERT_EQ(pass->GetDesc(&pd), S_OK);
             // Bind cannot be used here because the matrix comes from a second buffer. Slot 1
             // advances once per instance, and its four rows are appended at bytes 0, 16, 32 and
             // 48. The shader does not read TEXCOORD, but the element documents the vertex data in
             // slot 0.
             const D3D10_INPUT_ELEMENT_DESC layout[] = {
                 {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
                 {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
                 {"WORLD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D10_INPUT_PER_INSTANCE_DATA, 1},
                 {"WORLD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, D3D10_APPEND_ALIGNED_ELEMENT, D3D10_INPUT_PER_INSTANCE_DATA, 1},
                 {"WORLD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, D3D10_APPEND_ALIGNED_ELEMENT, D3D10_INPUT_PER_INSTANCE_DATA, 1},
                 {"WORLD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, D3D10_APPEND_ALIGNED_ELEMENT, D3D10_INPUT_PER_INSTANCE_DATA, 1},
             };
             com::Ptr<ID3D10InputLayout> il;
             ASSERT_EQ(f.t.device->CreateInputLayout(layout, 6, pd.pIAInputSignature, pd.IAInputSignatureSize,
                                                     il.ReleaseAndGetAddressOf()),
                       S_OK);
             const std::vector<Vertex> quad = {{-0.2f, 0.2f, 0.5f, 0, 0}, {0.2f, 0.2f, 0.5f, 0, 0}, {-0.2f, -0.2f, 0.5f, 0, 0},
                                               {0.2f, -0.2f, 0.5f, 0, 0}};
             // Two instances: row-vector matrices moving the quad left and right.
             const float worlds[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1},
                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}};
             com::Ptr<ID3D10Buffer> vb = f.Buffer(quad.data(), sizeof(Vertex) * 4, D3D10_BIND_VERTEX_BUFFER);
             // Holds the per-instance matrices and is bound as a second vertex buffer in slot 1;
             // it is not an index buffer.
             com::Ptr<ID3D10Buffer> ib = f.Buffer(worlds, sizeof(worlds), D3D10_BIND_VERTEX_BUFFER);
             ID3D10Buffer* buffers[2] = {vb.Get(), ib.Get()};
             // 64 bytes are the sixteen floats of one matrix, which is the step from one instance
             // to the next.
             const UINT strides[2] = {sizeof(Vertex), 64}, offsets[2] = {0, 0};
             f.t.device->IASetInputLayout(il.Get());
             f.t.device->IASetVertexBuffers(0, 2, buffers, strides, offsets);
             f.t.device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
             ASSERT_EQ(pass->Apply(0), S_OK);
             f.Clear();
             // Four strip vertices for each of two instances. Both instances read the same quad
             // and differ only in the matrix from slot 1.
             f.t.device->DrawInstanced(4, 2, 0, 0);
             const Image img = ReadBack(f.t.device.Get(), f.t.backBuffer.Get());
             f.ExpectPixel(img, -0.5f, 0, 0xffff00ff, "first instance");
             f.ExpectPixel(img, 0.5f, 0.5f, 0xffff00ff, "second instance");
             // Read as columns, the matrices would put the offsets into w and leave both quads
             // around the origin, so this pixel would be yellow.
             f.ExpectPixel(img, 0, 0, 0, "between the instances");
         }},
        {"geometry stream output", kGeometryStreamOutput,
         [](EffectStages& f, ID3D10Effect* fx) {
             // Six points, two triangles covering the target once streamed out.
             const std::vector<Vertex> points = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},  {-1, -1, 0.5f, 0, 1},
                                                 {1, 1, 0.5f, 1, 0},  {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
             const UINT stride = 28;  // POSITION.xyzw, TEXCOORD0.xy, KIND.x
             // Room for eight vertices, two more than are streamed. Both bind flags are needed
             // because the buffer is first written by stream output and later read as a vertex
             // buffer.
             com::Ptr<ID3D10Buffer> so = f.Buffer(nullptr, stride * 8, D3D10_BIND_VERTEX_BUFFER | D3D10_BIND_STREAM_OUTPUT);
             ID3D10Buffer* target = so.Get();
             const UINT zero = 0;
             // Offset 0 starts the capture at the beginning of the buffer. It is set once for all
             // three draws, since setting it again would restart the writing there.
             f.t.device->SOSetTargets(1, &target, &zero);
             f.Clear();
             // The draws of one binding append, with a draw that streams nothing between them.
             f.Bind(Pass(fx, "Stream"), points, D3D10_PRIMITIVE_TOPOLOGY_POINTLIST);
             f.t.device->Draw(3, 0);
             f.Bind(Pass(fx, "Other"), points, D3D10_PRIMITIVE_TOPOLOGY_POINTLIST);
             f.t.device->Draw(3, 0);
             f.Bind(Pass(fx, "Stream"), points, D3D10_PRIMITIVE_TOPOLOGY_POINTLIST);
             // Draws points 3 to 5. They must land behind the first three, at byte 84 (3 * 28).
             f.t.device->Draw(3, 3);
             com::Ptr<ID3D10Buffer> bound;
             // Starts at a value other than the expected 0, so a call that leaves it unwritten is
             // noticed.
             UINT boundOffset = 1;
             f.t.device->SOGetTargets(1, bound.ReleaseAndGetAddressOf(), &boundOffset);
             EXPECT_EQ(bound.Get(), so.Get());
             EXPECT_EQ(boundOffset, 0u);
             ID3D10Buffer* none = nullptr;
             // Unbound before the buffer is copied and then used as vertex input, since Direct3D
             // does not let a buffer be an output and an input at the same time.
             f.t.device->SOSetTargets(1, &none, &zero);

             const std::vector<float> data = f.ReadFloats(so.Get());
             const float first[6] = {-1, 1, 0.5f, 1, 0.25f, 0.25f};
             // The fifth point has texture coordinates (1, 1), and 1 * 0.5 + 0.25 = 0.75. It was
             // streamed by the second capturing draw, so it also shows that the draw appended.
             const float fifth[6] = {1, -1, 0.5f, 1, 0.75f, 0.75f};
             for (int i = 0; i < 6; ++i) {
                 EXPECT_FLOAT_EQ(data[i], first[i]) << "vertex 0, float " << i;
                 EXPECT_FLOAT_EQ(data[4 * 7 + i], fifth[i]) << "vertex 4, float " << i;
             }
             std::uint32_t kind = 0;
             // ReadFloats returns raw bits, and those of the integer 3 are not the float 3.0, so
             // they are copied back into an integer before comparing.
             std::memcpy(&kind, &data[4 * 7 + 6], 4);
             EXPECT_EQ(kind, 3u) << "KIND, a uint";
             EXPECT_EQ(data[6 * 7], 0.0f) << "nothing past the six vertices";
             // This is pixel (0, 0), the corner where the first point lies.
             f.ExpectPixel(ReadBack(f.t.device.Get(), f.t.backBuffer.Get()), -1, 1, 0, "no colour without a pixel shader");

             // DrawAuto draws the six vertices the capture wrote; KIND comes back as an integer.
             ID3D10EffectPass* draw = Pass(fx, "Draw");
             D3D10_PASS_DESC pd{};
             ASSERT_EQ(draw->GetDesc(&pd), S_OK);
             // The captured vertices are 28 bytes with a four-component position, so they need
             // their own layout. KIND is read as R32_UINT to reach the shader as the integer that
             // was written.
             const D3D10_INPUT_ELEMENT_DESC layout[] = {
                 {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
                 {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
                 {"KIND", 0, DXGI_FORMAT_R32_UINT, 0, 24, D3D10_INPUT_PER_VERTEX_DATA, 0},
             };
             com::Ptr<ID3D10InputLayout> il;
             ASSERT_EQ(f.t.device->CreateInputLayout(layout, 3, pd.pIAInputSignature, pd.IAInputSignatureSize,
                                                     il.ReleaseAndGetAddressOf()),
                       S_OK);
             const UINT offset = 0;
             f.t.device->IASetInputLayout(il.Get());
             f.t.device->IASetVertexBuffers(0, 1, &target, &stride, &offset);
             f.t.device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
             ASSERT_EQ(draw->Apply(0), S_OK);
             // No vertex count is passed: it comes from how much stream output wrote to the buffer
             // in slot 0, here 168 bytes / 28 = 6 vertices.
             f.t.device->DrawAuto();
             const Image img = ReadBack(f.t.device.Get(), f.t.backBuffer.Get());
             f.ExpectPixel(img, -0.9f, 0.9f, 0x40bf00ff, "top left, in the first triangle");
             // The second triangle is made of vertices 3 to 5, so it appears only if the count
             // includes what the second capturing draw appended.
             f.ExpectPixel(img, 0.9f, -0.9f, 0x40bf00ff, "bottom right, in the second triangle");
         }},
        {"vertex stream output", kVertexStreamOutput,
         [](EffectStages& f, ID3D10Effect* fx) {
             // 24 floats of -1 give room for four vertices of 24 bytes. Two are streamed, and the
             // marker value then shows which floats were not written.
             const std::vector<float> before(24, -1.0f);
             com::Ptr<ID3D10Buffer> so = f.Buffer(before.data(), 96, D3D10_BIND_STREAM_OUTPUT);
             ID3D10Buffer* target = so.Get();
             const UINT zero = 0;
             f.t.device->SOSetTargets(1, &target, &zero);
             f.Bind(Pass(fx), {{0.25f, 0.5f, 0.125f, 3, 4}, {1, 2, 3, 5, 6}}, D3D10_PRIMITIVE_TOPOLOGY_POINTLIST);
             f.t.device->Draw(2, 0);
             ID3D10Buffer* none = nullptr;
             f.t.device->SOSetTargets(1, &none, &zero);
             const std::vector<float> data = f.ReadFloats(so.Get());
             // TEXCOORD0.xy, a gap left as it was, POSITION.xyz.
             const float want[12] = {4, 5, -1, 0.5f, 1, 0.25f, 6, 7, -1, 2, 4, 6};
             for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(data[i], want[i]) << "float " << i;
             // Float 12 is the first one of a third vertex, 2 * 6 floats in.
             EXPECT_EQ(data[12], -1.0f) << "nothing past the two vertices";
         }},
    };
    return cases;
}

TEST_F(EffectStages, EveryFixtureDrawsTheSameLoadedTogetherInEitherOrder) {
    for (int order = 0; order < 2; ++order) {
        std::vector<std::size_t> indices(Cases().size());
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
        // The reversal applies to both loading and running. Effects are stored under their table
        // index, so each still meets its own case.
        if (order == 1) std::reverse(indices.begin(), indices.end());
        // Every effect exists before any runs, so no state of one can hide behind another's.
        std::vector<com::Ptr<ID3D10Effect>> effects(Cases().size());
        for (std::size_t i : indices) effects[i] = Make(Cases()[i].name, Cases()[i].source);
        for (std::size_t i : indices) {
            SCOPED_TRACE(std::string(Cases()[i].name) + (order == 0 ? ", table order" : ", reverse order"));
            // Make may have returned null. Stopping here ends the whole test, not just this case.
            ASSERT_TRUE(effects[i]);
            // Drops whatever the case before left bound. It also removes the render target and the
            // viewport, so both are set again after it and before the case draws.
            t.device->ClearState();
            ID3D10RenderTargetView* rtv = t.backBufferRTV.Get();
            t.device->OMSetRenderTargets(1, &rtv, nullptr);
            const D3D10_VIEWPORT vp{0, 0, kSize, kSize, 0, 1};
            t.device->RSSetViewports(1, &vp);
            Cases()[i].run(*this, effects[i].Get());
        }
    }
}

}  // namespace
