# Shared by the terminal tests: a private tmux server with one 80x25 pane
# running a plain shell in a fresh directory.  Source it with the build folder
# as $1; it sets $build_dir, $work and the functions below.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
work=$(mktemp -d)
session="qex_e2e_$$"
socket="$work/tmux.sock"
cleanup() { tmux -S "$socket" kill-server 2>/dev/null || true; sleep 0.1; rm -rf "$work" 2>/dev/null || true; }
trap cleanup EXIT

tmux -S "$socket" -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$work" \
  "env -i HOME=$work TERM=xterm-256color LANG=C.UTF-8 PATH=/usr/bin:/bin bash --norc --noprofile"
tmux -S "$socket" set-option -g escape-time 0 >/dev/null
# A shell command line.
send() { tmux -S "$socket" send-keys -t "$session" "$1" Enter; }
# Keys by tmux name (C-Home, M-F1, Escape) or text (-l).
keys() { tmux -S "$socket" send-keys -t "$session" "$@"; }
screen() { tmux -S "$socket" capture-pane -p -t "$session"; }
wait_for() {  # file
  for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  echo "timed out waiting for $1"; screen; exit 1
}
wait_for_text() {  # text on the screen
  for _ in $(seq 1 100); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for '$1' on the screen"; screen; exit 1
}
# From qex_clu's start panel on the screen: the towns (copied into the work
# directory) joined as cases on INCOME and UNEMPL, up to the joining results.
join_towns_cases() {
  wait_for_text "define INPUT FILE"
  keys F1
  keys -l "towns.qex"; keys Enter
  wait_for_text "towns.qex"
  keys -l "v"; keys -l "2 3"; keys Enter
  wait_for_text "2 variables"
  keys -l "c"; keys Enter
  wait_for_text "Joining Results"
}
