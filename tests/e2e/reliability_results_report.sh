#!/usr/bin/env bash
# qex_rel headless on the sample scale (items 1-5, casewise; split half with
# the halves 1 2 and 3-5; squared multiple correlations on): every item of the
# results menu printed to a disk file (correlations, analysis of variance,
# means, item-total statistics, the split half with both half sheets, and the
# three tools), which must equal the golden report (the headless clock is
# fixed, so the page headings are too).  The report's statistics are checked
# against R (tests/reference/reliability_results.txt, fixture "sample") to the
# digits printed.  A batch run prints the results, the item-total table and
# the split half without a key.
set -euo pipefail
source "$(dirname "$0")/rel_lib.bash" "$1"
# A first run leaves the settings; report style 2 puts the reports in the file.
printf '\033' > esc.keys
run esc.keys
printf '    2' | dd of=conf_qex bs=1 seek=$((4 * 81 + 25)) conv=notrunc 2>/dev/null
cp conf_qex settings.start

# F1 the data file, the items, the two halves, m the multiple regression, F4
# and PgUp the output to a disk file; Enter runs the pass and leaves the review.
start='\000\073scale.qex\rv1-5\rs1 2\r3-5\rm\000\076\000\111'
{
  printf "$start"
  printf '\rreport.txt\rScale\r\r'
  printf 'rpa\033vpa\033mpa\033ipa\033'   # each sheet: print all, Esc
  printf 'sp'                            # the split half printed
  printf 'fpa\033spa\033\033'            # its half sheets, back to the results
  printf 'w10\rpn'                       # what if 10 items are added
  printf 'h.95\rpn'                      # how many for 0.95
  printf 'a.5\r.8\rpn'                   # r = .5 with a measure of reliability .8
  printf '\033\033'
} > interactive.keys
run interactive.keys
[ $rc = 211 ] || { echo "interactive run: exit status $rc"; cat err.txt; cat screen.txt; fail=1; }
cmp -s report.txt "$here/golden/reliability_results_report.txt" ||
  { echo "report differs from the golden one:"; diff <(iconv -f cp437 -t utf-8 report.txt) \
      <(iconv -f cp437 -t utf-8 "$here/golden/reliability_results_report.txt") | head -40; fail=1; }

# The golden report against R.
iconv -f cp437 -t utf-8 "$here/golden/reliability_results_report.txt" | awk -v ref="$here/../reference/reliability_results.txt" '
  function near(a, b) { d = a - b; if (d < 0) d = -d; return d <= 5e-6 * (b < 0 ? -b : b) + 6e-6 }
  function check(what, got, want) { checked++; if (!near(got, want)) { print what ": " got " against R " want; bad = 1 } }
  BEGIN {
    while ((getline line < ref) > 0) {
      split(line, f, " ")
      if (f[1] == "fixture") mine = (f[2] == "sample")
      if (!mine) continue
      if (f[1] == "alpha") { alpha = f[2]; std = f[3]; avg = f[4] }
      if (f[1] == "item") for (c = 1; c <= 6; c++) item[f[2], c] = f[c + 2]
      if (f[1] == "anova") for (c = 1; c <= 3; c++) anova[f[2], c] = f[c + 2]
      if (f[1] == "ftest") { F = f[2]; p = f[3] }
      if (f[1] == "halves") for (c = 1; c <= 14; c++) half[c] = f[c + 1]
    }
  }
  /Cronbach.s alpha:/ && /Standardized/ { check("alpha", $3, alpha); check("standardized alpha", $6, std) }
  /Average Inter-Item Correlation:/ { check("average r", $4, avg) }
  /Item-Total Statistics/ { in_items = 1; row = 0 }
  in_items && /^│ [A-Z]/ && $2 != "variable" { row++; n = split($0, cell, "│")
    for (c = 1; c <= 6; c++) check("item " row " column " c, cell[c + 2] + 0, item[row, c])
    if (row == 5) in_items = 0 }
  /│ Between Subjects/ { anova_row(1) } /│ Within Subjects/ { anova_row(2) }
  /│ Between Items/ { anova_row(3); split($0, cell, "│"); check("F", cell[6] + 0, F); check("p", cell[7] + 0, p) }
  /│ Residual/ { anova_row(4) }
  function anova_row(r) { split($0, cell, "│"); for (c = 1; c <= 3; c++) check("anova " r "," c, cell[c + 2] + 0, anova[r, c]) }
  /^  Mean:/ { check("half mean 1", $2, half[1]); check("half mean 2", $3, half[6]) }
  /^  Standard Deviation:/ && NF == 4 { check("half sd 1", $3, half[3]); check("half sd 2", $4, half[8]) }
  /^  Variance:/ { check("half variance 1", $2, half[4]); check("half variance 2", $3, half[9]) }
  /^  Cronbach.s alpha:/ && !/Standardized/ { check("half alpha 1", $3, half[5]); check("half alpha 2", $4, half[10]) }
  /Correlation between first and second half:/ { check("half r", $NF, half[11]) }
  /^      Correlation corrected for attenuation:/ { check("corrected r", $NF, half[12]) }
  /^ +Split half reliability:/ { check("Spearman-Brown", $NF, half[13]) }
  /Guttman split-half reliability:/ { check("Guttman", $NF, half[14]) }
  END { if (checked != 59) { print "checked " checked " values against R, not 59"; bad = 1 } exit bad }' || fail=1

# After an Esc at a tool's entry nothing was computed: p prints nothing; the
# next entry's result is printed.
cp settings.start conf_qex
{ printf "$start"; printf '\rtools.txt\rScale\r\r'; printf 'w\033py5\rpn\033\033'; } > tools.keys
run tools.keys
[ $rc = 211 ] || { echo "tools run: exit status $rc"; cat err.txt; cat screen.txt; fail=1; }
[ "$(grep -c 'items were added' tools.txt)" = 1 ] && grep -q "If    5 items were added" tools.txt ||
  { echo "the what-if lines printed:"; grep 'items were added' tools.txt; fail=1; }

# Batch printing: the same results, the item-total table and the split half
# with its half sheets, and back at the panel without a key.
cp settings.start conf_qex
{ printf "$start"; printf 'x\rbatch.txt\rScale\r\033'; } > batch.keys
run batch.keys
[ $rc = 211 ] || { echo "batch run: exit status $rc"; cat err.txt; cat screen.txt; fail=1; }
iconv -f cp437 -t utf-8 batch.txt > batch.utf8 2>/dev/null || { echo "no batch report"; fail=1; }
for text in "RELIABILITY RESULTS" "Item-Total Statistics" "SPLIT HALF RELIABILITY" "First Half of Scale" \
    "Second Half of Scale" "Cronbach's alpha:   .879117811    Standardized alpha:   .879587662"; do
  grep -qF -- "$text" batch.utf8 || { echo "batch report lacks '$text'"; fail=1; }
done
grep -qF "Analysis of Variance" batch.utf8 && { echo "the batch report holds a table it must not"; fail=1; }
exit $fail
