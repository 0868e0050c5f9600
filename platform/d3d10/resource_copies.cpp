// CopyResource, CopySubresourceRegion, UpdateSubresource and GenerateMips. Nothing here reads GL
// state back; the copies into STAGING memory read the texture or buffer back, which is what they
// are for. A copy from a STAGING depth-stencil texture converts its words in a buffer of its own
// (an allocation per subresource); every other copy and update allocates nothing. Calls that
// Direct3D 10 rejects (mismatched kinds, sizes or format families, a box outside the resource, an
// IMMUTABLE destination, a non-DEFAULT destination of an update) do nothing.
// Left out: copies between buffers and textures (Direct3D has none either).
#include "platform/d3d10/resource_copies.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/d3d10/buffer.h"
#include "platform/d3d10/gl_state.h"
#include "platform/d3d10/shader_resource_view.h"
#include "platform/d3d10/texture.h"

namespace d3d10 {
namespace {

// The dimension test is what makes the unchecked casts valid; a texture or a null pointer gives
// null, which callers use to tell the kinds apart.
Buffer* AsBuffer(ID3D10Resource* resource) {
    if (resource == nullptr) return nullptr;
    D3D10_RESOURCE_DIMENSION type = D3D10_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    return type == D3D10_RESOURCE_DIMENSION_BUFFER ? static_cast<Buffer*>(static_cast<ID3D10Buffer*>(resource)) : nullptr;
}

// GL keeps D24S8 as depth in the high 24 bits; DXGI has depth in the low 24 and stencil above.
void SwapDepthStencilWords(std::uint8_t* data, std::size_t size, bool toDxgi) {
    // Whole words only: up to 3 bytes left at the end stay as they are.
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, data + i, 4);
        // A rotation by 8 bits, and the two directions undo each other. To DXGI, 0xABCDEF12 (depth
        // ABCDEF, stencil 12) becomes 0x12ABCDEF.
        v = toDxgi ? (v >> 8) | (v << 24) : (v << 8) | (v >> 24);
        std::memcpy(data + i, &v, 4);
    }
}

// Where texel (x, y, z) of a staging subresource lies.
std::size_t StagingOffset(const Texture& t, UINT mip, UINT x, UINT y, UINT z) {
    const TextureFormatInfo& f = t.Format();
    // Compressed formats are addressed in 4x4 blocks, with f.bytes the size of a block and the row
    // pitch that of a row of blocks. Texel (8, 4) is block 2 of block row 1, so it lies at one row
    // pitch plus 2 * f.bytes.
    const std::size_t bx = f.compressed ? x / 4 : x, by = f.compressed ? y / 4 : y;
    return z * std::size_t(t.StagingDepthPitch(mip)) + by * t.StagingRowPitch(mip) + bx * f.bytes;
}

// A block-compressed region must start on a block edge and end on one or at the mip's edge.
bool OnBlockEdges(const Texture& t, UINT mip, const TextureRegion& r) {
    if (!t.Format().compressed) return true;
    // In a mip 10 texels wide, a region from 8 to 10 passes because it ends at the mip's edge,
    // while one from 4 to 6 ends inside a block and fails.
    const bool right = (r.x + r.width) % 4 == 0 || r.x + r.width == t.MipWidth(mip);
    const bool bottom = (r.y + r.height) % 4 == 0 || r.y + r.height == t.MipHeight(mip);
    return r.x % 4 == 0 && r.y % 4 == 0 && right && bottom;
}

// Each extent is compared with the room left after the offset, not added to it: x 1 with width
// 0xFFFFFFFF would add up to 0 and seem to fit. The offset is tested first so that the subtraction
// can't wrap either. An empty region at the very edge counts as inside.
bool Inside(const Texture& t, UINT mip, const TextureRegion& r) {
    return r.x <= t.MipWidth(mip) && r.width <= t.MipWidth(mip) - r.x && r.y <= t.MipHeight(mip) && r.height <= t.MipHeight(mip) - r.y &&
           r.z <= t.MipDepth(mip) && r.depth <= t.MipDepth(mip) - r.z;
}

}  // namespace

