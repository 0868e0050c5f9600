// Reading back the PNG files the program writes (screenshots), for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

struct PngFile {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1;  // PNG_COLOR_TYPE_*; -1 when the file could not be read
    int bitDepth = 0;
    std::vector<std::uint8_t> rgb;  // filled for 8-bit RGB files only, rows top to bottom
    const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const {
        return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
};

PngFile ReadPngFile(const std::filesystem::path& path);

}  // namespace testing_support
