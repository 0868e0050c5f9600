// Direct3D 10's default state descriptions (platform/d3d10/default_states.h) against the documented
// defaults, field by field: the device's null states and every effect state block start from them,
// so a wrong field here is a wrong frame wherever an effect or a draw leaves that field out. And the
// null states draw as state objects made from the table do.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "platform/d3d10/default_states.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

struct Field {
    std::string name;
    double actual;
    double documented;
};

// The documented values are written as the documentation gives them (FLT_MAX, 0xFF, 16), not
// taken from the table's own constants.
std::vector<Field> DefaultFields() {
    using namespace d3d10;
    const D3D10_BLEND_DESC& b = kDefaultBlendDesc;
    const D3D10_DEPTH_STENCIL_DESC& ds = kDefaultDepthStencilDesc;
    const D3D10_RASTERIZER_DESC& r = kDefaultRasterizerDesc;
    const D3D10_SAMPLER_DESC& s = kDefaultSamplerDesc;
    std::vector<Field> f = {
        {"Blend.AlphaToCoverageEnable", double(b.AlphaToCoverageEnable), 0},
        {"Blend.SrcBlend", double(b.SrcBlend), D3D10_BLEND_ONE},
        {"Blend.DestBlend", double(b.DestBlend), D3D10_BLEND_ZERO},
        {"Blend.BlendOp", double(b.BlendOp), D3D10_BLEND_OP_ADD},
        {"Blend.SrcBlendAlpha", double(b.SrcBlendAlpha), D3D10_BLEND_ONE},
        {"Blend.DestBlendAlpha", double(b.DestBlendAlpha), D3D10_BLEND_ZERO},
        {"Blend.BlendOpAlpha", double(b.BlendOpAlpha), D3D10_BLEND_OP_ADD},
        {"DepthStencil.DepthEnable", double(ds.DepthEnable), 1},
        {"DepthStencil.DepthWriteMask", double(ds.DepthWriteMask), D3D10_DEPTH_WRITE_MASK_ALL},
        {"DepthStencil.DepthFunc", double(ds.DepthFunc), D3D10_COMPARISON_LESS},
        {"DepthStencil.StencilEnable", double(ds.StencilEnable), 0},
        {"DepthStencil.StencilReadMask", double(ds.StencilReadMask), 0xFF},
        {"DepthStencil.StencilWriteMask", double(ds.StencilWriteMask), 0xFF},
        {"Rasterizer.FillMode", double(r.FillMode), D3D10_FILL_SOLID},
        {"Rasterizer.CullMode", double(r.CullMode), D3D10_CULL_BACK},
        {"Rasterizer.FrontCounterClockwise", double(r.FrontCounterClockwise), 0},
        {"Rasterizer.DepthBias", double(r.DepthBias), 0},
        {"Rasterizer.DepthBiasClamp", double(r.DepthBiasClamp), 0},
        {"Rasterizer.SlopeScaledDepthBias", double(r.SlopeScaledDepthBias), 0},
        {"Rasterizer.DepthClipEnable", double(r.DepthClipEnable), 1},
        {"Rasterizer.ScissorEnable", double(r.ScissorEnable), 0},
        {"Rasterizer.MultisampleEnable", double(r.MultisampleEnable), 0},
        {"Rasterizer.AntialiasedLineEnable", double(r.AntialiasedLineEnable), 0},
        {"Sampler.Filter", double(s.Filter), D3D10_FILTER_MIN_MAG_MIP_LINEAR},
        {"Sampler.AddressU", double(s.AddressU), D3D10_TEXTURE_ADDRESS_CLAMP},
        {"Sampler.AddressV", double(s.AddressV), D3D10_TEXTURE_ADDRESS_CLAMP},
        {"Sampler.AddressW", double(s.AddressW), D3D10_TEXTURE_ADDRESS_CLAMP},
        {"Sampler.MipLODBias", double(s.MipLODBias), 0},
        {"Sampler.MaxAnisotropy", double(s.MaxAnisotropy), 16},
        {"Sampler.ComparisonFunc", double(s.ComparisonFunc), D3D10_COMPARISON_NEVER},
        {"Sampler.MinLOD", double(s.MinLOD), -FLT_MAX},
        {"Sampler.MaxLOD", double(s.MaxLOD), FLT_MAX},
    };
    for (int i = 0; i < 8; ++i) {
        const std::string at = "[" + std::to_string(i) + "]";
        f.push_back({"Blend.BlendEnable" + at, double(b.BlendEnable[i]), 0});
        f.push_back({"Blend.RenderTargetWriteMask" + at, double(b.RenderTargetWriteMask[i]), 0xF});
    }
    for (int i = 0; i < 4; ++i) f.push_back({"Sampler.BorderColor[" + std::to_string(i) + "]", double(s.BorderColor[i]), 0});
    for (const auto& [face, op] : {std::pair{"FrontFace", ds.FrontFace}, std::pair{"BackFace", ds.BackFace}}) {
        const std::string p = std::string("DepthStencil.") + face + ".";
        f.push_back({p + "StencilFailOp", double(op.StencilFailOp), D3D10_STENCIL_OP_KEEP});
        f.push_back({p + "StencilDepthFailOp", double(op.StencilDepthFailOp), D3D10_STENCIL_OP_KEEP});
        f.push_back({p + "StencilPassOp", double(op.StencilPassOp), D3D10_STENCIL_OP_KEEP});
        f.push_back({p + "StencilFunc", double(op.StencilFunc), D3D10_COMPARISON_ALWAYS});
    }
    return f;
}

