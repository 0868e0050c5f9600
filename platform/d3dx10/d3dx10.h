// The D3DX10 surface the program uses: effects (fx_4_0 files), texture loading from DDS files,
// font, sprite and mesh, with their Windows names and parameter names. They reach the device only
// through the Direct3D-10-shaped interfaces. Left out: effect pools, thread pumps (accepted, must be
// null), string and render-target effect variables, and mesh optimisation.
#pragma once

#include "platform/d3d10/d3d10.h"
#include "platform/d3dx10/d3dx10_math.h"

// ---------------------------------------------------------------------------------------------
// Blobs, macros, includes

// ID3D10Blob is the device layer's (platform/d3d10/d3d10.h), as in Direct3D 10.

struct D3D10_SHADER_MACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

struct ID3D10Include;      // not supported: must be null
struct ID3D10EffectPool;   // not supported: must be null
struct ID3DX10ThreadPump;  // not supported: must be null

constexpr UINT D3D10_SHADER_DEBUG = 1u << 0;
constexpr UINT D3D10_SHADER_SKIP_VALIDATION = 1u << 1;
constexpr UINT D3D10_SHADER_SKIP_OPTIMIZATION = 1u << 2;
constexpr UINT D3D10_SHADER_PACK_MATRIX_ROW_MAJOR = 1u << 3;
constexpr UINT D3D10_SHADER_PACK_MATRIX_COLUMN_MAJOR = 1u << 4;
constexpr UINT D3D10_SHADER_ENABLE_STRICTNESS = 1u << 11;

// ---------------------------------------------------------------------------------------------
// Effects. Technique, pass and variable objects belong to their effect and are not reference
// counted. Lookups by an unknown name or index return an invalid object (IsValid() false) whose
// calls do nothing and return E_FAIL, as Direct3D 10 does.

struct ID3D10EffectScalarVariable;
struct ID3D10EffectVectorVariable;
struct ID3D10EffectMatrixVariable;
struct ID3D10EffectShaderResourceVariable;

struct D3D10_EFFECT_DESC {
    BOOL IsChildEffect;
    UINT ConstantBuffers;
    UINT SharedConstantBuffers;
    UINT GlobalVariables;
    UINT SharedGlobalVariables;
    UINT Techniques;
};

struct D3D10_EFFECT_VARIABLE_DESC {
    LPCSTR Name;
    LPCSTR Semantic;
    UINT Flags;
    UINT Annotations;
    UINT BufferOffset;
    UINT ExplicitBindPoint;
};

struct D3D10_TECHNIQUE_DESC {
    LPCSTR Name;
    UINT Passes;
    UINT Annotations;
};

struct D3D10_PASS_DESC {
    LPCSTR Name;
    UINT Annotations;
    BYTE* pIAInputSignature;  // the vertex shader's blob (shader_bytecode.h)
    SIZE_T IAInputSignatureSize;
    UINT StencilRef;
    UINT SampleMask;
    FLOAT BlendFactor[4];
};

struct ID3D10EffectVariable {
    virtual BOOL IsValid() = 0;
    virtual HRESULT GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) = 0;
    virtual ID3D10EffectVariable* GetElement(UINT Index) = 0;
    virtual ID3D10EffectScalarVariable* AsScalar() = 0;
    virtual ID3D10EffectVectorVariable* AsVector() = 0;
    virtual ID3D10EffectMatrixVariable* AsMatrix() = 0;
    virtual ID3D10EffectShaderResourceVariable* AsShaderResource() = 0;
    virtual HRESULT SetRawValue(const void* pData, UINT ByteOffset, UINT ByteCount) = 0;
    virtual HRESULT GetRawValue(void* pData, UINT ByteOffset, UINT ByteCount) = 0;

protected:
    ~ID3D10EffectVariable() = default;
};

struct ID3D10EffectScalarVariable : ID3D10EffectVariable {
    virtual HRESULT SetFloat(FLOAT Value) = 0;
    virtual HRESULT GetFloat(FLOAT* pValue) = 0;
    virtual HRESULT SetInt(INT Value) = 0;
    virtual HRESULT GetInt(INT* pValue) = 0;
    virtual HRESULT SetBool(BOOL Value) = 0;
    virtual HRESULT SetFloatArray(const FLOAT* pData, UINT Offset, UINT Count) = 0;

protected:
    ~ID3D10EffectScalarVariable() = default;
};

