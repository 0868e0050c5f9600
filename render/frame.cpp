// The frame: clears, the torus drawn once into the back buffer and the glow target while the
// stencil marks its pixels, the blur, the composite outside the silhouette, and the overlay.
#include "render/frame.h"

#include "render/glow_blur.h"
#include "render/overlay.h"
#include "render/scene_resources.h"
#include "render/swap_chain_targets.h"

namespace {

// The frame runs as a fixed chain of passes: the torus draw fills the glow target and the stencil,
// the blur rewrites the glow target, and the composite reads both, so the passes cannot be
// reordered. The observer pair is file-wide state that StageDone reads between passes.
FrameStageObserver g_stageObserver = nullptr;
void* g_stageObserverContext = nullptr;

void StageDone(FrameStage stage) {
    if (g_stageObserver != nullptr) g_stageObserver(stage, g_stageObserverContext);
}

}  // namespace

// Holds one observer at a time, and a later call replaces it. The context must stay alive until it
// is cleared; CheckFrame passes a local and resets to null straight after the draw.
void ObserveFrameStages(FrameStageObserver observer, void* context) {
    g_stageObserver = observer;
    g_stageObserverContext = context;
}

void OnFrameDraw(ID3D10Device* pd3dDevice, double, float, void*) {
    // Alpha 0 matters in the glow target: the composite scales glow by its alpha, so texels no
    // torus colour reached add nothing despite their blue.
    static constexpr float kClearColour[4] = {0.0f, 0.0f, 1.0f, 0.0f};

    g_pWorldMatrixVar->SetMatrix(g_WorldMatrix);
    pd3dDevice->IASetInputLayout(g_pSceneLayout);
    pd3dDevice->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    // The OMGet calls add a reference to what they return, hence the releases at the end.
    ID3D10DepthStencilState* pSavedDepthStencilState = nullptr;
    UINT savedStencilRef = 0;
    pd3dDevice->OMGetDepthStencilState(&pSavedDepthStencilState, &savedStencilRef);
    ID3D10RenderTargetView* pSavedRTV = nullptr;
    pd3dDevice->OMGetRenderTargets(1, &pSavedRTV, nullptr);

    pd3dDevice->ClearRenderTargetView(pSavedRTV, kClearColour);
    pd3dDevice->ClearRenderTargetView(g_pGlowRTV, kClearColour);
    pd3dDevice->ClearRenderTargetView(g_pBlurRTV, kClearColour);
    pd3dDevice->ClearDepthStencilView(g_pSceneDSV, D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);

    // Scene colour and glow source leave the same draw through two render targets.
    pd3dDevice->OMSetDepthStencilState(g_pMarkStencilState, 0);
    ID3D10RenderTargetView* const sceneTargets[2] = {pSavedRTV, g_pGlowRTV};
    pd3dDevice->OMSetRenderTargets(2, sceneTargets, g_pSceneDSV);
    g_pSceneTextureVar->SetResource(g_pSeafloorView);
    g_pOutlinedTech->GetPassByIndex(0)->Apply(0);
    g_pTorusMesh->DrawSubset(0);
    StageDone(FrameStage::SceneDrawn);

    pd3dDevice->OMSetDepthStencilState(g_pNoDepthStencilState, 0);
    RenderGlowBlur(pd3dDevice);
    StageDone(FrameStage::GlowBlurred);

    // The composite reaches only pixels the torus left at stencil 0.
    pd3dDevice->OMSetDepthStencilState(g_pOutsideStencilState, 0);
    const DXGI_SURFACE_DESC backBufferDesc = *CurrentBackBufferDesc();
    // The blur leaves the glow target bound for output; it must be replaced before the same
    // texture is read as input.
    pd3dDevice->OMSetRenderTargets(1, &pSavedRTV, g_pSceneDSV);
    g_pSceneTextureVar->SetResource(g_pGlowSRV);

    // The count goes in as the array's capacity, so at most one viewport is saved.
    UINT savedViewportCount = 1;
    D3D10_VIEWPORT savedViewport;
    pd3dDevice->RSGetViewports(&savedViewportCount, &savedViewport);
    const D3D10_VIEWPORT compositeViewport = FullBackBufferViewport(backBufferDesc);
    pd3dDevice->RSSetViewports(1, &compositeViewport);

    BindFullScreenQuad(pd3dDevice);
    g_pOutlinedTech->GetPassByIndex(1)->Apply(0);
    pd3dDevice->Draw(4, 0);

    pd3dDevice->RSSetViewports(savedViewportCount, &savedViewport);
    // Unbinds the glow texture, which the next frame's torus pass renders into again.
    ID3D10ShaderResourceView* const noViews[4] = {};
    pd3dDevice->PSSetShaderResources(0, 4, noViews);
    pd3dDevice->OMSetDepthStencilState(pSavedDepthStencilState, savedStencilRef);
    pd3dDevice->OMSetRenderTargets(1, &pSavedRTV, g_pSceneDSV);
    SAFE_RELEASE(pSavedDepthStencilState);
    SAFE_RELEASE(pSavedRTV);
    StageDone(FrameStage::Composited);

    RenderOverlay();
}
