#!/usr/bin/env bash
# The main job: installs what is missing, builds the optimised plug-ins, installs them into
# ~/.vst3 and renders a short demo phrase through "KORVA Quib" in each of its modes into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target KORVAQuib_VST3 korva-host

bundle="build/release/source/quib/KORVAQuib_artefacts/Release/VST3/KORVA Quib.vst3"
host=build/release/tools/host/korva-host
installed="$HOME/.vst3/KORVA Quib.vst3"

mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $installed"

mkdir -p out
render=(render "$installed" --signal music --seconds 6 --rate 48000 --block 512)
"$host" "${render[@]}" --set amount=0 --out out/quib-dry.wav > /dev/null

# One line per mode: the output's levels and the level of the noise added to the dry render.
for mode in Egg Chicken Fish Mushroom Pizza; do
    report=$("$host" "${render[@]}" --set mode=$mode --set amount=100 --out "out/quib-$mode.wav" \
                     --reference out/quib-dry.wav)
    output=$(sed -n 's/.*; output: \(peak [^;]*\);.*/\1/p' <<< "$report")
    added=$(sed -n 's/^difference from reference: peak [^,]*, rms \(.*\)$/\1/p' <<< "$report")
    printf '%-9s output %s; added noise rms %s -> out/quib-%s.wav\n' "$mode" "$output" "$added" "$mode"
done
