// Whole frames of the program, run in-process through the real framework on the offscreen
// driver, read back and checked pixel by pixel against the stencil the torus left; the stage
// views of the same frames against the targets they show.
#include "render/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d10/gl_debug.h"
#include "platform/framework/framework_testing.h"
#include "platform/framework/window_messages.h"
#include "platform/win/message_box.h"
#include "platform/win/environment.h"
#include "render/blur_kernel.h"
#include "render/glow_blur.h"
#include "render/scene_resources.h"
#include "render/swap_chain_targets.h"
#include "platform/d3d10/stage_view.h"
#include "tests/support/program_harness.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::Image;
using testing_support::ReadBack;

// Runs the program until it quits after `frames` frames of constant frame time; the framework
// stays up (its teardown is ShutdownFramework) so the test can read what the last frame left.
int RunProgram(const std::vector<std::string>& switches) {
    std::vector<std::string> args{"glowapp"};
    args.insert(args.end(), switches.begin(), switches.end());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    SetProcessCommandLine(static_cast<int>(argv.size()), argv.data());
    std::wstring none;
    const int exitCode = wWinMain(nullptr, nullptr, none.data(), 1);
    if (CurrentDevice() != nullptr) testing_support::ExpectTestRenderer();
    return exitCode;
}

// The stencil of the program's depth-stencil buffer, one byte a pixel.
std::vector<std::uint8_t> ReadStencil(ID3D10Device* device) {
    const Image depth = ReadBack(device, g_pSceneDepthTexture);
    std::vector<std::uint8_t> stencil(static_cast<size_t>(depth.width) * depth.height);
    for (UINT y = 0; y < depth.height; ++y)
        for (UINT x = 0; x < depth.width; ++x) stencil[y * depth.width + x] = depth.At(x, y)[3];
    return stencil;
}

// What the swap chain's back buffer holds now.
Image ReadBackBuffer() {
    com::Ptr<ID3D10Texture2D> backBuffer;
    CurrentSwapChain()->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    return ReadBack(CurrentDevice(), backBuffer.Get());
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override { m_glErrors = d3d10::GlErrorCount(); }
    void TearDown() override {
        framework::testing::ResetFramework();
        EXPECT_EQ(d3d10::GlErrorCount(), m_glErrors) << "GL reported errors (debug builds count them)";
    }

private:
    std::uint64_t m_glErrors = 0;
};

bool IsClearColour(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 255; }

TEST_F(Frame, GlowLiesOutsideTheSilhouetteOnlyAndFadesToTheClearColour) {
    ASSERT_EQ(RunProgram({"-quitafterframe:30", "-constantframetime:0.0333", "-nostats"}), 0);
    ID3D10Device* device = CurrentDevice();
    ASSERT_NE(device, nullptr);
    const Image frame = ReadBackBuffer();
    const std::vector<std::uint8_t> stencil = ReadStencil(device);
    ASSERT_EQ(frame.width, 800u);
    ASSERT_EQ(frame.height, 600u);
    testing_support::WritePng(frame, "frame_test_last_frame.png");

    auto stencilAt = [&](int x, int y) { return stencil[static_cast<size_t>(y) * frame.width + x]; };
    // Distance (Chebyshev, up to `reach`) from a pixel to the nearest torus pixel.
    auto nearTorus = [&](int x, int y, int reach) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int sx = x + dx, sy = y + dy;
                if (sx >= 0 && sy >= 0 && sx < static_cast<int>(frame.width) && sy < static_cast<int>(frame.height) &&
                    stencilAt(sx, sy) > 0)
                    return true;
            }
        return false;
    };

    int torusPixels = 0, glowing = 0, edge = 0, far = 0, farClear = 0;
    for (int y = 0; y < static_cast<int>(frame.height); y += 3) {
        for (int x = 0; x < static_cast<int>(frame.width); x += 3) {
            const std::uint8_t* p = frame.At(x, y);
            if (stencilAt(x, y) > 0) {
                ++torusPixels;
                continue;
            }
            if (nearTorus(x, y, 2)) {
                ++edge;
                if (p[0] > 40) ++glowing;  // the warm glow adds red over the blue clear colour
            } else if (!nearTorus(x, y, 15)) {
                ++far;
                if (IsClearColour(p)) ++farClear;
            }
        }
    }
    EXPECT_GT(torusPixels, 2000);
    EXPECT_GT(edge, 100);
    EXPECT_EQ(glowing, edge) << "pixels just outside the silhouette must glow";
    EXPECT_GT(far, 1000);
    EXPECT_EQ(farClear, far) << "beyond the blur's reach the frame is the clear colour";
}

