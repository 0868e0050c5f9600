// DDS file images built in memory for the loader's tests, and files written by ImageMagick.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dds_files {

constexpr std::uint32_t kFlagsBase = 0x1 | 0x2 | 0x4 | 0x1000;  // caps, height, width, pixel format
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kFlagDepth = 0x800000;
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr std::uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xfc00, kCaps2Volume = 0x200000;

constexpr std::uint32_t FourCC(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

struct Header {
    std::uint32_t width = 4, height = 4, mips = 0;
    std::uint32_t depth = 0;  // non-zero: the DDSD_DEPTH flag and this depth
    std::uint32_t pfFlags = kPfRgb | kPfAlphaPixels, fourCC = 0, bitCount = 32;
    std::uint32_t masks[4] = {0xff, 0xff00, 0xff0000, 0xff000000u};
    std::uint32_t caps2 = 0;
    bool dx10 = false;
    std::uint32_t dxgiFormat = 0, dimension = 3, miscFlag = 0, arraySize = 1;
};

// Byte offsets inside the file of a few header fields, for tests that corrupt them.
constexpr std::size_t kOffHeaderSize = 4, kOffHeight = 12, kOffWidth = 16, kOffDepth = 24, kOffMips = 28, kOffPfSize = 76,
                      kOffCaps2 = 112, kOffDx10 = 128;

inline void Put(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = std::uint8_t(v >> (8 * i));
}

// The file image: magic, header (and DX10 header), then `payload` as the texel data.
inline std::vector<std::uint8_t> Build(const Header& h, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> f(128 + (h.dx10 ? 20 : 0), 0);
    std::memcpy(f.data(), "DDS ", 4);
    Put(f, 4, 124);
    Put(f, 8, kFlagsBase | (h.mips ? kFlagMipCount : 0) | (h.depth ? kFlagDepth : 0));
    Put(f, kOffHeight, h.height);
    Put(f, kOffWidth, h.width);
    Put(f, kOffDepth, h.depth);
    Put(f, kOffMips, h.mips);
    Put(f, kOffPfSize, 32);
    Put(f, 80, h.dx10 ? kPfFourCC : h.pfFlags);
    Put(f, 84, h.dx10 ? FourCC("DX10") : h.fourCC);
    Put(f, 88, h.bitCount);
    for (int i = 0; i < 4; ++i) Put(f, 92 + 4 * i, h.masks[i]);
    Put(f, 108, 0x1000);  // DDSCAPS_TEXTURE
    Put(f, kOffCaps2, h.caps2);
    if (h.dx10) {
        Put(f, kOffDx10, h.dxgiFormat);
        Put(f, kOffDx10 + 4, h.dimension);
        Put(f, kOffDx10 + 8, h.miscFlag);
        Put(f, kOffDx10 + 12, h.arraySize);
    }
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

inline std::vector<std::uint8_t> Sequence(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 7 + 3);
    return v;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell command; true when it exits with 0.
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A 16 x 8 RGBA picture with colour gradients and a varying alpha, written by ImageMagick.
inline bool WriteSourcePng(const std::filesystem::path& png) {
    return Run("convert -size 16x8 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel "
               "-fill '#20c040' -draw 'rectangle 3,2 6,5' '" + png.string() + "'");
}

// ImageMagick's own decode of a file, as 8-bit RGBA rows top to bottom.
inline std::vector<std::uint8_t> DecodeWithImageMagick(const std::filesystem::path& file) {
    const std::filesystem::path raw = file.string() + ".rgba";
    if (!Run("convert '" + file.string() + "[0]' -depth 8 'rgba:" + raw.string() + "'")) return {};
    return ReadFile(raw);
}

}  // namespace dds_files
