float Level < string UIName = "Level"; float UIMin = -(1 + 2) * 0.5; float UIMax = 9 / 2; float UIStep = 0.0 / 0.0;
              string UIWidget = "Color"; float3 UIDefault = {1, 2, 3}; uint2 UIPair = uint2(7, 8); float UIBad = 1 +; junk; > = 0.25;
Texture2D Image < string UIName = "Picture"; int Order = ((((2)))); >;
SamplerState Linear;
float4 VS(float3 p : POSITION) : SV_POSITION { return float4(p, 1); }
float4 PS(float4 p : SV_POSITION) : SV_Target { return Image.Sample(Linear, p.xy) * Level; }
technique10 Draw < string Purpose = "fuzz"; > {
    pass P0 < bool Enabled = true; > { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); }
}
