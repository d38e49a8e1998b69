#!/usr/bin/env bash
# Set-up and everyday commands: ./dev.sh run | test | bench
set -euo pipefail
repo="$(cd "$(dirname "$0")" && pwd)"

packages=(cmake g++ make pkg-config libtermkey-dev libvterm-dev libgtest-dev libbenchmark-dev)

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

build() {
  (cd "$repo" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(nproc)")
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
    exec "$repo/bench/run-benchmark.sh" "$repo/build/bench"
    ;;
  *)
    echo "usage: $0 run | test | bench" >&2
    exit 2
    ;;
esac
