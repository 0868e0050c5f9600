// The fields of the state blocks (BlendState, DepthStencilState, RasterizerState, SamplerState):
// names and enumerators matched without regard to case, values range-checked into the Direct3D 10
// descriptions. Left out: the effect-9 field names other than a sampler's ignored `Texture`.
#pragma once

#include <string_view>
#include <vector>

#include "platform/d3d10/d3d10.h"
#include "platform/d3dx10/effect/front/fx_tokenizer.h"

namespace d3dx10::fx {

// The right-hand side of a state assignment: one name, or numbers (a literal, float4(...), {...}).
struct Value {
    std::string_view name;
    std::vector<double> numbers;
};

// Each sets field `f` (index `i`, -1 when none was written) from `v`; a problem is reported at
// the field's token `at` or the value's token `vt`.
void BlendField(Diagnostics& diag, D3D10_BLEND_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                const Token& vt);
void DepthStencilField(Diagnostics& diag, D3D10_DEPTH_STENCIL_DESC& d, std::string_view f, int i, const Value& v,
                       const Token& at, const Token& vt);
void RasterizerField(Diagnostics& diag, D3D10_RASTERIZER_DESC& d, std::string_view f, int i, const Value& v,
                     const Token& at, const Token& vt);
void SamplerField(Diagnostics& diag, D3D10_SAMPLER_DESC& d, std::string_view f, int i, const Value& v,
                  const Token& at, const Token& vt);

}  // namespace d3dx10::fx
