# Compiles a program the way another project would, with korvel's interface
# include directories alone, and lists every header the compile reads: none
# may be the machine's (pc/), the library's private ones (lib/*.h outside
# lib/include) or the platform's private facts (platform/*.h outside
# platform/include). Run by CTest:
#   cmake -DCOMPILER=... -DINCLUDES=dir;dir -DSOURCE=... -DSOURCE_DIR=... -P check_headers.cmake
set(flags)
foreach(dir IN LISTS INCLUDES)
    list(APPEND flags -I${dir})
endforeach()
execute_process(
    COMMAND ${COMPILER} -std=c++20 ${flags} -M ${SOURCE}
    RESULT_VARIABLE status OUTPUT_VARIABLE depends ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "a program including <korvel/korvel.h> does not compile with korvel's "
                        "interface include directories (${INCLUDES}) alone:\n${errors}")
endif()
string(REGEX REPLACE "[ \\\\\n]+" ";" headers "${depends}")
set(private)
foreach(header IN LISTS headers)
    if(header MATCHES "^${SOURCE_DIR}/(pc/.*|lib/[^/]*|platform/[^/]*|tests/.*|bench/.*)\\.h$")
        list(APPEND private ${header})
    endif()
endforeach()
if(private)
    list(JOIN private "\n  " shown)
    message(FATAL_ERROR "korvel's public headers reach private ones:\n  ${shown}")
endif()
