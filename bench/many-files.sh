#!/usr/bin/env bash
# Many small files, many processors: cleans 10,000 small text files the way the README shows,
# `find ... -print0 | xargs -0 -P "$(nproc)" -n 64 vuzoviraz --yes -q`, against one process
# at a time (xargs -P 1), and with GNU parallel where it is installed; then the same files in
# one directory, all on one command line (`vuzoviraz --yes -q *.txt`), against dos2unix on
# copies of them (`dos2unix -q *.txt`, in place) and the xargs recipe there; reports files a
# second and checks that every file got its destination.
#
# Usage: bench/many-files.sh BUILD_DIR [--files N] [--repeat N]
#   BUILD_DIR   a build with VUZOVIRAZ_BENCH=ON (holds vuzoviraz and bench/make_text)
#   --files N   how many files (default 10000), of 40 lines (about 2.5 KB) each
#   --repeat N  time every way N times and keep the best (default 3)
# The files are made in $VUZOVIRAZ_BENCH_DIR/many (default /tmp/vuzoviraz-bench/many).
set -euo pipefail

build="$(cd "${1:?usage: many-files.sh BUILD_DIR [--files N] [--repeat N]}" && pwd)"
shift
files=10000 repeat=3
while (($#)); do
  case "$1" in
    --files) files="$2"; shift ;;
    --repeat) repeat="$2"; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
program="$build/vuzoviraz"
work="${VUZOVIRAZ_BENCH_DIR:-/tmp/vuzoviraz-bench}/many"

# The files: one sample text cut into pieces of 40 lines, 100 to a directory, so that no two
# sources of a command line share a destination.
rm -rf "$work"
mkdir -p "$work"
"$build/bench/make_text" "$work/sample" "$((files * 4))K"
(cd "$work" && split -l 40 -d -a 6 --additional-suffix=.txt sample part_ && rm sample)
count=0
for piece in "$work"/part_*.txt; do
  if ((count >= files)); then
    rm "$piece"
    continue
  fi
  dir="$work/d$((count / 100))"
  mkdir -p "$dir"
  mv "$piece" "$dir/"
  count=$((count + 1))
done
bytes=$(find "$work" -name '*.txt' -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "$count files of $((bytes / count)) bytes on average in $work"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

# clean COMMAND: the best wall time of COMMAND over $repeat runs, the destinations removed
# before each; fails when a destination is missing.
clean() {
  local best="" start took made
  for ((i = 0; i < repeat; i++)); do
    find "$work" -name '*.kvp' -delete
    start=$(now)
    (cd "$work" && eval "$1")
    took=$(calc "$(now) - $start")
    made=$(find "$work" -name '*.kvp' | wc -l)
    ((made == count)) || { echo "only $made of $count destinations from: $1" >&2; exit 1; }
    if [[ -z "$best" ]] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$took"
    fi
  done
  echo "$best"
}

row() { printf '  %-58s %8s s  %8s files/s\n' "$1" "$2" "$(calc "$count / $2")"; }

echo "best of $repeat, $(nproc) processors:"
one=$(clean "find . -name '*.txt' -print0 | xargs -0 -P 1 -n 64 '$program' --yes -q --margin=1")
row "one process at a time (xargs -P 1 -n 64)" "$one"
all=$(clean "find . -name '*.txt' -print0 | xargs -0 -P \"\$(nproc)\" -n 64 '$program' --yes -q --margin=1")
row "xargs -0 -P \$(nproc) -n 64" "$all"
if command -v parallel >/dev/null; then
  gnu=$(clean "find . -name '*.txt' -print0 | parallel -0 -X -j \"\$(nproc)\" '$program' --yes -q --margin=1")
  row "GNU parallel -0 -X -j \$(nproc)" "$gnu"
else
  echo "  GNU parallel is not installed: not timed"
fi
echo "  speed-up with every processor: $(calc "$one / $all")"

# The same files in one directory, on one command line, against dos2unix on copies of them.
flat="$work/flat"
copies="$work/copies"
mkdir -p "$flat"
find "$work" -path "$flat" -prune -o -name '*.txt' -exec mv -t "$flat" {} +
rm -rf "$work"/d[0-9]*
work="$flat"
echo "the same files in one directory:"
line=$(clean "'$program' --yes -q --margin=1 *.txt")
row "one command line (vuzoviraz --yes -q *.txt)" "$line"
flatAll=$(clean "find . -name '*.txt' -print0 | xargs -0 -P \"\$(nproc)\" -n 64 '$program' --yes -q --margin=1")
row "xargs -0 -P \$(nproc) -n 64" "$flatAll"
if command -v dos2unix >/dev/null; then
  best=""
  for ((i = 0; i < repeat; i++)); do
    rm -rf "$copies"
    mkdir -p "$copies"
    cp "$flat"/*.txt "$copies"/
    sync
    start=$(now)
    (cd "$copies" && dos2unix -q *.txt)
    took=$(calc "$(now) - $start")
    if [[ -z "$best" ]] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$took"
    fi
  done
  rm -rf "$copies"
  row "dos2unix -q *.txt, on copies (one process, in place)" "$best"
  echo "  one command line against dos2unix: $(calc "$line / $best") (target: at most 1.5)"
else
  echo "  dos2unix is not installed: not timed"
fi