// Takes one of four paths, by which side is STAGING memory. Staging keeps depth-stencil words in
// DXGI order and GL has them in its own, so words are swapped just where a copy crosses between
// the two. The region has the same size on both sides; nothing is scaled or converted to another
// format.
void ResourceCopies::CopyTexels(Texture& dst, UINT dstSub, UINT x, UINT y, UINT z, Texture& src, UINT srcSub, const TextureRegion& r) {
    const TextureFormatInfo& f = dst.Format();
    const bool d24s8 = f.stencil;  // D24_UNORM_S8_UINT and R24G8_TYPELESS
    // Subresources run through the mips of one slice before the next, so the remainder is the mip:
    // with 3 mips, subresource 7 is mip 1 of slice 2.
    const UINT dstMip = dstSub % dst.MipLevels(), srcMip = srcSub % src.MipLevels();
    const TextureRegion to{x, y, z, r.width, r.height, r.depth};
    if (dst.IsStaging() && src.IsStaging()) {
        // Both sides hold DXGI order here, so the bytes go over without a swap.
        const std::uint8_t* from = src.StagingSub(srcSub) + StagingOffset(src, srcMip, r.x, r.y, r.z);
        dst.Upload(dstSub, to, from, src.StagingRowPitch(srcMip), src.StagingDepthPitch(srcMip));
    } else if (dst.IsStaging()) {
        std::uint8_t* into = dst.StagingSub(dstSub) + StagingOffset(dst, dstMip, x, y, z);
        const UINT rowPitch = dst.StagingRowPitch(dstMip), depthPitch = dst.StagingDepthPitch(dstMip);
        // GL's words land straight in the staging memory and are turned into DXGI order there, so
        // the swap has to follow the download.
        src.Download(srcSub, r, into, rowPitch, depthPitch);
        if (d24s8) {
            for (UINT dz = 0; dz < r.depth; ++dz) {
                for (UINT row = 0; row < r.height; ++row) {
                    // Swaps only r.width words per row, which leaves row padding and texels
                    // outside the region untouched.
                    SwapDepthStencilWords(into + std::size_t(dz) * depthPitch + std::size_t(row) * rowPitch, std::size_t(r.width) * 4, true);
                }
            }
        }
    } else if (src.IsStaging()) {
        const std::uint8_t* from = src.StagingSub(srcSub) + StagingOffset(src, srcMip, r.x, r.y, r.z);
        const UINT rowPitch = src.StagingRowPitch(srcMip), depthPitch = src.StagingDepthPitch(srcMip);
        if (d24s8) {
            // The swap works on a copy because the staging texture must keep its DXGI order for
            // later maps and copies. Reading depthPitch * depth bytes presumes that `from` is the
            // start of the subresource, as it is in the whole-mip copies made by Copy.
            std::vector<std::uint8_t> words(from, from + std::size_t(depthPitch) * r.depth);
            SwapDepthStencilWords(words.data(), words.size(), false);
            dst.Upload(dstSub, to, words.data(), rowPitch, depthPitch);
        } else {
            dst.Upload(dstSub, to, from, rowPitch, depthPitch);
        }
    } else {
        GlRegion s = src.ToGl(srcSub, r);
        GlRegion d = dst.ToGl(dstSub, to);
        // Image copies count a 1D array's layers in z, where every other call has them in y.
        for (GlRegion* g : {&s, &d}) {
            // Each region goes by its own texture's target. Layer 3 of a 1D array arrives as y 3,
            // z 0 and leaves as y 0, z 3.
            if ((g == &s ? src : dst).GlTarget() == GL_TEXTURE_1D_ARRAY) std::swap(g->y, g->z);
        }
        glCopyImageSubData(src.GlName(), src.GlTarget(), GLint(srcMip), s.x, s.y, s.z, dst.GlName(), dst.GlTarget(), GLint(dstMip), d.x, d.y, d.z,
                           s.width, s.height, s.depth);
    }
}

