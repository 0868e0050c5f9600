// The effect-only front end without a device: what each construct records, what the HLSL compiler
// is left with, and the messages of malformed sources.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/d3dx10/effect/front/fx_parser.h"

namespace {

using d3dx10::fx::ParsedEffect;
using d3dx10::fx::ParseEffect;
using d3dx10::fx::kMaxShaderExpressionDepth;

// A failed parse is only an EXPECT, so the test goes on with whatever the parser left in fx. That
// is why callers assert a list's size, or use at(), before they index into it.
ParsedEffect MustParse(const std::string& src) {
    ParsedEffect fx;
    std::string errors;
    EXPECT_TRUE(ParseEffect(src, "t.fx", fx, errors)) << errors;
    return fx;
}

// Shared by RecordsEveryConstruct, which checks values by position, and
// LeavesPlainHlslWithTheSameLines, which searches the remaining text. Adding or reordering a
// declaration therefore shifts the indexes used in the first test, and new text must not contain a
// string that the second expects to be gone.
constexpr const char* kFull = R"(
float4x4 World : WORLD <string UIName = "w";>;
float4 Tint = float4(0.5, -1, 2e1, 0x10);
float Scale = 2, Bias;
static const int Taps = 3;
cbuffer PerFrame : register(b1) { float4 Light; int Mode = 7; }
Texture2D txDiffuse;
Texture2D<float4> txOther;
string Notes = "ignored";
SamplerState samPoint { Filter = MIN_MAG_MIP_POINT; AddressU = Clamp; AddressV = wrap; AddressW = MIRROR_ONCE;
  MipLODBias = -0.5; MaxAnisotropy = 4; ComparisonFunc = LESS_EQUAL; BorderColor = float4(1, 0, 0.5, 1);
  MinLOD = 1; MaxLOD = 3; };
SamplerState samDefault;
BlendState Add { AlphaToCoverageEnable = FALSE; BlendEnable[0] = TRUE; BlendEnable[3] = true; SrcBlend = SRC_ALPHA;
  DestBlend = INV_SRC_ALPHA; BlendOp = REV_SUBTRACT; SrcBlendAlpha = ZERO; DestBlendAlpha = ONE; BlendOpAlpha = MAX;
  RenderTargetWriteMask[0] = 0x0F; RenderTargetWriteMask[1] = 0x3; };
DepthStencilState Mark { DepthEnable = TRUE; DepthWriteMask = ZERO; DepthFunc = GREATER; StencilEnable = TRUE;
  StencilReadMask = 0x0F; StencilWriteMask = 0xF0; FrontFaceStencilFail = ZERO; FrontFaceStencilDepthFail = INCR;
  FrontFaceStencilPass = INCR_SAT; FrontFaceStencilFunc = ALWAYS; BackFaceStencilFail = INVERT;
  BackFaceStencilDepthFail = DECR; BackFaceStencilPass = REPLACE; BackFaceStencilFunc = NEVER; };
RasterizerState Wire { FillMode = WIREFRAME; CullMode = None; FrontCounterClockwise = TRUE; DepthBias = 5;
  DepthBiasClamp = 0.25; SlopeScaledDepthBias = 1.5; DepthClipEnable = FALSE; ScissorEnable = TRUE;
  MultisampleEnable = TRUE; AntialiasedLineEnable = TRUE; };
struct V { float4 p : POSITION; };
[maxvertexcount(3)]
float4 VS(V v) : SV_POSITION { return mul(v.p, World) * Tint; }
float4 PS() : SV_Target { return txDiffuse.Sample(samPoint, float2(0, 0)); }
VertexShader sharedVS = CompileShader(vs_4_0, VS());
technique10 Main <int Order = 1;>
{
    pass P0 <string Name = "first";>
    {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS()));
        SetBlendState(Add, float4(0.1, 0.2, 0.3, 0.4), 0xFFFFFFFF);
        SetDepthStencilState(Mark, 3);
        SetRasterizerState(Wire);
    }
    pass P1
    {
        SetVertexShader(sharedVS);
        SetPixelShader(NULL);
        SetBlendState(NULL, float4(0, 0, 0, 0), 0x1);
    }
}
technique10 Empty { }
)";

