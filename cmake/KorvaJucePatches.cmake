# The VST3 wrapper is compiled from a copy of the framework's plug-in client module in the build
# tree, mended by the patches in cmake/patches/ (the README says what each one is for). Files of
# other modules that a patch touches are copied beside it; the bundle targets search the copy
# first, so everything else still comes from the framework as installed.
#
# A patch is known by the number its file name starts with. The framework moves and rewrites the
# code a patch touches between versions, so one patch can have several forms, each made for one
# version ("Framework:") and kept in cmake/patches/ or a folder of it named after that version
# (the names after the number may differ, as forms are written apart). Only one form is tried:
# the one made for the framework in use, else the one for the nearest older version, else the
# oldest; so a version with forms of its own never sees the others' warnings.
#
# The form tried must apply exactly (no fuzz). One whose change the framework already has
# ("Fixed-when:" text found, also in a file of the same name that the framework moved, or the
# patch applies in reverse) is skipped with a message. One that does not apply to the framework
# version it names stops the configure; on another framework version it is skipped with a warning.

function(korva_patch_header_value patch_text key out_var)
    string(REGEX MATCH "(^|\n)${key}: ([^\r\n]*)" match "${patch_text}")
    set(${out_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

function(korva_patch_targets patch_text out_var)
    string(REGEX MATCHALL "\n\\+\\+\\+ b/[^\t\r\n]+" lines "${patch_text}")
    list(TRANSFORM lines REPLACE "^\n\\+\\+\\+ b/" "")
    set(${out_var} "${lines}" PARENT_SCOPE)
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

function(korva_patch_number patch_file out_var)
    get_filename_component(name "${patch_file}" NAME)
    string(REGEX REPLACE "-.*" "" number "${name}")
    set(${out_var} "${number}" PARENT_SCOPE)
endfunction()

# The form of each patch to try on the given framework version, in the order of their numbers.
function(korva_select_patch_forms patches_dir version out_var)
    file(GLOB candidates "${patches_dir}/*.patch" "${patches_dir}/*/*.patch")
    set(names "")
    foreach(candidate IN LISTS candidates)
        korva_patch_number("${candidate}" name)
        list(APPEND names "${name}")
    endforeach()
    list(REMOVE_DUPLICATES names)
    list(SORT names)

    set(selected "")
    foreach(name IN LISTS names)
        set(exact "")
        set(older "")
        set(older_version "")
        set(oldest "")
        set(oldest_version "")
        foreach(candidate IN LISTS candidates)
            korva_patch_number("${candidate}" candidate_name)
            if(NOT candidate_name STREQUAL name)
                continue()
            endif()
            file(READ "${candidate}" text)
            korva_patch_header_value("${text}" "Framework" made_for)
            if(made_for VERSION_EQUAL version)
                set(exact "${candidate}")
            elseif(made_for VERSION_LESS version AND (NOT older OR made_for VERSION_GREATER older_version))
                set(older "${candidate}")
                set(older_version "${made_for}")
            endif()
            if(NOT oldest OR made_for VERSION_LESS oldest_version)
                set(oldest "${candidate}")
                set(oldest_version "${made_for}")
            endif()
        endforeach()
        if(exact)
            list(APPEND selected "${exact}")
        elseif(older)
            list(APPEND selected "${older}")
        else()
            list(APPEND selected "${oldest}")
        endif()
    endforeach()
    set(${out_var} "${selected}" PARENT_SCOPE)
endfunction()

# Copies the plug-in client module of the framework in modules_dir (version) into out_dir and
# applies the patch forms from patches_dir that fit. Needs no project, so that the test of these
# rules can run it in script mode.
function(korva_stage_patched_modules modules_dir version patches_dir out_dir)
    find_program(KORVA_PATCH_PROGRAM patch REQUIRED)
    korva_select_patch_forms("${patches_dir}" "${version}" patches)

    # Patched in a staging copy, then copied over only where a file changed, so that a
    # reconfigure does not rebuild the wrappers.
    set(staging "${out_dir}.staging")
    file(REMOVE_RECURSE "${staging}")
    file(COPY "${modules_dir}/juce_audio_plugin_client" DESTINATION "${staging}")

    foreach(patch_file IN LISTS patches)
        get_filename_component(name "${patch_file}" NAME)
        file(READ "${patch_file}" text)
        korva_patch_header_value("${text}" "Framework" made_for)
        korva_patch_header_value("${text}" "Fixed-when" fixed_marker)
        korva_patch_targets("${text}" targets)

        set(missing "")
        foreach(relative IN LISTS targets)
            if(NOT EXISTS "${staging}/${relative}")
                if(EXISTS "${modules_dir}/${relative}")
                    get_filename_component(folder "${staging}/${relative}" DIRECTORY)
                    file(COPY "${modules_dir}/${relative}" DESTINATION "${folder}")
                else()
                    list(APPEND missing "${relative}")
                endif()
            endif()
        endforeach()

        set(applies FALSE)
        set(applies_OUTPUT "")
        if(missing)
            list(JOIN missing ", " missing_text)
            set(applies_OUTPUT "${missing_text}: not in this framework")
        else()
            korva_run_patch("${staging}" "${patch_file}" applies --dry-run)
        endif()
        if(applies)
            korva_run_patch("${staging}" "${patch_file}" applied --silent)
            if(NOT applied)
                message(FATAL_ERROR "Framework patch ${name} passed its check but failed:\n${applied_OUTPUT}")
            endif()
            message(STATUS "Framework patch ${name}: applied (made for ${made_for})")
            continue()
        endif()

        set(already FALSE)
        if(NOT missing)
            korva_run_patch("${staging}" "${patch_file}" reverse --dry-run --reverse)
            set(already ${reverse})
        endif()
        if(NOT already AND fixed_marker)
            # A file the framework moved is looked for by its name.
            foreach(relative IN LISTS targets)
                get_filename_component(file_name "${relative}" NAME)
                file(GLOB_RECURSE found "${modules_dir}/*/${file_name}")
                foreach(source_file IN LISTS found)
                    file(READ "${source_file}" source)
                    string(FIND "${source}" "${fixed_marker}" at)
                    if(NOT at EQUAL -1)
                        set(already TRUE)
                    endif()
                endforeach()
            endforeach()
        endif()

        if(already)
            message(STATUS "Framework patch ${name}: skipped, the framework ${version} already has this change")
        elseif(made_for VERSION_EQUAL version)
            message(FATAL_ERROR "Framework patch ${name} does not apply to the framework ${version} "
                "in ${modules_dir}, which it was made for:\n${applies_OUTPUT}")
        else()
            message(WARNING "Framework patch ${name} was made for the framework ${made_for} and does not apply to "
                "${version} (${applies_OUTPUT}); the VST3 wrapper is built without it. Check whether this version "
                "still needs it.")
        endif()
    endforeach()

    file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")
    foreach(relative IN LISTS staged)
        get_filename_component(folder "${out_dir}/${relative}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging}/${relative}" "${out_dir}/${relative}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${staging}")
endfunction()

# The rest sets up the build; the test of the rules above includes this file in script mode.
if(CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

option(KORVA_PATCH_JUCE "Build the VST3 wrapper from the patched copy of the framework's module" ON)
set(KORVA_JUCE_PATCHED_MODULES "${CMAKE_BINARY_DIR}/korva-juce-modules")

function(korva_patch_juce_modules)
    file(GLOB_RECURSE patches "${CMAKE_SOURCE_DIR}/cmake/patches/*.patch")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${patches} "${CMAKE_SOURCE_DIR}/cmake/patches")
    korva_stage_patched_modules("${JUCE_MODULES_DIR}" "${JUCE_VERSION}" "${CMAKE_SOURCE_DIR}/cmake/patches"
        "${KORVA_JUCE_PATCHED_MODULES}")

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
