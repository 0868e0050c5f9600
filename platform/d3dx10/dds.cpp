// DDS parsing into a description and per-mip texel pointers. Every count and offset is computed in
// 64 bits and checked against the file size before a byte of texel data is touched, so a hostile
// file ends in a reason string, never in a large allocation or an out-of-bounds read.
// Left out: cube maps, volumes, arrays, 1D textures, YUV, palettes, and pitches other than tight.
#include "platform/d3dx10/dds.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace d3dx10 {
namespace {

constexpr std::uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::size_t kDx10HeaderSize = 20;

constexpr std::uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr std::uint32_t DDSD_DEPTH = 0x800000;
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr std::uint32_t DDPF_ALPHA = 0x2;
constexpr std::uint32_t DDPF_FOURCC = 0x4;
constexpr std::uint32_t DDPF_RGB = 0x40;
constexpr std::uint32_t DDPF_YUV = 0x200;
constexpr std::uint32_t DDPF_LUMINANCE = 0x20000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr std::uint32_t DDSCAPS2_VOLUME = 0x200000;

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}

// The D3DFORMAT values some writers put in the four-CC field for float formats.
constexpr std::uint32_t kD3dFmtA16B16G16R16F = 113;
constexpr std::uint32_t kD3dFmtA32B32G32R32F = 116;

std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct PixelFormat {
    std::uint32_t flags, fourCC, bitCount, rMask, gMask, bMask, aMask;
};

// How the file's texels become the texture's: used as they are, or unpacked channel by channel
// through the masks into R8G8B8A8.
struct Source {
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    bool convert = false;
    std::uint32_t fileBytes = 0;  // per texel in the file when converting
    std::uint32_t masks[4] = {};  // r, g, b, a; a zero alpha mask means opaque
    bool luminance = false;       // r mask is replicated into g and b
};

int MaskShift(std::uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int MaskBits(std::uint32_t mask) { return mask ? std::popcount(mask >> MaskShift(mask)) : 0; }

std::uint8_t Expand(std::uint32_t texel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int bits = MaskBits(mask);
    const std::uint32_t value = (texel & mask) >> MaskShift(mask);
    if (bits >= 8) return std::uint8_t(value >> (bits - 8));
    const std::uint32_t max = (1u << bits) - 1;
    return std::uint8_t((value * 255 + max / 2) / max);
}

bool SameMasks(const PixelFormat& pf, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return pf.rMask == r && pf.gMask == g && pf.bMask == b && pf.aMask == a;
}

// Checks that the masks are contiguous runs inside the texel that do not overlap.
bool MasksValid(const PixelFormat& pf, bool luminance) {
    const std::uint64_t limit = pf.bitCount == 32 ? 0xffffffffull : ((1ull << pf.bitCount) - 1);
    std::uint32_t seen = 0;
    const std::uint32_t masks[4] = {pf.rMask, luminance ? 0 : pf.gMask, luminance ? 0 : pf.bMask, pf.aMask};
    for (std::uint32_t m : masks) {
        if (m == 0) continue;
        if (m > limit || (seen & m) != 0) return false;
        const std::uint32_t run = m >> MaskShift(m);
        if ((run & (run + 1)) != 0) return false;
        seen |= m;
    }
    return seen != 0;
}

bool LegacySource(const PixelFormat& pf, Source* src, std::string* reason) {
    if (pf.flags & DDPF_FOURCC) {
        switch (pf.fourCC) {
            case FourCC('D', 'X', 'T', '1'): src->format = DXGI_FORMAT_BC1_UNORM; return true;
            case FourCC('D', 'X', 'T', '2'):
            case FourCC('D', 'X', 'T', '3'): src->format = DXGI_FORMAT_BC2_UNORM; return true;
            case FourCC('D', 'X', 'T', '4'):
            case FourCC('D', 'X', 'T', '5'): src->format = DXGI_FORMAT_BC3_UNORM; return true;
            case kD3dFmtA16B16G16R16F: src->format = DXGI_FORMAT_R16G16B16A16_FLOAT; return true;
            case kD3dFmtA32B32G32R32F: src->format = DXGI_FORMAT_R32G32B32A32_FLOAT; return true;
            default: *reason = "unsupported four-CC"; return false;
        }
    }
    if (pf.flags & DDPF_YUV) {
        *reason = "YUV formats are not supported";
        return false;
    }
    const bool luminance = (pf.flags & DDPF_LUMINANCE) != 0;
    const bool rgb = (pf.flags & DDPF_RGB) != 0;
    const bool alphaOnly = (pf.flags & DDPF_ALPHA) != 0 && !rgb && !luminance;
    if (!rgb && !luminance && !alphaOnly) {
        *reason = "pixel format has neither a four-CC nor RGB, luminance or alpha masks";
        return false;
    }
    if (pf.bitCount != 8 && pf.bitCount != 16 && pf.bitCount != 24 && pf.bitCount != 32) {
        *reason = "unsupported bit count";
        return false;
    }
    PixelFormat masks = pf;
    if (!(pf.flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))) masks.aMask = 0;
    if (alphaOnly) masks.rMask = masks.gMask = masks.bMask = 0;
    if (!MasksValid(masks, luminance)) {
        *reason = "channel masks overlap or exceed the texel";
        return false;
    }
    if (rgb && pf.bitCount == 32 && SameMasks(masks, 0xff, 0xff00, 0xff0000, 0xff000000u)) {
        src->format = DXGI_FORMAT_R8G8B8A8_UNORM;
        return true;
    }
    if (rgb && pf.bitCount == 32 && SameMasks(masks, 0xff0000, 0xff00, 0xff, 0xff000000u)) {
        src->format = DXGI_FORMAT_B8G8R8A8_UNORM;
        return true;
    }
    if (rgb && pf.bitCount == 32 && SameMasks(masks, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000u)) {
        src->format = DXGI_FORMAT_R10G10B10A2_UNORM;
        return true;
    }
    src->format = DXGI_FORMAT_R8G8B8A8_UNORM;
    src->convert = true;
    src->fileBytes = pf.bitCount / 8;
    src->luminance = luminance;
    src->masks[0] = masks.rMask;
    src->masks[1] = luminance ? masks.rMask : masks.gMask;
    src->masks[2] = luminance ? masks.rMask : masks.bMask;
    src->masks[3] = masks.aMask;
    return true;
}

