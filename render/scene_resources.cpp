// Device-lifetime objects: created in OnDeviceCreated, released in OnDeviceDestroyed.
#include "render/scene_resources.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/text.h"

// Builds what the glow renderer needs once per device and tears it down again. OnDeviceCreated
// hands the work to CreateDeviceObjects, which fills the globals step by step and stops at the
// first failure; OnDeviceDestroyed then releases whatever exists. The effects come before the
// handles and input layouts taken from them, and the view matrix is sent to the scene effect last.
// The projection is set through g_pProjectionMatrixVar when the swap chain is sized, so device
// creation has to succeed first. BindFullScreenQuad and FullBackBufferViewport give the drawing
// passes their shared set-up.
D3DXMATRIX g_WorldMatrix;
D3DXMATRIX g_ViewMatrix;

GuiResourceManager g_GuiResources;

ID3DX10Font* g_pOverlayFont = nullptr;
ID3DX10Sprite* g_pOverlaySprite = nullptr;
TextHelper* g_pOverlayText = nullptr;
ID3D10Effect* g_pSceneEffect = nullptr;
ID3D10Effect* g_pBlurEffect = nullptr;
ID3D10InputLayout* g_pSceneLayout = nullptr;
ID3D10InputLayout* g_pQuadLayout = nullptr;
ID3D10Buffer* g_pQuadVertexBuffer = nullptr;
ID3D10ShaderResourceView* g_pSeafloorView = nullptr;
ID3DX10Mesh* g_pTorusMesh = nullptr;

// These handles belong to the effect they were looked up in and carry no reference count, so they
// are not released. They are valid only while that effect lives; do not use them between
// OnDeviceDestroyed and the next successful creation.
ID3D10EffectTechnique* g_pRenderTech = nullptr;
ID3D10EffectTechnique* g_pOutlinedTech = nullptr;
ID3D10EffectMatrixVariable* g_pWorldMatrixVar = nullptr;
ID3D10EffectMatrixVariable* g_pViewMatrixVar = nullptr;
ID3D10EffectMatrixVariable* g_pProjectionMatrixVar = nullptr;
ID3D10EffectShaderResourceVariable* g_pSceneTextureVar = nullptr;
ID3D10EffectTechnique* g_pBlurTech = nullptr;
ID3D10EffectShaderResourceVariable* g_pBlurTextureVar = nullptr;
ID3D10EffectVectorVariable* g_pSampleOffsetsVar = nullptr;
ID3D10EffectVectorVariable* g_pSampleWeightsVar = nullptr;

namespace {

// The scene pass reads the torus normal's x and y as its texture coordinate: bytes 12-19.
const D3D10_INPUT_ELEMENT_DESC kSceneLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
};

// Offsets follow QuadVertex: four floats of position fill bytes 0-15, the texture coordinate bytes
// 16-23. A change to the struct has to be repeated here and in the blur shader's input.
const D3D10_INPUT_ELEMENT_DESC kQuadLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
};

// Clip-space corners as a strip: both triangles clockwise on screen, texture (0,0) at the top left.
const QuadVertex kQuadVertices[4] = {
    {{-1.0f, 1.0f, 0.5f, 1.0f}, {0.0f, 0.0f}},
    {{1.0f, 1.0f, 0.5f, 1.0f}, {1.0f, 0.0f}},
    {{-1.0f, -1.0f, 0.5f, 1.0f}, {0.0f, 1.0f}},
    {{1.0f, -1.0f, 0.5f, 1.0f}, {1.0f, 1.0f}},
};

