#!/usr/bin/env bash
# Set-up and everyday commands: ./dev.sh run | test | bench | package | install
# JOBS=N sets how many compilations the build runs at once (default: the number of processors).
set -euo pipefail
repo="$(cd "$(dirname "$0")" && pwd)"

# The build, the tests (the manual's lint, man, the Debian package tools, Unicode's own test
# files) and the benchmarks.
packages=(cmake g++ make pkg-config libtermkey-dev libvterm-dev libgtest-dev libbenchmark-dev
  mandoc man-db dpkg-dev file libutf8proc-dev libicu-dev unicode-data libxxhash-dev lintian
  dos2unix strace)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "$0: JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2; }

build() {
  (cd "$repo" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs")
}

case "${1:-}" in
  run)
    install_missing
    build default
    exec "$repo/build/default/vuzoviraz"  # in the directory it was started from
    ;;
  test)
    install_missing
    build ci
    (cd "$repo" && ctest --preset ci)
    build sanitize
    (cd "$repo" && ctest --preset sanitize)
    ;;
  bench)
    install_missing
    build bench
    "$repo/bench/run-benchmark.sh" "$repo/build/bench"
    exec "$repo/bench/many-files.sh" "$repo/build/bench"
    ;;
  package)
    install_missing
    build default
    (cd "$repo/build/default" && cpack -G DEB)
    ;;
  install)
    "$0" package
    # The package just made; apt-get wants a path that starts with ./ or /, and
    # apt-get remove vuzoviraz takes it away again.
    deb="$(ls -t "$repo"/build/default/vuzoviraz_*.deb | head -n 1)"
    DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
    ;;
  *)
    echo "usage: $0 run | test | bench | package | install" >&2
    exit 2
    ;;
esac
