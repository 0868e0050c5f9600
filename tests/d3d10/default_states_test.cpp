// Direct3D 10's default state descriptions (platform/d3d10/default_states.h) against the documented
// defaults, field by field: the device's null states and every effect state block start from them,
// so a wrong field here is a wrong frame wherever an effect or a draw leaves that field out.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "platform/d3d10/default_states.h"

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

}  // namespace
}  // namespace d3d10_test
