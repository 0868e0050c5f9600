// inotify on the folders of the watched files, read without blocking once a frame; events for
// other names in those folders (editor swap and backup files) are dropped by name.
#include "platform/framework/asset_watch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace framework {
namespace {
// Every way a file's contents can change under its name, including arriving by rename, and the
// folder itself going (IN_IGNORED, the end of a watch, comes unasked).
constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ATTRIB |
                           IN_DELETE_SELF | IN_MOVE_SELF;
}  // namespace

AssetWatch::~AssetWatch() { Close(); }

AssetWatch::AssetWatch(AssetWatch&& other) noexcept { *this = std::move(other); }

AssetWatch& AssetWatch::operator=(AssetWatch&& other) noexcept {
    if (this == &other) return *this;
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    m_folders = std::move(other.m_folders);
    m_pending = std::exchange(other.m_pending, false);
    m_first = other.m_first;
    m_last = other.m_last;
    m_retried = other.m_retried;
    return *this;
}

void AssetWatch::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_folders.clear();
    m_pending = false;
}

bool AssetWatch::Watch(const std::vector<std::filesystem::path>& files) {
    if (m_fd < 0) {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) {
            std::fprintf(stderr, "-watch: inotify is not available: %s\n", std::strerror(errno));
            return false;
        }
    }
    bool ok = true;
    for (const std::filesystem::path& file : files) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(file, ec).lexically_normal();
        if (ec || !absolute.has_filename()) continue;
        const std::filesystem::path folder = absolute.parent_path();
        const std::string name = absolute.filename().string();
        Folder* entry = nullptr;
        for (Folder& f : m_folders) {
            if (f.path == folder) entry = &f;
        }
        if (entry == nullptr) {
            const int wd = inotify_add_watch(m_fd, folder.c_str(), kMask);
            // A folder not there yet (no Assets/ where the program started, or a file in its
            // place) is watched as one that went away: its arrival is the change that can fix
            // the load.
            if (wd < 0 && errno != ENOENT && errno != ENOTDIR) {
                std::fprintf(stderr, "-watch: cannot watch %s: %s\n", folder.c_str(), std::strerror(errno));
                ok = false;
                continue;
            }
            m_folders.push_back(Folder{wd, folder, {}});
            entry = &m_folders.back();
        }
        bool known = false;
        for (const std::string& n : entry->names) known |= n == name;
        if (!known) entry->names.push_back(name);
    }
    return ok;
}

bool AssetWatch::IsWatched(int wd, const char* name) const {
    for (const Folder& f : m_folders) {
        if (f.wd != wd) continue;
        for (const std::string& n : f.names) {
            if (n == name) return true;
        }
    }
    return false;
}

bool AssetWatch::FolderGone(int wd, bool movedAway) {
    bool known = false;
    for (Folder& f : m_folders) {
        if (f.wd != wd) continue;
        // A moved folder's watch would follow it to its new name; the files are looked for here.
        if (movedAway && !known) inotify_rm_watch(m_fd, wd);
        f.wd = -1;
        known = true;
    }
    return known;
}

bool AssetWatch::WatchReturnedFolders(double now) {
    if (now - m_retried < kQuietSeconds) return false;
    m_retried = now;
    bool returned = false;
    for (Folder& f : m_folders) {
        if (f.wd >= 0) continue;
        f.wd = inotify_add_watch(m_fd, f.path.c_str(), kMask);
        returned |= f.wd >= 0;
    }
    return returned;
}

void AssetWatch::Changed(double now) {
    if (!m_pending) m_first = now;
    m_pending = true;
    m_last = now;
}

bool AssetWatch::Settled(double now) {
    if (m_fd < 0) return false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if ((e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0 && e->len == 0) {
                // The IN_IGNORED that follows a folder's end finds it gone already.
                if (FolderGone(e->wd, (e->mask & IN_MOVE_SELF) != 0)) Changed(now);
                continue;
            }
            // An overflowed queue may have lost a watched file's event: count it as one.
            const bool relevant = (e->mask & IN_Q_OVERFLOW) != 0 || (e->len > 0 && IsWatched(e->wd, e->name));
            if (relevant) Changed(now);
        }
    }
    // The files of a folder that came back may have arrived before its watch did.
    if (WatchReturnedFolders(now)) Changed(now);
    if (!m_pending || now - m_last < kQuietSeconds) return false;
    m_pending = false;
    return true;
}

std::string AssetWatch::Describe() const {
    std::string text;
    for (const Folder& f : m_folders) {
        text += f.path.string();
        text += f.wd < 0 ? " (not there yet): " : ": ";
        for (std::size_t i = 0; i < f.names.size(); ++i) text += (i == 0 ? "" : ", ") + f.names[i];
        text += '\n';
    }
    return text;
}

std::size_t AssetWatch::MissingFolders() const {
    std::size_t count = 0;
    for (const Folder& f : m_folders) count += f.wd < 0 ? 1 : 0;
    return count;
}

std::size_t AssetWatch::WatchedFiles() const {
    std::size_t count = 0;
    for (const Folder& f : m_folders) count += f.names.size();
    return count;
}

}  // namespace framework
