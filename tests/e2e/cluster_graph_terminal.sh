#!/usr/bin/env bash
# qex_clu in a real terminal (tmux): the towns joined as cases, g on the
# results menu shows the graph of the amalgamation schedule in the terminal
# through the build's graph programs, and Esc brings back the results menu.
source "$(dirname "$0")/tmux_lib.bash" "$1"
program="$build_dir/programs/qex_clu"
cp "$build_dir/samples/towns.qex" "$work/"
send "PS1='$ '"
send "LANG=C.UTF-8 LC_ALL=C.UTF-8 '$program'; echo \$? > rc.txt"
join_towns_cases
fail=0
keys -l "g"
wait_for_text "Esc: return"
sleep 0.2
graph=$(screen)
grep -qF "Plot of Linkage Distances across Steps" <<<"$graph" || { echo "the graph's title is not shown"; fail=1; }
LC_ALL=C.UTF-8 grep -qP '[\x{2801}-\x{28FF}]' <<<"$graph" || { echo "no Braille dots"; fail=1; }
keys Escape
wait_for_text "Select output"
after=$(screen)
grep -qF "g - Graph of amalgamation schedule" <<<"$after" || { echo "the results menu is not back"; fail=1; }
keys Escape
keys Escape
wait_for "$work/rc.txt"
[ "$(cat "$work/rc.txt")" = 211 ] || { echo "exit code $(cat "$work/rc.txt")"; fail=1; }
[ $fail = 0 ] || { echo "--- graph ---"; echo "$graph"; echo "--- after ---"; echo "$after"; }
exit $fail