// Each stage view against what the frame left in the device: the glow source has no copy of its
// own after the blur overwrote it, but it covers exactly the stencil-marked pixels; the
// horizontal blur stays in the blur target, the blurred glow in the glow target.
TEST_F(Frame, StageViewsShowWhatEachPassReadAndTheStencilAsGrey) {
    constexpr UINT kCaptionRows = 18;  // the caption's band at the top is not compared
    for (UINT view = 1; view <= 4; ++view) {
        SCOPED_TRACE("view " + std::to_string(view));
        ASSERT_EQ(RunProgram({"-quitafterframe:20", "-constantframetime:0.0333", "-nostats", "-view:" + std::to_string(view)}), 0);
        {  // every reference below goes before the framework's teardown counts the device's
            ID3D10Device* device = CurrentDevice();
            ASSERT_NE(device, nullptr);
            com::Ptr<IGlowFrameInspection> inspection;
            ASSERT_EQ(device->QueryInterface(IGlowFrameInspection::kIid, reinterpret_cast<void**>(inspection.ReleaseAndGetAddressOf())), S_OK);
            EXPECT_EQ(inspection->GetStageViewCount(), 5u) << "the frame, three images and the stencil";
            // The blur's two directions are one pass reading one variable: their order tells them apart.
            static const char* const kCaptions[] = {
                "View 1 of 4: FullScreenBlur/P0 \xc2\xb7 txDiffuse (1st of 2)",
                "View 2 of 4: FullScreenBlur/P0 \xc2\xb7 txDiffuse (2nd of 2)",
                "View 3 of 4: RenderOutlined/P1 \xc2\xb7 txDiffuse",
                "View 4 of 4: Stencil",
            };
            EXPECT_STREQ(framework::testing::StageViewCaption(), kCaptions[view - 1]);
            const Image shown = ReadBackBuffer();
            const std::vector<std::uint8_t> stencil = ReadStencil(device);
            const Image blur = ReadBack(device, g_pBlurTexture);
            const Image glow = ReadBack(device, g_pGlowTexture);

            int wrong = 0, marked = 0;
            for (UINT y = kCaptionRows; y < shown.height; ++y) {
                for (UINT x = 0; x < shown.width; ++x) {
                    const std::uint8_t* p = shown.At(x, y);
                    const std::uint8_t s = stencil[static_cast<size_t>(y) * shown.width + x];
                    marked += s > 0;
                    bool right = false;
                    switch (view) {
                        case 1: right = (s == 0) == IsClearColour(p); break;
                        case 2: right = std::memcmp(p, blur.At(x, y), 3) == 0; break;
                        case 3: right = std::memcmp(p, glow.At(x, y), 3) == 0; break;
                        default: {
                            const std::uint8_t grey = d3d10::StencilGrey(s);
                            right = p[0] == grey && p[1] == grey && p[2] == grey;
                        }
                    }
                    wrong += !right;
                }
            }
            EXPECT_GT(marked, 10000);
            EXPECT_EQ(wrong, 0);
        }
        framework::testing::ResetFramework();
    }
}

