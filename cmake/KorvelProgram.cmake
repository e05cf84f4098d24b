# korvel_add_program: a program on korvel, with what it reads at run time
# beside it.
#
#   korvel_add_program(NAME name SOURCES file... [DATA file...] [TRIG steps])
#
# Builds the executable `name` from the sources, linked with korvel::korvel,
# and after every build puts beside it
#   - with TRIG, trig.dat: the sine and cosine file of `steps` records (1 to
#     32767; the demos use 1440, a quarter of a degree) that korvel's tables
#     are read from when the machine has no maths coprocessor, made by
#     korvel's mktrigdat tool;
#   - the DATA files, copied. A relative path is taken from the current
#     source folder. A file that the build makes must be the OUTPUT of an
#     add_custom_command earlier in the same folder; any other file must
#     exist when the project is configured.
# A korvel program finds these files beside its own executable, wherever it
# is started from.
#
# Configured with Emscripten's toolchain against a browser build of korvel,
# the same call makes the program's web page instead (see KorvelWebPage).

function(korvel_add_program)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TRIG" "SOURCES;DATA")
    if(NOT arg_NAME)
        message(FATAL_ERROR "korvel_add_program: NAME is missing")
    endif()
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvel_add_program(${arg_NAME}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_SOURCES)
        message(FATAL_ERROR "korvel_add_program(${arg_NAME}): SOURCES is missing")
    endif()
    if(DEFINED arg_TRIG)
        if(NOT arg_TRIG MATCHES "^[0-9]+$" OR arg_TRIG LESS 1 OR arg_TRIG GREATER 32767)
            message(FATAL_ERROR "korvel_add_program(${arg_NAME}): TRIG must be a number of "
                                "records from 1 to 32767, not '${arg_TRIG}'")
        endif()
    endif()

    set(data)
    foreach(file IN LISTS arg_DATA)
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                   NORMALIZE OUTPUT_VARIABLE path)
        get_source_file_property(generated ${path} GENERATED)
        if(NOT EXISTS ${path} AND NOT generated)
            message(FATAL_ERROR "korvel_add_program(${arg_NAME}): the data file ${path} does not "
                                "exist, and no custom command in this folder makes it")
        endif()
        list(APPEND data ${path})
    endforeach()

    # The data files are sources that are never compiled, so that those the
    # build makes are made before the program.
    add_executable(${arg_NAME} ${arg_SOURCES} ${data})
    if(data)
        set_source_files_properties(${data} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    target_link_libraries(${arg_NAME} PRIVATE korvel::korvel)

    if(EMSCRIPTEN)
        if(COMMAND korvel_web_page)
            korvel_web_page(${arg_NAME} TRIG "${arg_TRIG}" DATA ${data})
        endif()
        return()
    endif()
    if(DEFINED arg_TRIG)
        add_custom_command(TARGET ${arg_NAME} POST_BUILD
            COMMAND korvel::mktrigdat $<TARGET_FILE_DIR:${arg_NAME}>/trig.dat ${arg_TRIG}
            VERBATIM)
    endif()
    if(data)
        add_custom_command(TARGET ${arg_NAME} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${data} $<TARGET_FILE_DIR:${arg_NAME}>
            VERBATIM)
    endif()
endfunction()
