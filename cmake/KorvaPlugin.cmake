include(${CMAKE_CURRENT_LIST_DIR}/KorvaJucePatches.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KorvaArdourCheck.cmake)

# The maker's web address and e-mail, which the VST3 factory reports to hosts; empty unless set.
set(KORVA_COMPANY_WEBSITE "" CACHE STRING "The maker's web address, reported by every bundle's VST3 factory")
set(KORVA_COMPANY_EMAIL "" CACHE STRING "The maker's e-mail address, reported by every bundle's VST3 factory")

# korva_add_vst3_plugin(<target>
#     PRODUCT_NAME <name>            e.g. "KORVA Quib"
#     PLUGIN_CODE <four chars>       e.g. QUIB
#     [COMPANY_NAME <name>]          default the maker's name (source/foundation/ProductDataTypes.h)
#     [MANUFACTURER_CODE <chars>]    default the maker's code (likewise)
#     [COMPANY_WEBSITE <url>]        default KORVA_COMPANY_WEBSITE (empty unless set)
#     [COMPANY_EMAIL <address>]      default KORVA_COMPANY_EMAIL (empty unless set)
#     [BUNDLE_ID <id>]               default com.<company name>.<product name>, spaces removed
#     [VERSION <x.y.z>]              default the project version
#     [VST3_CATEGORIES <cat>...]     default Fx
#     [AAX_IDENTIFIER <id>]          with AAX_CATEGORIES: also an AAX module when
#     [AAX_CATEGORIES <cat>...]      KORVA_AAX_SDK_PATH names the AAX SDK
#     [SOURCES <files...>]
#     [LIBRARIES <libs...>]
#     [NO_ARDOUR_CHECK])            no Ardour check (a bundle that is no product)
#
# Builds <target> (the plug-in's own code, a static library) and <target>_VST3 (the bundle). The
# framework's plug-in support compiles only its thin wrapper sources into these two targets; the
# modules themselves come from korva_juce, which the shared code links. The wrapper links the
# shared code privately, so it does not inherit korva_juce's usage requirements: it gets the
# include directories and the module/config definitions (JUCE_MODULE_AVAILABLE_*, the
# JUCE_PLUGINHOST_* switches, ...) that the framework re-exports from the shared code's own
# compile definitions, which include korva_juce's INTERFACE definitions transitively.
#
# Trees built without sanitizers also get a CTest test that runs the bundle in Ardour
# (cmake/KorvaArdourCheck.cmake). Nothing is copied into the user's plug-in folders. The bundle's path is set as the target
# property KORVA_VST3_BUNDLE on <target> and in the variable <target>_VST3_BUNDLE; it may hold a
# generator expression, so use it in generator contexts (add_test, compile definitions).
function(korva_add_vst3_plugin target)
    cmake_parse_arguments(ARG "NO_ARDOUR_CHECK"
        "PRODUCT_NAME;PLUGIN_CODE;COMPANY_NAME;COMPANY_WEBSITE;COMPANY_EMAIL;MANUFACTURER_CODE;BUNDLE_ID;VERSION;AAX_IDENTIFIER"
        "VST3_CATEGORIES;AAX_CATEGORIES;SOURCES;LIBRARIES" ${ARGN})

    foreach(required PRODUCT_NAME PLUGIN_CODE)
        if(NOT ARG_${required})
            message(FATAL_ERROR "korva_add_vst3_plugin(${target}): ${required} is required")
        endif()
    endforeach()

    set(maker_header ${CMAKE_SOURCE_DIR}/source/foundation/ProductDataTypes.h)
    if(NOT ARG_COMPANY_NAME)
        korva_read_header_string(${maker_header} manufacturerName ARG_COMPANY_NAME)
    endif()
    if(NOT ARG_MANUFACTURER_CODE)
        korva_read_header_string(${maker_header} manufacturerCode ARG_MANUFACTURER_CODE)
    endif()
    if(NOT ARG_VERSION)
        set(ARG_VERSION ${PROJECT_VERSION})
    endif()
    if(NOT ARG_VST3_CATEGORIES)
        set(ARG_VST3_CATEGORIES Fx)
    endif()
    if(NOT ARG_BUNDLE_ID)
        string(REPLACE " " "" company_id "${ARG_COMPANY_NAME}")
        string(REPLACE " " "" product_id "${ARG_PRODUCT_NAME}")
        set(ARG_BUNDLE_ID "com.${company_id}.${product_id}")
    endif()

    set(contact_options)
    foreach(contact WEBSITE EMAIL)
        if(NOT ARG_COMPANY_${contact})
            set(ARG_COMPANY_${contact} "${KORVA_COMPANY_${contact}}")
        endif()
        if(ARG_COMPANY_${contact})
            list(APPEND contact_options COMPANY_${contact} "${ARG_COMPANY_${contact}}")
        endif()
    endforeach()

    set(formats VST3)
    set(aax_options)
    if(KORVA_AAX_SDK_PATH AND ARG_AAX_IDENTIFIER)
        if(NOT TARGET juce_aax_sdk)
            juce_set_aax_sdk_path(${KORVA_AAX_SDK_PATH})
        endif()
        list(APPEND formats AAX)
        set(aax_options AAX_IDENTIFIER "${ARG_AAX_IDENTIFIER}" AAX_CATEGORY ${ARG_AAX_CATEGORIES})
    endif()

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        COMPANY_NAME "${ARG_COMPANY_NAME}"
        ${contact_options}
        BUNDLE_ID "${ARG_BUNDLE_ID}"
        VERSION "${ARG_VERSION}"
        PLUGIN_MANUFACTURER_CODE ${ARG_MANUFACTURER_CODE}
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        FORMATS ${formats}
        VST3_CATEGORIES ${ARG_VST3_CATEGORIES}
        ${aax_options}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)
    korva_use_patched_juce_modules(${target}_VST3)
    # JUCE 8's shared code links the whole plug-in client module (7.0.5's only its utilities),
    # whose dependencies would compile every framework module into each plug-in once more, beside
    # korva_juce and with other definitions: the modules come from korva_juce on both versions.
    korva_framework_module_sources(framework_sources juce::juce_audio_plugin_client)
    if(framework_sources)
        set_source_files_properties(${framework_sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endif()

    if(ARG_SOURCES)
        target_sources(${target} PRIVATE ${ARG_SOURCES})
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} korva_juce)
    korva_configure_target(${target})
    set_property(TARGET ${target} PROPERTY KORVA_COMPILES_FRAMEWORK_SOURCES ON)

    set(bundle "$<TARGET_GENEX_EVAL:${target}_VST3,$<TARGET_PROPERTY:${target}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    set_target_properties(${target} PROPERTIES KORVA_VST3_BUNDLE "${bundle}")
    if(NOT ARG_NO_ARDOUR_CHECK)
        korva_add_ardour_check(${target} "${bundle}")
    endif()
    set(${target}_VST3_BUNDLE "${bundle}" PARENT_SCOPE)
endfunction()
