// 2D textures: description checks, immutable GL storage, per-mip initial data, staging maps.
#include "platform/d3d10/texture2d.h"

#include <bit>
#include <cstring>

#include "platform/d3d10/device.h"
#include "platform/d3d10/dxgi_format_names.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/staging_access.h"

namespace d3d10 {
namespace {

UINT FullMipCount(UINT width, UINT height) {
    const UINT largest = width > height ? width : height;
    return static_cast<UINT>(std::bit_width(largest));
}

}  // namespace

HRESULT Texture2D::Create(Device& device, const D3D10_TEXTURE2D_DESC& descIn, const D3D10_SUBRESOURCE_DATA* initialData, Texture2D** out) {
    D3D10_TEXTURE2D_DESC desc = descIn;
    const TextureFormatInfo* format = FindTextureFormat(desc.Format);
    if (format == nullptr) return E_INVALIDARG;
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
        desc.Height > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
        return E_INVALIDARG;
    }
    if (desc.ArraySize != 1 || desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0) return E_INVALIDARG;
    const UINT fullMips = FullMipCount(desc.Width, desc.Height);
    if (desc.MipLevels == 0) desc.MipLevels = fullMips;
    if (desc.MipLevels > fullMips) return E_INVALIDARG;
    if ((desc.MiscFlags & ~D3D10_RESOURCE_MISC_GENERATE_MIPS) != 0) return E_INVALIDARG;
    constexpr UINT kMipTarget = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
    if ((desc.MiscFlags & D3D10_RESOURCE_MISC_GENERATE_MIPS) && (desc.BindFlags & kMipTarget) != kMipTarget) return E_INVALIDARG;

    constexpr UINT kTextureBinds = D3D10_BIND_SHADER_RESOURCE | D3D10_BIND_RENDER_TARGET | D3D10_BIND_DEPTH_STENCIL;
    if ((desc.BindFlags & ~kTextureBinds) != 0) return E_INVALIDARG;
    if ((desc.BindFlags & D3D10_BIND_RENDER_TARGET) && !format->renderable) return E_INVALIDARG;
    if ((desc.BindFlags & D3D10_BIND_DEPTH_STENCIL) && !format->depth) return E_INVALIDARG;
    if ((desc.BindFlags & D3D10_BIND_RENDER_TARGET) && (desc.BindFlags & D3D10_BIND_DEPTH_STENCIL)) return E_INVALIDARG;
    // Depth formats are not sampled here: the program never reads depth, and GL needs a view
    // format of its own for that.
    if (format->depth && (desc.BindFlags & D3D10_BIND_SHADER_RESOURCE)) return E_INVALIDARG;
    switch (desc.Usage) {
        case D3D10_USAGE_DEFAULT:
            if (desc.CPUAccessFlags != 0) return E_INVALIDARG;
            break;
        case D3D10_USAGE_IMMUTABLE:
            if (desc.CPUAccessFlags != 0 || initialData == nullptr || (desc.BindFlags & ~D3D10_BIND_SHADER_RESOURCE) != 0) {
                return E_INVALIDARG;
            }
            break;
        case D3D10_USAGE_DYNAMIC:
            // Dynamic textures are not needed by anything here.
            return E_INVALIDARG;
        case D3D10_USAGE_STAGING:
            if (!ValidStagingAccess(desc.BindFlags, desc.CPUAccessFlags)) return E_INVALIDARG;
            break;
        default:
            return E_INVALIDARG;
    }
    if (initialData) {
        for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
            if (initialData[mip].pSysMem == nullptr) return E_INVALIDARG;
        }
    }

    auto* texture = new Texture2D(device, desc, *format);
    if (desc.Usage == D3D10_USAGE_STAGING) {
        texture->m_mipOffsets.push_back(0);
        for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
            const std::size_t size = static_cast<std::size_t>(RowPitch(*format, texture->MipWidth(mip))) *
                                     RowCount(*format, texture->MipHeight(mip));
            texture->m_mipOffsets.push_back(texture->m_mipOffsets.back() + size);
        }
        texture->m_cpu.assign(texture->m_mipOffsets.back(), 0);
        if (initialData) {
            for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
                const UINT row = RowPitch(*format, texture->MipWidth(mip));
                const UINT pitch = initialData[mip].SysMemPitch ? initialData[mip].SysMemPitch : row;
                for (UINT y = 0; y < RowCount(*format, texture->MipHeight(mip)); ++y) {
                    std::memcpy(texture->StagingMip(mip) + static_cast<std::size_t>(y) * row,
                                static_cast<const std::uint8_t*>(initialData[mip].pSysMem) + static_cast<std::size_t>(y) * pitch, row);
                }
            }
        }
    } else {
        glCreateTextures(GL_TEXTURE_2D, 1, &texture->m_texture);
        glTextureStorage2D(texture->m_texture, static_cast<GLsizei>(desc.MipLevels), format->internalFormat,
                           static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height));
        if (initialData) {
            for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
                texture->Upload(mip, initialData[mip].pSysMem, initialData[mip].SysMemPitch);
            }
        }
    }
    texture->SetDefaultLabel("Texture2D " + std::to_string(desc.Width) + "x" + std::to_string(desc.Height) + " " +
                             DxgiFormatName(desc.Format) + " " + BindFlagNames(desc.BindFlags));
    *out = texture;
    return S_OK;
}

