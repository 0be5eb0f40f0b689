#!/usr/bin/env bash
# Checks every C++ and Objective-C++ file the repository tracks against .clang-format;
# --fix rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(--dry-run --Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.c' '*.mm' '*.m')
clang-format "${mode[@]}" "${files[@]}"
echo "format: ${#files[@]} files conform"
