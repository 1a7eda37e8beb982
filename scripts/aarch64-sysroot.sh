#!/usr/bin/env bash
# Builds an arm64 sysroot for the cross build of the plug-in and the tools in
# build/aarch64-sysroot, without touching the host's dpkg database: apt runs
# with a private state (an empty package status, arm64 as its only
# architecture), resolves the -dev packages' dependencies, downloads them,
# and dpkg-deb unpacks each one into the folder. The host's amd64 packages
# are never upgraded or replaced, whatever versions the archive holds.
#
#   scripts/aarch64-sysroot.sh [DIR]    prints the sysroot's path when done
#
# Reused as long as its stamp names the same package list.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sysroot="${1:-$root/build/aarch64-sysroot}"
apt_dir="$root/build/aarch64-apt"

packages=(libc6-dev libstdc++-12-dev libcairo2-dev libx11-dev libxtst-dev libsndfile1-dev
    zlib1g-dev libfftw3-dev libfontconfig-dev lv2-dev liblilv-dev)
stamp="$sysroot/.k27-packages"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ]; then
    echo "$sysroot"
    exit 0
fi

apt_opts=(-o "Dir::State=$apt_dir/state" -o "Dir::State::status=$apt_dir/state/status"
    -o "Dir::Cache=$apt_dir/cache" -o "APT::Architecture=arm64"
    -o "APT::Architectures::=arm64" -o "APT::Install-Recommends=false"
    -o "APT::Sandbox::User=root" -o "Debug::NoLocking=true" -q)
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/state/status"
apt-get "${apt_opts[@]}" update >&2
# With an empty status every dependency is missing, so apt names the whole
# closure; --download-only leaves the system as it is.
apt-get "${apt_opts[@]}" install -y --download-only "${packages[@]}" >&2

rm -rf "$sysroot"
mkdir -p "$sysroot"
for deb in "$apt_dir"/cache/archives/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
done
# Debian's merged /usr: the packages still ship some files under /lib.
for d in lib bin sbin; do
    if [ -d "$sysroot/$d" ] && [ ! -L "$sysroot/$d" ]; then
        mkdir -p "$sysroot/usr/$d"
        cp -a "$sysroot/$d/." "$sysroot/usr/$d/"
        rm -rf "${sysroot:?}/$d"
    fi
    ln -sfn "usr/$d" "$sysroot/$d"
done
# Absolute symbolic links (libfoo.so -> /lib/...) must point inside the sysroot.
find "$sysroot" -type l -lname '/*' | while read -r link; do
    target="$(readlink "$link")"
    ln -sfn "$sysroot$target" "$link"
done
echo "${packages[*]}" >"$stamp"
echo "$sysroot"
