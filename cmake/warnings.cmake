# The warnings korvel's own code is built with, shared by the top level and
# the browser build's host tools.
option(KORVEL_WERROR "Treat compiler warnings as errors (the scripts turn it on)" OFF)

add_compile_options(-Wall -Wextra)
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
