// HLSL to blob without a device: semantics to locations, slots to bindings, HLSL packing of the
// constant buffers, and the compiler's messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "tests/support/scratch_dir.h"

namespace {

using d3dx10::CompiledShader;
using d3dx10::CompileShader;
using d3dx10::ResourceSlots;

// Compiles one small HLSL source as vertex shader VS and pixel shader PS, then checks the
// signature records, the generated GLSL text and the packed uniform blocks that come back. The
// first three tests go through MustCompile, which pairs this source with the slot lists from
// Slots, so the expected locations, slots and byte offsets all follow from declaration order here:
// moving or adding a variable changes them. The later tests call CompileShader for its failures,
// and WithColumns and PreprocessEffectSource on their own, with small strings and temporary files
// in place of this source.
constexpr const char* kSource = R"(
float a;
float2 b;
float3 c;
float d;
float4x4 M;
row_major float4x3 R;
float arr[2];
int count;
cbuffer PerFrame { float4 light; }
cbuffer Unused { float4 never; }
Texture2D txA;
Texture2D txB;
SamplerState sLinear;
SamplerState sPoint;
struct VIn { float3 Pos : POSITION; float2 Tex : TEXCOORD0; float4 Colour : COLOR1; };
struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; float4 Colour : COLOR1; };
VOut VS(VIn v) { VOut o; o.Pos = mul(float4(v.Pos, 1), M); o.Tex = v.Tex; o.Colour = v.Colour * a; return o; }
struct Targets { float4 t0 : SV_Target0; float4 t1 : SV_Target1; };
Targets PS(VOut i) {
    Targets o;
    o.t0 = txB.Sample(sPoint, i.Tex) + txA.Sample(sLinear, i.Tex) * light;
    o.t1 = txA.Load(int3(0, 0, 0)) + i.Colour;
    return o;
}
)";

// A name's position in its list is its slot: $Global is 0, PerFrame 1 and Unused 2, with txA and
// sLinear at 0 and txB and sPoint at 1. Loose variables such as a and M belong to $Global.
ResourceSlots Slots() { return {{"$Global", "PerFrame", "Unused"}, {"txA", "txB"}, {"sLinear", "sPoint"}}; }

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed compile
// the caller still gets the result object, so callers assert on sizes or pointers before they
// index into it.
CompiledShader MustCompile(const char* entry, const char* profile) {
    CompiledShader out;
    std::string errors;
    EXPECT_TRUE(CompileShader(kSource, "c.fx", entry, profile, Slots(), out, errors)) << errors;
    return out;
}

// Matched as plain text inside the GLSL, so the spaces around the equals sign have to agree with
// what the compiler writes.
std::string Binding(std::uint32_t n) { return "binding = " + std::to_string(n); }

