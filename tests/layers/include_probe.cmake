# Compiles probe sources with the very command the build uses for a source of LIBRARY (taken from
# compile_commands.json), so what is checked is the include path that library's files really get:
#   - a probe including the headers in VISIBLE (its own layer's and the one below's) must compile;
#     it also proves the command works, so the probes that fail cannot fail for another reason;
#   - a probe including one header of HIDDEN (the layers above), each on its own, must fail, and
#     fail because that header is not found.
# Lists are comma-separated. Run by ctest (tests/CMakeLists.txt, tests Layers.<library>):
#   cmake -DCOMPILE_COMMANDS=... -DLIBRARY=... -DVISIBLE=a.h,b.h -DHIDDEN=c.h,d.h
#         -DSOURCE_DIR=... -DWORK_DIR=... -P include_probe.cmake
cmake_minimum_required(VERSION 3.20)

foreach(variable COMPILE_COMMANDS LIBRARY VISIBLE SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "include_probe: ${variable} is not set")
  endif()
endforeach()
string(REPLACE "," ";" visible "${VISIBLE}")
string(REPLACE "," ";" hidden "${HIDDEN}")

# A header that no longer exists would make its probe fail for the wrong reason.
foreach(header ${visible} ${hidden})
  if(NOT EXISTS ${SOURCE_DIR}/${header})
    message(FATAL_ERROR "include_probe: ${header} is not in ${SOURCE_DIR}; update the table in tests/CMakeLists.txt")
  endif()
endforeach()

if(NOT EXISTS ${COMPILE_COMMANDS})
  message(FATAL_ERROR "include_probe: ${COMPILE_COMMANDS} is missing (a generator that writes it is needed)")
endif()
file(READ ${COMPILE_COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(command "")
foreach(index RANGE ${last})
  string(JSON candidate GET "${commands}" ${index} command)
  if(candidate MATCHES "CMakeFiles/${LIBRARY}\\.dir/")
    set(command "${candidate}")
    string(JSON directory GET "${commands}" ${index} directory)
    break()
  endif()
endforeach()
if(command STREQUAL "")
  message(FATAL_ERROR "include_probe: no source of ${LIBRARY} in ${COMPILE_COMMANDS}")
endif()

# The compile minus its output, dependency file and source: -fsyntax-only on the probe instead.
separate_arguments(arguments UNIX_COMMAND "${command}")
set(compile "")
set(skip_next FALSE)
foreach(argument ${arguments})
  if(skip_next)
    set(skip_next FALSE)
  elseif(argument MATCHES "^-(o|c|MF|MT|MQ)$")
    set(skip_next TRUE)
  elseif(NOT argument MATCHES "^-(MD|MMD)$")
    list(APPEND compile "${argument}")
  endif()
endforeach()

# The probes live in a folder of their own: a quoted include looks beside the including file first.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(probe name headers result_var output_var)
  set(text "")
  foreach(header ${headers})
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  file(WRITE ${WORK_DIR}/${name}.cpp "${text}")
  execute_process(COMMAND ${compile} -fsyntax-only ${WORK_DIR}/${name}.cpp
    WORKING_DIRECTORY ${directory}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

probe(visible "${visible}" result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "include_probe: ${LIBRARY} cannot include ${VISIBLE}:\n${output}")
endif()

set(leaks "")
set(index 0)
foreach(header ${hidden})
  probe(hidden_${index} "${header}" result output)
  math(EXPR index "${index} + 1")
  string(REPLACE "." "\\." pattern "${header}")
  if(result EQUAL 0)
    list(APPEND leaks "${header} (it compiles)")
  elseif(NOT output MATCHES "${pattern}'? file not found|${pattern}: No such file or directory")
    list(APPEND leaks "${header} (it fails, but not as not found):\n${output}")
  endif()
endforeach()
if(leaks)
  string(REPLACE ";" "\n  " leaks "${leaks}")
  message(FATAL_ERROR "include_probe: ${LIBRARY} sees a layer above it:\n  ${leaks}")
endif()
list(LENGTH hidden hidden_count)
message(STATUS "include_probe: ${LIBRARY} sees ${VISIBLE} and none of the ${hidden_count} headers above it")
