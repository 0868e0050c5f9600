// Shader-resource views: defaults and checks by view dimension, and a GL texture view wherever the
// view is not the texture as GL holds it.
#include "platform/d3d10/shader_resource_view.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"

namespace d3d10 {
namespace {

// The mips and slices a view covers, whatever its dimension.
struct ViewRange {
    // Both pointers aim into the description that RangeOf was given, so a count resolved through
    // them lands in that description. The range must not outlive it.
    UINT* mostDetailed;
    UINT* mips;
    UINT first = 0;
    UINT count = 1;
    GLenum target = GL_TEXTURE_2D;
};

// A cube is treated as one only with exactly six slices. A cube texture of twelve slices falls
// through and gets a 2D array view over all twelve, since there is no cube-array view here.
D3D10_SRV_DIMENSION DefaultDimension(const Texture& t) {
    switch (t.Dimension()) {
        case D3D10_RESOURCE_DIMENSION_TEXTURE1D: return t.ArraySize() > 1 ? D3D10_SRV_DIMENSION_TEXTURE1DARRAY : D3D10_SRV_DIMENSION_TEXTURE1D;
        case D3D10_RESOURCE_DIMENSION_TEXTURE3D: return D3D10_SRV_DIMENSION_TEXTURE3D;
        default:
            if (t.IsCube() && t.ArraySize() == 6) return D3D10_SRV_DIMENSION_TEXTURECUBE;
            return t.ArraySize() > 1 ? D3D10_SRV_DIMENSION_TEXTURE2DARRAY : D3D10_SRV_DIMENSION_TEXTURE2D;
    }
}

// Fills the range from the description; false when the dimension does not fit the texture or a
// range leaves it.
bool RangeOf(const Texture& t, D3D10_SHADER_RESOURCE_VIEW_DESC& d, ViewRange* r) {
    const D3D10_RESOURCE_DIMENSION kind = t.Dimension();
    switch (d.ViewDimension) {
        case D3D10_SRV_DIMENSION_TEXTURE1D:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE1D || t.ArraySize() != 1) return false;
            *r = {&d.Texture1D.MostDetailedMip, &d.Texture1D.MipLevels, 0, 1, GL_TEXTURE_1D};
            break;
        case D3D10_SRV_DIMENSION_TEXTURE1DARRAY:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE1D) return false;
            *r = {&d.Texture1DArray.MostDetailedMip, &d.Texture1DArray.MipLevels, d.Texture1DArray.FirstArraySlice,
                  d.Texture1DArray.ArraySize, GL_TEXTURE_1D_ARRAY};
            break;
        case D3D10_SRV_DIMENSION_TEXTURE2D:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE2D || t.ArraySize() != 1) return false;
            *r = {&d.Texture2D.MostDetailedMip, &d.Texture2D.MipLevels, 0, 1, GL_TEXTURE_2D};
            break;
        case D3D10_SRV_DIMENSION_TEXTURE2DARRAY:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE2D) return false;
            *r = {&d.Texture2DArray.MostDetailedMip, &d.Texture2DArray.MipLevels, d.Texture2DArray.FirstArraySlice,
                  d.Texture2DArray.ArraySize, GL_TEXTURE_2D_ARRAY};
            break;
        case D3D10_SRV_DIMENSION_TEXTURE3D:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE3D) return false;
            *r = {&d.Texture3D.MostDetailedMip, &d.Texture3D.MipLevels, 0, 1, GL_TEXTURE_3D};
            break;
        case D3D10_SRV_DIMENSION_TEXTURECUBE:
            // The six faces are fixed here as slices 0 to 5. The check at the end then refuses a
            // texture with fewer.
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE2D || !t.IsCube()) return false;
            *r = {&d.TextureCube.MostDetailedMip, &d.TextureCube.MipLevels, 0, 6, GL_TEXTURE_CUBE_MAP};
            break;
        default:
            return false;
    }
    // The tests run in this order so that nothing wraps: once first is below the array size, the
    // subtraction gives at least 1. With 6 slices and first 4, a count of 2 passes and 3 fails. A
    // count of -1 is huge as a UINT and fails too, so it is no shorthand for the rest, as it is
    // for mips.
    return r->count != 0 && r->first < t.ArraySize() && r->count <= t.ArraySize() - r->first;
}

}  // namespace