// Handles two textures or two buffers; a mixed pair fails both tests and nothing happens. Copying
// a resource onto itself is dropped at once, as it would change nothing.
void ResourceCopies::Copy(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) {
    if (pDstResource == nullptr || pSrcResource == nullptr || pDstResource == pSrcResource) return;
    Texture* dt = AsTexture(pDstResource);
    Texture* st = AsTexture(pSrcResource);
    if (dt && st) {
        const TextureShape& d = dt->Shape();
        const TextureShape& s = st->Shape();
        // Formats need only share a family, since bits are copied and not converted. Equal shapes
        // are what the loop below builds on.
        if (d.dimension != s.dimension || d.width != s.width || d.height != s.height || d.depth != s.depth || d.arraySize != s.arraySize ||
            d.mipLevels != s.mipLevels || FormatFamily(d.format) != FormatFamily(s.format) || d.usage == D3D10_USAGE_IMMUTABLE) {
            return;
        }
        // With equal mip and slice counts, a subresource number means the same mip and slice on
        // both sides: of 2 slices with 3 mips, number 4 is mip 1 of slice 1 in each.
        for (UINT sub = 0; sub < dt->Subresources(); ++sub) CopyTexels(*dt, sub, 0, 0, 0, *st, sub, st->WholeMip(sub % s.mipLevels));
        return;
    }
    Buffer* db = AsBuffer(pDstResource);
    Buffer* sb = AsBuffer(pSrcResource);
    // AsBuffer gives null for a texture, so this also ends the mixed pairs.
    if (db == nullptr || sb == nullptr || db->Desc().ByteWidth != sb->Desc().ByteWidth) return;
    const UINT size = db->Desc().ByteWidth;
    // The writes below go to GL directly, past the state cache, so its record of this buffer's
    // bytes would be out of date.
    m_gl.ForgetBufferContents(db->GlName());
    if (db->IsStaging() && sb->IsStaging()) {
        std::memcpy(db->Staging().data(), sb->Staging().data(), size);
    } else if (db->IsStaging()) {
        // Returns with the bytes in client memory, so the CPU waits for GPU work that still writes
        // the source.
        glGetNamedBufferSubData(sb->GlName(), sb->GlOffset(), size, db->Staging().data());
    } else if (sb->IsStaging()) {
        glNamedBufferSubData(db->GlName(), db->GlOffset(), size, sb->Staging().data());
    } else {
        glCopyNamedBufferSubData(sb->GlName(), db->GlName(), sb->GlOffset(), db->GlOffset(), size);
    }
}

// Every check comes before the first write, so a refused copy changes nothing. An empty box is no
// error: it returns null without copying, like a success.
const char* ResourceCopies::CopyRegion(ID3D10Resource* pDstResource, UINT DstSubresource, UINT DstX, UINT DstY, UINT DstZ,
                                       ID3D10Resource* pSrcResource, UINT SrcSubresource, const D3D10_BOX* pSrcBox) {
    if (pDstResource == nullptr || pSrcResource == nullptr) return "a null resource";
    D3D10_RESOURCE_DIMENSION dstType = D3D10_RESOURCE_DIMENSION_UNKNOWN, srcType = D3D10_RESOURCE_DIMENSION_UNKNOWN;
    pDstResource->GetType(&dstType);
    pSrcResource->GetType(&srcType);
    if (dstType != srcType) return "the source and destination are resources of different kinds";
    // The kinds were found equal above, so when the destination is a buffer, `sb` isn't null
    // either.
    if (Buffer* db = AsBuffer(pDstResource)) {
        Buffer* sb = AsBuffer(pSrcResource);
        const UINT srcSize = sb->Desc().ByteWidth, dstSize = db->Desc().ByteWidth;
        if (DstSubresource != 0 || SrcSubresource != 0) return "a buffer has one subresource, 0";
        if (db->Desc().Usage == D3D10_USAGE_IMMUTABLE) return "the destination is IMMUTABLE";
        const UINT left = pSrcBox ? pSrcBox->left : 0, right = pSrcBox ? pSrcBox->right : srcSize;
        // Tested before the range, so an empty box counts as an empty copy even where it lies
        // beyond the buffer's end.
        if (left >= right) return nullptr;
        if (right > srcSize) return "the source box leaves the source buffer";
        // DstX is tested first to keep dstSize - DstX from wrapping. With 100 bytes and DstX 90,
        // 10 are left, so a copy of 20 is refused.
        if (DstX > dstSize || right - left > dstSize - DstX) return "the region leaves the destination buffer";
        // Half-open ranges: bytes 0-16 copied to 8 overlap, copied to 16 they only touch and pass.
        // GL rejects an overlapping copy within one buffer. The sum can't wrap, as the check above
        // has bounded it by dstSize.
        if (db == sb && DstX < right && left < DstX + (right - left)) return "the source and destination ranges overlap";
        m_gl.ForgetBufferContents(db->GlName());
        const UINT size = right - left;
        if (db->IsStaging() && sb->IsStaging()) {
            std::memmove(db->Staging().data() + DstX, sb->Staging().data() + left, size);
        } else if (db->IsStaging()) {
            glGetNamedBufferSubData(sb->GlName(), left, size, db->Staging().data() + DstX);
        } else if (sb->IsStaging()) {
            glNamedBufferSubData(db->GlName(), DstX, size, sb->Staging().data() + left);
        } else {
            glCopyNamedBufferSubData(sb->GlName(), db->GlName(), left, DstX, size);
        }
        return nullptr;
    }
    Texture* dt = AsTexture(pDstResource);
    Texture* st = AsTexture(pSrcResource);
    if (dt == nullptr || st == nullptr) return "a resource that is not a texture or buffer of this device";
    if (dt->Usage() == D3D10_USAGE_IMMUTABLE) return "the destination is IMMUTABLE";
    if (dt->Format().depth || st->Format().depth) return "depth-stencil textures are copied whole, with CopyResource";
    if (FormatFamily(dt->Shape().format) != FormatFamily(st->Shape().format)) return "the formats are of different families";
    if (DstSubresource >= dt->Subresources()) return "the destination subresource is out of range";
    if (SrcSubresource >= st->Subresources()) return "the source subresource is out of range";
    // Copies between different mips or slices of one texture are allowed; only the very same
    // subresource is refused.
    if (dt == st && DstSubresource == SrcSubresource) return "the source and destination are the same subresource";
    const UINT srcMip = SrcSubresource % st->MipLevels(), dstMip = DstSubresource % dt->MipLevels();
    // Without a box, the whole source mip is copied.
    TextureRegion region = st->WholeMip(srcMip);
    if (pSrcBox) {
        const D3D10_BOX& b = *pSrcBox;
        if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back) return nullptr;
        // Turns the box's edges into offset and size; the test above makes sure that no difference
        // is zero or wraps.
        region = {b.left, b.top, b.front, b.right - b.left, b.bottom - b.top, b.back - b.front};
        if (!Inside(*st, srcMip, region)) return "the source box leaves the source subresource";
    }
    // The destination takes the source region's size, so it has to fit its own mip at the given
    // offset.
    const TextureRegion to{DstX, DstY, DstZ, region.width, region.height, region.depth};
    if (!Inside(*dt, dstMip, to)) return "the region leaves the destination subresource";
    // Each side is measured against its own mip. A 2x2 region that fills a 2x2 source mip passes
    // there, but at the corner of an 8x8 destination it ends inside a block, so the copy is
    // refused.
    if (!OnBlockEdges(*st, srcMip, region) || !OnBlockEdges(*dt, dstMip, to)) {
        return "block-compressed regions start and end on 4x4 block edges";
    }
    CopyTexels(*dt, DstSubresource, DstX, DstY, DstZ, *st, SrcSubresource, region);
    return nullptr;
}

