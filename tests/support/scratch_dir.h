// A temporary working directory for tests that depend on which asset files exist: it is made
// fresh, becomes the current directory, and is removed (and the old directory restored) at the end.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Copies the repository's Assets/<name> into Assets/<name> here.
    void CopyAsset(const std::string& name) const;
    // Writes Assets/<name> here with the given bytes.
    void WriteAsset(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// Sets an environment variable for a test and puts back what it was (or unsets it) at the end: an
// unset at the end would send the rest of the process to the user's own folders.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_previous;
};

// The repository root (GLOWAPP_SOURCE_DIR from ctest, else the current directory).
std::filesystem::path SourceDirectory();

}  // namespace testing_support