// A view past the frame's last is said in the overlay below the two statistics lines, which stay
// readable, and once on stderr with the views there are.
TEST_F(Frame, AViewTheFrameLacksIsSaidBelowTheStatisticsAndOnceOnStderr) {
    ::testing::internal::CaptureStderr();
    const int exitCode = RunProgram({"-quitafterframe:5", "-constantframetime:0.0333", "-nostats", "-view:5"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(exitCode, 0);
    EXPECT_STREQ(framework::testing::StageViewCaption(), "View 5 is not in this frame");
    const std::string told = "command line: -view:5: View 5 is not in this frame (it has views 1 to 4)\n";
    const std::size_t at = err.find(told);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(told, at + 1), std::string::npos) << "told more than once:\n" << err;
    const Image shown = ReadBackBuffer();
    int yellowAbove = 0, yellowBelow = 0;  // the caption's colour, in rows the statistics use and below
    for (UINT y = 0; y < 60; ++y) {
        for (UINT x = 0; x < 300; ++x) {
            const std::uint8_t* p = shown.At(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] < 80) (y < 30 ? yellowAbove : yellowBelow)++;
        }
    }
    EXPECT_EQ(yellowAbove, 0) << "over the statistics lines";
    EXPECT_GT(yellowBelow, 40) << "no caption";
    framework::testing::ResetFramework();
}

// The pause key's mark: "paused" in the caption's yellow below the statistics lines while the time
// stands still, and gone, with nothing else of it left, when the time runs again.
TEST_F(Frame, ThePauseKeyWritesPausedBelowTheStatisticsWhileTheTimeStandsStill) {
    ASSERT_TRUE(testing_support::StartProgram({"glowapp", "-nostats"}, 200, 100));
    auto yellowIn = [](UINT top, UINT bottom) {
        const Image shown = ReadBackBuffer();
        int n = 0;
        for (UINT y = top; y < bottom; ++y) {
            for (UINT x = 0; x < 80; ++x) {
                const std::uint8_t* p = shown.At(x, y);
                n += p[0] > 200 && p[1] > 200 && p[2] < 80;
            }
        }
        return n;
    };
    ASSERT_EQ(framework::testing::RunFrames(2), 2);
    EXPECT_EQ(yellowIn(0, 60), 0) << "a mark while the time runs";
    framework::testing::SendKey(VK_PAUSE);
    ASSERT_EQ(framework::testing::RunFrames(2), 2);
    ASSERT_TRUE(framework::testing::TimePaused());
    EXPECT_EQ(yellowIn(0, 30), 0) << "over the statistics lines";
    EXPECT_GT(yellowIn(30, 48), 30) << "no mark while paused";
    framework::testing::SendKey(VK_PAUSE);
    ASSERT_EQ(framework::testing::RunFrames(2), 2);
    EXPECT_FALSE(framework::testing::TimePaused());
    EXPECT_EQ(yellowIn(0, 60), 0) << "the mark outlived the pause";
}

// V steps through the views and from the last one back to the frame.
TEST_F(Frame, TheVKeyCyclesThroughTheViews) {
    ASSERT_TRUE(testing_support::StartProgram({"glowapp"}, 96, 64));
    com::Ptr<IGlowFrameInspection> inspection;
    ASSERT_EQ(CurrentDevice()->QueryInterface(IGlowFrameInspection::kIid, reinterpret_cast<void**>(inspection.ReleaseAndGetAddressOf())), S_OK);
    std::vector<UINT> seen;
    for (int press = 0; press < 6; ++press) {
        framework::testing::SendKey('V');
        ASSERT_EQ(framework::testing::RunFrames(2), 2);
        seen.push_back(inspection->GetStageView());
    }
    EXPECT_EQ(seen, (std::vector<UINT>{1, 2, 3, 4, 0, 1}));
}

