// Device-lifetime objects of the glow renderer: the overlay text objects, both effects with their
// technique and variable handles, the input layouts, the full-screen quad, the seafloor texture,
// the torus, and the shared matrices.
#pragma once

#include "platform/framework/framework.h"

// The full-screen quad vertex: clip-space position and texture coordinate, 24 bytes.
struct QuadVertex {
    D3DXVECTOR4 Pos;
    D3DXVECTOR2 Tex;
};
static_assert(sizeof(QuadVertex) == 24);

// The torus vertex as the mesh stores it, 24 bytes.
struct TorusVertex {
    D3DXVECTOR3 Pos;
    D3DXVECTOR3 Normal;
};
static_assert(sizeof(TorusVertex) == 24);

extern D3DXMATRIX g_WorldMatrix;
extern D3DXMATRIX g_ViewMatrix;

extern GuiResourceManager g_GuiResources;

extern ID3DX10Font* g_pOverlayFont;
extern ID3DX10Sprite* g_pOverlaySprite;
extern TextHelper* g_pOverlayText;
extern ID3D10Effect* g_pSceneEffect;
extern ID3D10Effect* g_pBlurEffect;
extern ID3D10InputLayout* g_pSceneLayout;
extern ID3D10InputLayout* g_pQuadLayout;
extern ID3D10Buffer* g_pQuadVertexBuffer;
extern ID3D10ShaderResourceView* g_pSeafloorView;
extern ID3DX10Mesh* g_pTorusMesh;

extern ID3D10EffectTechnique* g_pRenderTech;
extern ID3D10EffectTechnique* g_pOutlinedTech;
extern ID3D10EffectMatrixVariable* g_pWorldMatrixVar;
extern ID3D10EffectMatrixVariable* g_pViewMatrixVar;
extern ID3D10EffectMatrixVariable* g_pProjectionMatrixVar;
extern ID3D10EffectShaderResourceVariable* g_pSceneTextureVar;
extern ID3D10EffectTechnique* g_pBlurTech;
extern ID3D10EffectShaderResourceVariable* g_pBlurTextureVar;
extern ID3D10EffectVectorVariable* g_pSampleOffsetsVar;
extern ID3D10EffectVectorVariable* g_pSampleWeightsVar;

// Binds the full-screen quad to the input assembler: the quad layout, its vertex buffer in slot 0
// (stride 24, offset 0) and the triangle-strip topology, ready for Draw(4, 0).
void BindFullScreenQuad(ID3D10Device* pd3dDevice);

// The viewport that covers the whole back buffer, depth 0 to 1.
D3D10_VIEWPORT FullBackBufferViewport(const DXGI_SURFACE_DESC& backBufferDesc);

HRESULT OnDeviceCreated(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc, void* pUserContext);
void OnDeviceDestroyed(void* pUserContext);
