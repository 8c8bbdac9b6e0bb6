#!/usr/bin/env bash
# Builds the programs and starts one of them (default qex_clu) in the folder
# of sample files, where its settings file conf_qex is kept between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-qex_clu}
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel
mkdir -p build/samples
cd build/samples
exec "../programs/$program"
