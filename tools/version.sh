#!/usr/bin/env bash
# Prints the version in project() of CMakeLists.txt, the one home of the version: the
# Debian package (debian/changelog must agree), the Windows files and the page's zip
# take it from here.
set -euo pipefail
version=$(sed -n 's/^project(Tolvane VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
[ -n "$version" ] || { echo "version.sh: no project(Tolvane VERSION ...) in CMakeLists.txt" >&2; exit 1; }
echo "$version"
