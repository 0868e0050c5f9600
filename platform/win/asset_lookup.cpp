// The data-file search: working directory, beside the executable's installation, $XDG_DATA_DIRS.
// Read afresh at each call (a handful of stat() calls per asset load, never on a frame's path), so a
// test or a -watch reload sees the environment and files as they are now.
#include "platform/win/asset_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace win {
namespace {

// The program's folder below a data folder, as the installation lays it out.
constexpr const char* kDataFolderName = "glowapp";
constexpr const char* kDefaultDataDirs = "/usr/local/share:/usr/share";

std::filesystem::path ExecutablePath() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n)));
}

bool SomethingThere(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

bool Searchable(const std::filesystem::path& name) {
    if (name.empty() || name.is_absolute()) return false;
    return std::none_of(name.begin(), name.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

}  // namespace

std::vector<std::filesystem::path> AssetFolders() {
    std::vector<std::filesystem::path> folders{std::filesystem::path()};
    const auto add = [&folders](const std::filesystem::path& folder) {
        const std::filesystem::path normal = folder.lexically_normal();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
    };
    if (const std::filesystem::path exe = ExecutablePath(); exe.is_absolute()) {
        add(exe.parent_path().parent_path() / "share" / kDataFolderName);
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    if (dirs == nullptr || dirs[0] == '\0') dirs = kDefaultDataDirs;
    std::string_view rest(dirs);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::filesystem::path entry(std::string(rest.substr(0, colon)));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // XDG: relative entries are invalid and ignored.
        if (entry.is_absolute()) add(entry / kDataFolderName);
    }
    return folders;
}

AssetLocation FindAsset(const std::filesystem::path& name) {
    AssetLocation location;
    location.path = name;
    if (!Searchable(name)) {
        location.tried.push_back(name);
        location.found = SomethingThere(name);
        return location;
    }
    for (const std::filesystem::path& folder : AssetFolders()) {
        const std::filesystem::path candidate = folder.empty() ? name : folder / name;
        location.tried.push_back(candidate);
        if (SomethingThere(candidate)) {
            location.path = candidate;
            location.found = true;
            break;
        }
    }
    return location;
}

std::string PlacesLookedAt(const AssetLocation& location) {
    if (location.found || location.tried.size() < 2) return {};
    std::string text = "; looked at ";
    for (std::size_t i = 0; i < location.tried.size(); ++i) {
        if (i > 0) text += i + 1 == location.tried.size() ? " and " : ", ";
        text += location.tried[i].string();
    }
    return text;
}

}  // namespace win
