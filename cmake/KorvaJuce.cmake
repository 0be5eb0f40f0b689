# The framework's modules, compiled once into one static library that the foundation, the
# products, the plug-in bundles, the tools and the tests all link. The framework's CMake
# support compiles a module into every target that links it; linking this library instead
# keeps that to a single compile per build tree, or to none: with KORVA_JUCE_FROM naming
# another build tree of this project, that tree's library is linked instead (see below).
#
# The library is never compiled with the sanitizers (KORVA_UNINSTRUMENTED, see
# KorvaCompiler.cmake) unless KORVA_SANITIZE_FRAMEWORK asks for it: a sanitizer tree can then
# take the optimised tree's framework as it is.

set(KORVA_JUCE_FROM "" CACHE PATH
    "Another build tree of this project whose framework library (korva_juce) to link instead of compiling one")

add_library(korva_juce STATIC)

target_link_libraries(korva_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
        juce::juce_recommended_config_flags)

target_compile_definitions(korva_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_DARK_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_JACK=0
        JUCE_ALSA=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Every consumer needs the module headers and definitions, but not the module sources again.
target_include_directories(korva_juce SYSTEM INTERFACE $<TARGET_PROPERTY:korva_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(korva_juce INTERFACE
    $<FILTER:$<TARGET_PROPERTY:korva_juce,COMPILE_DEFINITIONS>,INCLUDE,^JUCE_MODULE_AVAILABLE_|^JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED|^NDEBUG|^DEBUG|^_DEBUG>)

# The library ends up inside plug-in modules: position independent, and with hidden symbols
# so that two plug-ins in one host process never resolve framework symbols into each other.
set_target_properties(korva_juce PROPERTIES
    KORVA_UNINSTRUMENTED ON
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# What the framework's class layouts and inline code depend on: its version, the compiler and
# every definition its sources see (the switches above, the module set, NDEBUG or DEBUG). A tree
# that links another tree's library must agree on all of it; the build compares the two.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _korva_config)
string(REGEX MATCHALL "-D[^ ]+|-std=[^ ]+" _korva_flag_definitions "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_korva_config}}")
list(JOIN _korva_flag_definitions " " _korva_flag_definitions)
set(KORVA_JUCE_SIGNATURE ${CMAKE_BINARY_DIR}/korva-juce/signature.txt)
file(GENERATE OUTPUT ${KORVA_JUCE_SIGNATURE} CONTENT
"framework ${JUCE_VERSION} ${JUCE_DIR}
compiler ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} C++${CMAKE_CXX_STANDARD}
flags ${_korva_flag_definitions}
definitions $<JOIN:$<TARGET_PROPERTY:korva_juce,COMPILE_DEFINITIONS>, >
")

# The module sources of <modules...> and of the modules they depend on.
function(korva_framework_module_sources out_var)
    set(pending ${ARGN})
    set(seen)
    set(sources)
    while(pending)
        list(POP_FRONT pending name)
        if(NOT TARGET "${name}")
            continue()
        endif()
        get_target_property(aliased ${name} ALIASED_TARGET)
        if(aliased)
            set(name ${aliased})
        endif()
        if(name IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${name})
        get_target_property(module_sources ${name} INTERFACE_SOURCES)
        if(module_sources)
            list(APPEND sources ${module_sources})
        endif()
        get_target_property(dependencies ${name} INTERFACE_LINK_LIBRARIES)
        if(dependencies)
            list(APPEND pending ${dependencies})
        endif()
    endwhile()
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

if(NOT KORVA_JUCE_FROM)
    # For trees that link this one's library.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/korva-juce/export.cmake CONTENT
"set(KORVA_JUCE_EXPORTED_ARCHIVE \"$<TARGET_FILE:korva_juce>\")
set(KORVA_JUCE_EXPORTED_SIGNATURE \"${KORVA_JUCE_SIGNATURE}\")
")
else()
    # korva_juce keeps its usage requirements, computed exactly as in the other tree, but compiles
    # none of the module sources: it links the other tree's library, which is brought up to date
    # first and must have been compiled with the same signature.
    if(KORVA_SANITIZE_FRAMEWORK)
        message(FATAL_ERROR "KORVA_SANITIZE_FRAMEWORK compiles the framework here; it cannot take KORVA_JUCE_FROM as well")
    endif()
    get_filename_component(_korva_juce_tree "${KORVA_JUCE_FROM}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
    if(_korva_juce_tree STREQUAL CMAKE_BINARY_DIR OR NOT EXISTS ${_korva_juce_tree}/korva-juce/export.cmake)
        message(FATAL_ERROR "KORVA_JUCE_FROM: ${_korva_juce_tree} is no other configured build tree of this project "
                            "that compiles the framework (configure that one first)")
    endif()
    include(${_korva_juce_tree}/korva-juce/export.cmake)

    get_target_property(_korva_juce_modules korva_juce LINK_LIBRARIES)
    korva_framework_module_sources(_korva_juce_sources ${_korva_juce_modules})
    set_source_files_properties(${_korva_juce_sources} PROPERTIES HEADER_FILE_ONLY ON)

    add_custom_target(korva_juce_shared
        COMMAND ${CMAKE_COMMAND} --build ${_korva_juce_tree} --target korva_juce
        COMMAND ${CMAKE_COMMAND} -DOWN=${KORVA_JUCE_SIGNATURE} -DSHARED=${KORVA_JUCE_EXPORTED_SIGNATURE}
                -P ${CMAKE_CURRENT_LIST_DIR}/KorvaCompareFramework.cmake
        BYPRODUCTS ${KORVA_JUCE_EXPORTED_ARCHIVE}
        COMMENT "Bringing the framework library of ${_korva_juce_tree} up to date"
        VERBATIM)
    add_dependencies(korva_juce korva_juce_shared)
    # A static library needs an object of its own; the framework's objects are in the other one.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/korva-juce/shared.cpp CONTENT
        "// The framework's code comes from ${KORVA_JUCE_EXPORTED_ARCHIVE}.\n")
    target_sources(korva_juce PRIVATE ${CMAKE_BINARY_DIR}/korva-juce/shared.cpp)
    target_link_libraries(korva_juce PUBLIC ${KORVA_JUCE_EXPORTED_ARCHIVE})
endif()

# Our own code: framework warnings on, hidden visibility, PIC.
add_library(korva_warnings INTERFACE)
target_link_libraries(korva_warnings INTERFACE juce::juce_recommended_warning_flags)

function(korva_configure_target target)
    target_link_libraries(${target} PRIVATE korva_warnings)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    korva_precompile_headers(${target})
endfunction()

# Debian's framework build uses the system image and compression libraries instead of its own
# copies; the codecs we do not use (FLAC, Ogg Vorbis) are switched off above.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVA_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(korva_juce PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB PkgConfig::KORVA_FONTCONFIG)