TEST(ShaderCompiler, SignaturesTakeRegistersInDeclarationOrder) {
    const CompiledShader vs = MustCompile("VS", "vs_4_0");
    struct Want {
        const char* name;
        std::uint32_t index, location, components;
    };
    // Location follows the member's place in VIn, not its semantic index: Colour is COLOR1, index
    // 1, yet as the third member it takes location 2. Component counts come from float3, float2
    // and float4.
    const Want inputs[] = {{"POSITION", 0, 0, 3}, {"TEXCOORD", 0, 1, 2}, {"COLOR", 1, 2, 4}};
    // Fatal, because the loop below indexes three elements.
    ASSERT_EQ(vs.bytecode.inputs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const d3d10::SignatureElement& in = vs.bytecode.inputs[i];
        EXPECT_EQ(in.semanticName, inputs[i].name);
        EXPECT_EQ(in.semanticIndex, inputs[i].index);
        EXPECT_EQ(in.location, inputs[i].location);
        EXPECT_EQ(in.componentCount, inputs[i].components);
        EXPECT_NE(vs.bytecode.glsl.find("layout(location = " + std::to_string(in.location) + ") in"), std::string::npos);
    }
    // SV_POSITION is gl_Position and takes no register.
    ASSERT_EQ(vs.bytecode.outputs.size(), 2u);
    // With position out of the count, TEXCOORD takes location 0 and COLOR location 1, one less
    // than its place in VOut.
    EXPECT_EQ(vs.bytecode.outputs[0].semanticName, "TEXCOORD");
    EXPECT_EQ(vs.bytecode.outputs[1].semanticName, "COLOR");
    EXPECT_EQ(vs.bytecode.outputs[1].location, 1u);
    // The variable's name is taken from the signature record instead of being spelled here, so
    // this also proves that the record and the GLSL text agree.
    EXPECT_NE(vs.bytecode.glsl.find("out vec4 " + vs.bytecode.outputs[1].glslName + ";"), std::string::npos);
    // VS reads a and M, both in $Global, hence slot 0. The binding number is worked out from the
    // stage and the slot together.
    EXPECT_NE(vs.bytecode.glsl.find(Binding(d3d10::UniformBinding(d3d10::ShaderStage::Vertex, 0))), std::string::npos);

    // The pixel shader's inputs are placed when the device links it to the stage before.
    const CompiledShader ps = MustCompile("PS", "ps_4_0");
    // Pos is SV_POSITION and again takes no place, which leaves Tex and Colour. Colour is the
    // second, a float4, so macro 1 stands where the vertex shader's text has a plain number.
    ASSERT_EQ(ps.bytecode.inputs.size(), 2u);
    EXPECT_NE(ps.bytecode.glsl.find("location = " + d3d10::InputLocationMacro(1) + ") in vec4"), std::string::npos);

    // Round trip through the serialised form: the blob alone must give back the same GLSL and the
    // same number of inputs as the in-memory record. The result is optional, so it is tested
    // before it is dereferenced.
    const auto parsed = d3d10::ParseShaderBytecode(vs.blob.data(), vs.blob.size());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->glsl, vs.bytecode.glsl);
    EXPECT_EQ(parsed->inputs.size(), 3u);
}

TEST(ShaderCompiler, PixelShaderBindsSlotsByDeclarationOrder) {
    const CompiledShader ps = MustCompile("PS", "ps_4_0");
    const auto& s = ps.bytecode.samplers;
    // One record for each texture and sampler combination the shader uses, not one for each
    // texture: txB with sPoint, txA with sLinear, and txA read by Load with no sampler at all.
    ASSERT_EQ(s.size(), 3u);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::size_t k = 0; k < s.size(); ++k) {
        // Units run on from 0 in the order of the records, whatever texture slot a record names.
        EXPECT_EQ(s[k].unit, d3d10::TextureUnit(d3d10::ShaderStage::Pixel, static_cast<std::uint32_t>(k)));
        EXPECT_NE(ps.bytecode.glsl.find(Binding(s[k].unit)), std::string::npos);
        pairs.emplace_back(s[k].textureSlot, s[k].samplerSlot);
    }
    // The test does not fix which combination comes first. Sorting makes the comparison
    // independent of that, and since slots are unsigned, {0, 0} sorts ahead of txA's pair without
    // a sampler.
    std::sort(pairs.begin(), pairs.end());
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> want = {{0, 0}, {0, d3d10::kNoSamplerSlot}, {1, 1}};
    EXPECT_EQ(pairs, want);

    // Only PerFrame (b1) is read: a block no code of the shader touches is left out.
    std::vector<std::uint32_t> slots;
    for (const auto& cb : ps.bytecode.constantBuffers) slots.push_back(cb.slot);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<std::uint32_t>{1}));
    EXPECT_NE(ps.bytecode.glsl.find(Binding(d3d10::UniformBinding(d3d10::ShaderStage::Pixel, 1))), std::string::npos);
    EXPECT_NE(ps.bytecode.glsl.find("layout(location = 1) out"), std::string::npos);  // SV_Target1
}

