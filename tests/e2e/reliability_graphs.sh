#!/usr/bin/env bash
# qex_rel headless with the graph programs of the build: on the correlation
# sheet of the sample scale the graph key draws the scatterplot of the
# cursor cell's two items (FOCUS against CALM), which ends in an SVG
# metafile whose regression line and correlation are R's
# (tests/reference/reliability_results.txt); the program goes back to its
# sheet and results and ends with 211.
set -euo pipefail
source "$(dirname "$0")/rel_lib.bash" "$1"
# F1 the data file, the items; Enter runs the pass, Enter leaves the review;
# r the correlations, Down to FOCUS, g the graph; Esc back to the panel and out.
printf '\000\073scale.qex\rv1-5\r\r\rr\000\120g\033\033\033\033' > graph.keys
run graph.keys
[ $rc = 211 ] || { echo "exit status $rc"; cat err.txt; cat screen.txt; fail=1; }
files=$(ls meta*.cgm 2>/dev/null | wc -l)
[ "$files" = 1 ] || { echo "$files metafiles, expected 1"; cat err.txt; fail=1; }
meta=$(ls meta*.cgm 2>/dev/null | head -1)
grep -q "<svg" "$meta" || { echo "no SVG in the metafile"; fail=1; }
grep -qF ">FOCUS vs. CALM<" "$meta" || { echo "the scatterplot's title is not in its metafile"; fail=1; }
read -r _ _ _ r a b < <(grep "^scatter FOCUS CALM" "$here/../reference/reliability_results.txt")
sed -n 's/.*>CALM = \([-.0-9]*\) + \([-.0-9]*\) \* FOCUS<.*/\1 \2/p' "$meta" > line.txt
sed -n 's/.*> Correlation: r = \([-.0-9]*\)<.*/\1/p' "$meta" > r.txt
awk -v a="$a" -v b="$b" -v r="$r" -v got_r="$(cat r.txt)" '
  function off(x, y) { d = x - y; if (d < 0) d = -d; return d > 1e-6 * (y < 0 ? -y : y) + 1e-7 }
  { if (off($1, a) || off($2, b)) { print "line " $1 " + " $2 " x against R " a " + " b " x"; bad = 1 }; seen = 1 }
  END { if (!seen) { print "no regression line in the metafile"; bad = 1 }
        if (got_r == "" || off(got_r, r)) { print "r = " got_r " against R " r; bad = 1 } exit bad }' line.txt || fail=1
exit $fail
