# Runs PROGRAM and passes when it exits with 0 and prints exactly EXPECTED (one line): ctest's
# PASS_REGULAR_EXPRESSION alone would ignore the exit code, which is the program's leak check.
#   cmake -DPROGRAM=... -DEXPECTED=... -P expect_output.cmake
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "${EXPECTED}\n")
  message(FATAL_ERROR "${PROGRAM} exited with ${result} and printed '${output}' (wanted 0 and '${EXPECTED}'):\n${errors}")
endif()