TEST(ShaderCompiler, GlobalsArePackedByHlslRules) {
    const CompiledShader vs = MustCompile("VS", "vs_4_0");
    const d3dx10::UniformBlock* global = nullptr;
    // Looks the block up by slot, so the order of vs.blocks does not matter. The pointer refers
    // into vs, which has to stay alive and unchanged for the rest of the test.
    for (const auto& b : vs.blocks) {
        if (b.slot == 0) global = &b;
    }
    ASSERT_NE(global, nullptr);
    struct Want {
        const char* name;
        // Offsets are in bytes. An elements value of 0 marks a variable that is not an array, as
        // against 2 for arr[2].
        std::uint32_t offset, rows, cols, elements;
        bool rowMajor;
    };
    // A float2 fits after a float; a float3 that would cross the register starts the next one and
    // a float fills it; an array's elements take a register each, and an int packs after the last.
    const Want want[] = {{"a", 0, 1, 1, 0, false},   {"b", 4, 1, 2, 0, false}, {"c", 16, 1, 3, 0, false},
                         {"d", 28, 1, 1, 0, false},  {"M", 32, 4, 4, 0, false}, {"R", 96, 4, 3, 0, true},
                         {"arr", 160, 1, 1, 2, false}, {"count", 180, 1, 1, 0, false}};
    // All eight are reported, though VS reads just a and M. Traced: M fills four registers, 32 to
    // 95; R has four rows of one register each, 96 to 159; arr[0] is at 160 and arr[1] at 176 to
    // 179, so count lands at 180.
    ASSERT_EQ(global->members.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const d3dx10::UniformMember& m = global->members[i];
        EXPECT_EQ(m.name, want[i].name);
        EXPECT_EQ(m.offset, want[i].offset) << m.name;
        EXPECT_EQ(m.rows, want[i].rows) << m.name;
        EXPECT_EQ(m.cols, want[i].cols) << m.name;
        EXPECT_EQ(m.elements, want[i].elements) << m.name;
        // Row order and stride are compared for matrices alone; the false in the other rows of the
        // table is a filler. A stride of 16 means that a row or column starts on a register of its
        // own, even R's three-float rows.
        if (m.matrix) {
            EXPECT_EQ(m.rowMajor, want[i].rowMajor) << m.name;
            EXPECT_EQ(m.matrixStride, 16u) << m.name;
        }
    }
    // std140 cannot place b at 4, so $Global is read as registers; PerFrame (a float4) is declared
    // as written, the common case taking no slower path.
    EXPECT_NE(vs.bytecode.glsl.find("_registers"), std::string::npos) << vs.bytecode.glsl;
    const CompiledShader ps = MustCompile("PS", "ps_4_0");
    EXPECT_EQ(ps.bytecode.glsl.find("_registers"), std::string::npos) << ps.bytecode.glsl;
    // Index 6 is arr and 7 is count, in table order.
    EXPECT_EQ(global->members[6].arrayStride, 16u);
    EXPECT_EQ(global->members[7].type, d3dx10::ScalarType::Int);
    // The last member ends at byte 184, so a size in whole registers means that the block was
    // rounded up past it.
    EXPECT_EQ(global->size % 16, 0u);
}

TEST(ShaderCompiler, FailuresReportFileAndLine) {
    CompiledShader out;
    std::string errors;
    // A missing entry point has no source line to blame, so the file name is all that is looked
    // for.
    EXPECT_FALSE(CompileShader(kSource, "c.fx", "Missing", "vs_4_0", Slots(), out, errors));
    EXPECT_NE(errors.find("c.fx"), std::string::npos) << errors;
    // Emptied between calls so that a later search cannot succeed on text left by an earlier one.
    errors.clear();
    // The undeclared name stands on the third line of the string, which is the line the message
    // has to give.
    EXPECT_FALSE(CompileShader("float4 VS() : SV_POSITION\n{\n  return nothing;\n}\n", "e.fx", "VS", "vs_4_0", Slots(), out,
                               errors));
    EXPECT_NE(errors.find("e.fx:3: error:"), std::string::npos) << errors;
    errors.clear();
    // The same source and entry point compile under vs_4_0, so the profile is what makes this call
    // fail.
    EXPECT_FALSE(CompileShader(kSource, "c.fx", "VS", "cs_5_0", Slots(), out, errors));
    EXPECT_NE(errors.find("unsupported profile"), std::string::npos) << errors;
}

