// -version's text from the values the build wrote (the build's generated source defines them).
#include "platform/framework/version.h"

namespace framework {

std::string VersionText() {
    return std::string("glowapp ") + ProgramVersion() + " (commit " + ProgramCommit() + ")\n";
}

}  // namespace framework
