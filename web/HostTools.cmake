# The browser build of korvel's own tree runs the data tools built for the
# host, so that its data files are byte for byte those of the Linux build:
# korvel_web_page's trig.dat through KORVEL_MKTRIGDAT, and bulge's
# wallpapers, KORVEL_HOST_WALLPAPERS; and the page's module of the codes it
# shares with the machine, written from the machine's headers (the global
# property KORVEL_WEB_MACHINE_CODES names it for korvel_web_page). Included
# before the programs' folders.
include(ExternalProject)
set(KORVEL_HOST_CXX c++ CACHE STRING "The host's C++ compiler, for the tools that make the run-time data")
set(korvel_host_data ${CMAKE_BINARY_DIR}/data)
set(korvel_host_tools ${CMAKE_BINARY_DIR}/host-tools)
set(KORVEL_MKTRIGDAT ${korvel_host_tools}/tools/korvel-mktrigdat)
set(korvel_page_codes ${korvel_host_tools}/page)
set_property(GLOBAL PROPERTY KORVEL_WEB_MACHINE_CODES ${korvel_page_codes}/machine_codes.js)
set(KORVEL_HOST_WALLPAPERS ${korvel_host_data}/bulge_wp.000 ${korvel_host_data}/bulge_wp.001
                           ${korvel_host_data}/bulge_wp.002)
ExternalProject_Add(host_tools
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host_tools
    BINARY_DIR ${korvel_host_tools}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KORVEL_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
               -DKORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DKORVEL_DATA_DIR=${korvel_host_data}
               -DKORVEL_PAGE_CODES_DIR=${korvel_page_codes} -DKORVEL_WERROR=${KORVEL_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KORVEL_MKTRIGDAT} ${KORVEL_HOST_WALLPAPERS} ${korvel_page_codes}/machine_codes.js)
unset(korvel_page_codes)
unset(korvel_host_data)
unset(korvel_host_tools)

# The gallery's still of each program is a frame of the native program's own
# capture, run headless at build time (web/CMakeLists.txt): the native build
# of the programs alone, without tests or benchmarks.
set(KORVEL_HOST_CC cc CACHE STRING "The host's C compiler, for the native programs the gallery's stills come from")
set(KORVEL_HOST_PROGRAMS_DIR ${CMAKE_BINARY_DIR}/host-programs/bin)
ExternalProject_Add(host_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host-programs
    CMAKE_ARGS -DCMAKE_C_COMPILER=${KORVEL_HOST_CC} -DCMAKE_CXX_COMPILER=${KORVEL_HOST_CXX}
               -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF
               -DKORVEL_WERROR=${KORVEL_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target starfield bulge modes
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KORVEL_HOST_PROGRAMS_DIR}/starfield ${KORVEL_HOST_PROGRAMS_DIR}/bulge
                     ${KORVEL_HOST_PROGRAMS_DIR}/modes)
