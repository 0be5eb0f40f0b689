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

if(KORVA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Exact IEEE arithmetic is part of the sound: never let a toolchain default slip in fast-math.
add_compile_options(-fno-fast-math)
