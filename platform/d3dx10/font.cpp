// ID3DX10Font on FreeType and fontconfig: the face is found by name (fontconfig substitutes a
// metric-compatible family, so "Arial" finds Liberation Sans), sized so ascent + descent fill the
// requested cell height, and each character is rasterised once into an atlas page (R8G8B8A8,
// white with coverage in alpha). DrawTextW queues one sprite per visible glyph at whole-pixel pen
// positions; per call it only looks glyphs up, so a frame's text allocates nothing once its
// characters are cached.
// Left out: kerning, word breaking, alignment flags (DT_CENTER/RIGHT/VCENTER/BOTTOM), clipping to
// the rectangle, mip levels of the atlas; Width, MipLevels, CharSet, precision, Quality and pitch
// are accepted and ignored (glyphs are always anti-aliased, at the face's own width).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3dx10/d3dx10.h"
#include "platform/d3dx10/font_face.h"
#include "platform/d3dx10/text_blend.h"
#include "platform/win/text.h"

namespace d3dx10 {

// Finds a scalable face, turns characters into glyph bitmaps stored in atlas textures, and draws
// or measures text from them. D3DX10CreateFontW fills a description and runs Font::Init, which
// must open and size the face and add a first page before glyphs can be looked up. DrawTextW and
// both preload methods meet in Lookup; on a miss it goes through Rasterise, Place and, when a page
// is full, AddPage. Glyph tables and atlas pages only grow while the font lives, so a cached glyph
// keeps its place.
bool FindFontFace(const std::string& family, bool bold, bool italic, std::string* path, int* index) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch: the first applies the configured aliases,
    // the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* file = nullptr;
    // The string belongs to match, so it is copied into *path before match is destroyed.
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (found) {
        *path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace d3dx10

namespace {

constexpr UINT kAtlasSize = 256;
constexpr UINT kSpriteChunk = 64;  // glyphs handed to the sprite per call
constexpr UINT kFastGlyphs = 256;  // characters below this are looked up without hashing

// Metrics and atlas position of one character. A loaded glyph with zero width or height still
// moves the pen but queues no sprite.
struct Glyph {
    bool loaded = false;
    int left = 0;     // bitmap offset from the pen position, pixels
    int top = 0;      // bitmap rows above the baseline
    int width = 0;
    int height = 0;
    int advance = 0;  // whole pixels
    UINT page = 0;
    UINT x = 0;  // bitmap position in the atlas page
    UINT y = 0;
};

struct Page {
    com::Ptr<ID3D10Texture2D> texture;
    com::Ptr<ID3D10ShaderResourceView> view;
};

// One face at one size. m_fast serves characters below kFastGlyphs by index, m_slow serves the
// rest by hash; both hold glyphs whose page field indexes m_pages.
class Font final : public com::Object<ID3DX10Font> {
public:
    ~Font() override {
        // The face goes before the library that created it. Either handle is null when Init
        // stopped early.
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }

    HRESULT Init(ID3D10Device* device, const D3DX10_FONT_DESCW& desc) {
        m_device = device;
        m_desc = desc;
        const std::string name = win::ToUtf8(desc.FaceName);
        std::string path;
        int index = 0;
        if (!d3dx10::FindFontFace(name, desc.Weight >= 600, desc.Italic != FALSE, &path, &index)) {
            std::fprintf(stderr, "D3DX10CreateFontW: no font face matches \"%s\"\n", name.c_str());
            return D3DX10_ERR_CANNOT_CREATE_FONT;
        }
        if (FT_Init_FreeType(&m_library) != 0) {
            std::fprintf(stderr, "D3DX10CreateFontW: FreeType does not start\n");
            return D3DX10_ERR_CANNOT_CREATE_FONT;
        }
        if (FT_New_Face(m_library, path.c_str(), index, &m_face) != 0 || !FT_IS_SCALABLE(m_face)) {
            std::fprintf(stderr, "D3DX10CreateFontW: cannot open a scalable face from %s for \"%s\"\n", path.c_str(),
                         name.c_str());
            return D3DX10_ERR_CANNOT_CREATE_FONT;
        }
        // A positive height is the cell (ascent + descent); a negative one the em size, as in GDI.
        const double extent = double(m_face->ascender - m_face->descender);
        const double upem = double(m_face->units_per_EM);
        // Example with ascender 1854, descender -434 and 2048 units per em: extent is 2288, so
        // Height 32 gives 32 * 2048 / 2288 = 28.64 pixels per em. Height -20 gives 20 directly,
        // and 0 falls back to 16.
        const double ppem = desc.Height > 0 ? desc.Height * upem / extent : (desc.Height < 0 ? -desc.Height : 16.0);
        // FreeType takes the size in 1/64 units; at 72 dpi a point equals a pixel, so 28.64
        // becomes 1833.
        if (FT_Set_Char_Size(m_face, 0, FT_F26Dot6(std::lround(ppem * 64.0)), 72, 72) != 0) {
            std::fprintf(stderr, "D3DX10CreateFontW: cannot size \"%s\" to %d pixels\n", name.c_str(), desc.Height);
            return D3DX10_ERR_CANNOT_CREATE_FONT;
        }
        // With the numbers above, 1854 * 28.64 / 2048 rounds to an ascent of 26. A positive Height
        // is used as the line height unchanged; -20 gives 2288 * 20 / 2048, rounded to 22.
        m_ascent = int(std::lround(m_face->ascender * ppem / upem));
        m_lineHeight = desc.Height > 0 ? desc.Height : int(std::lround(extent * ppem / upem));
        // Sized once and before any Lookup, which hands out pointers into this vector.
        m_fast.resize(kFastGlyphs);
        // The first atlas page and the printable ASCII glyphs are made here, so the device objects
        // the font holds are all there from creation and a first frame of plain text rasterises
        // nothing.
        if (!AddPage()) return E_OUTOFMEMORY;
        // Needs the page just added, since Place puts glyphs on the last page.
        PreloadCharacters(0x20, 0x7e);
        return S_OK;
    }

    HRESULT GetDevice(ID3D10Device** ppDevice) override {
        if (ppDevice == nullptr) return E_POINTER;
        m_device.CopyTo(ppDevice);
        return S_OK;
    }

    HRESULT GetDescW(D3DX10_FONT_DESCW* pDesc) override {
        if (pDesc == nullptr) return E_POINTER;
        *pDesc = m_desc;
        return S_OK;
    }

    HRESULT PreloadCharacters(UINT First, UINT Last) override {
        // The second test and the break both guard against wrap-around: after 0xffffffff, ++c
        // would be 0, which still passes when First is 0. First greater than Last loads nothing.
        for (UINT c = First; c <= Last && c >= First; ++c) {
            if (Lookup(static_cast<char32_t>(c)) == nullptr) return E_FAIL;
            if (c == 0xffffffffu) break;
        }
        return S_OK;
    }

    HRESULT PreloadTextW(LPCWSTR pString, INT Count) override {
        if (pString == nullptr) return E_INVALIDARG;
        // Any negative Count means zero-terminated; otherwise exactly Count characters are read,
        // zeros included.
        for (INT i = 0; Count < 0 ? pString[i] != 0 : i < Count; ++i) {
            if (Lookup(static_cast<char32_t>(pString[i])) == nullptr) return E_FAIL;
        }
        return S_OK;
    }

    // Walks the string once, moving a pen from glyph to glyph; drawing and measuring share the
    // loop, so both give the same layout. Returns the text height, or 0 for missing arguments or
    // when the internal sprite cannot start. An empty string still counts as one line.
    INT DrawTextW(ID3DX10Sprite* pSprite, LPCWSTR pString, INT Count, LPRECT pRect, UINT Format,
                  D3DXCOLOR Color) override {
        if (pString == nullptr || pRect == nullptr) return 0;
        const bool measureOnly = (Format & DT_CALCRECT) != 0;
        ID3DX10Sprite* sprite = pSprite;
        if (sprite == nullptr && !measureOnly) {
            if (FAILED(BeginInternalSprite())) return 0;
            sprite = m_internalSprite.Get();
        }

        D3DX10_SPRITE batch[kSpriteChunk];
        UINT queued = 0;
        int penX = pRect->left;
        // The rectangle's top is the top of the first line; glyphs are placed from the baseline,
        // m_ascent pixels lower.
        int baseline = pRect->top + m_ascent;
        int lines = 1;
        int widest = 0;
        for (INT i = 0; Count < 0 ? pString[i] != 0 : i < Count; ++i) {
            const wchar_t c = pString[i];
            if (c == L'\n' && !(Format & DT_SINGLELINE)) {
                widest = std::max(widest, penX - int(pRect->left));
                penX = pRect->left;
                baseline += m_lineHeight;
                ++lines;
                continue;
            }
            if (c == L'\r') continue;
            const Glyph* g = Lookup(static_cast<char32_t>(c));
            if (g == nullptr) continue;
            if (!measureOnly && g->width > 0 && g->height > 0) {
                D3DX10_SPRITE& s = batch[queued++];
                const float inv = 1.0f / float(kAtlasSize);
                // The scale sets the quad's size in pixels and _41/_42 its position. With the pen
                // at 100, left 2, baseline 50 and top 12, the translation is (102, 38).
                D3DXMatrixScaling(&s.matWorld, float(g->width), float(g->height), 1.0f);
                s.matWorld._41 = float(penX + g->left);
                s.matWorld._42 = float(baseline - g->top);
                s.matWorld._43 = 0.5f;  // inside the text helper's near/far range (0.1 .. 10)
                s.TexCoord = {float(g->x) * inv, float(g->y) * inv};
                s.TexSize = {float(g->width) * inv, float(g->height) * inv};
                s.ColorModulate = Color;
                // The raw pointer stays good if a later Lookup adds a page: m_pages may move its
                // elements, but it goes on holding the view.
                s.pTexture = m_pages[g->page].view.Get();
                s.TextureIndex = 0;
                if (queued == kSpriteChunk) {
                    sprite->DrawSpritesBuffered(batch, queued);
                    queued = 0;
                }
            }
            // Applied when measuring too, and for glyphs without pixels, such as a space.
            penX += g->advance;
        }
        if (queued) sprite->DrawSpritesBuffered(batch, queued);
        if (pSprite == nullptr && !measureOnly) EndInternalSprite();
        // The last line has no newline to record it, so its width is taken here.
        widest = std::max(widest, penX - int(pRect->left));
        const int height = lines * m_lineHeight;
        if (measureOnly) {
            pRect->right = pRect->left + widest;
            pRect->bottom = pRect->top + height;
        }
        return height;
    }

private:
    // Returned pointers outlast later calls: m_fast keeps its size after Init, and unordered_map
    // does not move its elements when it rehashes.
    const Glyph* Lookup(char32_t c) {
        Glyph* slot = c < kFastGlyphs ? &m_fast[c] : nullptr;
        if (slot == nullptr) {
            auto it = m_slow.find(c);
            if (it != m_slow.end()) return &it->second;
        } else if (slot->loaded) {
            return slot;
        }
        // A character that cannot be drawn is remembered as an empty glyph, so it costs nothing
        // on later frames.
        Glyph g;
        // Rasterise may have filled part of g before failing, so a fresh glyph replaces it: loaded
        // set, all else zero.
        if (!Rasterise(c, &g)) g = Glyph{true};
        if (slot != nullptr) {
            *slot = g;
            return slot;
        }
        return &m_slow.emplace(c, g).first->second;
    }

    // Copies from the face's glyph slot, which the next FT_Load_Char overwrites, so the upload
    // happens before returning. False means the character could not be loaded or placed.
    bool Rasterise(char32_t c, Glyph* g) {
        if (FT_Load_Char(m_face, c, FT_LOAD_RENDER) != 0) return false;
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        g->loaded = true;
        g->left = slot->bitmap_left;
        g->top = slot->bitmap_top;
        g->width = int(bitmap.width);
        g->height = int(bitmap.rows);
        // The advance is in 1/64 pixels, and adding 32 rounds to nearest: 600 gives 632 >> 6 = 9,
        // 608 gives 640 >> 6 = 10.
        g->advance = int((slot->advance.x + 32) >> 6);
        if (g->width == 0 || g->height == 0) return true;
        // The 2 is one texel of gap on each side, so 254 is the largest size Place can fit on an
        // empty page.
        if (g->width + 2 > int(kAtlasSize) || g->height + 2 > int(kAtlasSize)) {
            g->width = g->height = 0;  // larger than a page: advances but draws nothing
            return true;
        }
        if (!Place(UINT(g->width), UINT(g->height), &g->page, &g->x, &g->y)) return false;

        m_upload.resize(std::size_t(g->width) * g->height * 4);
        for (int y = 0; y < g->height; ++y) {
            const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
            for (int x = 0; x < g->width; ++x) {
                unsigned char coverage = 0;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    coverage = row[x];
                } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // One bit per pixel, leftmost in the highest bit: x = 10 tests 0x20 in the
                    // row's byte 1.
                    coverage = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                }
                std::uint8_t* o = &m_upload[(std::size_t(y) * g->width + x) * 4];
                o[0] = o[1] = o[2] = 255;
                o[3] = coverage;
            }
        }
        const D3D10_BOX box{g->x, g->y, 0, g->x + UINT(g->width), g->y + UINT(g->height), 1};
        m_device->UpdateSubresource(m_pages[g->page].texture.Get(), 0, &box, m_upload.data(), UINT(g->width) * 4, 0);
        return true;
    }

    // Shelf packing with a one-texel gap, so filtering never reaches a neighbour.
    bool Place(UINT w, UINT h, UINT* page, UINT* x, UINT* y) {
        // With the shelf at x 200, a glyph 60 wide needs 200 + 60 + 1 = 261 texels and starts a
        // new shelf. A shelf of height 20 at y 1 puts the next at y 22.
        if (m_shelfX + w + 1 > kAtlasSize) {
            m_shelfX = 1;
            m_shelfY += m_shelfHeight + 1;
            m_shelfHeight = 0;
        }
        // Tested after the shelf change, because m_shelfY may just have grown. Earlier pages are
        // never returned to, so their leftover room stays empty.
        if (m_shelfY + h + 1 > kAtlasSize) {
            if (!AddPage()) return false;
            m_shelfX = 1;
            m_shelfY = 1;
            m_shelfHeight = 0;
        }
        *page = UINT(m_pages.size() - 1);
        *x = m_shelfX;
        *y = m_shelfY;
        m_shelfX += w + 1;
        m_shelfHeight = std::max(m_shelfHeight, h);
        return true;
    }

    bool AddPage() {
        const std::vector<std::uint8_t> clear(std::size_t(kAtlasSize) * kAtlasSize * 4, 0);
        const D3D10_TEXTURE2D_DESC desc{kAtlasSize, kAtlasSize, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                                        D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0, 0};
        const D3D10_SUBRESOURCE_DATA init{clear.data(), kAtlasSize * 4, kAtlasSize * kAtlasSize * 4};
        Page p;
        HRESULT hr = m_device->CreateTexture2D(&desc, &init, p.texture.ReleaseAndGetAddressOf());
        SetDebugObjectName(p.texture.Get(), "Font glyph atlas");
        if (SUCCEEDED(hr)) hr = m_device->CreateShaderResourceView(p.texture.Get(), nullptr, p.view.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            std::fprintf(stderr, "ID3DX10Font: cannot create a glyph atlas page (0x%08x)\n", static_cast<unsigned>(hr));
            return false;
        }
        // Added only when both objects exist, so every entry in m_pages can be drawn from.
        m_pages.push_back(std::move(p));
        return true;
    }

    // Without a caller's sprite the text is drawn at once, in pixels of the current viewport and
    // blended by its alpha, leaving the device's blend state as it was.
    HRESULT BeginInternalSprite() {
        HRESULT hr = S_OK;
        if (!m_internalSprite) {
            hr = D3DX10CreateSprite(m_device.Get(), kSpriteChunk * 4, m_internalSprite.ReleaseAndGetAddressOf());
            if (FAILED(hr)) return hr;
            const D3D10_BLEND_DESC blend = d3dx10::TextBlendDesc();
            if (FAILED(hr = m_device->CreateBlendState(&blend, m_blend.ReleaseAndGetAddressOf()))) return hr;
        }
        D3D10_VIEWPORT vp{};
        UINT count = 1;
        m_device->RSGetViewports(&count, &vp);
        D3DXMATRIX projection;
        D3DXMatrixOrthoOffCenterLH(&projection, float(vp.TopLeftX), float(vp.TopLeftX + INT(vp.Width)),
                                   float(vp.TopLeftY), float(vp.TopLeftY + INT(vp.Height)), 0.1f, 10.0f);
        m_internalSprite->SetProjectionTransform(&projection);
        m_device->OMGetBlendState(m_savedBlend.ReleaseAndGetAddressOf(), m_savedFactor, &m_savedMask);
        static const FLOAT kZero[4] = {0, 0, 0, 0};
        m_device->OMSetBlendState(m_blend.Get(), kZero, 0xffffffffu);
        return m_internalSprite->Begin(D3DX10_SPRITE_SORT_TEXTURE);
    }

    void EndInternalSprite() {
        // Begun with a sort flag, the sprite may hold quads until End, so the text blend must
        // still be set here.
        m_internalSprite->End();
        m_device->OMSetBlendState(m_savedBlend.Get(), m_savedFactor, m_savedMask);
        // Drops the reference, so the font does not keep the caller's blend state alive.
        m_savedBlend = nullptr;
    }

    com::Ptr<ID3D10Device> m_device;
    D3DX10_FONT_DESCW m_desc{};
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    int m_ascent = 0;
    int m_lineHeight = 0;
    std::vector<Glyph> m_fast;
    std::unordered_map<char32_t, Glyph> m_slow;
    std::vector<Page> m_pages;
    // Next free spot on the last page; starting at 1 leaves the gap along the page's edges.
    UINT m_shelfX = 1;
    UINT m_shelfY = 1;
    UINT m_shelfHeight = 0;
    std::vector<std::uint8_t> m_upload;
    com::Ptr<ID3DX10Sprite> m_internalSprite;
    com::Ptr<ID3D10BlendState> m_blend;
    com::Ptr<ID3D10BlendState> m_savedBlend;
    FLOAT m_savedFactor[4] = {};
    UINT m_savedMask = 0xffffffffu;
};

}  // namespace

