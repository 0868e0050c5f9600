// State values as constant expressions, a default-valued uniform parameter, C's unsigned int.
BlendState B { RenderTargetWriteMask[0] = ((1 << 0) << 3) | ~(-2) & 0xF ^ 2 % 3; BlendEnable[0] = -(-(1)); };
DepthStencilState D { StencilReadMask = 0xFF >> 4 * 1 + 2 - 2; StencilWriteMask = (7 / 2) * 2; };
float4 PS(uniform float s = 0.5, uniform unsigned int n = 2) : SV_Target { return s * n; }
technique10 T { pass P { SetPixelShader(CompileShader(ps_4_0, PS())); SetBlendState(B, float4(0, 0, 0, 0), 0xFFFFFFFF); } }
