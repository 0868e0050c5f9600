// The D3DX10 font on an offscreen device: face lookup and metrics, line heights, measuring, the
// immediate path without a sprite, a frame of text that allocates nothing once its glyphs are
// cached, and the failure when no face exists at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <new>

#include "platform/d3dx10/d3dx10.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/test_device.h"

namespace {

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_device.device) GTEST_SKIP() << "no device";
    }
    ID3D10Device* Device() { return m_device.device.Get(); }
    HRESULT MakeFont(INT height, UINT weight, LPCWSTR face, ID3DX10Font** font) {
        return D3DX10CreateFontW(Device(), height, 0, weight, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face, font);
    }
    void Clear() {
        const FLOAT black[4] = {0, 0, 0, 1};
        Device()->ClearRenderTargetView(m_device.backBufferRTV.Get(), black);
    }
    // Made in place: TestDevice's move leaves the moved-from copy owning the window too.
    testing_support::TestDevice m_device = testing_support::CreateTestDevice(128, 64);
};

TEST_F(FontTest, KeepsItsDescriptionAndMeasuresLinesByTheCellHeight) {
    com::Ptr<ID3DX10Font> font;
    ASSERT_EQ(MakeFont(15, FW_BOLD, L"Arial", font.ReleaseAndGetAddressOf()), S_OK);
    D3DX10_FONT_DESCW desc{};
    ASSERT_EQ(font->GetDescW(&desc), S_OK);
    EXPECT_EQ(desc.Height, 15);
    EXPECT_EQ(desc.Weight, FW_BOLD);
    EXPECT_STREQ(desc.FaceName, L"Arial");
    com::Ptr<ID3D10Device> device;
    font->GetDevice(device.ReleaseAndGetAddressOf());
    EXPECT_EQ(device.Get(), Device());

    struct Case {
        const WCHAR* text;
        INT count;
        INT height;
    } cases[] = {{L"Halvenmere", -1, 15}, {L"two\nlines", -1, 30}, {L"two\nlines", 3, 15}, {L"a\n\nb", -1, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        RECT rc{10, 20, 0, 0};
        EXPECT_EQ(font->DrawTextW(nullptr, c.text, c.count, &rc, DT_CALCRECT, {1, 1, 1, 1}), c.height);
        EXPECT_EQ(rc.left, 10);
        EXPECT_EQ(rc.top, 20);
        EXPECT_EQ(rc.bottom, 20 + c.height);
        EXPECT_GT(rc.right, 10);
    }
    // Widths grow with the text and bold is wider than regular.
    com::Ptr<ID3DX10Font> regular;
    ASSERT_EQ(MakeFont(15, FW_NORMAL, L"Arial", regular.ReleaseAndGetAddressOf()), S_OK);
    RECT bold{0, 0, 0, 0}, normal{0, 0, 0, 0}, shorter{0, 0, 0, 0};
    font->DrawTextW(nullptr, L"rrrrtttt", -1, &bold, DT_CALCRECT, {1, 1, 1, 1});
    regular->DrawTextW(nullptr, L"rrrrtttt", -1, &normal, DT_CALCRECT, {1, 1, 1, 1});
    font->DrawTextW(nullptr, L"rrtt", -1, &shorter, DT_CALCRECT, {1, 1, 1, 1});
    EXPECT_GT(bold.right, normal.right);
    EXPECT_GT(bold.right, shorter.right);
    EXPECT_GE(shorter.right, 12);  // bold r and t of a 15-pixel cell are over 3 pixels each
}

TEST_F(FontTest, WithoutASpriteDrawsAtOnceInViewportPixelsAndKeepsTheBlendState) {
    com::Ptr<ID3DX10Font> font;
    ASSERT_EQ(MakeFont(15, FW_BOLD, L"Arial", font.ReleaseAndGetAddressOf()), S_OK);
    Clear();
    D3D10_BLEND_DESC other{};
    other.SrcBlend = other.SrcBlendAlpha = D3D10_BLEND_ONE;
    other.DestBlend = other.DestBlendAlpha = D3D10_BLEND_ZERO;
    other.BlendOp = other.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    other.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    com::Ptr<ID3D10BlendState> mine;
    ASSERT_EQ(Device()->CreateBlendState(&other, mine.ReleaseAndGetAddressOf()), S_OK);
    Device()->OMSetBlendState(mine.Get(), nullptr, 0xffffffffu);

    RECT rc{40, 30, 0, 0};
    EXPECT_EQ(font->DrawTextW(nullptr, L"III", -1, &rc, DT_NOCLIP, {1, 1, 0, 1}), 15);
    const auto image = testing_support::ReadBack(Device(), m_device.backBuffer.Get());
    int left = 1 << 20, top = 1 << 20, bottom = -1, opaque = 0;
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.At(x, y);
            if (p[0] == 0) continue;
            left = std::min(left, int(x)), top = std::min(top, int(y)), bottom = std::max(bottom, int(y));
            opaque += p[0] == 255 && p[1] == 255 && p[2] == 0;
        }
    }
    EXPECT_GT(opaque, 0);
    EXPECT_GE(left, 40);
    EXPECT_LE(left, 43);
    EXPECT_GE(top, 30);
    EXPECT_LE(bottom, 45);
    com::Ptr<ID3D10BlendState> bound;
    Device()->OMGetBlendState(bound.ReleaseAndGetAddressOf(), nullptr, nullptr);
    EXPECT_EQ(bound.Get(), mine.Get());
}

