# JUCE's modules are interface libraries whose sources compile into every target that links
# them. We compile them once per flag set into static libraries instead and re-export only
# their include paths and definitions, so plugins, the app and the tests share one build.

set(TESSARO_JUCE_MODULES
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_core
    juce::juce_data_structures
    juce::juce_events
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra)
# The ThreadSanitizer build runs headless tests only and has no use for OpenGL.
if(NOT TESSARO_THREAD_BUILD)
    list(APPEND TESSARO_JUCE_MODULES juce::juce_opengl)
endif()

# Compiles a JUCE module from a copy of the Debian sources with our patch applied, made at
# configure time and made again when the patch, the JUCE version or the modules' folder
# changes. Debian's sources end their lines with CR LF; the files the patch names are turned to
# LF first, as the patch is written.
function(tessaro_patch_juce_module module patch)
    set(patched_modules ${CMAKE_BINARY_DIR}/juce_patched)
    set(copy ${patched_modules}/${module})
    set(stamp ${patched_modules}/${module}.stamp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})
    file(SHA256 ${patch} patch_hash)
    set(wanted "${JUCE_MODULES_DIR}/${module} ${JUCE_VERSION} ${patch_hash}")
    set(done "")
    if(EXISTS ${stamp})
        file(READ ${stamp} done)
    endif()
    if(NOT done STREQUAL wanted)
        file(REMOVE_RECURSE ${copy} ${stamp})
        file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${patched_modules})
        file(STRINGS ${patch} patched_files REGEX "^\\+\\+\\+ b/")
        foreach(line IN LISTS patched_files)
            string(REGEX REPLACE "^\\+\\+\\+ b/" "" patched_file "${line}")
            file(READ ${patched_modules}/${patched_file} text)
            string(REPLACE "\r\n" "\n" text "${text}")
            file(WRITE ${patched_modules}/${patched_file} "${text}")
        endforeach()
        find_program(TESSARO_PATCH patch REQUIRED)
        execute_process(COMMAND ${TESSARO_PATCH} -p1 --forward --input ${patch}
            WORKING_DIRECTORY ${patched_modules}
            RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch} does not apply to ${JUCE_MODULES_DIR}/${module}:\n${output}")
        endif()
        file(WRITE ${stamp} "${wanted}")
    endif()
    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/${module}/" "${copy}/")
    # Only the sources change: the copy's headers are Debian's, and users of the module may
    # include either.
    set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# JUCE 7.0.5 lets a failed lookup of another client's window (the focus window, or a window
# manager's frame destroyed between two requests) reach the process's X error handler, and
# inside a plugin that is the host's, which may end the host. The patch traps the errors of
# those lookups on JUCE's own display. It can go once the JUCE we build on traps them itself.
tessaro_patch_juce_module(juce_gui_basics ${PROJECT_SOURCE_DIR}/cmake/juce/lookup-error-trap.patch)

# JUCE 7.0.5's ChildProcess builds the new program's argument list in the forked child, and an
# allocation between fork and exec can hang the child for good on a lock that another thread
# held at the fork, as it did under AddressSanitizer with the gsettings lookup of
# juce::Desktop. The patch builds the list before the fork.
tessaro_patch_juce_module(juce_core ${PROJECT_SOURCE_DIR}/cmake/juce/child-process-fork.patch)

set(TESSARO_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_JACK=0
    JUCE_ALSA=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Link-time optimisation of release builds, its code generation spread over the machine's
# cores (a bare -flto runs it serially and says so).
add_library(tessaro_lto INTERFACE)
target_compile_options(tessaro_lto INTERFACE $<$<CONFIG:Release>:-flto=auto>)
target_link_options(tessaro_lto INTERFACE $<$<CONFIG:Release>:-flto=auto>)
# Code generation at link time warns about the third-party code it inlines (the VST3 SDK's
# string conversion, whose length check GCC cannot follow); its compile warnings are off already.
target_link_options(tessaro_lto INTERFACE $<$<CONFIG:Release>:-Wno-stringop-overflow>)

function(tessaro_add_juce_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${TESSARO_JUCE_MODULES}
        PUBLIC juce::juce_recommended_config_flags tessaro_lto
            # Debian's JUCE decodes images with the system's libpng and libjpeg.
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_compile_definitions(${name} PUBLIC ${TESSARO_JUCE_DEFINITIONS} ${ARGN})
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # UndefinedBehaviorSanitizer checks our own code; in JUCE's modules it would more than
    # double their compile time. Their memory errors are still AddressSanitizer's.
    if(TESSARO_SANITIZE MATCHES "undefined")
        target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
    endif()
endfunction()

# One build serves the plugins, the app, the engine and the tests. VST3 hosting is on for the
# test host; JUCE's VST3 wrapper then takes the SDK from the hosting code instead of compiling
# it twice. The ThreadSanitizer build hosts nothing.
if(TESSARO_THREAD_BUILD)
    tessaro_add_juce_library(tessaro_juce JUCE_PLUGINHOST_VST3=0)
else()
    tessaro_add_juce_library(tessaro_juce JUCE_PLUGINHOST_VST3=1)
endif()
add_library(tessaro_juce_host ALIAS tessaro_juce)

# A VST3 plugin whose JUCE code comes from tessaro_juce: only the thin VST3 wrapper is
# compiled per plugin. The bundle's module links the plugin's code as a static library, which
# does not pass on link options: it takes the link-time optimisation settings itself, or GCC
# would optimise its link serially with the default warnings.
function(tessaro_add_vst3 target)
    juce_add_plugin(${target} FORMATS VST3 ${ARGN})
    target_link_libraries(${target} PRIVATE tessaro_juce)
    target_link_libraries(${target}_VST3 PRIVATE tessaro_lto)
    # JUCE 7.0.5's wrapper answers a host that asks for a MIDI controller past its table (the
    # VST3 SDK's validator asks for 130) by reading past that table. The sanitized wrapper
    # reports array bounds without ending the process, so that the validator run can let that
    # one known report pass (tests/validation/juce_wrapper.supp); elsewhere it still halts.
    if(TESSARO_SANITIZE MATCHES "undefined")
        target_compile_options(${target}_VST3 PRIVATE -fsanitize-recover=bounds)
    endif()
endfunction()
