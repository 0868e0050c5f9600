// D3DCompile: HLSL source of one shader to the blob CreateVertexShader, CreateGeometryShader,
// CreatePixelShader and CreateInputLayout take, through the effect compiler (the same
// preprocessing bounds, the same isolated compile, the same reflection and GLSL). Resources take
// the slots their register() names; the others take the lowest free slots in declaration order
// ($Globals, when the shader has globals, first among the constant buffers); buffers, textures and
// samplers the entry point does not read take none. Errors come back in *ppErrorMsgs as the
// compiler's lines "file(line,col): error X####: message" (file: pSourceName, or "memory").
// Left out: include handlers (pInclude must be null or D3D_COMPILE_STANDARD_FILE_INCLUDE:
// #include "x" resolves beside pSourceName), warnings (only errors come back), the effect
// profiles (fx_4_0: D3DX10CreateEffectFrom*) and Flags2.
#pragma once

#include <cstdint>

#include "platform/d3d10/d3d10.h"
#include "platform/d3dx10/d3dx10.h"

using ID3DBlob = ID3D10Blob;
using LPD3DBLOB = ID3D10Blob*;
using D3D_SHADER_MACRO = D3D10_SHADER_MACRO;
using ID3DInclude = ID3D10Include;

// The include handler that opens files beside the including one: what D3DCompile does anyway.
#define D3D_COMPILE_STANDARD_FILE_INCLUDE (reinterpret_cast<ID3DInclude*>(static_cast<std::uintptr_t>(1)))

// Flags1. The matrix packing flags set the default packing of matrices (row_major, or the
// default column_major) as `#pragma pack_matrix` would; the others are accepted and change
// nothing (glslang and the GL driver optimise as they do).
constexpr UINT D3DCOMPILE_DEBUG = 1u << 0;
constexpr UINT D3DCOMPILE_SKIP_VALIDATION = 1u << 1;
constexpr UINT D3DCOMPILE_SKIP_OPTIMIZATION = 1u << 2;
constexpr UINT D3DCOMPILE_PACK_MATRIX_ROW_MAJOR = 1u << 3;
constexpr UINT D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR = 1u << 4;
constexpr UINT D3DCOMPILE_ENABLE_STRICTNESS = 1u << 11;
constexpr UINT D3DCOMPILE_OPTIMIZATION_LEVEL3 = 1u << 15;
constexpr UINT D3DCOMPILE_WARNINGS_ARE_ERRORS = 1u << 18;

// pSrcData: SrcDataSize bytes of HLSL; pEntrypoint: the function; pTarget: vs_4_0, gs_4_0, ps_4_0
// (or their 4_1 and 5_0 forms). S_OK with the code in *ppCode; E_FAIL with the messages in
// *ppErrorMsgs (when given) for a shader that does not compile; E_INVALIDARG for missing
// arguments, E_NOTIMPL for an include handler.
HRESULT D3DCompile(LPCVOID pSrcData, SIZE_T SrcDataSize, LPCSTR pSourceName, const D3D_SHADER_MACRO* pDefines,
                   ID3DInclude* pInclude, LPCSTR pEntrypoint, LPCSTR pTarget, UINT Flags1, UINT Flags2, ID3DBlob** ppCode,
                   ID3DBlob** ppErrorMsgs);

// A blob of Size zero bytes.
HRESULT D3DCreateBlob(SIZE_T Size, ID3DBlob** ppBlob);
