// D3DX10 meshes on a real device: layout from the declaration, 16/32-bit indices, argument
// checks, and DrawSubset drawing exactly its attribute range with the declaration's stride.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3dx10/d3dx10.h"
#include "tests/support/test_device.h"

namespace {

// Builds small meshes through D3DX10CreateMesh and checks them both as system-memory objects and
// as device buffers. Data and the attribute table go in through the Set calls, CommitToDevice then
// makes the device buffers, and DrawSubset looks up an attribute's range and draws it. The tests
// share a fixture that owns the device, and the last one proves the draw by reading pixels back.
const char kFlatEffect[] = R"(
struct VSIn { float3 pos : POSITION; float2 uv : TEXCOORD0; };
float4 VS(VSIn v) : SV_POSITION { return float4(v.pos, 1.0); }
float4 PS() : SV_TARGET { return float4(1.0, 1.0, 1.0, 1.0); }
technique10 Flat
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS()));
    }
}
)";

// POSITION float3 then TEXCOORD float2 appended: a 20-byte vertex.
const D3D10_INPUT_ELEMENT_DESC kDecl[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D10_APPEND_ALIGNED_ELEMENT, D3D10_INPUT_PER_VERTEX_DATA, 0},
};

class MeshTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so the tests use Device() without a
    // null check.
    void SetUp() override {
        if (!m_device.device) GTEST_SKIP() << "no device";
    }
    ID3D10Device* Device() { return m_device.device.Get(); }
    // Made in place: TestDevice's move leaves the moved-from copy owning the window too.
    testing_support::TestDevice m_device = testing_support::CreateTestDevice();
};

TEST_F(MeshTest, CreationChecksItsArguments) {
    // One pointer serves all rows, so a failed creation has to leave it empty even when the row
    // before succeeded, as the second row checks.
    com::Ptr<ID3DX10Mesh> mesh;
    // BC1 stores 4x4 texel blocks, so it has no size per element from which a stride could be
    // summed.
    const D3D10_INPUT_ELEMENT_DESC badFormat[] = {
        {"POSITION", 0, DXGI_FORMAT_BC1_UNORM, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0}};
    // A 16-bit index runs from 0 to 65535, which makes 65536 vertices the limit; a 65537th would
    // need index 65536.
    struct Case {
        const char* name;
        ID3D10Device* device;
        const D3D10_INPUT_ELEMENT_DESC* decl;
        UINT declCount, vertices, faces, options;
        HRESULT expected;
    } cases[] = {
        {"16-bit indices name 65536 vertices", Device(), kDecl, 2, 65536, 1, 0, S_OK},
        {"16-bit indices cannot name 65537", Device(), kDecl, 2, 65537, 1, 0, E_INVALIDARG},
        {"32-bit indices can", Device(), kDecl, 2, 65537, 1, D3DX10_MESH_32_BIT, S_OK},
        {"no device", nullptr, kDecl, 2, 3, 1, 0, E_INVALIDARG},
        {"empty declaration", Device(), kDecl, 0, 3, 1, 0, E_INVALIDARG},
        {"format without a vertex size", Device(), badFormat, 1, 3, 1, 0, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D3DX10CreateMesh(c.device, c.decl, c.declCount, "POSITION", c.vertices, c.faces, c.options,
                                   mesh.ReleaseAndGetAddressOf()),
                  c.expected);
        EXPECT_EQ(bool(mesh), c.expected == S_OK);
    }
}

