// Copies and updates of resources for the device: CopyResource, UpdateSubresource and
// GenerateMips, between GPU and STAGING memory in either direction. They touch no pipeline
// binding; a buffer written here is forgotten by the GL shadow's record of its contents.
#pragma once

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

class GlStateCache;

class ResourceCopies {
public:
    explicit ResourceCopies(GlStateCache& gl) : m_gl(gl) {}
    ResourceCopies(const ResourceCopies&) = delete;
    ResourceCopies& operator=(const ResourceCopies&) = delete;

    void Copy(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource);
    void Update(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                UINT SrcDepthPitch);
    void GenerateMips(ID3D10ShaderResourceView* pShaderResourceView);

private:
    GlStateCache& m_gl;
};

}  // namespace d3d10
