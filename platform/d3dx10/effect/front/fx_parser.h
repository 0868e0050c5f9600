// The effect-only front end of fx_4_0 sources: reads preprocessed text, records what only effects
// have (technique10/pass blocks, state-object blocks, sampler-state initialisers, annotations,
// global initial values) and returns the plain HLSL that remains, with those constructs blanked so
// every line keeps its number. It also records each top-level HLSL declaration, so that every entry
// point can be compiled from a source of its own (fx_entry_source.h). It does not type-check HLSL:
// layouts come from the compiler's reflection. Left out: effect pools (`shared` is read as
// ordinary), string variables (blanked), arrays of state objects and of shaders, fx_5_0's
// multi-stream ConstructGSWithSO.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace d3dx10::fx {

// Direct3D 10's limits on declarations, each a creation error (the signature limits are the
// compiler's: d3d10::kMaxVertexInputRegisters, kMaxVaryingRegisters).
constexpr std::uint32_t kMaxConstantsPerBuffer = 4096;  // float4 registers of one constant buffer
constexpr std::uint32_t kMaxArrayElements = 4096;       // elements of one array, all dimensions

struct SourcePosition {
    std::string file;
    int line = 0;
};

// A global of the constant buffers ("$Global" or an explicit cbuffer), named as declared.
struct NumericVariable {
    std::string name;
    std::string semantic;
    std::uint32_t cbuffer = 0;  // 0: $Global, 1..: explicit cbuffers in declaration order
    bool hasInitialValue = false;
    std::vector<double> initialValue;  // the literals in the initialiser, in order
    SourcePosition position;
};

struct TextureDecl {
    std::string name;
};

struct SamplerDecl {
    std::string name;
    D3D10_SAMPLER_DESC desc{};
};

struct BlendDecl {
    std::string name;
    D3D10_BLEND_DESC desc{};
};

struct DepthStencilDecl {
    std::string name;
    D3D10_DEPTH_STENCIL_DESC desc{};
};

struct RasterizerDecl {
    std::string name;
    D3D10_RASTERIZER_DESC desc{};
};

// One piece of a stream-output declaration ("TEXCOORD0.xy"); an empty name is a gap ("$SKIP").
struct StreamOutputElement {
    std::string semanticName;
    std::uint32_t semanticIndex = 0;
    std::uint32_t startComponent = 0;
    std::uint32_t componentCount = 0;  // 0: every component the shader writes
    std::uint32_t outputSlot = 0;
};

// A shader a pass or a shader variable names. The geometry-shader stage can also be
// ConstructGSWithSO(shader, "decl"): then streamOutput is true, the shader may be a vs_ or gs_
// profile, and streamOutputDecl lists what the stage writes to the stream-output buffers.
struct ShaderRef {
    bool assigned = false;  // the pass names this stage
    std::string profile;    // empty: NULL
    std::string entry;
    std::vector<std::string> arguments;  // CompileShader(ps_4_0, PS(true)): the literals, as written
    bool streamOutput = false;  // ConstructGSWithSO(shader, "declaration")
    std::vector<StreamOutputElement> streamOutputDecl;
    SourcePosition position;
};

// A state assignment: `assigned` false leaves the device's binding alone; an empty name is NULL
// (the device default).
struct StateRef {
    bool assigned = false;
    std::string name;
    SourcePosition position;
};

struct PassDecl {
    std::string name;
    ShaderRef vs, gs, ps;
    StateRef blend, depthStencil, rasterizer;
    float blendFactor[4] = {0, 0, 0, 0};
    std::uint32_t sampleMask = 0xffffffffu;
    std::uint32_t stencilRef = 0;
};

struct TechniqueDecl {
    std::string name;
    std::vector<PassDecl> passes;
};

enum class GlobalKind { Numeric, Texture, Sampler, Blend, DepthStencil, Rasterizer };

struct GlobalDecl {
    GlobalKind kind;
    std::uint32_t index;  // into the list of that kind
};

// A parameter of a function with a body, for binding uniform arguments of entry points.
struct FunctionParam {
    std::size_t begin = 0, end = 0;  // its text in hlsl
    bool isUniform = false;
    std::string declaration;  // "float3 dir[2]": type, name and array size without modifiers
    std::string defaultValue;  // "false" of "uniform bool manual = false"; empty without one
};

// A top-level HLSL declaration as it stands in hlsl, attributes before it included.
struct TopLevelDecl {
    std::size_t begin = 0, end = 0;
    std::vector<std::string> declares;  // the names it introduces
    std::vector<std::string> uses;      // every identifier in it, sorted, once each
    bool always = false;                // a global of a constant buffer: every shader keeps it
    // A function with a body: its parameter list and body, for uniform arguments.
    bool function = false;
    std::size_t paramsOpen = 0, paramsClose = 0, bodyOpen = 0;
    std::vector<FunctionParam> params;
};

// A text change the HLSL compiler needs (a legacy spelling it does not take), applied when an entry
// point's source is cut. Never contains a line break.
struct SourceEdit {
    std::size_t begin = 0, end = 0;
    std::string text;
};

struct ParsedEffect {
    std::string hlsl;                    // what the HLSL compiler sees
    std::vector<std::string> cbuffers;   // [0] = "$Global", then explicit cbuffers
    std::vector<GlobalDecl> globals;     // every global in declaration order
    std::vector<NumericVariable> numerics;
    std::vector<TextureDecl> textures;   // index = t-slot
    std::vector<SamplerDecl> samplers;   // index = s-slot
    std::vector<BlendDecl> blendStates;
    std::vector<DepthStencilDecl> depthStencilStates;
    std::vector<RasterizerDecl> rasterizerStates;
    std::vector<TechniqueDecl> techniques;
    std::vector<std::string> functions;  // top-level function names (entry point candidates)
    std::vector<TopLevelDecl> decls;     // in source order, not overlapping
    std::vector<SourceEdit> edits;       // in source order, not overlapping
};

// How deep ConstructGSWithSO may nest (a real effect nests it once, around CompileShader); the
// parser recurses once per level.
constexpr std::size_t kMaxShaderExpressionDepth = 8;

// Parses preprocessed effect text (`#line N "file"` directives are honoured for messages).
// Returns false on a syntax error, an unknown state field or value, an index out of range, or a
// pass naming an undeclared state or function; each problem is one "file:line: error: text" line
// appended to `errors`. Never reads out of bounds; the stack it takes is bounded by
// kMaxShaderExpressionDepth, and time is linear in the input.
bool ParseEffect(std::string_view source, const std::string& fileName, ParsedEffect& out, std::string& errors);

}  // namespace d3dx10::fx
