#!/usr/bin/env bash
# The data viewers that the function-key menu and the directory picker start
# by a file's extension, run headless: qex_tv pages a text file (tabs to
# 8 columns, a long line goes on in the next), qex_qdat lists a data file's
# header, variables and cases and qex_sv a stored condition, each ending with
# the system reader's verdict; a missing file is reported with status 2.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build_dir/samples/towns.qex" "$build_dir/samples/towns.s" .
fail=0
view() {  # program file keys; sets rc, the last screen in screen.txt
  printf "$3" > keys
  rc=0
  QEX_CONSOLE=headless QEX_KEYS="$work/keys" QEX_SCREEN_OUT=screen.txt "$build_dir/programs/$1" "$2" \
    </dev/null >/dev/null 2>err.txt || rc=$?
}
expect() {  # text that the last screen must hold
  grep -qF -- "$1" screen.txt || { echo "missing on the screen: '$1'"; cat screen.txt; fail=1; }
}

{ printf 'first\tsecond\r\n'; for i in $(seq 2 30); do printf 'line %d\n' "$i"; done
  printf '%090d\n' 7; } > notes.txt
view qex_tv notes.txt '\033'
[ $rc = 0 ] || { echo "qex_tv: status $rc"; fail=1; }
expect "first   second"
expect " QEX_TV: notes.txt  lines 1-24 of 32"
view qex_tv notes.txt '\000\117\033'   # End
expect "0000000007"
expect "lines 9-32 of 32"

# A long name gives way to the line counts: they are always shown whole.
seq 1 120 > a_long_name_for_a_list_of_numbers.txt
view qex_tv a_long_name_for_a_list_of_numbers.txt '\000\117\033'
expect "lines 97-120 of 120  <PgUp>"

view qex_qdat towns.qex '\000\117\033'
[ $rc = 0 ] || { echo "qex_qdat: status $rc"; fail=1; }
expect '  case 15 @918 "Oxley    " 59 44 3.5 20 37.1'
expect "verdict of the system's reader: accepted"

view qex_sv towns.s '\000\117\033'
expect '@522 text "V1 > 100'
expect "verdict of the system's reader: accepted"
expect " QEX_SV: towns.s  lines 9-32 of 32"

view qex_tv missing.txt '\033'
[ $rc = 2 ] || { echo "a missing file: status $rc, expected 2"; fail=1; }
expect " File not found on specified disk "
exit $fail
