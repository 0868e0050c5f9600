// Constant buffers as HLSL packs them: each fixture's buffer is filled through Map at the offsets
// HLSL gives (written here by hand, not taken from reflection), drawn, and read back; the effect's
// reflection must report the same offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3dx10/d3dx10.h"
#include "tests/support/effect_quad.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::Image;

// One four-byte store into the mapped constant buffer. The offset is in bytes from the start of
// the buffer.
struct Write {
    std::uint32_t offset;
    float value;
    // The bit pattern matters here: {32, 1, true} stores the integer 1, while without the flag the
    // same four bytes would hold the float 1.0.
    bool integer = false;  // stored as an int of that value
};

// The byte offset that the effect's reflection must report for a named variable. In after_array,
// arr starts at 0 and its second element at 16, yet f is expected at 20, because HLSL does not pad
// the last array element to a full 16 bytes.
struct Offset {
    const char* name;
    std::uint32_t offset;
};

// One fixture with the bytes to feed it and the pixel it must produce. In float3_after_float, b
// fits at 4 because 4 + 12 ends exactly at 16. The values at 4, 8 and 12 (0.25, 0.5, 0.75) come
// out as 64, 128 and 191, and the 1.0 at 0 as 255. A shader that read b from 16 would get zeros.
struct PackingCase {
    const char* file;
    UINT slot;  // $Globals is b0, a cbuffer follows it
    std::vector<Write> writes;
    int rgba[4];
    std::vector<Offset> offsets;
    // Passed to the effect compiler. default_matrix is listed twice to use it: k is expected at 40
    // without the row-major flag and at 28 with it.
    UINT hlslFlags = 0;
};

// Every value read is distinct and non-zero, and the rest of the buffer is zero: a read at any
// other offset shows.
const PackingCase kCases[] = {
    {"float3_after_float", 1, {{0, 1.0f}, {4, 0.25f}, {8, 0.5f}, {12, 0.75f}}, {64, 128, 191, 255}, {{"a", 0}, {"b", 4}}},
    {"float2_between_floats", 1, {{0, 0.75f}, {4, 0.5f}, {8, 0.25f}, {12, 1.0f}, {16, 0.5f}, {20, 0.5f}},
     {64, 255, 191, 128}, {{"a", 0}, {"b", 4}, {"c", 12}, {"d", 16}}},
    {"after_array", 1, {{0, 0.5f}, {16, 0.25f}, {20, 0.5f}, {24, 0.75f}, {28, 1.0f}, {32, 1, true}},
     {64, 128, 191, 255}, {{"arr", 0}, {"f", 20}, {"g", 24}, {"i", 32}}},
    {"light_struct", 1, {{0, 0.5f}, {12, 0.5f}, {16, 0.25f}, {20, 0.25f}, {32, 3, true}, {44, 1.0f}},
     {64, 128, 255, 191}, {{"light", 0}, {"type", 32}, {"eye", 36}}},
    {"struct_array_copy", 1,
     {{8, 1.0f}, {28, 4, true}, {32, 1.0f}, {36, 1.0f}, {60, 2, true}, {64, 0.25f}, {68, 0.75f}, {80, 1, true}},
     {64, 191, 128, 255}, {{"a", 0}, {"f", 4}, {"lights", 16}, {"index", 80}}},
    {"column_major_matrix", 1, {{32, 0.25f}, {24, 0.5f}, {52, 0.75f}, {60, 1.0f}}, {64, 128, 191, 255},
     {{"a", 0}, {"m", 16}, {"b", 60}}},
    {"row_major_matrix", 1, {{0, 0.25f}, {24, 0.5f}, {28, 0.75f}, {44, 1.0f}}, {64, 128, 191, 255},
     {{"r", 0}, {"k", 28}, {"w", 32}}},
    {"packoffset", 1, {{20, 0.25f}, {8, 0.5f}, {36, 0.75f}, {40, 1.0f}}, {64, 128, 191, 255},
     {{"v", 16}, {"s", 8}, {"t", 36}}},
    {"default_matrix", 1, {{0, 0.25f}, {36, 0.5f}, {40, 0.75f}, {60, 1.0f}}, {64, 128, 191, 255},
     {{"r", 0}, {"k", 40}, {"w", 48}}},
    {"default_matrix", 1, {{0, 0.25f}, {24, 0.5f}, {28, 0.75f}, {44, 1.0f}}, {64, 128, 191, 255},
     {{"r", 0}, {"k", 28}, {"w", 32}}, D3D10_SHADER_PACK_MATRIX_ROW_MAJOR},
    {"globals", 0, {{0, 0.5f}, {4, 0.75f}, {8, 1.0f}, {12, 0.25f}}, {64, 128, 191, 255}, {{"a", 0}, {"b", 4}}},
    {"std140_compatible", 1, {{0, 0.25f}, {20, 0.5f}, {28, 0.75f}, {32 + 16 + 12, 1.0f}}, {64, 128, 191, 255},
     {{"c", 0}, {"a", 16}, {"b", 20}, {"d", 24}, {"m", 32}}},
};

