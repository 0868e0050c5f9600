// The texture kinds' shared part: Direct3D 10's description rules, GL storage by kind (1D, 1D
// array, 2D, 2D array, cube, cube array, 3D), region uploads and read-backs at any pitch, and the
// staging memory with its maps.
#include "platform/d3d10/texture.h"

#include <bit>
#include <cstring>
#include <utility>

#include "platform/d3d10/device.h"
#include "platform/d3d10/dxgi_format_names.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/staging_access.h"
#include "platform/d3d10/texture1d.h"
#include "platform/d3d10/texture2d.h"
#include "platform/d3d10/texture3d.h"

namespace d3d10 {
namespace {

// Picks the GL target that decides which storage and upload calls the rest of the class uses. An
// array of one slice gets the plain target, not an array one. Cube faces count as slices, so
// arraySize 6 is a single GL_TEXTURE_CUBE_MAP and 12 is a cube array of two cubes.
GLenum TargetOf(const TextureShape& s) {
    switch (s.dimension) {
        case D3D10_RESOURCE_DIMENSION_TEXTURE1D: return s.arraySize > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
        case D3D10_RESOURCE_DIMENSION_TEXTURE3D: return GL_TEXTURE_3D;
        default:
            if (s.miscFlags & D3D10_RESOURCE_MISC_TEXTURECUBE) return s.arraySize > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
            return s.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    }
}

}  // namespace

// The slice comes from undoing the mip + slice * mipLevels numbering: with 4 mip levels,
// subresource 9 is mip 1 of slice 2. Only the array and cube targets have an axis for it, and
// there it replaces the region's own coordinate with an extent of one slice. Plain 1D, 2D and 3D
// regions pass through unchanged, so a volume keeps its own z.
GlRegion Texture::ToGl(UINT sub, const TextureRegion& r) const {
    GlRegion b{GLint(r.x), GLint(r.y), GLint(r.z), GLsizei(r.width), GLsizei(r.height), GLsizei(r.depth)};
    const GLint slice = GLint(sub / m_shape.mipLevels);
    if (m_target == GL_TEXTURE_1D_ARRAY) {
        b.y = slice;
        b.height = 1;
    } else if (m_target != GL_TEXTURE_1D && m_target != GL_TEXTURE_2D && m_target != GL_TEXTURE_3D) {
        b.z = slice;
        b.depth = 1;
    }
    return b;
}

// Halving, rounded down, until 1 is reached takes as many levels as the size has binary digits:
// 256 gives 9, and 5 gives 3 (5, 2, 1). Zero gives 0.
UINT FullMipCount(UINT largest) { return static_cast<UINT>(std::bit_width(largest)); }

std::string TextureLabel(std::string kindAndSize, UINT arraySize, DXGI_FORMAT format, UINT bindFlags) {
    std::string label = std::move(kindAndSize);
    if (arraySize > 1) {
        label += '[';
        label += std::to_string(arraySize);
        label += ']';
    }
    label += ' ';
    label += DxgiFormatName(format);
    label += ' ';
    label += BindFlagNames(bindFlags);
    return label;
}

// Each case casts down to the concrete class before the result converts to Texture*. Texture does
// not derive from the D3D interface, so it can sit at another address within the object, and a
// direct pointer reinterpretation would miss that adjustment. The type GetType reports must
// therefore be true to the object.
Texture* AsTexture(ID3D10Resource* resource) {
    if (resource == nullptr) return nullptr;
    D3D10_RESOURCE_DIMENSION type = D3D10_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    switch (type) {
        case D3D10_RESOURCE_DIMENSION_TEXTURE1D: return static_cast<Texture1D*>(static_cast<ID3D10Texture1D*>(resource));
        case D3D10_RESOURCE_DIMENSION_TEXTURE2D: return static_cast<Texture2D*>(static_cast<ID3D10Texture2D*>(resource));
        case D3D10_RESOURCE_DIMENSION_TEXTURE3D: return static_cast<Texture3D*>(static_cast<ID3D10Texture3D*>(resource));
        default: return nullptr;
    }
}

// Checks run from the sizes to the flags, because the mip limit needs the largest side, which is
// only meaningful once the dimensions are known to be in range. Nothing is created here, so a
// refusal leaves nothing to undo. Allocate relies on these rules and reports no errors itself.
HRESULT Texture::Validate(const TextureShape& s, const TextureFormatInfo& format, const D3D10_SUBRESOURCE_DATA* initialData) {
    const bool cube = (s.miscFlags & D3D10_RESOURCE_MISC_TEXTURECUBE) != 0;
    UINT largest = 0;
    switch (s.dimension) {
        case D3D10_RESOURCE_DIMENSION_TEXTURE1D:
            if (s.width == 0 || s.width > D3D10_REQ_TEXTURE1D_U_DIMENSION) return E_INVALIDARG;
            if (s.arraySize == 0 || s.arraySize > D3D10_REQ_TEXTURE1D_ARRAY_AXIS_DIMENSION) return E_INVALIDARG;
            // Six-faced cubes are 2D arrays, and GL has no block-compressed 1D storage.
            if (cube || format.compressed) return E_INVALIDARG;
            largest = s.width;
            break;
        case D3D10_RESOURCE_DIMENSION_TEXTURE2D:
            if (s.width == 0 || s.height == 0 || s.width > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
                s.height > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
                return E_INVALIDARG;
            }
            if (s.arraySize == 0 || s.arraySize > D3D10_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION) return E_INVALIDARG;
            // A cube's faces are square, six of them per cube.
            if (cube && (s.arraySize % 6 != 0 || s.width != s.height)) return E_INVALIDARG;
            largest = s.width > s.height ? s.width : s.height;
            break;
        case D3D10_RESOURCE_DIMENSION_TEXTURE3D:
            if (s.width == 0 || s.height == 0 || s.depth == 0 || s.width > D3D10_REQ_TEXTURE3D_U_V_OR_W_DIMENSION ||
                s.height > D3D10_REQ_TEXTURE3D_U_V_OR_W_DIMENSION || s.depth > D3D10_REQ_TEXTURE3D_U_V_OR_W_DIMENSION) {
                return E_INVALIDARG;
            }
            if (cube || format.compressed || format.depth) return E_INVALIDARG;
            largest = s.width > s.height ? s.width : s.height;
            // Depth shrinks with the mips of a volume too, so it counts towards the chain: 16 x 16
            // x 64 allows 7 levels, not 5.
            largest = largest > s.depth ? largest : s.depth;
            break;
        default:
            return E_INVALIDARG;
    }
    if (s.mipLevels == 0 || s.mipLevels > FullMipCount(largest)) return E_INVALIDARG;
    if ((s.miscFlags & ~(D3D10_RESOURCE_MISC_GENERATE_MIPS | D3D10_RESOURCE_MISC_TEXTURECUBE)) != 0) return E_INVALIDARG;
    constexpr UINT kMipTarget = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
    // Both bind flags must be present, hence the comparison with the whole mask; a test for
    // non-zero would accept either one alone.
    if ((s.miscFlags & D3D10_RESOURCE_MISC_GENERATE_MIPS) && (s.bindFlags & kMipTarget) != kMipTarget) return E_INVALIDARG;

    constexpr UINT kTextureBinds = D3D10_BIND_SHADER_RESOURCE | D3D10_BIND_RENDER_TARGET | D3D10_BIND_DEPTH_STENCIL;
    if ((s.bindFlags & ~kTextureBinds) != 0) return E_INVALIDARG;
    if ((s.bindFlags & D3D10_BIND_RENDER_TARGET) && !format.renderable) return E_INVALIDARG;
    if ((s.bindFlags & D3D10_BIND_DEPTH_STENCIL) && !format.depth) return E_INVALIDARG;
    if ((s.bindFlags & D3D10_BIND_RENDER_TARGET) && (s.bindFlags & D3D10_BIND_DEPTH_STENCIL)) return E_INVALIDARG;
    // As in Direct3D 10, depth is sampled through a typeless format only.
    if (format.depth && (s.bindFlags & D3D10_BIND_SHADER_RESOURCE) && format.depthView == DXGI_FORMAT_UNKNOWN) return E_INVALIDARG;
    switch (s.usage) {
        case D3D10_USAGE_DEFAULT:
            if (s.cpuAccessFlags != 0) return E_INVALIDARG;
            break;
        case D3D10_USAGE_IMMUTABLE:
            // Nothing can fill an immutable texture after creation, so its data must come now, and
            // being bound as a target would amount to writing it.
            if (s.cpuAccessFlags != 0 || initialData == nullptr || (s.bindFlags & ~D3D10_BIND_SHADER_RESOURCE) != 0) return E_INVALIDARG;
            break;
        case D3D10_USAGE_DYNAMIC:
            // Dynamic textures are not needed by anything here.
            return E_INVALIDARG;
        case D3D10_USAGE_STAGING:
            if (!ValidStagingAccess(s.bindFlags, s.cpuAccessFlags)) return E_INVALIDARG;
            break;
        default:
            return E_INVALIDARG;
    }
    if (initialData) {
        // The array must hold an entry for every mip of every slice, as its length cannot be
        // checked: a cube with 3 levels needs 18.
        for (UINT sub = 0; sub < s.mipLevels * s.arraySize; ++sub) {
            if (initialData[sub].pSysMem == nullptr) return E_INVALIDARG;
        }
    }
    return S_OK;
}

// Runs once per texture, after Validate has accepted the shape. The target is set first because
// Upload and ToGl branch on it, and the initial data goes in last, when the storage it is written
// to exists.
void Texture::Allocate(const D3D10_SUBRESOURCE_DATA* initialData) {
    const TextureShape& s = m_shape;
    m_target = TargetOf(s);
    m_mapped.assign(Subresources(), false);
    if (IsStaging()) {
        m_subOffsets.reserve(Subresources() + 1);
        m_subOffsets.push_back(0);
        for (UINT sub = 0; sub < Subresources(); ++sub) {
            const UINT mip = sub % s.mipLevels;
            // Each entry is the running end of the subresource before it, so the list has one more
            // entry than there are subresources and its last is the total size. For 4-byte texels,
            // 4 x 4 with 3 levels gives 0, 64, 80, 84. The product is taken in size_t so that a
            // deep volume does not overflow 32 bits.
            m_subOffsets.push_back(m_subOffsets.back() + std::size_t(StagingDepthPitch(mip)) * MipDepth(mip));
        }
        m_cpu.assign(m_subOffsets.back(), 0);
    } else {
        glCreateTextures(m_target, 1, &m_texture);
        const auto levels = static_cast<GLsizei>(s.mipLevels);
        const GLenum f = m_format->internalFormat;
        const auto w = static_cast<GLsizei>(s.width), h = static_cast<GLsizei>(s.height);
        switch (m_target) {
            case GL_TEXTURE_1D: glTextureStorage1D(m_texture, levels, f, w); break;
            // GL stores the slices of a 1D array as the rows of a 2D image, which is why the array
            // size stands in for the height.
            case GL_TEXTURE_1D_ARRAY: glTextureStorage2D(m_texture, levels, f, w, static_cast<GLsizei>(s.arraySize)); break;
            case GL_TEXTURE_2D:
            // For a cube map this one call makes all six faces, so no face count is passed.
            case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(m_texture, levels, f, w, h); break;
            case GL_TEXTURE_3D: glTextureStorage3D(m_texture, levels, f, w, h, static_cast<GLsizei>(s.depth)); break;
            // Covers 2D arrays and cube arrays. GL counts a cube array's depth in faces, not
            // cubes, so arraySize fits both as it is.
            default: glTextureStorage3D(m_texture, levels, f, w, h, static_cast<GLsizei>(s.arraySize)); break;
        }
        // The single channel is stored as red; the swizzle lets shaders read it as alpha with
        // black colour, so a stored 0.5 is sampled as (0, 0, 0, 0.5).
        if (m_format->alphaOnly) {
            static constexpr GLint kAlpha[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            glTextureParameteriv(m_texture, GL_TEXTURE_SWIZZLE_RGBA, kAlpha);
        }
        // Integer textures bind with no sampler object (Load ignores samplers): their own
        // filters must be the unfiltered ones GL requires of them.
        if (IsIntegerFormat(*m_format)) {
            glTextureParameteri(m_texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
            glTextureParameteri(m_texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }
    if (initialData) {
        for (UINT sub = 0; sub < Subresources(); ++sub) {
            Upload(sub, initialData[sub].pSysMem, initialData[sub].SysMemPitch, initialData[sub].SysMemSlicePitch);
        }
    }
}

Texture::~Texture() {
    // Staging textures never had a GL name and skip this. The device is told before the deletion,
    // since GL may give the same name to a later texture, which must not be taken for this one.
    if (m_texture) {
        m_device->ForgetTexture(m_texture);
        glDeleteTextures(1, &m_texture);
    }
}

void Texture::LabelTexture(std::string_view label) const { LabelGlObject(GL_TEXTURE, m_texture, label); }

// Three ways out, by storage: a row-wise memcpy for staging memory, compressed calls for block
// formats, and ordinary sub-image calls for the rest. For block formats a row means a row of 4x4
// blocks throughout, in the source pitch as well as in the row count.
void Texture::Upload(UINT sub, const TextureRegion& region, const void* data, UINT rowPitch, UINT depthPitch) {
    const TextureFormatInfo& f = *m_format;
    const UINT mip = sub % m_shape.mipLevels;
    const UINT rowBytes = RowPitch(f, region.width);
    const UINT rows = RowCount(f, region.height);
    if (rowPitch == 0) rowPitch = rowBytes;
    // Has to follow the row pitch default, as it is built from it.
    if (depthPitch == 0) depthPitch = rowPitch * rows;
    const auto* src = static_cast<const std::uint8_t*>(data);
    if (IsStaging()) {
        std::uint8_t* dst = StagingSub(sub);
        const std::size_t dstRow = StagingRowPitch(mip), dstDepth = StagingDepthPitch(mip);
        // Staging rows of block formats are addressed in blocks, and f.bytes is then the size of
        // one block: x = 8 becomes block 2. Slices are not grouped, so z stays as it is.
        const std::size_t bx = f.compressed ? region.x / 4 : region.x, by = f.compressed ? region.y / 4 : region.y;
        for (UINT z = 0; z < region.depth; ++z) {
            for (UINT r = 0; r < rows; ++r) {
                std::memcpy(dst + (region.z + z) * dstDepth + (by + r) * dstRow + bx * f.bytes,
                            src + std::size_t(z) * depthPitch + std::size_t(r) * rowPitch, rowBytes);
            }
        }
        return;
    }
    const GLint level = static_cast<GLint>(mip);
    const GlRegion b = ToGl(sub, region);
    if (f.compressed) {
        // One call per row of blocks keeps any pitch working without compressed unpack state.
        const bool tight = rowPitch == rowBytes;
        for (UINT z = 0; z < region.depth; ++z) {
            const std::uint8_t* plane = src + std::size_t(z) * depthPitch;
            // Tight data goes in one call: the step jumps straight to the end and the size covers
            // all rows. Otherwise each block row is sent alone from its own pitch offset.
            for (UINT br = 0; br < rows; br = tight ? rows : br + 1) {
                const GLint y = b.y + GLint(br * 4);
                // The last block row may be cut short by the mip's edge, and GL wants the real
                // texel height there: a height of 10 is sent as 4, 4 and 2.
                const GLsizei h = tight ? b.height : (b.height - GLsizei(br * 4) < 4 ? b.height - GLsizei(br * 4) : 4);
                const auto size = static_cast<GLsizei>(tight ? rowBytes * rows : rowBytes);
                const std::uint8_t* p = plane + std::size_t(br) * rowPitch;
                if (m_target == GL_TEXTURE_2D) {
                    glCompressedTextureSubImage2D(m_texture, level, b.x, y, b.width, h, f.internalFormat, size, p);
                } else {
                    // Array slices and cube faces are addressed by z here. Validate keeps block
                    // formats out of volumes, so one layer per call is enough.
                    glCompressedTextureSubImage3D(m_texture, level, b.x, y, b.z + GLint(z), b.width, h, 1, f.internalFormat, size, p);
                }
            }
        }
        return;
    }
    // Hands the region to the call with the target's number of dimensions and drops the
    // coordinates it has no use for. A 1D array goes through the 2D call, with its slice in y.
    auto subImage = [&](GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, const void* p) {
        switch (m_target) {
            case GL_TEXTURE_1D: glTextureSubImage1D(m_texture, level, x, w, f.uploadFormat, f.uploadType, p); break;
            case GL_TEXTURE_1D_ARRAY:
            case GL_TEXTURE_2D: glTextureSubImage2D(m_texture, level, x, y, w, h, f.uploadFormat, f.uploadType, p); break;
            default: glTextureSubImage3D(m_texture, level, x, y, z, w, h, d, f.uploadFormat, f.uploadType, p); break;
        }
    };
    // GL takes the row length in texels and the image height in rows, so this path needs pitches
    // that divide evenly. With 4-byte texels, pitches of 256 and 4096 become 64 and 16. A pitch of
    // 256 with 12-byte texels does not divide and goes to the row loop below.
    if (rowPitch % f.bytes == 0 && depthPitch % rowPitch == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / f.bytes));
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(depthPitch / rowPitch));
        subImage(b.x, b.y, b.z, b.width, b.height, b.depth, src);
        // Pixel store state belongs to the context, not the texture; left set, it would skew the
        // next upload made anywhere.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        return;
    }
    // Pitches that are no whole number of texels or rows: a row at a time.
    for (UINT z = 0; z < region.depth; ++z) {
        for (UINT r = 0; r < region.height; ++r) {
            const std::uint8_t* p = src + std::size_t(z) * depthPitch + std::size_t(r) * rowPitch;
            // The slice already sits in b.y, so the row index must not be added to it.
            if (m_target == GL_TEXTURE_1D_ARRAY) {
                subImage(b.x, b.y, 0, b.width, 1, 1, p);
            } else {
                subImage(b.x, b.y + GLint(r), b.z + GLint(z), b.width, 1, 1, p);
            }
        }
    }
}

// The GL counterpart of Upload, for textures with GL storage only. Unlike there, a pitch of 0 does
// not mean tight: both pitches are used as divisors. For uncompressed formats they must be whole
// texels and whole rows, as there is no row-by-row path.
void Texture::Download(UINT sub, const TextureRegion& region, void* data, UINT rowPitch, UINT depthPitch) const {
    const TextureFormatInfo& f = *m_format;
    const GLint level = static_cast<GLint>(sub % m_shape.mipLevels);
    const GlRegion b = ToGl(sub, region);
    const UINT rowBytes = RowPitch(f, region.width);
    const UINT rows = RowCount(f, region.height);
    auto* dst = static_cast<std::uint8_t*>(data);
    if (f.compressed) {
        for (UINT z = 0; z < region.depth; ++z) {
            for (UINT br = 0; br < rows; ++br) {
                const GLsizei h = b.height - GLsizei(br * 4) < 4 ? b.height - GLsizei(br * 4) : 4;
                const GLint gz = m_target == GL_TEXTURE_2D ? 0 : b.z + GLint(z);
                glGetCompressedTextureSubImage(m_texture, level, b.x, b.y + GLint(br * 4), gz, b.width, h, 1, static_cast<GLsizei>(rowBytes),
                                               dst + std::size_t(z) * depthPitch + std::size_t(br) * rowPitch);
            }
        }
        return;
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPitch / f.bytes));
    glPixelStorei(GL_PACK_IMAGE_HEIGHT, static_cast<GLint>(depthPitch / rowPitch));
    // Counts up to the last byte written, not to the end of the last row's padding, so a caller's
    // buffer may stop there. With pitches of 4096 and 256, two slices of 16 rows and 240 bytes per
    // row, that is 4096 + 3840 + 240 = 8176. GL refuses the read if it would need more. Height and
    // depth must be at least 1, or the unsigned subtractions wrap.
    const std::size_t size = std::size_t(depthPitch) * (region.depth - 1) + std::size_t(rowPitch) * (region.height - 1) + rowBytes;
    glGetTextureSubImage(m_texture, level, b.x, b.y, b.z, b.width, b.height, b.depth, f.uploadFormat, f.uploadType, static_cast<GLsizei>(size), dst);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
}

// Hands out a pointer straight into the staging memory, with no copy, so writes through it take
// effect at once. The memory is not resized after Allocate, which keeps the pointer good for the
// texture's lifetime. A subresource can be mapped only once at a time, and a refused call changes
// neither the flags nor the outputs.
HRESULT Texture::MapSub(UINT sub, D3D10_MAP mapType, void** data, UINT* rowPitch, UINT* depthPitch) {
    if (data == nullptr || !IsStaging() || sub >= Subresources()) return E_INVALIDARG;
    if (!StagingMapAllowed(mapType, m_shape.cpuAccessFlags) || m_mapped[sub]) return E_INVALIDARG;
    m_mapped[sub] = true;
    const UINT mip = sub % m_shape.mipLevels;
    *data = StagingSub(sub);
    if (rowPitch) *rowPitch = StagingRowPitch(mip);
    if (depthPitch) *depthPitch = StagingDepthPitch(mip);
    return S_OK;
}

// Only clears the flag so that the subresource can be mapped again; there is nothing to write
// back. An index out of range or a subresource that is not mapped is ignored.
void Texture::UnmapSub(UINT sub) {
    if (sub < m_mapped.size()) m_mapped[sub] = false;
}

}  // namespace d3d10
