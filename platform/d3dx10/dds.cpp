// DDS parsing into a description and per-mip texel pointers. Every count and offset is computed in
// 64 bits and checked against the file size before a byte of texel data is touched, so a hostile
// file ends in a reason string, never in a large allocation or an out-of-bounds read: the array
// size, the sides and the mip count are bounded by Direct3D 10's limits before any product is taken.
// Left out: YUV, palettes, and pitches other than tight.
#include "platform/d3dx10/dds.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace d3dx10 {
namespace {

constexpr std::uint32_t kMagic = 0x20534444u;  // "DDS "
// Does not count the four magic bytes, so texels start at byte 128, or at 148 when the DX10 header
// follows.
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

// The first character lands in the lowest byte, as ReadU32 reads it from the file: DXT1 is
// 0x31545844. The uint8_t casts keep a negative char from spreading its sign into the other bytes,
// and constexpr lets the result serve as a case label.
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}

// The D3DFORMAT values writers put in the four-CC field for formats no mask can describe.
constexpr std::uint32_t kD3dFmtA16B16G16R16 = 36;
constexpr std::uint32_t kD3dFmtQ16W16V16U16 = 110;
constexpr std::uint32_t kD3dFmtR16F = 111;
constexpr std::uint32_t kD3dFmtG16R16F = 112;
constexpr std::uint32_t kD3dFmtA16B16G16R16F = 113;
constexpr std::uint32_t kD3dFmtR32F = 114;
constexpr std::uint32_t kD3dFmtG32R32F = 115;
constexpr std::uint32_t kD3dFmtA32B32G32R32F = 116;

constexpr std::uint32_t DDSCAPS2_ALL_FACES = 0xfc00;  // +X, -X, +Y, -Y, +Z, -Z

// Assembles the value byte by byte, so it works at any alignment and on any host byte order. It
// checks no bounds: the caller must know that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The order of the fields matters: ParseHeader fills them by position from the file, and
// MaskFormatOfNumber from its table.
struct PixelFormat {
    std::uint32_t flags, fourCC, bitCount, rMask, gMask, bMask, aMask;
};

// How the file's texels become the texture's: used as they are, or unpacked channel by channel
// through the masks into R8G8B8A8 (R16G16B16A16 for 16-bit luminance).
struct Source {
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    bool convert = false;
    std::uint32_t fileBytes = 0;  // per texel in the file when converting
    std::uint32_t masks[4] = {};  // r, g, b, a; a zero alpha mask means opaque
    bool luminance = false;       // r mask is replicated into g and b
    bool wide = false;            // 16 bits per channel out
};

// The zero test is needed because countr_zero(0) is 32, and shifting a 32-bit value by 32 is
// undefined.
int MaskShift(std::uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
// Counting set bits gives the channel's width only for a contiguous mask, which MasksValid ensures
// for legacy files.
int MaskBits(std::uint32_t mask) { return mask ? std::popcount(mask >> MaskShift(mask)) : 0; }

// The channel under `mask` scaled to `outBits` bits (8 or 16).
std::uint32_t Expand(std::uint32_t texel, std::uint32_t mask, int outBits) {
    // A missing colour channel reads as 0; the caller handles missing alpha itself, since that
    // must read as opaque.
    if (mask == 0) return 0;
    const int bits = MaskBits(mask);
    const std::uint32_t value = (texel & mask) >> MaskShift(mask);
    // A channel at least as wide as the output keeps its top bits: 10-bit 1023 becomes 1023 >> 2 =
    // 255.
    if (bits >= outBits) return value >> (bits - outBits);
    // Narrow channels are scaled with rounding, so that zero stays 0 and full scale reaches full
    // scale. For 5 bits to 8, 16 gives (16 * 255 + 15) / 31 = 132 and 31 gives 255; a plain left
    // shift would stop at 248.
    const std::uint64_t max = (1ull << bits) - 1, outMax = (1ull << outBits) - 1;
    return std::uint32_t((value * outMax + max / 2) / max);
}

bool SameMasks(const PixelFormat& pf, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return pf.rMask == r && pf.gMask == g && pf.bMask == b && pf.aMask == a;
}

// Checks that the masks are contiguous runs inside the texel that do not overlap.
bool MasksValid(const PixelFormat& pf, bool luminance) {
    // Relies on the caller having limited bitCount to 8, 16, 24 or 32. A 16-bit texel gives
    // 0xffff, so a mask reaching into bit 16 is refused.
    const std::uint64_t limit = pf.bitCount == 32 ? 0xffffffffull : ((1ull << pf.bitCount) - 1);
    std::uint32_t seen = 0;
    // For luminance only the r mask counts, so whatever the file holds in g and b is ignored.
    const std::uint32_t masks[4] = {pf.rMask, luminance ? 0 : pf.gMask, luminance ? 0 : pf.bMask, pf.aMask};
    for (std::uint32_t m : masks) {
        if (m == 0) continue;
        if (m > limit || (seen & m) != 0) return false;
        const std::uint32_t run = m >> MaskShift(m);
        // A contiguous run shifted down to bit 0 has the form 2^n - 1, which shares no bit with
        // its successor: 0x1f & 0x20 is 0, while a mask with a hole such as 5 leaves 5 & 6 = 4. A
        // full 32-bit run wraps to 0 and passes.
        if ((run & (run + 1)) != 0) return false;
        seen |= m;
    }
    // A format whose masks are all zero carries no channel and is refused as well.
    return seen != 0;
}

std::string FourCCText(std::uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xff);
        text += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return text + " (" + std::to_string(code) + ")";
}