// A file that is not there and one that does not compile need different advice: the first is about
// the working directory, the second about the text, so the compiler's first line goes with it.
HRESULT CreateEffect(ID3D10Device* pd3dDevice, const WCHAR* fileName, ID3D10Effect** ppEffect) {
    // Stays null when the loader has no text to give, so each use below tests it first.
    ID3D10Blob* pErrors = nullptr;
    // With no thread pump the call loads and compiles before it returns, so its result is the
    // return value and the last argument can be null.
    const HRESULT hr = D3DX10CreateEffectFromFileW(fileName, nullptr, nullptr, "fx_4_0", D3D10_SHADER_ENABLE_STRICTNESS, 0,
                                                   pd3dDevice, nullptr, nullptr, ppEffect, &pErrors, nullptr);
    if (FAILED(hr)) {
        std::string firstLine;
        if (pErrors != nullptr) {
            // The length stops at the first NUL or at the blob's size, whichever comes first, so a
            // terminator is neither required nor copied.
            const std::string_view all(static_cast<const char*>(pErrors->GetBufferPointer()),
                                       strnlen(static_cast<const char*>(pErrors->GetBufferPointer()), pErrors->GetBufferSize()));
            // Without a line break find_first_of gives npos and substr keeps the whole text. A
            // text that begins with a break gives an empty line, which the fallbacks below handle.
            firstLine = all.substr(0, all.find_first_of("\r\n"));
        }
        if (hr == D3D10_ERROR_FILE_NOT_FOUND || hr == HRESULT_FILE_NOT_FOUND || hr == HRESULT_PATH_NOT_FOUND) {
            // The sentence says what to do; the file, the reason and the folder say why.
            std::error_code ec;
            // Resolves the relative name against the working directory: started in C:\demo,
            // Assets\Corvane.hlsl gives C:\demo\Assets. With the error code overload a failure
            // does not throw; it only drops the "Looked in" line.
            const std::filesystem::path looked =
                std::filesystem::absolute(win::PathFromWindows(fileName), ec).lexically_normal().parent_path();
            std::wstring text =
                L"The FX file cannot be located.  Please run this executable from the directory that contains the FX file.\n\n";
            text += firstLine.empty() ? std::wstring(fileName) + L": not found" : win::FromUtf8(firstLine);
            if (!ec) text += L"\nLooked in: " + win::FromUtf8(looked.string());
            MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK);
        } else {
            if (firstLine.empty()) firstLine = "no message from the compiler";
            const std::wstring text = std::wstring(L"The FX file ") + fileName + L" could not be compiled: " + win::FromUtf8(firstLine);
            MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK);
        }
    }
    // Released outside the failure branch because a successful compile can also return a blob,
    // holding warnings.
    if (pErrors != nullptr) pErrors->Release();
    return hr;
}

// The input signature comes from the pass description. The description is zeroed first, so a
// technique that does not exist yields an empty signature that CreateInputLayout refuses, instead
// of whatever the stack held.
HRESULT CreateLayoutForPass(ID3D10Device* pd3dDevice, ID3D10EffectTechnique* pTechnique, const D3D10_INPUT_ELEMENT_DESC* pElements,
                            UINT numElements, ID3D10InputLayout** ppLayout) {
    D3D10_PASS_DESC passDesc{};
    // Only pass 0 is consulted, so the layout fits other passes and techniques only if their
    // vertex shaders take a compatible input.
    pTechnique->GetPassByIndex(0)->GetDesc(&passDesc);
    return pd3dDevice->CreateInputLayout(pElements, numElements, passDesc.pIAInputSignature, passDesc.IAInputSignatureSize,
                                         ppLayout);
}

