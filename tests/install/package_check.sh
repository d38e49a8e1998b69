#!/usr/bin/env bash
# cpack -G DEB from the build: the package's files, nothing else, and its fields, the
# library dependencies among them as dpkg-shlibdeps found them; its copyright file and
# changelog as Debian reads them, and lintian on it where lintian is installed.
# Usage: package_check.sh BUILD_DIR VERSION
source "$(dirname "$0")/common.sh"
build="$1" version="$2"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
package=("$scratch"/vuzoviraz_"$version"_*.deb)
[[ -f "${package[0]}" ]] || fail "no vuzoviraz_${version}_*.deb: $(ls "$scratch")"

expected_files="./usr/
./usr/bin/
./usr/bin/vuzoviraz
./usr/share/
./usr/share/doc/
./usr/share/doc/vuzoviraz/
./usr/share/doc/vuzoviraz/README.md
./usr/share/doc/vuzoviraz/changelog.gz
./usr/share/doc/vuzoviraz/copyright
./usr/share/doc/vuzoviraz/examples/
./usr/share/doc/vuzoviraz/examples/memo.txt
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/vuzoviraz.1.gz"
files="$(dpkg-deb -c "${package[0]}" | awk '{print $6}' | sort)"
[[ "$files" == "$expected_files" ]] || fail "the package holds:"$'\n'"$files"

field() { dpkg-deb -f "${package[0]}" "$1"; }
[[ "$(field Package)" == vuzoviraz ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
depends="$(field Depends)"
for library in 'libc6 (>= ' 'libstdc++6 (>= ' 'libtermkey1 (>= ' 'libicu72 (>= ' 'libxxhash0 (>= '; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks ${library% (>= }: $depends"
done
[[ "$(field Maintainer)" != *@localhost* ]] || fail "Maintainer: $(field Maintainer)"

# The copyright file: the machine-readable format, the MIT text as the Expat licence.
tree="$scratch/tree"
dpkg-deb -x "${package[0]}" "$tree"
doc="$tree/usr/share/doc/vuzoviraz"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: $(head -n 1 "$doc/copyright")"
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright names no Expat licence"
grep -qF ' THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' "$doc/copyright" ||
  fail "copyright lacks the licence text"
# The changelog: its newest entry is this version.
zcat "$doc/changelog.gz" >"$scratch/changelog"
changes="$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1)" ||
  fail "dpkg-parsechangelog: $changes"
[[ "$changes" == "$version" ]] || fail "the changelog's newest version is $changes, not $version"

# Debian's own checks, where lintian is installed (./dev.sh installs it).
if command -v lintian >/dev/null; then
  lint="$(lintian --fail-on error,warning "${package[0]}" 2>&1)" || fail "lintian: $lint"
  linted="lintian: no error or warning"
else
  linted="lintian not installed: not linted"
fi
echo "package: $(basename "${package[0]}"), Depends: $depends; $linted"
