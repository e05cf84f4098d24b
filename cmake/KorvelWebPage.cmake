# korvel_web_page: a korvel program's web page, in a browser build made with
# Emscripten's toolchain. korvel_add_program calls it; a program made with
# add_executable can call it too.
#
#   korvel_web_page(name [TRIG steps] [DATA file...])
#
# Links the program `name` as a module the page starts, an ES module whose
# function making one is named after the program (hello: createHello,
# my-game: createMyGame), imported by the page's program worker; the
# program's waits for the retrace yield to the worker's event loop. What the program reads
# at run time is packed beside it in name.data, found by the program in its
# own folder as natively:
#   - with TRIG, trig.dat of `steps` records, written by korvel's native
#     tool korvel-mktrigdat: the one on PATH, or the one KORVEL_MKTRIGDAT
#     names. It comes with the native build of korvel, which is installed
#     beside the browser build for this;
#   - the DATA files, by their names.
# The page itself (index.html and the files it loads) is put in the folder
# the programs are built in, with programs.js listing the programs built
# there; serve the folder and open name's page as index.html?demo=name (the
# page starts the program at once when it is the only one there).
include_guard(GLOBAL)

# The page's files: beside this file in korvel's source tree, in
# share/korvel/web of an installed browser build. They are ES modules, each
# importing what it uses; the drawing side's worker and the program's are
# among them.
set(KORVEL_WEB_PAGE_FILES index.html style.css page.js player.js address.js screen.js page_keys.js
                           drawing.js drawing_worker.js program.js program_link.js program_worker.js
                           recording.js picture_files.js documents.js
                           vga_panel.js vga_panel.css)
# The module of the codes and names the page shares with the machine is
# written from the machine's headers when korvel is built: installed beside
# the others, and in korvel's own build where the global property
# KORVEL_WEB_MACHINE_CODES says (web/HostTools.cmake), made by host_tools.
set(KORVEL_WEB_MACHINE_CODES_FILE machine_codes.js)
foreach(korvel_candidate ${CMAKE_CURRENT_LIST_DIR}/../web ${CMAKE_CURRENT_LIST_DIR}/../../../share/korvel/web
                         ${CMAKE_CURRENT_LIST_DIR}/../../../../share/korvel/web)
    if(EXISTS ${korvel_candidate}/page.js)
        cmake_path(ABSOLUTE_PATH korvel_candidate NORMALIZE OUTPUT_VARIABLE KORVEL_WEB_PAGE_DIR)
        break()
    endif()
endforeach()
unset(korvel_candidate)

# Debian's Emscripten runs its optimiser at every link, with modules it finds
# through NODE_PATH: the programs' and those of whatever else the project
# builds, such as a generator of its data run at build time.
if(EMSCRIPTEN AND NOT DEFINED ENV{NODE_PATH} AND IS_DIRECTORY /usr/share/nodejs)
    get_property(korvel_launcher GLOBAL PROPERTY RULE_LAUNCH_LINK)
    if(NOT korvel_launcher)
        set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
    endif()
    unset(korvel_launcher)
endif()

# emcmake gives the node that runs the project's programs at build time a
# flag only older versions take (--experimental-wasm-threads); a node that
# refuses it runs them without.
if(EMSCRIPTEN AND "--experimental-wasm-threads" IN_LIST CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 korvel_node)
    execute_process(COMMAND ${korvel_node} --experimental-wasm-threads -e ""
                    RESULT_VARIABLE korvel_refused OUTPUT_QUIET ERROR_QUIET)
    if(korvel_refused)
        list(REMOVE_ITEM CMAKE_CROSSCOMPILING_EMULATOR --experimental-wasm-threads)
    endif()
    unset(korvel_node)
    unset(korvel_refused)
endif()