struct ID3D10EffectVectorVariable : ID3D10EffectVariable {
    virtual HRESULT SetFloatVector(const FLOAT* pData) = 0;
    virtual HRESULT GetFloatVector(FLOAT* pData) = 0;
    // Elements Offset .. Offset + Count - 1 of an array; E_INVALIDARG beyond its end.
    virtual HRESULT SetFloatVectorArray(const FLOAT* pData, UINT Offset, UINT Count) = 0;
    virtual HRESULT GetFloatVectorArray(FLOAT* pData, UINT Offset, UINT Count) = 0;

protected:
    ~ID3D10EffectVectorVariable() = default;
};

struct ID3D10EffectMatrixVariable : ID3D10EffectVariable {
    // pData: a row-major 4 x 4 as the matrix helpers build it; the HLSL sees M[row][col].
    virtual HRESULT SetMatrix(const FLOAT* pData) = 0;
    virtual HRESULT GetMatrix(FLOAT* pData) = 0;
    virtual HRESULT SetMatrixArray(const FLOAT* pData, UINT Offset, UINT Count) = 0;

protected:
    ~ID3D10EffectMatrixVariable() = default;
};

struct ID3D10EffectShaderResourceVariable : ID3D10EffectVariable {
    // Holds a reference to the view until another is set or the effect is released.
    virtual HRESULT SetResource(ID3D10ShaderResourceView* pResource) = 0;
    virtual HRESULT GetResource(ID3D10ShaderResourceView** ppResource) = 0;

protected:
    ~ID3D10EffectShaderResourceVariable() = default;
};

struct ID3D10EffectPass {
    virtual BOOL IsValid() = 0;
    virtual HRESULT GetDesc(D3D10_PASS_DESC* pDesc) = 0;
    // Binds the pass's shaders, uploads the constant buffers that changed, binds its textures and
    // samplers, and sets the blend, depth-stencil and rasterizer states that the pass names.
    virtual HRESULT Apply(UINT Flags) = 0;

protected:
    ~ID3D10EffectPass() = default;
};

struct ID3D10EffectTechnique {
    virtual BOOL IsValid() = 0;
    virtual HRESULT GetDesc(D3D10_TECHNIQUE_DESC* pDesc) = 0;
    virtual ID3D10EffectPass* GetPassByIndex(UINT Index) = 0;
    virtual ID3D10EffectPass* GetPassByName(LPCSTR Name) = 0;

protected:
    ~ID3D10EffectTechnique() = default;
};

struct ID3D10Effect : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x51b0ca8b, 0xec0b, 0x4519, {0x87, 0x0d, 0x8e, 0xe1, 0xcb, 0x50, 0x17, 0xc7}};
    virtual BOOL IsValid() = 0;
    virtual HRESULT GetDevice(ID3D10Device** ppDevice) = 0;
    virtual HRESULT GetDesc(D3D10_EFFECT_DESC* pDesc) = 0;
    virtual ID3D10EffectVariable* GetVariableByIndex(UINT Index) = 0;
    virtual ID3D10EffectVariable* GetVariableByName(LPCSTR Name) = 0;
    virtual ID3D10EffectTechnique* GetTechniqueByIndex(UINT Index) = 0;
    virtual ID3D10EffectTechnique* GetTechniqueByName(LPCSTR Name) = 0;
};

// Compiles an fx_4_0 effect: preprocessing, the effect syntax (techniques, passes, state blocks),
// and each entry point through HLSL -> SPIR-V -> GLSL 4.50. A missing file gives
// D3D10_ERROR_FILE_NOT_FOUND; a syntax or compile error E_FAIL, with the messages (file:line: text)
// on stderr and, when ppErrors is given, in a blob. pHResult, when given, receives the result too.
HRESULT D3DX10CreateEffectFromFileW(LPCWSTR pFileName, const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude,
                                    LPCSTR pProfile, UINT HLSLFlags, UINT FXFlags, ID3D10Device* pDevice,
                                    ID3D10EffectPool* pEffectPool, ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect,
                                    ID3D10Blob** ppErrors, HRESULT* pHResult);

// The same from source in memory; pSrcFileName names it in messages.
HRESULT D3DX10CreateEffectFromMemory(LPCVOID pData, SIZE_T DataLength, LPCSTR pSrcFileName,
                                     const D3D10_SHADER_MACRO* pDefines, ID3D10Include* pInclude, LPCSTR pProfile,
                                     UINT HLSLFlags, UINT FXFlags, ID3D10Device* pDevice,
                                     ID3D10EffectPool* pEffectPool, ID3DX10ThreadPump* pPump,
                                     ID3D10Effect** ppEffect, ID3D10Blob** ppErrors, HRESULT* pHResult);

// ---------------------------------------------------------------------------------------------
// Textures

constexpr UINT D3DX10_DEFAULT = 0xffffffffu;
constexpr UINT D3DX10_FROM_FILE = 0xfffffffdu;

