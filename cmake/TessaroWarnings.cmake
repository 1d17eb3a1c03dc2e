# The warning flags of the project's own code, in one interface target.
add_library(tessaro_warnings INTERFACE)
target_compile_options(tessaro_warnings INTERFACE -Wall -Wextra -Wpedantic)

# Gives every target below directory the warning flags, except those that compile only
# third-party code, which stay quiet: the JUCE library and JUCE's plugin format wrappers (the
# VST3 SDK). Called once at the end of the top-level list, so a target added anywhere gets the
# flags without asking for them.
function(tessaro_add_warnings_to_every_target directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(juce_kind ${target} JUCE_TARGET_KIND_STRING)
        if(target STREQUAL "tessaro_juce" OR (juce_kind AND NOT juce_kind STREQUAL "App"))
            # Third-party code warns when optimised, and where it uses what newer libraries
            # deprecate; its warnings are not ours to fix.
            target_compile_options(${target} PRIVATE -w)
        else()
            # First, so that the flags stand before those the target's libraries bring.
            get_target_property(libraries ${target} LINK_LIBRARIES)
            if(NOT libraries)
                set(libraries "")
            endif()
            set_property(TARGET ${target} PROPERTY LINK_LIBRARIES tessaro_warnings ${libraries})
            set_property(TARGET ${target} PROPERTY UNITY_BUILD ${TESSARO_UNITY_BUILD})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        tessaro_add_warnings_to_every_target(${subdirectory})
    endforeach()
endfunction()
