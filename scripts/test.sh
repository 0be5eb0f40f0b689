#!/usr/bin/env bash
# The test command: installs what is missing, checks the format of the listed files, configures
# (warnings in our own code are errors), builds and runs every test.
# Tests run from a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) under a
# virtual display; the optimised build is made as well, and its benchmarks run once, briefly,
# so that they keep building and running, and every optimised bundle is checked in Ardour.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-format.sh

jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_SANITIZE=ON -DKORVA_WARNINGS_AS_ERRORS=ON
cmake --build build/asan -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

xvfb-run -a -s "-screen 0 2560x1600x24" \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_TESTS=OFF
cmake --build build/release -j "$jobs"
: > build/release/benchmarks.txt
for bench in build/release/benchmarks/korva_benchmarks build/release/benchmarks/*/korva_*_benchmarks; do
    [ -x "$bench" ] || continue
    "$bench" --benchmark_min_time=0.01 >> build/release/benchmarks.txt
done
echo "Benchmarks ran once; results in build/release/benchmarks.txt"

# Every optimised bundle in a real Linux DAW: Debian's Ardour 7, headless (its tests live in the
# optimised tree, since Ardour cannot load bundles built with the sanitizers).
ctest --test-dir build/release -L ardour --output-on-failure

scripts/test-juce8.sh
