#!/usr/bin/env bash
# qex_clu in a real terminal (tmux): the towns joined as cases, the tree view
# and the distance matrix sheet drawn with box-drawing glyphs and colours, and
# the cursor keys scrolling the sheet's columns.
source "$(dirname "$0")/tmux_lib.bash" "$1"
program="$build_dir/programs/qex_clu"
cp "$build_dir/samples/towns.qex" "$work/"
send "PS1='$ '"
send "'$program'; echo \$? > rc.txt"
join_towns_cases
fail=0
keys -l "t"
wait_for_text "(Dlink/Dmax)*100"
tree=$(screen)
for glyph in "╔" "═" "║" "─┐" "┴" "│"; do
  grep -qF -- "$glyph" <<<"$tree" || { echo "tree view lacks $glyph"; fail=1; }
done
grep -qF "Irvingto   ─┐" <<<"$tree" || { echo "tree row of Irvington not drawn"; fail=1; }
colours=$(tmux -S "$socket" capture-pane -e -p -t "$session")
sgr=$(grep -oE $'\033\\[[0-9;]*m' <<<"$colours" | sort -u | wc -l)
[ "$sgr" -ge 3 ] || { echo "tree view shows $sgr distinct SGR codes"; fail=1; }
keys Escape
wait_for_text "Select output"
keys -l "d"
wait_for_text "Euclidean distances"
sleep 0.2
before=$(screen)
grep -qF "╠═" <<<"$before" || { echo "sheet lacks its double frame"; fail=1; }
grep -qF "│ Bramley  │" <<<"$before" || { echo "sheet lacks Bramley's column"; fail=1; }
for _ in 1 2 3 4 5; do keys Right; done
sleep 0.3
after=$(screen)
[ "$before" != "$after" ] || { echo "Right did not scroll the sheet"; fail=1; }
grep -qF "│ Farleigh ║" <<<"$after" || { echo "after scrolling Farleigh's column is not shown"; fail=1; }
grep -qF "║ Ashford  │" <<<"$after" && { echo "Ashford's column still shown after scrolling"; fail=1; }
keys Escape
wait_for_text "Select output"
keys Escape
keys Escape
wait_for "$work/rc.txt"
[ "$(cat "$work/rc.txt")" = 211 ] || { echo "exit code $(cat "$work/rc.txt")"; fail=1; }
[ $fail = 0 ] || { echo "--- tree ---"; echo "$tree"; echo "--- sheet ---"; echo "$before"; echo "$after"; }
exit $fail
