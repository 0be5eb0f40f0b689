#!/usr/bin/env bash
# Runs one built bundle in Ardour 7 (Debian's ardour package) without a display or sound card:
# Ardour's own scanner lists it, its session engine renders a tone through it and the export is
# compared with korva-host's render at the same settings (by level: a product may be random by
# design), a saved session is reloaded, and a preset is saved and loaded back. Each Ardour run
# has a time limit, so a hang fails the check instead of stalling it.
#
# usage: check-in-ardour.sh <korva-host> <bundle.vst3>
set -euo pipefail

host=$1
bundle=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
limit=${KORVA_ARDOUR_TIME_LIMIT:-60}

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v ardour7-lua > /dev/null || fail "ardour7-lua is missing (scripts/install-deps.sh installs the ardour package)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || fail "$scanner is missing"

# Ardour reads and writes its configuration, caches, presets and plug-in folder under HOME and
# XDG: all of it goes to a folder of our own.
work=$(mktemp -d)
trap '[ -n "${KORVA_KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME/.vst3" "$XDG_RUNTIME_DIR" "$work/export"
chmod 700 "$XDG_RUNTIME_DIR"
ln -s "$bundle" "$HOME/.vst3/"

info=$("$host" info "$bundle" --json | tr -d "\r")
name=$(echo "$info" | sed -n 's/^  "name": "\(.*\)",$/\1/p')
vendor=$(echo "$info" | sed -n 's/^  "manufacturer": "\(.*\)",$/\1/p')
[ -n "$name" ] && [ -n "$vendor" ] || fail "korva-host cannot read the bundle's name and maker"
echo "== $name ($vendor)"

# A crash leaves a core file in the run's folder where the machine writes cores there; its
# crashing thread's stack says whose code it died in.
report_crash() {
    local core
    core=$(ls "$work"/core* 2> /dev/null | head -1) || true
    if [ -n "$core" ] && command -v gdb > /dev/null; then
        echo "-- stack of the crashing thread:" >&2
        gdb -q -batch -ex "bt 30" /usr/lib/ardour7/luasession "$core" 2>&1 | grep -E '^#' | awk '!seen[$0]++' >&2 || true
    fi
    rm -f "$work"/core*
}

ardour() {
    local phase=$1 attempt=${2:-1} log=$work/$1.log
    local status=0
    (cd "$work" && { ulimit -c unlimited 2> /dev/null || true; }
     KORVA_SESSION_DIR=$work/session KORVA_PLUGIN_NAME=$name KORVA_PHASE=$phase KORVA_VALUE=0.5 \
         KORVA_EXPORT_DIR=$work/export exec timeout -k 5 "$limit" ardour7-lua "$here/session-check.lua") > "$log" 2>&1 \
        || status=$?
    grep -E '^[a-z]+\|' "$log" || true
    [ $status -ne 124 ] && [ $status -ne 137 ] || { cat "$log" >&2; fail "Ardour's $phase did not finish within $limit s"; }
    grep -E '^[a-z]+\|' "$log" > "$work/$phase.lines" || true
    if [ $status -ne 0 ] && [ "$phase" = export ] && grep -q '^exported|' "$log"; then
        # Ardour 7.3 itself sometimes crashes while it closes a session it exported from (in its
        # export channel teardown); the export is complete by then.
        echo "WARNING: Ardour ended with exit code $status while closing the session after its export"
        rm -f "$work"/core*
        return 0
    fi
    if [ $status -gt 128 ] && [ "$phase" = export ] && [ "$attempt" -eq 1 ]; then
        # Ardour can also crash while the export still runs (seen once in CI, never in 140 runs
        # here). A fault of ours would come back on a second export of the same session.
        cat "$log" >&2
        report_crash
        echo "WARNING: Ardour crashed (exit code $status) during its export; exporting once more"
        rm -f "$work"/export/*
        ardour export 2
        return
    fi
    [ $status -eq 0 ] || { cat "$log" >&2; report_crash; fail "Ardour's $phase ended with exit code $status"; }
}

value() { awk -F'|' -v k="$2" -v n="$3" '$1 == k && $2 == n { print $3 }' "$work/$1.lines"; }

# Scan with Ardour's own scanner, as Ardour does before it lists a plug-in.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 5 "$limit" "$scanner" -q "$HOME/.vst3/$(basename "$bundle")" \
    || fail "Ardour's VST3 scanner failed on the bundle"

# Every parameter at the middle of its range (a step of a choice with an odd number of values).
ardour render
grep -qF "plugin|$name|$vendor|" "$work/render.lines" || fail "Ardour does not list '$name' by '$vendor'"
mapfile -t names < <(awk -F'|' '$1 == "parameter" { print $2 }' "$work/render.lines")
[ ${#names[@]} -gt 0 ] || fail "Ardour shows no parameters"
# Ardour keeps the plug-in's bypass parameter to itself and shows every other one.
expected=$(echo "$info" | grep -c '"automatable": true' || true)
echo "$info" | grep -qF '"name": "Bypass",' && expected=$((expected - 1))
[ "${#names[@]}" -eq "$expected" ] || fail "Ardour shows ${#names[@]} parameters, korva-host $expected"
for n in "${names[@]}"; do
    echo "$info" | grep -qF "\"name\": \"$n\"," || fail "Ardour shows a parameter '$n' that korva-host does not know"
done

# The same tone through korva-host at the same settings; the levels must agree.
sets=()
for n in "${names[@]}"; do
    sets+=(--set "$n=@$(value render set "$n")")
done
"$host" render "$bundle" --signal sine --seconds 2 --rate 48000 --channels 2 "${sets[@]}" --out "$work/reference.wav" > /dev/null
ardour export
exported=$(ls "$work"/export/*.wav 2> /dev/null | head -1)
[ -n "$exported" ] || fail "Ardour exported no WAV file"
rms() { "$host" levels "$1" --json | tr -d "\r" | sed -n 's/^  "rms": \(.*\),$/\1/p'; }
ours=$(rms "$work/reference.wav") theirs=$(rms "$exported")
echo "level: Ardour rms $theirs, korva-host rms $ours"
awk -v a="$theirs" -v b="$ours" 'BEGIN { d = 20 * log(a / b) / log(10); exit !(b > 0 && a > 0 && d < 1 && d > -1) }' \
    || fail "Ardour's render (rms $theirs) and korva-host's (rms $ours) differ by 1 dB or more"

ardour reload
for n in "${names[@]}"; do
    [ "$(value reload reloaded "$n")" = "$(value render set "$n")" ] \
        || fail "'$n' came back from the saved session as $(value reload reloaded "$n"), not $(value render set "$n")"
done

ardour preset
presets="$HOME/.vst3/presets/$vendor/$name"
[ -f "$presets/KORVA check.vstpreset" ] && [ -f "$presets/KORVA check right after loading.vstpreset" ] \
    && [ -f "$presets/KORVA check after loading.vstpreset" ] \
    || fail "Ardour saved no preset files under $presets"
cmp -s "$presets/KORVA check.vstpreset" "$presets/KORVA check right after loading.vstpreset" \
    || fail "right after Ardour's preset load the plug-in's state is not the preset's"
for n in "${names[@]}"; do
    [ "$(value preset preset "$n")" = "$(value preset before "$n")" ] \
        || fail "after the preset load Ardour shows '$n' as $(value preset preset "$n"); the preset holds $(value preset before "$n")"
done
cmp -s "$presets/KORVA check.vstpreset" "$presets/KORVA check after loading.vstpreset" \
    || fail "once Ardour has taken the preset's values, the plug-in's state differs from the preset"
echo "PASS: $name in Ardour"
