#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the plug-in and the renderer, installs
# the VST 2 plug-in into ~/.vst and the LV2 bundle into ~/.lv2 (where Linux
# hosts look), and renders the demo:
# dry signals of our own through contrasting factory programs, with plots,
# into ./demo/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK27_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target K27 k27_lv2_bundle k27-render k27-demo-signals

plugin=$(find "$build" -name K27.so -type f | head -n 1)
mkdir -p "$HOME/.vst"
install -m 644 "$plugin" "$HOME/.vst/K27.so"
echo "Installed the plug-in: $HOME/.vst/K27.so"

# The LV2 bundle is copied beside the old one and swapped in whole, so a host
# scanning ~/.lv2 meanwhile never sees half a bundle.
bundle="$build/lib/lv2/K27.lv2"
mkdir -p "$HOME/.lv2"
rm -rf "$HOME/.lv2/.K27.lv2.new" "$HOME/.lv2/.K27.lv2.old"
install -d -m 755 "$HOME/.lv2/.K27.lv2.new"
install -m 644 "$bundle"/*.ttl "$bundle"/K27_lv2.so "$bundle"/K27_lv2ui.so "$HOME/.lv2/.K27.lv2.new/"
if [ -e "$HOME/.lv2/K27.lv2" ]; then mv "$HOME/.lv2/K27.lv2" "$HOME/.lv2/.K27.lv2.old"; fi
mv "$HOME/.lv2/.K27.lv2.new" "$HOME/.lv2/K27.lv2"
rm -rf "$HOME/.lv2/.K27.lv2.old"
echo "Installed the LV2 plug-in: $HOME/.lv2/K27.lv2"

K27_BUILD_DIR="$build" "$root/tools/render/demo.sh" "$root/demo"
