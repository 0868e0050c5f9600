// The framework's torus: counts, vertex order and values against the formulas, index order and
// winding against the normals, the single subset, and a real draw through DrawSubset whose
// visible faces are the ones facing the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/framework/framework.h"
#include "tests/support/test_device.h"

namespace {

// Mirrors one vertex as the mesh's buffer stores it: position at byte 0, normal at byte 12, 24
// bytes in all. SetUp copies raw buffer bytes into an array of these, so the field order and sizes
// must keep matching the declaration that CountsFormatAndSubset checks. The other tests then work
// on that CPU copy, except the draw test, which sends the mesh itself through the pipeline.
struct TorusVertex {
    float p[3];
    float n[3];
};

// Builds a new device and torus for each test. A skip or a failed ASSERT in SetUp keeps the test
// body from running, so the bodies use the device and mesh without checking them again.
class TorusMesh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_device.device) GTEST_SKIP() << "no device";
        // 5 is the tube's radius and 10 the distance from the torus's centre to the tube's middle,
        // so the ring reaches from 5 to 15 units out. The tests' literal counts and coordinates
        // all follow from these arguments.
        ASSERT_EQ(CreateTorusMesh(m_device.device.Get(), 5.0f, 10.0f, 50, 50, m_mesh.ReleaseAndGetAddressOf()), S_OK);
        com::Ptr<ID3DX10MeshBuffer> vb, ib;
        m_mesh->GetVertexBuffer(0, vb.ReleaseAndGetAddressOf());
        m_mesh->GetIndexBuffer(ib.ReleaseAndGetAddressOf());
        void* data = nullptr;
        SIZE_T size = 0;
        vb->Map(&data, &size);
        // Map reports bytes, so the count comes from the buffer itself and not from
        // GetVertexCount: 60000 / 24 = 2500. The copy has to be made before Unmap, after which the
        // pointer is no longer valid.
        m_vertices.resize(size / sizeof(TorusVertex));
        std::memcpy(m_vertices.data(), data, m_vertices.size() * sizeof(TorusVertex));
        vb->Unmap();
        ib->Map(&data, &size);
        // Two bytes an index holds only for a mesh without the 32-bit flag, which
        // CountsFormatAndSubset checks: 30000 / 2 = 15000.
        m_indices.resize(size / 2);
        std::memcpy(m_indices.data(), data, m_indices.size() * 2);
        ib->Unmap();
    }
    // Made in place: TestDevice's move leaves the moved-from copy owning the window too.
    testing_support::TestDevice m_device = testing_support::CreateTestDevice();
    // Declared after m_device, so it is destroyed first and the mesh goes before the device it was
    // made on.
    com::Ptr<ID3DX10Mesh> m_mesh;
    std::vector<TorusVertex> m_vertices;
    std::vector<std::uint16_t> m_indices;
};

TEST_F(TorusMesh, CountsFormatAndSubset) {
    // 50 rings of 50 sides with no doubled vertices at the seams; the indices wrap round instead.
    // Each vertex starts one quad of two triangles, hence 5000 faces and 15000 indices.
    EXPECT_EQ(m_mesh->GetVertexCount(), 2500u);
    EXPECT_EQ(m_mesh->GetFaceCount(), 5000u);
    EXPECT_EQ(m_mesh->GetFlags() & D3DX10_MESH_32_BIT, 0u);
    EXPECT_EQ(m_vertices.size(), 2500u);
    EXPECT_EQ(m_indices.size(), 15000u);
    const D3D10_INPUT_ELEMENT_DESC* decl = nullptr;
    UINT count = 0;
    m_mesh->GetVertexDescription(&decl, &count);
    // Fatal, because decl[1] is read below.
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(decl[0].SemanticName, "POSITION");
    EXPECT_EQ(decl[0].Format, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(decl[0].AlignedByteOffset, 0u);
    EXPECT_STREQ(decl[1].SemanticName, "NORMAL");
    EXPECT_EQ(decl[1].Format, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(decl[1].AlignedByteOffset, 12u);

    D3DX10_ATTRIBUTE_RANGE table[2]{};
    // Goes in as the table's capacity and comes back as the number of ranges. With room for two,
    // an unwanted second subset would show in the count.
    UINT size = 2;
    ASSERT_EQ(m_mesh->GetAttributeTable(table, &size), S_OK);
    ASSERT_EQ(size, 1u);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 5000u);
    EXPECT_EQ(table[0].VertexStart, 0u);
    EXPECT_EQ(table[0].VertexCount, 2500u);

    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(m_mesh->GetDeviceVertexBuffer(0, vb.ReleaseAndGetAddressOf()), S_OK);
    D3D10_BUFFER_DESC desc{};
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.ByteWidth, 2500u * 24);
}

