#!/usr/bin/env bash
# The main job: installs what is missing, builds the optimised plug-ins, installs them into
# ~/.vst3 and renders a short demo phrase through each product in each of its modes into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target KORVAQuib_VST3 KORVAPlov_VST3 KORVAZanth_VST3 korva-host

host=build/release/tools/host/korva-host
mkdir -p "$HOME/.vst3" out

# install <product directory> <bundle name>: copies the built bundle into ~/.vst3.
install_bundle() {
    local bundle="build/release/source/$1/KORVA$2_artefacts/Release/VST3/KORVA $2.vst3"
    rm -rf "$HOME/.vst3/KORVA $2.vst3"
    cp -R "$bundle" "$HOME/.vst3/"
    echo "Installed $HOME/.vst3/KORVA $2.vst3"
}

# demo <name> <what the difference is> <amounts> <modes...>: renders the phrase in each mode at
# amount 0 and then at each amount, printing one line per render: the output's levels and the
# level of what the amount changed against the mode's render at amount 0.
demo() {
    local name=$1 label=$2 amounts=$3 lower
    shift 3
    lower=$(tr '[:upper:]' '[:lower:]' <<< "$name")
    local render=(render "$HOME/.vst3/KORVA $name.vst3" --signal music --seconds 6 --rate 48000 --block 512)
    for mode in "$@"; do
        local dry="out/$lower-$mode-0.wav"
        "$host" "${render[@]}" --set mode="$mode" --set amount=0 --out "$dry" > /dev/null
        for amount in $amounts; do
            local report output changed out="out/$lower-$mode-$amount.wav"
            report=$("$host" "${render[@]}" --set mode="$mode" --set amount="$amount" --out "$out" --reference "$dry")
            output=$(sed -n 's/.*; output: \(peak [^;]*\);.*/\1/p' <<< "$report")
            changed=$(sed -n 's/^difference from reference: peak [^,]*, rms \(.*\)$/\1/p' <<< "$report")
            printf '%-5s %-9s %3s %%: output %s; %s rms %s -> %s\n' "$name" "$mode" "$amount" "$output" "$label" "$changed" "$out"
        done
    done
}

install_bundle quib Quib
install_bundle plov Plov
install_bundle zanth Zanth

demo Quib "added noise" 100 Egg Chicken Fish Mushroom Pizza
demo Plov "change from amount 0" 100 Egg Chicken Pizza
demo Zanth "modulation" "50 100" Chicken Mushroom Pizza
