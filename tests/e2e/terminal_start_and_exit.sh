#!/usr/bin/env bash
# Starts a module program in a real terminal (tmux), lets it end, and checks
# that the screen was cleared, the terminal is back in its cooked mode with
# the cursor shown, and the settings file was written with the return word.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
program="$build_dir/programs/qex_clu"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
[ -x "$program" ] || { echo "no $program"; exit 1; }

work=$(mktemp -d)
session="qex_e2e_$$"
socket="$work/tmux.sock"
cleanup() { tmux -S "$socket" kill-server 2>/dev/null || true; sleep 0.1; rm -rf "$work" 2>/dev/null || true; }
trap cleanup EXIT

tmux -S "$socket" -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$work" \
  "env -i HOME=$work TERM=xterm-256color LANG=C.UTF-8 PATH=/usr/bin:/bin bash --norc --noprofile"
send() { tmux -S "$socket" send-keys -t "$session" "$1" Enter; }
wait_for() {  # file
  for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  echo "timed out waiting for $1"; tmux -S "$socket" capture-pane -p -t "$session"; exit 1
}

send "PS1='$ '; stty -g > before.stty; echo MARKER-BEFORE-THE-PROGRAM"
wait_for "$work/before.stty"
send "'$program'; echo \$? > rc.txt; stty -g > after.stty"
wait_for "$work/after.stty"
sleep 0.2

screen=$(tmux -S "$socket" capture-pane -p -t "$session")
fail=0
if grep -q MARKER-BEFORE-THE-PROGRAM <<<"$screen"; then echo "the screen was not cleared"; fail=1; fi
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
[ $fail = 0 ] || { echo "--- screen ---"; echo "$screen"; }
exit $fail