TEST_F(TorusMesh, VerticesFollowTheFormulasInRingMajorOrder) {
    // Ring i, side j -> vertex i * 50 + j; evaluated here in double precision.
    struct Case {
        int i, j;
    } cases[] = {{0, 0}, {0, 12}, {0, 25}, {12, 0}, {25, 0}, {37, 12}, {49, 49}, {7, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.i << " side " << c.j);
        // theta runs round the ring and phi round the tube. Ring 12, side 0 is vertex 600 with
        // theta = 86.4 degrees and phi = 0, which puts it at about (0.94, -14.97, 0).
        const double theta = 2 * M_PI * c.i / 50, phi = 2 * M_PI * c.j / 50;
        const TorusVertex& v = m_vertices[c.i * 50 + c.j];
        // Distance from the z axis: 15 on the outer rim (phi = 0) and 5 on the inner one (side 25,
        // phi = 180 degrees).
        const double ring = 5 * std::cos(phi) + 10;
        // Floats just under 16 are about 1e-6 apart, so 2e-5 allows some twenty steps of rounding.
        // Normals stay within 1 and get a tenth of that.
        EXPECT_NEAR(v.p[0], ring * std::cos(theta), 2e-5);
        EXPECT_NEAR(v.p[1], -ring * std::sin(theta), 2e-5);
        EXPECT_NEAR(v.p[2], 5 * std::sin(phi), 2e-5);
        EXPECT_NEAR(v.n[0], std::cos(theta) * std::cos(phi), 2e-6);
        EXPECT_NEAR(v.n[1], -std::sin(theta) * std::cos(phi), 2e-6);
        EXPECT_NEAR(v.n[2], std::sin(phi), 2e-6);
    }
    const TorusVertex& first = m_vertices[0];
    // Both angles are 0 here, so the sines and cosines are exact and the values can be compared
    // without a tolerance. A y of -0.0 still equals 0.0.
    EXPECT_EQ(first.p[0], 15.0f);
    EXPECT_EQ(first.p[1], 0.0f);
    EXPECT_EQ(first.p[2], 0.0f);
    EXPECT_EQ(first.n[0], 1.0f);
    EXPECT_EQ(first.n[1], 0.0f);
    EXPECT_EQ(first.n[2], 0.0f);
    for (const TorusVertex& v : m_vertices) {
        EXPECT_NEAR(v.n[0] * v.n[0] + v.n[1] * v.n[1] + v.n[2] * v.n[2], 1.0, 1e-5);
        // ASSERT stops at the first vertex out of bounds instead of reporting up to 2500 of them.
        ASSERT_LE(std::abs(v.p[2]), 5.0f);
        ASSERT_LE(std::hypot(v.p[0], v.p[1]), 15.0f + 1e-5f);
    }
}

TEST_F(TorusMesh, TrianglesComeInOrderAndFaceOutward) {
    // The first quad, one that wraps around the sides, and the last (wrapping both ways).
    const std::uint16_t firstQuad[6] = {0, 1, 50, 50, 1, 51};
    EXPECT_TRUE(std::equal(firstQuad, firstQuad + 6, m_indices.begin()));
    const std::uint16_t sideWrap[6] = {49, 0, 99, 99, 0, 50};
    EXPECT_TRUE(std::equal(sideWrap, sideWrap + 6, m_indices.begin() + 49 * 6));
    const std::uint16_t lastQuad[6] = {2499, 2450, 49, 49, 2450, 0};
    EXPECT_TRUE(std::equal(lastQuad, lastQuad + 6, m_indices.end() - 6));

    int inward = 0;
    for (std::size_t t = 0; t < m_indices.size(); t += 3) {
        const TorusVertex &a = m_vertices[m_indices[t]], &b = m_vertices[m_indices[t + 1]], &c = m_vertices[m_indices[t + 2]];
        const float e1[3] = {b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]};
        const float e2[3] = {c.p[0] - a.p[0], c.p[1] - a.p[1], c.p[2] - a.p[2]};
        // e1 x e2 points to the side from which the winding counts as front. For triangle 0, 1, 50
        // it is about (1.18, -0.07, 0.07), which agrees with vertex 0's normal (1, 0, 0).
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        for (const TorusVertex* v : {&a, &b, &c}) {
            // Using <= also counts a triangle with no area, whose cross product is zero.
            if (cross[0] * v->n[0] + cross[1] * v->n[1] + cross[2] * v->n[2] <= 0) ++inward;
        }
    }
    EXPECT_EQ(inward, 0);
}

