// Bounded, non-blocking reads of regular files and atomic replacement of output files, on POSIX
// descriptors (the streams of the standard library neither open without blocking nor fsync).
#include "platform/win/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace win {
namespace {

FileResult FromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return {FileStatus::NotFound, error};
        case EACCES:
        case EPERM: return {FileStatus::AccessDenied, error};
        case ENXIO:  // a FIFO without a writer, opened for writing without blocking
        case EISDIR: return {FileStatus::NotRegular, error};
        default: return {FileStatus::Failed, error};
    }
}

}  // namespace

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string Describe(const FileResult& result) {
    switch (result.status) {
        case FileStatus::Ok: return "ok";
        case FileStatus::NotFound: return "file not found";
        case FileStatus::AccessDenied: return "permission denied";
        case FileStatus::NotRegular: return result.error == EISDIR ? "it is a directory" : "not a regular file";
        case FileStatus::TooLarge: return "file too large";
        case FileStatus::Failed: return std::strerror(result.error);
    }
    return "unknown error";
}

InputFile::~InputFile() {
    if (m_fd >= 0) ::close(m_fd);
}

FileResult InputFile::Open(const std::filesystem::path& path) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return FromErrno(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {FileStatus::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0};
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(st.st_size);
    return {};
}

FileResult InputFile::Read(std::size_t count, std::string& out) {
    if (m_fd < 0) return {FileStatus::Failed, EBADF};
    const std::size_t start = out.size();
    out.resize(start + count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, out.data() + start + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            out.resize(start + done);
            return {FileStatus::Failed, error};
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(start + done);
    return {};
}

FileResult ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out) {
    out.clear();
    InputFile file;
    if (FileResult r = file.Open(path); !r) return r;
    // The reported size is only a first guess for the buffer; one byte past the bound tells "too
    // large" from "exactly at the bound".
    const std::size_t guess = file.Size() < maxBytes ? static_cast<std::size_t>(file.Size()) : maxBytes;
    std::size_t want = guess + 1;
    for (;;) {
        const std::size_t before = out.size();
        if (FileResult r = file.Read(want, out); !r) return r;
        if (out.size() - before < want || out.size() > maxBytes) break;
        want = std::min<std::size_t>(65536, maxBytes + 1 - out.size());
    }
    if (out.size() > maxBytes) {
        out.clear();
        return {FileStatus::TooLarge, 0};
    }
    return {};
}

namespace {

// rename() would replace a device node or a FIFO as happily as a file; only a regular file or a
// link is ever replaced.
FileResult CheckReplaceable(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        return {FileStatus::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0};
    }
    return {};
}

// A new file beside `path` that the rename will move over it; *fd is open for writing.
FileResult CreateTemporaryBeside(const std::filesystem::path& path, unsigned mode, std::filesystem::path* temp, int* fd) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    static unsigned counter = 0;
    *fd = -1;
    for (int attempt = 0; *fd < 0 && attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()), counter++);
        std::string name(1, '.');
        name += path.filename().native();
        name += suffix;
        *temp = folder / name;
        *fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // ENOENT here is the folder's, and "file not found" would mislead.
        if (*fd < 0 && errno == ENOENT) return {FileStatus::Failed, ENOENT};
        if (*fd < 0 && errno != EEXIST) return FromErrno(errno);
    }
    if (*fd < 0) return {FileStatus::Failed, EEXIST};
    return {};
}

}  // namespace

FileResult CheckWritableTarget(const std::filesystem::path& path) {
    if (const FileResult r = CheckReplaceable(path); !r) return r;
    std::filesystem::path temp;
    int fd = -1;
    if (const FileResult r = CreateTemporaryBeside(path, 0600, &temp, &fd); !r) return r;
    ::close(fd);
    ::unlink(temp.c_str());
    return {};
}

FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view data, unsigned mode,
                               Durability durability) {
    if (const FileResult r = CheckReplaceable(path); !r) return r;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::path temp;
    int fd = -1;
    if (const FileResult r = CreateTemporaryBeside(path, mode, &temp, &fd); !r) return r;
    bool ok = WriteAll(fd, data) && (durability == Durability::Unsynced || ::fsync(fd) == 0);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return FromErrno(error);
    }
    // The rename itself reaches the disk with the folder's entry; a failure here loses nothing the
    // old file had, so it is not reported.
    const int dir = durability == Durability::Synced ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace win
