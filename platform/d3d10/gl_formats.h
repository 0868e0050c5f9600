// Every DXGI / Direct3D 10 to OpenGL translation table in one place: texture, vertex and index
// formats, comparison functions, stencil and blend operations, filters, address modes,
// topologies, fill and cull modes. Formats outside the set this layer supports answer nullptr / false; there is no
// typeless formats only for depth (shadow maps), and no 3D or 1D block-compressed texture (GL has none).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

struct TextureFormatInfo {
    DXGI_FORMAT format;
    GLenum internalFormat;
    GLenum uploadFormat;  // pixel-transfer format and type for uncompressed formats
    GLenum uploadType;
    std::uint32_t bytes;  // per texel, or per 4x4 block when compressed
    bool compressed;
    bool depth;    // a depth (and maybe stencil) format
    bool stencil;  // has a stencil aspect
    bool srgb;
    bool renderable;  // may be a render target (colour formats only)
    bool alphaOnly = false;  // A8: stored as GL red, swizzled into alpha for sampling
    // R32/R24G8/R16_TYPELESS: depth storage that depth-stencil views see as a D format and
    // shader-resource views as a colour format (shadow maps).
    DXGI_FORMAT depthView = DXGI_FORMAT_UNKNOWN;
    DXGI_FORMAT colorView = DXGI_FORMAT_UNKNOWN;
};

// Whether a view of `kind` (D3D10_BIND_SHADER_RESOURCE, _RENDER_TARGET or _DEPTH_STENCIL) may
// show a texture of `texture` format as `view`: the same format, or a typeless depth format's
// depth or colour reading.
bool ViewFormatFits(const TextureFormatInfo& texture, DXGI_FORMAT view, UINT kind);

// The group of formats a copy may move texels between: the format's typeless family (UNORM and
// its _SRGB twin, BC4/BC5 UNORM and SNORM), or the format itself.
int FormatFamily(DXGI_FORMAT format);

const TextureFormatInfo* FindTextureFormat(DXGI_FORMAT format);

// UINT and SINT formats: GL samples them only unfiltered.
bool IsIntegerFormat(const TextureFormatInfo& info);

// D3D10_BIND_* flags as "RENDER_TARGET|SHADER_RESOURCE" ("NONE" for 0), for debug labels.
std::string BindFlagNames(UINT bindFlags);

// Bytes of one row of texels (or of 4x4 blocks) and the number of such rows in a mip of width x height.
std::uint32_t RowPitch(const TextureFormatInfo& info, std::uint32_t width);
std::uint32_t RowCount(const TextureFormatInfo& info, std::uint32_t height);

struct VertexFormatInfo {
    DXGI_FORMAT format;
    GLint components;
    GLenum type;
    GLboolean normalized;
    std::uint32_t bytes;
    bool integer = false;  // read as int/uint by the shader, not converted to float
};

const VertexFormatInfo* FindVertexFormat(DXGI_FORMAT format);

// GL_UNSIGNED_SHORT / GL_UNSIGNED_INT and the index size; false for anything else.
bool IndexFormat(DXGI_FORMAT format, GLenum* type, std::uint32_t* bytes);

// Each returns false for a value outside the Direct3D enumeration.
bool ComparisonFunc(D3D10_COMPARISON_FUNC func, GLenum* out);
bool StencilOp(D3D10_STENCIL_OP op, GLenum* out);
bool BlendFactor(D3D10_BLEND blend, bool alpha, GLenum* out);
bool BlendOp(D3D10_BLEND_OP op, GLenum* out);
bool AddressMode(D3D10_TEXTURE_ADDRESS_MODE mode, GLenum* out);
bool Topology(D3D10_PRIMITIVE_TOPOLOGY topology, GLenum* out);
bool FillMode(D3D10_FILL_MODE mode, GLenum* out);
// CULL_NONE gives *cull = false; the others the face GL culls.
bool CullMode(D3D10_CULL_MODE mode, bool* cull, GLenum* face);

struct FilterInfo {
    GLenum minFilter;
    GLenum magFilter;
    bool anisotropic;
    bool comparison;
};
bool Filter(D3D10_FILTER filter, FilterInfo* out);

}  // namespace d3d10
