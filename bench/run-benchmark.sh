#!/usr/bin/env bash
# The performance benchmark of vuzoviraz: file-mode runs of the program on a 100 MB and a 1 GB
# sample text, timed against the floor (two plain reads and one plain write with cat, run in
# turn with the program so that both meet the machine in the same state) and against the peer
# cat -s | fold, once with all cores and once pinned to two (taskset -c 0,1); the output is
# compared with peer.awk's (the program's own rules), and the echo of keys typed at a question
# is timed. The --yes run with its transcript to a file and to a pipe is timed
# against the same run drawn in the pseudo-terminal. Then a 100 MB Greek and a 100 MB Chinese
# sample (UTF-8) against the floor, all cores and two, with their memory. Before each part, the
# time a cache line takes between processors (bench/core_latency): the price of every hand-over
# between threads, which on a virtual machine moves with where the host puts its processors.
#
# Usage: bench/run-benchmark.sh BUILD_DIR [--repeat N] [--sizes "100M 1G"] [--tmux]
#                               [--writings "greek chinese"]
#   BUILD_DIR   a build with VUZOVIRAZ_BENCH=ON (holds vuzoviraz and bench/)
#   --repeat N  time every command N times and keep the best (default 5)
#   --sizes S   the sample sizes, as make_text takes them (default "100M 1G")
#   --tmux      also run the program in a real 80x25 tmux window on the first size
#   --writings W  the UTF-8 samples, as make_text names them (default "greek chinese"; "" none)
# Sample files are kept in $VUZOVIRAZ_BENCH_DIR (default /tmp/vuzoviraz-bench) between runs.
set -euo pipefail

bench_dir="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run-benchmark.sh BUILD_DIR [--repeat N] [--sizes SIZES] [--tmux]}" && pwd)"
shift
repeat=5 sizes="100M 1G" with_tmux=0 writings="greek chinese"
while (($#)); do
  case "$1" in
    --repeat) repeat="$2"; shift ;;
    --sizes) sizes="$2"; shift ;;
    --tmux) with_tmux=1 ;;
    --writings) writings="$2"; shift ;;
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
max_floor_ratio=2
max_peer_ratio=0.35
max_terminal_bytes=2000000
max_memory_kb=8192
max_memory_growth_kb=512  # from the first size to the last: flat
max_echo_ms=1
max_tmux_ratio=1.5
max_transcript_ratio=1.5  # a --yes run into a file or a pipe, against it in a terminal

now() { date +%s.%N; }
# calc EXPRESSION: floating-point arithmetic.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# verdict VALUE LIMIT: "met" when VALUE <= LIMIT.
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0) ? "met" : "MISSED" }'; }
# below VALUE LIMIT: "met" when VALUE < LIMIT.
below() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 < l + 0) ? "met" : "MISSED" }'; }

# sample NAME SIZE [WRITING]: makes the sample file NAME of SIZE bytes (in WRITING, English by
# default) unless an up-to-date one is there.
sample() {
  if [[ ! -f "$1" || "$tools/make_text" -nt "$1" ]]; then
    echo "making $1 ($2${3:+, $3})..." >&2
    "$tools/make_text" "$1" "$2" ${3:+"$3"}
  fi
}

# best_time PIN COMMAND [SETUP]: the best wall time in seconds of COMMAND (a shell text, run
# in a subshell that PIN, when not empty, pins to cores 0 and 1) over $repeat runs, each
# after SETUP, untimed.
best_time() {
  local best="" start end took
  for ((i = 0; i < repeat; i++)); do
    eval "${3:-}"
    start=$(now)
    (if [[ -n "$1" ]]; then taskset -pc 0,1 "$BASHPID" >/dev/null; fi; eval "$2")
    end=$(now)
    took=$(calc "$end - $start")
    if [[ -z "$best" ]] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$took"
    fi
  done
  echo "$best"
}

# drive PIN SOURCE [more]: runs the program on SOURCE through the pseudo-terminal driver (under
# the prefix PIN) $repeat times and loads the figures of the run with the best processing time
# into the array fig; with "more", only a run better than the one fig holds replaces it.
declare -A fig
drive() {
  local out best="" seconds i
  if [[ "${3:-}" == more ]]; then best=${fig[processing_seconds]:-}; fi
  for ((i = 0; i < repeat; i++)); do
    rm -f "${2%.*}.kvp"
    out=$($1 "$tools/run_in_pty" "$program" "$2")
    seconds=$(awk '$1 == "processing_seconds" { print $2 }' <<<"$out")
    if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
      while read -r key value; do fig[$key]=$value; done <<<"$out"
    fi
  done
}

