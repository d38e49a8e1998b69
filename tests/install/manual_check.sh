#!/usr/bin/env bash
# The manual page: no complaint from mandoc, every option that --help prints is in it, and
# its footer names the program and the version that --version prints.
# Usage: manual_check.sh PROGRAM MANUAL
source "$(dirname "$0")/common.sh"
program="$1" manual="$2"

lint="$(mandoc -T lint -W warning "$manual" 2>&1)" || fail "mandoc -T lint: $lint"
[[ -z "$lint" ]] || fail "mandoc -T lint: $lint"

help_answers "$program" || skip "'$program --help' prints no usage, so its options cannot be checked against the manual"
help="$(run_without_terminal "$program" --help)"
# The options are the words that start with one or two dashes and a letter.
mapfile -t options < <(grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' <<<"$help" |
  sed -E 's/^[^-]+//' | sort -u)
((${#options[@]} > 0)) || fail "no option found in the usage:"$'\n'"$help"

# The manual as it reads, wide enough that no option name is broken, without overstrikes.
text="$(mandoc -T ascii -O width=250 "$manual" | sed 's/.\x08//g')"
missing=()
for option in "${options[@]}"; do
  grep -qwF -- "$option" <<<"$text" || missing+=("$option")
done
((${#missing[@]} == 0)) || fail "options of --help missing from the manual: ${missing[*]}"

version="$(run_without_terminal "$program" --version)"
footer="$(tail -n 1 <<<"$text")"
[[ "$footer" =~ ^"$version"[[:space:]] && "$footer" =~ [[:space:]]"$version"$ ]] ||
  fail "the manual's footer is not the program's name and version ($version): $footer"
echo "manual: lint clean; ${#options[@]} options of --help all in it: ${options[*]}; footer: $version"