HRESULT ShaderResourceView::Create(Device& device, ID3D10Resource* resource, const D3D10_SHADER_RESOURCE_VIEW_DESC* descIn,
                                   ShaderResourceView** out) {
    d3d10::Texture* texture = AsTexture(resource);
    if (texture == nullptr || !(texture->BindFlags() & D3D10_BIND_SHADER_RESOURCE)) return E_INVALIDARG;
    const UINT mips = texture->MipLevels();
    D3D10_SHADER_RESOURCE_VIEW_DESC desc{};
    if (descIn) {
        desc = *descIn;
        if (desc.Format == DXGI_FORMAT_UNKNOWN) desc.Format = texture->Shape().format;
        if (!ViewFormatFits(texture->Format(), desc.Format, D3D10_BIND_SHADER_RESOURCE)) return E_INVALIDARG;
    } else {
        // A typeless texture has no format a view could take by default.
        if (texture->Format().depthView != DXGI_FORMAT_UNKNOWN) return E_INVALIDARG;
        desc.Format = texture->Shape().format;
        desc.ViewDimension = DefaultDimension(*texture);
        // Every dimension's description starts with MostDetailedMip, MipLevels; arrays go on with
        // FirstArraySlice, ArraySize.
        desc.Texture2DArray = {0, mips, 0, texture->ArraySize()};
    }
    ViewRange range{};
    if (!RangeOf(*texture, desc, &range)) return E_INVALIDARG;
    if (*range.mostDetailed >= mips) return E_INVALIDARG;
    const UINT left = mips - *range.mostDetailed;
    // -1 asks for all the mips that remain: with 10 mips and 3 as the most detailed, it becomes 7.
    // The write goes through to desc, so the view keeps the resolved count.
    if (*range.mips == static_cast<UINT>(-1)) *range.mips = left;
    if (*range.mips == 0 || *range.mips > left) return E_INVALIDARG;

    auto* view = new ShaderResourceView(device, *texture, desc);
    view->m_integer = IsIntegerFormat(texture->Format());
    // The target counts as well as the range: a 2D array view of a single-slice 2D texture covers
    // all of it, yet needs a GL object that array samplers can read.
    const bool whole = range.target == texture->GlTarget() && *range.mostDetailed == 0 && *range.mips == mips && range.first == 0 &&
                       range.count == texture->ArraySize();
    if (!whole) {
        // glTextureView wants a name that has no target yet, so glCreateTextures would not do
        // here.
        glGenTextures(1, &view->m_view);
        glTextureView(view->m_view, range.target, texture->GlName(), texture->Format().internalFormat, *range.mostDetailed,
                      *range.mips, range.first, range.count);
        // Swizzle and filters belong to each GL texture object, so the new one has to be given its
        // own. A stored red of 0.5 reads back as (0, 0, 0, 0.5).
        if (texture->Format().alphaOnly) {
            static constexpr GLint kAlpha[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            glTextureParameteriv(view->m_view, GL_TEXTURE_SWIZZLE_RGBA, kAlpha);
        }
        // GL's default filters are linear, and an integer texture with linear filters is
        // incomplete. With no sampler object bound, these are the filters that count.
        if (view->m_integer) {
            glTextureParameteri(view->m_view, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
            glTextureParameteri(view->m_view, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }
    std::string label = "ShaderResourceView mips " + std::to_string(*range.mostDetailed) + "+" + std::to_string(*range.mips);
    if (range.count != texture->ArraySize()) label += " slices " + std::to_string(range.first) + "+" + std::to_string(range.count);
    view->SetDefaultLabel(label);
    *out = view;
    return S_OK;
}

// Only a view of its own is a GL object; otherwise the texture's label shows.
void ShaderResourceView::LabelGl(std::string_view label) { LabelGlObject(GL_TEXTURE, m_view, label); }

ShaderResourceView::~ShaderResourceView() {
    // GL may hand a deleted name out again, so the device is told before this one goes. Without a
    // GL view nothing is deleted here: the name GlName returns is then the texture's.
    if (m_view) {
        Owner().ForgetTexture(m_view);
        glDeleteTextures(1, &m_view);
    }
}

void ShaderResourceView::GetResource(ID3D10Resource** ppResource) { m_resource.CopyTo(ppResource); }

}  // namespace d3d10