TEST(ShaderCompiler, MessagesGainTheColumnWhereItCanBeKnown) {
    testing_support::ScratchDirectory dir;
    dir.WriteAsset("s.fx", "float4 PS() : SV_Target\n{\n    float xsaturat = 1; return saturat(xsaturat);\n}\n");
    const std::string file = (dir.Path() / "Assets" / "s.fx").string();
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        // The quoted name, as a whole word: not inside "xsaturat".
        {file + ":3: error: 'saturat' : no matching overloaded function found\n",
         file + ":3:32: error: 'saturat' : no matching overloaded function found\n"},
        // "Expected" quotes what is missing; the parser's closing column is the one to give.
        {file + ":3: error: ';' : Expected\n" + file + ": " + file + "(3): error at column 7, HLSL parsing failed.\n",
         file + ":3:7: error: ';' : Expected\n" + file + ": " + file + "(3): error at column 7, HLSL parsing failed.\n"},
        {file + ":3: error: ';' : Expected\n", file + ":3: error: ';' : Expected\n"},
        // A token that is not on the line, a line past the end, a file that is not there: unchanged.
        {file + ":3: error: 'absent' : undeclared identifier\n", file + ":3: error: 'absent' : undeclared identifier\n"},
        {file + ":99: error: 'saturat' : x\n", file + ":99: error: 'saturat' : x\n"},
        {"nowhere.fx:3: error: 'saturat' : x", "nowhere.fx:3: error: 'saturat' : x"},
        {"not a message\n", "not a message\n"},
        {"", ""},
    };
    // The whole string is compared, so text that gains no column must come back byte for byte,
    // including the message that has no final newline.
    for (const Case& c : cases) EXPECT_EQ(d3dx10::WithColumns(c.in), c.out);
}

TEST(ShaderCompiler, PreprocessorAppliesMacrosAndKeepsLines) {
    std::string out, errors;
    // The list ends at the entry with a null name. FLAG has a name but a null definition, and #if
    // FLAG must still take its branch.
    const D3D10_SHADER_MACRO macros[] = {{"SCALE", "3"}, {"FLAG", nullptr}, {nullptr, nullptr}};
    ASSERT_TRUE(d3dx10::PreprocessEffectSource("#if FLAG\nfloat x = SCALE;\n#endif\n\nfloat y;\n", "p.fx", ".", macros,
                                               out, errors))
        << errors;
    EXPECT_NE(out.find("float x = 3;"), std::string::npos) << out;
    EXPECT_FALSE(d3dx10::PreprocessEffectSource("#error stop here\n", "p.fx", ".", nullptr, out, errors));
    EXPECT_NE(errors.find("p.fx:1:"), std::string::npos) << errors;
}