TEST_F(Frame, TheGlowLeavesEveryTorusPixelAsTheScenePassDrewIt) {
    ASSERT_EQ(RunProgram({"-quitafterframe:30", "-constantframetime:0.0333", "-nostats"}), 0);
    ID3D10Device* device = CurrentDevice();
    ASSERT_NE(device, nullptr);
    const Image frame = ReadBackBuffer();
    const std::vector<std::uint8_t> stencil = ReadStencil(device);

    // The torus alone, drawn the way the frame draws it into freshly cleared targets: what the
    // frame shows on the pixels the stencil marked must be exactly this.
    ID3D10RenderTargetView* targets[2] = {nullptr, g_pGlowRTV};
    device->OMGetRenderTargets(1, &targets[0], nullptr);
    ASSERT_NE(targets[0], nullptr);
    const FLOAT clear[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    device->ClearRenderTargetView(targets[0], clear);
    device->ClearDepthStencilView(g_pSceneDSV, D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);
    device->OMSetDepthStencilState(g_pMarkStencilState, 0);
    device->OMSetRenderTargets(2, targets, g_pSceneDSV);
    device->IASetInputLayout(g_pSceneLayout);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    g_pSceneTextureVar->SetResource(g_pSeafloorView);
    g_pOutlinedTech->GetPassByIndex(0)->Apply(0);
    g_pTorusMesh->DrawSubset(0);
    device->OMSetRenderTargets(1, &targets[0], g_pSceneDSV);
    device->OMSetDepthStencilState(nullptr, 0);
    targets[0]->Release();
    const Image torusAlone = ReadBackBuffer();
    EXPECT_EQ(ReadStencil(device), stencil) << "the redraw must mark the same pixels";

    int torus = 0, changed = 0;
    for (size_t i = 0; i < stencil.size(); ++i) {
        if (stencil[i] == 0) continue;
        ++torus;
        if (std::memcmp(frame.data.data() + i * 4, torusAlone.data.data() + i * 4, 3) != 0) ++changed;
    }
    EXPECT_GT(torus, 10000);
    EXPECT_EQ(changed, 0) << "the glow reached pixels of the torus";
}

TEST_F(Frame, TheGlowOnlyAddsAndReachesAsFarAsTheKernel) {
    ASSERT_EQ(RunProgram({"-quitafterframe:30", "-constantframetime:0.0333", "-nostats"}), 0);
    const Image frame = ReadBackBuffer();
    const std::vector<std::uint8_t> stencil = ReadStencil(CurrentDevice());
    ASSERT_EQ(frame.width, 800u);

    // Adding over the blue clear colour can only raise red and green: blue stays at 255 on every
    // pixel outside the torus.
    int outside = 0, blueLowered = 0;
    for (size_t i = 0; i < stencil.size(); ++i) {
        if (stencil[i] != 0) continue;
        ++outside;
        if (frame.data[i * 4 + 2] != 255) ++blueLowered;
    }
    EXPECT_GT(outside, 100000);
    EXPECT_EQ(blueLowered, 0) << "the composite replaced the frame instead of adding to it";

    // Along the middle row, out from the torus's outer edge: 7 taps each side, two back-buffer
    // pixels apart (the kernel steps by 1 / half the size), so the glow reaches 14 pixels out.
    const UINT y = 300;
    UINT edge = 0;
    while (edge < frame.width && stencil[y * frame.width + edge] == 0) ++edge;
    ASSERT_GT(edge, 40u) << "no torus on the middle row";
    EXPECT_GT(frame.At(edge - 3, y)[0], 60) << "a strong glow just outside the edge";
    for (UINT d = 2; d <= 12; ++d) {
        EXPECT_LE(frame.At(edge - d, y)[0], frame.At(edge - d + 1, y)[0]) << d << " px out: the glow fades outwards";
        EXPECT_GT(frame.At(edge - d, y)[0], 0) << d << " px out: still within the kernel's reach";
    }
    for (UINT d = 15; d <= 30; ++d) {
        EXPECT_TRUE(IsClearColour(frame.At(edge - d, y))) << d << " px out: beyond the kernel's reach";
    }
}

// The frame's arithmetic on 8-bit targets: the back buffer and both glow targets are sRGB, so
// colour is decoded when read and encoded when written; alpha is stored as it is.
double SrgbToLinear(std::uint8_t v) {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[v];
}
std::uint8_t LinearToSrgb(double l) {
    l = std::clamp(l, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055)));
}
std::uint8_t ToUnorm(double v) { return static_cast<std::uint8_t>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); }

// Red, green and alpha of a glow target, one byte each a pixel.
struct GlowPlanes {
    UINT width = 0, height = 0;
    std::vector<std::uint8_t> r, g, a;
};