void Texture2D::LabelGl(std::string_view label) { LabelGlObject(GL_TEXTURE, m_texture, label); }

Texture2D::~Texture2D() {
    if (m_texture) {
        Owner().ForgetTexture(m_texture);
        glDeleteTextures(1, &m_texture);
    }
}

void Texture2D::Upload(UINT mip, const void* data, UINT pitch) {
    const UINT width = MipWidth(mip);
    const UINT height = MipHeight(mip);
    const UINT row = RowPitch(*m_format, width);
    if (pitch == 0) pitch = row;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const GLint level = static_cast<GLint>(mip);
    if (m_format->compressed) {
        // One call per row of blocks keeps any pitch working without compressed unpack state.
        const UINT blockRows = RowCount(*m_format, height);
        if (pitch == row) {
            glCompressedTextureSubImage2D(m_texture, level, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                                          m_format->internalFormat, static_cast<GLsizei>(row * blockRows), bytes);
        } else {
            for (UINT by = 0; by < blockRows; ++by) {
                const UINT y = by * 4;
                const UINT h = height - y < 4 ? height - y : 4;
                glCompressedTextureSubImage2D(m_texture, level, 0, static_cast<GLint>(y), static_cast<GLsizei>(width),
                                              static_cast<GLsizei>(h), m_format->internalFormat, static_cast<GLsizei>(row),
                                              bytes + static_cast<std::size_t>(by) * pitch);
            }
        }
        return;
    }
    if (pitch % m_format->bytes == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / m_format->bytes));
        glTextureSubImage2D(m_texture, level, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                            m_format->uploadFormat, m_format->uploadType, bytes);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        for (UINT y = 0; y < height; ++y) {
            glTextureSubImage2D(m_texture, level, 0, static_cast<GLint>(y), static_cast<GLsizei>(width), 1,
                                m_format->uploadFormat, m_format->uploadType, bytes + static_cast<std::size_t>(y) * pitch);
        }
    }
}

HRESULT Texture2D::Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE2D* pMappedTex2D) {
    (void)MapFlags;
    if (pMappedTex2D == nullptr || !IsStaging() || Subresource >= m_desc.MipLevels) return E_INVALIDARG;
    if (!StagingMapAllowed(MapType, m_desc.CPUAccessFlags)) return E_INVALIDARG;
    if (m_mappedMask & (1u << Subresource)) return E_INVALIDARG;
    m_mappedMask |= 1u << Subresource;
    pMappedTex2D->pData = StagingMip(Subresource);
    pMappedTex2D->RowPitch = RowPitch(*m_format, MipWidth(Subresource));
    return S_OK;
}

void Texture2D::Unmap(UINT Subresource) {
    if (Subresource < 32) m_mappedMask &= ~(1u << Subresource);
}

}  // namespace d3d10
