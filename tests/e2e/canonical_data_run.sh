#!/usr/bin/env bash
# qex_can headless from its start panel on the sample roots.qex: F1 opens it,
# the variables 1-5 are listed, Enter runs the data pass (case 12 is missing
# on SPELL and is deleted); the review shows the correlations and means of
# R (tests/reference/canonical_roots.txt, 39 complete cases) and saves
# the correlation matrix, which qex_mkdata dumps.  A second run takes that
# matrix as its input.  Going back to the panel and listing the variables
# again works without naming the file again; the weight key is refused with
# matrix input; the model definition takes the two sets; the results draw
# the plots.  Each screen is
# looked at by a script that ends there (a stalled run, exit status 3).
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build_dir/samples/roots.qex" .
program="$build_dir/programs/qex_can"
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
from_data() { printf '\000\073roots.qex\rv1-5\r\r'; }
from_matrix() { printf 'iroot_cor.qex\rv1-5\r\r'; }
# r(READ, MATH), r(SPELL, SCIENCE); the mean of READ and its standard
# deviation with the divisor N - 1.
correlations=(".873193" ".140863")
means=("48.74103" "8.779094")

fresh; { from_data; printf 'r'; } > a.keys; run a.keys
[ $rc = 3 ] || { echo "data, correlations: exit status $rc, expected 3"; fail=1; }
expect_screen "data, correlations" "Correlations" "${correlations[@]}"
fresh; { from_data; printf 'm'; } > b.keys; run b.keys
expect_screen "data, means" "Means and Standard Deviations" "${means[@]}"
fresh; from_data > c.keys; run c.keys
expect_screen "data, counts" "40 cases selected,       1 with missing data" "39 valid cases accepted"

# Back to the panel (Esc in the review): the list is gone, the file is
# opened again when the variables are listed.
fresh; { from_data; printf '\033v1-5\r\rr'; } > d.keys; run d.keys
expect_screen "second entry" "Correlations" "${correlations[@]}"

# The save, then Esc back to the panel and Esc out.
fresh; { from_data; printf 'sroot_cor.qex\r\r\r\033\033'; } > e.keys; run e.keys
[ $rc = 211 ] || { echo "save run: exit status $rc, expected 211"; cat err.txt; fail=1; }
"$build_dir/tools/qex_mkdata" dump root_cor.qex > dump.txt || { echo "no matrix file"; fail=1; }
for line in "kind -9875 (matrix)" "cases 39" "variables 5" "bytes per value 8"; do
  grep -qF "$line" dump.txt || { echo "dump lacks: $line"; fail=1; }
done
grep -qF '"SCIENCE "' dump.txt || { echo "dump: no variable names"; fail=1; }

# The open data file is never the target of the save, even when the
# overwrite is confirmed: it is refused and stays whole.
fresh; { from_data; printf 'sroots.qex\r\ry'; } > e2.keys; run e2.keys
expect_screen "save over the input" "Do not overwrite"
cmp -s roots.qex "$build_dir/samples/roots.qex" || { echo "the input file was changed"; fail=1; }

fresh; { from_matrix; printf 'r'; } > f.keys; run f.keys
expect_screen "matrix, correlations" "Correlations" "${correlations[@]}"
fresh; { from_matrix; printf 'm'; } > g.keys; run g.keys
expect_screen "matrix, means" "Means and Standard Deviations" "${means[@]}"

# The weight key of the data block with matrix input.
fresh; { printf 'iroot_cor.qex\r\000\074'; } > h.keys; run h.keys
expect_screen "weight refused" "Weighting not allowd for matrix input."

# The proposal for the matrix input: the data file's name, the marker in
# its extension.
fresh; { printf '\000\073roots.qex\ri'; } > i.keys; run i.keys
expect_screen "proposal" "roots.m "

# The model definition: the two sets.
fresh; { from_data; printf '\rv1-3\r4-5\r'; } > j.keys; run j.keys
expect_screen "model" "Model Definition Menu" "First List:  READ     WRITE    SPELL" \
  "Second List:  MATH     SCIENCE" "<cr> to continue"

# From the results: the plot of the canonical correlations and the
# scatterplot of the first pair of canonical variables each leave a graph
# metafile behind; a root beyond the two is refused.
results() { from_data; printf '\rv1-3\r4-5\r\r'; }
for plot in "2" "31\r1\r"; do
  rm -f conf_qex meta*.cgm
  { results; printf "$plot"; } > k.keys; run k.keys
  ls meta*.cgm >/dev/null 2>&1 || { echo "plot '$plot': no graph drawn"; fail=1; }
done
fresh; { results; printf '33\r'; } > l.keys; run l.keys
expect_screen "root beyond" "min=1, max= 2"
[ $fail = 0 ] || { echo "--- last screen ---"; cat screen.txt; }
exit $fail
