// The blend state text is drawn with: colour mixed by the glyph's alpha, and the target's alpha
// set to 0 wherever a glyph quad lands. The font's own immediate drawing, the framework's text
// helper and its GUI resources all use this one description.
#pragma once

#include "platform/d3d10/d3d10.h"

namespace d3dx10 {

inline D3D10_BLEND_DESC TextBlendDesc() {
    D3D10_BLEND_DESC desc{};
    desc.AlphaToCoverageEnable = FALSE;
    desc.BlendEnable[0] = TRUE;
    desc.SrcBlend = D3D10_BLEND_SRC_ALPHA;
    desc.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
    desc.BlendOp = D3D10_BLEND_OP_ADD;
    desc.SrcBlendAlpha = D3D10_BLEND_ZERO;
    desc.DestBlendAlpha = D3D10_BLEND_ZERO;
    desc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    desc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    return desc;
}

}  // namespace d3dx10
