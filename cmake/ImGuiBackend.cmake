# Dear ImGui from Debian's libimgui-dev, none of it in this repository:
#   glowapp::imgui         the core with its SDL2 and OpenGL 3 backends, as the package built them
#                          (libimgui.a), and its headers;
#   imgui_dx10_backend     the package's Direct3D 10 backend (imgui_impl_dx10.cpp, shipped as source
#                          among its examples) compiled as it is against the layer's public headers
#                          (glowapp::layer), so a Direct3D 10 program nobody here wrote runs on the layer.
# The source is taken from the installed package at configure time, or, where a system leaves
# documentation out (dpkg path-exclude), from the package's .deb (apt-get download, dpkg-deb -x)
# into the build folder; either way its MD5 must be the one the package's md5sums lists, as must
# the backend header's. GLOWAPP_IMGUI_FROM_DEB=ON takes the .deb's copy even where the
# documentation is installed (to try that path).

set(GLOWAPP_IMGUI_PACKAGE libimgui-dev)
set(GLOWAPP_IMGUI_DX10_SOURCE_PATH usr/share/doc/libimgui-dev/examples/backends/imgui_impl_dx10.cpp)
set(GLOWAPP_IMGUI_DX10_HEADER_PATH usr/include/imgui/backends/imgui_impl_dx10.h)

