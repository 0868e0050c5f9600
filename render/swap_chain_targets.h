// Objects that follow the back buffer: the projection, the depth-stencil buffer and the three
// depth-stencil states, and the glow and blur targets with their views.
#pragma once

#include "platform/framework/framework.h"

extern D3DXMATRIX g_ProjectionMatrix;

extern ID3D10Texture2D* g_pSceneDepthTexture;
extern ID3D10DepthStencilView* g_pSceneDSV;
extern ID3D10DepthStencilState* g_pMarkStencilState;
extern ID3D10DepthStencilState* g_pOutsideStencilState;
extern ID3D10DepthStencilState* g_pNoDepthStencilState;
extern ID3D10Texture2D* g_pGlowTexture;
extern ID3D10RenderTargetView* g_pGlowRTV;
extern ID3D10ShaderResourceView* g_pGlowSRV;
extern ID3D10Texture2D* g_pBlurTexture;
extern ID3D10RenderTargetView* g_pBlurRTV;
extern ID3D10ShaderResourceView* g_pBlurSRV;

HRESULT OnSwapChainResized(ID3D10Device* pd3dDevice, IDXGISwapChain* pSwapChain,
                           const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void* pUserContext);
void OnSwapChainReleasing(void* pUserContext);
