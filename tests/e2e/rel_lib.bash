# Shared by the whole-program qex_rel runs: sourced after `set -euo pipefail`
# with the build directory as $1.  It makes a work directory (removed at exit)
# holding a copy of the sample scale and defines `run KEYFILE` (one headless
# run of qex_rel on a key script, its exit status in rc, its last screen in
# screen.txt).  The keys are in the macro format: F1 is 0 59, F4 0 62, PgUp
# 0 73, Down 0 80.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build_dir/samples/scale.qex" .
program="$build_dir/programs/qex_rel"
fail=0
run() {  # key file; sets rc
  rc=0
  QEX_CONSOLE=headless QEX_KEYS="$work/$1" QEX_SCREEN_OUT=screen.txt "$program" </dev/null >/dev/null 2>err.txt || rc=$?
}