// D3DFORMAT numbers some writers put in the four-CC field for formats masks describe as well.
bool MaskFormatOfNumber(std::uint32_t code, PixelFormat* pf) {
    static constexpr struct {
        std::uint32_t code, flags, bits, r, g, b, a;
    } kNumbered[] = {
        {20, DDPF_RGB, 24, 0xff0000, 0xff00, 0xff, 0},                                  // R8G8B8
        {21, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xff0000, 0xff00, 0xff, 0xff000000u},     // A8R8G8B8
        {22, DDPF_RGB, 32, 0xff0000, 0xff00, 0xff, 0},                                  // X8R8G8B8
        {23, DDPF_RGB, 16, 0xf800, 0x07e0, 0x001f, 0},                                  // R5G6B5
        {24, DDPF_RGB, 16, 0x7c00, 0x03e0, 0x001f, 0},                                  // X1R5G5B5
        {25, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7c00, 0x03e0, 0x001f, 0x8000},          // A1R5G5B5
        {26, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0f00, 0x00f0, 0x000f, 0xf000},          // A4R4G4B4
        {28, DDPF_ALPHA, 8, 0, 0, 0, 0xff},                                             // A8
        {31, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000u}, // A2B10G10R10
        {32, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xff, 0xff00, 0xff0000, 0xff000000u},     // A8B8G8R8
        {33, DDPF_RGB, 32, 0xff, 0xff00, 0xff0000, 0},                                  // X8B8G8R8
        {34, DDPF_RGB, 32, 0xffff, 0xffff0000u, 0, 0},                                  // G16R16
        {50, DDPF_LUMINANCE, 8, 0xff, 0, 0, 0},                                         // L8
        {51, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xff, 0, 0, 0xff00},                // A8L8
        {81, DDPF_LUMINANCE, 16, 0xffff, 0, 0, 0},                                      // L16
    };
    // A code not in the table leaves *pf untouched, so the caller can go on to read it as a real
    // four-CC.
    for (const auto& n : kNumbered) {
        if (n.code == code) {
            *pf = {n.flags, 0, n.bits, n.r, n.g, n.b, n.a};
            return true;
        }
    }
    return false;
}

