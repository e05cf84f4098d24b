# `cpack -G DEB` in a build folder: one package with the library, its
# headers, the CMake and pkg-config files, the tools, the demos with their
# data and the documentation.
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VENDOR "the korvel developers")
set(CPACK_PACKAGE_CONTACT "korvel developers <korvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "korvel programs planar Mode-X VGA graphics with two pages flipped at the vertical\n"
    "retrace, PCX pictures, a keyboard interrupt routine, mouse services and fixed-point\n"
    "3D transforms, on a virtual PC of its own shown in a window or headless. With the\n"
    "starfield and bulge demos and the tools that make their data.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The shared libraries the programs and tools load, found by dpkg-shlibdeps,
# and what a program built on the static library links with (the window is
# a module of its own, so programs do not link SDL2, and so are the video
# encoders, so they do not link FFmpeg).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng-dev, libgif-dev, cmake (>= 3.25) | pkg-config")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
include(CPack)