enum D3DX10_IMAGE_FILE_FORMAT : UINT {
    D3DX10_IFF_BMP = 0,
    D3DX10_IFF_JPG = 1,
    D3DX10_IFF_PNG = 3,
    D3DX10_IFF_DDS = 4,
};

struct D3DX10_IMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT ArraySize;
    UINT MipLevels;
    UINT MiscFlags;
    DXGI_FORMAT Format;
    D3D10_RESOURCE_DIMENSION ResourceDimension;
    D3DX10_IMAGE_FILE_FORMAT ImageFileFormat;
};

struct D3DX10_IMAGE_LOAD_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT FirstMipLevel;
    UINT MipLevels;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CpuAccessFlags;
    UINT MiscFlags;
    DXGI_FORMAT Format;
    UINT Filter;
    UINT MipFilter;
    D3DX10_IMAGE_INFO* pSrcInfo;
};

// Loads a DDS file into a texture of its kind (1D, 2D, 3D, array or cube map) with its mip chains
// and returns the view Direct3D would make of it by default (TEXTURECUBE for a cube). A missing file
// gives D3D10_ERROR_FILE_NOT_FOUND; a malformed or unsupported one D3DX10_ERR_INVALID_DATA (one line
// on stderr saying why). With pLoadInfo null the loader's defaults apply (the file's size, format
// and mips; DEFAULT usage; shader-resource binding).
HRESULT D3DX10CreateShaderResourceViewFromFileW(ID3D10Device* pDevice, LPCWSTR pSrcFile,
                                                 D3DX10_IMAGE_LOAD_INFO* pLoadInfo, ID3DX10ThreadPump* pPump,
                                                 ID3D10ShaderResourceView** ppShaderResourceView, HRESULT* pHResult);

// The same from a file image in memory (tests and fuzzing use it).
HRESULT D3DX10CreateShaderResourceViewFromMemory(ID3D10Device* pDevice, LPCVOID pSrcData, SIZE_T SrcDataSize,
                                                  D3DX10_IMAGE_LOAD_INFO* pLoadInfo, ID3DX10ThreadPump* pPump,
                                                  ID3D10ShaderResourceView** ppShaderResourceView, HRESULT* pHResult);

// ---------------------------------------------------------------------------------------------
// Sprite

enum D3DX10_SPRITE_FLAG : UINT {
    D3DX10_SPRITE_SORT_TEXTURE = 0x01,
    D3DX10_SPRITE_SORT_DEPTH_BACK_TO_FRONT = 0x02,
    D3DX10_SPRITE_SORT_DEPTH_FRONT_TO_BACK = 0x04,
    D3DX10_SPRITE_SAVE_STATE = 0x08,
    D3DX10_SPRITE_ADDREF_TEXTURES = 0x10,
};

// A sprite is the unit quad (0,0)-(1,1) transformed by matWorld, then the sprite's view and
// projection; TexCoord/TexSize select the texture rectangle (0..1 units) mapped onto it, with
// texture (0,0) at the quad's (0,0) corner.
struct D3DX10_SPRITE {
    D3DXMATRIX matWorld;
    D3DXVECTOR2 TexCoord;
    D3DXVECTOR2 TexSize;
    D3DXCOLOR ColorModulate;
    ID3D10ShaderResourceView* pTexture;
    UINT TextureIndex;
};

struct ID3DX10Sprite : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0xba0b762d, 0x8d28, 0x43ec, {0xb9, 0xdc, 0x2f, 0x84, 0x44, 0x3b, 0x06, 0x14}};
    virtual HRESULT Begin(UINT flags) = 0;
    virtual HRESULT DrawSpritesBuffered(D3DX10_SPRITE* pSprites, UINT cSprites) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT DrawSpritesImmediate(D3DX10_SPRITE* pSprites, UINT cSprites, UINT cbSprite, UINT flags) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT GetViewTransform(D3DXMATRIX* pViewTransform) = 0;
    virtual HRESULT SetViewTransform(D3DXMATRIX* pViewTransform) = 0;
    virtual HRESULT GetProjectionTransform(D3DXMATRIX* pProjectionTransform) = 0;
    virtual HRESULT SetProjectionTransform(D3DXMATRIX* pProjectionTransform) = 0;
    virtual HRESULT GetDevice(ID3D10Device** ppDevice) = 0;
};

HRESULT D3DX10CreateSprite(ID3D10Device* pDevice, UINT cDeviceBufferSize, ID3DX10Sprite** ppSprite);

// ---------------------------------------------------------------------------------------------
// Font

struct D3DX10_FONT_DESCW {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    WCHAR FaceName[32];
};