// Colours each pixel by the normal's z: red where the surface faces the camera (at -Z), green
// where it faces away. With back faces culled, the ring is red.
const char kNormalEffect[] = R"(
matrix WorldViewProj;
struct VSIn { float3 pos : POSITION; float3 normal : NORMAL; };
struct PSIn { float4 pos : SV_POSITION; float3 normal : NORMAL; };
PSIn VS(VSIn v)
{
    PSIn o;
    o.pos = mul(float4(v.pos, 1.0), WorldViewProj);
    o.normal = v.normal;
    return o;
}
float4 PS(PSIn p) : SV_TARGET { return float4(saturate(-p.normal.z) > 0.0 ? 1.0 : 0.0, p.normal.z > 0.0 ? 1.0 : 0.0, 0.0, 1.0); }
technique10 Normals
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS()));
    }
}
)";

TEST_F(TorusMesh, DrawSubsetShowsTheRingFromTheFront) {
    ID3D10Device* device = m_device.device.Get();
    com::Ptr<ID3D10Effect> effect;
    // The size leaves out the literal's terminating null.
    ASSERT_EQ(D3DX10CreateEffectFromMemory(kNormalEffect, sizeof(kNormalEffect) - 1, "normals.fx", nullptr, nullptr,
                                           "fx_4_0", 0, 0, device, nullptr, nullptr, effect.ReleaseAndGetAddressOf(),
                                           nullptr, nullptr),
              S_OK);
    ID3D10EffectPass* pass = effect->GetTechniqueByName("Normals")->GetPassByIndex(0);
    D3D10_PASS_DESC passDesc{};
    ASSERT_EQ(pass->GetDesc(&passDesc), S_OK);
    const D3D10_INPUT_ELEMENT_DESC* decl = nullptr;
    UINT count = 0;
    m_mesh->GetVertexDescription(&decl, &count);
    com::Ptr<ID3D10InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(decl, count, passDesc.pIAInputSignature, passDesc.IAInputSignatureSize,
                                        layout.ReleaseAndGetAddressOf()),
              S_OK);

    D3DXMATRIX view, projection, viewProjection;
    const D3DXVECTOR3 eye{0, 0, -50}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.785398185f, 1.0f, 1.0f, 100.0f);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    // The torus stays at the origin, so view times projection is the whole transform. It spans z
    // from -5 to 5, which is 45 to 55 units from the eye and well inside the 1 to 100 depth range.
    effect->GetVariableByName("WorldViewProj")->AsMatrix()->SetMatrix(viewProjection);

    const FLOAT blue[4] = {0, 0, 1, 1};
    device->ClearRenderTargetView(m_device.backBufferRTV.Get(), blue);
    // The test sets the layout and shaders but binds no vertex or index buffer, so the draw
    // depends on DrawSubset supplying the mesh's own.
    device->IASetInputLayout(layout.Get());
    pass->Apply(0);
    ASSERT_EQ(m_mesh->DrawSubset(0), S_OK);

    const auto image = testing_support::ReadBack(device, m_device.backBuffer.Get());
    ASSERT_EQ(image.width, 64u);
    // 64 pixels span 2 * 50 * tan(22.5 deg) = 41.4 units: the tube's middle (10 units out) sits
    // about 15 pixels from the centre, the hole (under 5 units) within 7, the outside beyond 23.
    auto rgb = [&](UINT x, UINT y) {
        const std::uint8_t* p = image.At(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> red{255, 0, 0}, background{0, 0, 255};
    EXPECT_EQ(rgb(32, 32), background) << "the hole";
    EXPECT_EQ(rgb(2, 2), background) << "outside";
    // Pixel centres lie at .5 and the image's centre at 32, so columns 47 and 16 are both 15.5
    // pixels away from it, on the middle of the tube.
    for (auto [x, y] : {std::pair{47u, 32u}, {16u, 32u}, {32u, 47u}, {32u, 16u}}) {
        EXPECT_EQ(rgb(x, y), red) << x << "," << y;
    }
    int covered = 0, away = 0;
    for (UINT y = 0; y < 64; ++y) {
        for (UINT x = 0; x < 64; ++x) {
            covered += rgb(x, y) != background;
            // The background has no green, so this counts only pixels where the shader saw a
            // normal with positive z.
            away += image.At(x, y)[1] != 0;
        }
    }
    // Radii of about 23 and 8 pixels give a ring of roughly 1500 pixels, so 1000 leaves room for
    // edge effects.
    EXPECT_GT(covered, 1000);
    // Perspective lets the camera see a little past the hole's rim, where normals turn slightly
    // away; culling the wrong faces would turn nearly all of the ring green.
    EXPECT_LT(away, covered / 20) << "faces turned away from the camera were drawn";
}

}  // namespace