// Writes CPU data into a buffer or into one subresource of a texture. Unlike CopyRegion it reports
// nothing: a refused call and an empty box both just return.
void ResourceCopies::Update(ID3D10Resource* pDstResource, UINT DstSubresource, const D3D10_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                            UINT SrcDepthPitch) {
    if (pDstResource == nullptr || pSrcData == nullptr) return;
    if (Buffer* b = AsBuffer(pDstResource)) {
        const UINT size = b->Desc().ByteWidth;
        const UINT left = pDstBox ? pDstBox->left : 0;
        const UINT right = pDstBox ? pDstBox->right : size;
        // left < right and right <= size together keep right - left between 1 and the buffer's
        // size.
        if (DstSubresource != 0 || left >= right || right > size || b->Desc().Usage != D3D10_USAGE_DEFAULT) return;
        // Goes through the state cache, not straight to GL, as the cache keeps a record of the
        // buffer's contents.
        m_gl.UpdateBuffer(b->GlName(), size, left, right - left, pSrcData);
        return;
    }
    Texture* t = AsTexture(pDstResource);
    if (t == nullptr || t->Usage() != D3D10_USAGE_DEFAULT || DstSubresource >= t->Subresources()) return;
    const UINT mip = DstSubresource % t->MipLevels();
    TextureRegion region = t->WholeMip(mip);
    if (pDstBox) {
        const D3D10_BOX& box = *pDstBox;
        if (box.left >= box.right || box.top >= box.bottom || box.front >= box.back) return;
        region = {box.left, box.top, box.front, box.right - box.left, box.bottom - box.top, box.back - box.front};
        if (!Inside(*t, mip, region) || !OnBlockEdges(*t, mip, region)) return;
    }
    // pSrcData is passed on unshifted: its first byte belongs to the region's first corner, not to
    // the corner of the mip.
    t->Upload(DstSubresource, region, pSrcData, SrcRowPitch, SrcDepthPitch);
}

void ResourceCopies::GenerateMips(ID3D10ShaderResourceView* pShaderResourceView) {
    if (pShaderResourceView == nullptr) return;
    const ShaderResourceView* view = static_cast<const ShaderResourceView*>(pShaderResourceView);
    // Block-compressed textures keep the mips they have.
    if (view->Texture().Format().compressed) return;
    // Works on the view's GL name, not on the texture's.
    glGenerateTextureMipmap(view->GlName());
}

}  // namespace d3d10
