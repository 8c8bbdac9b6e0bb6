#!/usr/bin/env bash
# qex_clu in a real terminal (tmux): F9 opens the function-key menu, F8 there
# asks for a DOS command, the command runs through the shell in the plain
# terminal (its output shows, the text reaching the shell as one argument),
# a key brings the menu back and Esc the start panel, repainted whole: no
# trace of the command's output is left.
source "$(dirname "$0")/tmux_lib.bash" "$1"
program="$build_dir/programs/qex_clu"
send "PS1='$ '"
send "SHELL=/bin/sh '$program'; echo \$? > rc.txt"
wait_for_text "define INPUT FILE"
sleep 0.3
before=$(screen)
fail=0
keys F9
wait_for_text "F8  - DOS commands"
keys F8
wait_for_text "Type DOS command"
keys -l 'echo "DOS-RAN-$((6*7))"; echo done > dos.txt'
keys Enter
wait_for_text "DOS-RAN-42"
wait_for_text " press any key"
[ "$(cat "$work/dos.txt" 2>/dev/null)" = done ] || { echo "the command did not run"; fail=1; }
keys Space
wait_for_text "F1  - Quick Editor"
keys Escape
wait_for_text "define INPUT FILE"
sleep 0.3
after=$(screen)
grep -qF "DOS-RAN" <<<"$after" && { echo "the command's output was left on the screen"; fail=1; }
grep -qF "Quick Editor" <<<"$after" && { echo "the menu was left on the screen"; fail=1; }
# The panel as it was, but for the clock in its title.
[ "$(sed 2d <<<"$before")" = "$(sed 2d <<<"$after")" ] ||
  { echo "the panel differs:"; diff <(echo "$before") <(echo "$after"); fail=1; }
keys Escape
wait_for "$work/rc.txt"
[ "$(cat "$work/rc.txt")" = 211 ] || { echo "exit code $(cat "$work/rc.txt")"; fail=1; }
exit $fail
