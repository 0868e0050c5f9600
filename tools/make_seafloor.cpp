// make_seafloor: generates the torus texture Assets/seafloor.dds — a sunlit seafloor seen from above
// (rippled sand, pebbles, dark weed and shadow patches, caustic light on top) that tiles seamlessly,
// written as an uncompressed R8G8B8A8 DDS (legacy header) with its full mip chain, sRGB-encoded.
// Leaves out: compressed or DX10-header output, non-power-of-two sizes, cube maps and arrays.
//
// The committed asset is compared byte for byte with this tool's output, so the image must come out
// identical on every machine and standard library: a PRNG of our own, and no libm function whose
// rounding is left to the implementation (sin, pow, exp). Only +, -, *, /, floor and sqrt, which
// IEEE 754 rounds exactly, go into a pixel.
//
// Built with MAKE_SEAFLOOR_NO_MAIN defined, the file offers the generator without main() (the asset
// test compiles it that way, so it needs no tool binary at a known path).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace seafloor {

constexpr std::uint64_t kDefaultSeed = 0x5EAF100D;
constexpr int kDefaultSize = 256;
constexpr int kMinSize = 16;
constexpr int kMaxSize = 4096;
constexpr const char* kDefaultOut = "Assets/seafloor.dds";

struct Options {
    std::uint64_t seed = kDefaultSeed;
    int size = kDefaultSize;
    std::string out = kDefaultOut;
    bool help = false;
};

