#!/usr/bin/env bash
# qex_clu headless on its start panel: F1 (the data file), then F1 in the
# file-name field lists the data files; the second one is picked and the
# panel shows its header.  Enter on a pattern lists them too.  F9 opens the
# function-key menu, F9 there the help, and Esc twice comes back to the same
# panel, screen for screen.
set -euo pipefail
source "$(dirname "$0")/clu_lib.bash" "$1"
cp "$build_dir/samples/survey.qex" "$build_dir/samples/clu.hlp" "$build_dir/samples/qex.hlp" .

# The keys in the macro format: F1 0 59, Right 0 77, F9 0 67.
pick='\000\073*.qex\000\073\000\115\r'
printf "$pick" > pick.keys
run pick.keys   # the script runs out on the panel: that screen is kept
[ $rc = 3 ] || { echo "pick: status $rc"; cat err.txt; fail=1; }
cp screen.txt picked.txt
grep -qF "survey.qex   towns.qex" picked.txt && { echo "the list is still shown"; fail=1; }
grep -qF "F1 - data file: towns.qex" picked.txt || { echo "towns.qex not placed"; cat picked.txt; fail=1; }
grep -qF "Fifteen towns: size, income, work, green space, age" picked.txt ||
  { echo "the header of towns.qex is not shown"; cat picked.txt; fail=1; }

printf '\000\073*.qex\000\073' > list.keys
run list.keys
grep -qF "survey.qex   towns.qex" screen.txt || { echo "F1 did not list the data files"; cat screen.txt; fail=1; }
printf '\000\073*.qex\r' > enter.keys
run enter.keys
grep -qF "survey.qex   towns.qex" screen.txt || { echo "Enter on a pattern did not list"; cat screen.txt; fail=1; }

printf "$pick"'\000\103\000\103' > help.keys
run help.keys
grep -qF "CLU/HELP:  Type page number" screen.txt || { echo "F9 F9 did not open the help"; cat screen.txt; fail=1; }

printf "$pick"'\000\103\000\103\033\033' > back.keys
run back.keys
cmp -s screen.txt picked.txt || { echo "Esc did not come back to the same panel:"; diff screen.txt picked.txt; fail=1; }
# The space bar on a listed name shows it through the data viewer, which in
# a headless run shows its first page and ends without taking the module's
# keys: only the module runs out of them.
printf '\000\073*.qex\000\073\000\115 \033\033' > view.keys
run view.keys
[ $rc = 3 ] || { echo "view: status $rc"; fail=1; }
[ "$(grep -c 'key script ran out' err.txt)" = 1 ] || { echo "the viewer took the module's keys:"; cat err.txt; fail=1; }
grep -qF "define INPUT FILE" screen.txt || { echo "not back on the panel"; cat screen.txt; fail=1; }
exit $fail
