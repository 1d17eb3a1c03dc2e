# tessaro_add_test(<target> SOURCES ... LIBS ... LABELS <label> ... [USES_LINK_PORT] [REAL_TIME])
# A GoogleTest executable whose tests CTest lists one by one. LIBS names the main too:
# GTest::gtest_main for plain C++, tessaro_test_main where JUCE's message thread is needed.
# USES_LINK_PORT: the tests start a Tessaro Main or a Track plugin on the Track link's fixed
# port, so no two such tests may run at once.
# REAL_TIME: the tests measure timing against the wall clock.
# Both get the label "serial" instead of their own: ./test.sh runs those one at a time, after
# the others, so that no other test shares the port or loads the machine meanwhile.
function(tessaro_add_test target)
    cmake_parse_arguments(T "USES_LINK_PORT;REAL_TIME" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    set(properties TIMEOUT 600)
    if(T_USES_LINK_PORT)
        list(APPEND properties RESOURCE_LOCK tessaro_link_port)
    endif()
    # A test carries one label: the generated test script cannot pass a list.
    if(T_USES_LINK_PORT OR T_REAL_TIME)
        set(label serial)
    elseif(T_LABELS)
        list(GET T_LABELS 0 label)
    else()
        set(label ${target})
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES ${properties} LABELS ${label})
endfunction()