# The module's function name: "create" and the program's name in camel case.
function(korvel_web_export_name name out)
    string(REGEX MATCHALL "[A-Za-z0-9]+" words "${name}")
    set(result create)
    foreach(word IN LISTS words)
        string(SUBSTRING ${word} 0 1 first)
        string(SUBSTRING ${word} 1 -1 rest)
        string(TOUPPER ${first} first)
        string(APPEND result ${first}${rest})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(korvel_web_page name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TRIG" "DATA")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvel_web_page(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT KORVEL_WEB_PAGE_DIR)
        message(FATAL_ERROR "korvel_web_page(${name}): the page's files (page.js and the others) are "
                            "not in share/korvel/web beside this korvel package (${CMAKE_CURRENT_FUNCTION_LIST_DIR}); "
                            "is it the browser build of korvel?")
    endif()

    set(data)
    if(arg_TRIG)
        if(NOT KORVEL_MKTRIGDAT)
            find_program(KORVEL_MKTRIGDAT korvel-mktrigdat
                DOC "korvel's native tool that writes trig.dat for the browser build's pages")
        endif()
        if(NOT KORVEL_MKTRIGDAT)
            message(FATAL_ERROR
                "korvel_web_page(${name}): TRIG ${arg_TRIG} needs korvel's native tool "
                "korvel-mktrigdat to write trig.dat, and there is none on PATH. Install the native "
                "(Linux) build of korvel as well and put its bin/ on PATH, or give the tool's path "
                "with -DKORVEL_MKTRIGDAT=/path/to/korvel-mktrigdat.")
        endif()
        set(trig_dat ${CMAKE_CURRENT_BINARY_DIR}/${name}_web/trig.dat)
        add_custom_command(
            OUTPUT ${trig_dat}
            COMMAND ${KORVEL_MKTRIGDAT} ${trig_dat} ${arg_TRIG}
            DEPENDS ${KORVEL_MKTRIGDAT}
            COMMENT "Writing trig.dat for ${name}'s page"
            VERBATIM)
        # A source that is never compiled, so that it is made before the link.
        target_sources(${name} PRIVATE ${trig_dat})
        set_source_files_properties(${trig_dat} PROPERTIES HEADER_FILE_ONLY ON)
        list(APPEND data ${trig_dat})
    endif()
    list(APPEND data ${arg_DATA})

    set(packed)
    foreach(file IN LISTS data)
        cmake_path(GET file FILENAME file_name)
        list(APPEND packed "--preload-file=${file}@/${file_name}")
    endforeach()
    korvel_web_export_name(${name} export_name)
    target_link_options(${name} PRIVATE
        -O2 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
        -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=${export_name}
        -sEXPORTED_RUNTIME_METHODS=ENV,FS,ccall,callMain -sDISABLE_EXCEPTION_CATCHING=0 ${packed})
    if(data)
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${data})
        # The page fetches the packed files itself, to say which one is missing.
        set_target_properties(${name} PROPERTIES KORVEL_WEB_DATA ON)
    endif()

    set_property(GLOBAL APPEND PROPERTY KORVEL_WEB_PROGRAMS ${name})
    set_target_properties(${name} PROPERTIES KORVEL_WEB_EXPORT_NAME ${export_name})
    # The pages are written once every program is known, and where it is built.
    get_property(deferred GLOBAL PROPERTY KORVEL_WEB_PAGES_DEFERRED)
    if(NOT deferred)
        set_property(GLOBAL PROPERTY KORVEL_WEB_PAGES_DEFERRED ON)
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korvel_web_write_pages)
    endif()
endfunction()