UINT MaxMipLevels(UINT width, UINT height) {
    return UINT(std::bit_width(std::max(width, height)));
}

}  // namespace

UINT DdsFormatBytes(DXGI_FORMAT format, bool* blockCompressed) {
    *blockCompressed = false;
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_B8G8R8A8_UNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        case DXGI_FORMAT_R10G10B10A2_UNORM: return 4;
        case DXGI_FORMAT_R16G16B16A16_FLOAT: return 8;
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return 16;
        case DXGI_FORMAT_R8_UNORM: return 1;
        case DXGI_FORMAT_BC1_UNORM:
        case DXGI_FORMAT_BC1_UNORM_SRGB: *blockCompressed = true; return 8;
        case DXGI_FORMAT_BC2_UNORM:
        case DXGI_FORMAT_BC2_UNORM_SRGB:
        case DXGI_FORMAT_BC3_UNORM:
        case DXGI_FORMAT_BC3_UNORM_SRGB: *blockCompressed = true; return 16;
        default: return 0;
    }
}

namespace {

// What the header says: the format, the chain and where its texels lie in the file.
struct Layout {
    Source src;
    std::uint32_t width = 0, height = 0;
    UINT levels = 0;
    bool bc = false;
    UINT texelBytes = 0;
    std::size_t offset = 0;            // of the first texel
    std::uint64_t total = 0;           // texel bytes in the file
    std::uint64_t convertedTotal = 0;  // bytes after conversion
};

bool ParseHeader(const std::uint8_t* bytes, std::size_t size, Layout* layout, std::string* reason) {
    if (bytes == nullptr || size < 4 || ReadU32(bytes) != kMagic) {
        *reason = "not a DDS file (wrong magic)";
        return false;
    }
    if (size < 4 + kHeaderSize) {
        *reason = "file ends inside the header";
        return false;
    }
    const std::uint8_t* h = bytes + 4;
    if (ReadU32(h) != kHeaderSize) {
        *reason = "bad header size";
        return false;
    }
    const std::uint32_t flags = ReadU32(h + 4);
    const std::uint32_t height = ReadU32(h + 8);
    const std::uint32_t width = ReadU32(h + 12);
    const std::uint32_t depth = ReadU32(h + 20);
    const std::uint32_t mipCount = ReadU32(h + 24);
    const std::uint8_t* p = h + 72;
    if (ReadU32(p) != kPixelFormatSize) {
        *reason = "bad pixel-format size";
        return false;
    }
    const PixelFormat pf{ReadU32(p + 4),  ReadU32(p + 8),  ReadU32(p + 12), ReadU32(p + 16),
                         ReadU32(p + 20), ReadU32(p + 24), ReadU32(p + 28)};
    const std::uint32_t caps2 = ReadU32(h + 108);
    std::size_t offset = 4 + kHeaderSize;

    Source& src = layout->src;
    if ((pf.flags & DDPF_FOURCC) && pf.fourCC == FourCC('D', 'X', '1', '0')) {
        if (size < offset + kDx10HeaderSize) {
            *reason = "file ends inside the DX10 header";
            return false;
        }
        const std::uint8_t* x = bytes + offset;
        const std::uint32_t dxgiFormat = ReadU32(x);
        const std::uint32_t dimension = ReadU32(x + 4);
        const std::uint32_t miscFlag = ReadU32(x + 8);
        const std::uint32_t arraySize = ReadU32(x + 12);
        offset += kDx10HeaderSize;
        if (dimension == D3D10_RESOURCE_DIMENSION_TEXTURE3D) {
            *reason = "volume textures are not supported";
            return false;
        }
        if (dimension != D3D10_RESOURCE_DIMENSION_TEXTURE2D) {
            *reason = "only 2D textures are supported";
            return false;
        }
        if (miscFlag & D3D10_RESOURCE_MISC_TEXTURECUBE) {
            *reason = "cube maps are not supported";
            return false;
        }
        if (arraySize != 1) {
            *reason = "texture arrays are not supported";
            return false;
        }
        bool bc = false;
        if (DdsFormatBytes(static_cast<DXGI_FORMAT>(dxgiFormat), &bc) == 0) {
            *reason = "unsupported DXGI format " + std::to_string(dxgiFormat);
            return false;
        }
        src.format = static_cast<DXGI_FORMAT>(dxgiFormat);
    } else if (!LegacySource(pf, &src, reason)) {
        return false;
    }

    if (caps2 & DDSCAPS2_CUBEMAP) {
        *reason = "cube maps are not supported";
        return false;
    }
    if ((caps2 & DDSCAPS2_VOLUME) || ((flags & DDSD_DEPTH) && depth > 1)) {
        *reason = "volume textures are not supported";
        return false;
    }
    if (width == 0 || height == 0) {
        *reason = "zero width or height";
        return false;
    }
    if (width > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION || height > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
        *reason = "width or height beyond 8192";
        return false;
    }
    // Writers leave the count at 0 or drop the flag when there is a single level.
    const UINT levels = (flags & DDSD_MIPMAPCOUNT) && mipCount != 0 ? mipCount : 1;
    if (levels > MaxMipLevels(width, height)) {
        *reason = "more mip levels than the size allows";
        return false;
    }

    bool bc = false;
    const UINT texelBytes = DdsFormatBytes(src.format, &bc);
    const UINT fileTexelBytes = src.convert ? src.fileBytes : texelBytes;

    // Sum the chain first, so truncation is found before anything is copied.
    std::uint64_t total = 0;
    std::uint64_t convertedTotal = 0;
    for (UINT level = 0, w = width, hh = height; level < levels; ++level) {
        const std::uint64_t cols = bc ? std::max(1u, (w + 3) / 4) : w;
        const std::uint64_t rows = bc ? std::max(1u, (hh + 3) / 4) : hh;
        total += cols * rows * fileTexelBytes;
        convertedTotal += cols * rows * texelBytes;
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
    }
    layout->width = width;
    layout->height = height;
    layout->levels = levels;
    layout->bc = bc;
    layout->texelBytes = texelBytes;
    layout->offset = offset;
    layout->total = total;
    layout->convertedTotal = convertedTotal;
    return true;
}

}  // namespace