TEST_F(FontTest, AFrameOfCachedTextAllocatesNothing) {
    com::Ptr<ID3DX10Font> font;
    com::Ptr<ID3DX10Sprite> sprite;
    ASSERT_EQ(MakeFont(15, FW_BOLD, L"Arial", font.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(D3DX10CreateSprite(Device(), 512, sprite.ReleaseAndGetAddressOf()), S_OK);
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterLH(&projection, 0, 128, 0, 64, 0.1f, 10.0f);
    sprite->SetProjectionTransform(&projection);
    const WCHAR* lines[2] = {L"D3D10 1234.50 fps Vsync off (800x600), R8G8B8A8_UNORM_SRGB (MS1, Q0)", L"WARP"};
    auto frame = [&] {
        sprite->Begin(D3DX10_SPRITE_SORT_TEXTURE);
        for (int i = 0; i < 2; ++i) {
            RECT rc{2, 15 * i, 0, 0};
            font->DrawTextW(sprite.Get(), lines[i], -1, &rc, DT_NOCLIP, {1, 0, 1, 1});
        }
        sprite->End();
    };
    {
        testing_support::AllocationCounter live;  // the counting allocator is the one in use
        void* volatile p = ::operator new(16);  // a new-expression pair could be elided
        ::operator delete(p);
        ASSERT_EQ(live.Allocations(), 1u);
    }
    frame();  // rasterises the glyphs and warms up the pipeline
    frame();
    sprite->Begin(D3DX10_SPRITE_SORT_TEXTURE);
    {
        testing_support::AllocationCounter counter;
        for (int i = 0; i < 3; ++i) {
            RECT rc{2, 0, 0, 0};
            EXPECT_EQ(font->DrawTextW(sprite.Get(), lines[0], -1, &rc, DT_NOCLIP, {1, 0, 1, 1}), 15);
        }
        EXPECT_EQ(counter.Allocations(), 0u) << "DrawTextW of cached glyphs";
    }
    sprite->End();
    {
        testing_support::AllocationCounter counter;
        frame();
        EXPECT_EQ(counter.Allocations(), 0u) << "a whole frame of text: Begin, two rows, End";
    }
    // A new character is the one thing that may allocate (its glyph goes into the cache).
    sprite->Begin(0);
    RECT rc{2, 30, 0, 0};
    EXPECT_EQ(font->DrawTextW(sprite.Get(), L"\u00e9", -1, &rc, DT_NOCLIP, {1, 1, 1, 1}), 15);
    sprite->End();
}

TEST_F(FontTest, NoFaceAtAllFailsWithAMessage) {
    // fontconfig reads its configuration once per process, so the empty one is tried in a fresh
    // process: the death-test machinery re-runs this test alone there.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string config = "/tmp/glowapp-empty-fonts.conf";
            std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
            setenv("FONTCONFIG_FILE", config.c_str(), 1);
            setenv("FONTCONFIG_PATH", "/nonexistent", 1);
            ID3DX10Font* font = reinterpret_cast<ID3DX10Font*>(1);
            const HRESULT hr = MakeFont(15, FW_BOLD, L"Arial", &font);
            std::exit(hr == D3DX10_ERR_CANNOT_CREATE_FONT && font == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "no font face matches \"Arial\"");
}

}  // namespace
