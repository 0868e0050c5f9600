// CopyResource, UpdateSubresource and GenerateMips. Nothing here reads GL state back; the copies
// into STAGING memory read the texture or buffer back, which is what they are for. A copy from a
// STAGING depth-stencil texture converts its words in a buffer of its own (an allocation per mip);
// every other copy and update allocates nothing. Calls that Direct3D would reject (mismatched
// sizes or formats, a box outside the resource, a non-DEFAULT destination of an update) do nothing.
// Left out: CopySubresourceRegion (nothing here calls it) and copies between buffers and textures.
#include "platform/d3d10/resource_copies.h"

#include <cstring>
#include <vector>

#include "platform/d3d10/buffer.h"
#include "platform/d3d10/gl_state.h"
#include "platform/d3d10/render_target_view.h"
#include "platform/d3d10/shader_resource_view.h"
#include "platform/d3d10/texture2d.h"

namespace d3d10 {
namespace {

Buffer* AsBuffer(ID3D10Resource* resource) {
    if (resource == nullptr) return nullptr;
    D3D10_RESOURCE_DIMENSION type = D3D10_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    return type == D3D10_RESOURCE_DIMENSION_BUFFER ? static_cast<Buffer*>(static_cast<ID3D10Buffer*>(resource)) : nullptr;
}

// GL keeps D24S8 as depth in the high 24 bits; DXGI has depth in the low 24 and stencil above.
void SwapDepthStencilWords(std::uint8_t* data, std::size_t size, bool toDxgi) {
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, data + i, 4);
        v = toDxgi ? (v >> 8) | (v << 24) : (v << 8) | (v >> 24);
        std::memcpy(data + i, &v, 4);
    }
}

}  // namespace

void ResourceCopies::Copy(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) {
    if (pDstResource == nullptr || pSrcResource == nullptr || pDstResource == pSrcResource) return;
    Texture2D* dt = AsTexture2D(pDstResource);
    Texture2D* st = AsTexture2D(pSrcResource);
    if (dt && st) {
        const D3D10_TEXTURE2D_DESC& d = dt->Desc();
        const D3D10_TEXTURE2D_DESC& s = st->Desc();
        if (d.Width != s.Width || d.Height != s.Height || d.MipLevels != s.MipLevels || d.Format != s.Format) return;
        const TextureFormatInfo& f = dt->Format();
        const bool d24s8 = f.format == DXGI_FORMAT_D24_UNORM_S8_UINT;
        for (UINT mip = 0; mip < d.MipLevels; ++mip) {
            const GLint level = static_cast<GLint>(mip);
            if (dt->IsStaging() && st->IsStaging()) {
                std::memcpy(dt->StagingMip(mip), st->StagingMip(mip), dt->StagingMipSize(mip));
            } else if (dt->IsStaging()) {
                const auto size = static_cast<GLsizei>(dt->StagingMipSize(mip));
                if (f.compressed) {
                    glGetCompressedTextureImage(st->GlName(), level, size, dt->StagingMip(mip));
                } else {
                    glGetTextureImage(st->GlName(), level, f.uploadFormat, f.uploadType, size, dt->StagingMip(mip));
                }
                if (d24s8) SwapDepthStencilWords(dt->StagingMip(mip), dt->StagingMipSize(mip), true);
            } else if (st->IsStaging()) {
                if (d24s8) {
                    std::vector<std::uint8_t> words(st->StagingMip(mip), st->StagingMip(mip) + st->StagingMipSize(mip));
                    SwapDepthStencilWords(words.data(), words.size(), false);
                    dt->Upload(mip, words.data(), 0);
                } else {
                    dt->Upload(mip, st->StagingMip(mip), 0);
                }
            } else {
                glCopyImageSubData(st->GlName(), GL_TEXTURE_2D, level, 0, 0, 0, dt->GlName(), GL_TEXTURE_2D, level, 0, 0, 0,
                                   static_cast<GLsizei>(dt->MipWidth(mip)), static_cast<GLsizei>(dt->MipHeight(mip)), 1);
            }
        }
        return;
    }
    Buffer* db = AsBuffer(pDstResource);
    Buffer* sb = AsBuffer(pSrcResource);
    if (db == nullptr || sb == nullptr || db->Desc().ByteWidth != sb->Desc().ByteWidth) return;
    const UINT size = db->Desc().ByteWidth;
    m_gl.ForgetBufferContents(db->GlName());
    if (db->IsStaging() && sb->IsStaging()) {
        std::memcpy(db->Staging().data(), sb->Staging().data(), size);
    } else if (db->IsStaging()) {
        glGetNamedBufferSubData(sb->GlName(), sb->GlOffset(), size, db->Staging().data());
    } else if (sb->IsStaging()) {
        glNamedBufferSubData(db->GlName(), db->GlOffset(), size, sb->Staging().data());
    } else {
        glCopyNamedBufferSubData(sb->GlName(), db->GlName(), sb->GlOffset(), db->GlOffset(), size);
    }
}

void ResourceCopies::Update(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                            UINT SrcDepthPitch) {
    (void)SrcDepthPitch;
    if (pDstResource == nullptr || pSrcData == nullptr) return;
    if (Buffer* b = AsBuffer(pDstResource)) {
        const UINT size = b->Desc().ByteWidth;
        const UINT left = pDstBox ? pDstBox->left : 0;
        const UINT right = pDstBox ? pDstBox->right : size;
        if (DstSubresource != 0 || left >= right || right > size || b->Desc().Usage != D3D10_USAGE_DEFAULT) return;
        m_gl.UpdateBuffer(b->GlName(), size, left, right - left, pSrcData);
        return;
    }
    Texture2D* t = AsTexture2D(pDstResource);
    if (t == nullptr || t->Desc().Usage != D3D10_USAGE_DEFAULT || DstSubresource >= t->Desc().MipLevels) return;
    const UINT mip = DstSubresource;
    if (pDstBox == nullptr) {
        t->Upload(mip, pSrcData, SrcRowPitch);
        return;
    }
    const TextureFormatInfo& f = t->Format();
    const D3D10_BOX& box = *pDstBox;
    if (box.left >= box.right || box.top >= box.bottom || box.right > t->MipWidth(mip) || box.bottom > t->MipHeight(mip)) return;
    const auto w = static_cast<GLsizei>(box.right - box.left);
    const auto h = static_cast<GLsizei>(box.bottom - box.top);
    if (f.compressed) {
        const UINT row = RowPitch(f, static_cast<UINT>(w));
        const UINT rows = RowCount(f, static_cast<UINT>(h));
        if (SrcRowPitch != 0 && SrcRowPitch != row) return;
        glCompressedTextureSubImage2D(t->GlName(), static_cast<GLint>(mip), static_cast<GLint>(box.left), static_cast<GLint>(box.top), w, h,
                                      f.internalFormat, static_cast<GLsizei>(row * rows), pSrcData);
        return;
    }
    const UINT pitch = SrcRowPitch ? SrcRowPitch : static_cast<UINT>(w) * f.bytes;
    if (pitch % f.bytes != 0) return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / f.bytes));
    glTextureSubImage2D(t->GlName(), static_cast<GLint>(mip), static_cast<GLint>(box.left), static_cast<GLint>(box.top), w, h, f.uploadFormat,
                        f.uploadType, pSrcData);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void ResourceCopies::GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) {
    if (pShaderResourceView == nullptr) return;
    const ShaderResourceView* view = static_cast<const ShaderResourceView*>(pShaderResourceView);
    if (view->Texture().Format().compressed) return;
    glGenerateTextureMipmap(view->GlName());
}

}  // namespace d3d10
