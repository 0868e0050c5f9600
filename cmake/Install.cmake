# The program as a Linux installation and a Debian package: the version source behind -version, the
# files made at build time from the program itself (its icon, drawn from a frame of it, and its
# manual page, from the tables -help prints), the install rules and CPack's DEB settings.
# Included by the top-level CMakeLists.txt once the program's targets exist.
#
# Layout (relative to the prefix; win::FindAsset looks for the assets in share/glowapp beside the
# executable's bin, so only the prefix may change, not the two folder names):
#   bin/glowapp, share/glowapp/Assets/, share/applications/glowapp.desktop,
#   share/icons/hicolor/{48x48,256x256}/apps/glowapp.png, share/metainfo/<id>.metainfo.xml,
#   share/man/man6/glowapp.6.gz, share/doc/glowapp/{copyright,changelog.gz}

set(GLOWAPP_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${GLOWAPP_PACKAGING_DIR})
set(GLOWAPP_METAINFO_ID "org.glowapp.halvenmere")
set(GLOWAPP_COMMIT "" CACHE STRING "What -version names as the commit when the source is no git checkout (empty: git describe)")

# The commit is asked at every build, not only at configure time, so -version never names an older
# commit than the one built; the file is rewritten only when the answer changes.
set(GLOWAPP_VERSION_SOURCE ${PROJECT_BINARY_DIR}/generated/version_values.cpp)
add_custom_target(glowapp_version_source
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${GLOWAPP_VERSION_SOURCE}
    -DVERSION=${PROJECT_VERSION} -DCOMMIT=${GLOWAPP_COMMIT} -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake
  BYPRODUCTS ${GLOWAPP_VERSION_SOURCE}
  VERBATIM)
target_sources(platform_framework PRIVATE ${GLOWAPP_VERSION_SOURCE})
add_dependencies(platform_framework glowapp_version_source)

# The programs the build runs, headless and leaving no cache behind. Under the sanitizers they are
# instrumented too; a leak report from a build step would fail the build for nothing the step's
# output depends on.
set(GLOWAPP_BUILD_STEP_ENV SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 GLOWAPP_SHADER_CACHE=0 MESA_SHADER_CACHE_DISABLE=true
  ASAN_OPTIONS=detect_leaks=0)

add_executable(make_icon ${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp)
target_compile_options(make_icon PRIVATE ${GLOWAPP_WARNINGS})
target_link_libraries(make_icon PRIVATE PkgConfig::PNG)

add_executable(make_manual ${PROJECT_SOURCE_DIR}/packaging/make_manual.cpp)
target_compile_options(make_manual PRIVATE ${GLOWAPP_WARNINGS})
target_link_libraries(make_manual PRIVATE platform_framework)

# The icon is a frame of the program, so the program must run before its icon exists: this is the
# same program without the icon, and glowapp is linked with the icon's generated source. The frame is
# square and fixed (constant frame time, frame 20), without the statistics lines.
add_executable(glowapp_iconless ${PROJECT_SOURCE_DIR}/platform/win/entry/main.cpp)
target_compile_options(glowapp_iconless PRIVATE ${GLOWAPP_WARNINGS})
target_link_libraries(glowapp_iconless PRIVATE glowapp_program)
set_target_properties(glowapp_iconless PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GLOWAPP_PACKAGING_DIR})

set(GLOWAPP_ASSETS ${PROJECT_SOURCE_DIR}/Assets/Corvane.hlsl ${PROJECT_SOURCE_DIR}/Assets/Blur.hlsl
  ${PROJECT_SOURCE_DIR}/Assets/seafloor.dds)
add_custom_command(OUTPUT ${GLOWAPP_PACKAGING_DIR}/icon_frame.png
  COMMAND ${CMAKE_COMMAND} -E env ${GLOWAPP_BUILD_STEP_ENV} $<TARGET_FILE:glowapp_iconless> -automation -nostats
    -width:512 -height:512 -constantframetime -quitafterframe:20 -screenshot:${GLOWAPP_PACKAGING_DIR}/icon_frame.png
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS glowapp_iconless ${GLOWAPP_ASSETS}
  COMMENT "Drawing the frame the icon is made from"
  VERBATIM)
add_custom_command(OUTPUT ${GLOWAPP_PACKAGING_DIR}/program_icon.cpp ${GLOWAPP_PACKAGING_DIR}/glowapp-48.png
    ${GLOWAPP_PACKAGING_DIR}/glowapp-256.png
  COMMAND make_icon ${GLOWAPP_PACKAGING_DIR}/icon_frame.png ${GLOWAPP_PACKAGING_DIR}/program_icon.cpp
    48:${GLOWAPP_PACKAGING_DIR}/glowapp-48.png 256:${GLOWAPP_PACKAGING_DIR}/glowapp-256.png
  DEPENDS make_icon ${GLOWAPP_PACKAGING_DIR}/icon_frame.png
  COMMENT "Making the icons"
  VERBATIM)
