# tessaro_add_test(<target> SOURCES ... LIBS ... [LABELS ...] [USES_LINK_PORT])
# A GoogleTest executable whose tests CTest lists one by one. LIBS names the main too:
# GTest::gtest_main for plain C++, tessaro_test_main where JUCE's message thread is needed.
# USES_LINK_PORT: the tests start a Tessaro Main or a Track plugin on the Track link's fixed
# port, so CTest runs no two such tests at once.
function(tessaro_add_test target)
    cmake_parse_arguments(T "USES_LINK_PORT" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    set(properties TIMEOUT 600 LABELS "${T_LABELS}")
    if(T_USES_LINK_PORT)
        list(APPEND properties RESOURCE_LOCK tessaro_link_port)
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES ${properties})
endfunction()
