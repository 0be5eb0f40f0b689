# korva_add_product: one product of the family.
#
#   korva_add_product(<dir>
#       PRODUCT_NAME "KORVA Quib" PLUGIN_CODE QUIB BUNDLE_NAME KORVAQuib
#       SOURCES <product sources...>
#       RESOURCES <files to embed...>)
#
# Creates
#   korva_<dir>_resources  the embedded files (the framework's binary data, namespace BinaryData)
#   korva_<dir>            the product library: its sources, the processor base compiled with the
#                          product name and the shared editor compiled with the product's data
#   <BUNDLE_NAME>_VST3     the VST3 bundle (and <BUNDLE_NAME>_AAX when KORVA_AAX_SDK_PATH is set)
# The product library is what the tests link; the bundle only adds the framework's wrapper.

function(korva_add_product dir)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;PLUGIN_CODE;BUNDLE_NAME" "SOURCES;RESOURCES" ${ARGN})

    set(library korva_${dir})

    juce_add_binary_data(${library}_resources HEADER_NAME BinaryData.h NAMESPACE BinaryData
        SOURCES ${ARG_RESOURCES})
    set_target_properties(${library}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

    add_library(${library} STATIC ${ARG_SOURCES} ${KORVA_PROCESSOR_BASE_SOURCE} ${KORVA_EDITOR_SOURCES})
    target_compile_definitions(${library} PUBLIC KORVA_PRODUCT_NAME="${ARG_PRODUCT_NAME}")
    # The product directory comes first, so the shared editor finds this product's data.
    target_include_directories(${library} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/source)
    target_link_libraries(${library} PUBLIC korva_foundation ${library}_resources)
    korva_configure_target(${library})

    korva_add_vst3_plugin(${ARG_BUNDLE_NAME}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        BUNDLE_ID "com.VarnowAudio.${ARG_BUNDLE_NAME}"
        VST3_CATEGORIES Fx Modulation
        AAX_IDENTIFIER "com.VarnowAudio.${ARG_BUNDLE_NAME}"
        AAX_CATEGORIES AAX_ePlugInCategory_Effect AAX_ePlugInCategory_Modulation AAX_ePlugInCategory_Dynamics
        LIBRARIES ${library})
endfunction()
