#!/usr/bin/env bash
# Installs the Debian 12 packages of the lists named, skipping those already installed:
#   install-deps.sh [--for] LIST...   each LIST a file of tools/packages/, by name (build,
#                                     windows, ...), file name or path in the tree
#   install-deps.sh                   build, x11-tests and wayland-tests: the native
#                                     build and its tests
#   install-deps.sh --build-deps      the Debian package's Build-Depends (debian/control)
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt at work (a desktop's updater, a second script) is waited for, not an error.
apt=($sudo apt-get -o DPkg::Lock::Timeout=600)
if [ "${1:-}" = --build-deps ]; then
  command -v dpkg-checkbuilddeps >/dev/null || bash "$0" package
  dpkg-checkbuilddeps 2>/dev/null && exit 0
  "${apt[@]}" update -qq
  "${apt[@]}" build-dep -y -qq --no-install-recommends ./ >/dev/null
  exit 0
fi
[ "${1:-}" != --for ] || shift
lists=("$@")
((${#lists[@]})) || lists=(build x11-tests wayland-tests)
packages=()
for list in "${lists[@]}"; do
  file=""
  for f in "$list" "tools/packages/$list" "tools/packages/$list.txt"; do
    [ -f "$f" ] && { file=$f; break; }
  done
  [ -n "$file" ] || { echo "install-deps.sh: no package list $list (tools/packages/)" >&2; exit 1; }
  mapfile -t -O "${#packages[@]}" packages < <(sed 's/#.*//; /^[[:space:]]*$/d' "$file")
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
