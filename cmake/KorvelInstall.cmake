# What `cmake --install` puts where, under the GNU directories:
#
#   lib/libkorvel.a (or .so.1 with BUILD_SHARED_LIBS)   the library, the machine inside
#   lib/korvel/libkorvel-window.so                       the window, loaded when one is wanted
#   lib/korvel/libkorvel-video.so                        the video encoders, loaded for a video
#   include/korvel/                                      the public headers
#   lib/cmake/korvel/                                    find_package(korvel): korvel::korvel,
#                                                        korvel_add_program, korvel_add_frame_test
#   lib/pkgconfig/korvel.pc                              pkg-config korvel
#   bin/korvel-mktrigdat, korvel-mkwallpaper, ...        the data tools
#   libexec/korvel/ + bin/korvel-starfield, ...          the demos with their data beside them,
#                                                        started through links in bin/
#   share/doc/korvel/                                    README, licence, changes, reference
#   share/korvel/web/                                    the browser build: the page's files

include(CMakePackageConfigHelpers)
set(KORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/korvel)
set(KORVEL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/korvel)
set(KORVEL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/korvel)

# korvel_module_dir_from(dir out): the installed modules' folder as
# seen from the installed folder `dir`, for a program or library there to
# find it from its own real location: relative, so that the whole tree may
# be moved or unpacked under another prefix, or absolute where the module's
# folder was given as an absolute install directory. (The prefix may still
# change at install time, `--prefix` or a package's; the relative path
# between two folders under it does not.)
function(korvel_module_dir_from dir out)
    if(IS_ABSOLUTE ${KORVEL_MODULE_DIR})
        set(${out} ${KORVEL_MODULE_DIR} PARENT_SCOPE)
        return()
    endif()
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE)
    cmake_path(ABSOLUTE_PATH KORVEL_MODULE_DIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE
               OUTPUT_VARIABLE module)
    cmake_path(RELATIVE_PATH module BASE_DIRECTORY ${dir} OUTPUT_VARIABLE relative)
    if(relative STREQUAL "")
        set(relative .)
    endif()
    set(${out} ${relative} PARENT_SCOPE)
endfunction()

# korvel_install_program(name TITLE text COMMENT text CATEGORIES list
#                        [DATA file...]): installs one of the tree's
# programs with its run-time data beside it, and a link
# bin/korvel-<name> to it: the data stays out of bin/, and the program
# finds it beside its real location. The program carries its C++ runtime
# (CarriedRuntime.cmake), in the build as installed. A desktop's menu gets
# it too: share/applications/korvel-<name>.desktop, with TITLE, COMMENT and
# CATEGORIES, and the icon korvel-<name>.svg beside the program's sources.
# Started from the menu it saves its shots and recordings in the desktop's
# picture folder (xdg-user-dir PICTURES, else ~/Pictures), under korvel/:
# the folder it is started in there is the home folder, no place for them.
function(korvel_install_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TITLE;COMMENT;CATEGORIES" "DATA")
    foreach(key TITLE COMMENT CATEGORIES)
        if(NOT arg_${key})
            message(FATAL_ERROR "korvel_install_program(${name}): ${key} is missing")
        endif()
    endforeach()
    set(icon ${CMAKE_CURRENT_SOURCE_DIR}/korvel-${name}.svg)
    if(NOT EXISTS ${icon})
        message(FATAL_ERROR "korvel_install_program(${name}): no icon ${icon}")
    endif()
    if(EMSCRIPTEN)
        return()
    endif()
    korvel_carry_cxx_runtime(${name})
    set_target_properties(${name} PROPERTIES KORVEL_INSTALLED_PROGRAM ON)
    if(NOT KORVEL_INSTALL)
        return()
    endif()
    install(TARGETS ${name} RUNTIME DESTINATION ${KORVEL_PROGRAM_DIR} COMPONENT programs)
    if(arg_DATA)
        install(FILES ${arg_DATA} DESTINATION ${KORVEL_PROGRAM_DIR} COMPONENT programs)
    endif()
    cmake_path(RELATIVE_PATH KORVEL_PROGRAM_DIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR}
               OUTPUT_VARIABLE from_bin)
    set(link ${PROJECT_BINARY_DIR}/links/korvel-${name})
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/links)
    file(CREATE_LINK ${from_bin}/${name} ${link} SYMBOLIC)
    install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

    # The menu's entry; its Exec line (in the template) makes the picture
    # folder and names it in KORVEL_SHOTS.
    set(desktop_name "${arg_TITLE}")
    set(desktop_comment "${arg_COMMENT}")
    set(desktop_categories "${arg_CATEGORIES}")
    set(desktop ${PROJECT_BINARY_DIR}/desktop/korvel-${name}.desktop)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/korvel-program.desktop.in ${desktop} @ONLY)
    install(FILES ${desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
            COMPONENT programs)
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            COMPONENT programs)
endfunction()

