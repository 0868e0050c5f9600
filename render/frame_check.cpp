// The frame check behind -validate. OnFrameDraw draws the frame as in every run; at its stages
// (frame.h) the back buffer and the glow and blur targets are read back, and at its end the
// stencil. The glow's definition is then computed on the CPU from the stencil alone: the glow
// source is GlowColour (Corvane.hlsl) where the stencil is not 0 and the clear colour elsewhere,
// blurred horizontally and then vertically with BuildGlowKernel (the renderer's own kernel: the
// same function, not a copy), and added by its alpha to the frame where the stencil is 0; where it
// is not, the composite must leave the torus exactly as drawn. Last, the statistics overlay: the
// pixels it changed lie in its two 15-pixel rows from x = 2, and each moved towards magenta.
//
// The tolerance is derived, not tuned. Every target is 8 bits a channel in the back buffer's
// format (sRGB: written encoded, read decoded; alpha linear) at full size (no half-resolution
// target: the kernel is built for half the size, so its taps lie two texels apart), and every tap
// is point sampled at a texel centre, so no filtering enters. What a driver may do differently is
// how it rounds each store: GL asks of a float to UNORM or sRGB conversion only a faithful result,
// one of the two codes either side of the exact value (llvmpipe's sRGB encode is an approximation
// and does give the farther one; Direct3D 10 would allow 0.6 of a code). So each stored texel is
// carried as the interval of codes less than 0.95 from its exact value x, [ceil(x - 0.95),
// floor(x + 0.95)]: faithful rounding, less a margin for the shader's single-precision sums so that
// an exact code (0, 255, a source colour) stays exact. The next stage sums its taps' decoded
// intervals with the kernel's (positive) weights, so the bound at a texel is its own store's plus
// what its inputs' latitude can add: several codes near black, where the sRGB curve is steep, none
// on the plateaus. A value inside its interval is right; one outside it is not, by however little.
// Left out: the torus's own shading (no CPU definition of it here; the stage views and tests show
// it), and back-buffer formats other than 8-bit RGBA or BGRA.
#include "render/frame_check.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/framework/framework.h"
#include "render/frame.h"
#include "render/glow_blur.h"
#include "render/swap_chain_targets.h"

