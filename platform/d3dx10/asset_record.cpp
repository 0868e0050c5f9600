// The loaders' record of files read and errors reported. One thread, as the whole library.
#include "platform/d3dx10/asset_record.h"

#include <algorithm>
#include <cstdio>

namespace d3dx10 {
namespace {
bool g_recording = false;
AssetRecord g_record;
}  // namespace

void BeginAssetRecord() {
    g_record = AssetRecord{};
    g_recording = true;
}

// With no record open this returns an empty one, since nothing is collected outside a record.
AssetRecord EndAssetRecord() {
    g_recording = false;
    AssetRecord out = std::move(g_record);
    // A moved-from record has unspecified contents, so it is reset explicitly.
    g_record = AssetRecord{};
    return out;
}

void RecordAssetFile(const std::filesystem::path& path) {
    if (!g_recording || path.empty()) return;
    // Purely lexical, so it works for files that do not exist; "fx/./a.fx" and "fx/a.fx" become
    // one entry.
    const std::filesystem::path normal = path.lexically_normal();
    if (std::find(g_record.files.begin(), g_record.files.end(), normal) == g_record.files.end()) {
        g_record.files.push_back(normal);
    }
}

void ReportAssetError(std::string_view text) {
    // Also guards the back() calls below, which need a non-empty text.
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
    // Only the collecting depends on an open record; stderr has already been written.
    if (!g_recording) return;
    g_record.errors.append(text);
    if (text.back() != '\n') g_record.errors.push_back('\n');
}

}  // namespace d3dx10
