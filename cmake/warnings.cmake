# The warnings korvel's own code is built with, shared by the top level and
# the browser build's host tools.
option(KORVEL_WERROR "Treat compiler warnings as errors (the scripts turn it on)" OFF)

add_compile_options(-Wall -Wextra)
# GCC 12 reports overlapping copies that cannot happen inside libstdc++'s own
# std::string insert, which `"text" + std::string(...)` inlines at -O3 (GCC
# bugs 105329 and 105651, mended in GCC 13): the warning says nothing about
# our code there, and would make every such line in every file an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
if(KORVEL_WERROR)
    add_compile_options(-Werror)
endif()

# Narrowing and shadowing hide real faults in arithmetic on pixels, angles and
# addresses; the library, the programs and the tools are held to these too, so
# that each conversion says what it means with a cast.
function(korvel_strict_warnings)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE -Wshadow -Wconversion)
    endforeach()
endfunction()
