// The text helper with the real font and sprite on an offscreen device: where rows land, their
// colour, blending and alpha, the blend state around EndTextBatch, and the font-less failure.
// Also the GUI resource manager's hold on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/framework/framework.h"
#include "tests/support/test_device.h"

namespace {

ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

class TextHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_device.device) GTEST_SKIP() << "no device";
        ASSERT_EQ(D3DX10CreateFontW(Device(), 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", m_font.ReleaseAndGetAddressOf()),
                  S_OK);
        ASSERT_EQ(D3DX10CreateSprite(Device(), 512, m_sprite.ReleaseAndGetAddressOf()), S_OK);
    }
    ID3D10Device* Device() { return m_device.device.Get(); }

    void Clear() {
        const FLOAT green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        Device()->ClearRenderTargetView(m_device.backBufferRTV.Get(), green);
    }

    // The overlay's sequence: two magenta rows from (2, 0).
    void DrawTwoRows(TextHelper& text, const WCHAR* first, const WCHAR* second) {
        text.BeginTextBatch();
        text.SetTextInsertion(2, 0);
        text.SetTextColour(1.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(text.DrawTextRow(first), S_OK);
        EXPECT_EQ(text.DrawTextRow(second), S_OK);
        text.EndTextBatch();
    }

    // Made in place: TestDevice's move leaves the moved-from copy owning the window too.
    testing_support::TestDevice m_device = testing_support::CreateTestDevice(96, 64);
    com::Ptr<ID3DX10Font> m_font;
    com::Ptr<ID3DX10Sprite> m_sprite;
};

struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    void Add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
};

TEST_F(TextHelperTest, RowsLandFromTheTopLeftFifteenPixelsApartInMagenta) {
    TextHelper text(nullptr, nullptr, m_font.Get(), m_sprite.Get(), 15);
    Clear();
    DrawTwoRows(text, L"HWH", L"HWH");
    const auto image = testing_support::ReadBack(Device(), m_device.backBuffer.Get());
    ASSERT_EQ(image.width, 96u);
    if (const char* png = std::getenv("GLOWAPP_TEXT_PNG")) testing_support::WritePng(image, png);

    Ink opaque, covered, quads;
    int blended = 0;
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.At(x, y);
            // Magenta over green by the glyph's coverage: red and blue rise together as green falls.
            ASSERT_EQ(p[2], p[0]) << x << "," << y;
            ASSERT_NEAR(p[1], 255 - p[0], 1) << x << "," << y;
            if (p[0] == 255) opaque.Add(int(x), int(y));
            if (p[0] > 0) covered.Add(int(x), int(y));
            if (p[0] > 0 && p[0] < 255) ++blended;
            if (p[0] > 0) {
                EXPECT_EQ(p[3], 0) << "alpha under a glyph: " << x << "," << y;
            }
            if (p[3] == 0) quads.Add(int(x), int(y));
        }
    }
    // Bold capitals of a 15-pixel cell: the first glyph's stem starts just right of x = 2 and the
    // caps reach from a few rows below the top down to the baseline, about 12 rows in.
    ASSERT_GE(opaque.right, 0) << "no opaque magenta pixel";
    EXPECT_GE(opaque.left, 2);
    EXPECT_LE(opaque.left, 4);
    EXPECT_GE(opaque.top, 1);
    EXPECT_LE(opaque.top, 5);
    EXPECT_GT(blended, 0) << "glyph edges are blended with the background";
    // The second row is the first one moved 15 pixels down.
    EXPECT_EQ(covered.bottom - 15, [&] {
        Ink firstRow;
        for (UINT y = 0; y < 15; ++y)
            for (UINT x = 0; x < image.width; ++x)
                if (image.At(x, y)[0] > 0) firstRow.Add(int(x), int(y));
        return firstRow.bottom;
    }());
    for (UINT y = 0; y < 15; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            ASSERT_EQ(image.At(x, y)[0], image.At(x, y + 15)[0]) << x << "," << y;
        }
    }
    // Alpha 0 covers the glyph quads only: below the rows and right of the text it stays 1.
    EXPECT_LE(quads.bottom, 30);
    EXPECT_EQ(image.At(90, 60)[3], 255);
    EXPECT_EQ(image.At(2, 40)[3], 255);
}

