// make_icon: the program's icon from a frame of the program. The frame's background (the colour of
// its top-left pixel) becomes transparent, the glow fading into it becomes translucent, the torus
// stays opaque; the picture is cropped to a square around what is left and scaled to each size
// asked for. Writes one RGBA PNG per size and a C++ source holding the pixels of the first size,
// which registers them as the window's icon (platform/framework/program_icon.h).
//
//   make_icon FRAME.png SOURCE.cpp SIZE:OUT.png [SIZE:OUT.png ...]
//
// Left out: frames that are not 8-bit PNGs libpng can give as RGBA, and backgrounds that are not one
// flat colour.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Premultiplied, 0..1.
using Pixel = std::array<float, 4>;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    Pixel At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

bool Read(const char* file, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file)) {
        std::fprintf(stderr, "make_icon: %s: %s\n", file, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon: %s: %s\n", file, image.message);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

// How far a colour is from the background decides its opacity: the torus is far from it everywhere
// (opaque at a third of the full distance), the glow's fringe near it. The colour is then what,
// blended over the background with that opacity, gives the pixel seen.
Image KeyOutBackground(int width, int height, const std::vector<std::uint8_t>& rgba) {
    Image out{width, height, std::vector<Pixel>(static_cast<std::size_t>(width) * height)};
    const float bg[3] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f};
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        float c[3];
        float distance = 0.0f;
        for (int k = 0; k < 3; ++k) {
            c[k] = rgba[i * 4 + k] / 255.0f;
            distance = std::max(distance, std::fabs(c[k] - bg[k]));
        }
        const float alpha = std::min(1.0f, distance * 3.0f);
        // Premultiplied colour = seen - (1 - alpha) * background.
        for (int k = 0; k < 3; ++k) out.pixels[i][k] = std::clamp(c[k] - (1.0f - alpha) * bg[k], 0.0f, alpha);
        out.pixels[i][3] = alpha;
    }
    return out;
}

struct Square {
    float left, top, side;
};

// The smallest square around everything not transparent, with a margin, centred on it.
bool Crop(const Image& image, Square& square) {
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y)[3] < 0.05f) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return false;
    const float side = static_cast<float>(std::max(x1 - x0 + 1, y1 - y0 + 1)) * 1.04f;
    square = {(x0 + x1 + 1) * 0.5f - side * 0.5f, (y0 + y1 + 1) * 0.5f - side * 0.5f, side};
    return true;
}

Pixel Bilinear(const Image& image, float x, float y) {
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = fx - ix, ty = fy - iy;
    Pixel out{};
    const Pixel a = image.At(ix, iy), b = image.At(ix + 1, iy), c = image.At(ix, iy + 1), d = image.At(ix + 1, iy + 1);
    for (int k = 0; k < 4; ++k) {
        out[k] = (a[k] * (1 - tx) + b[k] * tx) * (1 - ty) + (c[k] * (1 - tx) + d[k] * tx) * ty;
    }
    return out;
}

// Averages 8 x 8 bilinear taps per output pixel: a box filter over its footprint, in premultiplied
// colour so that transparent pixels lend the edge no colour.
std::vector<std::uint8_t> Scale(const Image& image, const Square& square, int size) {
    constexpr int kTaps = 8;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
    const float step = square.side / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Pixel sum{};
            for (int j = 0; j < kTaps; ++j) {
                for (int i = 0; i < kTaps; ++i) {
                    const Pixel p = Bilinear(image, square.left + (x + (i + 0.5f) / kTaps) * step,
                                             square.top + (y + (j + 0.5f) / kTaps) * step);
                    for (int k = 0; k < 4; ++k) sum[k] += p[k];
                }
            }
            const float alpha = sum[3] / (kTaps * kTaps);
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int k = 0; k < 3; ++k) {
                const float straight = alpha > 0.0f ? sum[k] / (kTaps * kTaps) / alpha : 0.0f;
                o[k] = static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
            }
            o[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        }
    }
    return out;
}

bool WritePng(const std::string& file, int size, const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon: %s: %s\n", file.c_str(), image.message);
        return false;
    }
    return true;
}

bool WriteSource(const char* file, int size, const std::vector<std::uint8_t>& rgba) {
    std::ofstream out(file, std::ios::binary);
    out << "// Written by make_icon from a frame of the program: the window's icon.\n"
           "#include \"platform/framework/program_icon.h\"\n\n"
           "namespace {\n\n"
           "const std::uint8_t kPixels["
        << rgba.size() << "] = {";
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : " ") << static_cast<int>(rgba[i]) << ',';
    }
    out << "\n};\n\n"
           "const framework::ProgramIcon kIcon{"
        << size << ", " << size
        << ", kPixels};\n\n"
           "[[maybe_unused]] const bool kRegistered = (framework::SetProgramIcon(&kIcon), true);\n\n"
           "}  // namespace\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_icon: %s could not be written\n", file);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icon FRAME.png SOURCE.cpp SIZE:OUT.png [SIZE:OUT.png ...]\n");
        return 2;
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    if (!Read(argv[1], width, height, rgba)) return 1;
    const Image keyed = KeyOutBackground(width, height, rgba);
    Square square{};
    if (!Crop(keyed, square)) {
        std::fprintf(stderr, "make_icon: %s holds nothing but its background colour\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t colon = arg.find(':');
        const int size = colon == std::string::npos ? 0 : std::atoi(arg.substr(0, colon).c_str());
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "make_icon: %s: expected SIZE:OUT.png with a size of 16 to 1024\n", arg.c_str());
            return 2;
        }
        const std::vector<std::uint8_t> icon = Scale(keyed, square, size);
        if (!WritePng(arg.substr(colon + 1), size, icon)) return 1;
        if (i == 3 && !WriteSource(argv[2], size, icon)) return 1;
    }
    return 0;
}
