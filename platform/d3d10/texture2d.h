// ID3D10Texture2D on an immutable GL texture (glTextureStorage2D). STAGING textures are CPU
// memory only: CopyResource reads the GPU texture into it, Map hands it out with row 0 = top row.
// Left out: arrays (ArraySize 1 only), cube maps, multisampling.
#pragma once

#include <epoxy/gl.h>

#include <vector>

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/gl_formats.h"

namespace d3d10 {

class Texture2D final : public DeviceChild<ID3D10Texture2D> {
public:
    static HRESULT Create(Device& device, const D3D10_TEXTURE2D_DESC& desc, const D3D10_SUBRESOURCE_DATA* initialData, Texture2D** out);

    void GetType(D3D10_RESOURCE_DIMENSION* rType) override { *rType = D3D10_RESOURCE_DIMENSION_TEXTURE2D; }
    HRESULT Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE2D* pMappedTex2D) override;
    void Unmap(UINT Subresource) override;
    void GetDesc(D3D10_TEXTURE2D_DESC* pDesc) override { *pDesc = m_desc; }

    const D3D10_TEXTURE2D_DESC& Desc() const { return m_desc; }
    const TextureFormatInfo& Format() const { return *m_format; }
    GLuint GlName() const { return m_texture; }
    bool IsStaging() const { return m_desc.Usage == D3D10_USAGE_STAGING; }
    UINT MipWidth(UINT mip) const { return m_desc.Width >> mip ? m_desc.Width >> mip : 1; }
    UINT MipHeight(UINT mip) const { return m_desc.Height >> mip ? m_desc.Height >> mip : 1; }

    // Staging storage of one mip: tightly packed rows (texels, or 4x4 blocks when compressed).
    std::uint8_t* StagingMip(UINT mip) { return m_cpu.data() + m_mipOffsets[mip]; }
    std::size_t StagingMipSize(UINT mip) const { return m_mipOffsets[mip + 1] - m_mipOffsets[mip]; }

    // Uploads rows of `pitch` bytes into mip `mip` of the GL texture.
    void Upload(UINT mip, const void* data, UINT pitch);

private:
    Texture2D(Device& device, const D3D10_TEXTURE2D_DESC& desc, const TextureFormatInfo& format)
        : DeviceChild(device), m_desc(desc), m_format(&format) {}
    ~Texture2D() override;
    void LabelGl(std::string_view label) override;

    D3D10_TEXTURE2D_DESC m_desc;
    const TextureFormatInfo* m_format;
    GLuint m_texture = 0;
    std::vector<std::uint8_t> m_cpu;
    std::vector<std::size_t> m_mipOffsets;  // MipLevels + 1 entries
    UINT m_mappedMask = 0;
};

}  // namespace d3d10
