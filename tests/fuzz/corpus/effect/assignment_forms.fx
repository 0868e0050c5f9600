BlendState B { BlendEnable[0] = TRUE; SrcBlend = BLEND_FACTOR; };
DepthStencilState D { DepthEnable = FALSE; };
RasterizerState R { CullMode = NONE; };
struct V { float4 p : POSITION; };
float4 VS(V v) : SV_POSITION { return v.p; }
float4 PS(float4 p : SV_POSITION, uniform bool red, uniform float3 tint) : SV_Target { return red ? 1 : float4(tint, 1); }
VertexShader vsMain = compile vs_4_0 VS();
PixelShader psRed = CompileShader(ps_4_0, PS(true, float3(1, 0, 0)));
technique10 T {
    pass A {
        VertexShader = vsMain; GeometryShader = NULL; PixelShader = psRed;
        BlendState = B; AB_BlendFactor = float4(0.5, 0.25, 0, 1); AB_SampleMask = 0xFFFFFFFF;
        DepthStencilState = D; DS_StencilRef = 3; RasterizerState = R;
    }
    pass S { SetVertexShader(vsMain); SetPixelShader(compile ps_4_0 PS(false, float3(0, 1, 0))); }
}