function(korvel_install)
    install(TARGETS korvel EXPORT korvelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    if(TARGET korvel_window_module)
        # Loaded by the machine when a window is wanted; nothing links it.
        install(TARGETS korvel_window_module
            LIBRARY DESTINATION ${KORVEL_MODULE_DIR} COMPONENT runtime)
    endif()
    if(TARGET korvel_video_module)
        # Loaded by the machine when a video is asked for; nothing links it.
        install(TARGETS korvel_video_module
            LIBRARY DESTINATION ${KORVEL_MODULE_DIR} COMPONENT runtime)
    endif()
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/include/korvel
                      ${PROJECT_SOURCE_DIR}/platform/include/korvel
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
    install(FILES ${PROJECT_BINARY_DIR}/include/korvel/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel COMPONENT development)
    if(NOT EMSCRIPTEN)
        set(tools mktrigdat mkwallpaper)
        if(TARGET framecheck)
            list(APPEND tools framecheck)
        endif()
        install(TARGETS ${tools} EXPORT korvelTargets
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    endif()
    if(EMSCRIPTEN)
        list(TRANSFORM KORVEL_WEB_PAGE_FILES PREPEND ${KORVEL_WEB_PAGE_DIR}/ OUTPUT_VARIABLE page)
        get_property(codes GLOBAL PROPERTY KORVEL_WEB_MACHINE_CODES)
        install(FILES ${page} ${codes} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvel/web
            COMPONENT development)
    endif()
    install(EXPORT korvelTargets NAMESPACE korvel:: DESTINATION ${KORVEL_CMAKE_DIR}
        COMPONENT development)

    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/korvelConfig.cmake.in
        ${PROJECT_BINARY_DIR}/korvelConfig.cmake INSTALL_DESTINATION ${KORVEL_CMAKE_DIR})
    write_basic_package_version_file(${PROJECT_BINARY_DIR}/korvelConfigVersion.cmake
        COMPATIBILITY SameMajorVersion)
    set(modules ${PROJECT_SOURCE_DIR}/cmake/KorvelProgram.cmake)
    foreach(module KorvelFrameTest KorvelWebPage)
        if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/${module}.cmake)
            list(APPEND modules ${PROJECT_SOURCE_DIR}/cmake/${module}.cmake)
        endif()
    endforeach()
    install(FILES ${PROJECT_BINARY_DIR}/korvelConfig.cmake
                  ${PROJECT_BINARY_DIR}/korvelConfigVersion.cmake ${modules}
        DESTINATION ${KORVEL_CMAKE_DIR} COMPONENT development)

    # pkg-config finds the prefix from where the file lies, so an installed
    # tree can be moved or unpacked elsewhere.
    cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX
               BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig OUTPUT_VARIABLE up)
    set(KORVEL_PC_PREFIX "\${pcfiledir}/${up}")
    string(REGEX REPLACE "/$" "" KORVEL_PC_PREFIX "${KORVEL_PC_PREFIX}")
    set(KORVEL_PC_REQUIRES_PRIVATE "libpng libgif")
    # A program linked from this file finds the window module of this tree
    # by its run path, as one built with the CMake package does.
    if(IS_ABSOLUTE ${KORVEL_MODULE_DIR})
        set(KORVEL_PC_MODULE_DIR ${KORVEL_MODULE_DIR})
    else()
        set(KORVEL_PC_MODULE_DIR "\${prefix}/${KORVEL_MODULE_DIR}")
    endif()
    set(KORVEL_PC_MODULE_LINK " -Wl,-rpath,\${windowmoduledir}")
    if(EMSCRIPTEN)
        set(KORVEL_PC_REQUIRES_PRIVATE "")
        set(KORVEL_PC_MODULE_LINK "")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/korvel.pc.in ${PROJECT_BINARY_DIR}/korvel.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/korvel.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                  ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)
    if(EXISTS ${PROJECT_SOURCE_DIR}/examples/template)
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/template
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT documentation)
    endif()
    # The reference, when scripts/docs has made it.
    install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/reference COMPONENT documentation OPTIONAL)
endfunction()
