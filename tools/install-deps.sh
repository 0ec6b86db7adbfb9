#!/usr/bin/env bash
# Installs the Debian 12 packages named (or, with none named, those that building and
# testing the portable code need), skipping those already installed. With --build-deps,
# those the Debian package's build needs (Build-Depends in debian/control) that are
# missing.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt at work (a desktop's updater, a second script) is waited for, not an error.
apt=($sudo apt-get -o DPkg::Lock::Timeout=600)
if [ "${1:-}" = --build-deps ]; then
  bash "$0" dpkg-dev  # dpkg-checkbuilddeps
  cd "$(dirname "$0")/.."
  dpkg-checkbuilddeps 2>/dev/null && exit 0
  "${apt[@]}" update -qq
  "${apt[@]}" build-dep -y -qq --no-install-recommends ./ >/dev/null
  exit 0
fi
packages=("$@")
if ((${#packages[@]} == 0)); then
  packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
            libpng-dev libgif-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev xvfb xdotool
            x11-apps x11-utils x11-xserver-utils xscreensaver imagemagick
            libwayland-dev libwayland-bin wayland-protocols sway grim wtype cage xwayland
            util-linux passwd)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
