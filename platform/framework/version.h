// The program's version and the commit it was built from, for -version, the manual page and the
// package. The build writes their values into a source of its own at every build, so a new commit
// is never shown with an old build's name.
#pragma once

#include <string>

namespace framework {

// "1.0.0": the project's version, the one the package carries.
const char* ProgramVersion();
// What `git describe --always --dirty` said when the program was built ("d1de4b1c0ffe",
// "v1.0.0-3-gd1de4b1c0ffe-dirty"), the value given to the build (GLOWAPP_COMMIT), or "unknown"
// when it was built outside a git checkout.
const char* ProgramCommit();

// "glowapp 1.0.0 (commit d1de4b1c0ffe)\n": what -version prints.
std::string VersionText();

}  // namespace framework
