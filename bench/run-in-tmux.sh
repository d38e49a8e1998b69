#!/usr/bin/env bash
# Runs the program in file mode in a real 80x25 tmux window on a private tmux server, types the
# answers when the prompts show in the pane, and prints the processing time (from typing the
# confirmation to "Files closed" showing in the pane, seen to within the polling step, less the
# time the margin question waits for the answer) and the
# whole run's wall time as "name value" lines, like run_in_pty.
#
# Usage: bench/run-in-tmux.sh PROGRAM SOURCE   (the program runs in the current directory)
set -euo pipefail

program="$1"
source_file="$2"
socket="vuzoviraz-bench-$$"
session=bench
poll=0.02
timeout_steps=45000  # 900 s in steps of 20 ms

t() { tmux -L "$socket" "$@"; }
now() { date +%s.%N; }
cleanup() { t kill-server 2>/dev/null || true; }
trap cleanup EXIT

# wait_for TEXT: polls the pane until TEXT shows in it.
wait_for() {
  local steps=0
  until t capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$1"; do
    sleep "$poll"
    if ((++steps > timeout_steps)); then
      echo "run-in-tmux: time-out waiting for \"$1\"; pane:" >&2
      t capture-pane -p -t "$session" >&2 || true
      exit 1
    fi
  done
}

# answer TEXT: types TEXT (literally) and Enter.
answer() {
  [[ -n "$1" ]] && t send-keys -t "$session" -l -- "$1"
  t send-keys -t "$session" Enter
}

started=$(now)
t new-session -d -s "$session" -x 80 -y 25 \
  "cd '$PWD' && LANG=C.UTF-8 exec '$program'"
wait_for "2=default,-#=quit"; answer 2
wait_for "spacing to be removed"; answer n
wait_for "to test program"; answer n
wait_for "else quit"; answer "$source_file"
wait_for "for DIRectory)"; answer ""
wait_for "Continue (y/N=default)"; answer y
clock=$(now)
wait_for "What should the left margin be set to"
asked=$(now)
answer 1
answered=$(now)
wait_for "Files closed"
closed=$(now)
wait_for "Press [ ENTER ] to quit"; answer ""
while t has-session -t "$session" 2>/dev/null; do sleep "$poll"; done
ended=$(now)

# The time the margin question waits for this script's answer is the script's, not the
# program's: the pseudo-terminal driver answers at once.
awk -v a="$clock" -v q="$asked" -v r="$answered" -v b="$closed" \
  'BEGIN { printf "processing_seconds %.3f\n", (q - a) + (b - r) }'
awk -v a="$started" -v b="$ended" 'BEGIN { printf "total_seconds %.3f\n", b - a }'
