# korva_add_product: one product of the family.
#
#   korva_add_product(<dir>
#       DATA_HEADER <dir>/<Name>Data.h    the product's data header, relative to source/
#       DATA <type>                       the struct it defines, e.g. KorvaMini::QuibData
#       VST3_CATEGORIES <categories...>   e.g. Fx Modulation
#       SOURCES <files...>                P.h, P.cpp (class P), the engine code only it owns
#       RESOURCES <files...>              the files its editor (and engine) embed
#       [LIBRARIES <libraries...>])       e.g. korva_engine
#
# The product's name and plug-in code are read from its data header (productName, pluginCode)
# and the maker from source/foundation/ProductDataTypes.h, so they are written only there.
#
# Creates
#   korva_<dir>_resources  the embedded files (the framework's binary data, namespace BinaryData)
#   korva_<dir>            the product library: its sources, plus the processor skeleton, the
#                          parameter layout, the plug-in entry and the shared editor, each compiled
#                          with this product's data (KORVA_PRODUCT_DATA_HEADER, KORVA_PRODUCT_DATA,
#                          KORVA_PRODUCT_PROCESSOR_HEADER = <dir>/P.h)
#   <Name>_VST3            the VST3 bundle, e.g. KORVAQuib_VST3 (and _AAX with KORVA_AAX_SDK_PATH)
# The product library is what the tests link; the bundle only adds the framework's wrapper.
#
# Every product library defines the same names (P, UI, createParamLayout, BinaryData,
# createPluginFilter), so a target may link only one of them: the build stops with an error about
# KORVA_PRODUCT when a target links two.

# The string constant <name> = "..." of a header, for the few identity values the build needs.
function(korva_read_header_string header name out_var)
    file(STRINGS "${header}" lines REGEX "[ \t]${name} = \"[^\"]*\"")
    list(LENGTH lines count)
    if(NOT count EQUAL 1 OR NOT lines MATCHES "${name} = \"([^\"]*)\"")
        message(FATAL_ERROR "${header}: expected one line ${name} = \"...\"")
    endif()
    set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Marks <target> as the library of <product>; a target that links two such libraries is refused.
function(korva_mark_product_library target product)
    set_property(TARGET ${target} PROPERTY INTERFACE_KORVA_PRODUCT ${product})
    set_property(TARGET ${target} APPEND PROPERTY COMPATIBLE_INTERFACE_STRING KORVA_PRODUCT)
endfunction()

function(korva_add_product dir)
    cmake_parse_arguments(ARG "" "DATA_HEADER;DATA" "VST3_CATEGORIES;SOURCES;RESOURCES;LIBRARIES" ${ARGN})

    foreach(required DATA_HEADER DATA VST3_CATEGORIES SOURCES)
        if(NOT ARG_${required})
            message(FATAL_ERROR "korva_add_product(${dir}): ${required} is required")
        endif()
    endforeach()

    set(source_root ${CMAKE_SOURCE_DIR}/source)
    korva_read_header_string(${source_root}/${ARG_DATA_HEADER} productName product_name)
    korva_read_header_string(${source_root}/${ARG_DATA_HEADER} pluginCode plugin_code)
    korva_read_header_string(${source_root}/foundation/ProductDataTypes.h manufacturerName company_name)
    korva_read_header_string(${source_root}/foundation/ProductDataTypes.h manufacturerCode manufacturer_code)
    string(REPLACE " " "" bundle_name "${product_name}")
    string(REPLACE " " "" company_id "${company_name}")

    set(library korva_${dir})

    juce_add_binary_data(${library}_resources HEADER_NAME BinaryData.h NAMESPACE BinaryData
        SOURCES ${ARG_RESOURCES})
    set_target_properties(${library}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Megabytes of byte-array initialisers and one lookup: the optimiser has nothing to gain
    # there and only adds to the longest compiles of a tree.
    target_compile_options(${library}_resources PRIVATE -O0)
    # The framework's step runs again only when its list of files changes; let it follow their
    # contents too (an edited image, a regenerated recording). Its first source is its output.
    get_target_property(resource_sources ${library}_resources SOURCES)
    list(GET resource_sources 0 resource_output)
    add_custom_command(OUTPUT ${resource_output} APPEND DEPENDS ${ARG_RESOURCES})

    add_library(${library} STATIC ${ARG_SOURCES})
    target_compile_definitions(${library} PUBLIC
        KORVA_PRODUCT_NAME="${product_name}"
        KORVA_PRODUCT_DATA_HEADER="${ARG_DATA_HEADER}"
        KORVA_PRODUCT_DATA=${ARG_DATA}
        KORVA_PRODUCT_PROCESSOR_HEADER="${dir}/P.h")
    target_include_directories(${library} PUBLIC ${source_root})
    # The per-product parts are private: their sources are compiled here, not again in each user.
    target_link_libraries(${library}
        PUBLIC korva_foundation ${library}_resources ${ARG_LIBRARIES}
        PRIVATE korva_product_foundation korva_editor)
    korva_configure_target(${library})
    korva_mark_product_library(${library} ${dir})

    korva_add_vst3_plugin(${bundle_name}
        PRODUCT_NAME "${product_name}"
        PLUGIN_CODE ${plugin_code}
        COMPANY_NAME "${company_name}"
        MANUFACTURER_CODE ${manufacturer_code}
        BUNDLE_ID "com.${company_id}.${bundle_name}"
        VST3_CATEGORIES ${ARG_VST3_CATEGORIES}
        AAX_IDENTIFIER "com.${company_id}.${bundle_name}"
        AAX_CATEGORIES AAX_ePlugInCategory_Effect AAX_ePlugInCategory_Modulation AAX_ePlugInCategory_Dynamics
        LIBRARIES ${library})

    if(COMMAND korva_add_editor_snapshot)
        korva_add_editor_snapshot(${dir})
    endif()
endfunction()
