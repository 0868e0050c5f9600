// Live editing's file watch: the folders of the asset files under inotify, so every way an editor
// saves is seen (writing in place, truncating and rewriting, a temporary file renamed over the
// original, delete and re-create), and a quiet period before a change counts as a save. Left out:
// a watched folder that is itself deleted or renamed (its watch ends; the files in it are no longer
// seen until the program restarts) and files reached through memory.
#pragma once

#include <sys/inotify.h>

#include <filesystem>
#include <string>
#include <vector>

namespace framework {

class AssetWatch {
public:
    // A change is final once this long has passed without another event on a watched file.
    static constexpr double kQuietSeconds = 0.1;

    AssetWatch() = default;
    ~AssetWatch();
    AssetWatch(AssetWatch&& other) noexcept;
    AssetWatch& operator=(AssetWatch&& other) noexcept;
    AssetWatch(const AssetWatch&) = delete;
    AssetWatch& operator=(const AssetWatch&) = delete;

    // Adds files to the watched set (relative paths against the current directory); files already
    // watched are kept. False when inotify or a folder's watch cannot be had (with a line on stderr).
    bool Watch(const std::vector<std::filesystem::path>& files);

    // Reads the pending events without blocking. True once per settled change: an event on a
    // watched file and then kQuietSeconds without one. `now` is MonotonicSeconds().
    bool Settled(double now);

    // When the change Settled reported began: the time of its first event.
    double ChangeStarted() const { return m_first; }

    std::size_t WatchedFiles() const;

private:
    struct Folder {
        int wd = -1;
        std::filesystem::path path;
        std::vector<std::string> names;
    };

    void Close();
    bool IsWatched(int wd, const char* name) const;

    int m_fd = -1;
    std::vector<Folder> m_folders;
    bool m_pending = false;
    double m_first = 0.0;
    double m_last = 0.0;
};

}  // namespace framework
