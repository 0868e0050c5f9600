// What the three texture kinds share: their shape (1D, 2D or 3D; arrays; cube maps as 2D arrays
// of 6·n faces), the checks of a description, immutable GL storage or STAGING memory, uploads of a
// region of one subresource and staging maps. Subresources are numbered as Direct3D numbers them,
// mip + slice * MipLevels. Texture1D, Texture2D and Texture3D put their interface on top.
// Left out: multisampling, DYNAMIC textures, block-compressed 1D and 3D textures (GL has none).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d10/gl_formats.h"

namespace d3d10 {

class Device;

// A description of any kind, in one form; arraySize is 1 for volumes, depth 1 for the others.
struct TextureShape {
    D3D10_RESOURCE_DIMENSION dimension = D3D10_RESOURCE_DIMENSION_TEXTURE2D;
    UINT width = 1, height = 1, depth = 1, arraySize = 1, mipLevels = 1;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    D3D10_USAGE usage = D3D10_USAGE_DEFAULT;
    UINT bindFlags = 0, cpuAccessFlags = 0, miscFlags = 0;
};

// The fields every kind's description has; the kind fills in its own sizes.
template <class Desc>
TextureShape ShapeOf(D3D10_RESOURCE_DIMENSION dimension, const Desc& desc) {
    TextureShape shape;
    shape.dimension = dimension;
    shape.width = desc.Width;
    shape.mipLevels = desc.MipLevels;
    shape.format = desc.Format;
    shape.usage = desc.Usage;
    shape.bindFlags = desc.BindFlags;
    shape.cpuAccessFlags = desc.CPUAccessFlags;
    shape.miscFlags = desc.MiscFlags;
    return shape;
}

// A region of one subresource in texels: x, y, z and its extent.
struct TextureRegion {
    UINT x = 0, y = 0, z = 0, width = 0, height = 0, depth = 0;
};

// The same region in GL's coordinates for this texture's target: array slices are GL's y for 1D
// arrays and GL's z (the face, for cube maps) for 2D arrays.
struct GlRegion {
    GLint x, y, z;
    GLsizei width, height, depth;
};

class Texture {
public:
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const TextureShape& Shape() const { return m_shape; }
    D3D10_RESOURCE_DIMENSION Dimension() const { return m_shape.dimension; }
    UINT Width() const { return m_shape.width; }
    UINT Height() const { return m_shape.height; }
    UINT MipLevels() const { return m_shape.mipLevels; }
    UINT ArraySize() const { return m_shape.arraySize; }
    UINT BindFlags() const { return m_shape.bindFlags; }
    D3D10_USAGE Usage() const { return m_shape.usage; }
    bool IsCube() const { return (m_shape.miscFlags & D3D10_RESOURCE_MISC_TEXTURECUBE) != 0; }
    UINT Subresources() const { return m_shape.mipLevels * m_shape.arraySize; }
    const TextureFormatInfo& Format() const { return *m_format; }
    GLuint GlName() const { return m_texture; }
    GLenum GlTarget() const { return m_target; }
    bool IsStaging() const { return m_shape.usage == D3D10_USAGE_STAGING; }
    UINT MipWidth(UINT mip) const { return m_shape.width >> mip ? m_shape.width >> mip : 1; }
    UINT MipHeight(UINT mip) const { return m_shape.height >> mip ? m_shape.height >> mip : 1; }
    UINT MipDepth(UINT mip) const { return m_shape.depth >> mip ? m_shape.depth >> mip : 1; }
    TextureRegion WholeMip(UINT mip) const { return {0, 0, 0, MipWidth(mip), MipHeight(mip), MipDepth(mip)}; }
    GlRegion ToGl(UINT sub, const TextureRegion& region) const;
    // The interface the texture is, for views that keep it alive.
    ID3D10Resource* Resource() const { return m_resource; }

    // Staging storage of one subresource: tight rows (texels, or 4x4 blocks) and depth slices.
    std::uint8_t* StagingSub(UINT sub) { return m_cpu.data() + m_subOffsets[sub]; }
    std::size_t StagingSubSize(UINT sub) const { return m_subOffsets[sub + 1] - m_subOffsets[sub]; }
    UINT StagingRowPitch(UINT mip) const { return RowPitch(*m_format, MipWidth(mip)); }
    UINT StagingDepthPitch(UINT mip) const { return StagingRowPitch(mip) * RowCount(*m_format, MipHeight(mip)); }

    // Writes `region` of subresource `sub` from rows `rowPitch` and slices `depthPitch` bytes apart
    // (0: tight). GL storage or staging memory alike; the region must be inside the mip and, for
    // block formats, on block edges.
    void Upload(UINT sub, const TextureRegion& region, const void* data, UINT rowPitch, UINT depthPitch);
    void Upload(UINT sub, const void* data, UINT rowPitch, UINT depthPitch) {
        Upload(sub, WholeMip(sub % m_shape.mipLevels), data, rowPitch, depthPitch);
    }
    // Reads `region` of a GPU texture's subresource into rows and slices of the given pitches.
    void Download(UINT sub, const TextureRegion& region, void* data, UINT rowPitch, UINT depthPitch) const;

protected:
    Texture(Device& device, const TextureShape& shape, const TextureFormatInfo& format, ID3D10Resource* resource)
        : m_device(&device), m_shape(shape), m_format(&format), m_resource(resource) {}
    ~Texture();

    // Checks a description (MipLevels 0 already replaced), as Direct3D 10 does for its kind.
    static HRESULT Validate(const TextureShape& shape, const TextureFormatInfo& format, const D3D10_SUBRESOURCE_DATA* initialData);
    // The GL storage or staging memory, filled from initialData (one entry per subresource).
    void Allocate(const D3D10_SUBRESOURCE_DATA* initialData);
    HRESULT MapSub(UINT sub, D3D10_MAP mapType, void** data, UINT* rowPitch, UINT* depthPitch);
    void UnmapSub(UINT sub);
    void LabelTexture(std::string_view label) const;

private:
    Device* m_device;
    TextureShape m_shape;
    const TextureFormatInfo* m_format;
    ID3D10Resource* m_resource;
    GLuint m_texture = 0;
    GLenum m_target = GL_TEXTURE_2D;
    std::vector<std::uint8_t> m_cpu;
    std::vector<std::size_t> m_subOffsets;  // Subresources() + 1 entries
    std::vector<bool> m_mapped;
};

// The full mip chain of a texture whose largest side is `largest`.
UINT FullMipCount(UINT largest);

// A texture's default debug label: "<kindAndSize>[arraySize] <format> <bind flags>", the count
// only for arrays.
std::string TextureLabel(std::string kindAndSize, UINT arraySize, DXGI_FORMAT format, UINT bindFlags);

// The texture behind a resource pointer, or null for a buffer or a resource that is none of ours.
Texture* AsTexture(ID3D10Resource* resource);

}  // namespace d3d10