# korvel_web_describe: what the page's gallery and player say of a program.
#
#   korvel_web_describe(name [TITLE text] [ABOUT text] [HOW text]
#                       [CONTROLS text] [PREVIEW path]
#                       [CHOICE label VALUES value... LABELS label...])
#
# TITLE names it in the gallery (its name otherwise); ABOUT says what it
# shows and HOW how it is made, a sentence or two each; CONTROLS what its
# keys and the mouse do. PREVIEW is a still picture, by its path from the
# page's folder. CHOICE offers the program's command line as a choice in the
# player: VALUES are the arguments (split at spaces; "" for none), LABELS
# what the page shows for each.
function(korvel_web_describe name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TITLE;ABOUT;HOW;CONTROLS;PREVIEW;CHOICE" "VALUES;LABELS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvel_web_describe(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    list(LENGTH arg_VALUES values)
    list(LENGTH arg_LABELS labels)
    if(NOT values EQUAL labels)
        message(FATAL_ERROR "korvel_web_describe(${name}): ${values} VALUES but ${labels} LABELS")
    endif()
    set(fields)
    foreach(field TITLE ABOUT HOW CONTROLS PREVIEW CHOICE)
        if(DEFINED arg_${field})
            string(TOLOWER ${field} key)
            korvel_web_js_string("${arg_${field}}" text)
            string(APPEND fields ", ${key}: ${text}")
        endif()
    endforeach()
    if(arg_CHOICE)
        set(choices)
        foreach(i RANGE 1 ${values})
            math(EXPR at "${i} - 1")
            if(at LESS values)
                list(GET arg_VALUES ${at} value)
                list(GET arg_LABELS ${at} label)
                korvel_web_js_string("${value}" value)
                korvel_web_js_string("${label}" label)
                string(APPEND choices "{ value: ${value}, label: ${label} }, ")
            endif()
        endforeach()
        string(APPEND fields ", choices: [${choices}]")
    endif()
    set_property(GLOBAL PROPERTY KORVEL_WEB_DESCRIPTION_${name} "${fields}")
endfunction()

# `text` as a JavaScript string literal.
function(korvel_web_js_string text out)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# One page for each folder programs are built in, listing them in
# programs.js.
function(korvel_web_write_pages)
    get_property(programs GLOBAL PROPERTY KORVEL_WEB_PROGRAMS)
    set(folders)
    foreach(program IN LISTS programs)
        get_target_property(folder ${program} RUNTIME_OUTPUT_DIRECTORY)
        if(NOT folder)
            get_target_property(folder ${program} BINARY_DIR)
        endif()
        string(MD5 key "${folder}")
        if(NOT key IN_LIST folders)
            list(APPEND folders ${key})
            set(first_${key} ${program})
            set(listing_${key})
        endif()
        get_target_property(export_name ${program} KORVEL_WEB_EXPORT_NAME)
        get_property(description GLOBAL PROPERTY KORVEL_WEB_DESCRIPTION_${program})
        get_target_property(packed ${program} KORVEL_WEB_DATA)
        if(packed)
            string(PREPEND description ", data: \"$<TARGET_FILE_BASE_NAME:${program}>.data\"")
        endif()
        string(APPEND listing_${key}
            "  { name: \"${program}\", module: \"$<TARGET_FILE_NAME:${program}>\", "
            "wasm: \"$<TARGET_FILE_BASE_NAME:${program}>.wasm\", "
            "exportName: \"${export_name}\"${description} },\n")
    endforeach()
    foreach(key IN LISTS folders)
        set(at "$<TARGET_FILE_DIR:${first_${key}}>")
        string(CONCAT listing
            "// The programs built into this folder, for the page; written by korvel_web_page.\n"
            "export const programs = [\n${listing_${key}}];\n")
        file(GENERATE OUTPUT ${at}/programs.js CONTENT "${listing}")
        # The page's files are korvel's own, with no generator expressions in them.
        foreach(file IN LISTS KORVEL_WEB_PAGE_FILES)
            file(GENERATE OUTPUT ${at}/${file} INPUT ${KORVEL_WEB_PAGE_DIR}/${file})
        endforeach()
        get_property(codes GLOBAL PROPERTY KORVEL_WEB_MACHINE_CODES)
        if(codes)
            # Made at build time: copied beside the page once it is.
            add_custom_target(korvel_web_machine_codes_${key} ALL
                COMMAND ${CMAKE_COMMAND} -E copy_if_different ${codes} ${at}/${KORVEL_WEB_MACHINE_CODES_FILE}
                COMMENT "Putting the machine's codes beside the page"
                VERBATIM)
            add_dependencies(korvel_web_machine_codes_${key} host_tools)
        else()
            file(GENERATE OUTPUT ${at}/${KORVEL_WEB_MACHINE_CODES_FILE}
                 INPUT ${KORVEL_WEB_PAGE_DIR}/${KORVEL_WEB_MACHINE_CODES_FILE})
        endif()
    endforeach()
endfunction()
