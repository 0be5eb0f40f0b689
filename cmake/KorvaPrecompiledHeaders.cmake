# Precompiled headers for our own targets. Parsing the framework's headers (and GoogleTest's, in
# the tests) is a large share of what each of our files costs to compile. Each kind of target
# reuses one precompiled header per build tree instead of building its own: GCC takes a
# precompiled header only with the code model it was made with, so the libraries (-fPIC) share one
# and the test programs (-fPIE, with GoogleTest) another. Targets that compile framework sources
# (the plug-in wrappers), Objective-C++ targets and the other programs keep plain includes.
option(KORVA_PRECOMPILE_HEADERS "Compile our targets with precompiled framework headers" ON)

# CMake keeps one file naming for precompiled headers, set by the compiler enabled last: with GCC
# for C++ and clang for Objective-C++ that is clang's, which GCC never finds. No system-header
# pragma: the framework's headers are system headers already.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(CMAKE_PCH_EXTENSION .gch)
    set(CMAKE_PCH_PROLOGUE "")
endif()

set(KORVA_PCH_FRAMEWORK_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_dsp/juce_dsp.h>)

# Called by korva_configure_target; the headers are assigned once every target is complete.
function(korva_precompile_headers target)
    if(KORVA_PRECOMPILE_HEADERS)
        set_property(GLOBAL APPEND PROPERTY KORVA_PCH_TARGETS ${target})
    endif()
endfunction()

# korva_add_pch_owner(<kind> <headers...>): the target that builds the precompiled header of
# <kind> (library or test), with the usage requirements of its users given by LIBRARIES.
function(korva_add_pch_owner kind)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES" ${ARGN})
    if(NOT KORVA_PRECOMPILE_HEADERS)
        return()
    endif()
    set(owner korva_pch_${kind})
    set(source ${CMAKE_BINARY_DIR}/korva-pch/${kind}.cpp)
    file(GENERATE OUTPUT ${source} CONTENT "// Only here to build the precompiled header.\n")
    add_library(${owner} OBJECT ${source})
    # Our warning flags as well: -Wpedantic changes which macros the compiler predefines.
    target_link_libraries(${owner} PRIVATE ${ARG_LIBRARIES} korva_warnings)
    target_precompile_headers(${owner} PRIVATE ${ARG_HEADERS})
    if(kind STREQUAL "test")
        # The code model of the test programs (position-independent executables).
        target_compile_options(${owner} PRIVATE -fPIE)
    else()
        set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    # Not through ccache: two compiles per tree gain little from it, and caching a precompiled
    # header needs settings of its own.
    set_target_properties(${owner} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON CXX_COMPILER_LAUNCHER "")
endfunction()

# Whether <target> links <library>, directly or through other targets.
function(_korva_links target library out_var)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending name)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${name}")
        if(name STREQUAL library)
            set(${out_var} ON PARENT_SCOPE)
            return()
        endif()
        if(NOT TARGET "${name}" OR name IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${name})
        get_target_property(type ${name} TYPE)
        get_target_property(imported ${name} IMPORTED)
        set(properties INTERFACE_LINK_LIBRARIES)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND properties LINK_LIBRARIES)
        endif()
        foreach(property IN LISTS properties)
            get_target_property(links ${name} ${property})
            if(links)
                list(APPEND pending ${links})
            endif()
        endforeach()
    endwhile()
    set(${out_var} OFF PARENT_SCOPE)
endfunction()

function(_korva_assign_precompiled_headers)
    get_property(targets GLOBAL PROPERTY KORVA_PCH_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(framework_sources ${target} KORVA_COMPILES_FRAMEWORK_SOURCES)
        get_target_property(sources ${target} SOURCES)
        if(framework_sources OR "${sources}" MATCHES "\\.mm(;|$)")
            continue()
        endif()
        _korva_links(${target} korva_juce uses_framework)
        if(NOT uses_framework)
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            _korva_links(${target} GTest::gtest uses_gtest)
            if(uses_gtest AND TARGET korva_pch_test)
                target_precompile_headers(${target} REUSE_FROM korva_pch_test)
            endif()
        elseif(TARGET korva_pch_library)
            target_precompile_headers(${target} REUSE_FROM korva_pch_library)
        endif()
    endforeach()
endfunction()

if(KORVA_PRECOMPILE_HEADERS)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _korva_assign_precompiled_headers)
endif()
