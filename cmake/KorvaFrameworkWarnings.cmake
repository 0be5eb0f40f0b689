# Which warnings reach our code from the framework, the same on every framework version.

# The framework's headers are system headers to every target, ours included: JUCE 8's headers
# trip warnings that JUCE 8's own recommended flags turn on (-Wfloat-equal), and ours are errors.
get_property(korva_framework_targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
list(FILTER korva_framework_targets INCLUDE REGEX "^juce_")
foreach(framework_target IN LISTS korva_framework_targets)
    get_target_property(framework_includes ${framework_target} INTERFACE_INCLUDE_DIRECTORIES)
    if(framework_includes)
        set_property(TARGET ${framework_target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${framework_includes})
    endif()
endforeach()

# JUCE 8 adds -Wfloat-equal to its recommended flags, which our DSP code's deliberate exact
# comparisons (gains of exactly 1, depths of exactly 0) would trip; it is turned off again after
# the framework's flags, so that both versions hold our code to the same warnings.
add_library(korva_warning_exceptions INTERFACE)
target_compile_options(korva_warning_exceptions INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wno-float-equal>)
target_link_libraries(korva_warnings INTERFACE korva_warning_exceptions)
