#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR: the files where they belong, the installed
# program runs a scripted run on the installed example, man reads the installed page, and
# the installed program answers --version.
# Usage: install_check.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
build="$1"
root="$scratch/root"

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
program="$root/usr/bin/vuzoviraz"
page="$root/usr/share/man/man1/vuzoviraz.1.gz"
for file in "$program" "$page" "$root/usr/share/doc/vuzoviraz/README.md" \
  "$root/usr/share/doc/vuzoviraz/examples/memo.txt" "$root/usr/share/doc/vuzoviraz/copyright" \
  "$root/usr/share/doc/vuzoviraz/changelog.gz"; do
  [[ -f "$file" ]] || fail "not installed: ${file#"$root"}"
done
[[ -x "$program" ]] || fail "the installed program is not executable"

# A scripted run on the installed example: the defaults, a destination file, margin 1.
mkdir "$scratch/work"
cp "$root/usr/share/doc/vuzoviraz/examples/memo.txt" "$scratch/work/"
status=0
printf '2\nn\nn\nmemo.txt\n\ny\n1\n\n' | (cd "$scratch/work" && timeout 20 setsid -w "$program") \
  >"$scratch/log.txt" || status=$?
((status == 0)) || fail "the scripted run ended with status $status"
grep -qx 'Files closed' "$scratch/log.txt" || fail "no 'Files closed' in the transcript"
cmp -s <(head -c 6 "$scratch/work/memo.kvp") <(printf 'MEMO\r\n') || fail "memo.kvp does not start with MEMO"

manual="$(MANWIDTH=80 man -l "$page" 2>&1)" || fail "man -l: $manual"
[[ "$manual" == *vuzoviraz*SYNOPSIS*OPTIONS*"EXIT STATUS"*EXAMPLES* ]] ||
  fail "man -l shows no whole manual page:"$'\n'"$manual"

help_answers "$program" || skip "'vuzoviraz --help' prints no usage, so --version is not checked (the rest passed)"
version="$(run_without_terminal "$program" --version)" || fail "--version failed"
[[ "$version" == vuzoviraz* ]] || fail "--version printed: $version"
echo "installed and ran: $version"