TEST_F(MeshTest, BuffersFollowTheDeclarationAndIndexSize) {
    // The cast gives both list elements the type UINT, without which the braced list would not
    // deduce.
    for (UINT options : {0u, UINT(D3DX10_MESH_32_BIT)}) {
        SCOPED_TRACE(options);
        com::Ptr<ID3DX10Mesh> mesh;
        ASSERT_EQ(D3DX10CreateMesh(Device(), kDecl, 2, "POSITION", 4, 2, options, mesh.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(mesh->GetVertexCount(), 4u);
        EXPECT_EQ(mesh->GetFaceCount(), 2u);
        EXPECT_EQ(mesh->GetVertexBufferCount(), 1u);
        EXPECT_EQ(mesh->GetFlags(), options);
        const D3D10_INPUT_ELEMENT_DESC* decl = nullptr;
        UINT count = 0;
        mesh->GetVertexDescription(&decl, &count);
        // Stops here on a wrong count, because decl[1] is read next.
        ASSERT_EQ(count, 2u);
        EXPECT_STREQ(decl[1].SemanticName, "TEXCOORD");
        EXPECT_EQ(decl[1].AlignedByteOffset, 12u);  // the appended element resolved

        com::Ptr<ID3DX10MeshBuffer> vb, ib, ab;
        mesh->GetVertexBuffer(0, vb.ReleaseAndGetAddressOf());
        mesh->GetIndexBuffer(ib.ReleaseAndGetAddressOf());
        mesh->GetAttributeBuffer(ab.ReleaseAndGetAddressOf());
        EXPECT_EQ(vb->GetSize(), 4u * 20);
        EXPECT_EQ(ib->GetSize(), 6u * (options ? 4 : 2));
        // One UINT attribute id per face: 2 faces take 8 bytes.
        EXPECT_EQ(ab->GetSize(), 2u * sizeof(UINT));

        // Before CommitToDevice there is nothing to draw or hand out.
        com::Ptr<ID3D10Buffer> deviceBuffer;
        EXPECT_EQ(mesh->GetDeviceIndexBuffer(deviceBuffer.ReleaseAndGetAddressOf()), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh->DrawSubset(0), D3DERR_INVALIDCALL);
        const std::uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
        // Two faces hold 6 indices. The array has no seventh either, so the count must be refused
        // before anything is copied.
        EXPECT_EQ(mesh->SetIndexData(indices, 7), E_INVALIDARG);
        // Faces 1 and 2 are asked for, but the mesh ends at face 1. The vertex range 0 to 3 is
        // valid, so only the face range can cause the refusal.
        const D3DX10_ATTRIBUTE_RANGE beyond{0, 1, 2, 0, 4};
        EXPECT_EQ(mesh->SetAttributeTable(&beyond, 1), E_INVALIDARG);

        // No vertex, index or attribute data has been accepted so far; the commit must still
        // succeed, with buffer sizes fixed by the creation arguments.
        ASSERT_EQ(mesh->CommitToDevice(), S_OK);
        ASSERT_EQ(mesh->GetDeviceIndexBuffer(deviceBuffer.ReleaseAndGetAddressOf()), S_OK);
        D3D10_BUFFER_DESC desc{};
        deviceBuffer->GetDesc(&desc);
        EXPECT_EQ(desc.ByteWidth, 6u * (options ? 4 : 2));
        EXPECT_EQ(desc.BindFlags, UINT(D3D10_BIND_INDEX_BUFFER));
        ASSERT_EQ(mesh->GetDeviceVertexBuffer(0, deviceBuffer.ReleaseAndGetAddressOf()), S_OK);
        deviceBuffer->GetDesc(&desc);
        EXPECT_EQ(desc.ByteWidth, 80u);
        EXPECT_EQ(desc.BindFlags, UINT(D3D10_BIND_VERTEX_BUFFER));
    }
}

TEST_F(MeshTest, DrawSubsetDrawsOnlyItsRange) {
    com::Ptr<ID3D10Effect> effect;
    // The size leaves out the string's terminating zero.
    ASSERT_EQ(D3DX10CreateEffectFromMemory(kFlatEffect, sizeof(kFlatEffect) - 1, "flat.fx", nullptr, nullptr, "fx_4_0",
                                           0, 0, Device(), nullptr, nullptr, effect.ReleaseAndGetAddressOf(), nullptr,
                                           nullptr),
              S_OK);
    // A plain pointer into the effect, which must therefore stay alive until the draw.
    ID3D10EffectPass* pass = effect->GetTechniqueByName("Flat")->GetPassByIndex(0);
    D3D10_PASS_DESC passDesc{};
    ASSERT_EQ(pass->GetDesc(&passDesc), S_OK);
    com::Ptr<ID3D10InputLayout> layout;
    ASSERT_EQ(Device()->CreateInputLayout(kDecl, 2, passDesc.pIAInputSignature, passDesc.IAInputSignatureSize,
                                          layout.ReleaseAndGetAddressOf()),
              S_OK);

    // Two clockwise quads: attribute 0 covers the left half of the target, attribute 1 the right.
    struct V {
        // Five packed floats make the 20 bytes of kDecl. SetVertexData is given no size, so this
        // struct must keep matching the declaration.
        float x, y, z, u, v;
    };
    // The corners at x = 0 appear twice, giving each attribute a vertex range of its own: 0 to 3
    // and 4 to 7.
    const V vertices[8] = {{-1, 1, 0.5f, 0, 0}, {0, 1, 0.5f, 0, 0}, {-1, -1, 0.5f, 0, 0}, {0, -1, 0.5f, 0, 0},
                           {0, 1, 0.5f, 0, 0},  {1, 1, 0.5f, 0, 0}, {0, -1, 0.5f, 0, 0},  {1, -1, 0.5f, 0, 0}};
    // Indices count from the start of the vertex buffer. If a draw also added the range's first
    // vertex, 4, the second quad would reach for vertices 8 to 11, which do not exist.
    const std::uint32_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    const UINT attributes[4] = {0, 0, 1, 1};
    // Attribute 1 starts at face 2, so its draw begins at index 6 and takes 2 * 3 = 6 indices.
    const D3DX10_ATTRIBUTE_RANGE table[2] = {{0, 0, 2, 0, 4}, {1, 2, 2, 4, 4}};
    com::Ptr<ID3DX10Mesh> mesh;
    ASSERT_EQ(D3DX10CreateMesh(Device(), kDecl, 2, "POSITION", 8, 4, D3DX10_MESH_32_BIT, mesh.ReleaseAndGetAddressOf()),
              S_OK);
    ASSERT_EQ(mesh->SetVertexData(0, vertices), S_OK);
    ASSERT_EQ(mesh->SetIndexData(indices, 12), S_OK);
    ASSERT_EQ(mesh->SetAttributeData(attributes), S_OK);
    ASSERT_EQ(mesh->SetAttributeTable(table, 2), S_OK);
    ASSERT_EQ(mesh->CommitToDevice(), S_OK);

    const FLOAT black[4] = {0, 0, 0, 0};
    Device()->ClearRenderTargetView(m_device.backBufferRTV.Get(), black);
    Device()->IASetInputLayout(layout.Get());
    // The test binds the layout and the pass but no vertex or index buffer; that is left to
    // DrawSubset and queried below.
    pass->Apply(0);
    ASSERT_EQ(mesh->DrawSubset(1), S_OK);

    com::Ptr<ID3D10Buffer> bound;
    // Starting from 7 shows that the zero offset expected below was really written by the query.
    UINT stride = 0, offset = 7;
    Device()->IAGetVertexBuffers(0, 1, bound.ReleaseAndGetAddressOf(), &stride, &offset);
    EXPECT_EQ(stride, 20u);
    EXPECT_EQ(offset, 0u);
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    Device()->IAGetIndexBuffer(bound.ReleaseAndGetAddressOf(), &indexFormat, &offset);
    EXPECT_EQ(indexFormat, DXGI_FORMAT_R32_UINT);

    const auto image = testing_support::ReadBack(Device(), m_device.backBuffer.Get());
    ASSERT_EQ(image.width, 64u);
    // In a 64-row target, column 53 meets triangle 4-5-6 in row 1 and triangle 6-5-7 in rows 32
    // and 62, so losing either triangle of the quad fails a row.
    for (UINT y : {1u, 32u, 62u}) {
        EXPECT_EQ(image.At(10, y)[0], 0) << "left half, row " << y;
        EXPECT_EQ(image.At(53, y)[0], 255) << "right half, row " << y;
    }
    EXPECT_EQ(mesh->DrawSubset(7), S_OK);  // no such attribute: nothing drawn, no failure
}

}  // namespace
