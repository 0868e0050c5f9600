// DXGI / Direct3D 10 to OpenGL tables. B8G8R8A8 is stored as GL RGBA and transferred as BGRA so
// its bytes in memory keep the DXGI order; BC1-3 use the S3TC extension formats.
#include "platform/d3d10/gl_formats.h"

#include <array>

namespace d3d10 {
namespace {

// Translates DXGI and Direct3D 10 values into GL ones by searching constant tables, so it holds no
// mutable state and makes no GL call. The finders for texture and vertex formats return pointers
// to table rows, which stay valid for the whole program; the size, view and integer helpers work
// on such a texture row. The enum translators write through an out pointer and report failure as
// false, so callers must check the result before using the output. Rows are filled by position in
// the order of the struct's fields, and trailing fields left out take their defaults.
constexpr std::array<TextureFormatInfo, 66> kTextureFormats{{
    {DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, false, true},
    {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, true, true},
    {DXGI_FORMAT_B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, false, true},
    {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, true, true},
    {DXGI_FORMAT_R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, false, false, true},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, false, false, true},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, false, false, true},
    {DXGI_FORMAT_R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, false, true},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true, true, false, false},
    {DXGI_FORMAT_D32_FLOAT, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false, true, false, false, false},
    {DXGI_FORMAT_BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, true, false, false, false, false},
    {DXGI_FORMAT_BC1_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, 8, true, false, false, true, false},
    {DXGI_FORMAT_BC2_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, true, false, false, false, false},
    {DXGI_FORMAT_BC2_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, 16, true, false, false, true, false},
    {DXGI_FORMAT_BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, false, false, false, false},
    {DXGI_FORMAT_BC3_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, 16, true, false, false, true, false},
    {DXGI_FORMAT_R16G16B16A16_UNORM, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, false, false, false, false, true},
    {DXGI_FORMAT_R16G16B16A16_SNORM, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 8, false, false, false, false, false},
    {DXGI_FORMAT_R32G32B32_FLOAT, GL_RGB32F, GL_RGB, GL_FLOAT, 12, false, false, false, false, false},
    {DXGI_FORMAT_R32G32_FLOAT, GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, false, false, true},
    {DXGI_FORMAT_R16G16_FLOAT, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, false, false, true},
    {DXGI_FORMAT_R16G16_UNORM, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, false, false, false, false, true},
    {DXGI_FORMAT_R16G16_SNORM, GL_RG16_SNORM, GL_RG, GL_SHORT, 4, false, false, false, false, false},
    {DXGI_FORMAT_R11G11B10_FLOAT, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4, false, false, false, false, true},
    {DXGI_FORMAT_R9G9B9E5_SHAREDEXP, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 4, false, false, false, false, false},
    {DXGI_FORMAT_R8G8B8A8_SNORM, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4, false, false, false, false, false},
    {DXGI_FORMAT_R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, 4, false, false, false, false, true},
    {DXGI_FORMAT_R8G8_UNORM, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, false, true},
    {DXGI_FORMAT_R8G8_SNORM, GL_RG8_SNORM, GL_RG, GL_BYTE, 2, false, false, false, false, false},
    {DXGI_FORMAT_R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false, false, false, true},
    {DXGI_FORMAT_R16_UNORM, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, false, false, false, false, true},
    {DXGI_FORMAT_R16_SNORM, GL_R16_SNORM, GL_RED, GL_SHORT, 2, false, false, false, false, false},
    {DXGI_FORMAT_R8_SNORM, GL_R8_SNORM, GL_RED, GL_BYTE, 1, false, false, false, false, false},
    // A render target would write red where Direct3D writes alpha, so A8 is for sampling only.
    {DXGI_FORMAT_A8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, false, false, true},
    // DXGI's B5G6R5 has blue in the low bits: GL's 5_6_5 with red first in the high bits.
    {DXGI_FORMAT_B5G6R5_UNORM, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, false, false, false, true},
    {DXGI_FORMAT_B5G5R5A1_UNORM, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false, false, false, false, true},
    {DXGI_FORMAT_D16_UNORM, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false, true, false, false, false},
    // Integer formats: read with Load (GL's texelFetch), so they bind with no filtering sampler.
    {DXGI_FORMAT_R32G32B32A32_UINT, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, false, false, false, false, true},
    {DXGI_FORMAT_R32G32B32A32_SINT, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 16, false, false, false, false, true},
    {DXGI_FORMAT_R32G32B32_UINT, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 12, false, false, false, false, false},
    {DXGI_FORMAT_R32G32B32_SINT, GL_RGB32I, GL_RGB_INTEGER, GL_INT, 12, false, false, false, false, false},
    {DXGI_FORMAT_R16G16B16A16_UINT, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8, false, false, false, false, true},
    {DXGI_FORMAT_R16G16B16A16_SINT, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 8, false, false, false, false, true},
    {DXGI_FORMAT_R32G32_UINT, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8, false, false, false, false, true},
    {DXGI_FORMAT_R32G32_SINT, GL_RG32I, GL_RG_INTEGER, GL_INT, 8, false, false, false, false, true},
    {DXGI_FORMAT_R10G10B10A2_UINT, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, false, false, true},
    {DXGI_FORMAT_R8G8B8A8_UINT, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, false, false, false, false, true},
    {DXGI_FORMAT_R8G8B8A8_SINT, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4, false, false, false, false, true},
    {DXGI_FORMAT_R16G16_UINT, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 4, false, false, false, false, true},
    {DXGI_FORMAT_R16G16_SINT, GL_RG16I, GL_RG_INTEGER, GL_SHORT, 4, false, false, false, false, true},
    {DXGI_FORMAT_R32_UINT, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, false, false, false, false, true},
    {DXGI_FORMAT_R32_SINT, GL_R32I, GL_RED_INTEGER, GL_INT, 4, false, false, false, false, true},
    {DXGI_FORMAT_R8G8_UINT, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, false, false, false, false, true},
    {DXGI_FORMAT_R8G8_SINT, GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2, false, false, false, false, true},
    {DXGI_FORMAT_R16_UINT, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2, false, false, false, false, true},
    {DXGI_FORMAT_R16_SINT, GL_R16I, GL_RED_INTEGER, GL_SHORT, 2, false, false, false, false, true},
    {DXGI_FORMAT_R8_UINT, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, false, false, false, false, true},
    {DXGI_FORMAT_R8_SINT, GL_R8I, GL_RED_INTEGER, GL_BYTE, 1, false, false, false, false, true},
    {DXGI_FORMAT_R32_TYPELESS, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false, true, false, false, false, false,
     DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_R32_FLOAT},
    {DXGI_FORMAT_R24G8_TYPELESS, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true, true, false, false, false,
     DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_R24_UNORM_X8_TYPELESS},
    {DXGI_FORMAT_R16_TYPELESS, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false, true, false, false, false, false,
     DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_R16_UNORM},
    {DXGI_FORMAT_BC4_UNORM, GL_COMPRESSED_RED_RGTC1, 0, 0, 8, true, false, false, false, false},
    {DXGI_FORMAT_BC4_SNORM, GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, 8, true, false, false, false, false},
    {DXGI_FORMAT_BC5_UNORM, GL_COMPRESSED_RG_RGTC2, 0, 0, 16, true, false, false, false, false},
    {DXGI_FORMAT_BC5_SNORM, GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, 16, true, false, false, false, false},
    {DXGI_FORMAT_UNKNOWN, 0, 0, 0, 0, false, false, false, false, false},
}};

