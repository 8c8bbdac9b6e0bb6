#!/usr/bin/env bash
# Runs every fuzz target of a QEX_FUZZ build for a bounded time, all at once,
# each from its committed corpus (tests/fuzz/corpus/NAME).  Any crash,
# sanitizer report, failed check or time-out (an input running longer than
# 10 s) fails the run; the input that did it is kept in
# BUILD/fuzz-artifacts/NAME/ and named in the output.  New inputs the fuzzer
# finds go to BUILD/fuzz-work/NAME/, never into the committed corpus.
#
#   scripts/fuzz.sh [BUILD_DIR [SECONDS [TARGET...]]]   (default build-asan, 60 s, all)
#
# A fault found becomes a regression input: fix it, then copy the artifact
# into the target's corpus folder as regress-<what>, so that ctest and every
# later run replay it.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build-asan}" && pwd)
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_data_file fuzz_condition_file fuzz_settings_file fuzz_macro_file fuzz_key_decoder fuzz_matrix_file fuzz_help_file fuzz_results_file
  fuzz_correlation_matrix fuzz_graph_description)

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The targets' temporary directories go under the build, not into /tmp.
export TMPDIR=$build/fuzz-tmp
mkdir -p "$TMPDIR"

pids=()
for t in "${targets[@]}"; do
  work=$build/fuzz-work/$t
  artifacts=$build/fuzz-artifacts/$t
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  # The outer limit only catches a fuzzer that no longer ends by itself.
  timeout --signal=KILL $((seconds + 120)) "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$root/tests/fuzz/corpus/$t" \
    >"$build/fuzz-work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
passed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-work/$t.log" | grep -o '[0-9]*$')
    echo "fuzz $t: ${seconds} s, ${runs:-?} inputs, no fault"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz $t: FAULT (log $build/fuzz-work/$t.log)"
    # The report with its stack, and where the input was kept.
    grep -m1 -A40 -E 'ERROR:|runtime error:|fuzz check failed' "$build/fuzz-work/$t.log"
    grep -E 'Test unit written' "$build/fuzz-work/$t.log" | head -1
  fi
done
rm -rf "$TMPDIR"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
