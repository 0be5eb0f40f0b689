# korva_discover_test_suites(<target> [TIMEOUT <s>] [COST <n>])
#
# One CTest test per GoogleTest suite, named after its filter ("<suite>.*"), running the cases of
# that suite in one process. For binaries whose cases are short or repeat work that a process
# computes once (a rendered recording, a decoded video, the framework's start-up under the
# sanitizers): a process per case there spends more time starting and re-computing than testing.
# Like gtest_discover_tests, the suites are listed after each build; a test whose cases all
# skipped is reported skipped (the test main exits with 77 then).
#
# Run as a script (cmake -P) it is the listing step itself.

if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(
        COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${TEST_WORKING_DIR}"
        TIMEOUT 60
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(REMOVE "${CTEST_FILE}")
        message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${errors}")
    endif()

    # Unindented lines name a suite ("Suite."), indented ones its cases ("Case" or "Case/param"),
    # each perhaps followed by "  # GetParam() = ...".
    string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
    string(REPLACE ";" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ ]+)\\.$")
            set(suite "${CMAKE_MATCH_1}")
            list(APPEND suites "${suite}")
            set(cases_${suite} "")
            set(params_${suite} "")
        elseif(line MATCHES "^  ([^ /]+)(/([^ ]+))?$")
            list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
            if(CMAKE_MATCH_2)
                list(APPEND params_${suite} "${CMAKE_MATCH_3}")
            endif()
        endif()
    endforeach()

    # Where several cases take the same parameter (a file, a product), the cases of one parameter
    # share a process: what they share is computed once and the parameters still run in parallel.
    set(filters "")
    foreach(suite IN LISTS suites)
        set(cases ${cases_${suite}})
        list(REMOVE_DUPLICATES cases)
        set(params ${params_${suite}})
        list(REMOVE_DUPLICATES params)
        list(LENGTH cases case_count)
        list(LENGTH params param_count)
        if(case_count GREATER 1 AND param_count GREATER 1)
            foreach(param IN LISTS params)
                list(APPEND filters "${suite}.*/${param}")
            endforeach()
        else()
            list(APPEND filters "${suite}.*")
        endif()
    endforeach()

    set(script "")
    foreach(name IN LISTS filters)
        string(APPEND script
            "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
            " TIMEOUT ${TEST_TIMEOUT} COST ${TEST_COST} SKIP_RETURN_CODE 77)\n")
    endforeach()
    file(WRITE "${CTEST_FILE}" "${script}")
    return()
endif()

set(KORVA_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(korva_discover_test_suites target)
    cmake_parse_arguments(ARG "" "TIMEOUT;COST" "" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 900)
    endif()
    if(NOT ARG_COST)
        set(ARG_COST 0)
    endif()

    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
    # In the command, so that a change to the listing step lists every binary again.
    file(MD5 ${KORVA_TEST_SUITES_SCRIPT} script_hash)
    add_custom_command(TARGET ${target} POST_BUILD
        BYPRODUCTS "${base}_tests.cmake"
        COMMAND "${CMAKE_COMMAND}"
                -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
                -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
                -D "TEST_TIMEOUT=${ARG_TIMEOUT}"
                -D "TEST_COST=${ARG_COST}"
                -D "CTEST_FILE=${base}_tests.cmake"
                -D "SCRIPT_HASH=${script_hash}"
                -P "${KORVA_TEST_SUITES_SCRIPT}"
        VERBATIM)
    file(WRITE "${base}_include.cmake"
        "if(EXISTS \"${base}_tests.cmake\")\n"
        "    include(\"${base}_tests.cmake\")\n"
        "else()\n"
        "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
