// The effect-pass rectangle of effect_quad.h: a vertex buffer and an input layout made for each
// draw, released after it.
#include "tests/support/effect_quad.h"

#include <gtest/gtest.h>

namespace testing_support {

// Uploads four corner vertices, builds an input layout against a pass's vertex shader signature,
// applies the pass and draws once. A failing ASSERT_EQ returns from this function only, so the
// caller carries on unless it checks for the failure.
void DrawEffectRect(ID3D10Device* device, ID3D10EffectPass* pass, float x0, float y0, float x1, float y1, float z,
                    ID3D10EffectPass* signature) {
    struct Vertex {
        float x, y, z;
        float u, v;
    };
    // With y1 above y0, the strip runs top left, top right, bottom left, bottom right. Clip-space
    // y points up while v grows downwards, so y1 is paired with v = 0.
    const Vertex v[4] = {{x0, y1, z, 0, 0}, {x1, y1, z, 1, 0}, {x0, y0, z, 0, 1}, {x1, y0, z, 1, 1}};
    D3D10_BUFFER_DESC bd{sizeof(v), D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{v, 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()), S_OK);
    D3D10_PASS_DESC pd{};
    ASSERT_EQ((signature ? signature : pass)->GetDesc(&pd), S_OK);
    // TEXCOORD starts at byte 12, after the three 4-byte floats of the position; these offsets
    // must follow Vertex.
    const D3D10_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    com::Ptr<ID3D10InputLayout> il;
    ASSERT_EQ(device->CreateInputLayout(layout, 2, pd.pIAInputSignature, pd.IAInputSignatureSize, il.ReleaseAndGetAddressOf()),
              S_OK);
    const UINT stride = sizeof(Vertex), offset = 0;
    ID3D10Buffer* b = vb.Get();
    device->IASetInputLayout(il.Get());
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    ASSERT_EQ(pass->Apply(0), S_OK);
    device->Draw(4, 0);
}

}  // namespace testing_support
