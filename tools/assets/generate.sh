#!/usr/bin/env bash
# Regenerates every image and video of the three editors into resources/<product>/: builds the
# generator (optimised, in build/assets unless KORVA_ASSET_BUILD_DIR names another folder) and
# runs it. Arguments are passed on, e.g. --product zanth or --images-only.
# Needs nothing from the network once the Debian packages below are installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KORVA_ASSET_BUILD_DIR:-$root/build/assets}"

# The artwork's typefaces come from these Debian packages.
fonts=(fonts-comfortaa fonts-quicksand)
missing=()
for p in "${fonts[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_TESTS=OFF -DKORVA_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build" --target korva_asset_generator
"$build/tools/assets/korva_asset_generator" --resources "$root/resources" "$@"