bool DdsDeclaredBytes(const void* header, std::size_t size, std::uint64_t* bytes, std::string* reason) {
    Layout layout;
    // The header alone is enough; the texel check comes with the whole file.
    if (!ParseHeader(static_cast<const std::uint8_t*>(header), size, &layout, reason)) return false;
    *bytes = layout.offset + layout.total;
    return true;
}

bool ParseDds(const void* data, std::size_t size, DdsImage* image, std::string* reason) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Layout layout;
    if (!ParseHeader(bytes, size, &layout, reason)) return false;
    const Source& src = layout.src;
    const std::uint32_t width = layout.width, height = layout.height;
    const UINT levels = layout.levels, texelBytes = layout.texelBytes;
    const bool bc = layout.bc;
    const std::size_t offset = layout.offset;
    const std::uint64_t total = layout.total, convertedTotal = layout.convertedTotal;
    if (total > size - offset) {
        *reason = "texel data truncated (" + std::to_string(size - offset) + " of " + std::to_string(total) +
                  " bytes)";
        return false;
    }

    DdsImage out;
    out.width = width;
    out.height = height;
    out.mipLevels = levels;
    out.format = src.format;
    out.mips.reserve(levels);
    if (src.convert) out.converted.resize(convertedTotal);
    const std::uint8_t* in = bytes + offset;
    std::uint8_t* dst = out.converted.data();
    for (UINT level = 0, w = width, hh = height; level < levels; ++level) {
        DdsMip mip;
        mip.width = w;
        mip.height = hh;
        mip.rowPitch = (bc ? std::max(1u, (w + 3) / 4) : w) * texelBytes;
        mip.rowCount = bc ? std::max(1u, (hh + 3) / 4) : hh;
        const std::size_t count = std::size_t(w) * hh;
        if (src.convert) {
            mip.data = dst;
            for (std::size_t i = 0; i < count; ++i, in += src.fileBytes, dst += 4) {
                std::uint32_t texel = 0;
                for (std::uint32_t b = 0; b < src.fileBytes; ++b) texel |= std::uint32_t(in[b]) << (8 * b);
                dst[0] = Expand(texel, src.masks[0]);
                dst[1] = Expand(texel, src.masks[1]);
                dst[2] = Expand(texel, src.masks[2]);
                dst[3] = src.masks[3] ? Expand(texel, src.masks[3]) : 255;
            }
        } else {
            mip.data = in;
            in += std::size_t(mip.rowPitch) * mip.rowCount;
        }
        out.mips.push_back(mip);
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
    }
    *image = std::move(out);
    return true;
}

}  // namespace d3dx10
