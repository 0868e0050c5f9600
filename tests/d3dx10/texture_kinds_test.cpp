// The texture kinds as effects sample them: a cube map on each face, a volume's slices, a slice of
// a 2D array, a 1D array, through Sample, SampleLevel, SampleGrad, SampleCmp, Load and
// GetDimensions, bound through effect variables and drawn to the back buffer, which is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/d3dx10/d3dx10.h"
#include "tests/support/effect_quad.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::CreateTestDevice;
using testing_support::Image;
using testing_support::ReadBack;
using testing_support::TestDevice;

// Draws a rectangle over a small back buffer with effects that read one texture in different ways,
// and compares the centre pixel with a known colour. A test creates a texture and a view, wraps
// HLSL text into an effect with Effect and MakeEffect, and hands both to Draw, which finds the
// variable Tex and the technique T by name. For sliced textures the texels and the expected values
// come from the same colour functions, so a wrong slice, face or mip shows up as a different
// colour. The fixture owns the device and checks its debug reports after the test.
constexpr UINT kSize = 16;

// Returns a null pointer when compilation fails, having recorded the compiler's messages, so
// callers assert on the result before drawing.
com::Ptr<ID3D10Effect> MakeEffect(ID3D10Device* device, const std::string& src) {
    com::Ptr<ID3D10Effect> fx;
    com::Ptr<ID3D10Blob> errors;
    const HRESULT hr = D3DX10CreateEffectFromMemory(src.data(), src.size(), "kinds.fx", nullptr, nullptr, "fx_4_0", 0, 0, device,
                                                    nullptr, nullptr, fx.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(), nullptr);
    // The error blob may be null, in which case an empty string is printed.
    EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    return fx;
}

// One colour per slice (or face): slice s is (40 * s + 10, 255 - 30 * s, 7 * s, 255).
std::array<std::uint8_t, 4> SliceColor(UINT s) {
    // Red steps by 40, far beyond the comparison's tolerance of 2, so neighbouring slices cannot
    // be confused. The values fit a byte up to slice 6, which gives 250; at slice 7 red would be
    // 290 and wrap. Slice 5, the highest used, is (210, 105, 35).
    return {std::uint8_t(40 * s + 10), std::uint8_t(255 - 30 * s), std::uint8_t(7 * s), 255};
}

// Texels of `slices` slices of w x h, each slice one colour.
std::vector<std::uint8_t> SliceTexels(UINT w, UINT h, UINT slices) {
    // Slices are packed with no padding, so slice s starts at byte s * w * h * 4. The cube test
    // computes its face pointers from that.
    std::vector<std::uint8_t> texels;
    for (UINT s = 0; s < slices; ++s) {
        for (UINT i = 0; i < w * h; ++i) {
            const auto c = SliceColor(s);
            texels.insert(texels.end(), c.begin(), c.end());
        }
    }
    return texels;
}

// Gives each test a new device and back buffer, since gtest constructs the fixture anew every
// time, so state bound by one test does not reach the next.
class TextureKinds : public testing::Test {
protected:
    // The debug flag goes with TearDown, which asks the device for its debug reports. The RGBA
    // format makes the bytes read back come in the order of the expected colours.
    TextureKinds() : t(CreateTestDevice(kSize, kSize, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_CREATE_DEVICE_DEBUG)) {}
    // A missing device is a failure here, not a skip, and the fatal assertion keeps the test body
    // from running.
    void SetUp() override { ASSERT_TRUE(t.device); }
    void TearDown() override { testing_support::ExpectNoDebugReports(t.device.Get()); }

    // Draws a full-screen rectangle through technique T of `fx` with `view` bound to variable Tex
    // and returns the centre pixel.
    std::array<int, 4> Draw(ID3D10Effect* fx, ID3D10ShaderResourceView* view) {
        // Clears alpha to 0 as well. All the expected colours have a nonzero alpha, so a draw that
        // produces nothing cannot pass.
        const float black[4] = {0, 0, 0, 0};
        t.device->ClearRenderTargetView(t.backBufferRTV.Get(), black);
        EXPECT_EQ(fx->GetVariableByName("Tex")->AsShaderResource()->SetResource(view), S_OK);
        // The corners are in clip space, from -1 to 1, because the vertex shaders here pass
        // positions through without a transform.
        testing_support::DrawEffectRect(t.device.Get(), fx->GetTechniqueByName("T")->GetPassByIndex(0), -1, -1, 1, 1);
        const Image img = ReadBack(t.device.Get(), t.backBuffer.Get());
        // The slices are one flat colour, so it does not matter which texel of a slice falls under
        // this pixel.
        const std::uint8_t* p = img.At(kSize / 2, kSize / 2);
        // Widened to int so that failures print numbers instead of characters.
        return {p[0], p[1], p[2], p[3]};
    }

