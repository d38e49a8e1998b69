#!/usr/bin/env bash
# cpack -G DEB from the build: the package's files, nothing else, and its fields, the
# library dependencies among them as dpkg-shlibdeps found them.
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
for library in 'libc6 (>= ' 'libstdc++6 (>= ' 'libtermkey1 (>= '; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks ${library% (>= }: $depends"
done
echo "package: $(basename "${package[0]}"), Depends: $depends"
