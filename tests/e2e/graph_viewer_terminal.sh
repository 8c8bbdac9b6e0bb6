#!/usr/bin/env bash
# A graph in a real terminal (tmux): the stand-in graph programs take the
# terminal from the module, draw the graph in Braille dots and colours (in
# ASCII under a locale that is not UTF-8), save it on S, and on Esc give the
# terminal back to the module, which repaints its screen and reads keys again.
source "$(dirname "$0")/tmux_lib.bash" "$1"
probe="$build_dir/tests/graph_probe"
send "PS1='$ '"
fail=0
for locale in C.UTF-8 C; do
  rm -f "$work"/meta*.cgm "$work/rc.txt"
  send "QEX_LIBEXEC='$build_dir/programs' LANG=$locale LC_ALL=$locale '$probe'; echo \$? > rc.txt"
  wait_for_text "graph probe: g shows"
  keys -l "g"
  wait_for_text "Esc: return"
  sleep 0.2
  graph=$(screen)
  grep -qF "Probe graph of two series" <<<"$graph" || { echo "$locale: the title is not shown"; fail=1; }
  grep -qF "squares" <<<"$graph" || { echo "$locale: the legend is not shown"; fail=1; }
  if [ $locale = C.UTF-8 ]; then
    LC_ALL=C.UTF-8 grep -qP '[\x{2801}-\x{28FF}]' <<<"$graph" || { echo "no Braille dots"; fail=1; }
    colours=$(tmux -S "$socket" capture-pane -e -p -t "$session")
    grep -qF $'\033[91m' <<<"$colours" || { echo "the first series is not in light red"; fail=1; }
  else
    grep -qF "*" <<<"$graph" || { echo "no ASCII points"; fail=1; }
    LC_ALL=C grep -q $'[\x80-\xff]' <<<"$graph" && { echo "bytes beyond ASCII under the C locale"; fail=1; }
  fi
  keys -l "s"
  wait_for_text "saved"
  grep -qF "<svg" "$work/meta0000.cgm" || { echo "$locale: S wrote no SVG"; fail=1; }
  keys Escape
  wait_for_text "graph returned 0"
  after=$(screen)
  grep -qF "graph probe: g shows" <<<"$after" || { echo "$locale: the module's screen is not back"; fail=1; }
  keys Escape
  wait_for "$work/rc.txt"
  [ "$(cat "$work/rc.txt")" = 211 ] || { echo "$locale: exit code $(cat "$work/rc.txt")"; fail=1; }
  [ $fail = 0 ] || { echo "--- graph ---"; echo "$graph"; echo "--- after ---"; echo "$after"; break; }
done
exit $fail
