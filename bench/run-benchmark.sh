#!/usr/bin/env bash
# The performance benchmark of vuzoviraz: one file-mode run of the program on a 100 MB sample
# text, timed against the floor (two plain reads and one plain write with cat) and against two
# peers (cat -s | fold, and peer.awk with the program's own rules).
#
# Usage: bench/run-benchmark.sh BUILD_DIR [--repeat N] [--tmux] [--large]
#   BUILD_DIR   a build with VUZOVIRAZ_BENCH=ON (holds vuzoviraz and bench/)
#   --repeat N  time every command N times and keep the best (default 1)
#   --tmux      also run the program in a real 80x25 tmux window and compare
#   --large     also run the program on a 1 GB sample (flat memory)
# Sample files are kept in $VUZOVIRAZ_BENCH_DIR (default /tmp/vuzoviraz-bench) between runs.
set -euo pipefail

bench_dir="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run-benchmark.sh BUILD_DIR [--repeat N] [--tmux] [--large]}" && pwd)"
shift
repeat=1 with_tmux=0 with_large=0
while (($#)); do
  case "$1" in
    --repeat) repeat="$2"; shift ;;
    --tmux) with_tmux=1 ;;
    --large) with_large=1 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

program="$build/vuzoviraz"
tools="$build/bench"
work="${VUZOVIRAZ_BENCH_DIR:-/tmp/vuzoviraz-bench}"
mkdir -p "$work"
cd "$work"

# Targets the program must meet.
max_floor_ratio=3
max_peer_ratio=0.5
max_terminal_bytes=2000000
max_memory_kb=8192
max_tmux_ratio=1.5

now() { date +%s.%N; }
# calc EXPRESSION: floating-point arithmetic.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# verdict VALUE LIMIT: "met" when VALUE <= LIMIT.
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0) ? "met" : "MISSED" }'; }

# sample NAME SIZE: makes the sample file NAME of SIZE bytes unless an up-to-date one is there.
sample() {
  if [[ ! -f "$1" || "$tools/make_text" -nt "$1" ]]; then
    echo "making $1 ($2)..." >&2
    "$tools/make_text" "$1" "$2"
  fi
}

# best_time COMMAND: the best wall time in seconds of COMMAND (a shell text) over $repeat runs.
best_time() {
  local best="" start end took
  for ((i = 0; i < repeat; i++)); do
    start=$(now)
    eval "$1"
    end=$(now)
    took=$(calc "$end - $start")
    if [[ -z "$best" ]] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$took"
    fi
  done
  echo "$best"
}

# drive SOURCE: runs the program on SOURCE through the pseudo-terminal driver and loads its
# figures into the array fig; keeps the run with the best processing time.
declare -A fig
drive() {
  local out best=""
  for ((i = 0; i < repeat; i++)); do
    rm -f "${1%.*}.kvp"
    out=$("$tools/run_in_pty" "$program" "$1")
    local seconds
    seconds=$(awk '$1 == "processing_seconds" { print $2 }' <<<"$out")
    if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
      while read -r key value; do fig[$key]=$value; done <<<"$out"
    fi
  done
}

row() { printf '  %-44s %s\n' "$1" "$2"; }

file=big.txt
sample "$file" 100M
bytes=$(stat -c %s "$file")
lines=$(wc -l <"$file")
cat "$file" >/dev/null  # into the page cache before anything is timed

floor=$(best_time "cat $file >/dev/null; cat $file >/dev/null; cat $file >floor.out")
peer=$(best_time "cat -s $file | fold -s -w 75 >peer.out")
awk_peer=$(best_time "LC_ALL=C awk -v limit=2 -v margin=1 -f '$bench_dir/peer.awk' $file $file >awk.out")
drive "$file"
processing=${fig[processing_seconds]}

if cmp -s big.kvp awk.out; then same=yes; else same="NO (cmp big.kvp awk.out in $work)"; fi
floor_ratio=$(calc "$processing / $floor")
peer_ratio=$(calc "$processing / $peer")

echo "vuzoviraz benchmark: $file, $bytes bytes, $lines lines, best of $repeat (in $work)"
row "floor: cat read x2 + write x1" "$floor s"
row "peer: cat -s | fold -s -w 75" "$peer s"
row "peer.awk (two passes, same rules)" "$awk_peer s"
row "vuzoviraz: confirmation to \"Files closed\"" "$processing s (whole run ${fig[total_seconds]} s)"
row "ratio vuzoviraz / floor" "$floor_ratio (target <= $max_floor_ratio: $(verdict "$floor_ratio" $max_floor_ratio))"
row "ratio vuzoviraz / (cat -s | fold)" "$peer_ratio (target <= $max_peer_ratio: $(verdict "$peer_ratio" $max_peer_ratio))"
row "terminal bytes during processing" "${fig[terminal_bytes_processing]} (target < $max_terminal_bytes: $(verdict "${fig[terminal_bytes_processing]}" $((max_terminal_bytes - 1))))"
row "terminal bytes, whole run" "${fig[terminal_bytes_total]}"
row "peak memory" "${fig[peak_memory_kb]} KB (target < $max_memory_kb KB: $(verdict "${fig[peak_memory_kb]}" $((max_memory_kb - 1))))"
row "vuzoviraz CPU: user + system" "${fig[user_seconds]} s + ${fig[system_seconds]} s"
row "exit status" "${fig[exit_status]}"
row "big.kvp identical to peer.awk output" "$same"

if ((with_tmux)); then
  "$bench_dir/run-in-tmux.sh" "$program" "$file" >tmux.figures
  tmux_processing=$(awk '$1 == "processing_seconds" { print $2 }' tmux.figures)
  tmux_total=$(awk '$1 == "total_seconds" { print $2 }' tmux.figures)
  tmux_ratio=$(calc "$tmux_processing / $processing")
  row "tmux 80x25: confirmation to \"Files closed\"" "$tmux_processing s (whole run $tmux_total s)"
  row "ratio tmux / pty (processing)" "$tmux_ratio (target <= $max_tmux_ratio: $(verdict "$tmux_ratio" $max_tmux_ratio))"
  row "ratio tmux / pty (whole run)" "$(calc "$tmux_total / ${fig[total_seconds]}")"
fi

if ((with_large)); then
  large=large.txt
  sample "$large" 1G
  repeat=1 drive "$large"
  row "1 GB: confirmation to \"Files closed\"" "${fig[processing_seconds]} s"
  row "1 GB: peak memory" "${fig[peak_memory_kb]} KB (target < $max_memory_kb KB: $(verdict "${fig[peak_memory_kb]}" $((max_memory_kb - 1))))"
  row "1 GB: terminal bytes during processing" "${fig[terminal_bytes_processing]}"
  row "1 GB: exit status" "${fig[exit_status]}"
  rm -f large.kvp
fi
