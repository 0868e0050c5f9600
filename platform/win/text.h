// Wide text and Windows-style paths on Linux: UTF-8 <-> wchar_t conversion, and paths written with
// backslashes ("Assets\Corvane.hlsl") turned into ones the file system opens.
// Left out: normalisation, and any encoding but UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace win {

// FromUtf8 decodes strictly: an ill-formed sequence (overlong, surrogate, past U+10FFFF, cut short)
// never becomes a character, least of all NUL; each of its bytes becomes U+DC80..U+DCFF instead,
// which ToUtf8 turns back into the byte. Bytes -> wide -> bytes is therefore the identity, so paths
// that are not UTF-8 survive the wide form. Other lone surrogates come out as U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Backslashes become slashes; the path stays relative to the current directory when it was.
std::filesystem::path PathFromWindows(std::wstring_view path);

}  // namespace win
