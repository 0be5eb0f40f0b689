#!/usr/bin/env bash
# The main job: installs what is missing, builds the optimised plug-ins, installs them into
# ~/.vst3 and renders a short demo phrase through "KORVA Quib" in each of its modes into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"

bundle="build/release/source/quib/KORVAQuib_artefacts/Release/VST3/KORVA Quib.vst3"
host="build/release/tools/host/korva-host"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KORVA Quib.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/KORVA Quib.vst3"

installed="$HOME/.vst3/KORVA Quib.vst3"
mkdir -p out
"$host" render "$installed" --signal music --seconds 6 --out out/quib-dry.wav --set amount=0 > /dev/null
for mode in Egg Chicken Fish Mushroom Pizza; do
    "$host" render "$installed" --signal music --seconds 6 --rate 48000 --block 512 \
        --set mode=$mode --set amount=100 --out "out/quib-$mode.wav" --compare out/quib-dry.wav --summary-label "$mode"
done
