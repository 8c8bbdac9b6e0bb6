#!/usr/bin/env bash
# qex_rel headless from its start panel: the sample scale opened with F1, the
# items 1-5 listed, Enter runs the data pass; the review shows the means and
# the correlations (R's values, tests/reference/item_analysis_scale.txt) and
# saves the correlation matrix, which qex_mkdata dumps with the standard
# deviations in its diagonal.  A second run takes that matrix as its input
# and reviews the same means and correlations.  Each screen is looked at by a
# script that ends there (a stalled run, exit status 3).
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build_dir/samples/scale.qex" .
program="$build_dir/programs/qex_rel"
fail=0
run() {  # key file; sets rc
  rc=0
  QEX_CONSOLE=headless QEX_KEYS="$work/$1" QEX_SCREEN_OUT=screen.txt "$program" </dev/null >/dev/null 2>err.txt || rc=$?
}
fresh() { rm -f conf_qex; }
expect_screen() {  # label text...
  local label=$1; shift
  for text in "$@"; do
    grep -qF -- "$text" screen.txt || { echo "$label: screen lacks '$text'"; fail=1; }
  done
}

from_data() {  # the data pass of the five items, up to the review
  printf '\000\073scale.qex\r'  # F1: the data file
  printf 'v1-5\r'               # the items
  printf '\r'                   # continue: the pass runs, the review opens
}
from_matrix() {  # the saved matrix as the input, up to the review
  printf 'iitems.qex\r'
  printf 'v1-5\r'
  printf '\r'
}
# The correlations of CALM with FOCUS and of PATIENT with CHEERFUL, the mean
# of CALM and its standard deviation with the divisor N - 1 (the start value).
correlations=(".774379" ".666565")
means=("3.500000" "1.192079")

fresh; { from_data; printf 'r'; } > a.keys; run a.keys
[ $rc = 3 ] || { echo "data, correlations: exit status $rc, expected 3"; fail=1; }
expect_screen "data, correlations" "Correlations" "${correlations[@]}"
fresh; { from_data; printf 'm'; } > b.keys; run b.keys
expect_screen "data, means" "Means and Standard Deviations" "${means[@]}"

# The save: the name, the header text as proposed, the key after the saved
# note; then Esc back to the panel and Esc out.
fresh; { from_data; printf 'sitems.qex\r\r\r\033\033'; } > c.keys; run c.keys
[ $rc = 211 ] || { echo "save run: exit status $rc, expected 211"; cat err.txt; fail=1; }
"$build_dir/tools/qex_mkdata" dump items.qex > dump.txt || { echo "no matrix file"; fail=1; }
for line in "kind -9875 (matrix)" "cases 20" "variables 5" "bytes per value 8"; do
  grep -qF "$line" dump.txt || { echo "dump lacks: $line"; fail=1; }
done
grep -qF "word @18 1 (matrix type)" dump.txt || { echo "dump: not a correlation matrix"; fail=1; }
grep -qF '"CALM    "' dump.txt || { echo "dump: no item names"; fail=1; }
# The diagonal of row 1 holds the standard deviation of CALM (divisor N).
grep -qE "1\.161895003862225" dump.txt || { echo "dump: no standard deviation of CALM"; fail=1; }

fresh; { from_matrix; printf 'r'; } > d.keys; run d.keys
[ $rc = 3 ] || { echo "matrix, correlations: exit status $rc, expected 3"; fail=1; }
expect_screen "matrix, correlations" "Correlations" "${correlations[@]}"
fresh; { from_matrix; printf 'm'; } > e.keys; run e.keys
expect_screen "matrix, means" "Means and Standard Deviations" "${means[@]}"
[ $fail = 0 ] || { echo "--- last screen ---"; cat screen.txt; echo "--- dump ---"; cat dump.txt 2>/dev/null | head -60; }
exit $fail
