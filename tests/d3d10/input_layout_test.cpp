// Input layouts: signature matching and description checks, offsets (APPEND_ALIGNED_ELEMENT),
// normalised byte formats, two input slots.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Checks input layouts from both ends: which descriptions CreateInputLayout accepts for a vertex
// shader's signature, and which bytes then reach the shader when drawing. The drawing tests use a
// pixel shader that turns the texture coordinate into colour, u as red and v as green, so one
// pixel read back shows which slot, offset, format or vertex was used. They call kit.Init first
// and, where they test a layout of their own, bind it afterwards in place of the kit's. The
// signature comes from the fixture's pass-through vertex shader, whose blob all the layouts here
// are created against.
class InputLayoutTest : public DeviceTest {
protected:
    std::vector<std::uint8_t> vs = PassThroughVS();  // reads POSITION0 and TEXCOORD0
};

TEST_F(InputLayoutTest, ElementsMustCoverTheSignature) {
    // Defaults to slot 0 and an appended offset, so a row in the table spells out only what it is
    // testing.
    auto el = [](const char* name, UINT index, DXGI_FORMAT format, UINT slot = 0, UINT offset = D3D10_APPEND_ALIGNED_ELEMENT) {
        return D3D10_INPUT_ELEMENT_DESC{name, index, format, slot, offset, D3D10_INPUT_PER_VERTEX_DATA, 0};
    };
    const D3D10_INPUT_ELEMENT_DESC position = el("POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT);
    struct Case {
        const char* name;
        std::vector<D3D10_INPUT_ELEMENT_DESC> elements;
        HRESULT expected;
    };
    // The rows at the limits: slots run from 0 to 15, so 16 is the first one out of range.
    // POSITION fills bytes 0 to 15, so 18 overlaps nothing and fails only because it is not a
    // multiple of 4. Semantic names match without case, which makes TEXCOORD0 and texcoord0
    // duplicates.
    const Case cases[] = {
        {"exact", {position, el("TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT)}, S_OK},
        {"names match without case", {el("position", 0, DXGI_FORMAT_R32G32B32_FLOAT), el("TexCoord", 0, DXGI_FORMAT_R32G32_FLOAT)}, S_OK},
        {"extra elements are fine", {position, el("TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT), el("NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT)}, S_OK},
        {"missing TEXCOORD0", {position}, E_INVALIDARG},
        {"TEXCOORD1 is not TEXCOORD0", {position, el("TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT)}, E_INVALIDARG},
        {"unsupported format", {position, el("TEXCOORD", 0, DXGI_FORMAT_R16_UINT)}, E_INVALIDARG},
        {"duplicate semantic", {position, el("TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT), el("texcoord", 0, DXGI_FORMAT_R32_FLOAT)}, E_INVALIDARG},
        {"slot out of range", {position, el("TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 16)}, E_INVALIDARG},
        {"misaligned offset", {position, el("TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 18)}, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::Ptr<ID3D10InputLayout> layout;
        EXPECT_EQ(c.expected, device->CreateInputLayout(c.elements.data(), static_cast<UINT>(c.elements.size()), vs.data(), vs.size(),
                                                        layout.ReleaseAndGetAddressOf()));
        // The output must agree with the result: a layout on success, and null on failure.
        EXPECT_EQ(c.expected == S_OK, static_cast<bool>(layout));
    }
    com::Ptr<ID3D10InputLayout> layout;
    const D3D10_INPUT_ELEMENT_DESC both[] = {position, el("TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT)};
    // The elements are the ones accepted above, so only the blob can cause the refusal, here by
    // being one byte short and in the next check by not being a blob at all.
    EXPECT_EQ(E_INVALIDARG, device->CreateInputLayout(both, 2, vs.data(), vs.size() - 1, layout.ReleaseAndGetAddressOf())) << "truncated blob";
    EXPECT_EQ(E_INVALIDARG, device->CreateInputLayout(both, 2, "junk", 4, layout.ReleaseAndGetAddressOf())) << "not a blob";
}

TEST_F(InputLayoutTest, OffsetsFormatsAndSlotsReachTheShader) {
    // Slot 0: a float2 position plus padding; slot 1: RGBA8 "texture coordinates" read as
    // normalised floats, placed after a 4-byte gap by an explicit offset.
    struct Pos {
        // The padding makes the stride 12 bytes while the element uses 8, so a stride worked out
        // from the format would misplace every vertex after the first.
        float x, y;
        float pad;
    };
    struct Extra {
        std::uint32_t gap;
        std::uint8_t uv[4];
    };
    const Pos positions[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    // All four vertices carry the same bytes, so interpolation cannot alter them. Normalised, 255
    // becomes 1.0 and 51 becomes 51 / 255 = 0.2, which an 8-bit target stores as 255 and 51 again.
    // Reading the gap instead would give black.
    const Extra extras[4] = {{0, {255, 51, 0, 0}}, {0, {255, 51, 0, 0}}, {0, {255, 51, 0, 0}}, {0, {255, 51, 0, 0}}};
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 4, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    com::Ptr<ID3D10InputLayout> layout;
    ASSERT_EQ(S_OK, device->CreateInputLayout(elements, 2, vs.data(), vs.size(), layout.ReleaseAndGetAddressOf()));
    DrawKit kit;
    kit.Init(device, TexcoordPS());
    device->IASetInputLayout(layout.Get());
    D3D10_BUFFER_DESC bd{sizeof(positions), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{positions, 0, 0};
    com::Ptr<ID3D10Buffer> vb[2];
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb[0].ReleaseAndGetAddressOf()));
    // The second buffer reuses the description. That works because CreateBuffer has already taken
    // the first buffer's contents, so only the size and the data pointer need to change.
    bd.ByteWidth = sizeof(extras);
    init.pSysMem = extras;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb[1].ReleaseAndGetAddressOf()));
    ID3D10Buffer* buffers[2] = {vb[0].Get(), vb[1].Get()};
    const UINT strides[2] = {sizeof(Pos), sizeof(Extra)};
    const UINT offsets[2] = {0, 0};
    device->IASetVertexBuffers(0, 2, buffers, strides, offsets);
    device->Draw(4, 0);
    const Image image = Read(device, t().backBuffer.Get());
    // A float2 POSITION gets z = 0, w = 1 from GL's defaults, so the quad covers the target.
    EXPECT_EQ(Pack(255, 51, 0, 255), Rgba(image, 0, 0));
    // The opposite corner lies in the strip's other triangle, so the two pixels together show that
    // both triangles were drawn.
    EXPECT_EQ(Pack(255, 51, 0, 255), Rgba(image, 63, 63));
}

TEST_F(InputLayoutTest, AppendAlignedElementFollowsThePreviousOne) {
    struct V {
        float x, y, z, w;
        float u, v;
    };
    // The four floats of POSITION end at byte 16, so the appended TEXCOORD has to start there.
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D10_APPEND_ALIGNED_ELEMENT, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    com::Ptr<ID3D10InputLayout> layout;
    ASSERT_EQ(S_OK, device->CreateInputLayout(elements, 2, vs.data(), vs.size(), layout.ReleaseAndGetAddressOf()));
    DrawKit kit;
    kit.Init(device, TexcoordPS());
    device->IASetInputLayout(layout.Get());
    std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
    // The same u and v at each corner give plain green over the whole quad. If TEXCOORD were read
    // from offset 0, it would pick up corner positions and the colour would vary instead.
    for (Vertex& v : quad) v.u = 0.0f, v.v = 1.0f;
    kit.Draw(device, quad);
    EXPECT_EQ(Pack(0, 255, 0, 255), Rgba(Read(device, t().backBuffer.Get()), 30, 30));
}

TEST_F(InputLayoutTest, IndexedDrawsHonourStartAndBaseVertex) {
    DrawKit kit;
    kit.Init(device, TexcoordPS());
    // The six indices below form two separate triangles, which a strip would join together.
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Two copies of a full-screen quad's corners: the first with uv (0, 0), the second (1, 0).
    std::vector<Vertex> vertices = Quad(-1, -1, 1, 1);
    for (Vertex& v : vertices) v.u = 0, v.v = 0;
    std::vector<Vertex> second = vertices;
    for (Vertex& v : second) v.u = 1;
    // The second copy becomes vertices 4 to 7, so index 0 with base vertex 4 is its first corner.
    vertices.insert(vertices.end(), second.begin(), second.end());
    D3D10_BUFFER_DESC bd{static_cast<UINT>(vertices.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{vertices.data(), 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
    ID3D10Buffer* b = vb.Get();
    const UINT stride = sizeof(Vertex), offset = 0;
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);

    for (DXGI_FORMAT format : {DXGI_FORMAT_R16_UINT, DXGI_FORMAT_R32_UINT}) {
        SCOPED_TRACE(format);
        // 3 junk indices, then the quad; the buffer is bound 4 bytes in.
        const std::uint32_t indices32[] = {0xdead, 7, 7, 7, 0, 1, 2, 2, 1, 3};
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i : indices32) {
            // Writes each index with its low byte first: 0xdead becomes ad de for 16 bits and ad
            // de 00 00 for 32.
            for (UINT k = 0; k < (format == DXGI_FORMAT_R16_UINT ? 2u : 4u); ++k) bytes.push_back(static_cast<std::uint8_t>(i >> (8 * k)));
        }
        D3D10_BUFFER_DESC id{static_cast<UINT>(bytes.size()), D3D10_USAGE_IMMUTABLE, D3D10_BIND_INDEX_BUFFER, 0, 0};
        D3D10_SUBRESOURCE_DATA idata{bytes.data(), 0, 0};
        com::Ptr<ID3D10Buffer> ib;
        ASSERT_EQ(S_OK, device->CreateBuffer(&id, &idata, ib.ReleaseAndGetAddressOf()));
        const UINT size = format == DXGI_FORMAT_R16_UINT ? 2 : 4;
        // The offset is one index, 2 bytes for R16 and 4 for R32, and skips 0xdead. The start
        // index 3 in the draw then skips the three sevens, so the first index used is 0, which the
        // base vertex turns into vertex 4.
        device->IASetIndexBuffer(ib.Get(), format, size);
        device->DrawIndexed(6, 3, 4);  // base vertex 4 picks the second copy
        // Red means u = 1, which only the second copy has. Without the base vertex the quad would
        // come from the first copy and be black.
        EXPECT_EQ(Pack(255, 0, 0, 255), Rgba(Read(device, t().backBuffer.Get()), 20, 40));
        const float black[4] = {0, 0, 0, 0};
        // Wipes the red so that the next format cannot pass on the pixels of this one.
        device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
    }
}

TEST_F(InputLayoutTest, EmptySlotsReadZeros) {
    // POSITION from slot 0, TEXCOORD from slot 1, which has no buffer: Direct3D reads zeros there.
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    com::Ptr<ID3D10InputLayout> layout;
    ASSERT_EQ(S_OK, device->CreateInputLayout(elements, 2, vs.data(), vs.size(), layout.ReleaseAndGetAddressOf()));
    DrawKit kit;
    kit.Init(device, TexcoordPS());
    device->IASetInputLayout(layout.Get());
    std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
    for (Vertex& v : quad) v.u = 1.0f;  // would be red if slot 1 read slot 0's data
    kit.Draw(device, quad);
    // The expected colour is what the shader gives for a texture coordinate of (0, 0), with alpha
    // at full.
    EXPECT_EQ(Pack(0, 0, 0, 255), Rgba(Read(device, t().backBuffer.Get()), 30, 30));
    // And with no buffer anywhere, the draw still happens without a fault.
    device->IASetVertexBuffers(0, 1, nullptr, nullptr, nullptr);
    device->Draw(4, 0);
}

}  // namespace
}  // namespace d3d10_test
