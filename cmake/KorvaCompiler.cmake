# Compiler set-up shared by every target: ccache when present, sanitizers on request.

find_program(KORVA_CCACHE ccache)
if(KORVA_CCACHE)
    # Hash paths relative to the source tree and ignore the build directory, so separate
    # build trees (dev, sanitizer, release) share cache entries for identical compiles.
    set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                  ${KORVA_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# The sanitizers instrument our own code. A target with the property KORVA_UNINSTRUMENTED (the
# framework library) is compiled without them unless KORVA_SANITIZE_FRAMEWORK is on: the
# framework is not ours to mend, instrumenting it costs most of a sanitizer tree's compile time,
# and uninstrumented it can be the very library the optimised tree ships. The runtime still
# intercepts every allocation and the C library's memory functions, so our faults on memory the
# framework owns, and every leak, are still found.
option(KORVA_SANITIZE_FRAMEWORK "With KORVA_SANITIZE, instrument the framework library as well" OFF)
if(KORVA_SANITIZE)
    if(KORVA_SANITIZE_FRAMEWORK)
        set(_korva_instrumented 1)
    else()
        set(_korva_instrumented "$<NOT:$<BOOL:$<TARGET_PROPERTY:KORVA_UNINSTRUMENTED>>>")
        # Annotated std::vectors would report false overflows on vectors that uninstrumented code
        # grew; libstdc++ annotates only on request, so refuse the request.
        if("${CMAKE_CXX_FLAGS}" MATCHES "_GLIBCXX_SANITIZE_VECTOR")
            message(FATAL_ERROR "_GLIBCXX_SANITIZE_VECTOR needs KORVA_SANITIZE_FRAMEWORK=ON")
        endif()
    endif()
    foreach(flag -fsanitize=address,undefined -fno-sanitize-recover=undefined)
        add_compile_options("$<${_korva_instrumented}:${flag}>")
    endforeach()
    add_compile_options(-fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Exact IEEE arithmetic is part of the sound: never let a toolchain default slip in fast-math.
add_compile_options(-fno-fast-math)