TEST_F(TextHelperTest, EndTextBatchRestoresTheBoundBlendStateOrLeavesItsOwn) {
    TextHelper text(nullptr, nullptr, m_font.Get(), m_sprite.Get(), 15);
    // Nothing bound: the helper's state stays, and it is the alpha blend the rows need.
    Device()->OMSetBlendState(nullptr, nullptr, 0xffffffffu);
    DrawTwoRows(text, L"A", L"B");
    com::Ptr<ID3D10BlendState> bound;
    FLOAT factor[4] = {1, 1, 1, 1};
    UINT mask = 0;
    Device()->OMGetBlendState(bound.ReleaseAndGetAddressOf(), factor, &mask);
    ASSERT_TRUE(bound);
    D3D10_BLEND_DESC desc{};
    bound->GetDesc(&desc);
    EXPECT_FALSE(desc.AlphaToCoverageEnable);
    EXPECT_TRUE(desc.BlendEnable[0]);
    for (int i = 1; i < 8; ++i) EXPECT_FALSE(desc.BlendEnable[i]) << i;
    EXPECT_EQ(desc.SrcBlend, D3D10_BLEND_SRC_ALPHA);
    EXPECT_EQ(desc.DestBlend, D3D10_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(desc.BlendOp, D3D10_BLEND_OP_ADD);
    EXPECT_EQ(desc.SrcBlendAlpha, D3D10_BLEND_ZERO);
    EXPECT_EQ(desc.DestBlendAlpha, D3D10_BLEND_ZERO);
    EXPECT_EQ(desc.BlendOpAlpha, D3D10_BLEND_OP_ADD);
    EXPECT_EQ(desc.RenderTargetWriteMask[0], 0x0F);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(desc.RenderTargetWriteMask[i], 0) << i;
    EXPECT_EQ(factor[0], 0.0f);
    EXPECT_EQ(mask, 0xffffffffu);

    // A state of the caller's, with its factor and mask, comes back after the batch.
    D3D10_BLEND_DESC other{};
    other.SrcBlend = other.SrcBlendAlpha = D3D10_BLEND_ONE;
    other.DestBlend = other.DestBlendAlpha = D3D10_BLEND_ZERO;
    other.BlendOp = other.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    other.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_RED;
    com::Ptr<ID3D10BlendState> mine;
    ASSERT_EQ(Device()->CreateBlendState(&other, mine.ReleaseAndGetAddressOf()), S_OK);
    const FLOAT myFactor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Device()->OMSetBlendState(mine.Get(), myFactor, 0x0000ffffu);
    DrawTwoRows(text, L"A", L"B");
    Device()->OMGetBlendState(bound.ReleaseAndGetAddressOf(), factor, &mask);
    EXPECT_EQ(bound.Get(), mine.Get());
    EXPECT_EQ(factor[1], 0.5f);
    EXPECT_EQ(mask, 0x0000ffffu);
}

TEST_F(TextHelperTest, AFailedRowLeavesTheInsertionPointAndNoFontIsInvalid) {
    TextHelper noFont(nullptr, nullptr, nullptr, m_sprite.Get(), 15);
    Clear();
    noFont.BeginTextBatch();
    EXPECT_EQ(noFont.DrawTextRow(L"nothing"), E_INVALIDARG);
    noFont.EndTextBatch();
    const auto image = testing_support::ReadBack(Device(), m_device.backBuffer.Get());
    for (const std::uint8_t v : image.data) ASSERT_NE(v, 128);  // untouched clear colour: 0 or 255 only
    EXPECT_EQ(std::count(image.data.begin(), image.data.end(), std::uint8_t(255)), 96 * 64 * 2);

    // An empty row draws nothing yet still moves down a line: the second row sits at y = 15.
    TextHelper text(nullptr, nullptr, m_font.Get(), m_sprite.Get(), 15);
    Clear();
    DrawTwoRows(text, L"", L"H");
    const auto rows = testing_support::ReadBack(Device(), m_device.backBuffer.Get());
    int top = 1 << 20;
    for (UINT y = 0; y < rows.height; ++y)
        for (UINT x = 0; x < rows.width; ++x)
            if (rows.At(x, y)[0] > 0) top = std::min(top, int(y));
    EXPECT_GE(top, 15);
    EXPECT_LE(top, 20);
}

TEST_F(TextHelperTest, DestructionReleasesItsBlendState) {
    const ULONG before = RefCount(Device());
    {
        TextHelper text(nullptr, nullptr, m_font.Get(), m_sprite.Get(), 15);
        EXPECT_EQ(RefCount(Device()), before + 1);  // the blend state, a device child
    }
    EXPECT_EQ(RefCount(Device()), before);
}

TEST_F(TextHelperTest, GuiResourcesHoldTheDeviceOnlyWhileAttached) {
    GuiResourceManager gui;
    const ULONG before = RefCount(Device());
    ASSERT_EQ(gui.AttachDevice(Device()), S_OK);
    EXPECT_GT(RefCount(Device()), before);
    const DXGI_SURFACE_DESC backBuffer{96, 64, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}};
    EXPECT_EQ(gui.AttachSwapChain(Device(), &backBuffer), S_OK);
    EXPECT_EQ(gui.AttachSwapChain(Device(), nullptr), E_INVALIDARG);
    gui.DetachSwapChain();
    gui.DetachSwapChain();
    gui.DetachDevice();
    EXPECT_EQ(RefCount(Device()), before);
    gui.DetachDevice();  // twice is harmless
    EXPECT_EQ(RefCount(Device()), before);
    EXPECT_EQ(gui.AttachDevice(nullptr), E_INVALIDARG);
    // Attaching again (a new device) does not keep the old objects.
    ASSERT_EQ(gui.AttachDevice(Device()), S_OK);
    ASSERT_EQ(gui.AttachDevice(Device()), S_OK);
    gui.DetachDevice();
    EXPECT_EQ(RefCount(Device()), before);
}

}  // namespace
