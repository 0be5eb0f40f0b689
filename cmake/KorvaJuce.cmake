# The framework's modules, compiled once into one static library that the foundation, the
# products, the plug-in bundles, the tools and the tests all link. The framework's CMake
# support compiles a module into every target that links it; linking this library instead
# keeps that to a single compile per build tree.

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
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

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
endfunction()

# Debian's framework build uses the system image and compression libraries instead of its own
# copies; the codecs we do not use (FLAC, Ogg Vorbis) are switched off above.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVA_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(korva_juce PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB PkgConfig::KORVA_FONTCONFIG)
