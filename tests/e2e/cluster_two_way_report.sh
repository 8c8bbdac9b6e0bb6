#!/usr/bin/env bash
# qex_clu headless: the six survey items two-way joined (threshold computed
# from the data), batch processing with all results printed to a disk file in
# the plain-ASCII print set; the report must equal the golden one (the
# headless clock is fixed, so the page headings are too).
set -euo pipefail
source "$(dirname "$0")/clu_lib.bash" "$1"
cp "$build_dir/samples/survey.qex" .
printf '    1' | dd of=conf_qex bs=1 seek=$((5 * 81 + 58)) conv=notrunc 2>/dev/null   # ASCII print set

{
  printf '\000\073survey.qex\rv1-6\rm'     # data file, variables, two-way joining
  printf '\000\076\033x'                    # output to a disk file, batch printing
  printf '\rtwoway.txt\rSurvey two-way\r'   # go: the output file and its header
  printf '\033'                             # the panel again: leave
} > twoway.keys
run twoway.keys
[ $rc = 211 ] || { echo "two-way run: exit status $rc"; cat err.txt; cat screen.txt; fail=1; }
cmp -s twoway.txt "$here/golden/cluster_two_way_report.txt" ||
  { echo "report differs from the golden one:"; diff twoway.txt "$here/golden/cluster_two_way_report.txt" | head -40; fail=1; }
exit $fail
