// Direct3D 10's default state descriptions, the one copy: the device's null states (what a draw
// uses with no state object bound), the effect layer's state blocks (the fields an effect leaves
// out) and the tests read these. Constants, so the device's translated null states can be made
// from them during static initialisation in any order. GL-free.
#pragma once

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

inline constexpr D3D10_BLEND_DESC kDefaultBlendDesc = {
    /*AlphaToCoverageEnable=*/FALSE,
    /*BlendEnable=*/{FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE},
    /*SrcBlend=*/D3D10_BLEND_ONE,
    /*DestBlend=*/D3D10_BLEND_ZERO,
    /*BlendOp=*/D3D10_BLEND_OP_ADD,
    /*SrcBlendAlpha=*/D3D10_BLEND_ONE,
    /*DestBlendAlpha=*/D3D10_BLEND_ZERO,
    /*BlendOpAlpha=*/D3D10_BLEND_OP_ADD,
    /*RenderTargetWriteMask=*/{D3D10_COLOR_WRITE_ENABLE_ALL, D3D10_COLOR_WRITE_ENABLE_ALL, D3D10_COLOR_WRITE_ENABLE_ALL,
                               D3D10_COLOR_WRITE_ENABLE_ALL, D3D10_COLOR_WRITE_ENABLE_ALL, D3D10_COLOR_WRITE_ENABLE_ALL,
                               D3D10_COLOR_WRITE_ENABLE_ALL, D3D10_COLOR_WRITE_ENABLE_ALL},
};

inline constexpr D3D10_DEPTH_STENCILOP_DESC kDefaultStencilOpDesc = {
    /*StencilFailOp=*/D3D10_STENCIL_OP_KEEP,
    /*StencilDepthFailOp=*/D3D10_STENCIL_OP_KEEP,
    /*StencilPassOp=*/D3D10_STENCIL_OP_KEEP,
    /*StencilFunc=*/D3D10_COMPARISON_ALWAYS,
};

inline constexpr D3D10_DEPTH_STENCIL_DESC kDefaultDepthStencilDesc = {
    /*DepthEnable=*/TRUE,
    /*DepthWriteMask=*/D3D10_DEPTH_WRITE_MASK_ALL,
    /*DepthFunc=*/D3D10_COMPARISON_LESS,
    /*StencilEnable=*/FALSE,
    /*StencilReadMask=*/D3D10_DEFAULT_STENCIL_READ_MASK,
    /*StencilWriteMask=*/D3D10_DEFAULT_STENCIL_WRITE_MASK,
    /*FrontFace=*/kDefaultStencilOpDesc,
    /*BackFace=*/kDefaultStencilOpDesc,
};

inline constexpr D3D10_RASTERIZER_DESC kDefaultRasterizerDesc = {
    /*FillMode=*/D3D10_FILL_SOLID,
    /*CullMode=*/D3D10_CULL_BACK,
    /*FrontCounterClockwise=*/FALSE,
    /*DepthBias=*/0,
    /*DepthBiasClamp=*/0.0f,
    /*SlopeScaledDepthBias=*/0.0f,
    /*DepthClipEnable=*/TRUE,
    /*ScissorEnable=*/FALSE,
    /*MultisampleEnable=*/FALSE,
    /*AntialiasedLineEnable=*/FALSE,
};

// MaxAnisotropy counts only for the anisotropic filters; with the default filter a sampler made
// from this samples as one with MaxAnisotropy 1 would.
inline constexpr D3D10_SAMPLER_DESC kDefaultSamplerDesc = {
    /*Filter=*/D3D10_FILTER_MIN_MAG_MIP_LINEAR,
    /*AddressU=*/D3D10_TEXTURE_ADDRESS_CLAMP,
    /*AddressV=*/D3D10_TEXTURE_ADDRESS_CLAMP,
    /*AddressW=*/D3D10_TEXTURE_ADDRESS_CLAMP,
    /*MipLODBias=*/0.0f,
    /*MaxAnisotropy=*/16,
    /*ComparisonFunc=*/D3D10_COMPARISON_NEVER,
    /*BorderColor=*/{0.0f, 0.0f, 0.0f, 0.0f},
    /*MinLOD=*/-D3D10_FLOAT32_MAX,
    /*MaxLOD=*/D3D10_FLOAT32_MAX,
};

}  // namespace d3d10
