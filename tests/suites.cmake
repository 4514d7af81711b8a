# Registers the test program's suites with CTest, one process a suite (or a
# shard of one): run after each link of the test program, it lists the tests
# and writes the add_test() lines to OUT. A process per test would load the
# sanitizer runtime and the fixtures' data again for each of some 1,800 tests.
#   cmake -D EXE=... -D OUT=... -D TIMEOUT=... [-D SKIP=regex] [-D SHARDS=Suite:N;...]
#         [-D SINGLE=regex] -P suites.cmake
# SKIP: suites registered elsewhere (display, whole games); SINGLE: suites whose
# tests each need a fresh process; SHARDS: suites split into N processes.
execute_process(COMMAND "${EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    # A comment after the name (a parameter's value) is not part of it.
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^  ([^ ]+)$")
        list(APPEND "tests_${suite}" "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
    endif()
endforeach()

set(script "")
set(count 0)
foreach(suite IN LISTS suites)
    if(SKIP AND suite MATCHES "${SKIP}")
        continue()
    endif()
    set(shards 1)
    foreach(entry IN LISTS SHARDS)
        if(entry MATCHES "^(.+):([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
            set(shards ${CMAKE_MATCH_2})
        endif()
    endforeach()
    if(SINGLE AND suite MATCHES "${SINGLE}")
        foreach(test IN LISTS "tests_${suite}")
            string(APPEND script "add_test([==[${suite}.${test}]==] \"${EXE}\" [==[--gtest_filter=${suite}.${test}]==])\n"
                "set_tests_properties([==[${suite}.${test}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
            math(EXPR count "${count} + 1")
        endforeach()
    elseif(shards GREATER 1)
        math(EXPR last "${shards} - 1")
        foreach(index RANGE ${last})
            set(name "${suite}:${index}")
            string(APPEND script "add_test([==[${name}]==] \"${EXE}\" [==[--gtest_filter=${suite}.*]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT} "
                "ENVIRONMENT \"GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}\")\n")
            math(EXPR count "${count} + 1")
        endforeach()
    else()
        string(APPEND script "add_test([==[${suite}]==] \"${EXE}\" [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "${EXE} lists no tests")
endif()
file(WRITE "${OUT}.new" "${script}")
file(RENAME "${OUT}.new" "${OUT}")
