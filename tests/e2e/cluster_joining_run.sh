#!/usr/bin/env bash
# qex_clu headless from its start panel: the towns opened with F1, INCOME and
# UNEMPL listed, cases to be joined, the report to a disk file, Enter.  The
# analysis header goes to the report, the joining reaches its results menu
# without a message, Esc leaves the results and Esc ends the program with 211.  The
# same keys without the Escs leave the program waiting: a stalled run, 3.
set -euo pipefail
source "$(dirname "$0")/clu_lib.bash" "$1"
[ $first_run_rc = 211 ] || { echo "Esc on the panel: exit status $first_run_rc"; fail=1; }

start_keys() {  # report file name
  printf '\000\073towns.qex\r'      # F1: the data file, opened at once
  printf 'v2 3\r'                   # the variable list
  printf 'c'                        # cluster cases
  printf '\000\076\000\111'         # F4: output to a disk file; PgUp back to the panel
  printf '\r%s\rTowns joined\r' "$1"  # continue: the report's name and header text
}

start_keys first.txt > stall.keys
run stall.keys
[ $rc = 3 ] || { echo "stalled script: exit status $rc, expected 3"; fail=1; }
# The script runs out at the joining results: their screen and menu are up.
grep -q "Joining Results" screen.txt || { echo "stalled: not at the joining results"; fail=1; }
grep -q "t - hierarchical Tree" screen.txt || { echo "stalled: no results menu"; fail=1; }
if grep -qE "Press any key|ERROR|Not enough scratch" screen.txt; then
  echo "the joining ended with a message:"; cat screen.txt; fail=1
fi

cp settings.start conf_qex
{ start_keys towns.txt; printf '\033\033'; } > whole.keys
run whole.keys
[ $rc = 211 ] || { echo "whole run: exit status $rc, expected 211"; cat err.txt; fail=1; }
row() { sed -n "${1}p" screen.txt; }
[[ "$(row 2)" == *"QEX/3:  CLUSTER ANALYSIS"* ]] || { echo "row 2: $(row 2)"; fail=1; }
[[ "$(row 5)" == *"v - select Variables:  2 variables"* ]] || { echo "row 5: $(row 5)"; fail=1; }
[[ "$(row 12)" == *"c - Cluster cases (rows) or variables (columns): cases"* ]] || { echo "row 12: $(row 12)"; fail=1; }
[[ "$(row 16)" == *" Wait ... "* ]] || { echo "row 16: $(row 16)"; fail=1; }
[[ "$(row 20)" == *"F1 - data file: towns.qex"* ]] || { echo "row 20: $(row 20)"; fail=1; }
word13=$(dd if=conf_qex bs=1 skip=$((4 * 81 + 60)) count=5 2>/dev/null | tr -d ' ')
[ "$word13" = 12 ] || { echo "return word '$word13', expected 12"; fail=1; }
for line in "data file: towns.qex" "VARIABLE  LIST and missing data values:" "missing data casewise deleted" \
            "Hierarchical clustering (joining) of cases"; do
  grep -aqF "$line" towns.txt 2>/dev/null || { echo "report lacks: $line"; fail=1; }
done
[ $fail = 0 ] || { echo "--- screen ---"; cat screen.txt; echo "--- report ---"; cat towns.txt 2>/dev/null; }
exit $fail
