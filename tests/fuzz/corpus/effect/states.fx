#line 1 "states.fx"
float4 Tint = float4(0.5, -1, 2e1, 0x10);
cbuffer PerFrame : register(b1) { float4 Light; int Mode = 7; }
Texture2D<float4> tx;
SamplerState s { Filter = ANISOTROPIC; AddressU = BORDER; BorderColor = float4(1, 0, 0, 1); MaxAnisotropy = 4; };
BlendState B { BlendEnable[1] = TRUE; SrcBlend = INV_DEST_COLOR; RenderTargetWriteMask[1] = 0x3; };
DepthStencilState D { StencilEnable = TRUE; FrontFaceStencilPass = INCR_SAT; BackFaceStencilFunc = NEVER; };
RasterizerState R { FillMode = WIREFRAME; CullMode = None; DepthBias = -2; };
float4 VS(float4 p : POSITION) : SV_POSITION { return p * Tint; }
VertexShader v = CompileShader(vs_4_0, VS());
technique10 T <int x = 1;> { pass P0 <string n = "p";> { SetVertexShader(v); SetGeometryShader(NULL);
  SetBlendState(B, float4(0, 0, 0, 0), 0xFFFFFFFF); SetDepthStencilState(D, 1); SetRasterizerState(R); } }