// A file that cannot be opened gives an empty string, which the test asserts against before
// compiling.
std::string Fixture(const char* name) {
    std::ifstream in(testing_support::SourceDirectory() / "tests/d3dx10/fixtures/packing" / (std::string(name) + ".fx"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each case creates its own device, so no bound state carries over from one fixture to the next.
class HlslPacking : public testing::TestWithParam<PackingCase> {};

TEST_P(HlslPacking, MapAtHlslOffsetsReachesTheShader) {
    const PackingCase& c = GetParam();
    // The debug layer is requested so that the check at the end has reports to look at. The format
    // puts red, green, blue and alpha in bytes 0 to 3, the order of the expected rgba.
    testing_support::TestDevice t = testing_support::CreateTestDevice(16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_CREATE_DEVICE_DEBUG);
    ASSERT_TRUE(t.device);
    const std::string src = Fixture(c.file);
    ASSERT_FALSE(src.empty()) << c.file;
    com::Ptr<ID3D10Effect> fx;
    com::Ptr<ID3D10Blob> errors;
    ASSERT_EQ(D3DX10CreateEffectFromMemory(src.data(), src.size(), c.file, nullptr, nullptr, "fx_4_0", c.hlslFlags, 0, t.device.Get(),
                                           nullptr, nullptr, fx.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(),
                                           nullptr),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    for (const Offset& o : c.offsets) {
        D3D10_EFFECT_VARIABLE_DESC d{};
        ASSERT_EQ(fx->GetVariableByName(o.name)->GetDesc(&d), S_OK) << o.name;
        EXPECT_EQ(d.BufferOffset, o.offset) << c.file << ": " << o.name;
    }

    // A constant buffer's size must be a multiple of 16. 256 also leaves room past the highest
    // write in the table, which ends at 84; a case writing beyond 256 would overrun the mapping.
    D3D10_BUFFER_DESC bd{256, D3D10_USAGE_DYNAMIC, D3D10_BIND_CONSTANT_BUFFER, D3D10_CPU_ACCESS_WRITE, 0};
    com::Ptr<ID3D10Buffer> cb;
    ASSERT_EQ(t.device->CreateBuffer(&bd, nullptr, cb.ReleaseAndGetAddressOf()), S_OK);
    void* mapped = nullptr;
    ASSERT_EQ(cb->Map(D3D10_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    // Map with WRITE_DISCARD leaves the contents undefined, so the zeros that expose a wrong read
    // have to be written here.
    std::memset(mapped, 0, bd.ByteWidth);
    for (const Write& w : c.writes) {
        // Computed for every write but used only for integer ones; 0.25 truncates to 0 here and is
        // still stored as a float.
        const std::int32_t i = static_cast<std::int32_t>(w.value);
        std::memcpy(static_cast<char*>(mapped) + w.offset, w.integer ? static_cast<const void*>(&i) : &w.value, 4);
    }
    cb->Unmap();

    // Every expected component is non-zero, so a draw that covers nothing fails too.
    const float clear[4] = {0, 0, 0, 0};
    t.device->ClearRenderTargetView(t.backBufferRTV.Get(), clear);
    ID3D10EffectPass* pass = fx->GetTechniqueByIndex(0)->GetPassByIndex(0);
    // The pass binds the effect's own buffers; ours replaces the pixel stage's afterwards.
    ASSERT_EQ(pass->Apply(0), S_OK);
    ID3D10Buffer* buffers[] = {cb.Get()};
    t.device->PSSetConstantBuffers(c.slot, 1, buffers);
    struct Vertex {
        float x, y, z, u, v;
    };
    // Strip order: top left, top right, bottom left, bottom right. The first triangle is
    // clockwise, which is front-facing by default, and the two together span all of clip space.
    const Vertex v[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    D3D10_BUFFER_DESC vd{sizeof v, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{v, 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(t.device->CreateBuffer(&vd, &init, vb.ReleaseAndGetAddressOf()), S_OK);
    D3D10_PASS_DESC pd{};
    ASSERT_EQ(pass->GetDesc(&pd), S_OK);
    // TEXCOORD starts at 12, after the three position floats, so this must change together with
    // Vertex.
    const D3D10_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    com::Ptr<ID3D10InputLayout> il;
    ASSERT_EQ(t.device->CreateInputLayout(layout, 2, pd.pIAInputSignature, pd.IAInputSignatureSize, il.ReleaseAndGetAddressOf()),
              S_OK);
    const UINT stride = sizeof(Vertex), offset = 0;
    ID3D10Buffer* vbs[] = {vb.Get()};
    t.device->IASetInputLayout(il.Get());
    t.device->IASetVertexBuffers(0, 1, vbs, &stride, &offset);
    t.device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    t.device->Draw(4, 0);

    const Image img = testing_support::ReadBack(t.device.Get(), t.backBuffer.Get());
    // With a tolerance of 2, rounding does not matter: 0.75 * 255 is 191.25 and 191 is expected.
    const std::uint8_t* p = img.At(8, 8);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p[k], c.rgba[k], 2) << c.file << " component " << k;
    testing_support::ExpectNoDebugReports(t.device.Get());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HlslPacking, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PackingCase>& i) {
                             // Test names must be unique within the suite, and default_matrix
                             // appears twice; the suffix tells them apart. Another repeat of a
                             // file needs a different suffix.
                             return std::string(i.param.file) + (i.param.hlslFlags ? "_row_major_flag" : "");
                         });

}  // namespace
