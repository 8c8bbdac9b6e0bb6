# Shared by the whole-program qex_clu runs: sourced after `set -euo pipefail`
# with the build directory as $1.  It makes a work directory (removed at exit)
# holding a copy of the towns sample, defines `run KEYFILE` (one headless run
# of qex_clu on a key script, its exit status in rc, its last screen in
# screen.txt), and leaves the settings of a first run, with report style 2 so
# that the analysis header goes to the report, in conf_qex and settings.start.
# The keys are in the macro format: F1 is 0 59, F4 0 62, PgUp 0 73.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build_dir/samples/towns.qex" .
program="$build_dir/programs/qex_clu"
fail=0
run() {  # key file; sets rc
  rc=0
  QEX_CONSOLE=headless QEX_KEYS="$work/$1" QEX_SCREEN_OUT=screen.txt "$program" </dev/null >/dev/null 2>err.txt || rc=$?
}
printf '\033' > esc.keys
run esc.keys
first_run_rc=$rc
printf '    2' | dd of=conf_qex bs=1 seek=$((4 * 81 + 25)) conv=notrunc 2>/dev/null   # word 6 of line 5
cp conf_qex settings.start
