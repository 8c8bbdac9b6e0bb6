#!/usr/bin/env bash
# Records a keystroke macro in a real terminal (Ctrl+Home, keys, Ctrl+Home,
# Alt+F1), then replays it in a new run with Alt+F1: the same text arrives.
source "$(dirname "$0")/tmux_lib.bash" "$1"
probe="$build_dir/tests/key_probe"
send "PS1='$ '"

send "'$probe'; echo \$? > rc1.txt"
wait_for_text "key probe"
keys C-Home
wait_for_text "RECORDING MACRO"
keys -l "Hello, macro {a comment} world"
keys C-Home
sleep 0.3
keys M-F1
wait_for_text "Macro AltF01 saved"
recorded=$(screen | sed -n 6p)
keys Space
sleep 0.2
keys Escape
wait_for "$work/rc1.txt"

send "'$probe'; echo \$? > rc2.txt"
wait_for_text "key probe"
keys M-F1
wait_for_text "world]"
replayed=$(screen | sed -n 6p)
keys Escape
wait_for "$work/rc2.txt"

fail=0
[ "$recorded" = "[Hello, macro  world]" ] || { echo "while recording row 6 read '$recorded'"; fail=1; }
[ "$replayed" = "$recorded" ] || { echo "replay gave '$replayed', recording '$recorded'"; fail=1; }
[ "$(cat "$work/rc1.txt") $(cat "$work/rc2.txt")" = "211 211" ] || { echo "exit codes"; fail=1; }
[ $fail = 0 ] || { echo "--- macro file ---"; od -c "$work/qexAlt01.mac" | head; screen; }
exit $fail
