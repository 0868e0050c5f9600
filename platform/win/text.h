// Wide text and Windows-style paths on Linux: UTF-8 <-> wchar_t conversion, paths written with
// backslashes ("Assets\Corvane.hlsl") turned into ones the file system opens, and line wrapping.
// Left out: normalisation, and any encoding but UTF-8.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// FromUtf8 decodes strictly: an ill-formed sequence (overlong, surrogate, past U+10FFFF, cut short)
// never becomes a character, least of all NUL; each of its bytes becomes U+DC80..U+DCFF instead,
// which ToUtf8 turns back into the byte. Bytes -> wide -> bytes is therefore the identity, so paths
// that are not UTF-8 survive the wide form. Other lone surrogates come out as U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Backslashes become slashes; the path stays relative to the current directory when it was.
std::filesystem::path PathFromWindows(std::wstring_view path);

// Breaks `text` into lines no wider than `width` as `measure` sees them: at every '\n', then at the
// last blank that fits or after the last of `breakAfter`'s characters that fits, whichever comes
// later, and inside a word only when the word alone is too wide. Tabs become four blanks; trailing
// empty lines are dropped. Every line holds at least one character, so a width too small for any
// still terminates.
std::vector<std::wstring> WrapText(std::wstring_view text, int width, const std::function<int(std::wstring_view)>& measure,
                                   std::wstring_view breakAfter = {});

}  // namespace win
