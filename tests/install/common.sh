# What the install checks share: a temporary folder removed at the end, failing and skipping.
set -euo pipefail
export LC_ALL=C.UTF-8
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# CTest counts exit status 77 as a skipped test.
skip() {
  echo "SKIPPED: $*"
  exit 77
}

# Runs the program with its arguments and no terminal to be had, standard input empty.
run_without_terminal() {
  timeout 20 setsid -w "$@" </dev/null
}

# Whether `$1 --help` answers with a usage (a program without options starts a run instead).
help_answers() {
  local out
  out="$(run_without_terminal "$1" --help 2>/dev/null)" || return 1
  [[ "$out" == *--help* ]]
}
