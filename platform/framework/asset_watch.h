// Live editing's file watch: the folders of the asset files under inotify, so every way an editor
// saves is seen (writing in place, truncating and rewriting, a temporary file renamed over the
// original, delete and re-create), and a quiet period before a change counts as a save. A watched
// folder that is itself deleted or renamed away is a change (its files are gone) and is watched
// again, under its path, once something is there again; a folder that is not there when its
// files are first watched is looked for the same way (every kQuietSeconds), and its arrival is a
// change. Left out: files reached through memory.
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
    // watched are kept, and so are files whose folder is not there (yet). False when inotify or an
    // existing folder's watch cannot be had (with a line on stderr).
    bool Watch(const std::vector<std::filesystem::path>& files);

    // Reads the pending events without blocking. True once per settled change: an event on a
    // watched file and then kQuietSeconds without one. `now` is MonotonicSeconds().
    bool Settled(double now);

    // When the change Settled reported began: the time of its first event.
    double ChangeStarted() const { return m_first; }

    std::size_t WatchedFiles() const;
    std::size_t MissingFolders() const;
    // One line per folder, in the order first watched: its absolute path, "(not there yet)" while
    // it is missing, and the names watched in it.
    std::string Describe() const;

private:
    struct Folder {
        int wd = -1;  // -1: gone, tried again every kQuietSeconds
        std::filesystem::path path;
        std::vector<std::string> names;
    };

    void Close();
    bool IsWatched(int wd, const char* name) const;
    // The folder's watch ended (deleted, or moved away and so no longer at its path); false when
    // no watched folder has `wd` (any more).
    bool FolderGone(int wd, bool movedAway);
    // Watches gone folders that are back; true when one is.
    bool WatchReturnedFolders(double now);
    void Changed(double now);

    int m_fd = -1;
    std::vector<Folder> m_folders;
    bool m_pending = false;
    double m_first = 0.0;
    double m_last = 0.0;
    double m_retried = 0.0;
};

}  // namespace framework
