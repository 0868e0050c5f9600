// Shaders from blobs: failures (malformed blob, wrong stage, GLSL that does not compile) and
// constant buffers and textures reaching the right slots of each stage.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

class ShaderTest : public DeviceTest {};

TEST_F(ShaderTest, BadBlobsFailWithInvalidArg) {
    const auto vs = PassThroughVS();
    const auto ps = ColorPS();
    const auto broken = Blob(d3d10::ShaderStage::Pixel, "#version 450\nvoid main() { undefined_thing(); }\n");
    com::Ptr<ID3D10VertexShader> v;
    com::Ptr<ID3D10PixelShader> p;
    EXPECT_EQ(E_INVALIDARG, device->CreateVertexShader(ps.data(), ps.size(), v.ReleaseAndGetAddressOf())) << "a pixel blob";
    EXPECT_EQ(E_INVALIDARG, device->CreatePixelShader(vs.data(), vs.size(), p.ReleaseAndGetAddressOf())) << "a vertex blob";
    EXPECT_EQ(E_INVALIDARG, device->CreatePixelShader(ps.data(), 7, p.ReleaseAndGetAddressOf())) << "truncated";
    EXPECT_EQ(E_INVALIDARG, device->CreatePixelShader(broken.data(), broken.size(), p.ReleaseAndGetAddressOf())) << "GLSL error";
    EXPECT_FALSE(p);
    EXPECT_EQ(S_OK, device->CreatePixelShader(ps.data(), ps.size(), p.ReleaseAndGetAddressOf()));
}

TEST_F(ShaderTest, ConstantBuffersAndTexturesBindPerStageAndSlot) {
    // The vertex stage reads its colour from b2 and a texture t3 / s1; the pixel stage adds b0.
    const std::string vsGlsl = "#version 450\n"
                               "layout(location = 0) in vec4 pos;\n"
                               "layout(std140, binding = " + std::to_string(d3d10::UniformBinding(d3d10::ShaderStage::Vertex, 2)) +
                               ") uniform V { vec4 vcolor; };\n"
                               "layout(binding = " + std::to_string(d3d10::TextureUnit(d3d10::ShaderStage::Vertex, 0)) +
                               ") uniform sampler2D vtex;\n"
                               "layout(location = 0) out vec4 c;\n"
                               "out gl_PerVertex { vec4 gl_Position; };\n"
                               "void main() { gl_Position = pos; c = vcolor + textureLod(vtex, vec2(0.5), 0.0); }\n";
    const auto vs = Blob(d3d10::ShaderStage::Vertex, vsGlsl, {Element("POSITION", 0, 0, 4)}, {{"V", 2, 16}},
                         {{d3d10::TextureUnit(d3d10::ShaderStage::Vertex, 0), 3, 1}}, {Element("COLOR", 0, 0, 4)});
    const std::string psGlsl = "#version 450\n"
                               "layout(location = GLOWAPP_IN_0) in vec4 c;\n"
                               "layout(std140, binding = " + std::to_string(d3d10::UniformBinding(d3d10::ShaderStage::Pixel, 0)) +
                               ") uniform P { vec4 pcolor; };\n"
                               "layout(location = 0) out vec4 o;\n"
                               "void main() { o = c + pcolor; }\n";
    const auto ps = Blob(d3d10::ShaderStage::Pixel, psGlsl, {Element("COLOR", 0, 0, 4)}, {{"P", 0, 16}});
    com::Ptr<ID3D10VertexShader> v;
    com::Ptr<ID3D10PixelShader> p;
    ASSERT_EQ(S_OK, device->CreateVertexShader(vs.data(), vs.size(), v.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreatePixelShader(ps.data(), ps.size(), p.ReleaseAndGetAddressOf()));

    auto constant = [&](float r, float g, float b) {
        const float data[4] = {r, g, b, 0.0f};
        D3D10_BUFFER_DESC d{16, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0};
        D3D10_SUBRESOURCE_DATA init{data, 0, 0};
        com::Ptr<ID3D10Buffer> buffer;
        EXPECT_EQ(S_OK, device->CreateBuffer(&d, &init, buffer.ReleaseAndGetAddressOf()));
        return buffer;
    };
    com::Ptr<ID3D10Buffer> vcb = constant(0.25f, 0, 0), pcb = constant(0, 0, 0.5f), decoy = constant(1, 1, 1);
    ID3D10Buffer* decoys[3] = {decoy.Get(), decoy.Get(), vcb.Get()};
    device->VSSetConstantBuffers(0, 3, decoys);  // only b2 is read by the vertex stage
    ID3D10Buffer* pb = pcb.Get();
    device->PSSetConstantBuffers(0, 1, &pb);
    ID3D10Buffer* pdecoy = decoy.Get();
    device->PSSetConstantBuffers(2, 1, &pdecoy);

    const std::uint8_t green[4] = {0, 128, 0, 255};
    D3D10_TEXTURE2D_DESC td{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    D3D10_SUBRESOURCE_DATA tinit{green, 4, 0};
    com::Ptr<ID3D10Texture2D> tex;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, &tinit, tex.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10ShaderResourceView> srv;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(tex.Get(), nullptr, srv.ReleaseAndGetAddressOf()));
    ID3D10ShaderResourceView* view = srv.Get();
    device->VSSetShaderResources(3, 1, &view);

    const D3D10_INPUT_ELEMENT_DESC el{"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0};
    com::Ptr<ID3D10InputLayout> layout;
    ASSERT_EQ(S_OK, device->CreateInputLayout(&el, 1, vs.data(), vs.size(), layout.ReleaseAndGetAddressOf()));
    device->IASetInputLayout(layout.Get());
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->VSSetShader(v.Get());
    device->PSSetShader(p.Get());
    const std::vector<Vertex> q = Quad(-1, -1, 1, 1);
    D3D10_BUFFER_DESC bd{static_cast<UINT>(q.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{q.data(), 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
    ID3D10Buffer* b = vb.Get();
    const UINT stride = sizeof(Vertex), offset = 0;
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    device->Draw(4, 0);
    const Image image = Read(device, t().backBuffer.Get());
    EXPECT_NEAR(64, image.At(9, 9)[0], 1);
    EXPECT_NEAR(128, image.At(9, 9)[1], 1);
    EXPECT_NEAR(128, image.At(9, 9)[2], 1);

    // Swapping the buffer in b2 between draws takes effect.
    ID3D10Buffer* swapped[1] = {pcb.Get()};
    device->VSSetConstantBuffers(2, 1, swapped);
    device->Draw(4, 0);
    EXPECT_NEAR(0, Read(device, t().backBuffer.Get()).At(9, 9)[0], 1);

    ID3D10Buffer* got[3] = {};
    device->VSGetConstantBuffers(0, 3, got);
    EXPECT_EQ(decoy.Get(), got[0]);
    EXPECT_EQ(pcb.Get(), got[2]);
    for (ID3D10Buffer* g : got) g->Release();
}

TEST_F(ShaderTest, UnboundConstantBuffersAndTexturesReadZeros) {
    DrawKit kit;
    kit.Init(device, ColorPS());
    device->PSSetConstantBuffers(0, 1, nullptr);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), grey);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(0u, Rgba(Read(device, t().backBuffer.Get()), 30, 30));

    kit.Init(device, TexturePS());
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(0u, Rgba(Read(device, t().backBuffer.Get()), 30, 30) & 0xffffffu) << "colour channels of a missing texture";
}

}  // namespace
}  // namespace d3d10_test
