# tessaro_add_test(<target> SOURCES ... LIBS ... LABELS <label> ... [USES_LINK_PORT] [REAL_TIME])
# A GoogleTest executable whose tests CTest lists one by one. LIBS names the main too:
# GTest::gtest_main for plain C++, tessaro_test_main where JUCE's message thread is needed.
# USES_LINK_PORT: the tests start a Tessaro Main or a Track plugin on the Track link's fixed
# port, so no two such tests may run at once: they share a resource lock and run beside the
# tests that take no port.
# REAL_TIME: the tests measure timing against the wall clock. They get the label "serial"
# instead of their own: ./test.sh runs those one at a time, after the others, so that no other
# test loads the machine meanwhile. A program that does both names both.
# LABELS gui: each test runs on an X server of its own (scripts/with-own-display.sh).
#
# The ThreadSanitizer build (TESSARO_SANITIZE=thread) runs only the headless tests of the code
# where threads meet, listed below; it builds them through the target tessaro_thread_tests and
# nothing else, so no GUI test, no bundle and no benchmark is compiled twice.
set(TESSARO_THREAD_TESTS
    # The events, guarded values, history and project that threads share.
    tessaro_model_tests
    # The MIDI output queue, the SoundFont sources and note queue fed to the audio thread, the
    # players' positions and the chord preview's timer, the outputs.
    tessaro_midi_queue_tests
    tessaro_soundfont_tests
    tessaro_soundfont_instrument_tests
    tessaro_player_tests
    tessaro_outputs_tests
    # The framed connections, the connection table and the track assignments.
    tessaro_link_protocol_tests
    tessaro_link_server_tests
    tessaro_track_assignments_tests
    tessaro_track_plugin_link_tests
    # The Track plugin's link client, its callback gate and its processor.
    tessaro_track_link_tests
    tessaro_track_processor_tests
    # Tessaro Main saved and restored from a host's thread while the link edits the song.
    tessaro_main_thread_tests)

if(TESSARO_SANITIZE STREQUAL "thread")
    set(TESSARO_THREAD_BUILD ON)
    add_custom_target(tessaro_thread_tests)
else()
    set(TESSARO_THREAD_BUILD OFF)
endif()

function(tessaro_add_test target)
    cmake_parse_arguments(T "USES_LINK_PORT;REAL_TIME" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    # Tests spell commands short: the fields that apply() fills in are left out.
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
    # Optimised, GCC 12 takes the std::set inside the tests' tables of chords for uninitialised.
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized>)
    # UndefinedBehaviorSanitizer checks the code under test, in its libraries; in the tests' own
    # sources it would cost two fifths of their compile time.
    if(TESSARO_SANITIZE MATCHES "undefined")
        target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
    if(TESSARO_THREAD_BUILD)
        if(NOT target IN_LIST TESSARO_THREAD_TESTS)
            return()
        endif()
        add_dependencies(tessaro_thread_tests ${target})
    endif()
    set(properties TIMEOUT 600)
    if(T_USES_LINK_PORT)
        list(APPEND properties RESOURCE_LOCK tessaro_link_port)
    endif()
    # A test carries one label: the generated test script cannot pass a list.
    if(T_REAL_TIME)
        set(label serial)
    elseif(T_LABELS)
        list(GET T_LABELS 0 label)
    else()
        set(label ${target})
    endif()
    if("gui" IN_LIST T_LABELS)
        set_target_properties(${target} PROPERTIES
            CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-own-display.sh)
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES ${properties} LABELS ${label})
endfunction()

# tessaro_add_planted_folder_test(<name> <program> <case> LABEL <label> [USES_LINK_PORT])
# One case of a test program, run on a display of its own where another local user took this
# user's folder in /tmp first and the session has no XDG_RUNTIME_DIR
# (tests/support/with-planted-folder.sh, which needs root).
function(tessaro_add_planted_folder_test name program case)
    cmake_parse_arguments(T "USES_LINK_PORT" "LABEL" "" ${ARGN})
    if(TESSARO_THREAD_BUILD)
        return()
    endif()
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-planted-folder.sh
            ${PROJECT_SOURCE_DIR}/scripts/with-own-display.sh
            ${PROJECT_SOURCE_DIR}/tests/support/one-test-case.sh $<TARGET_FILE:${program}> ${case})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT 300 SKIP_RETURN_CODE 77)
    if(T_USES_LINK_PORT)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK tessaro_link_port)
    endif()
endfunction()