// Chooses the texture format for a header without the DX10 extension. A four-CC names its format
// outright; masks either match a DXGI layout, and the texels are used as they are, or they set up
// a conversion. On false, *reason says why.
bool LegacySource(const PixelFormat& pfIn, Source* src, std::string* reason) {
    PixelFormat pf = pfIn;
    // The table entry replaces the flags with ones that lack DDPF_FOURCC, so this recursion goes
    // one level deep and then takes the mask path.
    if ((pf.flags & DDPF_FOURCC) && MaskFormatOfNumber(pf.fourCC, &pf)) return LegacySource(pf, src, reason);
    if (pf.flags & DDPF_FOURCC) {
        switch (pf.fourCC) {
            case FourCC('D', 'X', 'T', '1'): src->format = DXGI_FORMAT_BC1_UNORM; return true;
            // DXT2 and DXT4 have the block layouts of DXT3 and DXT5 but premultiplied alpha; they
            // share the format here, and nothing in Source records the difference.
            case FourCC('D', 'X', 'T', '2'):
            case FourCC('D', 'X', 'T', '3'): src->format = DXGI_FORMAT_BC2_UNORM; return true;
            case FourCC('D', 'X', 'T', '4'):
            case FourCC('D', 'X', 'T', '5'): src->format = DXGI_FORMAT_BC3_UNORM; return true;
            case FourCC('A', 'T', 'I', '1'):
            case FourCC('B', 'C', '4', 'U'): src->format = DXGI_FORMAT_BC4_UNORM; return true;
            case FourCC('B', 'C', '4', 'S'): src->format = DXGI_FORMAT_BC4_SNORM; return true;
            case FourCC('A', 'T', 'I', '2'):
            case FourCC('B', 'C', '5', 'U'): src->format = DXGI_FORMAT_BC5_UNORM; return true;
            case FourCC('B', 'C', '5', 'S'): src->format = DXGI_FORMAT_BC5_SNORM; return true;
            case kD3dFmtA16B16G16R16: src->format = DXGI_FORMAT_R16G16B16A16_UNORM; return true;
            case kD3dFmtQ16W16V16U16: src->format = DXGI_FORMAT_R16G16B16A16_SNORM; return true;
            case kD3dFmtR16F: src->format = DXGI_FORMAT_R16_FLOAT; return true;
            case kD3dFmtG16R16F: src->format = DXGI_FORMAT_R16G16_FLOAT; return true;
            case kD3dFmtA16B16G16R16F: src->format = DXGI_FORMAT_R16G16B16A16_FLOAT; return true;
            case kD3dFmtR32F: src->format = DXGI_FORMAT_R32_FLOAT; return true;
            case kD3dFmtG32R32F: src->format = DXGI_FORMAT_R32G32_FLOAT; return true;
            case kD3dFmtA32B32G32R32F: src->format = DXGI_FORMAT_R32G32B32A32_FLOAT; return true;
            default: *reason = "unsupported four-CC " + FourCCText(pf.fourCC); return false;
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
    // Whole bytes from one to four: the conversion packs a texel into 32 bits, and the shift in
    // MasksValid depends on this range.
    if (pf.bitCount != 8 && pf.bitCount != 16 && pf.bitCount != 24 && pf.bitCount != 32) {
        *reason = "unsupported bit count";
        return false;
    }
    PixelFormat masks = pf;
    // Without an alpha flag the file's alpha mask is dropped, so that a stray value neither fails
    // the overlap check nor gets read as alpha. A 32-bit BGR texel with an unused top byte then
    // misses the B8G8R8A8 entry below and is converted with opaque alpha.
    if (!(pf.flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))) masks.aMask = 0;
    // With all three colour masks zero, Expand yields black, so an alpha-only texel becomes (0, 0,
    // 0, a).
    if (alphaOnly) masks.rMask = masks.gMask = masks.bMask = 0;
    if (!MasksValid(masks, luminance)) {
        *reason = "channel masks overlap or exceed the texel";
        return false;
    }
    // Layouts a DXGI format holds as they are.
    static constexpr struct {
        std::uint32_t bits, r, g, b, a;
        DXGI_FORMAT format;
    } kDirect[] = {
        {32, 0xff, 0xff00, 0xff0000, 0xff000000u, DXGI_FORMAT_R8G8B8A8_UNORM},
        {32, 0xff0000, 0xff00, 0xff, 0xff000000u, DXGI_FORMAT_B8G8R8A8_UNORM},
        {32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000u, DXGI_FORMAT_R10G10B10A2_UNORM},
        {32, 0xffff, 0xffff0000u, 0, 0, DXGI_FORMAT_R16G16_UNORM},
        {16, 0xf800, 0x07e0, 0x001f, 0, DXGI_FORMAT_B5G6R5_UNORM},
        {16, 0x7c00, 0x03e0, 0x001f, 0x8000, DXGI_FORMAT_B5G5R5A1_UNORM},
    };
    if (rgb) {
        for (const auto& d : kDirect) {
            // All four masks must match exactly. A 24-bit RGB file has no entry and falls through
            // to the conversion.
            if (pf.bitCount == d.bits && SameMasks(masks, d.r, d.g, d.b, d.a)) {
                src->format = d.format;
                return true;
            }
        }
    }
    src->convert = true;
    src->fileBytes = pf.bitCount / 8;
    src->luminance = luminance;
    // Luminance of more than 8 bits goes to 16-bit channels so that no precision is lost: L16
    // becomes R16G16B16A16, while A8L8 with its 8-bit mask becomes R8G8B8A8.
    src->wide = luminance && MaskBits(masks.rMask) > 8;
    src->format = src->wide ? DXGI_FORMAT_R16G16B16A16_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM;
    src->masks[0] = masks.rMask;
    src->masks[1] = luminance ? masks.rMask : masks.gMask;
    src->masks[2] = luminance ? masks.rMask : masks.bMask;
    src->masks[3] = masks.aMask;
    return true;
}

// The full chain halves the largest side down to 1, which takes as many levels as that side has
// bits: 256 x 64 allows 9 levels, and 8192 allows 14.
UINT MaxMipLevels(UINT largestSide, UINT depth) { return UINT(std::bit_width(std::max(largestSide, depth))); }

}  // namespace

