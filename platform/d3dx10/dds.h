// DDS file parsing: the legacy header (mask formats, luminance and alpha, DXT1-5, ATI1/ATI2 and
// BC4/BC5 four-CCs, the float and 16-bit formats under their D3DFORMAT numbers) and the DX10
// extension header, for 1D, 2D and 3D textures, arrays and cube maps, with their mip chains.
// The parser checks every size against the file before it reads, and turns formats the device
// cannot sample as they are (24-bit RGB, luminance, alpha-only, X8, 4:4:4:4 and 5:5:5 without
// alpha) into 8-bit RGBA, or 16-bit RGBA for 16-bit luminance, with the grey replicated as
// Direct3D 9 showed it. Formats of Direct3D 11 (BC6H, BC7) are refused by name.
// Left out: YUV and palette formats (rejected), pitches other than tight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace d3dx10 {

// One subresource: a mip of one array slice (or cube face), or a mip of a volume with its depth
// slices one after the other.
struct DdsMip {
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT rowPitch = 0;  // bytes per row of texels, or per row of 4x4 blocks
    UINT rowCount = 0;  // rows of texels, or rows of blocks, in one depth slice
    const std::uint8_t* data = nullptr;  // rowPitch * rowCount * depth bytes
    UINT SlicePitch() const { return rowPitch * rowCount; }
};

struct DdsImage {
    D3D10_RESOURCE_DIMENSION dimension = D3D10_RESOURCE_DIMENSION_TEXTURE2D;
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT arraySize = 1;  // slices of the texture, six per cube for cube maps
    bool cube = false;
    UINT mipLevels = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    // Subresources in Direct3D's order: mip + slice * mipLevels.
    std::vector<DdsMip> mips;
    // Texels of a converted format; the mips point into it (or into the file image when the file's
    // layout is used as it is, so the file's bytes must outlive the image).
    std::vector<std::uint8_t> converted;

    DdsImage() = default;
    DdsImage(const DdsImage&) = delete;
    DdsImage& operator=(const DdsImage&) = delete;
    DdsImage(DdsImage&&) = default;
    DdsImage& operator=(DdsImage&&) = default;
};

// Parses a DDS file image. On failure returns false and says why in *reason (one short phrase).
bool ParseDds(const void* data, std::size_t size, DdsImage* image, std::string* reason);

// The magic, the header and the DX10 extension: what DdsDeclaredBytes needs at most.
constexpr std::size_t kDdsMaxHeaderBytes = 4 + 124 + 20;

// The size of the file its header describes (headers and every subresource), from the first
// bytes of the file; false and a reason when the header is malformed or unsupported. Lets a loader
// read what the texture needs and no more, whatever the file's length.
bool DdsDeclaredBytes(const void* header, std::size_t size, std::uint64_t* bytes, std::string* reason);

// Bytes per texel, or per 4x4 block for block-compressed formats; 0 for formats the loader does
// not accept.
UINT DdsFormatBytes(DXGI_FORMAT format, bool* blockCompressed);

}  // namespace d3dx10