// Nothing is undone here: an early return leaves the earlier globals set and the later ones null,
// which is the state OnDeviceDestroyed can clean up. A new object needs its release added there as
// well.
HRESULT CreateDeviceObjects(ID3D10Device* pd3dDevice) {
    HRESULT hr = g_GuiResources.AttachDevice(pd3dDevice);
    if (FAILED(hr)) return hr;

    hr = D3DX10CreateFontW(pd3dDevice, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"Arial", &g_pOverlayFont);
    if (FAILED(hr)) return hr;
    hr = D3DX10CreateSprite(pd3dDevice, 512, &g_pOverlaySprite);
    if (FAILED(hr)) return hr;
    // The helper is built on the raw font and sprite pointers, so both must exist by now. Its 15
    // is the font height requested above.
    g_pOverlayText = new TextHelper(nullptr, nullptr, g_pOverlayFont, g_pOverlaySprite, 15);

    hr = CreateEffect(pd3dDevice, L"Assets\\Corvane.hlsl", &g_pSceneEffect);
    if (FAILED(hr)) return hr;
    g_pRenderTech = g_pSceneEffect->GetTechniqueByName("Render");
    g_pOutlinedTech = g_pSceneEffect->GetTechniqueByName("RenderOutlined");
    // A lookup of an unknown name gives an invalid object, not null, and no error shows here. The
    // strings must therefore match the names in the FX text exactly.
    g_pWorldMatrixVar = g_pSceneEffect->GetVariableByName("World")->AsMatrix();
    g_pViewMatrixVar = g_pSceneEffect->GetVariableByName("View")->AsMatrix();
    g_pProjectionMatrixVar = g_pSceneEffect->GetVariableByName("Projection")->AsMatrix();
    g_pSceneTextureVar = g_pSceneEffect->GetVariableByName("txDiffuse")->AsShaderResource();

    hr = CreateLayoutForPass(pd3dDevice, g_pRenderTech, kSceneLayout, 2, &g_pSceneLayout);
    if (FAILED(hr)) return hr;

    hr = CreateEffect(pd3dDevice, L"Assets\\Blur.hlsl", &g_pBlurEffect);
    if (FAILED(hr)) return hr;
    g_pBlurTech = g_pBlurEffect->GetTechniqueByName("FullScreenBlur");
    g_pBlurTextureVar = g_pBlurEffect->GetVariableByName("txDiffuse")->AsShaderResource();
    g_pSampleOffsetsVar = g_pBlurEffect->GetVariableByName("g_avSampleOffsets")->AsVector();
    g_pSampleWeightsVar = g_pBlurEffect->GetVariableByName("g_avSampleWeights")->AsVector();

    hr = CreateLayoutForPass(pd3dDevice, g_pBlurTech, kQuadLayout, 2, &g_pQuadLayout);
    if (FAILED(hr)) return hr;

    // Four vertices of 24 bytes, 96 in all. The contents go in at creation, so the buffer needs no
    // CPU access.
    const D3D10_BUFFER_DESC quadDesc{sizeof(kQuadVertices), D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    const D3D10_SUBRESOURCE_DATA quadData{kQuadVertices, 0, 0};
    hr = pd3dDevice->CreateBuffer(&quadDesc, &quadData, &g_pQuadVertexBuffer);
    if (FAILED(hr)) return hr;

    hr = D3DX10CreateShaderResourceViewFromFileW(pd3dDevice, L"Assets\\seafloor.dds", nullptr, nullptr, &g_pSeafloorView,
                                                 nullptr);
    if (FAILED(hr)) return hr;

    D3DXMatrixIdentity(&g_WorldMatrix);
    // The view direction is (0, -2.5, 50), slightly downward, and the point looked at is about
    // 50.06 units away, well inside the 0.1 to 100 depth range of the projection.
    const D3DXVECTOR3 eye{0.0f, 3.0f, -50.0f};
    const D3DXVECTOR3 at{0.0f, 0.5f, 0.0f};
    const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXMatrixLookAtLH(&g_ViewMatrix, &eye, &at, &up);

    hr = CreateTorusMesh(pd3dDevice, 5.0f, 10.0f, 50, 50, &g_pTorusMesh);
    if (FAILED(hr)) return hr;

    // A new effect starts without the old one's values, so the view is sent on each device
    // creation, after both the handle lookup and the look-at calculation.
    g_pViewMatrixVar->SetMatrix(g_ViewMatrix);
    return S_OK;
}

}  // namespace

void BindFullScreenQuad(ID3D10Device* pd3dDevice) {
    const UINT stride = sizeof(QuadVertex);
    const UINT offset = 0;
    pd3dDevice->IASetInputLayout(g_pQuadLayout);
    // The call takes arrays of buffers, strides and offsets; with a count of 1, the addresses of
    // single variables serve. The binding stays on the device until another replaces it.
    pd3dDevice->IASetVertexBuffers(0, 1, &g_pQuadVertexBuffer, &stride, &offset);
    pd3dDevice->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
}

// Only computes the value; the caller sets it on the device. With depth 0 to 1, the quad's z of
// 0.5 lands at depth 0.5.
D3D10_VIEWPORT FullBackBufferViewport(const DXGI_SURFACE_DESC& backBufferDesc) {
    return D3D10_VIEWPORT{0, 0, backBufferDesc.Width, backBufferDesc.Height, 0.0f, 1.0f};
}

// The surface description is ignored because nothing made here depends on the back buffer's size.
HRESULT OnDeviceCreated(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC*, void*) {
    const HRESULT hr = CreateDeviceObjects(pd3dDevice);
    // The framework does not call OnDeviceDestroyed after a failure here; releasing what was made
    // keeps the device's reference count true, so the failure is reported for what it is.
    if (FAILED(hr)) OnDeviceDestroyed(nullptr);
    return hr;
}

// SAFE_RELEASE skips null pointers and clears the others, so this works after a partial creation
// and can run twice. DetachDevice is called even when AttachDevice was the step that failed.
void OnDeviceDestroyed(void*) {
    SAFE_RELEASE(g_pSceneLayout);
    SAFE_RELEASE(g_pSeafloorView);
    SAFE_RELEASE(g_pSceneEffect);
    g_GuiResources.DetachDevice();
    // Deleted before the font and the sprite it was given.
    if (g_pOverlayText) {
        delete g_pOverlayText;
        g_pOverlayText = nullptr;
    }
    SAFE_RELEASE(g_pOverlayFont);
    SAFE_RELEASE(g_pOverlaySprite);
    SAFE_RELEASE(g_pTorusMesh);
    SAFE_RELEASE(g_pBlurEffect);
    SAFE_RELEASE(g_pQuadLayout);
    SAFE_RELEASE(g_pQuadVertexBuffer);
}
