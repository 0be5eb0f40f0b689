# Stages the plug-in client module of a small stand-in framework with the rules of the real
# configure and prints the file the patches change.
include(${KORVA_SOURCE_DIR}/cmake/KorvaJucePatches.cmake)
file(REMOVE_RECURSE "${OUT}")
korva_stage_patched_modules("${FRAMEWORK}" "${VERSION}" "${CMAKE_CURRENT_LIST_DIR}/patches" "${OUT}")
file(READ "${OUT}/juce_audio_plugin_client/wrapper.txt" text)
message("staged: ${text}")