# race PIN SOURCE: the floor on SOURCE and the program on it in turn, $repeat times each, so
# that both meet the machine in the same state (its speed moves from one minute to the next):
# the best floor into $floor, the program's best run into fig.
race() {
  local r took
  floor="" fig=()
  for ((r = 0; r < repeat; r++)); do
    took=$(repeat=1 best_time "$1" "cat $2 >/dev/null; cat $2 >/dev/null; cat $2 >floor.out")
    if [[ -z "$floor" ]] || awk -v a="$took" -v b="$floor" 'BEGIN { exit !(a < b) }'; then
      floor="$took"
    fi
    repeat=1 drive "$1" "$2" more
  done
}

# latency: the cache line's trip between processors, as core_latency measures it now.
latency() { "$tools/core_latency" | head -1; }

row() { printf '  %-46s %s\n' "$1" "$2"; }

# yes_in_pty SOURCE: the best whole-run time of `vuzoviraz --yes -m 1 SOURCE` drawn in the
# pseudo-terminal over $repeat runs.
yes_in_pty() {
  local best="" seconds
  for ((i = 0; i < repeat; i++)); do
    seconds=$("$tools/run_in_pty" --yes "$program" "$1" | awk '$1 == "total_seconds" { print $2 }')
    if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
    fi
  done
  echo "$best"
}

echo "vuzoviraz benchmark, best of $repeat (in $work)"
echo " $(latency)"
first_memory="" first_file=""
for size in $sizes; do
  file="s${size,,}.txt"  # a short name the source question takes as it is
  out="s${size,,}.kvp"
  sample "$file" "$size"
  [[ -n "$first_file" ]] || first_file="$file"
  bytes=$(stat -c %s "$file")
  lines=$(wc -l <"$file")
  cat "$file" >/dev/null  # into the page cache before anything is timed
  echo "$file: $bytes bytes, $lines lines"
  start=$(now)
  LC_ALL=C awk -v limit=2 -v margin=1 -f "$bench_dir/peer.awk" "$file" "$file" >awk.out
  awk_time=$(calc "$(now) - $start")
  for pin in "" "taskset -c 0,1"; do
    cores=${pin:+"2 cores ($pin)"}
    echo " ${cores:-all $(nproc) cores}:"
    peer=$(best_time "$pin" "cat -s $file | fold -s -w 75 >peer.out")
    race "$pin" "$file"
    processing=${fig[processing_seconds]}
    if cmp -s "$out" awk.out; then same=yes; else same="NO (cmp $out awk.out in $work)"; fi
    floor_ratio=$(calc "$processing / $floor")
    peer_ratio=$(calc "$processing / $peer")
    row "floor: cat read x2 + write x1" "$floor s"
    row "peer: cat -s | fold -s -w 75" "$peer s"
    row "vuzoviraz: confirmation to \"Files closed\"" "$processing s (whole run ${fig[total_seconds]} s)"
    row "ratio vuzoviraz / floor" "$floor_ratio (target <= $max_floor_ratio: $(verdict "$floor_ratio" $max_floor_ratio))"
    row "ratio vuzoviraz / (cat -s | fold)" "$peer_ratio (target <= $max_peer_ratio: $(verdict "$peer_ratio" $max_peer_ratio))"
    row "vuzoviraz CPU: user + system" "${fig[user_seconds]} s + ${fig[system_seconds]} s"
    row "terminal bytes during processing" "${fig[terminal_bytes_processing]} (target < $max_terminal_bytes: $(below "${fig[terminal_bytes_processing]}" $max_terminal_bytes))"
    row "peak memory" "${fig[peak_memory_kb]} KB (target < $max_memory_kb KB: $(below "${fig[peak_memory_kb]}" $max_memory_kb))"
    row "echo of $((${fig[echo_keys]:-0})) keys at a question: median, worst" "${fig[echo_median_ms]:-?} ms, ${fig[echo_worst_ms]:-?} ms (target < $max_echo_ms ms: $(below "${fig[echo_worst_ms]:-99}" $max_echo_ms))"
    row "exit status" "${fig[exit_status]}"
    row "output identical to peer.awk's" "$same"
    if [[ -z "$pin" && -z "$first_memory" ]]; then
      first_memory=${fig[peak_memory_kb]}
    elif [[ -z "$pin" ]]; then
      growth=$((fig[peak_memory_kb] - first_memory))
      row "peak memory growth from the first size" "$growth KB (target <= $max_memory_growth_kb KB: $(verdict "$growth" $max_memory_growth_kb))"
    fi
  done
  row "peer.awk (two passes, same rules), one run" "$awk_time s"
  echo " the transcript, all cores: vuzoviraz --yes -m 1 $file"
  in_pty=$(yes_in_pty "$file")
  # A new file each time: emptying the last one (up to 1 GB) would be timed with the run.
  to_file=$(best_time "" "'$program' --yes -m 1 $file > transcript.out" "rm -f transcript.out")
  to_pipe=$(best_time "" "'$program' --yes -m 1 $file | cat > /dev/null")
  transcript_bytes=$(stat -c %s transcript.out)
  row "drawn in the pseudo-terminal" "$in_pty s"
  for way in file pipe; do
    if [[ $way == file ]]; then took=$to_file; else took=$to_pipe; fi
    ratio=$(calc "$took / $in_pty")
    row "transcript to a $way" "$took s, ratio $ratio (target <= $max_transcript_ratio: $(verdict "$ratio" $max_transcript_ratio))"
  done
  row "transcript bytes" "$transcript_bytes"
  rm -f "$out" floor.out peer.out transcript.out