// Gives the bytes of one texel or, when *blockCompressed is set, of one 4 x 4 block. Zero means
// the format is not supported, and ParseHeader uses that as its test, so adding a format here also
// makes DX10 files of that format load.
UINT DdsFormatBytes(DXGI_FORMAT format, bool* blockCompressed) {
    *blockCompressed = false;
    switch (format) {
        case DXGI_FORMAT_R32G32B32A32_FLOAT:
        case DXGI_FORMAT_R32G32B32A32_UINT:
        case DXGI_FORMAT_R32G32B32A32_SINT: return 16;
        case DXGI_FORMAT_R32G32B32_FLOAT:
        case DXGI_FORMAT_R32G32B32_UINT:
        case DXGI_FORMAT_R32G32B32_SINT: return 12;
        case DXGI_FORMAT_R16G16B16A16_UINT:
        case DXGI_FORMAT_R16G16B16A16_SINT:
        case DXGI_FORMAT_R32G32_UINT:
        case DXGI_FORMAT_R32G32_SINT:
        case DXGI_FORMAT_R16G16B16A16_FLOAT:
        case DXGI_FORMAT_R16G16B16A16_UNORM:
        case DXGI_FORMAT_R16G16B16A16_SNORM:
        case DXGI_FORMAT_R32G32_FLOAT: return 8;
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_R8G8B8A8_SNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        case DXGI_FORMAT_R10G10B10A2_UNORM:
        case DXGI_FORMAT_R11G11B10_FLOAT:
        case DXGI_FORMAT_R9G9B9E5_SHAREDEXP:
        case DXGI_FORMAT_R16G16_FLOAT:
        case DXGI_FORMAT_R16G16_UNORM:
        case DXGI_FORMAT_R16G16_SNORM:
        case DXGI_FORMAT_R10G10B10A2_UINT:
        case DXGI_FORMAT_R8G8B8A8_UINT:
        case DXGI_FORMAT_R8G8B8A8_SINT:
        case DXGI_FORMAT_R16G16_UINT:
        case DXGI_FORMAT_R16G16_SINT:
        case DXGI_FORMAT_R32_UINT:
        case DXGI_FORMAT_R32_SINT:
        case DXGI_FORMAT_R32_FLOAT: return 4;
        case DXGI_FORMAT_R8G8_UNORM:
        case DXGI_FORMAT_R8G8_SNORM:
        case DXGI_FORMAT_R16_FLOAT:
        case DXGI_FORMAT_R16_UNORM:
        case DXGI_FORMAT_R16_SNORM:
        case DXGI_FORMAT_B5G6R5_UNORM:
        case DXGI_FORMAT_R8G8_UINT:
        case DXGI_FORMAT_R8G8_SINT:
        case DXGI_FORMAT_R16_UINT:
        case DXGI_FORMAT_R16_SINT:
        case DXGI_FORMAT_B5G5R5A1_UNORM: return 2;
        case DXGI_FORMAT_R8_UNORM:
        case DXGI_FORMAT_R8_SNORM:
        case DXGI_FORMAT_R8_UINT:
        case DXGI_FORMAT_R8_SINT:
        case DXGI_FORMAT_A8_UNORM: return 1;
        case DXGI_FORMAT_BC1_UNORM:
        case DXGI_FORMAT_BC1_UNORM_SRGB:
        case DXGI_FORMAT_BC4_UNORM:
        case DXGI_FORMAT_BC4_SNORM: *blockCompressed = true; return 8;
        case DXGI_FORMAT_BC2_UNORM:
        case DXGI_FORMAT_BC2_UNORM_SRGB:
        case DXGI_FORMAT_BC3_UNORM:
        case DXGI_FORMAT_BC3_UNORM_SRGB:
        case DXGI_FORMAT_BC5_UNORM:
        case DXGI_FORMAT_BC5_SNORM: *blockCompressed = true; return 16;
        default: return 0;
    }
}

