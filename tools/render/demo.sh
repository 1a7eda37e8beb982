#!/usr/bin/env bash
# The renderer's demo: synthesizes two dry signals (a drum phrase and a speech-like phrase),
# renders them and the impulse responses through two contrasting factory programs, and writes
# the WAV files, the analysis and the plots into OUTDIR.
#
#   tools/render/demo.sh OUTDIR
#
# Finds k27-render and k27-demo-signals through K27_BUILD_DIR (default: <repo>/build), else on
# PATH; k27-render itself finds the plug-in built beside it (or pass K27_PLUGIN=/path/K27.so).
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
out="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${K27_BUILD_DIR:-$here/../../build}"

find_tool() {
    if [ -x "$build/tools/render/$1" ]; then
        echo "$build/tools/render/$1"
    elif command -v "$1" >/dev/null; then
        command -v "$1"
    else
        echo "demo: $1 not found in $build/tools/render or on PATH; build the project first" >&2
        exit 1
    fi
}
render="$(find_tool k27-render)"
signals="$(find_tool k27-demo-signals)"
plugin_args=()
if [ -n "${K27_PLUGIN:-}" ]; then plugin_args=(--plugin "$K27_PLUGIN"); fi

mkdir -p "$out/dry"
"$signals" percussion "$out/dry/percussion.wav"
"$signals" speech "$out/dry/speech.wav"

# A small, dense club room against a long cathedral.
programs=("Room 1 Jazz Club" "Cathedral 1")
for program in "${programs[@]}"; do
    slug="$(echo "$program" | tr 'A-Z ' 'a-z-')"
    for dry in percussion speech; do
        "$render" "${plugin_args[@]}" --program "$program" --quiet --format 24 \
            --plot "$out/$dry-$slug.png" "$out/dry/$dry.wav" "$out/$dry-$slug.wav"
    done
    "$render" "${plugin_args[@]}" --program "$program" --quiet --analyze \
        --plot "$out/impulse-$slug.png" --impulse "$out/impulse-$slug.wav" \
        >"$out/impulse-$slug.txt"
done

echo "Demo written to $(cd "$out" && pwd):"
(cd "$out" && find . -type f | sort | sed 's|^\./|  |')
echo "Listen to the WAV files; the PNG plots show waveform, energy decay with RT60 and spectrogram;"
echo "the impulse-*.txt files hold the analysis of each program's impulse response."