namespace {

// A store's latitude in codes (see the tolerance above).
constexpr double kStoreLatitude = 0.95;

// Corvane.hlsl's GlowColour with alpha 1, and the frame's clear colour (render/frame.cpp).
constexpr double kGlowSource[4] = {1.0, 0.62, 0.22, 1.0};
constexpr double kClearColour[4] = {0.0, 0.0, 1.0, 0.0};

// The overlay (render/overlay.cpp): two rows of the 15-pixel font from (2, 0), in magenta.
constexpr int kOverlayLeft = 2;
constexpr int kOverlayRowHeight = 15;
constexpr int kOverlayRows = 2;
// A glyph's left bearing puts its first pixel at most this far right of the pen.
constexpr int kOverlayBearing = 6;
// Pixels fully inside a glyph's strokes, per line; a bold 15-pixel line of some forty characters
// has hundreds.
constexpr int kOverlayFullPixels = 20;

struct Readback {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint8_t> bytes;  // 4 a texel, row 0 the top
    const std::uint8_t* At(UINT x, UINT y) const { return &bytes[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

bool Read(ID3D10Device* device, ID3D10Texture2D* texture, Readback& out) {
    return texture != nullptr && SUCCEEDED(ReadTexels(device, texture, &out.width, &out.height, &out.bytes));
}

bool ReadBackBuffer(ID3D10Device* device, Readback& out) {
    ID3D10Texture2D* backBuffer = nullptr;
    IDXGISwapChain* swapChain = CurrentSwapChain();
    if (swapChain == nullptr || FAILED(swapChain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(&backBuffer)))) return false;
    const bool ok = Read(device, backBuffer, out);
    backBuffer->Release();
    return ok;
}

struct Captures {
    ID3D10Device* device = nullptr;
    Readback scene;       // the back buffer with the torus drawn
    Readback source;      // the glow target with the glow source
    Readback horizontal;  // the blur target after the horizontal blur
    Readback blurred;     // the glow target after the vertical blur
    Readback composite;   // the back buffer after the composite
    bool complete = true;
};

void Capture(FrameStage stage, void* context) {
    Captures& c = *static_cast<Captures*>(context);
    switch (stage) {
        case FrameStage::SceneDrawn:
            c.complete &= ReadBackBuffer(c.device, c.scene) && Read(c.device, g_pGlowTexture, c.source);
            break;
        case FrameStage::GlowBlurred:
            c.complete &= Read(c.device, g_pBlurTexture, c.horizontal) && Read(c.device, g_pGlowTexture, c.blurred);
            break;
        case FrameStage::Composited: c.complete &= ReadBackBuffer(c.device, c.composite); break;
    }
}

// How the back buffer's format stores a colour: which byte holds red, green, blue and alpha, and
// whether colour is sRGB-encoded.
struct Layout {
    std::array<int, 4> byteOf{0, 1, 2, 3};
    bool srgb = false;
    bool known = true;
};

Layout LayoutOf(DXGI_FORMAT format) {
    Layout l;
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: l.srgb = true; break;
        case DXGI_FORMAT_R8G8B8A8_UNORM: break;
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: l.srgb = true; l.byteOf = {2, 1, 0, 3}; break;
        case DXGI_FORMAT_B8G8R8A8_UNORM: l.byteOf = {2, 1, 0, 3}; break;
        default: l.known = false;
    }
    return l;
}

double EncodeSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }
double DecodeSrgb(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// One channel of a stored texel as the CPU knows it: the code the exact arithmetic gives, and the
// codes a conforming store may hold.
struct Code {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    std::uint8_t nominal = 0;
};
using Texel = std::array<Code, 4>;  // red, green, blue, alpha

struct Plane {
    UINT width = 0;
    UINT height = 0;
    std::vector<Texel> texels;
    Texel& At(UINT x, UINT y) { return texels[static_cast<std::size_t>(y) * width + x]; }
    const Texel& At(UINT x, UINT y) const { return texels[static_cast<std::size_t>(y) * width + x]; }
};

class Arithmetic {
public:
    explicit Arithmetic(bool srgb) : m_srgb(srgb) {
        for (int c = 0; c < 256; ++c) {
            m_linear[c] = c / 255.0;
            m_colour[c] = srgb ? DecodeSrgb(c / 255.0) : c / 255.0;
        }
    }
    // The value a shader reads for a code of channel `channel`.
    double Decode(int channel, std::uint8_t code) const { return channel < 3 ? m_colour[code] : m_linear[code]; }

    // The codes a store of a value known to lie in [lo, hi] (exactly `nominal`) may give; the
    // target clamps to [0, 1] first, as UNORM does.
    Code Store(int channel, double lo, double hi, double nominal) const {
        auto scaled = [&](double v) {
            v = std::clamp(v, 0.0, 1.0);
            return 255.0 * (channel < 3 && m_srgb ? EncodeSrgb(v) : v);
        };
        Code c;
        c.lo = static_cast<std::uint8_t>(std::clamp(std::ceil(scaled(lo) - kStoreLatitude), 0.0, 255.0));
        c.hi = static_cast<std::uint8_t>(std::clamp(std::floor(scaled(hi) + kStoreLatitude), 0.0, 255.0));
        c.nominal = static_cast<std::uint8_t>(std::clamp(std::nearbyint(scaled(nominal)), 0.0, 255.0));
        return c;
    }

private:
    bool m_srgb;
    std::array<double, 256> m_linear{};
    std::array<double, 256> m_colour{};
};

// The glow source: what the torus pass writes to the glow target, by the stencil it leaves.
Plane GlowSource(const Readback& stencil, const Arithmetic& a) {
    Plane p{stencil.width, stencil.height, std::vector<Texel>(static_cast<std::size_t>(stencil.width) * stencil.height)};
    Texel glow, clear;
    for (int c = 0; c < 4; ++c) {
        glow[c] = a.Store(c, kGlowSource[c], kGlowSource[c], kGlowSource[c]);
        clear[c] = a.Store(c, kClearColour[c], kClearColour[c], kClearColour[c]);
    }
    for (UINT y = 0; y < p.height; ++y)
        for (UINT x = 0; x < p.width; ++x) p.At(x, y) = stencil.At(x, y)[3] != 0 ? glow : clear;
    return p;
}

// One direction of the blur as Blur.hlsl computes it: each texel the weighted sum of 15 point
// samples at its centre plus the tap's offset, clamped to the edge; `horizontal` picks the axis.
Plane Blur(const Plane& in, bool horizontal, const Arithmetic& a) {
    D3DXVECTOR4 offsets[BLUR_SAMPLE_COUNT];
    D3DXVECTOR4 weights[BLUR_SAMPLE_COUNT];
    const UINT size = horizontal ? in.width : in.height;
    if (!BuildGlowKernel(size, offsets, weights)) return in;
    // The texel each tap reads, per coordinate along the axis, as the sampler finds it.
    std::vector<std::array<UINT, BLUR_SAMPLE_COUNT>> taps(size);
    for (UINT i = 0; i < size; ++i) {
        const float centre = (static_cast<float>(i) + 0.5f) / static_cast<float>(size);
        for (UINT k = 0; k < BLUR_SAMPLE_COUNT; ++k) {
            const double texel = std::floor(static_cast<double>(centre + offsets[k].x) * size);
            taps[i][k] = static_cast<UINT>(std::clamp(texel, 0.0, static_cast<double>(size - 1)));
        }
    }
    Plane out{in.width, in.height, std::vector<Texel>(in.texels.size())};
    for (UINT y = 0; y < in.height; ++y) {
        for (UINT x = 0; x < in.width; ++x) {
            const std::array<UINT, BLUR_SAMPLE_COUNT>& t = taps[horizontal ? x : y];
            for (int c = 0; c < 4; ++c) {
                double lo = 0.0, hi = 0.0, nominal = 0.0;
                for (UINT k = 0; k < BLUR_SAMPLE_COUNT; ++k) {
                    const Code& s = horizontal ? in.At(t[k], y)[c] : in.At(x, t[k])[c];
                    const double w = weights[k].x;
                    lo += w * a.Decode(c, s.lo);
                    hi += w * a.Decode(c, s.hi);
                    nominal += w * a.Decode(c, s.nominal);
                }
                out.At(x, y)[c] = a.Store(c, lo, hi, nominal);
            }
        }
    }
    return out;
}

// How a read-back image compares with the CPU's planes over the pixels `where` selects.
struct Comparison {
    std::size_t compared = 0;
    std::size_t outside = 0;
    int worstError = 0;       // the largest distance from the CPU's code
    int boundAtWorst = 0;     // the latitude the bound allowed there, on that side
    int worstExcess = 0;      // the largest distance beyond the bound
    UINT worstX = 0, worstY = 0;
    int worstChannel = 0;
};

template <class Where>
Comparison Compare(const Readback& gpu, const Plane& cpu, const Layout& layout, Where where) {
    Comparison r;
    for (UINT y = 0; y < cpu.height; ++y) {
        for (UINT x = 0; x < cpu.width; ++x) {
            if (!where(x, y)) continue;
            ++r.compared;
            const std::uint8_t* p = gpu.At(x, y);
            bool out = false;
            for (int c = 0; c < 4; ++c) {
                const Code& e = cpu.At(x, y)[c];
                const int v = p[layout.byteOf[c]];
                const int error = std::abs(v - e.nominal);
                const int bound = v >= e.nominal ? e.hi - e.nominal : e.nominal - e.lo;
                const int excess = v < e.lo ? e.lo - v : v > e.hi ? v - e.hi : 0;
                out |= excess > 0;
                if (excess > r.worstExcess || (r.worstExcess == 0 && excess == 0 && error > r.worstError)) {
                    r.worstExcess = excess;
                    r.worstError = error;
                    r.boundAtWorst = bound;
                    r.worstX = x;
                    r.worstY = y;
                    r.worstChannel = c;
                }
            }
            r.outside += out;
        }
    }
    return r;
}

std::string Describe(const Comparison& r) {
    static const char kChannels[] = "RGBA";
    char text[200];
    std::snprintf(text, sizeof text, "%zu of %zu pixels outside the bound; worst %d code%s off at (%u,%u) %c", r.outside, r.compared,
                  r.worstError, r.worstError == 1 ? "" : "s", r.worstX, r.worstY, kChannels[r.worstChannel]);
    return text;
}

std::string Bound(const Comparison& r) {
    char text[160];
    std::snprintf(text, sizeof text, "0 outside (faithful 8-bit stores, propagated: %d codes there)", r.boundAtWorst);
    return text;
}

FrameCheckResult ImageCheck(const char* name, const Comparison& r) {
    return {name, Describe(r), Bound(r), r.compared > 0 && r.outside == 0};
}

// The composite: outside the silhouette the scene plus the CPU's blurred glow by its alpha
// (blending in linear light on an sRGB target); inside it, the scene as the torus left it.
Plane Composite(const Readback& scene, const Plane& glow, const Readback& stencil, const Layout& layout, const Arithmetic& a) {
    Plane out{scene.width, scene.height, std::vector<Texel>(glow.texels.size())};
    for (UINT y = 0; y < scene.height; ++y) {
        for (UINT x = 0; x < scene.width; ++x) {
            const std::uint8_t* s = scene.At(x, y);
            Texel& t = out.At(x, y);
            if (stencil.At(x, y)[3] != 0) {
                for (int c = 0; c < 4; ++c) t[c] = {s[layout.byteOf[c]], s[layout.byteOf[c]], s[layout.byteOf[c]]};
                continue;
            }
            const Texel& g = glow.At(x, y);
            const double alphaLo = a.Decode(3, g[3].lo), alphaHi = a.Decode(3, g[3].hi), alphaNominal = a.Decode(3, g[3].nominal);
            for (int c = 0; c < 3; ++c) {
                const double dst = a.Decode(c, s[layout.byteOf[c]]);
                t[c] = a.Store(c, dst + a.Decode(c, g[c].lo) * alphaLo, dst + a.Decode(c, g[c].hi) * alphaHi,
                               dst + a.Decode(c, g[c].nominal) * alphaNominal);
            }
            // The blend keeps the destination's alpha.
            const std::uint8_t alpha = s[layout.byteOf[3]];
            t[3] = {alpha, alpha, alpha};
        }
    }
    return out;
}

// The overlay's changes between the composite and the finished frame.
void CheckOverlay(const Readback& before, const Readback& after, const Layout& layout, std::vector<FrameCheckResult>& results) {
    std::size_t outsideRows = 0, awayFromMagenta = 0, changed = 0;
    int full[kOverlayRows] = {};
    int left[kOverlayRows] = {INT_MAX, INT_MAX};
    for (UINT y = 0; y < after.height; ++y) {
        for (UINT x = 0; x < after.width; ++x) {
            const std::uint8_t* b = before.At(x, y);
            const std::uint8_t* f = after.At(x, y);
            if (std::memcmp(b, f, 4) == 0) continue;
            ++changed;
            const int row = static_cast<int>(y) / kOverlayRowHeight;
            if (row >= kOverlayRows || static_cast<int>(x) < kOverlayLeft) {
                ++outsideRows;
                continue;
            }
            const int r = layout.byteOf[0], g = layout.byteOf[1], bl = layout.byteOf[2];
            // Blending towards (1, 0, 1): red and blue only rise, green only falls (one code of rounding).
            if (f[r] + 1 < b[r] || f[g] > b[g] + 1 || f[bl] + 1 < b[bl]) ++awayFromMagenta;
            if (f[r] >= 253 && f[g] <= 2 && f[bl] >= 253) ++full[row];
            left[row] = std::min(left[row], static_cast<int>(x));
        }
    }
    char measured[160];
    std::snprintf(measured, sizeof measured, "%zu of %zu changed pixels outside rows 0-%d from x %d", outsideRows, changed,
                  kOverlayRows * kOverlayRowHeight - 1, kOverlayLeft);
    results.push_back({"overlay: where the lines are", measured, "0", changed > 0 && outsideRows == 0});
    for (int row = 0; row < kOverlayRows; ++row) {
        char name[64], limit[96];
        std::snprintf(name, sizeof name, "overlay: line %d position", row + 1);
        if (left[row] == INT_MAX) {
            std::snprintf(measured, sizeof measured, "no pixel changed in rows %d-%d", row * kOverlayRowHeight,
                          (row + 1) * kOverlayRowHeight - 1);
        } else {
            std::snprintf(measured, sizeof measured, "starts at x %d in rows %d-%d", left[row], row * kOverlayRowHeight,
                          (row + 1) * kOverlayRowHeight - 1);
        }
        std::snprintf(limit, sizeof limit, "x %d to %d", kOverlayLeft, kOverlayLeft + kOverlayBearing);
        results.push_back({name, measured, limit, left[row] >= kOverlayLeft && left[row] <= kOverlayLeft + kOverlayBearing});
        std::snprintf(name, sizeof name, "overlay: line %d colour", row + 1);
        std::snprintf(measured, sizeof measured, "%d pixels full magenta (255,0,255 within 2)", full[row]);
        std::snprintf(limit, sizeof limit, "at least %d", kOverlayFullPixels);
        results.push_back({name, measured, limit, full[row] >= kOverlayFullPixels});
    }
    std::snprintf(measured, sizeof measured, "%zu of %zu changed pixels moved away from magenta", awayFromMagenta, changed);
    results.push_back({"overlay: blended towards magenta", measured, "0", changed > 0 && awayFromMagenta == 0});
}

}  // namespace

std::vector<FrameCheckResult> CheckFrame(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime) {
    std::vector<FrameCheckResult> results;
    Captures captures;
    captures.device = pd3dDevice;
    ObserveFrameStages(Capture, &captures);
    OnFrameDraw(pd3dDevice, fTime, fElapsedTime, nullptr);
    ObserveFrameStages(nullptr, nullptr);
    Readback finished, stencil;
    captures.complete &= ReadBackBuffer(pd3dDevice, finished) && Read(pd3dDevice, g_pSceneDepthTexture, stencil);

    const Layout layout = LayoutOf(CurrentBackBufferDesc()->Format);
    if (!captures.complete || !layout.known) {
        results.push_back({"read back", captures.complete ? "a back-buffer format this check does not know" : "a target could not be read back",
                           "every target read", false});
        return results;
    }

    std::size_t marked = 0;
    for (UINT y = 0; y < stencil.height; ++y)
        for (UINT x = 0; x < stencil.width; ++x) marked += stencil.At(x, y)[3] != 0;
    char measured[96];
    std::snprintf(measured, sizeof measured, "%zu pixels marked", marked);
    // The torus covers about a quarter of this frame; one with almost none of it would check next to nothing.
    const std::size_t minimum = static_cast<std::size_t>(stencil.width) * stencil.height / 100;
    results.push_back({"stencil: the torus's silhouette", measured, "at least " + std::to_string(minimum), marked >= minimum});

    const Arithmetic arithmetic(layout.srgb);
    const auto everywhere = [](UINT, UINT) { return true; };
    const Plane source = GlowSource(stencil, arithmetic);
    results.push_back(ImageCheck("glow source: GlowColour where the stencil is set", Compare(captures.source, source, layout, everywhere)));
    const Plane horizontal = Blur(source, true, arithmetic);
    results.push_back(ImageCheck("blur: horizontal", Compare(captures.horizontal, horizontal, layout, everywhere)));
    const Plane blurred = Blur(horizontal, false, arithmetic);
    results.push_back(ImageCheck("blur: vertical (the glow)", Compare(captures.blurred, blurred, layout, everywhere)));

    const Plane composite = Composite(captures.scene, blurred, stencil, layout, arithmetic);
    results.push_back(ImageCheck("composite: glow added where the stencil is 0",
                                 Compare(captures.composite, composite, layout, [&](UINT x, UINT y) { return stencil.At(x, y)[3] == 0; })));
    results.push_back(ImageCheck("composite: the torus untouched where the stencil is set",
                                 Compare(captures.composite, composite, layout, [&](UINT x, UINT y) { return stencil.At(x, y)[3] != 0; })));

    CheckOverlay(captures.composite, finished, layout, results);
    return results;
}

bool OnValidateFrame(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime, void*) {
    const std::vector<FrameCheckResult> results = CheckFrame(pd3dDevice, fTime, fElapsedTime);
    bool all = true;
    for (const FrameCheckResult& r : results) {
        std::printf("validate: %-4s %-56s %s (limit: %s)\n", r.passed ? "pass" : "FAIL", r.name.c_str(), r.measured.c_str(),
                    r.limit.c_str());
        all &= r.passed;
    }
    std::fflush(stdout);
    return all;
}
