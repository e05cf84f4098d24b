# The menu entries the build makes (build/desktop/korvel-*.desktop), as a
# desktop reads them: each must pass desktop-file-validate without a word,
# hints included, since a hint such as two main categories shows the
# program twice in a menu. VALIDATE is the validator, found when the build
# is configured (tests/CMakeLists.txt skips the test without it).
file(GLOB entries "${DESKTOP_DIR}/*.desktop")
if(NOT entries)
    message(FATAL_ERROR "no menu entries in ${DESKTOP_DIR}")
endif()
set(failed FALSE)
foreach(entry IN LISTS entries)
    execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
        message("${entry}: status ${status}\n${out}")
        set(failed TRUE)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "a menu entry does not validate")
endif()
