# korvel's names in their namespace, as other programs meet them. Each case
# compiles a program with korvel's interface include directories alone:
#   - a program written for 1.0, with the global spellings, builds;
#   - a program with its own line(), shutdown() and screen_width builds with
#     the global spellings off;
#   - with them off, a 1.0 spelling fails, and the compiler names the
#     namespace to look in;
#   - <curses.h> included first does not break korvel's headers;
#   - README's first program builds as it is printed.
# Run by CTest:
#   cmake -DCOMPILER=... -DINCLUDES=dir;dir -DSOURCE_DIR=... -DWORK_DIR=... -P check_names.cmake
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror)
foreach(dir IN LISTS INCLUDES)
    list(APPEND flags -I${dir})
endforeach()
set(failures)

function(compile rule expect source)
    execute_process(COMMAND ${COMPILER} ${flags} ${ARGN} ${SOURCE_DIR}/${source}
                    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
    if(expect STREQUAL "builds" AND NOT status EQUAL 0)
        set(failures "${failures}\n${rule}: ${source} does not compile:\n${errors}" PARENT_SCOPE)
    elseif(expect STREQUAL "names the namespace")
        if(status EQUAL 0)
            set(failures "${failures}\n${rule}: ${source} compiled" PARENT_SCOPE)
        elseif(NOT errors MATCHES "did you mean [^ ]*korvel::")
            set(failures "${failures}\n${rule}: the error does not point at korvel::\n${errors}"
                PARENT_SCOPE)
        endif()
    endif()
endfunction()

compile("a 1.0 program builds unchanged" builds tests/packaging/parent/hello.cpp)
compile("own names beside korvel's" builds tests/packaging/consumer/own_names.cpp)
compile("1.0 spellings with the global names off" "names the namespace"
        tests/packaging/parent/hello.cpp -DKORVEL_NO_GLOBAL_NAMES)
compile("curses included first" builds tests/seam/curses_first.cpp)

# README's own first program, as a reader copies it out.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "### Twenty lines of code" section)
if(section EQUAL -1)
    set(failures "${failures}\nREADME has no section \"Twenty lines of code\"")
else()
    string(SUBSTRING "${readme}" ${section} -1 readme)
    string(FIND "${readme}" "```cpp\n" start)
    math(EXPR start "${start} + 7")
    string(SUBSTRING "${readme}" ${start} -1 readme)
    string(FIND "${readme}" "\n```" end)
    string(SUBSTRING "${readme}" 0 ${end} program)
    file(WRITE ${WORK_DIR}/readme_hello.cpp "${program}\n")
    execute_process(COMMAND ${COMPILER} ${flags} ${WORK_DIR}/readme_hello.cpp
                    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        set(failures "${failures}\nREADME's twenty lines do not compile:\n${errors}")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
