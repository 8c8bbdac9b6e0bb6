#!/usr/bin/env bash
# qex_can headless from its start panel to a printed report on the sample
# roots.qex: the output to a disk file, the variables 1-5, the left set 1-3
# and the right set 4-5; every table of the results printed whole; then the
# canonical scores saved with READ and SPELL and read back.  The report must
# equal the golden one; its numbers agree with R (tests/reference/
# canonical_roots.txt: the correlations and canonical R .899453 and .291805;
# Bartlett's chi-squares 61.05958 and 3.114841 from them; the variance
# extracted of the right set adds up to 1).
set -euo pipefail
build_dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build_dir/samples/roots.qex" .
fail=0
P='pa\033'  # print the whole sheet, then back
{
  printf '\000\073roots.qex\rv1-5\r'                   # data file, variables
  printf '\000\076\000\111\rcan.txt\rRoots report\r'   # output to a disk file; go
  printf '\rv1-3\r4-5\r\r'                             # review, the two sets, run
  printf "r$P$P${P}e${P}w$P${P}f$P$P$P${P}c${P}"       # every table
  printf 'srscores.qex\r\r1 3\r '                      # the scores with READ and SPELL
  printf '\033\033\033'
} > report.keys
rc=0
QEX_CONSOLE=headless QEX_KEYS="$work/report.keys" QEX_SCREEN_OUT=screen.txt "$build_dir/programs/qex_can" \
  </dev/null >/dev/null 2>err.txt || rc=$?
[ $rc = 211 ] || { echo "report run: exit status $rc, expected 211"; cat err.txt; cat screen.txt; fail=1; }
cmp -s can.txt "$here/golden/canonical_report.txt" ||
  { echo "report differs from the golden one:"; diff <(iconv -f cp437 -t utf-8 can.txt) \
      <(iconv -f cp437 -t utf-8 "$here/golden/canonical_report.txt") | head -40; fail=1; }
"$build_dir/tools/qex_mkdata" dump rscores.qex > dump.txt || { echo "no scores file"; fail=1; }
for line in "cases 39" "variables 6" 'V3 "  l_fac1"' 'V6 "  r_fac2"'; do
  grep -qF "$line" dump.txt || { echo "scores dump lacks: $line"; fail=1; }
done
# Case 1 keeps READ and SPELL; case 12 (SPELL missing) has no record.
grep -qE "^  case 1 @[0-9]+ 47.3 30.6 " dump.txt || { echo "scores: case 1 not as read"; fail=1; }
grep -qE "^  case 40 " dump.txt && { echo "scores: a record too many"; fail=1; }
exit $fail
