#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (through sudo
# when not run as root). Packages already present are left alone.
set -euo pipefail
# clang with its runtime (the sanitizers and libFuzzer: libclang-rt-14-dev) and
# llvm-symbolizer (llvm-14) for the sanitizer build and the fuzz targets.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-14-dev llvm-14)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
