#!/usr/bin/env bash
# qex_clu headless: the six survey items two-way joined (threshold computed
# from the data), batch processing with all results printed to a disk file in
# the plain-ASCII print set; the report must equal the golden one (the
# headless clock is fixed, so the page headings are too; its statistics were
# checked against R, tests/reference/two_way_survey.R).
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

# The golden report's statistics against the R reference
# (tests/reference/two_way_survey.R), to the digits printed.
tr -d '\r' < "$here/golden/cluster_two_way_report.txt" | awk -v ref="$here/../reference/two_way_survey.txt" '
  function near(a, b) { d = a - b; if (d < 0) d = -d; return d <= 5e-4 * (b < 0 ? -b : b) + 5e-6 }
  BEGIN { while ((getline line < ref) > 0) { split(line, f, " ");
            if (f[1] == "overall") { mean = f[2]; sd = f[3]; threshold = f[4] }
            if (f[1] == "case") { m["C:" f[2]] = f[3]; s["C:" f[2]] = f[4] }
            if (f[1] == "variable") { m[f[2]] = f[3]; s[f[2]] = f[4] } } }
  /Threshold computed from data =/ { checked++; if (!near($6, threshold)) { print "threshold differs from R"; bad = 1 } }
  /Total Sample Mean:/ { checked++; if (!near($4, mean) || !near($7, sd)) { print "overall statistics differ from R"; bad = 1 } }
  { n = split($0, f, "|"); gsub(/ /, "", f[2]) }
  n == 5 && (f[2] in m) && !(f[2] in seen) { seen[f[2]] = 1; checked++
    if (!near(f[3], m[f[2]]) || !near(f[4], s[f[2]])) { print "statistics of " f[2] " differ from R"; bad = 1 } }
  END { if (checked != 2 + 38 + 6) { print "checked " checked " lines against R, not 46"; bad = 1 } exit bad }' || fail=1
exit $fail
