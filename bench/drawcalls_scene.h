// The scene both draw-call benchmarks draw, as plain data: what each of the N objects a frame is
// given (its transform and colour, the texture and blend state it is drawn with), the quad and the
// 64x64 textures, and the command line and summary line they share. The programs differ only in
// the API they draw it with: bench/drawcalls.cpp on Direct3D 10 (the layer's public headers),
// bench/drawcalls_gl.cpp on OpenGL 4.5. Data is made before the first frame, so the timed loop
// pays only for the API.
#pragma once

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "bench_switches.h"

namespace drawcalls {

constexpr int kTargetSize = 256;
constexpr int kTextures = 8;
constexpr int kTextureSize = 64;
constexpr int kTextureEvery = 8;   // the bound texture changes before every 8th draw
constexpr int kBlendEvery = 32;    // the blend state changes before every 32nd draw

struct Options {
    int draws = 1000;
    int frames = 0;   // 0: enough for about two million draws, at least 20 frames
    int warmup = 10;
};

inline Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (*a == '-' || *a == '/') ++a;
        auto value = [&](const char* name) { return bench::SwitchValue(a, name); };
        if (const char* v = value("draws")) {
            o.draws = std::max(1, std::atoi(v));
        } else if (const char* f = value("frames")) {
            o.frames = std::max(1, std::atoi(f));
        } else if (const char* w = value("warmup")) {
            o.warmup = std::max(0, std::atoi(w));
        }
    }
    if (o.frames == 0) o.frames = std::max(20, 2000000 / o.draws);
    return o;
}

// What one object's constant buffer holds: 80 bytes, a float4x4 and a float4.
struct ObjectConstants {
    float transform[16];  // row-major as HLSL's mul(v, M) reads it; GLSL reads the same bytes as v * M
    float colour[4];
};
static_assert(sizeof(ObjectConstants) == 80);

// Object i sits in cell i of a square grid over the target; its colour depends on i alone.
inline std::vector<ObjectConstants> MakeObjects(int n) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float cell = 2.0f / static_cast<float>(side);
    std::vector<ObjectConstants> objects(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ObjectConstants& o = objects[static_cast<size_t>(i)];
        std::memset(&o, 0, sizeof o);
        const float s = cell * 0.45f;
        const float x = -1.0f + cell * (static_cast<float>(i % side) + 0.5f);
        const float y = 1.0f - cell * (static_cast<float>(i / side) + 0.5f);
        o.transform[0] = s;
        o.transform[5] = s;
        o.transform[10] = 1.0f;
        o.transform[12] = x;
        o.transform[13] = y;
        o.transform[15] = 1.0f;
        o.colour[0] = static_cast<float>((i * 37) % 256) / 255.0f;
        o.colour[1] = static_cast<float>((i * 91) % 256) / 255.0f;
        o.colour[2] = static_cast<float>((i * 53) % 256) / 255.0f;
        o.colour[3] = 0.75f;
    }
    return objects;
}

// The quad: float2 position, float2 uv; two clockwise triangles as seen on screen.
constexpr float kQuadVertices[16] = {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1};
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Texture t: a checker of two greys tinted by t, RGBA8.
inline std::vector<std::uint8_t> MakeTexels(int t) {
    std::vector<std::uint8_t> texels(kTextureSize * kTextureSize * 4);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            std::uint8_t* p = &texels[static_cast<size_t>((y * kTextureSize + x) * 4)];
            const int v = ((x / 8 + y / 8) % 2) ? 255 : 192;
            p[0] = static_cast<std::uint8_t>(v - t * 8);
            p[1] = static_cast<std::uint8_t>(v);
            p[2] = static_cast<std::uint8_t>(v - (7 - t) * 8);
            p[3] = 255;
        }
    return texels;
}

// CPU time of the whole process (every thread a driver may start), in microseconds.
inline double CpuMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

inline void PrintSummary(const Options& o, double cpuMicroseconds) {
    const double frames = o.frames;
    std::printf("draws=%d frames=%d cpu_us_per_draw=%.4f cpu_us_per_frame=%.2f\n", o.draws, o.frames,
                cpuMicroseconds / (frames * o.draws), cpuMicroseconds / frames);
}

}  // namespace drawcalls