    TestDevice t;
};

// Copies both arguments first, because got is usually a call to Draw and would otherwise render
// again for each channel. The tolerance of 2 absorbs rounding between shader floats and 8-bit
// channels. The trailing underscores keep these names apart from those in the arguments.
#define EXPECT_COLOR(got, want)                                  \
    do {                                                         \
        const auto g_ = (got);                                   \
        const auto w_ = (want);                                  \
        for (int c_ = 0; c_ < 4; ++c_) EXPECT_NEAR(g_[c_], w_[c_], 2) << "channel " << c_; \
    } while (0)

// VSIn is the vertex layout that the effects drawn with DrawEffectRect declare: a float3 position
// and a float2 texture coordinate. The vertex-stage case further down repeats it in a shader of
// its own.
const char* const kQuadVs = R"(
struct VSIn { float3 pos : POSITION; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VSOut VS(VSIn i) { VSOut o; o.pos = float4(i.pos, 1); o.uv = i.uv; return o; }
)";

// The order matters: body comes after VSOut, which its PS takes as input, and before the
// technique, which compiles PS by name. The body must therefore define PS, and Tex for Draw to
// bind.
std::string Effect(const std::string& body) {
    return std::string(kQuadVs) + body +
           "technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }\n";
}

TEST_F(TextureKinds, CubeMapIsSampledOnEachFace) {
    constexpr UINT kFace = 4;
    const std::vector<std::uint8_t> texels = SliceTexels(kFace, kFace, 6);
    D3D10_SUBRESOURCE_DATA init[6];
    // A face is 4 * 4 * 4 = 64 bytes, so face 2 starts at byte 128. The row pitch is 16 bytes; the
    // slice pitch stays 0, as it has a meaning for volumes alone.
    for (UINT f = 0; f < 6; ++f) init[f] = {texels.data() + f * kFace * kFace * 4, kFace * 4, 0};
    D3D10_TEXTURE2D_DESC desc{kFace, kFace, 1, 6, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0,
                              D3D10_RESOURCE_MISC_TEXTURECUBE};
    com::Ptr<ID3D10Texture2D> cube;
    ASSERT_EQ(t.device->CreateTexture2D(&desc, init, cube.ReleaseAndGetAddressOf()), S_OK);
    com::Ptr<ID3D10ShaderResourceView> view;
    // No description is given, so the view's kind has to be derived from the texture. The cube
    // flag must turn what is otherwise an array of six slices into a cube view, which the check on
    // ViewDimension confirms.
    ASSERT_EQ(t.device->CreateShaderResourceView(cube.Get(), nullptr, view.ReleaseAndGetAddressOf()), S_OK);
    D3D10_SHADER_RESOURCE_VIEW_DESC vd{};
    view->GetDesc(&vd);
    EXPECT_EQ(vd.ViewDimension, D3D10_SRV_DIMENSION_TEXTURECUBE);

    // Direct3D's faces in order: +X, -X, +Y, -Y, +Z, -Z.
    static constexpr const char* kDirections[6] = {"1, 0, 0", "-1, 0, 0", "0, 1, 0", "0, -1, 0", "0, 0, 1", "0, 0, -1"};
    for (UINT f = 0; f < 6; ++f) {
        SCOPED_TRACE(kDirections[f]);
        // The direction is written into the shader as a constant, so all pixels read the same face
        // and each face needs an effect of its own.
        const std::string src = Effect(std::string("TextureCube Tex; SamplerState S { Filter = MIN_MAG_MIP_POINT; };\n"
                                                   "float4 PS(VSOut i) : SV_Target { return Tex.Sample(S, float3(") +
                                       kDirections[f] + ")); }\n");
        com::Ptr<ID3D10Effect> fx = MakeEffect(t.device.Get(), src);
        ASSERT_TRUE(fx);
        // Face f was filled with colour f, so a swapped axis or sign returns another face's
        // colour.
        EXPECT_COLOR(Draw(fx.Get(), view.Get()), SliceColor(f));
    }
}

