//--------------------------------------------------------------------------------------------------
// Corvane.hlsl: the scene effect of Halvenmere.
//
// "Render"          the torus, lit and textured with the seafloor image.
// "RenderOutlined"  pass 0: the same torus into render target 0, and its glow source into render
//                           target 1 (drawn once, both targets at a time);
//                   pass 1: the blurred glow added over the back buffer with a full-screen quad.
// Neither pass sets a depth-stencil state: the program binds the stencil states that mark the
// torus and keep the glow outside it.
//--------------------------------------------------------------------------------------------------

matrix World;
matrix View;
matrix Projection;

Texture2D txDiffuse;

SamplerState samSeafloor
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Wrap;
    AddressV = Wrap;
};

// The glow is read at pixel centres, one texel per pixel: point sampling is exact and cheapest.
SamplerState samGlow
{
    Filter = MIN_MAG_MIP_POINT;
    AddressU = Clamp;
    AddressV = Clamp;
};

BlendState NoBlending
{
    BlendEnable[0] = FALSE;
    BlendEnable[1] = FALSE;
    RenderTargetWriteMask[0] = 0x0F;
    RenderTargetWriteMask[1] = 0x0F;
};

// Adds the glow by its own alpha: where the blur reached nothing (alpha 0) the frame stays as it is.
BlendState GlowBlending
{
    BlendEnable[0] = TRUE;
    SrcBlend = SRC_ALPHA;
    DestBlend = ONE;
    BlendOp = ADD;
    SrcBlendAlpha = ZERO;
    DestBlendAlpha = ONE;
    BlendOpAlpha = ADD;
    RenderTargetWriteMask[0] = 0x0F;
};

RasterizerState SolidBackFaceCulled
{
    FillMode = Solid;
    CullMode = Back;
    FrontCounterClockwise = FALSE;
};

// The torus's ring radius: every surface point's normal points away from the nearest point of
// the ring, so the normal follows from the position.
static const float RingRadius = 10.0;

static const float3 LightDirection = float3(-0.45, 0.65, -0.62);
static const float3 GlowColour = float3(1.0, 0.62, 0.22);

struct SceneVertex
{
    float3 Pos : POSITION;
    float2 Tex : TEXCOORD0;
};

struct ScenePixel
{
    float4 Pos : SV_POSITION;
    float2 Tex : TEXCOORD0;
    float3 Normal : NORMAL;
    float3 WorldPos : TEXCOORD1;
};

struct SceneTargets
{
    float4 Colour : SV_Target0;
    float4 Glow : SV_Target1;
};

struct QuadVertex
{
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
};

struct QuadPixel
{
    float4 Pos : SV_POSITION;
    float2 Tex : TEXCOORD0;
};

ScenePixel SceneVS(SceneVertex input)
{
    ScenePixel output;
    float4 worldPos = mul(float4(input.Pos, 1.0), World);
    output.Pos = mul(mul(worldPos, View), Projection);
    output.WorldPos = worldPos.xyz;

    float2 ringDirection = normalize(input.Pos.xy + float2(1e-6, 0.0));
    float3 objectNormal = normalize(input.Pos - float3(ringDirection * RingRadius, 0.0));
    output.Normal = mul(objectNormal, (float3x3)World);
    output.Tex = input.Tex;
    return output;
}

float4 ShadeTorus(ScenePixel input)
{
    float3 n = normalize(input.Normal);
    float3 l = normalize(LightDirection);
    float3 toEye = normalize(float3(0.0, 3.0, -50.0) - input.WorldPos);
    float3 h = normalize(l + toEye);

    float3 albedo = txDiffuse.Sample(samSeafloor, input.Tex).rgb;
    float diffuse = saturate(dot(n, l));
    float specular = pow(saturate(dot(n, h)), 48.0) * 0.35;
    float rim = pow(1.0 - saturate(dot(n, toEye)), 3.0) * 0.25;

    float3 colour = albedo * (0.22 + 0.85 * diffuse) + specular + rim * GlowColour;
    return float4(colour, 1.0);
}

float4 RenderPS(ScenePixel input) : SV_Target
{
    return ShadeTorus(input);
}

SceneTargets OutlinedScenePS(ScenePixel input)
{
    SceneTargets output;
    output.Colour = ShadeTorus(input);
    output.Glow = float4(GlowColour, 1.0);
    return output;
}

QuadPixel CompositeVS(QuadVertex input)
{
    QuadPixel output;
    output.Pos = input.Pos;
    output.Tex = input.Tex;
    return output;
}

float4 CompositePS(QuadPixel input) : SV_Target
{
    float4 glow = txDiffuse.Sample(samGlow, input.Tex);
    return float4(glow.rgb, saturate(glow.a));
}

technique10 Render
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, SceneVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, RenderPS()));
        SetBlendState(NoBlending, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetRasterizerState(SolidBackFaceCulled);
    }
}

technique10 RenderOutlined
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, SceneVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, OutlinedScenePS()));
        SetBlendState(NoBlending, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetRasterizerState(SolidBackFaceCulled);
    }

    pass P1
    {
        SetVertexShader(CompileShader(vs_4_0, CompositeVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, CompositePS()));
        SetBlendState(GlowBlending, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetRasterizerState(SolidBackFaceCulled);
    }
}
