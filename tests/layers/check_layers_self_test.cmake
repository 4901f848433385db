# Runs the layer check on two small trees: one that keeps the rule (with the
# near misses a careless pattern would flag) and one that breaks it in every
# way the check knows, which must fail naming each reach.
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURES=<fixtures folder> -P check_layers_self_test.cmake
function(run_check root result_var output_var)
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

run_check(${FIXTURES}/clean result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the clean tree was refused:\n${output}")
endif()

run_check(${FIXTURES}/reaching result output)
if(result EQUAL 0)
    message(FATAL_ERROR "the reaching tree passed the check:\n${output}")
endif()
# Joined lines: the check's message is wrapped at any space.
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
set(expected
    "src/viewer/browser.cpp:3: a module includes a host header"
    "src/ansi/screen.h:3: a module includes a host header"
    "src/textui/console.cpp:1: a module names the host"
    "src/textui/console.cpp:7: a module names the host"
    "src/pc/clock.h:3: a public PC header includes a host header"
    "src/host/window/window.cpp:2: a host file includes a PC header"
    "6 upward reach(es)")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check did not report \"${line}\":\n${output}")
    endif()
endforeach()
message(STATUS "the layer check finds every reach and nothing else")
