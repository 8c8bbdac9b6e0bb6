#!/usr/bin/env bash
# Every module program runs without a terminal under QEX_CONSOLE=headless:
# it ends with 211, writes its settings and its last screen; an unreadable key
# script is a failed run (status 3).  qex_clu, qex_rel, qex_can and qex_lag
# wait on their start panels until Esc is pressed.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
declare -A number=([qex_lag]=10 [qex_fac]=11 [qex_clu]=12 [qex_can]=13 [qex_mul]=14 [qex_rel]=15)
printf '\033' > esc.keys
for program in qex_clu qex_rel qex_can qex_lag qex_fac qex_mul; do
  rm -f conf_qex screen.txt
  rc=0
  keys=/dev/null
  case $program in qex_clu | qex_rel | qex_can | qex_lag) keys="$work/esc.keys" ;; esac
  QEX_CONSOLE=headless QEX_KEYS="$keys" QEX_SCREEN_OUT=screen.txt "$build_dir/programs/$program" </dev/null >/dev/null 2>&1 || rc=$?
  [ $rc = 211 ] || { echo "$program: exit status $rc"; fail=1; }
  [ "$(stat -c %s conf_qex 2>/dev/null)" = 486 ] || { echo "$program: conf_qex not written"; fail=1; }
  word13=$(dd if=conf_qex bs=1 skip=$((4 * 81 + 60)) count=5 2>/dev/null | tr -d ' ')
  [ "$word13" = "${number[$program]}" ] || { echo "$program: return word '$word13'"; fail=1; }
  [ "$(wc -l < screen.txt)" = 25 ] || { echo "$program: no screen written"; fail=1; }
done
rc=0
QEX_CONSOLE=headless QEX_KEYS="$work/no-such-script" "$build_dir/programs/qex_clu" >/dev/null 2>&1 || rc=$?
[ $rc = 3 ] || { echo "missing key script: exit status $rc, expected 3"; fail=1; }
exit $fail
