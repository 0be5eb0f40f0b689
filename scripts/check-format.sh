#!/usr/bin/env bash
# Checks the C++ files listed in scripts/format-files.txt against .clang-format. The list holds
# the files that already conform: add a file when you write it or bring it into line, and keep
# the rest of the tree as it is rather than reformatting it wholesale. --fix rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(--dry-run --Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)

mapfile -t files < <(grep -v '^[[:space:]]*\(#\|$\)' scripts/format-files.txt)
missing=()
for f in "${files[@]}"; do
    [ -f "$f" ] || missing+=("$f")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "scripts/format-files.txt names files that do not exist: ${missing[*]}" >&2
    exit 1
fi

clang-format "${mode[@]}" "${files[@]}"
echo "format: ${#files[@]} files conform"