// A shadow map as Direct3D 10 makes one: typeless depth storage, written through a D32_FLOAT
// depth view, compared through an R32_FLOAT view with SampleCmp and read with Sample.
TEST_F(TextureKinds, SampleCmpComparesAgainstATypelessDepthTexture) {
    // Typeless storage is what allows two readings of the same bits, as depth and as a float
    // colour; both bind flags are needed because the texture gets a view of each sort.
    D3D10_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R32_TYPELESS, {1, 0}, D3D10_USAGE_DEFAULT,
                              D3D10_BIND_DEPTH_STENCIL | D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture2D> depth;
    ASSERT_EQ(t.device->CreateTexture2D(&desc, nullptr, depth.ReleaseAndGetAddressOf()), S_OK);
    D3D10_DEPTH_STENCIL_VIEW_DESC dd{};
    dd.Format = DXGI_FORMAT_D32_FLOAT;
    dd.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    com::Ptr<ID3D10DepthStencilView> dsv;
    ASSERT_EQ(t.device->CreateDepthStencilView(depth.Get(), &dd, dsv.ReleaseAndGetAddressOf()), S_OK);
    D3D10_SHADER_RESOURCE_VIEW_DESC sd{};
    sd.Format = DXGI_FORMAT_R32_FLOAT;
    sd.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    // Most detailed mip 0, one level.
    sd.Texture2D = {0, 1};
    com::Ptr<ID3D10ShaderResourceView> srv, wrong;
    ASSERT_EQ(t.device->CreateShaderResourceView(depth.Get(), &sd, srv.ReleaseAndGetAddressOf()), S_OK);
    // A typeless texture's views name their format; the depth format is the depth view's only.
    EXPECT_EQ(t.device->CreateShaderResourceView(depth.Get(), nullptr, wrong.ReleaseAndGetAddressOf()), E_INVALIDARG);
    // Reusing sd is harmless: srv has already been created from it, and this change reaches only
    // the attempt that must be refused.
    sd.Format = DXGI_FORMAT_D32_FLOAT;
    EXPECT_EQ(t.device->CreateShaderResourceView(depth.Get(), &sd, wrong.ReleaseAndGetAddressOf()), E_INVALIDARG);
    // The clear takes the view directly, so 0.5 is stored without a depth draw.
    t.device->ClearDepthStencilView(dsv.Get(), D3D10_CLEAR_DEPTH, 0.5f, 0);

    // LESS asks whether the reference is below the stored depth. With 0.5 stored, 0.3 passes and
    // gives 1, while 0.7 fails and gives 0. The plain Sample returns the depth itself in blue.
    com::Ptr<ID3D10Effect> fx = MakeEffect(t.device.Get(), Effect(R"(
Texture2D Tex;
SamplerComparisonState S { Filter = COMPARISON_MIN_MAG_MIP_POINT; ComparisonFunc = LESS; };
SamplerState P { Filter = MIN_MAG_MIP_POINT; };
float4 PS(VSOut i) : SV_Target {
    return float4(Tex.SampleCmp(S, i.uv, 0.3), Tex.SampleCmpLevelZero(S, i.uv, 0.7), Tex.Sample(P, i.uv).r, 1);
}
)"));
    ASSERT_TRUE(fx);
    // Half of 255 is 127.5, which may round either way; the tolerance accepts 127 and 128.
    EXPECT_COLOR(Draw(fx.Get(), srv.Get()), (std::array<int, 4>{255, 0, 128, 255}));
}

// Integer texels come back through Load exactly, whatever sampler the effect declares.
TEST_F(TextureKinds, IntegerTexturesAreLoadedUnfiltered) {
    // Two texels of 2 bytes make a row pitch of 4. Row 0 holds 7 and 300, row 1 holds 65535 and
    // 1234.
    const std::uint16_t texels[4] = {7, 300, 65535, 1234};
    const D3D10_SUBRESOURCE_DATA init{texels, 4, 0};
    D3D10_TEXTURE2D_DESC desc{2, 2, 1, 1, DXGI_FORMAT_R16_UINT, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture2D> texture;
    ASSERT_EQ(t.device->CreateTexture2D(&desc, &init, texture.ReleaseAndGetAddressOf()), S_OK);
    com::Ptr<ID3D10ShaderResourceView> view;
    ASSERT_EQ(t.device->CreateShaderResourceView(texture.Get(), nullptr, view.ReleaseAndGetAddressOf()), S_OK);
    // A 16-bit value does not fit one output channel, so it is split into bytes. Texel (1, 0) is
    // 300, giving 44 in red and 1 in green; texel (0, 1) is 65535, whose high byte 255 goes to
    // blue. Dividing by 255 makes the stored channel equal the integer.
    com::Ptr<ID3D10Effect> fx = MakeEffect(t.device.Get(), Effect(R"(
Texture2D<uint> Tex;
float4 PS(VSOut i) : SV_Target {
    uint a = Tex.Load(int3(1, 0, 0)), b = Tex.Load(int3(0, 1, 0));
    return float4(a % 256, a / 256, b / 256, 255) / 255;
}
)"));
    ASSERT_TRUE(fx);
    EXPECT_COLOR(Draw(fx.Get(), view.Get()), (std::array<int, 4>{300 % 256, 300 / 256, 255, 255}));
}

// Mip m of slice (or depth slice) s: the slice's colour with blue raised by 100 per mip.
std::array<std::uint8_t, 4> MipSliceColor(UINT s, UINT m) {
    auto c = SliceColor(s);
    // Blue is at most 21 for the four slices used, so mip 1 reaches 121 at most and stays within a
    // byte. Red and green still identify the slice.
    c[2] = std::uint8_t(c[2] + 100 * m);
    return c;
}

// Subresources of a texture whose slices (array slices, or a volume's depth slices) are each one
// colour, mip by mip; `volume` puts all slices of a mip in one subresource.
struct KindTexels {
    // Owns the bytes that init points into. The object has to live until the texture is created,
    // and a copy's init would still point at the original's buffers.
    std::vector<std::vector<std::uint8_t>> subs;
    std::vector<D3D10_SUBRESOURCE_DATA> init;
};

// Entries come out in the order Direct3D numbers subresources: for arrays all mips of slice 0,
// then those of slice 1, so slice s at mip m is entry s * mips + m. A volume has one entry per
// mip.
KindTexels MakeTexels(UINT w, UINT h, UINT slices, UINT mips, bool volume) {
    KindTexels k;
    auto fill = [](std::vector<std::uint8_t>& v, UINT texels, std::array<std::uint8_t, 4> c) {
        for (UINT i = 0; i < texels; ++i) v.insert(v.end(), c.begin(), c.end());
    };
    if (volume) {
        for (UINT m = 0; m < mips; ++m) {
            // Each side halves per mip but never falls below 1. Depth shrinks too: a 4 x 4 x 4
            // volume has only two depth slices at mip 1, coloured by their index within that mip.
            const UINT mw = std::max(1u, w >> m), mh = std::max(1u, h >> m), md = std::max(1u, slices >> m);
            auto& v = k.subs.emplace_back();
            for (UINT z = 0; z < md; ++z) fill(v, mw * mh, MipSliceColor(z, m));
            // A volume needs the slice pitch as well, the bytes from one depth slice to the next.
            // The data pointer is filled in at the end.
            k.init.push_back({nullptr, mw * 4, mw * mh * 4});
        }
    } else {
        for (UINT s = 0; s < slices; ++s) {
            for (UINT m = 0; m < mips; ++m) {
                const UINT mw = std::max(1u, w >> m), mh = std::max(1u, h >> m);
                fill(k.subs.emplace_back(), mw * mh, MipSliceColor(s, m));
                k.init.push_back({nullptr, mw * 4, 0});
            }
        }
    }
    // Set last, when the buffers have reached their final size, because growing a vector can move
    // its data and leave an earlier pointer dangling.
    for (std::size_t i = 0; i < k.subs.size(); ++i) k.init[i].pSysMem = k.subs[i].data();
    return k;
}

// One row of the table below: kind selects the view to bind, and shader is wrapped with the point
// sampler and the technique before it is compiled.
struct KindCase {
    const char* name;
    // "array" (4x4, 4 slices, 2 mips), "window" (its slices 1-2), "volume" (4x4x4, 2 mips),
    // "array1d" (4, 3 slices), "line" (4, slice 2's colour)
    const char* kind;
    const char* shader;  // declares Tex and S and defines PS
    std::array<int, 4> expected;
};

// Gives colours computed from bytes the same type as the expected values written out by hand.
std::array<int, 4> Rgba(std::array<std::uint8_t, 4> c) { return {c[0], c[1], c[2], c[3]}; }

TEST_F(TextureKinds, EachKindIsSampledLoadedAndMeasured) {
    // Four slices of two mips make eight entries, matching the 2 and 4 in the description that
    // follows.
    const KindTexels arrayTexels = MakeTexels(4, 4, 4, 2, false);
    D3D10_TEXTURE2D_DESC ad{4, 4, 2, 4, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture2D> array;
    ASSERT_EQ(t.device->CreateTexture2D(&ad, arrayTexels.init.data(), array.ReleaseAndGetAddressOf()), S_OK);
    const KindTexels volumeTexels = MakeTexels(4, 4, 4, 2, true);
    D3D10_TEXTURE3D_DESC vd{4, 4, 4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture3D> volume;
    ASSERT_EQ(t.device->CreateTexture3D(&vd, volumeTexels.init.data(), volume.ReleaseAndGetAddressOf()), S_OK);
    const KindTexels lineTexels = MakeTexels(4, 1, 3, 1, false);
    D3D10_TEXTURE1D_DESC ld{4, 1, 3, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture1D> lines;
    ASSERT_EQ(t.device->CreateTexture1D(&ld, lineTexels.init.data(), lines.ReleaseAndGetAddressOf()), S_OK);

    D3D10_TEXTURE1D_DESC sd{4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture1D> line;
    // With one mip per slice, entry 2 is slice 2, so the plain 1D texture shows that slice's
    // colour and cannot be mistaken for the array's first slice.
    ASSERT_EQ(t.device->CreateTexture1D(&sd, &lineTexels.init[2], line.ReleaseAndGetAddressOf()), S_OK);
    com::Ptr<ID3D10ShaderResourceView> arrayView, windowView, volumeView, lineView, singleLineView;
    ASSERT_EQ(t.device->CreateShaderResourceView(line.Get(), nullptr, singleLineView.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(t.device->CreateShaderResourceView(array.Get(), nullptr, arrayView.ReleaseAndGetAddressOf()), S_OK);
    D3D10_SHADER_RESOURCE_VIEW_DESC window{};
    // An unknown format in a view means the texture's own.
    window.Format = DXGI_FORMAT_UNKNOWN;
    window.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2DARRAY;
    // All mips from 0, and two slices starting at 1. Slice 1 of this view is therefore slice 2 of
    // the texture, and GetDimensions must report two slices, not four.
    window.Texture2DArray = {0, static_cast<UINT>(-1), 1, 2};
    ASSERT_EQ(t.device->CreateShaderResourceView(array.Get(), &window, windowView.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(t.device->CreateShaderResourceView(volume.Get(), nullptr, volumeView.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(t.device->CreateShaderResourceView(lines.Get(), nullptr, lineView.ReleaseAndGetAddressOf()), S_OK);

    // Point filtering and clamping return one texel unmixed, so a result is one slice and one mip,
    // never a blend of two.
    static constexpr const char* kPoint = "SamplerState S { Filter = MIN_MAG_MIP_POINT; AddressU = Clamp; AddressV = Clamp; AddressW = Clamp; };\n";
    // The gradient of 0.5 spans 2 of 4 texels, and log2(2) selects mip 1. In the volume, 2.5 / 4
    // is the centre of slice 2; at mip 1, which is two deep, 0.75 * 2 = 1.5 falls in slice 1.
    // Sizes are multiplied by 40 to be visible as colours: the window's mip 1 is 2 x 2 with 2
    // slices and 2 levels, so 80 throughout, while the volume's side of 4 gives 160.
    const KindCase cases[] = {
        {"array slice", "array", "Texture2DArray Tex; float4 PS(VSOut i) : SV_Target { return Tex.Sample(S, float3(i.uv, 2)); }",
         Rgba(MipSliceColor(2, 0))},
        {"array slice and level", "array",
         "Texture2DArray Tex; float4 PS(VSOut i) : SV_Target { return Tex.SampleLevel(S, float3(i.uv, 3), 1); }", Rgba(MipSliceColor(3, 1))},
        {"array gradient", "array",
         "Texture2DArray Tex; float4 PS(VSOut i) : SV_Target { return Tex.SampleGrad(S, float3(i.uv, 1), float2(0.5, 0), float2(0, 0.5)); }",
         Rgba(MipSliceColor(1, 1))},
        {"array load", "array", "Texture2DArray Tex; float4 PS(VSOut i) : SV_Target { return Tex.Load(int4(1, 1, 3, 1)); }",
         Rgba(MipSliceColor(3, 1))},
        {"slice of a narrower view", "window", "Texture2DArray Tex; float4 PS(VSOut i) : SV_Target { return Tex.Sample(S, float3(i.uv, 1)); }",
         Rgba(MipSliceColor(2, 0))},
        {"array dimensions", "window",
         "Texture2DArray Tex; float4 PS(VSOut i) : SV_Target { uint w, h, n, l; Tex.GetDimensions(1, w, h, n, l); return float4(w, h, n, l) * 40 / 255; }",
         {80, 80, 80, 80}},
        {"volume slice", "volume",
         "Texture3D Tex; float4 PS(VSOut i) : SV_Target { return Tex.Sample(S, float3(i.uv, 2.5 / 4)); }", Rgba(MipSliceColor(2, 0))},
        {"volume level", "volume",
         "Texture3D Tex; float4 PS(VSOut i) : SV_Target { return Tex.SampleLevel(S, float3(i.uv, 0.75), 1); }", Rgba(MipSliceColor(1, 1))},
        {"volume load", "volume", "Texture3D Tex; float4 PS(VSOut i) : SV_Target { return Tex.Load(int4(2, 1, 3, 0)); }",
         Rgba(MipSliceColor(3, 0))},
        {"volume dimensions", "volume",
         "Texture3D Tex; float4 PS(VSOut i) : SV_Target { uint w, h, d, l; Tex.GetDimensions(0, w, h, d, l); return float4(w, h, d, l) * 40 / 255; }",
         {160, 160, 160, 80}},
        {"1D array slice", "array1d", "Texture1DArray Tex; float4 PS(VSOut i) : SV_Target { return Tex.Sample(S, float2(i.uv.x, 1)); }",
         Rgba(MipSliceColor(1, 0))},
        {"1D texture", "line", "Texture1D Tex; float4 PS(VSOut i) : SV_Target { return Tex.Sample(S, i.uv.x); }", Rgba(MipSliceColor(2, 0))},
        {"1D dimensions", "line",
         "Texture1D Tex; float4 PS(VSOut i) : SV_Target { uint w, l; Tex.GetDimensions(0, w, l); return float4(w, l, 0, 1) * 40 / 255; }",
         {160, 40, 0, 40}},
        {"1D array load", "array1d", "Texture1DArray Tex; float4 PS(VSOut i) : SV_Target { return Tex.Load(int3(3, 2, 0)); }",
         Rgba(MipSliceColor(2, 0))},
    };
    // The vertex stage samples through VSSetShaderResources: a volume's slice 1 at level 0.
    {
        SCOPED_TRACE("vertex stage");
        // Depth 0.375 * 4 = 1.5 is the middle of slice 1. The level is explicit because a vertex
        // shader has no screen derivatives to choose one from. All vertices read the same point,
        // so interpolation leaves the colour unchanged.
        com::Ptr<ID3D10Effect> fx = MakeEffect(t.device.Get(), std::string(kPoint) + R"(
Texture3D Tex;
struct VSIn { float3 pos : POSITION; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : SV_Position; float4 color : COLOR0; };
VSOut VS(VSIn i) { VSOut o; o.pos = float4(i.pos, 1); o.color = Tex.SampleLevel(S, float3(0.5, 0.5, 0.375), 0); return o; }
float4 PS(VSOut i) : SV_Target { return i.color; }
technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS())); SetPixelShader(CompileShader(ps_4_0, PS())); } }
)");
        ASSERT_TRUE(fx);
        EXPECT_COLOR(Draw(fx.Get(), volumeView.Get()), Rgba(MipSliceColor(1, 0)));
    }
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::string makes the comparisons below compare text instead of pointers.
        const std::string kind = c.kind;
        // The last branch is the fallback: "array1d" reaches it, and so would a misspelt kind.
        ID3D10ShaderResourceView* view = kind == "array"    ? arrayView.Get()
                                         : kind == "window" ? windowView.Get()
                                         : kind == "volume" ? volumeView.Get()
                                         : kind == "line"   ? singleLineView.Get()
                                                            : lineView.Get();
        com::Ptr<ID3D10Effect> fx = MakeEffect(t.device.Get(), Effect(std::string(kPoint) + c.shader + "\n"));
        // A shader that fails to compile ends the test here, while a wrong colour is recorded and
        // the remaining cases still run.
        ASSERT_TRUE(fx);
        EXPECT_COLOR(Draw(fx.Get(), view), c.expected);
    }
}

}  // namespace
