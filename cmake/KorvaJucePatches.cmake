# The VST3 wrapper is compiled from a copy of the framework's plug-in client module in the build
# tree, mended by the patches in cmake/patches/ (the README says what each one is for). Files of
# other modules that a patch touches are copied beside it; the bundle targets search the copy
# first, so everything else still comes from the framework as installed.
#
# Each patch is checked before it is applied and must apply exactly (no fuzz). A patch whose
# change the framework already has ("Fixed-when:" text found, or the patch applies in reverse)
# is skipped with a message. One that does not apply to the framework version it names
# ("Framework:") stops the configure; on another framework version it is skipped with a warning.

option(KORVA_PATCH_JUCE "Build the VST3 wrapper from the patched copy of the framework's module" ON)
set(KORVA_JUCE_PATCHED_MODULES "${CMAKE_BINARY_DIR}/korva-juce-modules")

function(korva_patch_header_value patch_text key out_var)
    string(REGEX MATCH "(^|\n)${key}: ([^\r\n]*)" match "${patch_text}")
    set(${out_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

function(korva_run_patch directory patch_file out_var)
    execute_process(
        COMMAND "${KORVA_PATCH_PROGRAM}" -p1 --forward --fuzz=0 --no-backup-if-mismatch --reject-file=- -d "${directory}" -i "${patch_file}" ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        set(${out_var} TRUE PARENT_SCOPE)
    else()
        set(${out_var} FALSE PARENT_SCOPE)
        set(${out_var}_OUTPUT "${output}" PARENT_SCOPE)
    endif()
endfunction()

function(korva_patch_juce_modules)
    find_program(KORVA_PATCH_PROGRAM patch REQUIRED)
    file(GLOB patches "${CMAKE_SOURCE_DIR}/cmake/patches/*.patch")
    list(SORT patches)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${patches} "${CMAKE_SOURCE_DIR}/cmake/patches")

    # Patched in a staging copy, then copied over only where a file changed, so that a
    # reconfigure does not rebuild the wrappers.
    set(staging "${KORVA_JUCE_PATCHED_MODULES}.staging")
    file(REMOVE_RECURSE "${staging}")
    file(COPY "${JUCE_MODULES_DIR}/juce_audio_plugin_client" DESTINATION "${staging}")

    foreach(patch_file IN LISTS patches)
        file(READ "${patch_file}" text)
        string(REGEX MATCHALL "\n\\+\\+\\+ b/[^\t\r\n]+" targets "${text}")
        foreach(target_line IN LISTS targets)
            string(REGEX REPLACE "^\n\\+\\+\\+ b/" "" relative "${target_line}")
            if(NOT EXISTS "${staging}/${relative}")
                get_filename_component(folder "${staging}/${relative}" DIRECTORY)
                file(COPY "${JUCE_MODULES_DIR}/${relative}" DESTINATION "${folder}")
            endif()
        endforeach()
    endforeach()

    foreach(patch_file IN LISTS patches)
        get_filename_component(name "${patch_file}" NAME)
        file(READ "${patch_file}" text)
        korva_patch_header_value("${text}" "Framework" made_for)
        korva_patch_header_value("${text}" "Fixed-when" fixed_marker)

        korva_run_patch("${staging}" "${patch_file}" applies --dry-run)
        if(applies)
            korva_run_patch("${staging}" "${patch_file}" applied --silent)
            if(NOT applied)
                message(FATAL_ERROR "Framework patch ${name} passed its check but failed:\n${applied_OUTPUT}")
            endif()
            message(STATUS "Framework patch ${name}: applied")
            continue()
        endif()

        set(already FALSE)
        korva_run_patch("${staging}" "${patch_file}" reverse --dry-run --reverse)
        if(reverse)
            set(already TRUE)
        elseif(fixed_marker)
            string(REGEX MATCHALL "\n\\+\\+\\+ b/[^\t\r\n]+" targets "${text}")
            foreach(target_line IN LISTS targets)
                string(REGEX REPLACE "^\n\\+\\+\\+ b/" "" relative "${target_line}")
                file(READ "${staging}/${relative}" source)
                string(FIND "${source}" "${fixed_marker}" at)
                if(NOT at EQUAL -1)
                    set(already TRUE)
                endif()
            endforeach()
        endif()

        if(already)
            message(STATUS "Framework patch ${name}: skipped, the framework ${JUCE_VERSION} already has this change")
        elseif(made_for STREQUAL JUCE_VERSION)
            message(FATAL_ERROR "Framework patch ${name} does not apply to the framework ${JUCE_VERSION} "
                "in ${JUCE_MODULES_DIR}, which it was made for:\n${applies_OUTPUT}")
        else()
            message(WARNING "Framework patch ${name} was made for the framework ${made_for} and does not apply to "
                "${JUCE_VERSION}; the VST3 wrapper is built without it. Check whether this version still needs it.")
        endif()
    endforeach()

    file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")
    foreach(relative IN LISTS staged)
        get_filename_component(folder "${KORVA_JUCE_PATCHED_MODULES}/${relative}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging}/${relative}" "${KORVA_JUCE_PATCHED_MODULES}/${relative}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${staging}")

    # The VST3 wrapper's sources from the copy.
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    string(REPLACE "${JUCE_MODULES_DIR}/juce_audio_plugin_client/" "${KORVA_JUCE_PATCHED_MODULES}/juce_audio_plugin_client/"
        sources "${sources}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

# A bundle target compiles the wrapper against the copy: its headers come before the framework's
# (as -I, since the framework's own directory reaches the wrapper as -I too).
function(korva_use_patched_juce_modules target)
    if(NOT KORVA_PATCH_JUCE)
        return()
    endif()
    target_include_directories(${target} BEFORE PRIVATE "${KORVA_JUCE_PATCHED_MODULES}")
endfunction()

if(KORVA_PATCH_JUCE)
    korva_patch_juce_modules()
else()
    message(STATUS "Framework patches off: the VST3 wrapper is built from ${JUCE_MODULES_DIR} as it is")
endif()