TEST(DefaultStates, EveryFieldIsTheDocumentedDefault) {
    const std::vector<Field> fields = DefaultFields();
    // Every member of the four descriptions, arrays element by element: blend 1 + 8 + 6 + 8,
    // depth-stencil 6 + 2 faces of 4, rasterizer 10, sampler 9 + 4.
    EXPECT_EQ(fields.size(), 23u + 14u + 10u + 13u);
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.documented) << f.name;
}

class NullStatesTest : public DeviceTest {};

// One scene with nothing bound for blend, depth-stencil, rasterizer and sampler, then with objects
// made from the table: a texture magnified with the sampler's filter, a quad behind another (depth
// test and writes), a back-facing quad in front of both (culling). Colour and depth must agree.
TEST_F(NullStatesTest, DrawAsStateObjectsMadeFromTheDefaultDescriptions) {
    Target ds = MakeTarget(device, 64, 64, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    ASSERT_TRUE(ds.dsv);
    DrawKit kit;
    kit.Init(device, TexturePS());
    const std::uint32_t texels[4] = {Pack(255, 0, 0, 255), Pack(0, 255, 0, 128), Pack(0, 0, 255, 255), Pack(255, 255, 255, 0)};
    D3D10_TEXTURE2D_DESC td{2, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    D3D10_SUBRESOURCE_DATA init{texels, 8, 0};
    com::Ptr<ID3D10Texture2D> texture;
    com::Ptr<ID3D10ShaderResourceView> srv;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, &init, texture.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(texture.Get(), nullptr, srv.ReleaseAndGetAddressOf()));
    ID3D10ShaderResourceView* view = srv.Get();
    device->PSSetShaderResources(0, 1, &view);

    com::Ptr<ID3D10BlendState> blend;
    com::Ptr<ID3D10DepthStencilState> depthStencil;
    com::Ptr<ID3D10RasterizerState> rasterizer;
    com::Ptr<ID3D10SamplerState> sampler;
    ASSERT_EQ(S_OK, device->CreateBlendState(&d3d10::kDefaultBlendDesc, blend.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&d3d10::kDefaultDepthStencilDesc, depthStencil.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateRasterizerState(&d3d10::kDefaultRasterizerDesc, rasterizer.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateSamplerState(&d3d10::kDefaultSamplerDesc, sampler.ReleaseAndGetAddressOf()));

    const auto scene = [&](bool objects, Image& colour, Image& depth) {
        const float blendFactor[4] = {0, 0, 0, 0};
        device->OMSetBlendState(objects ? blend.Get() : nullptr, blendFactor, 0xffffffffu);
        device->OMSetDepthStencilState(objects ? depthStencil.Get() : nullptr, 0);
        device->RSSetState(objects ? rasterizer.Get() : nullptr);
        ID3D10SamplerState* s = objects ? sampler.Get() : nullptr;
        device->PSSetSamplers(0, 1, &s);
        ID3D10RenderTargetView* rtv = t().backBufferRTV.Get();
        device->OMSetRenderTargets(1, &rtv, ds.dsv.Get());
        const float grey[4] = {0.25f, 0.25f, 0.25f, 0.5f};
        device->ClearRenderTargetView(rtv, grey);
        device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);
        kit.Draw(device, Quad(-1, -1, 0.5f, 0.5f, 0.5f));
        kit.Draw(device, Quad(-0.5f, -0.5f, 1, 1, 0.7f));
        std::vector<Vertex> back = Quad(-1, 0, 0, 1, 0.1f);
        std::swap(back[0], back[1]);
        std::swap(back[2], back[3]);
        kit.Draw(device, back);
        colour = Read(device, t().backBuffer.Get());
        depth = Read(device, ds.texture.Get());
    };
    Image nullColour, nullDepth, tableColour, tableDepth;
    scene(false, nullColour, nullDepth);
    scene(true, tableColour, tableDepth);
    EXPECT_TRUE(nullColour.data == tableColour.data);
    EXPECT_TRUE(nullDepth.data == tableDepth.data);
    // The scene shows what it tests: the nearer quad wins the overlap, the back face is culled, and
    // the magnified texture is filtered between its texels.
    EXPECT_NEAR(static_cast<float>(Rgba(nullDepth, 32, 32) & 0xffffff) / 16777215.0f, 0.5f, 1e-5f);
    EXPECT_EQ(Rgba(nullDepth, 4, 4) & 0xffffff, 0xffffffu);
    const std::uint8_t* mid = nullColour.At(8, 40);
    EXPECT_TRUE(mid[0] > 0 && mid[0] < 255 && mid[2] > 0 && mid[2] < 255) << int(mid[0]) << " " << int(mid[2]);
}

}  // namespace
}  // namespace d3d10_test
