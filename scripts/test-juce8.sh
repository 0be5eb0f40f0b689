#!/usr/bin/env bash
# The JUCE 8 stage of the test command: builds the optimised tree against JUCE 8 with warnings as
# errors and runs every test in it under a virtual display, the Ardour check included. The
# sanitizer tree and the benchmarks stay with the default framework, so that this stage costs one
# framework build and one optimised build.
#
# Usage: scripts/test-juce8.sh [JUCE]
#   JUCE (or KORVA_JUCE8): an installed JUCE 8 (its prefix, or the folder holding
#   JUCEConfig.cmake), or the framework's source tarball, which is installed once outside the
#   repository (under KORVA_JUCE8_CACHE, default /tmp/korva-juce8) and reused while it is there.
#   With neither, the stage says so and does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

juce=${1:-${KORVA_JUCE8:-}}
if [ -z "$juce" ]; then
    echo "JUCE 8 stage skipped: no JUCE 8 given (KORVA_JUCE8 or an argument)"
    exit 0
fi
[ -e "$juce" ] || { echo "JUCE 8 stage: $juce does not exist" >&2; exit 1; }

jobs=$(nproc)

# An installed framework: the folder with its package file.
find_config() {
    find "$1" -name JUCEConfig.cmake -path '*/lib/cmake/*' -printf '%h\n' -quit 2>/dev/null
}

if [ -f "$juce" ]; then
    # A tarball: installed once per content, outside the repository.
    digest=$(sha256sum "$juce" | cut -c1-16)
    prefix=${KORVA_JUCE8_CACHE:-/tmp/korva-juce8}/$digest
    if [ ! -f "$prefix/installed" ]; then
        echo "JUCE 8 stage: installing $juce into $prefix"
        rm -rf "$prefix"
        mkdir -p "$prefix/source"
        tar xf "$juce" -C "$prefix/source" --strip-components=1
        cmake -S "$prefix/source" -B "$prefix/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix/install" > "$prefix/configure.log"
        cmake --build "$prefix/build" --target install -j "$jobs" > "$prefix/build.log"
        touch "$prefix/installed"
    fi
    juce_dir=$(find_config "$prefix/install")
elif [ -f "$juce/JUCEConfig.cmake" ]; then
    juce_dir=$juce
else
    juce_dir=$(find_config "$juce")
fi
[ -n "$juce_dir" ] || { echo "JUCE 8 stage: no JUCEConfig.cmake under $juce" >&2; exit 1; }

cmake -S . -B build/juce8 -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_WARNINGS_AS_ERRORS=ON \
    -DKORVA_BUILD_BENCHMARKS=OFF -DJUCE_DIR="$juce_dir"
grep -q '^KORVA_JUCE_VERSION:INTERNAL=8\.' build/juce8/CMakeCache.txt ||
    { echo "JUCE 8 stage: $juce_dir is not JUCE 8" >&2; exit 1; }
cmake --build build/juce8 -j "$jobs"

xvfb-run -a -s "-screen 0 2560x1600x24" \
    ctest --test-dir build/juce8 --output-on-failure -j "$jobs" -LE ardour
ctest --test-dir build/juce8 -L ardour --output-on-failure