// Only the 8-bit UNORM row is normalized, so a byte of 255 reaches the shader as 1.0. The array
// size must match the row count: a larger number would add zeroed rows whose format equals
// DXGI_FORMAT_UNKNOWN, and FindVertexFormat would then return one for that value.
constexpr std::array<VertexFormatInfo, 13> kVertexFormats{{
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 4, GL_FLOAT, GL_FALSE, 16},
    {DXGI_FORMAT_R32G32B32_FLOAT, 3, GL_FLOAT, GL_FALSE, 12},
    {DXGI_FORMAT_R32G32_FLOAT, 2, GL_FLOAT, GL_FALSE, 8},
    {DXGI_FORMAT_R32_FLOAT, 1, GL_FLOAT, GL_FALSE, 4},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    // Stream output writes 32-bit integers (a particle's type, say) that come back as vertices.
    {DXGI_FORMAT_R32G32B32A32_UINT, 4, GL_UNSIGNED_INT, GL_FALSE, 16, true},
    {DXGI_FORMAT_R32G32B32_UINT, 3, GL_UNSIGNED_INT, GL_FALSE, 12, true},
    {DXGI_FORMAT_R32G32_UINT, 2, GL_UNSIGNED_INT, GL_FALSE, 8, true},
    {DXGI_FORMAT_R32_UINT, 1, GL_UNSIGNED_INT, GL_FALSE, 4, true},
    {DXGI_FORMAT_R32G32B32A32_SINT, 4, GL_INT, GL_FALSE, 16, true},
    {DXGI_FORMAT_R32G32B32_SINT, 3, GL_INT, GL_FALSE, 12, true},
    {DXGI_FORMAT_R32G32_SINT, 2, GL_INT, GL_FALSE, 8, true},
    {DXGI_FORMAT_R32_SINT, 1, GL_INT, GL_FALSE, 4, true},
}};