namespace {

// The DXGI values of Direct3D 11's block formats, which no Direct3D 10 device samples.
const char* Direct3D11Format(std::uint32_t format) {
    switch (format) {
        case 94: return "BC6H_TYPELESS";
        case 95: return "BC6H_UF16";
        case 96: return "BC6H_SF16";
        case 97: return "BC7_TYPELESS";
        case 98: return "BC7_UNORM";
        case 99: return "BC7_UNORM_SRGB";
        default: return nullptr;
    }
}

// What the header says: the shape, the format and where the texels lie in the file.
struct Layout {
    // Says both what the texture's format is and how to reach it from the file; texelBytes below
    // describes the texture side, after any conversion.
    Source src;
    D3D10_RESOURCE_DIMENSION dimension = D3D10_RESOURCE_DIMENSION_TEXTURE2D;
    std::uint32_t width = 0, height = 0, depth = 1, arraySize = 1;
    bool cube = false;
    UINT levels = 0;
    bool bc = false;
    // For block-compressed formats this is the size of a block, not of a texel.
    UINT texelBytes = 0;
    std::size_t offset = 0;            // of the first texel
    // Covers all array slices with their mip chains, as does convertedTotal.
    std::uint64_t total = 0;           // texel bytes in the file
    std::uint64_t convertedTotal = 0;  // bytes after conversion
};

bool Fail(std::string* reason, std::string text) {
    *reason = std::move(text);
    return false;
}

// Reads and checks the header without touching texels, so it also works on a buffer that holds
// only the header. It tests each part's size before reading it, settles the format and shape from
// the DX10 or the legacy fields, applies the limits to both alike, and then adds up the texel
// bytes. On false, *layout must not be used, as it may be partly filled.
bool ParseHeader(const std::uint8_t* bytes, std::size_t size, Layout* layout, std::string* reason) {
    if (bytes == nullptr || size < 4 || ReadU32(bytes) != kMagic) return Fail(reason, "not a DDS file (wrong magic)");
    // From here on the fixed offsets up to h + 108 lie inside the buffer; this test must stay
    // ahead of those reads.
    if (size < 4 + kHeaderSize) return Fail(reason, "file ends inside the header");
    const std::uint8_t* h = bytes + 4;
    if (ReadU32(h) != kHeaderSize) return Fail(reason, "bad header size");
    const std::uint32_t flags = ReadU32(h + 4);
    const std::uint32_t height = ReadU32(h + 8);
    const std::uint32_t width = ReadU32(h + 12);
    const std::uint32_t headerDepth = ReadU32(h + 20);
    const std::uint32_t mipCount = ReadU32(h + 24);
    const std::uint8_t* p = h + 72;
    if (ReadU32(p) != kPixelFormatSize) return Fail(reason, "bad pixel-format size");
    const PixelFormat pf{ReadU32(p + 4),  ReadU32(p + 8),  ReadU32(p + 12), ReadU32(p + 16),
                         ReadU32(p + 20), ReadU32(p + 24), ReadU32(p + 28)};
    const std::uint32_t caps2 = ReadU32(h + 108);
    std::size_t offset = 4 + kHeaderSize;

    // A reference into *layout, so the format is written there directly; the other fields are
    // stored only after all checks have passed.
    Source& src = layout->src;
    D3D10_RESOURCE_DIMENSION dimension = D3D10_RESOURCE_DIMENSION_TEXTURE2D;
    std::uint64_t arraySize = 1;  // 64 bits: six faces of 2^31 cubes must not wrap
    std::uint32_t depth = 1;
    bool cube = false;
    // This four-CC says that a second header follows with an explicit DXGI format, so the legacy
    // pixel format is not consulted.
    if ((pf.flags & DDPF_FOURCC) && pf.fourCC == FourCC('D', 'X', '1', '0')) {
        if (size < offset + kDx10HeaderSize) return Fail(reason, "file ends inside the DX10 header");
        const std::uint8_t* x = bytes + offset;
        const std::uint32_t dxgiFormat = ReadU32(x);
        const std::uint32_t kind = ReadU32(x + 4);
        const std::uint32_t miscFlag = ReadU32(x + 8);
        arraySize = ReadU32(x + 12);
        offset += kDx10HeaderSize;
        // Tested before the general lookup, which would refuse these formats too but only with a
        // bare number.
        if (const char* name = Direct3D11Format(dxgiFormat)) {
            return Fail(reason, std::string("format ") + name + " needs Direct3D 11; Direct3D 10 has no such format");
        }
        bool bc = false;
        if (dxgiFormat == DXGI_FORMAT_B8G8R8X8_UNORM || dxgiFormat == DXGI_FORMAT_B8G8R8X8_UNORM_SRGB) {
            // Direct3D 10 has no X8 formats: the texels become RGBA with alpha 1.
            src.format = dxgiFormat == DXGI_FORMAT_B8G8R8X8_UNORM ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
            // The same conversion a legacy file with these masks gets: texel 0x00112233 becomes r
            // 0x11, g 0x22, b 0x33, and the zero alpha mask gives 255.
            src.convert = true;
            src.fileBytes = 4;
            src.masks[0] = 0xff0000, src.masks[1] = 0xff00, src.masks[2] = 0xff, src.masks[3] = 0;
        } else if (DdsFormatBytes(static_cast<DXGI_FORMAT>(dxgiFormat), &bc) == 0) {
            return Fail(reason, "unsupported DXGI format " + std::to_string(dxgiFormat));
        } else {
            src.format = static_cast<DXGI_FORMAT>(dxgiFormat);
        }
        if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE1D && kind != D3D10_RESOURCE_DIMENSION_TEXTURE2D &&
            kind != D3D10_RESOURCE_DIMENSION_TEXTURE3D) {
            return Fail(reason, "resource dimension " + std::to_string(kind) + " is no texture");
        }
        dimension = static_cast<D3D10_RESOURCE_DIMENSION>(kind);
        if (arraySize == 0) return Fail(reason, "array size 0");
        // Some writers mark a DX10 cube only in the legacy caps, with all six faces there.
        cube = (miscFlag & D3D10_RESOURCE_MISC_TEXTURECUBE) != 0 ||
               (kind == D3D10_RESOURCE_DIMENSION_TEXTURE2D && (caps2 & DDSCAPS2_CUBEMAP) && (caps2 & DDSCAPS2_ALL_FACES) == DDSCAPS2_ALL_FACES);
        if (cube && dimension != D3D10_RESOURCE_DIMENSION_TEXTURE2D) return Fail(reason, "a cube map that is not 2D");
        // The DX10 header counts whole cubes, while the rest of the code counts faces: 2 cubes
        // become 12 slices.
        if (cube) arraySize *= 6;
        if (dimension == D3D10_RESOURCE_DIMENSION_TEXTURE3D) {
            // Later code multiplies by both depth and arraySize, so a volume must keep a single
            // slice.
            if (arraySize != 1) return Fail(reason, "an array of volumes (Direct3D 10 has none)");
            depth = headerDepth;
        }
        if (dimension == D3D10_RESOURCE_DIMENSION_TEXTURE1D && height != 1) return Fail(reason, "a 1D texture with a height other than 1");
    } else {
        // Legacy files have no array size: they are a single texture, a cube of six faces or a
        // volume.
        if (!LegacySource(pf, &src, reason)) return false;
        if (caps2 & DDSCAPS2_CUBEMAP) {
            if ((caps2 & DDSCAPS2_ALL_FACES) != DDSCAPS2_ALL_FACES) {
                return Fail(reason, "a cube map without all six faces (Direct3D 10 cube maps have six)");
            }
            cube = true;
            arraySize = 6;
        } else if ((caps2 & DDSCAPS2_VOLUME) || ((flags & DDSD_DEPTH) && headerDepth > 1)) {
            dimension = D3D10_RESOURCE_DIMENSION_TEXTURE3D;
            depth = (flags & DDSD_DEPTH) ? headerDepth : 1;
        }
    }