HRESULT D3DX10CreateFontW(ID3D10Device* pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels, BOOL Italic,
                          UINT CharSet, UINT OutputPrecision, UINT Quality, UINT PitchAndFamily, LPCWSTR pFaceName,
                          ID3DX10Font** ppFont) {
    if (ppFont == nullptr) return E_POINTER;
    *ppFont = nullptr;
    if (pDevice == nullptr || pFaceName == nullptr) return E_INVALIDARG;
    D3DX10_FONT_DESCW desc{};
    desc.Height = Height;
    desc.Width = Width;
    desc.Weight = Weight;
    desc.MipLevels = MipLevels;
    desc.Italic = Italic;
    desc.CharSet = BYTE(CharSet);
    desc.OutputPrecision = BYTE(OutputPrecision);
    desc.Quality = BYTE(Quality);
    desc.PitchAndFamily = BYTE(PitchAndFamily);
    std::size_t n = 0;
    // Leaves one element for the zero, so longer names are cut to fit.
    for (; pFaceName[n] != 0 && n + 1 < std::size(desc.FaceName); ++n) desc.FaceName[n] = pFaceName[n];
    desc.FaceName[n] = 0;
    // On failure the smart pointer destroys the font, whose destructor copes with a half-done
    // Init; on success Detach passes the reference to the caller.
    auto font = com::Ptr<Font>::Adopt(new Font());
    const HRESULT hr = font->Init(pDevice, desc);
    if (FAILED(hr)) return hr;
    *ppFont = font.Detach();
    return S_OK;
}
