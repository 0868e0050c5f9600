# Writes the source behind platform/framework/version.h: run at every build (cmake -P), it rewrites
# the file only when the commit changed, so an unchanged tree relinks nothing.
# In: SOURCE_DIR, OUTPUT, VERSION, COMMIT (empty: ask git).
if(NOT COMMIT)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
      OUTPUT_VARIABLE COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(COMMIT "")
    endif()
  endif()
endif()
if(NOT COMMIT)
  set(COMMIT "unknown")
endif()
file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT [[
// Written by cmake/WriteVersion.cmake at build time.
#include "platform/framework/version.h"

namespace framework {
const char* ProgramVersion() { return "@VERSION@"; }
const char* ProgramCommit() { return "@COMMIT@"; }
}  // namespace framework
]])
