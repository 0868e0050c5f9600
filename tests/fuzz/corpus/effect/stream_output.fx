struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct S { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float Extra : TEXCOORD1; };
V VS(V v) { return v; }
[maxvertexcount(1)]
void GS(point V p[1], inout PointStream<S> s) {
    S o; o.Pos = float4(p[0].Pos, 1); o.Tex = p[0].Tex * 0.5 + 0.25; o.Extra = 7; s.Append(o);
}
GeometryShader gsStream = ConstructGSWithSO(CompileShader(gs_4_0, GS()), "POSITION.xyzw; TEXCOORD0.xy");
struct D { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct DO { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
DO DrawVS(D d) { DO o; o.Pos = d.Pos; o.Tex = d.Tex; return o; }
float4 DrawPS(DO i) : SV_Target { return float4(0.25, 0.75, 0, 1); }
technique10 T {
    pass Stream {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(gsStream);
        SetPixelShader(NULL);
    }
    pass Draw {
        SetVertexShader(CompileShader(vs_4_0, DrawVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, DrawPS()));
    }
}

struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct VO { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
VO VS(V v) { VO o; o.Pos = float4(v.Pos * 2, 1); o.Tex = v.Tex + 1; return o; }
technique10 T { pass P {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(ConstructGSWithSO(CompileShader(vs_4_0, VS()), "TEXCOORD0.xy; $SKIP.x; POSITION.xyz"));
    SetPixelShader(NULL);
} }