// Linear search shared by the enum translators below. The table may be any range whose elements
// unpack into a key and a value, as Pair does.
template <class Table>
bool Lookup(const Table& table, UINT key, GLenum* out) {
    for (const auto& [k, v] : table) {
        if (k == key) {
            *out = v;
            // Stops at the first match, so if a key were listed twice the later row would never be
            // used.
            return true;
        }
    }
    // *out is left as it was, so a caller that ignores the result reads whatever it held before.
    return false;
}

// Both sides are plain integers rather than enums, which lets one Lookup serve tables keyed by
// different Direct3D enumerations.
struct Pair {
    UINT key;
    GLenum value;
};

// Both APIs put the incoming value on the left of the comparison and the stored one on the right,
// so each name maps straight across without swapping operands.
constexpr Pair kComparison[] = {
    {D3D10_COMPARISON_NEVER, GL_NEVER},     {D3D10_COMPARISON_LESS, GL_LESS},
    {D3D10_COMPARISON_EQUAL, GL_EQUAL},     {D3D10_COMPARISON_LESS_EQUAL, GL_LEQUAL},
    {D3D10_COMPARISON_GREATER, GL_GREATER}, {D3D10_COMPARISON_NOT_EQUAL, GL_NOTEQUAL},
    {D3D10_COMPARISON_GREATER_EQUAL, GL_GEQUAL}, {D3D10_COMPARISON_ALWAYS, GL_ALWAYS},
};

// The plain names mean different things in the two APIs: GL_INCR clamps at the maximum, so it
// pairs with INCR_SAT, while Direct3D's INCR wraps and needs GL_INCR_WRAP. The same holds for
// DECR.
constexpr Pair kStencilOps[] = {
    {D3D10_STENCIL_OP_KEEP, GL_KEEP},         {D3D10_STENCIL_OP_ZERO, GL_ZERO},
    {D3D10_STENCIL_OP_REPLACE, GL_REPLACE},   {D3D10_STENCIL_OP_INCR_SAT, GL_INCR},
    {D3D10_STENCIL_OP_DECR_SAT, GL_DECR},     {D3D10_STENCIL_OP_INVERT, GL_INVERT},
    {D3D10_STENCIL_OP_INCR, GL_INCR_WRAP},    {D3D10_STENCIL_OP_DECR, GL_DECR_WRAP},
};

