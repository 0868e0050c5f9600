// Scratch working directories for asset tests.
#include "tests/support/scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace testing_support {

// Gives tests a private current directory with an Assets folder, and environment variables that
// are put back at scope exit. The source root is worked out once and cached, so CopyAsset still
// finds the originals after the directory has changed. Both the current directory and the
// environment belong to the whole process, so overlapping objects must end in reverse order of
// creation.
std::filesystem::path SourceDirectory() {
    static const std::filesystem::path root = [] {
        if (const char* dir = std::getenv("GLOWAPP_SOURCE_DIR")) return std::filesystem::path(dir);
        return std::filesystem::current_path();
    }();
    return root;
}

ScratchDirectory::ScratchDirectory() : m_previous(std::filesystem::current_path()) {
    (void)SourceDirectory();  // fix the root before the current directory moves
    std::random_device rd;
    // The process id and a random number keep test processes running side by side out of each
    // other's folders.
    m_path = std::filesystem::temp_directory_path() / ("glowapp-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(m_path / "Assets");
    std::filesystem::current_path(m_path);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ec;
    // Leaves the folder before deleting it; the error_code overloads report failures without
    // throwing from the destructor.
    std::filesystem::current_path(m_previous, ec);
    std::filesystem::remove_all(m_path, ec);
}

void ScratchDirectory::CopyAsset(const std::string& name) const {
    std::filesystem::copy_file(SourceDirectory() / "Assets" / name, m_path / "Assets" / name,
                               std::filesystem::copy_options::overwrite_existing);
}

void ScratchDirectory::WriteAsset(const std::string& name, const std::string& bytes) const {
    std::ofstream out(m_path / "Assets" / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
    if (const char* previous = std::getenv(name)) {
        // Tells a variable that was set but empty from one that was unset.
        m_had = true;
        m_previous = previous;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_had) {
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

}  // namespace testing_support
