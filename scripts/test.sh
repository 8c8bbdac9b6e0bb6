#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: once in the
# normal build, once more with clang under the address and undefined-behaviour
# sanitizers (build-asan, with the fuzz targets), then every fuzz target for a
# bounded time (QEX_FUZZ_SECONDS, default 60, all targets at once).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEX_WERROR=ON
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQEX_WERROR=ON -DQEX_SANITIZE=ON -DQEX_FUZZ=ON -DQEX_BUILD_BENCH=OFF
cmake --build build-asan --parallel
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 300
scripts/fuzz.sh build-asan "${QEX_FUZZ_SECONDS:-60}"
