#!/usr/bin/env bash
# qex_clu headless with the graph programs of the build: the graph of the
# amalgamation schedule of a joining, the graph of means of a k-means and a
# quick graph of the analysis of variance each end with an SVG metafile,
# and the program goes on to its results menu and ends with 211.
set -euo pipefail
source "$(dirname "$0")/clu_lib.bash" "$1"

metafiles() { ls meta*.cgm 2>/dev/null | wc -l; }
check_graph() {  # what, expected number of metafiles
  [ $rc = 211 ] || { echo "$1: exit status $rc"; cat screen.txt; cat err.txt; fail=1; }
  [ "$(metafiles)" -ge "$2" ] || { echo "$1: $(metafiles) metafiles, expected $2"; cat err.txt; fail=1; }
  for f in meta*.cgm; do
    grep -q "<svg" "$f" || { echo "$1: $f holds no SVG"; fail=1; }
  done
  if grep -qE "QUILLSCOPE ERROR|Out of DOS|not available" screen.txt; then
    echo "$1: ended with a message:"; cat screen.txt; fail=1
  fi
}

# Joining of the towns' cases on INCOME and UNEMPL; g draws the schedule.
{
  printf '\000\073towns.qex\rv2 3\rc'
  printf '\000\076\000\111\rjoined.txt\rTowns joined\r'   # report to a disk file; go
  printf 'g\033\033'
} > joining.keys
run joining.keys
check_graph "schedule graph" 1
grep -q "Linkage Distances" meta*.cgm || { echo "the schedule graph's title is not in its metafile"; fail=1; }
rm -f meta*.cgm

# K-means of the towns, 3 clusters; g draws the graph of means, then the
# analysis of variance is drawn column 1 as a quick graph (g, Enter).
cp settings.start conf_qex
{
  printf '\000\073towns.qex\rv2 3 4\rmmcn3\r'
  printf '\000\076\000\111\rkmeans.txt\rTowns k-means\r'
  printf 'g'
  printf 'ag\r\033'
  printf '\033\033'
} > kmeans.keys
run kmeans.keys
check_graph "graph of means" 2
grep -q "Plot of Means" meta*.cgm || { echo "the graph of means' title is not in a metafile"; fail=1; }
exit $fail