done

# The UTF-8 samples: the same floor and targets, their memory flat against the English one's.
[[ -z "$writings" ]] || echo " $(latency)"
for writing in $writings; do
  file="${writing:0:1}100m.txt"
  sample "$file" 100M "$writing"
  cat "$file" >/dev/null
  echo "$file ($writing, UTF-8): $(stat -c %s "$file") bytes, $(wc -l <"$file") lines"
  for pin in "" "taskset -c 0,1"; do
    cores=${pin:+"2 cores ($pin)"}
    echo " ${cores:-all $(nproc) cores}:"
    race "$pin" "$file"
    processing=${fig[processing_seconds]}
    floor_ratio=$(calc "$processing / $floor")
    row "floor: cat read x2 + write x1" "$floor s"
    row "vuzoviraz: confirmation to \"Files closed\"" "$processing s (whole run ${fig[total_seconds]} s)"
    row "ratio vuzoviraz / floor" "$floor_ratio (target <= $max_floor_ratio: $(verdict "$floor_ratio" $max_floor_ratio))"
    row "vuzoviraz CPU: user + system" "${fig[user_seconds]} s + ${fig[system_seconds]} s"
    row "terminal bytes during processing" "${fig[terminal_bytes_processing]} (target < $max_terminal_bytes: $(below "${fig[terminal_bytes_processing]}" $max_terminal_bytes))"
    row "peak memory" "${fig[peak_memory_kb]} KB (target < $max_memory_kb KB: $(below "${fig[peak_memory_kb]}" $max_memory_kb))"
    if [[ -n "$first_memory" ]]; then
      growth=$((fig[peak_memory_kb] - first_memory))
      row "peak memory growth from the first English size" "$growth KB (target <= $max_memory_growth_kb KB: $(verdict "$growth" $max_memory_growth_kb))"
    fi
    row "exit status" "${fig[exit_status]}"
  done
  rm -f "${file%.*}.kvp" floor.out
done

if ((with_tmux)); then
  file="$first_file"
  "$bench_dir/run-in-tmux.sh" "$program" "$file" >tmux.figures
  repeat=1 drive "" "$file"
  tmux_processing=$(awk '$1 == "processing_seconds" { print $2 }' tmux.figures)
  tmux_total=$(awk '$1 == "total_seconds" { print $2 }' tmux.figures)
  tmux_ratio=$(calc "$tmux_processing / ${fig[processing_seconds]}")
  row "tmux 80x25, $file: confirmation to \"Files closed\"" "$tmux_processing s (whole run $tmux_total s)"
  row "ratio tmux / pty (processing)" "$tmux_ratio (target <= $max_tmux_ratio: $(verdict "$tmux_ratio" $max_tmux_ratio))"
fi
