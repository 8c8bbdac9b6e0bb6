#!/usr/bin/env bash
# qex_clu headless: the towns (INCOME, UNEMPL) joined as cases, the tree shown
# and printed, the distance matrix shown and printed whole, and the matrix
# saved as towndist.qex; the report must equal the golden one (the headless
# clock is fixed, so the page headings are too).  A second run reads the saved
# matrix as its input: its printed tree and its distance values must be those
# of the first run.
set -euo pipefail
source "$(dirname "$0")/clu_lib.bash" "$1"

{
  printf '\000\073towns.qex\rv2 3\rc'                 # data file, variables, cases
  printf '\000\076\000\111\rjoined.txt\rTowns joined\r'  # output to a disk file; go
  printf 'tp\033'                                      # tree: print, back
  printf 'dpa\033'                                     # distance matrix: print all, back
  printf 'stowndist.qex\rTown distances\r '           # save under a new name
  printf '\033\033'
} > joined.keys
run joined.keys
[ $rc = 211 ] || { echo "joining run: exit status $rc"; cat screen.txt; fail=1; }
[ -s towndist.qex ] || { echo "the distance matrix was not saved"; fail=1; }
cmp -s joined.txt "$here/golden/cluster_joining_report.txt" ||
  { echo "report differs from the golden one:"; diff <(iconv -f cp437 -t utf-8 joined.txt) \
      <(iconv -f cp437 -t utf-8 "$here/golden/cluster_joining_report.txt") | head -40; fail=1; }

cp settings.start conf_qex
{
  printf 'itowndist.qex\rv1-14\r'                      # the saved matrix as input, all its objects
  printf '\000\076\000\111\rmatrix.txt\rTowns again\r'
  printf 'tp\033dpa\033\033\033'
} > matrix.keys
run matrix.keys
[ $rc = 211 ] || { echo "matrix run: exit status $rc"; cat screen.txt; fail=1; }
# The tree's lines (names left out) and every distance value.
# The two runs lay the matrix out in different column blocks: the values are
# compared as sorted lists.
tree() { iconv -f cp437 -t utf-8 "$1" | grep '^│.*─' | sed -E 's/^│ +[^ ]+ +//'; }
values() { grep -aoE '[0-9]*\.[0-9]{5}' "$1" | sort; }
[ "$(tree joined.txt | wc -l)" = 14 ] || { echo "first tree has $(tree joined.txt | wc -l) rows"; fail=1; }
[ "$(tree joined.txt)" = "$(tree matrix.txt)" ] || { echo "trees differ:"; diff <(tree joined.txt) <(tree matrix.txt); fail=1; }
[ "$(values joined.txt | wc -l)" = 196 ] || { echo "first report has $(values joined.txt | wc -l) distances"; fail=1; }
[ "$(values joined.txt)" = "$(values matrix.txt)" ] || { echo "distances differ:"; diff <(values joined.txt) <(values matrix.txt) | head; fail=1; }
exit $fail