    // Both header paths meet here, so a depth of 0 taken from either one is caught along with the
    // sides.
    if (width == 0 || height == 0 || depth == 0) return Fail(reason, "zero width, height or depth");
    if (dimension == D3D10_RESOURCE_DIMENSION_TEXTURE3D) {
        if (width > D3D10_REQ_TEXTURE3D_U_V_OR_W_DIMENSION || height > D3D10_REQ_TEXTURE3D_U_V_OR_W_DIMENSION ||
            depth > D3D10_REQ_TEXTURE3D_U_V_OR_W_DIMENSION) {
            return Fail(reason, "a volume beyond 2048 texels on a side");
        }
    } else if (width > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION || height > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
        return Fail(reason, "width or height beyond 8192");
    }
    // This must come before the products below and before the count is narrowed to 32 bits. With
    // at most 512 slices, 8192 texels a side and 16 bytes a texel, the sums stay far inside 64
    // bits.
    if (arraySize > D3D10_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION) {
        return Fail(reason, "an array of " + std::to_string(arraySize) + " slices, beyond the 512 of Direct3D 10");
    }
    if (cube && width != height) return Fail(reason, "a cube map with faces that are not square");
    // Writers leave the count at 0 or drop the flag when there is a single level.
    const UINT levels = (flags & DDSD_MIPMAPCOUNT) && mipCount != 0 ? mipCount : 1;
    // Also bounds the loops over the levels, since the count comes straight from the file.
    if (levels > MaxMipLevels(std::max(width, height), depth)) return Fail(reason, "more mip levels than the size allows");