// ---------------------------------------------------------------------------------------------
// Deterministic arithmetic

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double Sin(double x) {
    // Reduce to [-pi/2, pi/2], where the Taylor series to x^13 is accurate to about 1e-9.
    double r = x - kTwoPi * std::floor(x / kTwoPi + 0.5);
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    const double r2 = r * r;
    double term = r, sum = r;
    for (int n = 1; n <= 6; ++n) {
        term *= -r2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}
double Cos(double x) { return Sin(x + kPi / 2); }

double Clamp01(double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }
double Lerp(double a, double b, double t) { return a + (b - a) * t; }
double SmoothStep(double e0, double e1, double x) {
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// x^(1/5) by Newton's method: only the four basic operations, so the result is the same everywhere.
double FifthRoot(double x) {
    if (x <= 0.0) return 0.0;
    double y = x < 1.0 ? 1.0 : x;  // start above the root; Newton then descends monotonically
    for (int i = 0; i < 60; ++i) {
        const double y2 = y * y;
        const double next = (4.0 * y + x / (y2 * y2)) / 5.0;
        if (next >= y) break;
        y = next;
    }
    return y;
}

double SrgbToLinear(double c) {
    if (c <= 0.04045) return c / 12.92;
    const double b = (c + 0.055) / 1.055;
    const double r = FifthRoot(b);  // b^2.4 = b^2 * (b^(1/5))^2
    return b * b * r * r;
}

// Byte -> linear, and the linear value at the midpoint between adjacent codes: encoding is then a
// search, which rounds to the nearest sRGB code without needing x^(1/2.4).
struct SrgbTables {
    std::array<double, 256> decode{};
    std::array<double, 255> threshold{};
    SrgbTables() {
        for (int i = 0; i < 256; ++i) decode[i] = SrgbToLinear(i / 255.0);
        for (int i = 0; i < 255; ++i) threshold[i] = SrgbToLinear((i + 0.5) / 255.0);
    }
    std::uint8_t Encode(double linear) const {
        return static_cast<std::uint8_t>(std::upper_bound(threshold.begin(), threshold.end(), linear) -
                                         threshold.begin());
    }
};

const SrgbTables& Srgb() {
    static const SrgbTables tables;
    return tables;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Mix(Rgb a, Rgb b, double t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)}; }
// Colours are chosen as sRGB bytes, as an artist would pick them, and lit in linear light.
Rgb FromSrgb(int r, int g, int b) {
    return {SrgbToLinear(r / 255.0), SrgbToLinear(g / 255.0), SrgbToLinear(b / 255.0)};
}

// ---------------------------------------------------------------------------------------------
// Random numbers and hashing (splitmix64)

std::uint64_t MixBits(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
double UnitFromBits(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        m_state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return UnitFromBits(Next()); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Sum of three uniforms, centred: a cheap bell shape in -1.5 .. 1.5. The draws are sequenced
    // here because the order of operands of + is unspecified and compilers do differ on it.
    double Bell() {
        const double a = Unit();
        const double b = Unit();
        const double c = Unit();
        return a + b + c - 1.5;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_state;
};

// ---------------------------------------------------------------------------------------------
// Periodic noise over the unit tile. Lattice indices wrap at the period, so every field repeats at
// u, v = 1 and the texture has no seam wherever the sampler wraps.

int Wrap(int i, int period) { return ((i % period) + period) % period; }

class Noise {
public:
    explicit Noise(std::uint64_t seed) : m_seed(MixBits(seed)) {}

    std::uint64_t Hash(std::uint32_t layer, int x, int y) const {
        const std::uint64_t cell = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                                   static_cast<std::uint32_t>(y);
        return MixBits(m_seed ^ MixBits(cell ^ MixBits(layer)));
    }

    // Gradient (Perlin-style) noise with period cells across the tile; roughly -0.7 .. 0.7.
    double Gradient(double u, double v, int period, std::uint32_t layer) const {
        const double x = u * period, y = v * period;
        const double fx0 = std::floor(x), fy0 = std::floor(y);
        const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
        const double fx = x - fx0, fy = y - fy0;
        auto corner = [&](int cx, int cy, double dx, double dy) {
            const std::uint64_t h = Hash(layer, Wrap(ix + cx, period), Wrap(iy + cy, period));
            double gx = UnitFromBits(h) * 2.0 - 1.0;
            double gy = UnitFromBits(MixBits(h)) * 2.0 - 1.0;
            const double len = std::sqrt(gx * gx + gy * gy);
            if (len < 1e-6) return 0.0;
            return (gx * dx + gy * dy) / len;
        };
        const double n00 = corner(0, 0, fx, fy), n10 = corner(1, 0, fx - 1, fy);
        const double n01 = corner(0, 1, fx, fy - 1), n11 = corner(1, 1, fx - 1, fy - 1);
        const double sx = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
        const double sy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
        return Lerp(Lerp(n00, n10, sx), Lerp(n01, n11, sx), sy);
    }

    // Value noise: smoothly interpolated random lattice values in 0 .. 1.
    double Value(double u, double v, int period, std::uint32_t layer) const {
        const double x = u * period, y = v * period;
        const double fx0 = std::floor(x), fy0 = std::floor(y);
        const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
        const double fx = x - fx0, fy = y - fy0;
        auto at = [&](int cx, int cy) {
            return UnitFromBits(Hash(layer, Wrap(ix + cx, period), Wrap(iy + cy, period)));
        };
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        return Lerp(Lerp(at(0, 0), at(1, 0), sx), Lerp(at(0, 1), at(1, 1), sx), sy);
    }

    // Sum of octaves of gradient noise, each at twice the period; normalised to about -0.5 .. 0.5.
    double Fbm(double u, double v, int period, int octaves, std::uint32_t layer, double gain = 0.5) const {
        double sum = 0, amplitude = 1, total = 0;
        for (int o = 0; o < octaves; ++o) {
            sum += amplitude * Gradient(u, v, period << o, layer * 16 + o);
            total += amplitude;
            amplitude *= gain;
        }
        return sum / total;
    }

    struct Cell {
        double f1, f2;  // distances to the nearest and second-nearest feature point, in cells
        std::uint64_t id;
    };

    // Worley (cellular) noise: one jittered feature point per cell of a period x period grid.
    Cell Worley(double u, double v, int period, std::uint32_t layer) const {
        const double x = u * period, y = v * period;
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        Cell best{1e9, 1e9, 0};
        for (int cy = -1; cy <= 1; ++cy) {
            for (int cx = -1; cx <= 1; ++cx) {
                const std::uint64_t h = Hash(layer, Wrap(ix + cx, period), Wrap(iy + cy, period));
                const double px = ix + cx + 0.1 + 0.8 * UnitFromBits(h);
                const double py = iy + cy + 0.1 + 0.8 * UnitFromBits(MixBits(h));
                const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
                if (d < best.f1) {
                    best.f2 = best.f1;
                    best.f1 = d;
                    best.id = h;
                } else if (d < best.f2) {
                    best.f2 = d;
                }
            }
        }
        return best;
    }

private:
    std::uint64_t m_seed;
};

// Noise layers, so every field draws from its own lattice.
enum Layer : std::uint32_t {
    kDunes = 1, kRippleWarp, kRippleWarpFine, kRippleStrength, kSandTone, kSandHue, kSandGrain,
    kWeed, kWeedDetail, kShadow, kCausticWarpX, kCausticWarpY, kCausticA, kCausticB, kCausticStrength,
    kPebbleWarpX, kPebbleWarpY, kPebbleSurface,
};

// ---------------------------------------------------------------------------------------------
// The scene

struct Pebble {
    double x, y;       // centre in tile units
    double radius;     // semi-major axis in tile units
    double aspect;     // minor / major
    double cosA, sinA; // orientation of the major axis
    Rgb albedo;
    double gloss;
};

// Offset from a to b on the torus of the tile, each axis in -0.5 .. 0.5.
double WrapDelta(double d) { return d - std::floor(d + 0.5); }

std::vector<Pebble> ScatterPebbles(Rng& rng) {
    const Rgb palette[] = {
        FromSrgb(150, 146, 138),  // grey granite
        FromSrgb(88, 92, 98),     // dark slate
        FromSrgb(160, 108, 74),   // rusty sandstone
        FromSrgb(226, 220, 204),  // white quartz
        FromSrgb(112, 120, 102),  // green-grey
    };
    // Pebbles gather in a few loose clusters, with strays between them.
    struct Cluster {
        double x, y, spread;
    };
    std::vector<Cluster> clusters;
    const int clusterCount = 4 + rng.Below(3);
    for (int i = 0; i < clusterCount; ++i) clusters.push_back({rng.Unit(), rng.Unit(), rng.Range(0.04, 0.09)});

    std::vector<Pebble> pebbles;
    const int count = 34 + rng.Below(10);
    for (int i = 0; i < count; ++i) {
        Pebble p{};
        if (rng.Unit() < 0.65) {
            const Cluster& c = clusters[rng.Below(clusterCount)];
            p.x = c.x + c.spread * rng.Bell();
            p.y = c.y + c.spread * rng.Bell();
        } else {
            p.x = rng.Unit();
            p.y = rng.Unit();
        }
        const double s = rng.Unit();
        p.radius = 0.009 + 0.026 * s * s;  // many small, few large
        p.aspect = rng.Range(0.6, 0.95);
        const double angle = rng.Range(0.0, kPi);
        p.cosA = Cos(angle);
        p.sinA = Sin(angle);
        const Rgb& stone = palette[rng.Below(5)];
        p.albedo = stone * rng.Range(0.85, 1.12);
        p.gloss = rng.Range(0.15, 0.45);
        pebbles.push_back(p);
    }
    // Draw large pebbles first so small ones lie on top of them, not under.
    std::stable_sort(pebbles.begin(), pebbles.end(),
                     [](const Pebble& a, const Pebble& b) { return a.radius > b.radius; });
    return pebbles;
}

// Sunlight comes from the upper left, fairly high.
struct Vec3 {
    double x, y, z;
};
Vec3 Normalize(Vec3 v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
const Vec3 kSun = Normalize({-0.5, -0.6, 0.75});

// Sand height in tile units: broad undulation, wind-blown ripples with wandering crests, fine grain.
double SandHeight(const Noise& n, double u, double v, int waveX, int waveY) {
    const double dunes = 0.018 * n.Fbm(u, v, 2, 3, kDunes);
    const double phase = waveX * u + waveY * v + 1.1 * n.Fbm(u, v, 2, 3, kRippleWarp) +
                         0.22 * n.Fbm(u, v, 8, 2, kRippleWarpFine);
    // Squaring the raised sine gives narrow crests and wide troughs, as on a real rippled bed.
    const double t = 0.5 + 0.5 * Sin(kTwoPi * phase);
    const double strength = SmoothStep(-0.35, 0.3, n.Fbm(u, v, 3, 2, kRippleStrength));
    const double ripples = 0.0068 * (0.25 + 0.75 * strength) * t * t;
    return dunes + ripples;
}

// Bright caustic web: edges of two warped Worley cell patterns, brightest where the webs cross.
// The warp bends the cells' straight Voronoi edges into the rounded loops real caustics form.
double Caustics(const Noise& n, double u, double v) {
    const double wu = u + 0.045 * n.Fbm(u, v, 6, 3, kCausticWarpX);
    const double wv = v + 0.045 * n.Fbm(u, v, 6, 3, kCausticWarpY);
    const Noise::Cell a = n.Worley(wu, wv, 11, kCausticA);
    const Noise::Cell b = n.Worley(wu + 0.013, wv - 0.021, 16, kCausticB);
    auto web = [](const Noise::Cell& c, double width) {
        const double edge = 1.0 - SmoothStep(0.0, width, c.f2 - c.f1);
        return edge * edge * edge;
    };
    const double la = web(a, 0.3), lb = web(b, 0.3);
    const double glow = 1.0 - SmoothStep(0.0, 0.5, a.f2 - a.f1);
    // Where the surface waves are calm the web fades out, so it does not cover the floor evenly.
    const double strength = SmoothStep(-0.35, 0.25, n.Fbm(u, v, 2, 3, kCausticStrength));
    return strength * (0.9 * la + 0.4 * lb + 1.6 * la * lb + 0.2 * glow * glow);
}

// Soft shoulder for highlights, so caustics on white pebbles roll off instead of clipping flat.
double Shoulder(double x) {
    const double knee = 0.75;
    if (x <= knee) return x;
    const double over = (x - knee) / (1.0 - knee);
    return knee + (1.0 - knee) * over / (1.0 + over);
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

Image RenderSeafloor(std::uint64_t seed, int size) {
    const Noise noise(seed);
    Rng rng(seed);
    // Integer wave numbers keep the ripples periodic; the pair sets their direction and spacing.
    const int waveX = 3 + rng.Below(4);
    const int waveY = 14 + rng.Below(4);
    const std::vector<Pebble> pebbles = ScatterPebbles(rng);

    const double texel = 1.0 / size;
    auto coord = [&](int i) { return (i + 0.5) * texel; };

    std::vector<double> height(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            height[static_cast<std::size_t>(y) * size + x] = SandHeight(noise, coord(x), coord(y), waveX, waveY);
    auto heightAt = [&](int x, int y) {
        return height[static_cast<std::size_t>(Wrap(y, size)) * size + Wrap(x, size)];
    };

    const Rgb sandLight = FromSrgb(226, 203, 160);
    const Rgb sandWarm = FromSrgb(222, 182, 128);
    const Rgb sandGrey = FromSrgb(196, 186, 166);
    const Rgb weedDark = FromSrgb(40, 52, 28);
    const Rgb weedLight = FromSrgb(88, 98, 46);
    const Rgb sunColor = FromSrgb(255, 250, 236);
    const Rgb waterAmbient = FromSrgb(150, 170, 170) * 0.42;
    const Rgb causticColor = FromSrgb(255, 252, 226);
    const Vec3 halfway = Normalize({kSun.x, kSun.y, kSun.z + 1.0});

    Image image;
    image.width = image.height = size;
    image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const SrgbTables& srgb = Srgb();

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = coord(x), v = coord(y);

            // Sand: albedo with patchy tone and hue, plus a faint grain that reads as sand, not static.
            const double tone = noise.Fbm(u, v, 4, 4, kSandTone);
            const double hue = noise.Fbm(u, v, 3, 3, kSandHue);
            Rgb albedo = Mix(sandLight, hue > 0 ? sandWarm : sandGrey, Clamp01(std::abs(hue) * 2.2));
            albedo = albedo * (1.0 + 0.45 * tone);
            const double grain = noise.Value(u, v, size, kSandGrain);
            albedo = albedo * (0.95 + 0.1 * grain);
            const std::uint64_t speck = noise.Hash(kSandGrain + 100, x * kMaxSize / size, y * kMaxSize / size);
            if ((speck & 1023) < 5) albedo = albedo * 0.86;

            // Weed patches: a few soft dark-olive blobs with a fibrous inner texture.
            const double weedField = noise.Fbm(u, v, 3, 6, kWeed, 0.6);
            const double weed = SmoothStep(0.1, 0.24, weedField);
            const double fibres = noise.Fbm(u, v, 24, 3, kWeedDetail);
            const double tufts = noise.Worley(u, v, 40, kWeedDetail + 50).f1;
            const Rgb weedColor = Mix(weedDark, weedLight, Clamp01(0.45 + 1.8 * fibres)) *
                                  (0.75 + 0.35 * SmoothStep(0.9, 0.2, tufts));
            albedo = Mix(albedo, weedColor, 0.9 * weed);

            // Sand slope from the height field; the weed mat hides most of the ripples under it.
            const double slopeX = (heightAt(x + 1, y) - heightAt(x - 1, y)) / (2 * texel);
            const double slopeY = (heightAt(x, y + 1) - heightAt(x, y - 1)) / (2 * texel);
            const double relief = 1.0 - 0.7 * weed;
            Vec3 normal = Normalize({-slopeX * relief, -slopeY * relief, 1.0});
            double diffuse = std::max(0.0, Dot(normal, kSun)) / kSun.z;
            double specular = 0.0;
            Rgb surface = albedo;

            // Pebbles: shadow on the sand first, then the stone, each with a soft edge a texel wide.
            const double warpX = 0.004 * noise.Fbm(u, v, 24, 2, kPebbleWarpX);
            const double warpY = 0.004 * noise.Fbm(u, v, 24, 2, kPebbleWarpY);
            const double pu = u + warpX, pv = v + warpY;
            double shadow = 0.0;
            for (const Pebble& p : pebbles) {
                const double reach = p.radius * 1.6;
                const double dx = WrapDelta(pu - p.x), dy = WrapDelta(pv - p.y);
                if (std::abs(dx) > reach || std::abs(dy) > reach) continue;
                auto ellipse = [&](double ox, double oy) {
                    const double a = (ox * p.cosA + oy * p.sinA) / p.radius;
                    const double b = (-ox * p.sinA + oy * p.cosA) / (p.radius * p.aspect);
                    return std::sqrt(a * a + b * b);
                };
                // The shadow falls away from the sun and softens with distance from the stone.
                const double sx = dx + kSun.x * p.radius * 0.55, sy = dy + kSun.y * p.radius * 0.55;
                const double ds = ellipse(sx, sy);
                shadow = std::max(shadow, 0.55 * (1.0 - SmoothStep(0.75, 1.35, ds)));

                const double d = ellipse(dx, dy);
                const double edge = 1.6 * texel / (p.radius * p.aspect);
                const double cover = 1.0 - SmoothStep(1.0 - edge, 1.0, d);
                if (cover <= 0.0) continue;
                // A low dome: the normal leans out towards the rim; the stone's own mottling on top.
                const double a = (dx * p.cosA + dy * p.sinA) / p.radius;
                const double b = (-dx * p.sinA + dy * p.cosA) / (p.radius * p.aspect);
                const double lean = 0.85;
                const double nxLocal = a * lean, nyLocal = b * lean / p.aspect;
                const Vec3 n = Normalize({nxLocal * p.cosA - nyLocal * p.sinA,
                                          nxLocal * p.sinA + nyLocal * p.cosA,
                                          std::sqrt(std::max(0.05, 1.0 - std::min(1.0, d * d)))});
                const double mottle = 0.9 + 0.2 * noise.Value(u * 1.0, v, 96, kPebbleSurface);
                const double stoneDiffuse = std::max(0.0, Dot(n, kSun)) / kSun.z;
                double h = std::max(0.0, Dot(n, halfway));
                h *= h; h *= h; h *= h; h *= h; h *= h;  // h^32: a small wet glint
                surface = Mix(surface, p.albedo * mottle, cover);
                diffuse = Lerp(diffuse, stoneDiffuse, cover);
                specular = Lerp(specular, p.gloss * h, cover);
                shadow *= 1.0 - cover;
            }

            // Broad shadows of things floating above: less sun and fewer caustics, a bluer cast.
            const double cloud = SmoothStep(0.06, 0.26, noise.Fbm(u, v, 2, 4, kShadow));
            const double sunLeft = (1.0 - 0.55 * cloud) * (1.0 - shadow);
            const double caustic = Caustics(noise, u, v) * (1.0 - 0.6 * cloud) * (1.0 - 0.8 * shadow);

            const Rgb light = waterAmbient + sunColor * (0.7 * diffuse * sunLeft) +
                              causticColor * (0.55 * caustic * (0.35 + 0.65 * diffuse));
            Rgb color = surface * light + sunColor * (specular * sunLeft);

            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out[0] = srgb.Encode(Shoulder(color.r));
            out[1] = srgb.Encode(Shoulder(color.g));
            out[2] = srgb.Encode(Shoulder(color.b));
            out[3] = 255;
        }
    }
    return image;
}

// Halves an image with a 2x2 box in linear light; alpha is averaged as it is stored.
Image Downsample(const Image& src) {
    const SrgbTables& srgb = Srgb();
    Image dst;
    dst.width = std::max(1, src.width / 2);
    dst.height = std::max(1, src.height / 2);
    dst.rgba.resize(static_cast<std::size_t>(dst.width) * dst.height * 4);
    for (int y = 0; y < dst.height; ++y) {
        for (int x = 0; x < dst.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int j = 0; j < 2; ++j) {
                    for (int i = 0; i < 2; ++i) {
                        const int sx = std::min(src.width - 1, 2 * x + i);
                        const int sy = std::min(src.height - 1, 2 * y + j);
                        const std::uint8_t b = src.rgba[(static_cast<std::size_t>(sy) * src.width + sx) * 4 + c];
                        sum += c == 3 ? b : srgb.decode[b];
                    }
                }
                dst.rgba[(static_cast<std::size_t>(y) * dst.width + x) * 4 + c] =
                    c == 3 ? static_cast<std::uint8_t>((sum + 2) / 4) : srgb.Encode(sum / 4);
            }
        }
    }
    return dst;
}

// ---------------------------------------------------------------------------------------------
// DDS container: legacy header, uncompressed 32-bit RGBA with the full mip chain.

constexpr std::uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                        DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000;
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_RGB = 0x40;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;

int MipCount(int size) {
    int levels = 1;
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

std::vector<std::uint8_t> EncodeDds(const Image& base) {
    std::vector<std::uint8_t> file;
    auto put = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const int levels = MipCount(std::max(base.width, base.height));
    put(kDdsMagic);
    put(124);  // header size
    put(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT);
    put(static_cast<std::uint32_t>(base.height));
    put(static_cast<std::uint32_t>(base.width));
    put(static_cast<std::uint32_t>(base.width) * 4);  // pitch of the top level
    put(0);                                           // depth
    put(static_cast<std::uint32_t>(levels));
    for (int i = 0; i < 11; ++i) put(0);  // reserved
    put(32);                              // pixel format size
    put(DDPF_RGB | DDPF_ALPHAPIXELS);
    put(0);  // fourCC
    put(32);
    put(0x000000ff);
    put(0x0000ff00);
    put(0x00ff0000);
    put(0xff000000);
    put(DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP);
    put(0);  // caps2: a plain 2D texture
    put(0);
    put(0);
    put(0);  // reserved2

    Image level = base;
    for (int i = 0; i < levels; ++i) {
        if (i > 0) level = Downsample(level);
        file.insert(file.end(), level.rgba.begin(), level.rgba.end());
    }
    return file;
}

std::vector<std::uint8_t> MakeSeafloorDds(std::uint64_t seed = kDefaultSeed, int size = kDefaultSize) {
    return EncodeDds(RenderSeafloor(seed, size));
}

// ---------------------------------------------------------------------------------------------
// Command line

const char* const kUsage =
    "usage: make_seafloor [--seed N] [--size N] [--out FILE]\n"
    "  --seed N    64-bit seed, decimal or 0x-prefixed hex (default 0x5EAF100D)\n"
    "  --size N    width and height, a power of two from 16 to 4096 (default 256)\n"
    "  --out FILE  where to write the DDS file (default Assets/seafloor.dds)\n";

bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns the options, or an error message naming the argument at fault.
std::optional<Options> ParseArguments(const std::vector<std::string_view>& args, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg != "--seed" && arg != "--size" && arg != "--out") {
            error = "unknown argument '" + std::string(arg) + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        const std::string_view value = args[++i];
        if (arg == "--out") {
            if (value.empty()) {
                error = "--out needs a file name";
                return std::nullopt;
            }
            options.out = std::string(value);
        } else if (arg == "--seed") {
            if (!ParseUnsigned(value, options.seed)) {
                error = "--seed wants an unsigned 64-bit number, got '" + std::string(value) + "'";
                return std::nullopt;
            }
        } else {
            std::uint64_t size = 0;
            if (!ParseUnsigned(value, size) || size < kMinSize || size > kMaxSize || (size & (size - 1)) != 0) {
                error = "--size wants a power of two from 16 to 4096, got '" + std::string(value) + "'";
                return std::nullopt;
            }
            options.size = static_cast<int>(size);
        }
    }
    return options;
}

}  // namespace seafloor

#ifndef MAKE_SEAFLOOR_NO_MAIN
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<seafloor::Options> options = seafloor::ParseArguments(args, error);
    if (!options) {
        std::fprintf(stderr, "make_seafloor: %s\n%s", error.c_str(), seafloor::kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(seafloor::kUsage, stdout);
        return 0;
    }
    const std::vector<std::uint8_t> file = seafloor::MakeSeafloorDds(options->seed, options->size);
    std::ofstream out(options->out, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_seafloor: cannot write '%s'\n", options->out.c_str());
        return 1;
    }
    std::printf("make_seafloor: wrote %s (%dx%d, %d mip levels, %zu bytes, seed 0x%llX)\n", options->out.c_str(),
                options->size, options->size, seafloor::MipCount(options->size), file.size(),
                static_cast<unsigned long long>(options->seed));
    return 0;
}
#endif
