#!/usr/bin/env bash
# The release files, made as tools/release.sh makes them and tested as a user meets them:
# lintian on the Debian package, then its debian/tests run by autopkgtest on this machine
# (the null runner: installed here, and everything it brought purged again); the Windows
# installer run in both modes under Wine. Each step's tool gives its verdict; the first
# failing step fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/install-deps.sh --for package wine-tests
bash tools/release.sh >dist.log 2>&1 || {
  tail -n 40 dist.log
  echo "release: tools/release.sh failed (log: dist.log)"
  exit 1
}
(cd dist && sha256sum --quiet -c SHA256SUMS)
ls dist
deb=$(echo dist/tolvane_*_amd64.deb)

lintian --fail-on error,warning "$deb"

# The null runner installs into this machine: the package must not be here already (its
# removal would take away what was), and what the tests bring is purged afterwards.
[ "$(id -u)" -eq 0 ] || { echo "release: the package's tests install it, so they need root"; exit 1; }
installed_before=$(mktemp)
installed() {  # the installed packages' names, sorted
  dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 != "un" { print $2 }' | sort
}
purge_added() {
  local added
  mapfile -t added < <(installed | comm -13 "$installed_before" -)
  if ((${#added[@]})); then
    echo "release: purging what the package's tests installed: ${added[*]}"
    apt-get purge -y -qq "${added[@]}" >/dev/null
  fi
  rm -f "$installed_before"
}
installed >"$installed_before"
if grep -qx tolvane "$installed_before"; then
  echo "release: tolvane is installed already: remove it first"
  exit 1
fi
already=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(.*[^/]\)$|/\1|p' |
  while read -r f; do if [ -e "$f" ] || [ -L "$f" ]; then echo "$f"; fi; done)
if [ -n "$already" ]; then
  echo "release: files of tolvane are on this system already:"
  echo "$already"
  exit 1
fi
trap purge_added EXIT
# build-debian/tolvane is the tree the package was built from (a built tree: its tests run
# there, on the .deb given).
autopkgtest "$deb" build-debian/tolvane -- null
purge_added
trap - EXIT

bash tests/wine/installer_tests.sh dist/Tolvane-*-setup.exe