target_sources(glowapp PRIVATE ${GLOWAPP_PACKAGING_DIR}/program_icon.cpp)
# Relocations resolved at start and then made read-only, as Debian builds its own packages.
target_link_options(glowapp PRIVATE -Wl,-z,relro,-z,now)

add_custom_command(OUTPUT ${GLOWAPP_PACKAGING_DIR}/glowapp.6 ${GLOWAPP_PACKAGING_DIR}/glowapp.6.gz
  COMMAND ${CMAKE_COMMAND} -E env ${GLOWAPP_BUILD_STEP_ENV} $<TARGET_FILE:make_manual> ${GLOWAPP_PACKAGING_DIR}/glowapp.6
  # -n: no name or time stamp inside, so the same page makes the same file.
  COMMAND sh -c "gzip -9nc glowapp.6 > glowapp.6.gz"
  WORKING_DIRECTORY ${GLOWAPP_PACKAGING_DIR}
  DEPENDS make_manual
  COMMENT "Writing the manual page"
  VERBATIM)

# The package's changelog: one entry for the version, dated by the commit built (so two builds of
# one commit make the same file).
set(GLOWAPP_PACKAGE_MAINTAINER "glowapp developers <glowapp@example.org>" CACHE STRING
  "The package's Maintainer field and changelog signature (\"Name <address>\")")
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%cD OUTPUT_VARIABLE GLOWAPP_CHANGELOG_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%cs OUTPUT_VARIABLE GLOWAPP_RELEASE_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} rev-parse --short=12 HEAD OUTPUT_VARIABLE GLOWAPP_PACKAGE_COMMIT
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT GLOWAPP_CHANGELOG_DATE)
  string(TIMESTAMP GLOWAPP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP GLOWAPP_RELEASE_DATE "%Y-%m-%d" UTC)
endif()
if(GLOWAPP_COMMIT)
  set(GLOWAPP_PACKAGE_COMMIT ${GLOWAPP_COMMIT})
elseif(NOT GLOWAPP_PACKAGE_COMMIT)
  set(GLOWAPP_PACKAGE_COMMIT "unknown")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GLOWAPP_PACKAGE_MAINTAINER})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${GLOWAPP_PACKAGING_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${GLOWAPP_PACKAGING_DIR}/changelog.gz
  COMMAND sh -c "gzip -9nc changelog > changelog.gz"
  WORKING_DIRECTORY ${GLOWAPP_PACKAGING_DIR}
  DEPENDS ${GLOWAPP_PACKAGING_DIR}/changelog
  VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/packaging/glowapp.metainfo.xml.in
  ${GLOWAPP_PACKAGING_DIR}/${GLOWAPP_METAINFO_ID}.metainfo.xml @ONLY)

add_custom_target(glowapp_packaging_files ALL DEPENDS ${GLOWAPP_PACKAGING_DIR}/glowapp.6.gz
  ${GLOWAPP_PACKAGING_DIR}/changelog.gz ${GLOWAPP_PACKAGING_DIR}/glowapp-48.png)

install(TARGETS glowapp RUNTIME DESTINATION bin)
install(FILES ${GLOWAPP_ASSETS} DESTINATION share/glowapp/Assets)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/glowapp.desktop DESTINATION share/applications)
foreach(size 48 256)
  install(FILES ${GLOWAPP_PACKAGING_DIR}/glowapp-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME glowapp.png)
endforeach()
install(FILES ${GLOWAPP_PACKAGING_DIR}/${GLOWAPP_METAINFO_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${GLOWAPP_PACKAGING_DIR}/glowapp.6.gz DESTINATION share/man/man6)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${GLOWAPP_PACKAGING_DIR}/changelog.gz
  DESTINATION share/doc/glowapp)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glowapp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rotating torus with a glowing outline (Halvenmere)")
# CPack puts the summary first and indents each line of this, the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Halvenmere draws a rotating, textured torus and outlines its silhouette with
a soft glow made from a stencil mask and a two-pass blur, on OpenGL 4.5 core.
Mesa's software renderer will do on machines without a GPU. Switches start
benchmarks, show each stage of the frame and reload edited shaders.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the linker cannot see: SDL and libepoxy open the GL and EGL loaders at run time, the drivers
# come from Mesa, and the statistics font "Arial" is matched by fontconfig to Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libegl-mesa0, fonts-liberation2")
# A project that adds glowapp for glowapp::layer packages itself.
if(PROJECT_IS_TOP_LEVEL)
  include(CPack)
endif()
