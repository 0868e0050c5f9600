// Wide text and Windows-style paths on Linux: UTF-8 <-> wchar_t conversion, and paths written with
// backslashes ("Assets\Corvane.hlsl") turned into ones the file system opens.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace win {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Backslashes become slashes; the path stays relative to the current directory when it was.
std::filesystem::path PathFromWindows(std::wstring_view path);

}  // namespace win
