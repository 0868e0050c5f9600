#line 1 "particles.fx"
cbuffer PerFrame { float4x4 ViewProj; float Time; };
struct Particle { float4 pos : SV_POSITION; float age : AGE; };
struct Quad { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; float age : AGE; };
Particle VS(float4 pos : POSITION, float age : AGE) { Particle p; p.pos = pos; p.age = age + Time; return p; }
[MaxVertexCount(1)]
void StreamGS(point Particle i[1], inout PointStream<Particle> s) { s.Append(i[0]); }
[maxvertexcount(4)]
void DrawGS(point Particle i[1], inout TriangleStream<Quad> s) {
#line 40 "quad.fxh"
    Quad q; q.pos = mul(i[0].pos, ViewProj); q.uv = 0; q.age = i[0].age; s.Append(q); s.RestartStrip();
}
float4 PS(Quad q) : SV_Target { return q.age; }
GeometryShader gsStream = ConstructGSWithSO(CompileShader(gs_4_0, StreamGS()), "SV_POSITION.xyzw; 1:AGE.x; $SKIP.yzw");
GeometryShader vsStream = ConstructGSWithSO(compile vs_4_0 VS(), "SV_POSITION.xyz");
technique10 Particles {
    pass Advance { SetVertexShader(CompileShader(vs_4_0, VS())); SetGeometryShader(gsStream); SetPixelShader(NULL); }
    pass Draw { VertexShader = compile vs_4_0 VS(); GeometryShader = compile gs_4_0 DrawGS(); PixelShader = compile ps_4_0 PS(); }
    pass Capture { SetVertexShader(CompileShader(vs_4_0, VS())); SetGeometryShader(vsStream); }
}
