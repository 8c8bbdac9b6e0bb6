#!/usr/bin/env bash
# Starts a module program in a real terminal (tmux), leaves its start panel
# with Esc, and checks that the screen was cleared, the terminal is back in its cooked mode with
# the cursor shown, and the settings file was written with the return word.
source "$(dirname "$0")/tmux_lib.bash" "$1"
program="$build_dir/programs/qex_clu"

send "PS1='$ '; stty -g > before.stty; echo MARKER-BEFORE-THE-PROGRAM"
wait_for "$work/before.stty"
send "'$program'; echo \$? > rc.txt; stty -g > after.stty"
wait_for_text "define INPUT FILE"
keys Escape
wait_for "$work/after.stty"
sleep 0.2

shown=$(screen)
fail=0
if grep -q MARKER-BEFORE-THE-PROGRAM <<<"$shown"; then echo "the screen was not cleared"; fail=1; fi
[ "$(cat "$work/rc.txt")" = 211 ] || { echo "exit code $(cat "$work/rc.txt"), expected 211"; fail=1; }
cmp -s "$work/before.stty" "$work/after.stty" || { echo "terminal modes not restored"; fail=1; }
[ "$(tmux -S "$socket" display -p -t "$session" '#{cursor_flag}')" = 1 ] || { echo "cursor hidden"; fail=1; }
if [ -f "$work/conf_qex" ]; then
  size=$(stat -c %s "$work/conf_qex")
  [ "$size" = 486 ] || { echo "conf_qex has $size bytes, expected 6 lines of 81"; fail=1; }
  word13=$(dd if="$work/conf_qex" bs=1 skip=$((4 * 81 + 60)) count=5 2>/dev/null | tr -d ' ')
  [ "$word13" = 12 ] || { echo "return word '$word13', expected 12"; fail=1; }
else
  echo "conf_qex not written"; fail=1
fi
[ $fail = 0 ] || { echo "--- screen ---"; echo "$shown"; }
exit $fail
