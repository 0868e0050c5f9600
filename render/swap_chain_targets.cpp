// Objects that follow the back buffer: created in OnSwapChainResized, released in
// OnSwapChainReleasing.
#include "render/swap_chain_targets.h"

#include "render/scene_resources.h"

// Creates the projection and the render targets whose size depends on the back buffer, and
// releases them before that size changes. OnSwapChainResized runs CreateTargets and, on failure,
// OnSwapChainReleasing. The mark state raises the stencil where the scene is drawn, and the
// outside state later lets the composite through only where the stencil equals the reference. The
// glow and blur textures take turns as source and target of the two blur passes. The scene effect
// must already exist, because the projection is written through its variable.
D3DXMATRIX g_ProjectionMatrix;

ID3D10Texture2D* g_pSceneDepthTexture = nullptr;
ID3D10DepthStencilView* g_pSceneDSV = nullptr;
ID3D10DepthStencilState* g_pMarkStencilState = nullptr;
ID3D10DepthStencilState* g_pOutsideStencilState = nullptr;
ID3D10DepthStencilState* g_pNoDepthStencilState = nullptr;
// Two textures are needed because a pass cannot sample the texture it is rendering into: the
// horizontal pass reads this one and writes g_pBlurTexture, and the vertical pass goes back.
ID3D10Texture2D* g_pGlowTexture = nullptr;
ID3D10RenderTargetView* g_pGlowRTV = nullptr;
ID3D10ShaderResourceView* g_pGlowSRV = nullptr;
ID3D10Texture2D* g_pBlurTexture = nullptr;
ID3D10RenderTargetView* g_pBlurRTV = nullptr;
ID3D10ShaderResourceView* g_pBlurSRV = nullptr;