    bool bc = false;
    const UINT texelBytes = DdsFormatBytes(src.format, &bc);
    if (bc && dimension != D3D10_RESOURCE_DIMENSION_TEXTURE2D) return Fail(reason, "block-compressed 1D or volume textures are not supported");
    // The two sizes differ only when converting: a 24-bit texel takes 3 bytes in the file and 4 in
    // the texture.
    const UINT fileTexelBytes = src.convert ? src.fileBytes : texelBytes;

    // Sum one slice's chain first, so truncation is found before anything is copied.
    std::uint64_t total = 0;
    std::uint64_t convertedTotal = 0;
    // Partial blocks count as whole ones. A 10 x 6 BC1 image has 3 x 2 blocks of 8 bytes, 48 in
    // all; its next levels, 5 x 3, 2 x 1 and 1 x 1, take 16, 8 and 8, so the full chain is 80
    // bytes. ParseDds walks the levels by the same rules, and the two must stay in step.
    for (UINT level = 0, w = width, hh = height, d = depth; level < levels; ++level) {
        const std::uint64_t cols = bc ? std::max(1u, (w + 3) / 4) : w;
        const std::uint64_t rows = bc ? std::max(1u, (hh + 3) / 4) : hh;
        total += cols * rows * d * fileTexelBytes;
        convertedTotal += cols * rows * d * texelBytes;
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
        d = std::max(1u, d / 2);
    }
    layout->dimension = dimension;
    layout->width = width;
    layout->height = height;
    layout->depth = depth;
    layout->arraySize = static_cast<std::uint32_t>(arraySize);
    layout->cube = cube;
    layout->levels = levels;
    layout->bc = bc;
    layout->texelBytes = texelBytes;
    layout->offset = offset;
    // Each slice stores a complete mip chain of the same size, so one chain times the slice count
    // is the whole.
    layout->total = total * arraySize;
    layout->convertedTotal = convertedTotal * arraySize;
    return true;
}

}  // namespace

// Gives the length a file must have according to its header, headers included, so a caller can
// learn it before reading the rest. It needs the first 128 bytes, or 148 with a DX10 header; on
// failure *bytes is left alone.
bool DdsDeclaredBytes(const void* header, std::size_t size, std::uint64_t* bytes, std::string* reason) {
    Layout layout;
    // The header alone is enough; the texel check comes with the whole file.
    if (!ParseHeader(static_cast<const std::uint8_t*>(header), size, &layout, reason)) return false;
    *bytes = layout.offset + layout.total;
    return true;
}

