// PNG reading through libpng. The FILE is owned outside the setjmp scope so that a libpng error
// (longjmp) and the normal path close it the same way.
#include "tests/support/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace testing_support {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

bool ReadInto(FILE* f, PngFile& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.colourType = png_get_color_type(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    if (out.colourType == PNG_COLOR_TYPE_RGB && out.bitDepth == 8) {
        out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
        for (png_uint_32 y = 0; y < out.height; ++y) {
            png_read_row(png, out.rgb.data() + static_cast<size_t>(y) * out.width * 3, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

PngFile ReadPngFile(const std::filesystem::path& path) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    PngFile image;
    if (!f || !ReadInto(f.get(), image)) return PngFile{};
    return image;
}

}  // namespace testing_support
