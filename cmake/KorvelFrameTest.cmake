# korvel_add_frame_test: a CTest test that runs a program headless and
# compares chosen frames with pictures stored beside the sources.
#
#   korvel_add_frame_test(NAME cube_frames PROGRAM cube FRAMES 1,30,60
#                         [CLOCK 12:00:00.00] [INPUT "10:key 1E" "12:key 9E"]
#                         GOLDEN ${CMAKE_CURRENT_SOURCE_DIR}/golden)
#
# NAME     the test's name
# PROGRAM  an executable target; it runs in its own directory, so the data
#          files it reads by name must lie beside it (korvel_add_program
#          puts them there)
# FRAMES   frames and ranges, as 1,30,60 or 10-12 (several values are
#          joined with commas); Esc is pressed one frame after the last
# CLOCK    the DOS time at start; without it the run follows the host's
#          clock, and a program that seeds from it differs from run to run
# INPUT    recorded keys and mouse motions, FRAME:key XX or FRAME:mouse DX DY
#          [BUTTONS]: one event per value, or several in one quoted value
#          separated by ;
# GOLDEN   the directory of the stored frames, frame_NNNNNN.png
#
# On a difference the test fails with one line naming the frame and the
# first differing pixel, and writes the frame as found beside the stored one
# as frame_NNNNNN.found.png.
#
# Writing the stored frames (the first time, or after an intended change):
#   KORVEL_UPDATE_GOLDEN=1 ctest -R cube_frames
# or for every frame test of a build, until it is turned off again:
#   cmake -DKORVEL_UPDATE_GOLDEN=ON .   then   ctest
# Look at the pictures written before committing them.
#
# The check is made by the korvel-framecheck tool: korvel::framecheck from an
# installed package, or the framecheck target inside korvel's own tree.
#
# Configured with Emscripten's toolchain, the call adds no test: the program
# is then a web page, which CTest cannot run, and the browser build of korvel
# has no framecheck. The same project built for Linux keeps its test.
include_guard(GLOBAL)

option(KORVEL_UPDATE_GOLDEN "Frame tests rewrite their stored frames instead of comparing" OFF)

function(korvel_add_frame_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;PROGRAM;CLOCK;GOLDEN" "FRAMES;INPUT")
    foreach(required NAME PROGRAM FRAMES GOLDEN)
        if(NOT arg_${required})
            message(FATAL_ERROR "korvel_add_frame_test: ${required} is missing")
        endif()
    endforeach()
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvel_add_frame_test: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(EMSCRIPTEN)
        return()
    endif()

    if(TARGET korvel::framecheck)
        set(tool korvel::framecheck)
    elseif(TARGET framecheck)
        set(tool framecheck)
    else()
        message(FATAL_ERROR "korvel_add_frame_test: no korvel::framecheck tool; "
                            "find_package(korvel) provides it")
    endif()

    list(JOIN arg_FRAMES "," frames)
    set(command $<TARGET_FILE:${tool}> --program $<TARGET_FILE:${arg_PROGRAM}>
                --frames ${frames} --golden ${arg_GOLDEN})
    if(DEFINED arg_CLOCK)
        list(APPEND command --clock ${arg_CLOCK})
    endif()
    if(DEFINED arg_INPUT)
        # The events travel as one argument. Their separator is CMake's list
        # separator: each event is taken whether it came escaped or not, and
        # every separator is escaped so that the test command keeps it.
        set(events "")
        foreach(event IN LISTS arg_INPUT)
            string(REPLACE "\\;" ";" event "${event}")
            string(REPLACE ";" "\\;" event "${event}")
            if(events)
                string(APPEND events "\\;")
            endif()
            string(APPEND events "${event}")
        endforeach()
        list(APPEND command --input "${events}")
    endif()
    if(KORVEL_UPDATE_GOLDEN)
        list(APPEND command --update)
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${command})
endfunction()