// Fills *image only on success. Without conversion the mips point into data, so that buffer must
// outlive the image; with conversion they point into the image's own converted bytes.
bool ParseDds(const void* data, std::size_t size, DdsImage* image, std::string* reason) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Layout layout;
    if (!ParseHeader(bytes, size, &layout, reason)) return false;
    const Source& src = layout.src;
    const UINT levels = layout.levels, texelBytes = layout.texelBytes;
    const bool bc = layout.bc;
    const std::size_t offset = layout.offset;
    // ParseHeader has already checked that offset is within size, so the subtraction cannot wrap.
    // Bytes after the last texel are allowed.
    if (layout.total > size - offset) {
        *reason = "texel data truncated (" + std::to_string(size - offset) + " of " + std::to_string(layout.total) + " bytes)";
        return false;
    }

    DdsImage out;
    out.dimension = layout.dimension;
    out.width = layout.width;
    out.height = layout.height;
    out.depth = layout.depth;
    out.arraySize = layout.arraySize;
    out.cube = layout.cube;
    out.mipLevels = levels;
    out.format = src.format;
    // Mips are stored slice by slice, largest level first, so level l of slice s is at s * levels
    // + l. A cube map with 9 levels has 54 entries.
    out.mips.reserve(std::size_t(levels) * layout.arraySize);
    // Sized once, before any pointer into it is taken, because a later resize could move the bytes
    // the mips refer to. The truncation check above bounds it: conversion makes at most four
    // output bytes from each file byte, as when 8-bit luminance becomes RGBA.
    if (src.convert) out.converted.resize(layout.convertedTotal);
    const std::uint8_t* in = bytes + offset;
    std::uint8_t* dst = out.converted.data();
    const int outBits = src.wide ? 16 : 8;
    for (UINT slice = 0; slice < layout.arraySize; ++slice) {
        // in and dst are not reset between levels or slices; they run on through the tightly
        // packed data in file order.
        for (UINT level = 0, w = layout.width, hh = layout.height, d = layout.depth; level < levels; ++level) {
            DdsMip mip;
            mip.width = w;
            mip.height = hh;
            mip.depth = d;
            // For block formats the pitch is one row of blocks, and rowCount counts such rows: a
            // 10 x 6 BC1 level has a pitch of 24 and 2 rows. For converted texels the pitch is
            // that of the output.
            mip.rowPitch = (bc ? std::max(1u, (w + 3) / 4) : w) * texelBytes;
            mip.rowCount = bc ? std::max(1u, (hh + 3) / 4) : hh;
            const std::size_t count = std::size_t(w) * hh * d;
            if (src.convert) {
                // Taken before the loop moves dst on, so it marks the first texel of this level.
                mip.data = dst;
                for (std::size_t i = 0; i < count; ++i, in += src.fileBytes) {
                    std::uint32_t texel = 0;
                    // Builds the little-endian texel the masks refer to; unread upper bytes stay 0
                    // for texels of under 4 bytes.
                    for (std::uint32_t b = 0; b < src.fileBytes; ++b) texel |= std::uint32_t(in[b]) << (8 * b);
                    std::uint32_t c[4];
                    for (int k = 0; k < 3; ++k) c[k] = Expand(texel, src.masks[k], outBits);
                    // A zero alpha mask means opaque: 255, or 65535 when the output is wide.
                    c[3] = src.masks[3] ? Expand(texel, src.masks[3], outBits) : (1u << outBits) - 1;
                    for (int k = 0; k < 4; ++k) {
                        // Wide channels are written low byte first, the byte order of 16-bit
                        // texture data on little-endian hosts.
                        if (src.wide) {
                            *dst++ = std::uint8_t(c[k]);
                            *dst++ = std::uint8_t(c[k] >> 8);
                        } else {
                            *dst++ = std::uint8_t(c[k]);
                        }
                    }
                }
            } else {
                // No copy is made; the step covers every depth slice of the level, so in ends at
                // the next level.
                mip.data = in;
                in += std::size_t(mip.rowPitch) * mip.rowCount * d;
            }
            out.mips.push_back(mip);
            // Sides round down but never below 1, so a 256 x 64 image keeps height 1 for its last
            // levels.
            w = std::max(1u, w / 2);
            hh = std::max(1u, hh / 2);
            d = std::max(1u, d / 2);
        }
    }
    *image = std::move(out);
    return true;
}

}  // namespace d3dx10