// One blur direction as the program means it: 15 point-sampled taps two pixels apart (the kernel
// steps by 1 / half the size), clamped at the edges, weighted by the published kernel.
GlowPlanes BlurModel(const GlowPlanes& in, int dx, int dy, const D3DXVECTOR4* weights) {
    GlowPlanes out = in;
    const int w = static_cast<int>(in.width), h = static_cast<int>(in.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double r = 0, g = 0, a = 0;
            for (int k = 0; k < static_cast<int>(BLUR_SAMPLE_COUNT); ++k) {
                const int sx = std::clamp(x + 2 * (k - 7) * dx, 0, w - 1), sy = std::clamp(y + 2 * (k - 7) * dy, 0, h - 1);
                const size_t i = static_cast<size_t>(sy) * in.width + sx;
                r += weights[k].x * SrgbToLinear(in.r[i]);
                g += weights[k].x * SrgbToLinear(in.g[i]);
                a += weights[k].x * (in.a[i] / 255.0);
            }
            const size_t o = static_cast<size_t>(y) * in.width + x;
            out.r[o] = LinearToSrgb(r);
            out.g[o] = LinearToSrgb(g);
            out.a[o] = ToUnorm(a);
        }
    return out;
}

TEST_F(Frame, TheGlowIsTheKernelAppliedToTheSilhouette) {
    ASSERT_EQ(RunProgram({"-quitafterframe:30", "-constantframetime:0.0333", "-nostats"}), 0);
    const Image frame = ReadBackBuffer();
    const std::vector<std::uint8_t> stencil = ReadStencil(CurrentDevice());

    // The glow source is the glow colour (1, 0.62, 0.22) at alpha 1 on exactly the pixels the
    // stencil marks; the composite adds the blurred colour by the blurred alpha over the clear
    // colour, whose red and green are 0.
    GlowPlanes source{frame.width, frame.height, {}, {}, {}};
    for (std::uint8_t mark : stencil) {
        source.r.push_back(mark ? LinearToSrgb(1.0) : 0);
        source.g.push_back(mark ? LinearToSrgb(0.62) : 0);
        source.a.push_back(mark ? 255 : 0);
    }
    D3DXVECTOR4 offsets[BLUR_SAMPLE_COUNT], weights[BLUR_SAMPLE_COUNT];
    BuildBlurKernel(400, offsets, weights, 3.0f, 1.25f);
    const GlowPlanes glow = BlurModel(BlurModel(source, 1, 0, weights), 0, 1, weights);

    int compared = 0, glowing = 0, wrong = 0;
    for (size_t i = 0; i < stencil.size(); ++i) {
        if (stencil[i] != 0) continue;
        ++compared;
        const double alpha = glow.a[i] / 255.0;
        const int red = LinearToSrgb(SrgbToLinear(glow.r[i]) * alpha);
        const int green = LinearToSrgb(SrgbToLinear(glow.g[i]) * alpha);
        if (red > 0) ++glowing;
        const std::uint8_t* p = frame.data.data() + i * 4;
        if (std::abs(p[0] - red) > 2 || std::abs(p[1] - green) > 2) {
            if (wrong++ < 5) {
                ADD_FAILURE() << "at " << i % frame.width << "," << i / frame.width << ": red " << int(p[0]) << " green "
                              << int(p[1]) << ", the kernel gives " << red << " and " << green;
            }
        }
    }
    EXPECT_GT(glowing, 5000);
    EXPECT_EQ(wrong, 0) << "of " << compared << " pixels outside the torus";
}

TEST_F(Frame, TheHoleOfTheTorusGlows) {
    // At the start the torus faces the camera and its hole is in the middle of the frame.
    ASSERT_EQ(RunProgram({"-quitafterframe:1", "-constantframetime:0.0333", "-nostats"}), 0);
    const Image frame = ReadBackBuffer();
    const std::vector<std::uint8_t> stencil = ReadStencil(CurrentDevice());
    const UINT cx = 400, cy = 300;
    ASSERT_EQ(stencil[cy * 800 + cx], 0) << "the centre should be the hole";
    // Walk out from the centre in four directions to the torus's inner edge: the hole's pixels
    // just inside it glow.
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
        int x = cx, y = cy;
        while (stencil[static_cast<size_t>(y) * 800 + x] == 0) {
            x += step[0];
            y += step[1];
            ASSERT_TRUE(x > 0 && y > 0 && x < 799 && y < 599) << "no torus around the centre";
        }
        const std::uint8_t* inside = frame.At(x - 3 * step[0], y - 3 * step[1]);
        EXPECT_GT(inside[0], 60) << "no glow in the hole at " << x << "," << y;
    }
}

