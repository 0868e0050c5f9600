// Cutting an effect's HLSL per entry point: what each entry point's source keeps, that lines and
// directives stay where they were, and the binding of uniform arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/d3dx10/effect/front/fx_entry_source.h"

namespace {

using d3dx10::fx::EntryPointSource;
using d3dx10::fx::ParsedEffect;
using d3dx10::fx::ShaderRef;

ParsedEffect MustParse(const std::string& src) {
    ParsedEffect fx;
    std::string errors;
    EXPECT_TRUE(d3dx10::fx::ParseEffect(src, "t.fx", fx, errors)) << errors;
    return fx;
}

ShaderRef Entry(const std::string& entry, std::vector<std::string> arguments = {}) {
    ShaderRef r;
    r.entry = entry;
    r.arguments = std::move(arguments);
    return r;
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The particle layout: a stream-output geometry shader and a drawing one, with different stream
// types.
constexpr const char* kParticles = R"(
cbuffer PerFrame { float4x4 ViewProj; float Time; };
float4 Unused;
static const float Speed = 2;
texture2D Sprite;
SamplerState Linear;
struct Particle { float3 pos : POSITION; float age : AGE; };
struct Quad { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; };
Particle Advance(Particle p) { p.pos.y += Speed * Time; return p; }
Particle VS(Particle p) { return p; }
[MaxVertexCount(1)]
void StreamGS(point Particle i[1], inout PointStream<Particle> s) { s.Append(Advance(i[0])); }
[maxvertexcount(4)]
void DrawGS(point Particle i[1], inout TriangleStream<Quad> s) {
#line 200 "quad.fxh"
    Quad q; q.pos = mul(float4(i[0].pos, 1), ViewProj); q.uv = 0; s.Append(q);
}
float4 PS(Quad q, uniform bool tinted) : SV_Target { return Sprite.Sample(Linear, q.uv) * (tinted ? 0.5 : 1); }
GeometryShader gsStream = ConstructGSWithSO(CompileShader(gs_4_0, StreamGS()), "POSITION.xyz; AGE.x");
technique10 T { pass P { SetGeometryShader(gsStream); } }
)";

TEST(EntryPointSource, KeepsTheCallGraphItsTypesAndEveryConstantBufferGlobal) {
    const std::string src = kParticles;
    const ParsedEffect fx = MustParse(src);
    const std::string stream = EntryPointSource(fx, Entry("StreamGS"));
    const std::string draw = EntryPointSource(fx, Entry("DrawGS"));

    EXPECT_TRUE(Has(stream, "void StreamGS(") && Has(stream, "Particle Advance(") && Has(stream, "static const float Speed"));
    EXPECT_FALSE(Has(stream, "DrawGS") || Has(stream, "struct Quad") || Has(stream, "Sprite") || Has(stream, "float4 PS"));
    EXPECT_TRUE(Has(draw, "void DrawGS(") && Has(draw, "struct Quad") && Has(draw, "struct Particle"));
    EXPECT_FALSE(Has(draw, "StreamGS") || Has(draw, "Advance") || Has(draw, "Speed"));
    // Every shader packs the constant buffers alike, used or not; the attribute goes with its
    // function.
    for (const std::string* s : {&stream, &draw}) {
        EXPECT_TRUE(Has(*s, "cbuffer PerFrame { float4x4 ViewProj; float Time; };") && Has(*s, "float4 Unused;"));
    }
    EXPECT_TRUE(Has(stream, "[maxvertexcount(1)]"));
    EXPECT_FALSE(Has(stream, "[maxvertexcount(4)]"));

    // Lines stay the file's, and a directive in a function left out still moves the lines after it.
    for (const std::string* s : {&stream, &draw}) {
        EXPECT_EQ(std::count(s->begin(), s->end(), '\n'), std::count(src.begin(), src.end(), '\n'));
        EXPECT_TRUE(Has(*s, "\n#line 200 \"quad.fxh\"\n"));
    }
    EXPECT_EQ(stream.find("float4 PS"), std::string::npos);
}

TEST(EntryPointSource, BindsUniformArgumentsAndRewritesLegacyTypes) {
    const std::string src = kParticles;
    const ParsedEffect fx = MustParse(src);
    const std::string ps = EntryPointSource(fx, Entry("PS", {"true"}));
    EXPECT_TRUE(Has(ps, "float4 PS(Quad q) : SV_Target { const bool tinted = true;")) << ps;
    EXPECT_TRUE(Has(ps, "Texture2D Sprite;") && Has(ps, "SamplerState Linear"));
    EXPECT_EQ(std::count(ps.begin(), ps.end(), '\n'), std::count(src.begin(), src.end(), '\n'));
    // Without arguments the function stands as written.
    EXPECT_TRUE(Has(EntryPointSource(fx, Entry("PS")), "float4 PS(Quad q, uniform bool tinted)"));
}

}  // namespace
