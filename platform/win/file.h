// Files from outside the program, read and written without trusting what is at the path: reads
// open without blocking (a FIFO in place of a file never hangs the open), accept regular files
// only and stop at a bound the caller gives; writes go to a temporary file in the same folder,
// are flushed to the disk and renamed over the target, so a link at the target is replaced rather
// than written through and a failed write leaves the old file as it was.
// Left out: locking, and writes that keep the old file's owner or mode (a new file is 0644 less
// the umask, as an ordinary create would make it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace win {

enum class FileStatus {
    Ok,
    NotFound,
    AccessDenied,
    NotRegular,   // a directory, FIFO, socket or device
    TooLarge,     // more bytes than the caller's bound
    Failed,       // any other error of the system (errno says which)
};

struct FileResult {
    FileStatus status = FileStatus::Ok;
    int error = 0;  // errno for Failed
    explicit operator bool() const { return status == FileStatus::Ok; }
};

// A few words for a message: "permission denied", "not a regular file", "No space left on device".
std::string Describe(const FileResult& result);

// Writes all of `data` to `fd`, again after a partial write or EINTR; false with errno on failure.
// write(2) alone, allocating nothing: safe in a signal handler.
bool WriteAll(int fd, std::string_view data);

// A regular file opened for reading; the descriptor is closed with the object.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    FileResult Open(const std::filesystem::path& path);
    // The size the file system reports; a file can still grow or shrink while it is read.
    std::uint64_t Size() const { return m_size; }
    // Appends up to `count` bytes from where the last read ended; fewer only at the end of the file.
    FileResult Read(std::size_t count, std::string& out);

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// The whole file, or TooLarge when it holds more than maxBytes (checked by reading, not by trusting
// the reported size, so files the kernel reports as empty are bounded too).
FileResult ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out);

// Replaces `path` with `data`: a temporary beside it, written, fsynced and renamed over it. On any
// failure the temporary is removed and the old file, if there was one, is untouched. Only a
// regular file or a link is replaced (a device node, FIFO or directory at `path` is an error).
// Without `durable` the fsync is skipped: for files whose loss after a crash costs nothing but a
// redo, and which are checked when read.
enum class Durability { Synced, Unsynced };
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view data, unsigned mode = 0644,
                               Durability durability = Durability::Synced);

// Whether WriteFileAtomically(path) could succeed as far as can be known before the data exists:
// the target is not a device node, FIFO or directory and a temporary can be made beside it (the
// folder exists and takes new files). The temporary is removed again. A full disk still shows only
// at the write.
FileResult CheckWritableTarget(const std::filesystem::path& path);

}  // namespace win
