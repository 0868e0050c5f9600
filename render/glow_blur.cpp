// The separable glow blur: two directions of the 15-tap kernel, each a full-screen quad per pass
// of "FullScreenBlur" over the full back-buffer viewport.
#include "render/glow_blur.h"

#include "render/scene_resources.h"
#include "render/swap_chain_targets.h"

namespace {

constexpr float kDeviation = 3.0f;
constexpr float kMultiplier = 1.25f;

void DrawBlurQuad(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC& backBufferDesc) {
    D3D10_VIEWPORT savedViewport;
    UINT savedViewportCount = 1;
    pd3dDevice->RSGetViewports(&savedViewportCount, &savedViewport);

    const D3D10_VIEWPORT viewport = FullBackBufferViewport(backBufferDesc);
    pd3dDevice->RSSetViewports(1, &viewport);

    BindFullScreenQuad(pd3dDevice);

    D3D10_TECHNIQUE_DESC techDesc{};
    g_pBlurTech->GetDesc(&techDesc);
    for (UINT p = 0; p < techDesc.Passes; ++p) {
        g_pBlurTech->GetPassByIndex(p)->Apply(0);
        pd3dDevice->Draw(4, 0);
    }

    pd3dDevice->RSSetViewports(savedViewportCount, &savedViewport);

    // The next direction renders into the texture this one read, and the composite reads it back.
    ID3D10ShaderResourceView* const noViews[4] = {};
    pd3dDevice->PSSetShaderResources(0, 4, noViews);
}

void BlurDirection(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC& backBufferDesc, const D3DXVECTOR4* sampleOffsets,
                   const D3DXVECTOR4* sampleWeights, ID3D10RenderTargetView* pTarget, ID3D10ShaderResourceView* pSource) {
    g_pSampleOffsetsVar->SetFloatVectorArray(&sampleOffsets[0].x, 0, BLUR_SAMPLE_COUNT);
    g_pSampleWeightsVar->SetFloatVectorArray(&sampleWeights[0].x, 0, BLUR_SAMPLE_COUNT);
    pd3dDevice->OMSetRenderTargets(1, &pTarget, nullptr);
    g_pBlurTextureVar->SetResource(pSource);
    DrawBlurQuad(pd3dDevice, backBufferDesc);
}

}  // namespace

bool BuildGlowKernel(UINT size, D3DXVECTOR4 sampleOffsets[BLUR_SAMPLE_COUNT], D3DXVECTOR4 sampleWeights[BLUR_SAMPLE_COUNT]) {
    const UINT half = size >> 1;
    if (half == 0) return false;
    BuildBlurKernel(half, sampleOffsets, sampleWeights, kDeviation, kMultiplier);
    return true;
}

HRESULT RenderGlowBlur(ID3D10Device* pd3dDevice) {
    const DXGI_SURFACE_DESC backBufferDesc = *CurrentBackBufferDesc();
    D3DXVECTOR4 sampleOffsets[BLUR_SAMPLE_COUNT];
    D3DXVECTOR4 sampleWeights[BLUR_SAMPLE_COUNT];
    D3DXVECTOR4 verticalOffsets[BLUR_SAMPLE_COUNT];
    D3DXVECTOR4 verticalWeights[BLUR_SAMPLE_COUNT];

    // A dimension of one pixel halves to zero, which has no kernel step: the glow then stays
    // unblurred rather than being sampled at infinite offsets.
    if (!BuildGlowKernel(backBufferDesc.Width, sampleOffsets, sampleWeights) ||
        !BuildGlowKernel(backBufferDesc.Height, verticalOffsets, verticalWeights)) {
        return S_OK;
    }

    for (D3DXVECTOR4& offset : sampleOffsets) offset = {offset.x, 0.0f, 0.0f, 0.0f};
    BlurDirection(pd3dDevice, backBufferDesc, sampleOffsets, sampleWeights, g_pBlurRTV, g_pGlowSRV);

    for (UINT i = 0; i < BLUR_SAMPLE_COUNT; ++i) {
        sampleOffsets[i] = {0.0f, verticalOffsets[i].x, 0.0f, 0.0f};
        sampleWeights[i] = verticalWeights[i];
    }
    BlurDirection(pd3dDevice, backBufferDesc, sampleOffsets, sampleWeights, g_pGlowRTV, g_pBlurSRV);

    return S_OK;
}