// The rows and columns of a region that hold anything but the clear colour.
struct InkBox {
    int top = -1, left = -1, bottom = -1, right = -1;
};
InkBox FindInk(const Image& image, UINT top, UINT bottom, UINT left, UINT right) {
    InkBox box;
    for (UINT y = top; y < bottom; ++y)
        for (UINT x = left; x < right; ++x) {
            if (IsClearColour(image.At(x, y))) continue;
            const int ix = static_cast<int>(x), iy = static_cast<int>(y);
            if (box.top < 0) box.top = iy;
            box.bottom = iy;
            if (box.left < 0 || ix < box.left) box.left = ix;
            if (ix > box.right) box.right = ix;
        }
    return box;
}

TEST_F(Frame, OverlayLinesAreMagentaFifteenPixelsApart) {
    ASSERT_EQ(RunProgram({"-quitafterframe:2", "-constantframetime:0.0333"}), 0);
    const Image frame = ReadBackBuffer();

    // Count opaque magenta glyph pixels per text row band.
    auto magentaIn = [&](UINT top, UINT bottom, UINT left, UINT right) {
        int n = 0;
        for (UINT y = top; y < bottom; ++y)
            for (UINT x = left; x < right; ++x) {
                const std::uint8_t* p = frame.At(x, y);
                if (p[0] > 230 && p[1] < 30 && p[2] > 230) ++n;
            }
        return n;
    };
    EXPECT_GT(magentaIn(0, 15, 2, 400), 60) << "line 1 at (2, 0)";
    EXPECT_GT(magentaIn(15, 30, 2, 400), 30) << "line 2 at (2, 15)";
    EXPECT_EQ(magentaIn(0, 30, 0, 2), 0) << "nothing left of x = 2";
    EXPECT_EQ(magentaIn(32, 600, 0, 800), 0) << "two lines only";

    // Where each line's first glyph puts ink when drawn alone at (2, 0): line 1 must put it
    // exactly there and line 2 exactly 15 rows lower.
    ID3D10Device* device = CurrentDevice();
    ID3D10RenderTargetView* rtv = nullptr;
    device->OMGetRenderTargets(1, &rtv, nullptr);
    ASSERT_NE(rtv, nullptr);
    auto inkOfFirstGlyph = [&](const WCHAR* line) {
        const WCHAR glyph[2] = {line[0], 0};
        const FLOAT clear[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        device->ClearRenderTargetView(rtv, clear);
        g_pOverlayText->BeginTextBatch();
        g_pOverlayText->SetTextInsertion(2, 0);
        g_pOverlayText->SetTextColour(1.0f, 0.0f, 1.0f, 1.0f);
        g_pOverlayText->DrawTextRow(glyph);
        g_pOverlayText->EndTextBatch();
        return FindInk(ReadBackBuffer(), 0, 40, 0, 40);
    };
    const InkBox first = inkOfFirstGlyph(FrameStatsText(VsyncDisabled()));
    const InkBox second = inkOfFirstGlyph(DeviceStatsText());
    rtv->Release();
    ASSERT_GE(first.top, 0);
    ASSERT_GE(second.top, 0);

    const InkBox line1 = FindInk(frame, 0, static_cast<UINT>(first.bottom) + 1, 0, static_cast<UINT>(first.right) + 1);
    EXPECT_EQ(line1.top, first.top) << "line 1 starts at y = 0";
    EXPECT_EQ(line1.left, first.left) << "line 1 starts at x = 2";
    const InkBox line2 = FindInk(frame, static_cast<UINT>(first.bottom) + 1, 40, 0, static_cast<UINT>(second.right) + 1);
    EXPECT_EQ(line2.top, second.top + 15) << "line 2 starts 15 rows below line 1";
    EXPECT_EQ(line2.left, second.left) << "line 2 starts at x = 2";
}

TEST_F(Frame, TheFrameGivesBackTheDepthStencilStateAndTargetItFound) {
    ASSERT_EQ(RunProgram({"-quitafterframe:1", "-constantframetime:0.0333", "-nostats"}), 0);
    ID3D10Device* device = CurrentDevice();
    const auto references = [](IUnknown* object) {
        object->AddRef();
        return object->Release();
    };
    // A state of the caller's own, unlike any of the program's.
    const D3D10_DEPTH_STENCIL_DESC desc{TRUE, D3D10_DEPTH_WRITE_MASK_ZERO, D3D10_COMPARISON_GREATER_EQUAL, TRUE, 0x3F, 0x0F,
                                        {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_ZERO, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_LESS},
                                        {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS}};
    com::Ptr<ID3D10DepthStencilState> mine;
    ASSERT_EQ(device->CreateDepthStencilState(&desc, mine.ReleaseAndGetAddressOf()), S_OK);
    device->OMSetDepthStencilState(mine.Get(), 7);
    ID3D10RenderTargetView* target = nullptr;
    device->OMGetRenderTargets(1, &target, nullptr);
    ASSERT_NE(target, nullptr);
    const ULONG stateReferences = references(mine.Get());
    const ULONG targetReferences = references(target);

    OnFrameDraw(device, 0.0, 0.0f, nullptr);

    ID3D10DepthStencilState* boundState = nullptr;
    UINT stencilRef = 0;
    device->OMGetDepthStencilState(&boundState, &stencilRef);
    EXPECT_EQ(boundState, mine.Get());
    EXPECT_EQ(stencilRef, 7u);
    if (boundState) boundState->Release();
    ID3D10RenderTargetView* boundTarget = nullptr;
    device->OMGetRenderTargets(1, &boundTarget, nullptr);
    EXPECT_EQ(boundTarget, target);
    if (boundTarget) boundTarget->Release();
    EXPECT_EQ(references(mine.Get()), stateReferences) << "the frame kept a reference to the state it saved";
    EXPECT_EQ(references(target), targetReferences) << "the frame kept a reference to the target it saved";
    target->Release();
    device->OMSetDepthStencilState(nullptr, 0);
}

TEST_F(Frame, BlurRestoresTheViewportAndEmptiesThePixelShaderSlots) {
    ASSERT_EQ(RunProgram({"-quitafterframe:1", "-nostats"}), 0);
    ID3D10Device* device = CurrentDevice();
    const D3D10_VIEWPORT odd{3, 5, 17, 11, 0.25f, 0.75f};
    device->RSSetViewports(1, &odd);
    ID3D10ShaderResourceView* glow[2] = {g_pSeafloorView, g_pSeafloorView};
    device->PSSetShaderResources(0, 2, glow);

    RenderGlowBlur(device);

    UINT count = 1;
    D3D10_VIEWPORT vp{};
    device->RSGetViewports(&count, &vp);
    EXPECT_EQ(vp.TopLeftX, 3);
    EXPECT_EQ(vp.TopLeftY, 5);
    EXPECT_EQ(vp.Width, 17u);
    EXPECT_EQ(vp.Height, 11u);
    EXPECT_EQ(vp.MinDepth, 0.25f);
    EXPECT_EQ(vp.MaxDepth, 0.75f);
    ID3D10ShaderResourceView* slots[4] = {};
    device->PSGetShaderResources(0, 4, slots);
    for (ID3D10ShaderResourceView* s : slots) {
        EXPECT_EQ(s, nullptr);
        if (s) s->Release();
    }
}

// The program's frames (scene, glow, statistics text) on a debug device: nothing they do is
// misuse the device would report.
TEST_F(Frame, TheFramesOnADebugDeviceReportNoMisuse) {
    setenv("GLOWAPP_D3D10_DEBUG", "1", 1);
    win::ReadEnvironment();
    const int exitCode = RunProgram({"-quitafterframe:3", "-constantframetime:0.0333"});
    unsetenv("GLOWAPP_D3D10_DEBUG");
    win::ReadEnvironment();
    ASSERT_EQ(exitCode, 0);
    ASSERT_NE(CurrentDevice(), nullptr);
    testing_support::ExpectNoDebugReports(CurrentDevice());
}

TEST_F(Frame, AOnePixelBackBufferRendersWithoutError) {
    EXPECT_EQ(RunProgram({"-quitafterframe:3", "-width:1", "-height:1"}), 0);
    EXPECT_EQ(CurrentBackBufferDesc()->Width, 1u);
}

}  // namespace
