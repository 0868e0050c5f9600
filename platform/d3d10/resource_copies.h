// Copies and updates of resources for the device: CopyResource, CopySubresourceRegion,
// UpdateSubresource and GenerateMips, between GPU and STAGING memory in either direction and
// across every texture kind (1D, 2D, 3D, arrays, cube faces). They touch no pipeline binding; a
// buffer written here is forgotten by the GL shadow's record of its contents.
#pragma once

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

class GlStateCache;
class Texture;
struct TextureRegion;

class ResourceCopies {
public:
    explicit ResourceCopies(GlStateCache& gl) : m_gl(gl) {}
    ResourceCopies(const ResourceCopies&) = delete;
    ResourceCopies& operator=(const ResourceCopies&) = delete;

    void Copy(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource);
    // Null when the region was copied (or was empty); otherwise why Direct3D 10 refuses it, and
    // nothing was copied.
    const char* CopyRegion(ID3D10Resource* pDstResource, UINT DstSubresource, UINT DstX, UINT DstY, UINT DstZ, ID3D10Resource* pSrcResource,
                           UINT SrcSubresource, const D3D10_BOX* pSrcBox);
    void Update(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                UINT SrcDepthPitch);
    void GenerateMips(ID3D10ShaderResourceView* pShaderResourceView);

private:
    // Copies `region` of subresource srcSub to (x, y, z) of dstSub; both already checked.
    void CopyTexels(Texture& dst, UINT dstSub, UINT x, UINT y, UINT z, Texture& src, UINT srcSub, const TextureRegion& region);

    GlStateCache& m_gl;
};

}  // namespace d3d10
