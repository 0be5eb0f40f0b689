#!/usr/bin/env bash
# The test command: installs what is missing, checks the format of every C++ file, configures
# (warnings in our own code are errors), builds and runs every test twice: in the optimised tree,
# compiled as the bundles ship, and in a sanitizer tree (AddressSanitizer + UndefinedBehavior-
# Sanitizer on our code; it links the optimised tree's framework library instead of compiling
# one of its own), both under a virtual display. Then the optimised benchmarks run once, briefly,
# so that they keep building and running, and every optimised bundle is checked in Ardour.
#
#   scripts/test.sh [--juce8 <JUCE 8 source tree or tarball>]
#
# With --juce8 (or KORVA_JUCE8 set), the JUCE 8 stage (scripts/test-juce8.sh <path>) runs last.
# Each stage prints its start time, so that a log shows where the time went.
set -euo pipefail
cd "$(dirname "$0")/.."

juce8="${KORVA_JUCE8:-}"
while [ $# -gt 0 ]; do
    case "$1" in
        --juce8) juce8="${2:?--juce8 needs a path}"; shift 2 ;;
        *) echo "usage: scripts/test.sh [--juce8 <JUCE 8 source tree or tarball>]" >&2; exit 2 ;;
    esac
done

started=$SECONDS
stage() {
    printf '\n==== %s: %s (%d s)\n' "$(date -u +%H:%M:%S)" "$1" $((SECONDS - started))
}

stage "packages"
scripts/install-deps.sh
stage "format"
scripts/check-format.sh

jobs=$(nproc)
configure=(-G Ninja -DKORVA_WARNINGS_AS_ERRORS=ON)
virtual_display=(xvfb-run -a -s "-screen 0 2560x1600x24")

stage "configure the optimised tree"
cmake -S . -B build/release "${configure[@]}" -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_TESTS=ON
stage "build the optimised tree"
cmake --build build/release -j "$jobs"

stage "configure the sanitizer tree"
# The benchmarks and the viewing tools run in the optimised tree only; here they would only be
# compiled once more. Line tables (-g1) are all that the sanitizers' stack traces print. -O1, the
# level the sanitizers are documented with, compiles in less than half the time -O2 takes under
# them (34 s against 76 s for the heaviest test file).
debug_flags="-O1 -g1 -DNDEBUG"
cmake -S . -B build/asan "${configure[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$debug_flags" -DCMAKE_OBJCXX_FLAGS_RELWITHDEBINFO="$debug_flags" \
    -DKORVA_JUCE_FROM=build/release -DKORVA_BUILD_BENCHMARKS=OFF -DKORVA_BUILD_VIEWING_TOOLS=OFF
stage "build the sanitizer tree"
cmake --build build/asan -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

stage "tests in the sanitizer tree"
"${virtual_display[@]}" ctest --test-dir build/asan --output-on-failure -j "$jobs"

# The Ardour check runs on its own below, one bundle at a time.
stage "tests in the optimised tree"
"${virtual_display[@]}" ctest --test-dir build/release -LE ardour --output-on-failure -j "$jobs"

stage "benchmarks"
: > build/release/benchmarks.txt
for bench in build/release/benchmarks/korva_benchmarks build/release/benchmarks/*/korva_*_benchmarks; do
    [ -x "$bench" ] || continue
    "$bench" --benchmark_min_time=0.01 >> build/release/benchmarks.txt
done
echo "Benchmarks ran once; results in build/release/benchmarks.txt"

# Every optimised bundle in a real Linux DAW: Debian's Ardour 7, headless (its tests live in the
# optimised tree, since Ardour cannot load bundles built with the sanitizers).
stage "Ardour"
ctest --test-dir build/release -L ardour --output-on-failure

if [ -n "$juce8" ]; then
    stage "JUCE 8"
    if [ ! -x scripts/test-juce8.sh ]; then
        echo "--juce8: this checkout has no JUCE 8 stage (scripts/test-juce8.sh)" >&2
        exit 1
    fi
    scripts/test-juce8.sh "$juce8"
fi

stage "done"
