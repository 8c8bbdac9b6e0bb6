#!/usr/bin/env bash
# qex_clu headless: k-means of the towns (INCOME, UNEMPL, GREEN; 14 cases with
# a value, 3 clusters).  An interactive run prints the analysis of variance, the
# cluster means and the distances between them, and the statistics and members of every cluster to a disk file and saves the
# classification with two of the variables; the report must equal the golden
# one (the headless clock is fixed, so the page headings are too; its values
# were checked against R, tests/reference/kmeans_towns.R).  A
# batch run prints the same tables without being asked: the same report.
set -euo pipefail
source "$(dirname "$0")/clu_lib.bash" "$1"

# The method item turns from joining to two-way joining to k-means; c clusters
# cases, n asks for k.
start='\000\073towns.qex\rv2 3 4\rmmcn3\r'
{
  printf "$start"
  printf '\000\076\000\111\rkmeans.txt\rTowns k-means\r'   # output to a disk file; go
  printf 'apa\033'                                         # analysis of variance: print all
  printf 'epa\033pa\033'                                   # cluster means, distances between them
  printf 'd\b1\rpa\033ypa\033ypa\033n'                     # statistics of clusters 1, 2, 3
  printf 'm\b1\rpa\033ypa\033ypa\033n'                     # members of clusters 1, 2, 3
  printf 'stownkm.qex\rTowns k-means classes\r4 2\r '       # save with GREEN and INCOME
  printf '\033\033'
} > interactive.keys
run interactive.keys
[ $rc = 211 ] || { echo "interactive run: exit status $rc"; cat screen.txt; fail=1; }
cmp -s kmeans.txt "$here/golden/cluster_kmeans_report.txt" ||
  { echo "report differs from the golden one:"; diff <(iconv -f cp437 -t utf-8 kmeans.txt) \
      <(iconv -f cp437 -t utf-8 "$here/golden/cluster_kmeans_report.txt") | head -40; fail=1; }

# The saved classification as the dump tool reads it: INCOME and GREEN in
# file order, CASE_NO (Hollow, case 8, has no UNEMPL), CLUSTER and DISTANCE
# as in the report, the towns' names and long names.
"$build_dir/tools/qex_mkdata" dump townkm.qex > townkm.txt 2>&1 || { echo "dump of the saved file failed"; fail=1; }
cmp -s townkm.txt "$here/golden/cluster_kmeans_saved.txt" ||
  { echo "saved classification differs:"; diff townkm.txt "$here/golden/cluster_kmeans_saved.txt" | head -20; fail=1; }
# Its DISTANCE of every town against R's.
awk -v ref="$here/../reference/kmeans_towns.txt" '
  BEGIN { while ((getline line < ref) > 0) { split(line, f, " "); if (f[1] == "distance") d[f[2]] = f[3] } }
  $1 == "case" && $3 ~ /^@/ { name = $4; gsub(/"/, "", name); x = $NF - d[name]; checked++
    if (!(name in d) || x > 5e-5 || x < -5e-5) { print "saved distance of " name " differs from R"; bad = 1 } }
  END { if (checked != 14) { print "checked " checked " saved towns against R, not 14"; bad = 1 } exit bad }' \
  "$here/golden/cluster_kmeans_saved.txt" || fail=1

cp settings.start conf_qex
{
  printf "$start"
  printf '\000\076\000\111x\rbatch.txt\rTowns k-means\r'    # batch printing
  printf '\033\033'
} > batch.keys
run batch.keys
[ $rc = 211 ] || { echo "batch run: exit status $rc"; cat screen.txt; fail=1; }
cmp -s batch.txt kmeans.txt || { echo "the batch report differs from the interactive one:";
  diff <(iconv -f cp437 -t utf-8 batch.txt) <(iconv -f cp437 -t utf-8 kmeans.txt) | head -20; fail=1; }

# The golden report's analysis of variance and cluster statistics against the
# R reference, to the digits printed.
iconv -f cp437 -t utf-8 "$here/golden/cluster_kmeans_report.txt" | awk -v ref="$here/../reference/kmeans_towns.txt" '
  function near(a, b) { d = a - b; if (d < 0) d = -d; return d <= 5e-4 * (b < 0 ? -b : b) + 5e-6 }
  BEGIN { while ((getline line < ref) > 0) { split(line, f, " ");
            if (f[1] == "anova") { bss[f[2]] = f[3]; wss[f[2]] = f[4]; F[f[2]] = f[5] }
            if (f[1] == "stats") { key = f[2] " " f[3]; mean[key] = f[4]; sd[key] = f[5]; var[key] = f[6] } } }
  /Descriptive Statistics for Cluster/ { cluster = $(NF - 1) }
  /Members of Cluster/ { cluster = "" }
  { gsub(/│/, " "); sub(/\r$/, "") }
  $1 in bss && NF == 7 && !(("a " $1) in seen) { seen["a " $1] = 1; checked++
    if (!near($2, bss[$1]) || !near($4, wss[$1]) || !near($6, F[$1])) { print "anova " $1 " differs from R"; bad = 1 } }
  cluster != "" && NF == 4 && (cluster " " $1) in mean { key = cluster " " $1; checked++
    if (!near($2, mean[key]) || !near($3, sd[key]) || !near($4, var[key])) { print "stats " key " differ from R"; bad = 1 } }
  END { if (checked != 3 + 9) { print "checked " checked " rows against R, not 12"; bad = 1 } exit bad }' || fail=1
exit $fail
