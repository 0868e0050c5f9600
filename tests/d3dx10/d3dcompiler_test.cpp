// D3DCompile (platform/d3dx10/d3dcompiler.cpp): messages as the compiler writes them, with the
// line and column of the fault; code the device takes; Direct3D's slot assignment; and the
// effect compiler's bounds and isolation behind it.
#include "platform/d3dx10/d3dcompiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>

#include "platform/d3d10/shader_bytecode.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "tests/support/test_device.h"

namespace {

struct Compiled {
    HRESULT hr = E_FAIL;
    com::Ptr<ID3DBlob> code;
    std::string errors;  // "" when there is no error blob
};

Compiled Compile(const std::string& source, const char* entry, const char* target, const char* name = nullptr) {
    Compiled c;
    com::Ptr<ID3DBlob> errors;
    c.hr = D3DCompile(source.data(), source.size(), name, nullptr, nullptr, entry, target, 0, 0, c.code.ReleaseAndGetAddressOf(),
                      errors.ReleaseAndGetAddressOf());
    if (errors) {
        const char* text = static_cast<const char*>(errors->GetBufferPointer());
        EXPECT_EQ('\0', text[errors->GetBufferSize() - 1]) << "the message blob is a C string";
        c.errors = text;
    }
    return c;
}

d3d10::ShaderBytecode Parsed(const Compiled& c) {
    EXPECT_TRUE(c.code);
    if (!c.code) return {};
    const auto parsed = d3d10::ParseShaderBytecode(c.code->GetBufferPointer(), c.code->GetBufferSize());
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(d3d10::ShaderBytecode{});
}

constexpr char kVs[] = "float4 main(float2 p : POSITION) : SV_POSITION { return float4(p, 0, 1); }\n";

// Faults at a known place: the message names the file, the line and the column of the fault, an
// error number, and the compiler's words.
TEST(D3DCompile, ErrorsComeBackAsFileLineColumnErrorNumberAndText) {
    struct Case {
        const char* label;
        std::string source;
        const char* entry;
        const char* target;
        const char* name;
        const char* message;  // a regular expression for the first line
    };
    const Case cases[] = {
        {"syntax error", "float4 main() : SV_Target\n{\n    return float4(1, 1, 1, 1)\n}\n", "main", "ps_4_0", nullptr,
         R"(^memory\(4,\d+\): error X3000: .+)"},
        {"undeclared identifier at its column", "float4 main() : SV_Target\n{\n  return colour;\n}\n", "main", "ps_4_0", "ps.hlsl",
         R"(^ps\.hlsl\(3,10\): error X3004: 'colour' : .+)"},
        {"no such entry point", kVs, "VS", "vs_4_0", nullptr, R"(^memory\(1,1\): error X3501: 'VS': entrypoint not found)"},
        {"unknown target", kVs, "main", "xs_4_0", nullptr, R"(^memory\(1,1\): error X3000: .*unsupported profile)"},
        {"effect syntax in a shader", "float4 main() : SV_Target { return 1; }\nBlendState B { Nonsense = 1; };\n", "main",
         "ps_4_0", nullptr, R"(^memory\(2,\d+\): error X3000: .+)"},
        {"two resources on one register", "Texture2D a : register(t0);\nTexture2D b : register(t0);\nSamplerState s;\n"
                                          "float4 main() : SV_Target { return a.Sample(s, 0) + b.Sample(s, 0); }\n",
         "main", "ps_4_0", nullptr, R"(^memory\(1,1\): error X3000: overlapping register semantics .*'t0'.*)"},
        {"register past the last slot", "cbuffer C : register(b14) { float4 v; };\nfloat4 main() : SV_Target { return v; }\n",
         "main", "ps_4_0", nullptr, R"(^memory\(1,1\): error X3000: 'C': register b14 is beyond the last \(b13\))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Compiled r = Compile(c.source, c.entry, c.target, c.name);
        EXPECT_EQ(E_FAIL, r.hr);
        EXPECT_FALSE(r.code);
        const std::string first = r.errors.substr(0, r.errors.find('\n'));
        EXPECT_TRUE(std::regex_match(first, std::regex(c.message))) << r.errors;
    }
}

// What a shader declares takes Direct3D's slots: register() where given, else the lowest free slot
// in declaration order; a buffer, texture or sampler the entry point never reads takes none, and
// $Globals joins the constant buffers only when there are globals.
TEST(D3DCompile, ResourcesTakeTheirRegistersAndTheLowestFreeSlots) {
    const std::string source =
        "cbuffer Unread { float4 unread; };\n"
        "cbuffer Named : register(b0) { float4 named; };\n"
        "float4 global;\n"
        "cbuffer Late { float4 late; };\n"
        "Texture2D unused;\n"
        "Texture2D second : register(t1);\n"
        "Texture2D first;\n"
        "SamplerState s1 : register(s1);\n"
        "sampler s0;\n"
        "float4 main(float4 p : SV_Position) : SV_Target {\n"
        "    return named + global + late + first.Sample(s0, p.xy) + second.Sample(s1, p.xy);\n"
        "}\n";
    const Compiled r = Compile(source, "main", "ps_4_0");
    ASSERT_EQ(S_OK, r.hr) << r.errors;
    EXPECT_EQ("", r.errors);
    const d3d10::ShaderBytecode b = Parsed(r);
    std::map<std::string, std::uint32_t> buffers;
    for (const d3d10::ShaderConstantBuffer& cb : b.constantBuffers) buffers[cb.name] = cb.slot;
    EXPECT_EQ((std::map<std::string, std::uint32_t>{{"Named", 0}, {"$Global", 1}, {"Late", 2}}), buffers);
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const d3d10::ShaderCombinedSampler& cs : b.samplers) pairs[cs.textureName] = {cs.textureSlot, cs.samplerSlot};
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ((std::map<std::string, P>{{"first", P{0, 0}}, {"second", P{1, 1}}}), pairs);

    // Without globals there is no $Globals, and the buffer the shader reads is b0.
    const Compiled plain = Compile("static const float4 k = 1;\ncbuffer Shared { float4 other; };\ncbuffer Only { float4 v; };\n"
                                   "float4 main() : SV_Target { return v * k; }\n",
                                   "main", "ps_4_0");
    ASSERT_EQ(S_OK, plain.hr) << plain.errors;
    buffers.clear();
    for (const d3d10::ShaderConstantBuffer& cb : Parsed(plain).constantBuffers) buffers[cb.name] = cb.slot;
    EXPECT_EQ(0u, buffers.count("$Global"));
    ASSERT_EQ(1u, buffers.count("Only"));
    EXPECT_EQ(0u, buffers["Only"]);
}

// A full-target triangle drawn with the compiled shaders, `constants` bound at PS slot `slot`.
testing_support::Image Draw(testing_support::TestDevice& t, const Compiled& vs, const Compiled& ps, UINT slot, const void* constants,
                            UINT size) {
    ID3D10Device* d = t.device.Get();
    com::Ptr<ID3D10VertexShader> vertexShader;
    com::Ptr<ID3D10PixelShader> pixelShader;
    com::Ptr<ID3D10InputLayout> layout;
    EXPECT_EQ(S_OK, d->CreateVertexShader(vs.code->GetBufferPointer(), vs.code->GetBufferSize(), vertexShader.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, d->CreatePixelShader(ps.code->GetBufferPointer(), ps.code->GetBufferSize(), pixelShader.ReleaseAndGetAddressOf()));
    const D3D10_INPUT_ELEMENT_DESC element{"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0};
    EXPECT_EQ(S_OK, d->CreateInputLayout(&element, 1, vs.code->GetBufferPointer(), vs.code->GetBufferSize(), layout.ReleaseAndGetAddressOf()));
    const float triangle[] = {-1, -1, -1, 3, 3, -1};
    com::Ptr<ID3D10Buffer> vb, cb;
    const D3D10_BUFFER_DESC vbd{sizeof(triangle), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    const D3D10_BUFFER_DESC cbd{size, D3D10_USAGE_IMMUTABLE, D3D10_BIND_CONSTANT_BUFFER, 0, 0};
    const D3D10_SUBRESOURCE_DATA vbData{triangle, 0, 0}, cbData{constants, 0, 0};
    EXPECT_EQ(S_OK, d->CreateBuffer(&vbd, &vbData, vb.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, d->CreateBuffer(&cbd, &cbData, cb.ReleaseAndGetAddressOf()));
    const UINT stride = 8, offset = 0;
    ID3D10Buffer* vbs[] = {vb.Get()};
    ID3D10Buffer* cbs[] = {cb.Get()};
    d->IASetVertexBuffers(0, 1, vbs, &stride, &offset);
    d->IASetInputLayout(layout.Get());
    d->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    d->VSSetShader(vertexShader.Get());
    d->PSSetShader(pixelShader.Get());
    d->PSSetConstantBuffers(slot, 1, cbs);
    d->Draw(3, 0);
    return testing_support::ReadBack(d, t.backBufferRTV.Get());
}

// Compiled code is what the device takes: a vertex and a pixel shader and an input layout from
// the vertex shader's code, drawing what their source says through the slots D3DCompile gave.
TEST(D3DCompile, CodeIsWhatTheDeviceCreatesShadersFromAndDrawsWith) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(8, 8);
    ASSERT_TRUE(t.device);
    const std::string source =
        "cbuffer Colour : register(b2) { float4 colour; };\n"
        "float4 VS(float2 p : POSITION) : SV_POSITION { return float4(p, 0, 1); }\n"
        "float4 PS() : SV_Target { return colour; }\n";
    const Compiled vs = Compile(source, "VS", "vs_4_0");
    const Compiled ps = Compile(source, "PS", "ps_4_0");
    ASSERT_EQ(S_OK, vs.hr) << vs.errors;
    ASSERT_EQ(S_OK, ps.hr) << ps.errors;
    // A pixel shader's code is not a vertex shader's.
    com::Ptr<ID3D10VertexShader> wrong;
    EXPECT_TRUE(FAILED(t.device->CreateVertexShader(ps.code->GetBufferPointer(), ps.code->GetBufferSize(), wrong.ReleaseAndGetAddressOf())));
    const float colour[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    const testing_support::Image image = Draw(t, vs, ps, 2, colour, sizeof(colour));
    ASSERT_FALSE(image.data.empty());
    EXPECT_EQ(0, image.At(4, 4)[0]);
    EXPECT_EQ(255, image.At(4, 4)[1]);
    EXPECT_EQ(128, image.At(4, 4)[2]);
}

// The packing flags choose how a matrix lies in its buffer: row 0 of M is the buffer's first four
// floats when packed by rows, every fourth float from the first when packed by columns (the
// default); a matrix declared row_major stays so whatever the flags say.
TEST(D3DCompile, MatrixPackingFlagsChooseHowMatricesLieInTheBuffer) {
    testing_support::TestDevice t = testing_support::CreateTestDevice(4, 4, DXGI_FORMAT_R32G32B32A32_FLOAT);
    ASSERT_TRUE(t.device);
    const char* vsSource = "float4 main(float2 p : POSITION) : SV_POSITION { return float4(p, 0, 1); }\n";
    const std::string packed = "cbuffer M : register(b0) { float4x4 m; };\nfloat4 main() : SV_Target { return mul(float4(1, 0, 0, 0), m); }\n";
    const std::string declared = "cbuffer M : register(b0) { row_major float4x4 m; };\nfloat4 main() : SV_Target { return mul(float4(1, 0, 0, 0), m); }\n";
    float matrix[16];
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i + 1);
    struct Case {
        const char* label;
        const std::string* source;
        UINT flags;
        float row[4];
    };
    const Case cases[] = {
        {"default", &packed, 0, {1, 5, 9, 13}},
        {"column major", &packed, D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR, {1, 5, 9, 13}},
        {"row major", &packed, D3DCOMPILE_PACK_MATRIX_ROW_MAJOR, {1, 2, 3, 4}},
        {"declared row_major, column-major flag", &declared, D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR, {1, 2, 3, 4}},
    };
    const Compiled vs = Compile(vsSource, "main", "vs_4_0");
    ASSERT_EQ(S_OK, vs.hr) << vs.errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Compiled ps;
        com::Ptr<ID3DBlob> errors;
        ps.hr = D3DCompile(c.source->data(), c.source->size(), nullptr, nullptr, nullptr, "main", "ps_4_0", c.flags, 0,
                           ps.code.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf());
        ASSERT_EQ(S_OK, ps.hr) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        const testing_support::Image image = Draw(t, vs, ps, 0, matrix, sizeof(matrix));
        ASSERT_EQ(16u, image.bytesPerTexel);
        float got[4];
        std::memcpy(got, image.At(2, 2), sizeof(got));
        EXPECT_EQ(std::vector<float>(c.row, c.row + 4), std::vector<float>(got, got + 4));
    }
    // The flag moves no message off its line.
    const std::string broken = "float4 main() : SV_Target\n{\n  return nothing;\n}\n";
    com::Ptr<ID3DBlob> code, errors;
    EXPECT_EQ(E_FAIL, D3DCompile(broken.data(), broken.size(), nullptr, nullptr, nullptr, "main", "ps_4_0", D3DCOMPILE_PACK_MATRIX_ROW_MAJOR,
                                 0, code.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf()));
    ASSERT_TRUE(errors);
    EXPECT_EQ(0u, std::string(static_cast<const char*>(errors->GetBufferPointer())).rfind("memory(3,10): error X3004", 0))
        << static_cast<const char*>(errors->GetBufferPointer());
}

// The effects' bounds and compile server stand behind D3DCompile: a preprocessor bomb is refused
// before glslang runs, an oversized source before it is read, and a source that crashes glslang
// is an error in the compile server, not the end of this process.
TEST(D3DCompile, TheEffectCompilersBoundsAndIsolationHold) {
    std::string bomb = "#define A0 x\n";
    for (int i = 1; i <= 30; ++i) bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    bomb += "A30\n";
    const std::string crash =
        "struct V { float4 pos : SV_POSITION; float age : AGE; };\n"
        "struct W { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; float age : AGE; };\n"
        "[maxvertexcount(1)] void StreamGS(point V i[1], inout PointStream<V> s) { s.Append(i[0]); }\n"
        "[maxvertexcount(1)] void DrawGS(point V i[1], inout TriangleStream<W> s) {\n"
        "  float StreamGS = 0; W w; w.pos = i[0].pos; w.uv = StreamGS; w.age = 0; s.Append(w); }\n";
    struct Case {
        const char* label;
        std::string source;
        const char* entry;
        const char* target;
        const char* message;
    };
    const Case cases[] = {
        {"macro bomb", bomb, "main", "ps_4_0", R"(^memory\(\d+,\d+\): error X3000: .*expand to more than 1048576 tokens.*)"},
        {"oversized source", std::string(d3dx10::kMaxEffectSourceBytes + 1, ' '), "main", "ps_4_0",
         R"(^memory\(1,1\): error X3000: the source is larger than 16777216 bytes)"},
        {"compiler crash", crash, "DrawGS", "gs_4_0", R"(^memory\(1,1\): error X3000: the HLSL compiler crashed.*)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Compiled r = Compile(c.source, c.entry, c.target);
        EXPECT_EQ(E_FAIL, r.hr);
        const std::string first = r.errors.substr(0, r.errors.find('\n'));
        EXPECT_TRUE(std::regex_match(first, std::regex(c.message))) << r.errors.substr(0, 2000);
    }
    // The compile server is there again for the next shader.
    EXPECT_EQ(S_OK, Compile(kVs, "main", "vs_4_0").hr);
}

TEST(D3DCompile, MissingArgumentsAndIncludeHandlersAreRefused) {
    ID3DBlob* code = reinterpret_cast<ID3DBlob*>(1);
    EXPECT_EQ(E_INVALIDARG, D3DCompile(kVs, sizeof(kVs) - 1, nullptr, nullptr, nullptr, nullptr, "vs_4_0", 0, 0, &code, nullptr));
    EXPECT_EQ(nullptr, code);
    EXPECT_EQ(E_INVALIDARG, D3DCompile(kVs, sizeof(kVs) - 1, nullptr, nullptr, nullptr, "main", "vs_4_0", 0, 0, nullptr, nullptr));
    EXPECT_EQ(E_NOTIMPL, D3DCompile(kVs, sizeof(kVs) - 1, nullptr, nullptr, reinterpret_cast<ID3DInclude*>(8), "main", "vs_4_0",
                                    0, 0, &code, nullptr));
    EXPECT_EQ(S_OK, D3DCompile(kVs, sizeof(kVs) - 1, nullptr, nullptr, D3D_COMPILE_STANDARD_FILE_INCLUDE, "main", "vs_4_0", 0, 0,
                               &code, nullptr));
    ASSERT_NE(nullptr, code);
    EXPECT_EQ(0u, code->Release());
}

}  // namespace
