# tessaro_add_test(<target> SOURCES ... LIBS ...)
# A GoogleTest executable whose tests CTest lists one by one. LIBS names the main too:
# GTest::gtest_main for plain C++, tessaro_test_main where JUCE's message thread is needed.
function(tessaro_add_test target)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 600 LABELS "${T_LABELS}")
endfunction()