find_library(GLOWAPP_IMGUI_ARCHIVE libimgui.a)
find_path(GLOWAPP_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
file(GLOB GLOWAPP_IMGUI_MD5SUMS /var/lib/dpkg/info/${GLOWAPP_IMGUI_PACKAGE}.md5sums
  /var/lib/dpkg/info/${GLOWAPP_IMGUI_PACKAGE}:*.md5sums)
if(NOT GLOWAPP_IMGUI_ARCHIVE OR NOT GLOWAPP_IMGUI_INCLUDE_DIR OR NOT GLOWAPP_IMGUI_MD5SUMS)
  message(FATAL_ERROR "glowapp: Dear ImGui's package ${GLOWAPP_IMGUI_PACKAGE} is not installed "
    "(scripts/setup installs it; libimgui.a: ${GLOWAPP_IMGUI_ARCHIVE}, imgui.h: ${GLOWAPP_IMGUI_INCLUDE_DIR})")
endif()
list(GET GLOWAPP_IMGUI_MD5SUMS 0 GLOWAPP_IMGUI_MD5SUMS)
# A reinstalled or upgraded package configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GLOWAPP_IMGUI_MD5SUMS})

# The MD5 the package lists for `path` (relative to /).
function(glowapp_package_md5 out path)
  file(STRINGS ${GLOWAPP_IMGUI_MD5SUMS} line REGEX "^[0-9a-f]+  ${path}$")
  string(REGEX MATCH "^[0-9a-f]+" md5 "${line}")
  if(NOT md5)
    message(FATAL_ERROR "glowapp: ${GLOWAPP_IMGUI_MD5SUMS} lists no ${path}; this is not the ${GLOWAPP_IMGUI_PACKAGE} "
      "that ships the Direct3D 10 backend (1.86 does)")
  endif()
  set(${out} ${md5} PARENT_SCOPE)
endfunction()

function(glowapp_check_package_file file path)
  glowapp_package_md5(expected ${path})
  file(MD5 ${file} actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "glowapp: ${file} is not the file ${GLOWAPP_IMGUI_PACKAGE} installed: its MD5 is ${actual}, "
      "the package's md5sums (${GLOWAPP_IMGUI_MD5SUMS}) says ${expected}. Reinstall the package "
      "(apt-get install --reinstall ${GLOWAPP_IMGUI_PACKAGE}); the backend is compiled only as the package ships it.")
  endif()
endfunction()

option(GLOWAPP_IMGUI_FROM_DEB "Take Dear ImGui's Direct3D 10 backend from the package's .deb even where its documentation is installed" OFF)
if(EXISTS /${GLOWAPP_IMGUI_DX10_SOURCE_PATH} AND NOT GLOWAPP_IMGUI_FROM_DEB)
  set(GLOWAPP_IMGUI_DX10_SOURCE /${GLOWAPP_IMGUI_DX10_SOURCE_PATH})
else()
  # Documentation left out: the same version's .deb, unpacked in the build folder.
  set(unpacked ${PROJECT_BINARY_DIR}/imgui-package)
  set(GLOWAPP_IMGUI_DX10_SOURCE ${unpacked}/root/${GLOWAPP_IMGUI_DX10_SOURCE_PATH})
  # An earlier unpacking of another version (the package was upgraded since) is unpacked again.
  if(EXISTS ${GLOWAPP_IMGUI_DX10_SOURCE})
    glowapp_package_md5(expected ${GLOWAPP_IMGUI_DX10_SOURCE_PATH})
    file(MD5 ${GLOWAPP_IMGUI_DX10_SOURCE} unpacked_md5)
    if(NOT unpacked_md5 STREQUAL expected)
      file(REMOVE_RECURSE ${unpacked})
    endif()
  endif()
  if(NOT EXISTS ${GLOWAPP_IMGUI_DX10_SOURCE})
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${GLOWAPP_IMGUI_PACKAGE}
      OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "glowapp: dpkg-query cannot name the installed ${GLOWAPP_IMGUI_PACKAGE}: ${why}")
    endif()
    file(REMOVE_RECURSE ${unpacked})
    file(MAKE_DIRECTORY ${unpacked})
    message(STATUS "glowapp: taking the Direct3D 10 backend from ${GLOWAPP_IMGUI_PACKAGE} ${version}'s .deb")
    execute_process(COMMAND apt-get download ${GLOWAPP_IMGUI_PACKAGE}=${version}
      WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE failed OUTPUT_VARIABLE why ERROR_VARIABLE why)
    file(GLOB deb ${unpacked}/*.deb)
    if(failed OR NOT deb)
      message(FATAL_ERROR "glowapp: apt-get download ${GLOWAPP_IMGUI_PACKAGE}=${version} failed: ${why}")
    endif()
    execute_process(COMMAND dpkg-deb -x ${deb} ${unpacked}/root RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed OR NOT EXISTS ${GLOWAPP_IMGUI_DX10_SOURCE})
      message(FATAL_ERROR "glowapp: dpkg-deb -x ${deb} gave no ${GLOWAPP_IMGUI_DX10_SOURCE_PATH}: ${why}")
    endif()
  endif()
endif()
glowapp_check_package_file(${GLOWAPP_IMGUI_DX10_SOURCE} ${GLOWAPP_IMGUI_DX10_SOURCE_PATH})
glowapp_check_package_file(${GLOWAPP_IMGUI_INCLUDE_DIR}/backends/imgui_impl_dx10.h ${GLOWAPP_IMGUI_DX10_HEADER_PATH})
message(STATUS "glowapp: Dear ImGui's Direct3D 10 backend: ${GLOWAPP_IMGUI_DX10_SOURCE} (MD5 as the package lists it)")

add_library(glowapp_imgui STATIC IMPORTED GLOBAL)
set_target_properties(glowapp_imgui PROPERTIES
  IMPORTED_LOCATION ${GLOWAPP_IMGUI_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${GLOWAPP_IMGUI_INCLUDE_DIR};${GLOWAPP_IMGUI_INCLUDE_DIR}/backends")
target_link_libraries(glowapp_imgui INTERFACE PkgConfig::STB PkgConfig::SDL2 PkgConfig::FREETYPE ${CMAKE_DL_LIBS} m)
add_library(glowapp::imgui ALIAS glowapp_imgui)

# Third-party code as it is: compiled without this project's warnings (they are not ours to fix),
# against nothing but the layer's public headers and ImGui's.
add_library(imgui_dx10_backend STATIC ${GLOWAPP_IMGUI_DX10_SOURCE})
target_link_libraries(imgui_dx10_backend PUBLIC glowapp::layer glowapp::imgui)
