// Wide text: UTF-8 in and out, strict decoding of ill-formed input (never a NUL, never a character
// the bytes did not spell), bytes that are not UTF-8 carried through unchanged, backslash paths.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/text.h"

namespace {

TEST(WideText, WellFormedUtf8RoundTrips) {
    EXPECT_EQ(win::ToUtf8(L"Halvenmere \u00e9\u20ac\U0001F600"), "Halvenmere \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(win::FromUtf8("a\xC3\xA9\xF0\x9F\x98\x80"), L"a\u00e9\U0001F600");
    // The edges of each length.
    EXPECT_EQ(win::FromUtf8("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
              L"\x7F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF");
    EXPECT_EQ(win::PathFromWindows(L"Assets\\Corvane.hlsl").string(), "Assets/Corvane.hlsl");
}

TEST(WideText, IllFormedBytesAreNeverCharactersAndComeBackUnchanged) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"overlong NUL", "a\xC0\x80z"},
        {"overlong slash", "\xE0\x80\xAF"},
        {"overlong four-byte", "\xF0\x80\x80\xAF"},
        {"UTF-8 of a surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 and beyond", "\xF5\x80\x80\x80\xFF"},
        {"lone continuation", "\x80x"},
        {"cut short at the end", "\xE2\x82"},
        {"cut short before ASCII", "\xE2\x82z"},
        {"Latin-1 file name", "caf\xE9 d\xE9j\xE0.png"},
        {"escape-range surrogate spelled in UTF-8", "\xED\xB3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring wide = win::FromUtf8(c.bytes);
        for (std::size_t i = 0; i < wide.size(); ++i) {
            EXPECT_NE(wide[i], L'\0') << "at " << i;
            // Every byte either stands for itself (ASCII) or is carried as one escape per byte.
            EXPECT_TRUE(wide[i] < 0x80 || (wide[i] >= 0xDC80 && wide[i] <= 0xDCFF)) << std::hex << int(wide[i]);
        }
        EXPECT_EQ(win::ToUtf8(wide), c.bytes);
        EXPECT_EQ(win::PathFromWindows(wide).string(), c.bytes);
    }
    // Surrogates that no decoded input produces are not passed on as they are.
    EXPECT_EQ(win::ToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(win::ToUtf8(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
}

}  // namespace
