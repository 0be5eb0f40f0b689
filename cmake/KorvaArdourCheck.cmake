# The real-DAW check: each bundle that korva_add_vst3_plugin builds is run in Debian's Ardour 7 by
# tests/bundles/ardour/check-in-ardour.sh, as a CTest test labelled "ardour". Registered in trees
# built without sanitizers only: a bundle built with AddressSanitizer needs the sanitizer's
# runtime loaded first in the process, which Ardour's programs do not do.
option(KORVA_ARDOUR_CHECK "Register the Ardour check of every plug-in bundle as a CTest test" ON)

if(KORVA_ARDOUR_CHECK AND NOT KORVA_SANITIZE)
    enable_testing()
endif()

function(korva_add_ardour_check target bundle)
    if(NOT KORVA_ARDOUR_CHECK OR KORVA_SANITIZE)
        return()
    endif()
    add_test(NAME ardour_${target}
        COMMAND bash "${CMAKE_SOURCE_DIR}/tests/bundles/ardour/check-in-ardour.sh" "$<TARGET_FILE:korva-host>" "${bundle}")
    set_tests_properties(ardour_${target} PROPERTIES LABELS ardour TIMEOUT 400)
endfunction()
