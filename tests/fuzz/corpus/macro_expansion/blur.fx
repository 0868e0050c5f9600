//--------------------------------------------------------------------------------------------------
// Blur.hlsl: one direction of the separable glow blur.
//
// "FullScreenBlur" draws a full-screen quad; each pixel is the sum of 15 taps of txDiffuse at the
// pixel's texture coordinate plus g_avSampleOffsets[i].xy, each tap scaled by g_avSampleWeights[i].
// The program fills the two arrays for the direction it blurs.
//--------------------------------------------------------------------------------------------------

static const int SampleCount = 15;

float4 g_avSampleOffsets[SampleCount];
float4 g_avSampleWeights[SampleCount];

Texture2D txDiffuse;

// The taps fall on texel centres (the offsets are whole texels of the source), so point
// sampling gives the filtered value exactly and costs least.
SamplerState samPointClamp
{
    Filter = MIN_MAG_MIP_POINT;
    AddressU = Clamp;
    AddressV = Clamp;
};

BlendState NoBlending
{
    BlendEnable[0] = FALSE;
    RenderTargetWriteMask[0] = 0x0F;
};

RasterizerState SolidNoCulling
{
    FillMode = Solid;
    CullMode = None;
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

QuadPixel BlurVS(QuadVertex input)
{
    QuadPixel output;
    output.Pos = input.Pos;
    output.Tex = input.Tex;
    return output;
}

float4 BlurPS(QuadPixel input) : SV_Target
{
    float4 sum = 0.0;
    [unroll]
    for (int i = 0; i < SampleCount; i++)
    {
        sum += txDiffuse.Sample(samPointClamp, input.Tex + g_avSampleOffsets[i].xy) * g_avSampleWeights[i];
    }
    return sum;
}

technique10 FullScreenBlur
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, BlurVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, BlurPS()));
        SetBlendState(NoBlending, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF);
        SetRasterizerState(SolidNoCulling);
    }
}
