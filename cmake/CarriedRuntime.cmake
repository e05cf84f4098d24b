# korvel_carry_cxx_runtime(target...): the programs korvel ships carry the
# parts of the C++ runtime they use, instead of mapping the whole shared
# libstdc++ and libgcc_s. A headless run then keeps about 1 MiB less resident
# (the shared runtime is mostly its symbol tables and relocations, touched at
# every start) and starts with fewer relocations to make. The window module
# keeps the shared runtime; nothing of the C++ runtime crosses between the
# two but plain objects and calls.
#
# KORVEL_CARRIED_CXX_RUNTIME=OFF links them to the shared runtime, as a
# distribution that rebuilds nothing for a runtime update may want. Sanitizer
# and fuzz builds, and the browser build, always use their own toolchain's.
option(KORVEL_CARRIED_CXX_RUNTIME
       "Link korvel's own programs with the C++ runtime inside them" ON)

function(korvel_carry_cxx_runtime)
    if(NOT KORVEL_CARRIED_CXX_RUNTIME OR EMSCRIPTEN OR KORVEL_SANITIZE OR KORVEL_FUZZ
       OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    foreach(target IN LISTS ARGN)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endforeach()
endfunction()