namespace {

// Capture tools show objects by these names; without them both glow targets read as the same
// "Texture2D" of the back buffer's size.
template <UINT N>
void Name(ID3D10DeviceChild* object, const char (&name)[N]) {
    // N counts the literal's terminating NUL, so N - 1 stores the characters alone: "Glow RTV" has
    // N = 9 and stores 8 bytes. The result is ignored, since a missing label does not affect
    // rendering.
    object->SetPrivateData(WKPDID_D3DDebugObjectName, N - 1, name);
}

// The back-face half of all three descriptions. Where the stencil test is on, a back-facing pixel
// fails it and changes nothing, so geometry drawn with the mark or outside state must face the
// viewer; the quad's clockwise strip does under the default winding rule.
constexpr D3D10_DEPTH_STENCILOP_DESC kKeepNever{D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP,
                                                D3D10_COMPARISON_NEVER};

// The scene pass: depth-tested, and every front-facing pixel drawn increments the stencil.
constexpr D3D10_DEPTH_STENCIL_DESC kMarkStencilDesc{
    TRUE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS, TRUE, 0xFF, 0xFF,
    {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_INCR_SAT, D3D10_COMPARISON_ALWAYS}, kKeepNever};

// The composite: only pixels whose stencil equals the reference pass; the stencil is kept.
constexpr D3D10_DEPTH_STENCIL_DESC kOutsideStencilDesc{
    TRUE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS, TRUE, 0xFF, 0xFF,
    {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_EQUAL}, kKeepNever};

// The blur passes: both tests off, so the remaining fields have no effect.
constexpr D3D10_DEPTH_STENCIL_DESC kNoDepthStencilDesc{
    FALSE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_NEVER, FALSE, 0xFF, 0xFF,
    {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_EQUAL}, kKeepNever};

// Each texture comes before its views. The first failure returns at once and leaves the finished
// objects in their globals for OnSwapChainResized to release.
HRESULT CreateTargets(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc) {
    // Both sides are converted before dividing: 800 by 600 gives 1.333, where integer division
    // would give 1. The height must not be 0.
    const float aspect = static_cast<float>(pBackBufferSurfaceDesc->Width) / static_cast<float>(pBackBufferSurfaceDesc->Height);
    // The vertical field of view is fixed at 45 degrees and the width follows the aspect: the y
    // scale is about 2.414, and at 800 by 600 the x scale is 2.414 / 1.333, about 1.811.
    D3DXMatrixPerspectiveFovLH(&g_ProjectionMatrix, 3.14159265358979323846f / 4.0f, aspect, 0.1f, 100.0f);
    g_pProjectionMatrixVar->SetMatrix(g_ProjectionMatrix);

    D3D10_TEXTURE2D_DESC depthDesc{};
    depthDesc.Width = pBackBufferSurfaceDesc->Width;
    depthDesc.Height = pBackBufferSurfaceDesc->Height;
    // One level has to be requested explicitly, as 0 would ask for a full mip chain.
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    // Eight stencil bits match the 0xFF masks of the states, and the saturating increment stops at
    // 255 instead of wrapping to 0, which would make a covered pixel look untouched.
    depthDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    // A depth buffer and a colour target bound together must agree in size and sample count, so
    // colourDesc below repeats these values.
    depthDesc.SampleDesc = {1, 0};
    depthDesc.Usage = D3D10_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    HRESULT hr = pd3dDevice->CreateTexture2D(&depthDesc, nullptr, &g_pSceneDepthTexture);
    if (FAILED(hr)) return hr;
    Name(g_pSceneDepthTexture, "Scene depth and silhouette stencil");

    D3D10_DEPTH_STENCIL_VIEW_DESC dsvDesc{};
    dsvDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    dsvDesc.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    dsvDesc.Texture2D.MipSlice = 0;
    hr = pd3dDevice->CreateDepthStencilView(g_pSceneDepthTexture, &dsvDesc, &g_pSceneDSV);
    if (FAILED(hr)) return hr;
    Name(g_pSceneDSV, "Scene depth and silhouette stencil DSV");

    // The states do not depend on the size, yet they are made and released with the targets. Their
    // pointers can change on each resize, so read the globals afresh instead of keeping copies.
    hr = pd3dDevice->CreateDepthStencilState(&kMarkStencilDesc, &g_pMarkStencilState);
    if (FAILED(hr)) return hr;
    hr = pd3dDevice->CreateDepthStencilState(&kOutsideStencilDesc, &g_pOutsideStencilState);
    if (FAILED(hr)) return hr;
    hr = pd3dDevice->CreateDepthStencilState(&kNoDepthStencilDesc, &g_pNoDepthStencilState);
    if (FAILED(hr)) return hr;

    // Full resolution and single-sampled, in the back buffer's own format.
    D3D10_TEXTURE2D_DESC colourDesc{};
    colourDesc.Width = pBackBufferSurfaceDesc->Width;
    colourDesc.Height = pBackBufferSurfaceDesc->Height;
    colourDesc.MipLevels = 1;
    colourDesc.ArraySize = 1;
    colourDesc.Format = pBackBufferSurfaceDesc->Format;
    colourDesc.SampleDesc = {1, 0};
    colourDesc.Usage = D3D10_USAGE_DEFAULT;
    // Each texture is drawn into by one pass and sampled by another, so it needs both bindings.
    colourDesc.BindFlags = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
    hr = pd3dDevice->CreateTexture2D(&colourDesc, nullptr, &g_pGlowTexture);
    if (FAILED(hr)) return hr;
    Name(g_pGlowTexture, "Glow: torus colour, then blurred both ways");
    // The same description serves both textures, so the blur can go back and forth without scaling
    // or format conversion.
    hr = pd3dDevice->CreateTexture2D(&colourDesc, nullptr, &g_pBlurTexture);
    if (FAILED(hr)) return hr;
    Name(g_pBlurTexture, "Glow blurred horizontally");

    D3D10_RENDER_TARGET_VIEW_DESC rtvDesc{};
    rtvDesc.Format = pBackBufferSurfaceDesc->Format;
    rtvDesc.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2D;
    rtvDesc.Texture2D.MipSlice = 0;
    hr = pd3dDevice->CreateRenderTargetView(g_pGlowTexture, &rtvDesc, &g_pGlowRTV);
    if (FAILED(hr)) return hr;
    Name(g_pGlowRTV, "Glow RTV");
    hr = pd3dDevice->CreateRenderTargetView(g_pBlurTexture, &rtvDesc, &g_pBlurRTV);
    if (FAILED(hr)) return hr;
    Name(g_pBlurRTV, "Glow blurred horizontally RTV");

    D3D10_SHADER_RESOURCE_VIEW_DESC srvDesc{};
    srvDesc.Format = pBackBufferSurfaceDesc->Format;
    srvDesc.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    srvDesc.Texture2D.MostDetailedMip = 0;
    // Must be set: the zeroed value would describe a view with no mip levels, and creation would
    // fail.
    srvDesc.Texture2D.MipLevels = 1;
    hr = pd3dDevice->CreateShaderResourceView(g_pGlowTexture, &srvDesc, &g_pGlowSRV);
    if (FAILED(hr)) return hr;
    Name(g_pGlowSRV, "Glow SRV");
    hr = pd3dDevice->CreateShaderResourceView(g_pBlurTexture, &srvDesc, &g_pBlurSRV);
    if (FAILED(hr)) return hr;
    Name(g_pBlurSRV, "Glow blurred horizontally SRV");

    hr = g_GuiResources.AttachSwapChain(pd3dDevice, pBackBufferSurfaceDesc);
    // Folds any other success code into plain S_OK, so S_FALSE (1) is returned as 0; failures pass
    // through unchanged.
    return FAILED(hr) ? hr : S_OK;
}

}  // namespace

// The previous set must already be released: CreateTargets writes over the globals without looking
// at them, and an old object would then keep its reference for good.
HRESULT OnSwapChainResized(ID3D10Device* pd3dDevice, IDXGISwapChain*, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void*) {
    const HRESULT hr = CreateTargets(pd3dDevice, pBackBufferSurfaceDesc);
    // Whether or not the framework follows a failure with OnSwapChainReleasing, nothing made here
    // is left holding the device.
    if (FAILED(hr)) OnSwapChainReleasing(nullptr);
    return hr;
}

// The order among these is free, because a view holds its own reference to its texture. Cleared
// pointers make a second call harmless, for example after a failed resize.
void OnSwapChainReleasing(void*) {
    SAFE_RELEASE(g_pSceneDSV);
    SAFE_RELEASE(g_pMarkStencilState);
    SAFE_RELEASE(g_pOutsideStencilState);
    SAFE_RELEASE(g_pNoDepthStencilState);
    SAFE_RELEASE(g_pSceneDepthTexture);
    SAFE_RELEASE(g_pGlowTexture);
    SAFE_RELEASE(g_pGlowRTV);
    SAFE_RELEASE(g_pGlowSRV);
    SAFE_RELEASE(g_pBlurTexture);
    SAFE_RELEASE(g_pBlurRTV);
    SAFE_RELEASE(g_pBlurSRV);
    // Also reached when creation failed before AttachSwapChain was called.
    g_GuiResources.DetachSwapChain();
}