// Colour factors; the alpha column maps *_COLOR to the matching *_ALPHA, as Direct3D requires
// for the alpha blend factors.
constexpr Pair kBlendColor[] = {
    {D3D10_BLEND_ZERO, GL_ZERO},
    {D3D10_BLEND_ONE, GL_ONE},
    {D3D10_BLEND_SRC_COLOR, GL_SRC_COLOR},
    {D3D10_BLEND_INV_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
    {D3D10_BLEND_SRC_ALPHA, GL_SRC_ALPHA},
    {D3D10_BLEND_INV_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {D3D10_BLEND_DEST_ALPHA, GL_DST_ALPHA},
    {D3D10_BLEND_INV_DEST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    {D3D10_BLEND_DEST_COLOR, GL_DST_COLOR},
    {D3D10_BLEND_INV_DEST_COLOR, GL_ONE_MINUS_DST_COLOR},
    {D3D10_BLEND_SRC_ALPHA_SAT, GL_SRC_ALPHA_SATURATE},
    {D3D10_BLEND_BLEND_FACTOR, GL_CONSTANT_COLOR},
    {D3D10_BLEND_INV_BLEND_FACTOR, GL_ONE_MINUS_CONSTANT_COLOR},
    {D3D10_BLEND_SRC1_COLOR, GL_SRC1_COLOR},
    {D3D10_BLEND_INV_SRC1_COLOR, GL_ONE_MINUS_SRC1_COLOR},
    {D3D10_BLEND_SRC1_ALPHA, GL_SRC1_ALPHA},
    {D3D10_BLEND_INV_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA},
};

// Holds no row for a *_COLOR factor, so BlendFactor answers false for D3D10_BLEND_SRC_COLOR when
// asked for the alpha channel. The constant blend factor becomes GL_CONSTANT_ALPHA here, where the
// colour table gives GL_CONSTANT_COLOR.
constexpr Pair kBlendAlpha[] = {
    {D3D10_BLEND_ZERO, GL_ZERO},
    {D3D10_BLEND_ONE, GL_ONE},
    {D3D10_BLEND_SRC_ALPHA, GL_SRC_ALPHA},
    {D3D10_BLEND_INV_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {D3D10_BLEND_DEST_ALPHA, GL_DST_ALPHA},
    {D3D10_BLEND_INV_DEST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    {D3D10_BLEND_SRC_ALPHA_SAT, GL_SRC_ALPHA_SATURATE},
    {D3D10_BLEND_BLEND_FACTOR, GL_CONSTANT_ALPHA},
    {D3D10_BLEND_INV_BLEND_FACTOR, GL_ONE_MINUS_CONSTANT_ALPHA},
    {D3D10_BLEND_SRC1_ALPHA, GL_SRC1_ALPHA},
    {D3D10_BLEND_INV_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA},
};

// SUBTRACT is source minus destination in both APIs and REV_SUBTRACT the reverse, so the order of
// operands carries over. MIN and MAX ignore the blend factors on both sides.
constexpr Pair kBlendOps[] = {
    {D3D10_BLEND_OP_ADD, GL_FUNC_ADD},
    {D3D10_BLEND_OP_SUBTRACT, GL_FUNC_SUBTRACT},
    {D3D10_BLEND_OP_REV_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
    {D3D10_BLEND_OP_MIN, GL_MIN},
    {D3D10_BLEND_OP_MAX, GL_MAX},
};

// CLAMP must map to GL_CLAMP_TO_EDGE, which repeats the edge texel; the border colour is used only
// by the BORDER mode.
constexpr Pair kAddressModes[] = {
    {D3D10_TEXTURE_ADDRESS_WRAP, GL_REPEAT},
    {D3D10_TEXTURE_ADDRESS_MIRROR, GL_MIRRORED_REPEAT},
    {D3D10_TEXTURE_ADDRESS_CLAMP, GL_CLAMP_TO_EDGE},
    {D3D10_TEXTURE_ADDRESS_BORDER, GL_CLAMP_TO_BORDER},
    {D3D10_TEXTURE_ADDRESS_MIRROR_ONCE, GL_MIRROR_CLAMP_TO_EDGE},
};

// D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED has no row, so Topology answers false when no topology has
// been chosen.
constexpr Pair kTopologies[] = {
    {D3D10_PRIMITIVE_TOPOLOGY_POINTLIST, GL_POINTS},
    {D3D10_PRIMITIVE_TOPOLOGY_LINELIST, GL_LINES},
    {D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP, GL_LINE_STRIP},
    {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST, GL_TRIANGLES},
    {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, GL_TRIANGLE_STRIP},
    {D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ, GL_LINES_ADJACENCY},
    {D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ, GL_LINE_STRIP_ADJACENCY},
    {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ, GL_TRIANGLES_ADJACENCY},
    {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ, GL_TRIANGLE_STRIP_ADJACENCY},
};

}  // namespace

// Walks the names in table order, so the order of the output is fixed whatever way the caller
// combined the flags. For example 0x28 gives "SHADER_RESOURCE|RENDER_TARGET".
std::string BindFlagNames(UINT bindFlags) {
    static constexpr struct {
        UINT flag;
        const char* name;
    } kNames[] = {{D3D10_BIND_VERTEX_BUFFER, "VERTEX_BUFFER"}, {D3D10_BIND_INDEX_BUFFER, "INDEX_BUFFER"},
                  {D3D10_BIND_CONSTANT_BUFFER, "CONSTANT_BUFFER"}, {D3D10_BIND_SHADER_RESOURCE, "SHADER_RESOURCE"},
                  {D3D10_BIND_STREAM_OUTPUT, "STREAM_OUTPUT"}, {D3D10_BIND_RENDER_TARGET, "RENDER_TARGET"},
                  {D3D10_BIND_DEPTH_STENCIL, "DEPTH_STENCIL"}};
    std::string text;
    for (const auto& n : kNames) {
        // Bits with no entry in kNames are dropped silently, so a value made only of such bits
        // also ends up as "NONE".
        if ((bindFlags & n.flag) == 0) continue;
        // The separator goes before every name but the first, which leaves no trailing bar.
        if (!text.empty()) text += '|';
        text += n.name;
    }
    return text.empty() ? "NONE" : text;
}

// Returns the address of the table row itself, so the caller must not free it, and two lookups of
// the same format give the same pointer.
const TextureFormatInfo* FindTextureFormat(DXGI_FORMAT format) {
    // The table's last row is keyed by DXGI_FORMAT_UNKNOWN and holds zeros. Without this test the
    // loop would find it and hand out a format with no GL storage and 0 bytes per texel.
    if (format == DXGI_FORMAT_UNKNOWN) return nullptr;
    for (const TextureFormatInfo& info : kTextureFormats) {
        if (info.format == format) return &info;
    }
    return nullptr;
}

// The row's depthView decides which rule applies: it is set only on the three typeless depth rows
// and stays DXGI_FORMAT_UNKNOWN on the others.
bool ViewFormatFits(const TextureFormatInfo& texture, DXGI_FORMAT view, UINT kind) {
    if (texture.depthView != DXGI_FORMAT_UNKNOWN) {
        // An R32_TYPELESS texture takes D32_FLOAT for a depth-stencil view and R32_FLOAT for a
        // shader-resource view. Any other kind is compared with DXGI_FORMAT_UNKNOWN, so no real
        // format passes as a render target.
        return view == (kind == D3D10_BIND_DEPTH_STENCIL ? texture.depthView : kind == D3D10_BIND_SHADER_RESOURCE ? texture.colorView
                                                                                                                  : DXGI_FORMAT_UNKNOWN);
    }
    // The match is exact and does not use FormatFamily: an _SRGB view of a UNORM texture is
    // refused even though the two belong to one family.
    return view == texture.format;
}

// Picks one member to stand for each family, so two formats belong together when their results are
// equal: R16_FLOAT and R16_UINT both give R16_UNORM. The chosen member is not listed as a case and
// falls through to the default, which returns it unchanged.
int FormatFamily(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_R8G8B8A8_UINT:
        case DXGI_FORMAT_R8G8B8A8_SINT:
        case DXGI_FORMAT_R8G8B8A8_SNORM: return DXGI_FORMAT_R8G8B8A8_UNORM;
        case DXGI_FORMAT_R32G32B32A32_UINT:
        case DXGI_FORMAT_R32G32B32A32_SINT: return DXGI_FORMAT_R32G32B32A32_FLOAT;
        case DXGI_FORMAT_R32G32B32_UINT:
        case DXGI_FORMAT_R32G32B32_SINT: return DXGI_FORMAT_R32G32B32_FLOAT;
        case DXGI_FORMAT_R32G32_UINT:
        case DXGI_FORMAT_R32G32_SINT: return DXGI_FORMAT_R32G32_FLOAT;
        case DXGI_FORMAT_R32_UINT:
        case DXGI_FORMAT_R32_SINT: return DXGI_FORMAT_R32_FLOAT;
        case DXGI_FORMAT_R10G10B10A2_UINT: return DXGI_FORMAT_R10G10B10A2_UNORM;
        case DXGI_FORMAT_R16G16B16A16_UINT:
        case DXGI_FORMAT_R16G16B16A16_SINT:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: return DXGI_FORMAT_B8G8R8A8_UNORM;
        // Block formats are grouped by block layout, not by block size: BC2 and BC3 both use 16
        // bytes per block but stay in separate families.
        case DXGI_FORMAT_BC1_UNORM_SRGB: return DXGI_FORMAT_BC1_UNORM;
        case DXGI_FORMAT_BC2_UNORM_SRGB: return DXGI_FORMAT_BC2_UNORM;
        case DXGI_FORMAT_BC3_UNORM_SRGB: return DXGI_FORMAT_BC3_UNORM;
        case DXGI_FORMAT_BC4_SNORM: return DXGI_FORMAT_BC4_UNORM;
        case DXGI_FORMAT_BC5_SNORM: return DXGI_FORMAT_BC5_UNORM;
        case DXGI_FORMAT_R16G16B16A16_SNORM:
        case DXGI_FORMAT_R16G16B16A16_FLOAT: return DXGI_FORMAT_R16G16B16A16_UNORM;
        case DXGI_FORMAT_R16G16_SNORM:
        case DXGI_FORMAT_R16G16_UINT:
        case DXGI_FORMAT_R16G16_SINT:
        case DXGI_FORMAT_R16G16_FLOAT: return DXGI_FORMAT_R16G16_UNORM;
        case DXGI_FORMAT_R8G8_UINT:
        case DXGI_FORMAT_R8G8_SINT:
        case DXGI_FORMAT_R8G8_SNORM: return DXGI_FORMAT_R8G8_UNORM;
        case DXGI_FORMAT_R16_SNORM:
        case DXGI_FORMAT_R16_UINT:
        case DXGI_FORMAT_R16_SINT:
        case DXGI_FORMAT_R16_FLOAT: return DXGI_FORMAT_R16_UNORM;
        case DXGI_FORMAT_R8_UINT:
        case DXGI_FORMAT_R8_SINT:
        case DXGI_FORMAT_R8_SNORM: return DXGI_FORMAT_R8_UNORM;
        // Depth formats are represented by their typeless format, not by the colour format of the
        // same width. D32_FLOAT and R32_TYPELESS therefore match each other, while R32_FLOAT gives
        // a different answer from both.
        case DXGI_FORMAT_D32_FLOAT: return DXGI_FORMAT_R32_TYPELESS;
        case DXGI_FORMAT_D24_UNORM_S8_UINT: return DXGI_FORMAT_R24G8_TYPELESS;
        case DXGI_FORMAT_D16_UNORM: return DXGI_FORMAT_R16_TYPELESS;
        // Formats without a case form a family of their own. This includes values that have no row
        // in kTextureFormats, so a result from here does not prove that the format is supported.
        default: return format;
    }
}

// Decides from the pixel-transfer format, since GL has separate *_INTEGER names for integer
// texels. Block-compressed rows hold 0 there and so answer false.
bool IsIntegerFormat(const TextureFormatInfo& info) {
    return info.uploadFormat == GL_RED_INTEGER || info.uploadFormat == GL_RG_INTEGER || info.uploadFormat == GL_RGB_INTEGER ||
           info.uploadFormat == GL_RGBA_INTEGER;
}

// Gives tightly packed rows with no alignment padding. A BC1 mip 5 texels wide needs (5 + 3) / 4 =
// 2 blocks of 8 bytes, 16 in all, while R8G8B8A8 at the same width needs 5 * 4 = 20. Rounding up
// keeps small mips right: a width of 1 still takes one whole block. The arithmetic is 32-bit,
// which leaves ample room at Direct3D 10's limit of 8192 texels, where 16-byte texels give 131072
// bytes.
std::uint32_t RowPitch(const TextureFormatInfo& info, std::uint32_t width) {
    return info.compressed ? ((width + 3) / 4) * info.bytes : width * info.bytes;
}

// Must round the same way as RowPitch, because the product of the two is the byte size of a
// tightly packed mip. A BC1 mip of 5x6 has (6 + 3) / 4 = 2 block rows of 16 bytes, 32 in total.
std::uint32_t RowCount(const TextureFormatInfo& info, std::uint32_t height) {
    return info.compressed ? (height + 3) / 4 : height;
}

// Needs no test for DXGI_FORMAT_UNKNOWN, as this table has no such row. The vertex set is much
// smaller than the texture set: R16G16_FLOAT has a texture row but gives nullptr here.
const VertexFormatInfo* FindVertexFormat(DXGI_FORMAT format) {
    for (const VertexFormatInfo& info : kVertexFormats) {
        if (info.format == format) return &info;
    }
    return nullptr;
}

// GL has no DXGI-like format for indices, only a type, so the byte size is returned beside it.
// Both outputs are left untouched on failure, as with R8_UINT.
bool IndexFormat(DXGI_FORMAT format, GLenum* type, std::uint32_t* bytes) {
    switch (format) {
        case DXGI_FORMAT_R16_UINT: *type = GL_UNSIGNED_SHORT; *bytes = 2; return true;
        case DXGI_FORMAT_R32_UINT: *type = GL_UNSIGNED_INT; *bytes = 4; return true;
        default: return false;
    }
}

bool ComparisonFunc(D3D10_COMPARISON_FUNC func, GLenum* out) { return Lookup(kComparison, func, out); }
bool StencilOp(D3D10_STENCIL_OP op, GLenum* out) { return Lookup(kStencilOps, op, out); }
bool BlendFactor(D3D10_BLEND blend, bool alpha, GLenum* out) {
    // The same Direct3D value can translate differently for the two channels:
    // D3D10_BLEND_BLEND_FACTOR gives GL_CONSTANT_COLOR for colour and GL_CONSTANT_ALPHA for alpha.
    // Passing the wrong flag would still succeed for it.
    return alpha ? Lookup(kBlendAlpha, blend, out) : Lookup(kBlendColor, blend, out);
}
bool BlendOp(D3D10_BLEND_OP op, GLenum* out) { return Lookup(kBlendOps, op, out); }
bool AddressMode(D3D10_TEXTURE_ADDRESS_MODE mode, GLenum* out) { return Lookup(kAddressModes, mode, out); }
bool Topology(D3D10_PRIMITIVE_TOPOLOGY topology, GLenum* out) { return Lookup(kTopologies, topology, out); }

bool FillMode(D3D10_FILL_MODE mode, GLenum* out) {
    switch (mode) {
        case D3D10_FILL_SOLID: *out = GL_FILL; return true;
        case D3D10_FILL_WIREFRAME: *out = GL_LINE; return true;
        default: return false;
    }
}

// Passes the front and back names straight through; which winding counts as front is separate
// state that this function does not touch.
bool CullMode(D3D10_CULL_MODE mode, bool* cull, GLenum* face) {
    switch (mode) {
        // *face is not written here, so it may be read only when *cull came back true.
        case D3D10_CULL_NONE: *cull = false; return true;
        case D3D10_CULL_FRONT: *cull = true; *face = GL_FRONT; return true;
        case D3D10_CULL_BACK: *cull = true; *face = GL_BACK; return true;
        default: return false;
    }
}

// Takes the Direct3D filter apart bit by bit instead of listing its values: 0x01 is linear between
// mips, 0x04 linear magnification, 0x10 linear minification, 0x40 anisotropic and 0x80 comparison.
bool Filter(D3D10_FILTER filter, FilterInfo* out) {
    const UINT f = filter;
    // 0xd5 is the sum of those five bits. Anything outside them is refused before *out is touched.
    if (f & ~0xd5u) return false;
    out->comparison = (f & 0x80u) != 0;
    // Direct3D's anisotropic filter is 0x55, which has the three linear bits set as well, so its
    // minFilter and magFilter below come out as fully linear. With comparison added it is 0xd5 and
    // still passes.
    out->anisotropic = (f & 0x55u) == 0x55u && (f & 0x40u) != 0;
    // Refuses the anisotropic bit without all three linear bits, for example 0x45, which is no
    // Direct3D filter. The two flags in *out have already been written by then, so its contents
    // must not be used after a false result.
    if ((f & 0x40u) != 0 && !out->anisotropic) return false;
    const bool minLinear = (f & 0x10u) != 0;
    const bool magLinear = (f & 0x04u) != 0;
    const bool mipLinear = (f & 0x01u) != 0;
    out->magFilter = magLinear ? GL_LINEAR : GL_NEAREST;
    // GL packs the minification and mip choices into one enum, with the texel filter named first
    // and the mip filter last. For 0x14 (linear min and mag, point mip) the result is
    // GL_LINEAR_MIPMAP_NEAREST with a GL_LINEAR magFilter; for 0x01 it is GL_NEAREST_MIPMAP_LINEAR
    // with GL_NEAREST. A mipmapped variant is chosen in every case, because Direct3D filters
    // always include a mip part.
    if (minLinear) {
        out->minFilter = mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    } else {
        out->minFilter = mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    return true;
}

}  // namespace d3d10
