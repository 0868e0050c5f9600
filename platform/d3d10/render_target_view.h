// ID3D10RenderTargetView: one mip of a 1D, 2D or 3D texture, and of arrays a range of slices (a
// cube's faces are slices 0-5 of its array), in the texture's own format. One slice is attached
// to GL as a layer; a range as a layered attachment, of a GL texture view when the range is not
// the whole array. Left out: buffer and multisampled views, views that reinterpret the format,
// and 3D views of more than one but not all depth slices (GL cannot attach such a range).
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture.h"

namespace d3d10 {

// What a view attaches to a GL framebuffer: a texture name, its level and its layer (-1: all
// layers, or a texture without layers). `ownView` is a GL texture view made for the view alone.
struct TargetAttachment {
    GLuint name = 0;
    GLint level = 0;
    GLint layer = -1;
    GLuint ownView = 0;
};

// The attachment of mip `mip`, slices [first, first + count) of `texture` (depth slices of a
// volume). E_NOTIMPL for a partial range of a volume's slices.
HRESULT MakeAttachment(Texture& texture, UINT mip, UINT first, UINT count, TargetAttachment* out);

class RenderTargetView final : public DeviceChild<ID3D10RenderTargetView> {
public:
    static HRESULT Create(Device& device, ID3D10Resource* resource, const D3D10_RENDER_TARGET_VIEW_DESC* desc, RenderTargetView** out);

    void GetResource(ID3D10Resource** ppResource) override { m_resource.CopyTo(ppResource); }
    void GetDesc(D3D10_RENDER_TARGET_VIEW_DESC* pDesc) override { *pDesc = m_desc; }

    d3d10::Texture& Texture() const { return *m_texture; }
    ID3D10Resource* Resource() const { return m_resource.Get(); }
    // The mip of the texture the view draws to.
    UINT Mip() const { return m_mip; }
    GLuint GlName() const { return m_attachment.name; }
    GLint Level() const { return m_attachment.level; }
    GLint Layer() const { return m_attachment.layer; }

private:
    RenderTargetView(Device& device, d3d10::Texture& texture, const D3D10_RENDER_TARGET_VIEW_DESC& desc)
        : DeviceChild(device), m_resource(texture.Resource()), m_texture(&texture), m_desc(desc) {}
    ~RenderTargetView() override;

    com::Ptr<ID3D10Resource> m_resource;
    d3d10::Texture* m_texture;
    D3D10_RENDER_TARGET_VIEW_DESC m_desc;
    UINT m_mip = 0;
    TargetAttachment m_attachment;
};

// The Texture2D behind a resource pointer, or null when it is none of ours or not a 2D texture.
class Texture2D;
Texture2D* AsTexture2D(ID3D10Resource* resource);

}  // namespace d3d10
