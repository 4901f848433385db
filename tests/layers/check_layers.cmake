# The layer rule, read from the sources: cmake -DROOT=<folder holding src/> -P check_layers.cmake
#
# Link visibility keeps the host off the modules' own link interfaces, but a
# static library's private links still reach the final link line, so a call
# from a module into the host would link all the same. This check closes that
# door: it fails, naming each file and line, when
#   - a file of a module or program folder includes a host header or names
#     the host's namespace (a declaration of its own would otherwise do);
#   - a public header of the PC (not *_internal.h) includes a host header:
#     those name host types by forward declaration only;
#   - a file of the host includes a PC header other than the key codes,
#     which are facts of the PC's keyboard that the hosts produce.
if(NOT DEFINED ROOT)
    message(FATAL_ERROR "check_layers: ROOT is not set")
endif()

set(module_folders viewer appform ansi screens sysprobe textui dos)
set(host_include_regex "^[ \t]*#[ \t]*include[ \t]*[<\"]host/")
set(host_name_regex "(^|[^A-Za-z0-9_:])host::|namespace[ \t]+host([^A-Za-z0-9_]|$)")
set(pc_include_regex "^[ \t]*#[ \t]*include[ \t]*[<\"]pc/")
set(pc_headers_for_hosts "pc/key_codes.h")

set(faults "")

# Appends "file:line: what" for each line of `file` matching `regex`, leaving
# out comment lines and, for include checks, the headers in `allowed`.
function(check_lines file regex what allowed)
    file(STRINGS ${file} lines)
    set(number 0)
    set(found "")
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*//")
            continue()
        endif()
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(NOT code MATCHES "${regex}")
            continue()
        endif()
        set(skip FALSE)
        foreach(header IN LISTS allowed)
            if(code MATCHES "[<\"]${header}[>\"]")
                set(skip TRUE)
            endif()
        endforeach()
        if(NOT skip)
            file(RELATIVE_PATH shown ${ROOT} ${file})
            string(STRIP "${code}" code)
            string(REPLACE ";" "" code "${code}")
            list(APPEND found "${shown}:${number}: ${what}: ${code}")
        endif()
    endforeach()
    set(faults ${faults} ${found} PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS module_folders)
    file(GLOB_RECURSE files ${ROOT}/src/${folder}/*.h ${ROOT}/src/${folder}/*.cpp)
    foreach(file IN LISTS files)
        check_lines(${file} "${host_include_regex}" "a module includes a host header" "")
        check_lines(${file} "${host_name_regex}" "a module names the host" "")
    endforeach()
endforeach()

file(GLOB pc_headers ${ROOT}/src/pc/*.h)
list(FILTER pc_headers EXCLUDE REGEX "_internal[.]h$")
foreach(file IN LISTS pc_headers)
    check_lines(${file} "${host_include_regex}"
                "a public PC header includes a host header (forward-declare instead)" "")
endforeach()

file(GLOB_RECURSE host_files ${ROOT}/src/host/*.h ${ROOT}/src/host/*.cpp)
foreach(file IN LISTS host_files)
    check_lines(${file} "${pc_include_regex}" "a host file includes a PC header"
                "${pc_headers_for_hosts}")
endforeach()

if(faults)
    list(LENGTH faults count)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${count} upward reach(es) across the layers:\n${text}")
endif()
message(STATUS "the layers hold")