// Preprocessing is bounded in what it may expand to and include, before glslang runs: bombs are
// refused in a moment with their reason, and sources that only look heavy (a guarded header
// included many times, recursive macros, a macro of 65,536 tokens) still preprocess.
TEST(ShaderCompiler, PreprocessorBombsAreRefusedAndHeavyButFiniteSourcesAreNot) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("glowapp_pp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything includes it.
    const auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
    // Each level names the one below twice, so level n expands to 2^n tokens: 65,536 at level 16,
    // under the limit of 1,048,576, and over a billion at level 30.
    const auto doubling = [](int levels, const char* use) {
        std::string s = "#define A0 x\n";
        for (int i = 1; i <= levels; ++i) s += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
        return s + use + "\n";
    };
    // Thirty nested calls of a macro that repeats its argument also double at each level. The
    // second string breaks the lines inside the calls, so a count kept line by line would miss the
    // growth.
    std::string nested = "y", nestedOverLines = "y";
    for (int i = 0; i < 30; ++i) {
        nested = "D(" + nested + ")";
        nestedOverLines = "D(\n" + nestedOverLines + "\n)";
    }
    // I(x) yields its argument once, so the output stays tiny and depth alone is tested. The calls
    // begin on the third line, which the expected message names.
    const auto calls = [](int levels) {
        std::string s = "#define I(x) x\nfloat a =\n";
        for (int i = 0; i < levels; ++i) s += "I(";
        s += "1";
        for (int i = 0; i < levels; ++i) s += ")";
        return s + ";\n";
    };
    // Two unguarded inclusions at each level would branch into billions of files, so the depth
    // limit has to end the work on the first path down.
    write("self.fxh", "#include \"self.fxh\"\n#include \"self.fxh\"\n");
    write("defs.fxh", doubling(30, ""));
    write("guarded.fxh", "#ifndef GUARDED\n#define GUARDED\nfloat g;\n#endif\n");
    std::string manyIncludes;
    for (int i = 0; i < 200; ++i) manyIncludes += "#include \"guarded.fxh\"\n";

    struct Case {
        const char* label;
        std::string source;
        const char* error;  // nullptr: preprocesses
    };
    const Case cases[] = {
        {"object-like macro doubling 30 times", doubling(30, "A30"), "the macros expand to more than 1048576 tokens"},
        {"function-like macro nested 30 deep", "#define D(x) x x\n" + nested + "\n", "the macros expand to more than"},
        {"macros from an include used after it", "#include \"defs.fxh\"\nA30\n", "the macros expand to more than"},
        {"the same call spread over lines", "#define D(x) x x\n" + nestedOverLines + "\n", "the macros expand to more than"},
        {"header that includes itself twice", "#include \"self.fxh\"\n", "includes nested more than 32 deep"},
        // The walk recurses once per nested call; a nest past the limit is refused at its line.
        {"macro calls nested 1000 deep", calls(1000), "main.fx:3: error: macro calls or #if expressions nested more than 512 deep"},
        {"macro calls nested 100 deep", calls(100), nullptr},
        // glslang evaluates #if recursively, in this process: the same bound holds there.
        {"#if in 1000 parentheses", "#if " + std::string(1000, '(') + "1" + std::string(1000, ')') + "\n#endif\n",
         "main.fx:1: error: macro calls or #if expressions nested more than 512 deep"},
        {"#if in 100 parentheses", "#if " + std::string(100, '(') + "1" + std::string(100, ')') + "\nfloat f;\n#endif\n", nullptr},
        {"#if of macros nesting 300 deep each", "#define A " + std::string(300, '!') + "1\n#define B " + std::string(300, '-') +
                                                "A\n\n#if B\n#endif\n",
         "main.fx:4: error: macro calls or #if expressions nested more than 512 deep"},
        {"200 inclusions of a guarded header", manyIncludes, nullptr},
        {"macro of 65536 tokens", doubling(16, "A16"), nullptr},
        {"self-referring and mutually recursive macros", "#define X X + 1\n#define P Q\n#define Q P\nX P Q\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out, errors;
        const auto start = std::chrono::steady_clock::now();
        // The source is passed as text and main.fx is never written; its path gives messages a
        // name, and dir is where the includes are found.
        const bool ok = d3dx10::PreprocessEffectSource(c.source, (dir / "main.fx").string(), dir, nullptr, out, errors);
        // Refusal has to be quick as well as correct: a bomb that is expanded first and rejected
        // afterwards fails here.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        EXPECT_EQ(ok, c.error == nullptr) << errors;
        if (c.error != nullptr) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
    }
    // The loop uses EXPECT throughout, so a failed case still reaches this clean-up.
    std::filesystem::remove_all(dir);
}

}  // namespace
