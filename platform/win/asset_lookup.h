// Where a data file the program names by a relative path ("Assets/Corvane.hlsl") is found, so that an
// installed program runs from any folder: the working directory first (a checkout, or a folder of the
// user's own edits, wins over what is installed), then beside the installation (<prefix>/share/glowapp/,
// <prefix> being the folder above the executable's, so a relocated tree works), then each folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with glowapp/ below it.
// Left out: $XDG_DATA_HOME (a per-user installation is found beside its executable), and searching for
// absolute paths or for relative ones that climb out with "..": those name one place only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace win {

struct AssetLocation {
    // Where the file is; when no place has it, the name as given (the working directory's place), so
    // that opening it reports "not found" as before.
    std::filesystem::path path;
    bool found = false;
    // Every place looked at, in order, up to and including the one found.
    std::vector<std::filesystem::path> tried;
};

// A place "has" the file when something is there that stat() sees, or when stat() fails for another
// reason than absence (permission denied, a loop): the open then reports that place's problem rather
// than a copy elsewhere hiding it.
AssetLocation FindAsset(const std::filesystem::path& name);

// The folders FindAsset looks in for a relative name, in order, without repeats; the first is the
// working directory, as the empty path.
std::vector<std::filesystem::path> AssetFolders();

// What a "not found" message adds so that it names every place: "; looked at a, b and c", or
// nothing when the file was found or only one place was looked at (the name itself says which).
std::string PlacesLookedAt(const AssetLocation& location);

}  // namespace win
