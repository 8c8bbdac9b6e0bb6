#!/usr/bin/env bash
# qex_can headless from its start panel to the results on the sample
# roots.qex: the variables 1-5, the left set 1-3 and the right set 4-5; the
# summary shows the first canonical correlation of R's cancor
# (tests/reference/canonical_roots.txt) and the tables of the tests of
# successive roots and of the weights open from the menu.  The chi-squares
# and lambdas were computed in R from those correlations:
#   Lambda = (0.1747219, 0.9148497), chi-square -(39 - 1 - 3) ln Lambda =
#   (61.05958, 3.114841).
# Each screen is looked at by a script that ends there (exit status 3).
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
expect_screen() {  # label text...
  local label=$1; shift
  for text in "$@"; do
    grep -qF -- "$text" screen.txt || { echo "$label: screen lacks '$text'"; fail=1; }
  done
}
to_results() { printf '\000\073roots.qex\rv1-5\r\r\rv1-3\r4-5\r\r'; }

rm -f conf_qex; to_results > a.keys; run a.keys
[ $rc = 3 ] || { echo "summary: exit status $rc, expected 3"; cat err.txt; fail=1; }
expect_screen "summary" "Canonical Analysis Results" "Canonical R: .8994530" "Chi-Square: 61.05958" \
  "df = (   6)" "Number of valid cases:     39" "Left set:     3" "Right set:     2" "100.00000000%"

rm -f conf_qex; { to_results; printf 'c'; } > b.keys; run b.keys
expect_screen "tests" "Chi-Square Tests with Successive Roots Removed" ".899453" ".291805" "61.05958" \
  "3.11484" ".174722" ".914850"

rm -f conf_qex; { to_results; printf 'w'; } > c.keys; run c.keys
expect_screen "weights" "Canonical Weights, left set" "Root   1" "Root   2"

# Esc leaves the results for the model definition.
rm -f conf_qex; { to_results; printf '\033'; } > d.keys; run d.keys
expect_screen "back" "Model Definition Menu"
[ $fail = 0 ] || { echo "--- last screen ---"; cat screen.txt; }
exit $fail
