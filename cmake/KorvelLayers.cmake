# The direction of the tree's layers, checked when the project is configured.
#
# korvel_check_includes(LAYER name MAY_USE folder... FILES file...)
#
# Every `#include "folder/file.h"` of one of the tree's folders in FILES must
# name a header of a folder in MAY_USE, or the configuration stops with a line
# naming the file, the include and what the layer may use. A header's folder
# is its directory, counted at the layer it belongs to: pc/devices/vga is
# pc/devices, and everything under platform/ is platform. The standard
# library's and the host's headers (<...>) are not ours and not checked.
function(korvel_check_includes)
    cmake_parse_arguments(PARSE_ARGV 0 C "" "LAYER" "MAY_USE;FILES")
    foreach(file IN LISTS C_FILES)
        file(STRINGS ${file} includes REGEX
             "^#include \"(pc|lib|platform|tests|bench|tools|fuzz|bulge|starfield|examples)/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"(.*)/[^/]*\".*$" "\\1" used "${line}")
            if(used MATCHES "^pc/devices/")
                set(used pc/devices)
            elseif(used MATCHES "^platform/")
                set(used platform)
            endif()
            if(NOT used IN_LIST C_MAY_USE)
                file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
                if(C_MAY_USE)
                    list(JOIN C_MAY_USE ", " allowed)
                else()
                    set(allowed "nothing of the tree")
                endif()
                message(FATAL_ERROR "${shown}: ${line}: the ${C_LAYER} layer may use only "
                                    "${allowed}")
            endif()
        endforeach()
    endforeach()
endfunction()
