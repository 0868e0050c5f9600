// The benchmarks' switches, read as the program reads its own: "-name:value" or "/name:value",
// the name without regard to case.
#pragma once

#include <cstring>
#include <strings.h>

namespace bench {

// The value of `arg` (its leading '-' or '/' already skipped) when it is `name:value`, else null.
inline const char* SwitchValue(const char* arg, const char* name) {
    const std::size_t n = std::strlen(name);
    return strncasecmp(arg, name, n) == 0 && arg[n] == ':' ? arg + n + 1 : nullptr;
}

}  // namespace bench