struct ID3DX10Font : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0xd79dbb70, 0x5f21, 0x4d36, {0xbb, 0xc2, 0xff, 0x52, 0x5c, 0x21, 0x3c, 0xdc}};
    virtual HRESULT GetDevice(ID3D10Device** ppDevice) = 0;
    virtual HRESULT GetDescW(D3DX10_FONT_DESCW* pDesc) = 0;
    virtual HRESULT PreloadCharacters(UINT First, UINT Last) = 0;
    virtual HRESULT PreloadTextW(LPCWSTR pString, INT Count) = 0;
    // Queues the glyphs of pString (Count -1: zero-terminated) in pSprite, the rectangle's top-left
    // corner at the first line's top; returns the height of the text drawn, 0 on failure.
    virtual INT DrawTextW(ID3DX10Sprite* pSprite, LPCWSTR pString, INT Count, LPRECT pRect, UINT Format, D3DXCOLOR Color) = 0;
};

// FaceName goes through fontconfig ("Arial" finds a metric-compatible face). Height is the cell
// height in pixels. Fails (D3DX10_ERR_CANNOT_CREATE_FONT, one line on stderr) when no face exists.
HRESULT D3DX10CreateFontW(ID3D10Device* pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels, BOOL Italic,
                          UINT CharSet, UINT OutputPrecision, UINT Quality, UINT PitchAndFamily, LPCWSTR pFaceName,
                          ID3DX10Font** ppFont);

// ---------------------------------------------------------------------------------------------
// Mesh

constexpr UINT D3DX10_MESH_32_BIT = 0x001;

struct D3DX10_ATTRIBUTE_RANGE {
    UINT AttribId;
    UINT FaceStart;
    UINT FaceCount;
    UINT VertexStart;
    UINT VertexCount;
};

struct ID3DX10MeshBuffer : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x04b0d117, 0x1041, 0x46b1, {0xaa, 0x8a, 0x39, 0x52, 0x84, 0x8b, 0xa2, 0x2e}};
    virtual HRESULT Map(void** ppData, SIZE_T* pSize) = 0;
    virtual HRESULT Unmap() = 0;
    virtual SIZE_T GetSize() = 0;
};

struct ID3DX10Mesh : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x4020e5c2, 0x1403, 0x4929, {0x88, 0x3f, 0xe2, 0xe8, 0x49, 0xfa, 0xc1, 0x95}};
    virtual UINT GetFaceCount() = 0;
    virtual UINT GetVertexCount() = 0;
    virtual UINT GetVertexBufferCount() = 0;
    virtual UINT GetFlags() = 0;
    virtual HRESULT GetVertexDescription(const D3D10_INPUT_ELEMENT_DESC** ppDesc, UINT* pDeclCount) = 0;
    virtual HRESULT SetVertexData(UINT iBuffer, const void* pData) = 0;
    virtual HRESULT GetVertexBuffer(UINT iBuffer, ID3DX10MeshBuffer** ppVertexBuffer) = 0;
    virtual HRESULT SetIndexData(const void* pData, UINT cIndices) = 0;
    virtual HRESULT GetIndexBuffer(ID3DX10MeshBuffer** ppIndexBuffer) = 0;
    virtual HRESULT SetAttributeData(const UINT* pData) = 0;
    virtual HRESULT GetAttributeBuffer(ID3DX10MeshBuffer** ppAttributeBuffer) = 0;
    virtual HRESULT SetAttributeTable(const D3DX10_ATTRIBUTE_RANGE* pAttribTable, UINT cAttribTableSize) = 0;
    virtual HRESULT GetAttributeTable(D3DX10_ATTRIBUTE_RANGE* pAttribTable, UINT* pAttribTableSize) = 0;
    // Creates the device vertex and index buffers from the mesh's data.
    virtual HRESULT CommitToDevice() = 0;
    // Binds the device buffers (stride from the vertex description, 16- or 32-bit indices) and the
    // triangle-list topology, then draws the faces of that attribute range. The input layout is
    // the caller's, as in Direct3D.
    virtual HRESULT DrawSubset(UINT AttribId) = 0;
    virtual HRESULT GetDeviceVertexBuffer(UINT iBuffer, ID3D10Buffer** ppVertexBuffer) = 0;
    virtual HRESULT GetDeviceIndexBuffer(ID3D10Buffer** ppIndexBuffer) = 0;
};

HRESULT D3DX10CreateMesh(ID3D10Device* pDevice, const D3D10_INPUT_ELEMENT_DESC* pDeclaration, UINT DeclCount,
                         LPCSTR pPositionSemantic, UINT VertexCount, UINT FaceCount, UINT Options,
                         ID3DX10Mesh** ppMesh);
