// DDS file parsing: the legacy header (uncompressed mask formats, luminance, DXT1/3/5 and a few
// numeric four-CCs) and the DX10 extension header, for single 2D textures with their mip chains.
// The parser checks every size against the file before it reads, and turns formats the device
// cannot sample as they are (24-bit RGB, luminance, 16-bit masks, X8 variants) into 8-bit RGBA.
// Left out: cube maps, volumes, texture arrays, 1D textures, YUV and palette formats (rejected).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace d3dx10 {

struct DdsMip {
    UINT width = 0;
    UINT height = 0;
    UINT rowPitch = 0;  // bytes per row of texels, or per row of 4x4 blocks
    UINT rowCount = 0;  // rows of texels, or rows of blocks
    const std::uint8_t* data = nullptr;  // rowPitch * rowCount bytes
};

struct DdsImage {
    UINT width = 0;
    UINT height = 0;
    UINT mipLevels = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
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

// The size of the file its header describes (headers and the whole mip chain), from the first
// bytes of the file; false and a reason when the header is malformed or unsupported. Lets a loader
// read what the texture needs and no more, whatever the file's length.
bool DdsDeclaredBytes(const void* header, std::size_t size, std::uint64_t* bytes, std::string* reason);

// Bytes per texel, or per 4x4 block for block-compressed formats; 0 for formats the loader does
// not accept.
UINT DdsFormatBytes(DXGI_FORMAT format, bool* blockCompressed);

}  // namespace d3dx10
