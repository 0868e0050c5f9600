sampler S;
sampler S2 : register(s1);
texture Plain;
texture2D Flat;
textureCUBE Sky;
Matrix World;
Vector Tint;
uniform extern struct Light { float4 colour; float scale; } lights[2], sun;
struct { float4 a; } anonymous;
float4 Grid[4][4];
float4 VS(float4 p : POSITION) : SV_POSITION { [Unroll] for (int i = 0; i < 2; ++i) p += lights[i].colour; return mul(p, World); }
float4 PS() : SV_Target { [Branch] if (Tint.x > 0) return Flat.Sample(S, 0); return Sky.Sample(S2, 0); }
technique10 T { pass P { VertexShader = compile vs_4_0 VS(); PixelShader = compile ps_4_0 PS(); } }