// Each list holds its entries in source order, and the indexes below rely on that: numerics[3] is
// Bias because World, Tint and Scale come before it.
TEST(EffectParser, RecordsEveryConstruct) {
    const ParsedEffect fx = MustParse(kFull);

    // Loose variables belong to $Global, which takes index 0, so PerFrame is 1 although it is the
    // first buffer written in the source.
    ASSERT_EQ(fx.cbuffers, (std::vector<std::string>{"$Global", "PerFrame"}));
    std::vector<std::string> names;
    // Joining name and buffer index checks names, order and ownership in one comparison: Light,
    // declared inside PerFrame, becomes "Light@1". The static Taps and the string Notes must not
    // show up here at all.
    for (const auto& n : fx.numerics) names.push_back(n.name + "@" + std::to_string(n.cbuffer));
    EXPECT_EQ(names, (std::vector<std::string>{"World@0", "Tint@0", "Scale@0", "Bias@0", "Light@1", "Mode@1"}));
    EXPECT_EQ(fx.numerics[0].semantic, "WORLD");
    // Covers the number spellings an initialiser may use: a fraction, a sign, an exponent (2e1 is
    // 20) and hexadecimal (0x10 is 16).
    EXPECT_EQ(fx.numerics[1].initialValue, (std::vector<double>{0.5, -1, 20, 16}));
    EXPECT_EQ(fx.numerics[2].initialValue, (std::vector<double>{2}));
    // Bias shares a declaration with "Scale = 2" and must not pick up its neighbour's initial
    // value.
    EXPECT_FALSE(fx.numerics[3].hasInitialValue);
    EXPECT_EQ(fx.numerics[5].initialValue, (std::vector<double>{7}));
    // The plain Texture2D and the templated Texture2D<float4> both count as textures.
    ASSERT_EQ(fx.textures.size(), 2u);
    EXPECT_EQ(fx.textures[1].name, "txOther");

    ASSERT_EQ(fx.samplers.size(), 2u);
    const D3D10_SAMPLER_DESC& s = fx.samplers[0].desc;
    EXPECT_EQ(s.Filter, D3D10_FILTER_MIN_MAG_MIP_POINT);
    EXPECT_EQ(s.AddressU, D3D10_TEXTURE_ADDRESS_CLAMP);
    // The source writes this value as "wrap" in lower case, and Clamp and None in mixed case, so
    // state values have to match whatever their case.
    EXPECT_EQ(s.AddressV, D3D10_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(s.AddressW, D3D10_TEXTURE_ADDRESS_MIRROR_ONCE);
    EXPECT_FLOAT_EQ(s.MipLODBias, -0.5f);
    EXPECT_EQ(s.MaxAnisotropy, 4u);
    EXPECT_EQ(s.ComparisonFunc, D3D10_COMPARISON_LESS_EQUAL);
    // The third component is the only one of (1, 0, 0.5, 1) that is neither 0 nor 1, so it also
    // shows that the components keep their order.
    EXPECT_FLOAT_EQ(s.BorderColor[2], 0.5f);
    EXPECT_FLOAT_EQ(s.MinLOD, 1.0f);
    EXPECT_FLOAT_EQ(s.MaxLOD, 3.0f);
    EXPECT_EQ(fx.samplers[1].desc.Filter, D3D10_FILTER_MIN_MAG_MIP_LINEAR);  // the effect default
    EXPECT_EQ(fx.samplers[1].desc.AddressU, D3D10_TEXTURE_ADDRESS_CLAMP);

    // at(0) throws when the block was not recorded, which fails the test instead of reading past
    // the end of the list.
    const D3D10_BLEND_DESC& b = fx.blendStates.at(0).desc;
    // The source sets entries 0 and 3 by index. Entry 1 must stay false, or an indexed assignment
    // would be spilling into its neighbours.
    EXPECT_TRUE(b.BlendEnable[0]);
    EXPECT_FALSE(b.BlendEnable[1]);
    EXPECT_TRUE(b.BlendEnable[3]);
    EXPECT_EQ(b.SrcBlend, D3D10_BLEND_SRC_ALPHA);
    EXPECT_EQ(b.DestBlend, D3D10_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(b.BlendOp, D3D10_BLEND_OP_REV_SUBTRACT);
    EXPECT_EQ(b.SrcBlendAlpha, D3D10_BLEND_ZERO);
    EXPECT_EQ(b.DestBlendAlpha, D3D10_BLEND_ONE);
    EXPECT_EQ(b.BlendOpAlpha, D3D10_BLEND_OP_MAX);
    EXPECT_EQ(b.RenderTargetWriteMask[0], 0x0F);
    EXPECT_EQ(b.RenderTargetWriteMask[1], 0x03);
    EXPECT_EQ(b.RenderTargetWriteMask[2], 0x0F);  // untouched entries keep the default

    const D3D10_DEPTH_STENCIL_DESC& d = fx.depthStencilStates.at(0).desc;
    EXPECT_EQ(d.DepthWriteMask, D3D10_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(d.DepthFunc, D3D10_COMPARISON_GREATER);
    EXPECT_TRUE(d.StencilEnable);
    EXPECT_EQ(d.StencilReadMask, 0x0F);
    EXPECT_EQ(d.StencilWriteMask, 0xF0);
    // The three operations differ within each face and between the faces, so a swap of front and
    // back, or of the fail, depth-fail and pass fields, shows up as a mismatch.
    EXPECT_EQ(d.FrontFace.StencilFailOp, D3D10_STENCIL_OP_ZERO);
    EXPECT_EQ(d.FrontFace.StencilDepthFailOp, D3D10_STENCIL_OP_INCR);
    EXPECT_EQ(d.FrontFace.StencilPassOp, D3D10_STENCIL_OP_INCR_SAT);
    EXPECT_EQ(d.FrontFace.StencilFunc, D3D10_COMPARISON_ALWAYS);
    EXPECT_EQ(d.BackFace.StencilFailOp, D3D10_STENCIL_OP_INVERT);
    EXPECT_EQ(d.BackFace.StencilDepthFailOp, D3D10_STENCIL_OP_DECR);
    EXPECT_EQ(d.BackFace.StencilPassOp, D3D10_STENCIL_OP_REPLACE);
    EXPECT_EQ(d.BackFace.StencilFunc, D3D10_COMPARISON_NEVER);

    const D3D10_RASTERIZER_DESC& r = fx.rasterizerStates.at(0).desc;
    EXPECT_EQ(r.FillMode, D3D10_FILL_WIREFRAME);
    EXPECT_EQ(r.CullMode, D3D10_CULL_NONE);
    EXPECT_TRUE(r.FrontCounterClockwise);
    EXPECT_EQ(r.DepthBias, 5);
    EXPECT_FLOAT_EQ(r.DepthBiasClamp, 0.25f);
    EXPECT_FLOAT_EQ(r.SlopeScaledDepthBias, 1.5f);
    EXPECT_FALSE(r.DepthClipEnable);
    // One expectation covers three flags, so a failure here does not say which of them was lost.
    EXPECT_TRUE(r.ScissorEnable && r.MultisampleEnable && r.AntialiasedLineEnable);

    ASSERT_EQ(fx.techniques.size(), 2u);
    ASSERT_EQ(fx.techniques[0].passes.size(), 2u);
    // A technique without passes is valid and still takes its place in the list.
    EXPECT_TRUE(fx.techniques[1].passes.empty());
    const auto& p0 = fx.techniques[0].passes[0];
    EXPECT_EQ(p0.name, "P0");
    EXPECT_EQ(p0.vs.profile + " " + p0.vs.entry, "vs_4_0 VS");
    // SetGeometryShader(NULL) is recorded as assigned with an empty profile. That keeps "set this
    // stage to nothing" apart from a stage the pass never mentions, where assigned stays false.
    EXPECT_TRUE(p0.gs.assigned);
    EXPECT_TRUE(p0.gs.profile.empty());
    EXPECT_EQ(p0.ps.entry, "PS");
    EXPECT_EQ(p0.blend.name, "Add");
    EXPECT_FLOAT_EQ(p0.blendFactor[3], 0.4f);
    // This mask needs all 32 bits, so it would not survive being read as a signed 32-bit number.
    EXPECT_EQ(p0.sampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(p0.depthStencil.name, "Mark");
    EXPECT_EQ(p0.stencilRef, 3u);
    EXPECT_EQ(p0.rasterizer.name, "Wire");
    const auto& p1 = fx.techniques[0].passes[1];
    EXPECT_EQ(p1.vs.entry, "VS");  // through the shader variable
    EXPECT_TRUE(p1.ps.assigned && p1.ps.profile.empty());
    // A NULL state follows the same pattern as a NULL shader: assigned is true and the name is
    // empty.
    EXPECT_TRUE(p1.blend.assigned && p1.blend.name.empty());
    EXPECT_EQ(p1.sampleMask, 1u);
    // P1 never mentions these two states, so unlike its NULL blend state they must stay
    // unassigned.
    EXPECT_FALSE(p1.depthStencil.assigned);
    EXPECT_FALSE(p1.rasterizer.assigned);
}

// The effect-only parts have to vanish from the text for the HLSL compiler without removing a
// newline, because that compiler counts lines for itself.
TEST(EffectParser, LeavesPlainHlslWithTheSameLines) {
    const std::string src = kFull;
    const ParsedEffect fx = MustParse(src);
    // Equal totals alone would not notice a newline that moved, so the position of one function is
    // compared at the end as well.
    EXPECT_EQ(std::count(fx.hlsl.begin(), fx.hlsl.end(), '\n'), std::count(src.begin(), src.end(), '\n'));
    // Besides the effect blocks, the initialisers of effect variables go too: "0.5, -1" belongs to
    // Tint and "= 2" to Scale. The search covers the whole text, so a string listed here must not
    // occur in anything that is meant to stay.
    for (const char* gone : {"technique10", "BlendState", "DepthStencilState", "RasterizerState", "UIName", "Filter",
                             "CompileShader", "0.5, -1", "\"ignored\"", "= 2"}) {
        EXPECT_EQ(fx.hlsl.find(gone), std::string::npos) << gone;
    }
    // Taps keeps its initialiser because a static constant is not an effect variable. World keeps
    // its semantic and loses only the annotation that follows it.
    for (const char* kept : {"float4x4 World : WORLD", "SamplerState samPoint", "static const int Taps = 3;",
                             "cbuffer PerFrame : register(b1)", "return mul(v.p, World) * Tint;", "[maxvertexcount(3)]"}) {
        EXPECT_NE(fx.hlsl.find(kept), std::string::npos) << kept;
    }
    // The HLSL compiler's line numbers must match the file's.
    auto lineOf = [](const std::string& text, const char* what) {
        // Counts the newlines before the first match, so the result is zero-based. The text has to
        // contain the string, since npos is not a usable offset.
        return std::count(text.begin(), text.begin() + static_cast<long>(text.find(what)), '\n');
    };
    // PS stands after all the multi-line state blocks, so a newline lost in any of them would move
    // it.
    EXPECT_EQ(lineOf(fx.hlsl, "float4 PS()"), lineOf(src, "float4 PS()"));
}

// Errors must follow the #line directives and not the position in the buffer, so that a message
// points into the included file the user wrote.
TEST(EffectParser, LineDirectivesNameFileAndLineInMessages) {
    ParsedEffect fx;
    std::string errors;
    // A #line directive numbers the line after it. The empty line is therefore 40 and the
    // BlendState 41, although it is the fifth line of this string and the file name passed in is
    // t.fx.
    const std::string src = "#line 1 \"main.fx\"\nfloat a;\n#line 40 \"inc.fxh\"\n\nBlendState B { Bogus = 1; };\n";
    EXPECT_FALSE(ParseEffect(src, "t.fx", fx, errors));
    EXPECT_NE(errors.find("inc.fxh:41: error: unknown BlendState field 'Bogus'"), std::string::npos) << errors;
}

// Covers the assignment form of a pass ("BlendState = B;") next to the call form, and shaders
// named through variables. Both forms must fill the same pass fields.
TEST(EffectParser, AssignmentFormsShaderVariablesAndStreamOutput) {
    // PS declares two uniform parameters, which the arguments in pass Assigned supply. Pass Inline
    // sets its geometry stage three times on purpose: to one stream-output shader, to NULL, and to
    // another.
    const ParsedEffect fx = MustParse(R"(
BlendState B { };
DepthStencilState D { };
RasterizerState R { };
float4 VS() : SV_POSITION { return 0; }
void GS() { }
float4 PS(uniform bool red, uniform float3 tint) : SV_Target { return 0; }
VertexShader vsMain = compile vs_4_0 VS();
GeometryShader gsOut = ConstructGSWithSO(CompileShader(gs_4_0, GS()), "POSITION.xyzw; 1:TEXCOORD3.yz; $SKIP.xy; COLOR");
GeometryShader vsOut = ConstructGSWithSO(vsMain, "SV_POSITION.xyz");
technique10 T {
    pass Assigned {
        VertexShader = vsMain;
        GeometryShader = gsOut;
        PixelShader = compile ps_4_0 PS(true, float3(1, 0.5, 0));
        BlendState = B; AB_BlendFactor = float4(0.5, 0.25, 0, 1); AB_SampleMask = 0x0F;
        DepthStencilState = D; DS_StencilRef = 3;
        RasterizerState = R;
    }
    pass Inline {
        SetGeometryShader(ConstructGSWithSO(CompileShader(vs_4_0, VS()), "POSITION"));
        GeometryShader = NULL;
        SetGeometryShader(vsOut);
    }
}
)");
    ASSERT_EQ(fx.techniques.at(0).passes.size(), 2u);
    const auto& p = fx.techniques[0].passes[0];
    // The pass names only vsMain. Profile and entry point come from the variable's own "compile
    // vs_4_0 VS()".
    EXPECT_EQ(p.vs.profile + " " + p.vs.entry, "vs_4_0 VS");
    EXPECT_EQ(p.ps.profile + " " + p.ps.entry, "ps_4_0 PS");
    // Arguments are kept as source text and split at the outer commas only, so float3(1, 0.5, 0)
    // stays one argument in spite of the commas inside it.
    EXPECT_EQ(p.ps.arguments, (std::vector<std::string>{"true", "float3(1, 0.5, 0)"}));
    EXPECT_EQ(p.blend.name, "B");
    // AB_BlendFactor and AB_SampleMask land in the same fields as the second and third arguments
    // of SetBlendState, and DS_StencilRef in that of the second argument of SetDepthStencilState.
    EXPECT_FLOAT_EQ(p.blendFactor[1], 0.25f);
    EXPECT_EQ(p.sampleMask, 0x0Fu);
    EXPECT_EQ(p.depthStencil.name, "D");
    EXPECT_EQ(p.stencilRef, 3u);
    EXPECT_EQ(p.rasterizer.name, "R");

    ASSERT_TRUE(p.gs.streamOutput);
    EXPECT_EQ(p.gs.profile + " " + p.gs.entry, "gs_4_0 GS");
    // Four entries are separated by semicolons, and $SKIP counts as one of them.
    // StreamOutputDeclarationsAreRecorded checks what such entries contain.
    EXPECT_EQ(p.gs.streamOutputDecl.size(), 4u);

    // The last assignment of a stage wins; a vertex shader may stand in the geometry stage with
    // stream output, through a variable too.
    const auto& inl = fx.techniques[0].passes[1];
    EXPECT_TRUE(inl.gs.streamOutput);
    EXPECT_EQ(inl.gs.profile + " " + inl.gs.entry, "vs_4_0 VS");
    // A single entry shows that the replaced assignment's declaration was dropped and not added
    // to. Its name, SV_POSITION, comes from vsOut, while the first assignment said POSITION.
    ASSERT_EQ(inl.gs.streamOutputDecl.size(), 1u);
    EXPECT_EQ(inl.gs.streamOutputDecl[0].semanticName, "SV_POSITION");
    // The search is case-sensitive, so "compile" covers only the lower-case form; CompileShader is
    // looked for in LeavesPlainHlslWithTheSameLines.
    for (const char* gone : {"compile", "ConstructGSWithSO", "AB_BlendFactor", "DS_StencilRef"}) {
        EXPECT_EQ(fx.hlsl.find(gone), std::string::npos) << gone;
    }
}

// Older spellings must be recorded like their modern forms and leave text that uses the modern
// ones. The GS body is there to show that locals and indexing inside functions are left alone.
TEST(EffectParser, LegacyDeclarationsAndSpellings) {
    const ParsedEffect fx = MustParse(R"(
sampler S;
sampler S2 : register(s1);
texture Plain;
texture2D Flat;
textureCUBE Sky;
Matrix World;
Vector Tint;
uniform extern struct Light { float4 colour; float scale; } lights[2], sun;
struct { float4 a; } anonymous;
shared cbuffer Pooled { float4 fromPool; };
[MaxVertexCount(3)]
void GS() { float a[2][2]; int Index = 0; [Unroll] for (int i = 0; i < 2; ++i) a[0][Index] = 0; }
)");
    ASSERT_EQ(fx.samplers.size(), 2u);
    EXPECT_EQ(fx.samplers[1].name, "S2");
    std::vector<std::string> textures, numerics;
    for (const auto& t : fx.textures) textures.push_back(t.name);
    for (const auto& n : fx.numerics) numerics.push_back(n.name);
    EXPECT_EQ(textures, (std::vector<std::string>{"Plain", "Flat", "Sky"}));
    // A struct variable is one entry under its own name, also when two share a declaration (lights
    // and sun) or the struct has no name. Struct members and the locals of GS must not appear,
    // while fromPool does because it sits directly in a cbuffer.
    EXPECT_EQ(numerics, (std::vector<std::string>{"World", "Tint", "lights", "sun", "anonymous", "fromPool"}));
    EXPECT_EQ(fx.cbuffers.back(), "Pooled");  // without a pool, an ordinary buffer
    EXPECT_EQ(fx.hlsl.find("shared"), std::string::npos);
    // Same-length spellings change in place; the others when an entry point's source is cut.
    for (const char* kept : {"Texture2D Flat;", "TextureCube Sky;", "matrix World;", "vector Tint;",
                             "[maxvertexcount(3)]", "[unroll]", "a[0][Index]"}) {
        EXPECT_NE(fx.hlsl.find(kept), std::string::npos) << kept;
    }
    // Each edit is a range of offsets into fx.hlsl plus its replacement text. Because a
    // replacement can be longer than its range, applying one moves everything behind it, including
    // the ranges of later edits.
    std::vector<std::string> edits;
    for (const auto& e : fx.edits) edits.push_back(fx.hlsl.substr(e.begin, e.end - e.begin) + ">" + e.text);
    // "texture" has 7 letters and "Texture2D" has 9, so this change is only recorded. "texture2D"
    // already has 9 and was rewritten in place, which is why it is missing from the list.
    EXPECT_EQ(edits, (std::vector<std::string>{"texture>Texture2D"}));
}

// Checks how a declaration string splits into entries of slot, semantic name, semantic index and
// component mask. The stray blanks in the source are deliberate and must not end up in the names.
TEST(EffectParser, StreamOutputDeclarationsAreRecorded) {
    const ParsedEffect fx = MustParse(R"(
float4 VS() : SV_POSITION { return 0; }
VertexShader vs = CompileShader(vs_4_0, VS());
GeometryShader so = ConstructGSWithSO(vs, " POSITION.xyzw; $SKIP.xy;1:texcoord12.yz ; COLOR ");
technique10 T {
    pass A { SetVertexShader(vs); SetGeometryShader(so); SetPixelShader(NULL); }
    pass B { SetGeometryShader(ConstructGSWithSO(CompileShader(vs_4_0, VS()), "SV_Position")); }
}
)");
    ASSERT_EQ(fx.techniques.size(), 1u);
    const auto& a = fx.techniques[0].passes[0].gs;
    EXPECT_TRUE(a.streamOutput);
    EXPECT_EQ(a.profile, "vs_4_0");
    EXPECT_EQ(a.entry, "VS");
    // One expected entry: start is the first component of the mask, counted from x as 0, and count
    // is the number of components in it.
    struct Want {
        const char* name;
        std::uint32_t index, start, count, slot;
    };
    // "1:texcoord12.yz" reads as slot 1, name "texcoord" with its case kept, index 12, start 1 for
    // y and two components. $SKIP.xy becomes an empty name that still takes two components. COLOR
    // has no mask, which is recorded as a count of 0.
    const Want want[] = {{"POSITION", 0, 0, 4, 0}, {"", 0, 0, 2, 0}, {"texcoord", 12, 1, 2, 1}, {"COLOR", 0, 0, 0, 0}};
    // Fatal, because the loop below reads four entries whatever the parser produced.
    ASSERT_EQ(a.streamOutputDecl.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& e = a.streamOutputDecl[i];
        EXPECT_EQ(e.semanticName, want[i].name) << i;
        EXPECT_EQ(e.semanticIndex, want[i].index) << i;
        EXPECT_EQ(e.startComponent, want[i].start) << i;
        EXPECT_EQ(e.componentCount, want[i].count) << i;
        EXPECT_EQ(e.outputSlot, want[i].slot) << i;
    }
    const auto& b = fx.techniques[0].passes[1].gs;
    ASSERT_EQ(b.streamOutputDecl.size(), 1u);
    // An inline declaration is read like one behind a variable, and the name keeps the spelling of
    // the source.
    EXPECT_EQ(b.streamOutputDecl[0].semanticName, "SV_Position");
    // The pass uses vs directly while so wraps the same variable. Wrapping must not turn the
    // vertex stage into stream output.
    EXPECT_FALSE(fx.techniques[0].passes[0].vs.streamOutput);
}

// ConstructGSWithSO around itself is the parser's one recursion: up to the limit it parses, one
// more is an error at its line naming the limit (a 1 MB nest is the create tests').
TEST(EffectParser, ConstructGSWithSONestsUpToItsLimit) {
    // Both sides of the limit are derived from the constant, so the test still fits when the limit
    // changes.
    for (const std::size_t levels : {kMaxShaderExpressionDepth, kMaxShaderExpressionDepth + 1}) {
        SCOPED_TRACE(levels);
        std::string src = "float4 VS() : SV_POSITION { return 0; }\nGeometryShader g = ";
        for (std::size_t i = 0; i < levels; ++i) src += "ConstructGSWithSO(";
        src += "CompileShader(vs_4_0, VS())";
        for (std::size_t i = 0; i < levels; ++i) src += ", \"SV_POSITION.xyzw\")";
        src += ";\n";
        ParsedEffect fx;
        std::string errors;
        const bool within = levels <= kMaxShaderExpressionDepth;
        EXPECT_EQ(ParseEffect(src, "deep.fx", fx, errors), within) << errors;
        if (!within) {
            EXPECT_NE(errors.find("deep.fx:2: error: ConstructGSWithSO nested more than " +
                                  std::to_string(kMaxShaderExpressionDepth) + " deep"),
                      std::string::npos)
                << errors;
        }
    }
}

// One malformed source for the table below. The name becomes the suffix of the test's name, so it
// has to be unique and made of letters, digits or underscores.
struct BadCase {
    const char* name;
    const char* source;
    const char* message;  // expected in the errors, with its line
};
// GoogleTest finds this through the parameter's namespace and prints the case's name. Without it,
// the output would show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class EffectParserErrors : public testing::TestWithParam<BadCase> {};

TEST_P(EffectParserErrors, FailWithFileAndLine) {
    ParsedEffect fx;
    std::string errors;
    EXPECT_FALSE(ParseEffect(GetParam().source, "bad.fx", fx, errors));
    // The message is matched as a substring, so a row may leave out the file and line, or stop
    // early as UnclosedTechnique does.
    EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EffectParserErrors,
    testing::Values(
        BadCase{"MissingSemicolon", "float4 a\nfloat4 b;", "bad.fx:2: error: expected ';'"},
        BadCase{"UnclosedTechnique", "technique10 T { pass P { ", "bad.fx:1: error:"},
        BadCase{"UnclosedComment", "float a; /* ...", "bad.fx:1: error: unterminated comment"},
        BadCase{"UnknownField", "\nRasterizerState R { CullMod = None; };", "bad.fx:2: error: unknown RasterizerState field 'CullMod'"},
        BadCase{"UnknownValue", "SamplerState S { Filter = BILINEAR; };", "bad.fx:1: error: bad value 'BILINEAR'"},
        BadCase{"IndexOutOfRange", "BlendState B {\n BlendEnable[8] = TRUE; };", "bad.fx:2: error: index 8 of BlendEnable is out of range"},
        BadCase{"IndexOnScalarField", "BlendState B { SrcBlend[1] = ONE; };", "SrcBlend takes no index"},
        BadCase{"UnknownStateName", "float4 VS() : SV_POSITION { return 0; }\ntechnique10 T { pass P {\n SetBlendState(Missing, float4(0,0,0,0), 0xFFFFFFFF); } }",
                "bad.fx:3: error: unknown BlendState 'Missing'"},
        BadCase{"MissingEntryPoint", "technique10 T { pass P {\n SetVertexShader(CompileShader(vs_4_0, Nowhere())); } }",
                "bad.fx:2: error: entry point 'Nowhere' not found"},
        BadCase{"WrongProfileForStage", "float4 VS() : SV_POSITION { return 0; }\ntechnique10 T { pass P { SetPixelShader(CompileShader(vs_4_0, VS())); } }",
                "bad.fx:2: error: profile vs_4_0 does not fit SetPixelShader"},
        BadCase{"UnknownAssignment", "technique10 T { pass P { SetWhatever(1); } }", "unknown pass assignment 'SetWhatever'"},
        BadCase{"BlendFactorNeedsFour", "BlendState B { };\ntechnique10 T { pass P { SetBlendState(B, float4(0, 0), 0); } }",
                "bad.fx:2: error: the blend factor takes four numbers"},
        BadCase{"ArgumentsWithoutUniformParameters",
                "float4 VS() : SV_POSITION { return 0; }\ntechnique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS(1))); } }",
                "bad.fx:2: error: entry point 'VS' has 0 uniform parameters and is given 1 arguments"},
        BadCase{"NegativeArraySize", "float4 a;\nfloat4 Neg[-1];", "bad.fx:2: error: array size -1 must be 1..4096"},
        BadCase{"ZeroArraySize", "float4 Z[0];", "array size 0 must be 1..4096"},
        BadCase{"HugeArraySize", "static float4 H[4294967295];", "array size 4294967295 must be 1..4096"},
        BadCase{"TooManyElementsOverDimensions", "float4 G[64][65];", "bad.fx:1: error: array of 4160 elements; at most 4096"},
        BadCase{"StreamOutputOfAPixelShader", "GeometryShader g = ConstructGSWithSO(CompileShader(ps_4_0, PS()), \"A\");",
                "profile ps_4_0 does not fit GeometryShader"},
        BadCase{"VertexShaderVariableAsPixelShader",
                "VertexShader v = compile vs_4_0 VS();\ntechnique10 T { pass P {\n PixelShader = v; } }",
                "bad.fx:3: error: profile vs_4_0 does not fit PixelShader"},
        BadCase{"UnknownAssignmentForm", "technique10 T { pass P { AB_Bogus = 1; } }", "unknown pass assignment 'AB_Bogus'"},
        BadCase{"ArrayOfShaders", "VertexShader vs[2] = { NULL, NULL };", "arrays of shaders are not supported"},
        BadCase{"StrayBrace", "}", "bad.fx:1: error: unexpected '}'"},
        BadCase{"StreamOutputMaskNotContiguous", "float4 GS() { return 0; }\nGeometryShader g = ConstructGSWithSO(CompileShader(gs_4_0, GS()), \"TEXCOORD0.xz\");",
                "bad.fx:2: error: stream-output mask 'xz' is not contiguous xyzw"},
        BadCase{"StreamOutputWithoutShader", "GeometryShader g = ConstructGSWithSO(NULL, \"POSITION\");", "ConstructGSWithSO needs a shader"},
        BadCase{"StreamOutputEmpty", "float4 GS() { return 0; }\nGeometryShader g = ConstructGSWithSO(CompileShader(gs_4_0, GS()), \" ; \");",
                "the stream-output declaration is empty"},
        BadCase{"StreamOutputInVertexStage", "float4 VS() : SV_POSITION { return 0; }\ntechnique10 T { pass P {\n SetVertexShader(ConstructGSWithSO(CompileShader(vs_4_0, VS()), \"POSITION\")); } }",
                "bad.fx:3: error: profile vs_4_0 does not fit SetVertexShader"},
        // Found by the fuzzer: values outside what the field's integer type holds.
        BadCase{"NegativeAnisotropy", "SamplerState S { MaxAnisotropy = -4; };", "MaxAnisotropy must be 0..16"},
        BadCase{"HugeDepthBias", "RasterizerState R { DepthBias = 1e20; };", "DepthBias is out of range"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
