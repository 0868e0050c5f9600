// What the file loaders read and what they reported: the effect files, every include the
// preprocessor tried to open, the textures, and the error text that went to stderr. A caller that
// reloads on change opens a record around its loads to learn which files to watch and which
// messages to show. Left out: files read through memory entry points (they have no file to watch).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace d3dx10 {

struct AssetRecord {
    std::vector<std::filesystem::path> files;  // as opened (relative paths stay relative), no repeats
    std::string errors;                        // every error text, in order, each ending in '\n'
};

// Starts a record; files and errors are collected until EndAssetRecord. Records do not nest: a
// second Begin starts over.
void BeginAssetRecord();
AssetRecord EndAssetRecord();

// Called by the loaders for every file they open or try to open (a missing one matters too: its
// creation is the change that fixes the load).
void RecordAssetFile(const std::filesystem::path& path);

// Writes the text to stderr at once (with a final newline) and adds it to an open record.
void ReportAssetError(std::string_view text);

}  // namespace d3dx10
