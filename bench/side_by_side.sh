#!/usr/bin/env bash
# Times qex_clu's joining and k-means beside R on the same data, in one run:
#   joining of 300 cases x 20 variables, Euclidean distances, single linkage
#     (R: hclust(dist(x), "single"))
#   k-means of 2000 cases x 300 variables, k = 10, at most 50 iterations
#     (R: kmeans(x, centres, iter.max = 50), Hartigan-Wong, from the same start
#     centres as ours: the cases at sorted positions 1, 1 + n/k, ... of their
#     root mean square deviation from the mean)
# The data are written as CSV here and turned into raw-data files with the
# project's own qex_mkdata; ours are timed by build/bench/side_by_side_bench
# (whole analysis from the file to leaving the results menu), R's computation
# only, on the values read back from the same CSV.  Without Rscript only ours
# are timed; --install-r installs r-base-core first (Debian, sudo when not root).
#
# usage: bench/side_by_side.sh [--install-r] [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

install_r=0
build=build
for arg in "$@"; do
  case "$arg" in
    --install-r) install_r=1 ;;
    -h | --help)
      sed -n '2,16p' "$0"
      exit 0
      ;;
    *) build=$arg ;;
  esac
done

mkdata="$build/tools/qex_mkdata"
bench="$build/bench/side_by_side_bench"
for program in "$mkdata" "$bench"; do
  if [[ ! -x $program ]]; then
    echo "side_by_side: $program is missing; build first (cmake --build $build)" >&2
    exit 1
  fi
done

if ! command -v Rscript > /dev/null && [[ $install_r == 1 ]]; then
  sudo=""
  [[ $(id -u) != 0 ]] && sudo=sudo
  $sudo apt-get install -y r-base-core
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# n cases of v variables with values 0.00 .. 999.99 from a fixed linear
# congruential sequence (exact in awk's arithmetic), so that every run times
# the same data.
make_csv() {
  awk -v n="$1" -v v="$2" -v seed="$3" 'BEGIN {
    for (j = 1; j <= v; ++j) printf "%sV%d", (j > 1 ? "," : ""), j
    printf "\n"
    s = seed
    for (i = 1; i <= n; ++i) {
      for (j = 1; j <= v; ++j) {
        s = (s * 16807) % 2147483647
        printf "%s%.2f", (j > 1 ? "," : ""), s % 100000 / 100
      }
      printf "\n"
    }
  }' > "$4"
}
make_csv 300 20 12345 "$work/joining.csv"
make_csv 2000 300 54321 "$work/kmeans.csv"
"$mkdata" raw --header "Side-by-side joining data" "$work/joining.csv" "$work/joining.qex" > /dev/null
"$mkdata" raw --header "Side-by-side k-means data" "$work/kmeans.csv" "$work/kmeans.qex" > /dev/null

# Ours: milliseconds per analysis (the median of repeated timings, as for R)
# and the k-means iterations.
ours=$(QEX_BENCH_JOINING_FILE="$work/joining.qex" QEX_BENCH_KMEANS_FILE="$work/kmeans.qex" \
  "$bench" --benchmark_format=csv --benchmark_min_time=0.3 --benchmark_repetitions=7 \
  --benchmark_report_aggregates_only=true 2> /dev/null)
field() { # benchmark name, column (1-based) of its CSV line
  printf '%s\n' "$ours" | awk -F, -v name="\"$1\"" -v col="$2" '$1 == name { print $col }'
}
joining_ms=$(field BM_SideBySideJoining_median 3)
kmeans_ms=$(field BM_SideBySideKMeans_median 3)
if [[ -z $joining_ms || -z $kmeans_ms ]]; then
  echo "side_by_side: $bench gave no timings:" >&2
  printf '%s\n' "$ours" >&2
  exit 1
fi
# The counters follow the standard columns; find the iterations by header.
iterations=$(printf '%s\n' "$ours" | awk -F, '
  $1 == "name" { for (c = 1; c <= NF; ++c) if ($c == "\"iterations\"" || $c == "iterations") col = c }
  $1 == "\"BM_SideBySideKMeans_median\"" && col { print $col }')

printf 'machine: %s cores\n' "$(nproc)"
if ! command -v Rscript > /dev/null; then
  printf 'qex_clu joining 300 x 20, single linkage: %.2f ms\n' "$joining_ms"
  printf 'qex_clu k-means 2000 x 300, k = 10:       %.2f ms (%s iterations)\n' "$kmeans_ms" "${iterations:-?}"
  echo "Rscript not found: R not timed (--install-r installs r-base-core)"
  exit 0
fi

r=$(Rscript --vanilla - "$work/joining.csv" "$work/kmeans.csv" << 'EOF'
args <- commandArgs(trailingOnly = TRUE)
# Milliseconds per call: the median over `samples` timings of `each` calls
# (R's clock counts milliseconds only).
time_ms <- function(f, samples, each) {
  t <- numeric(samples)
  for (r in seq_len(samples)) {
    start <- proc.time()[["elapsed"]]
    for (e in seq_len(each)) f()
    t[r] <- (proc.time()[["elapsed"]] - start) / each
  }
  median(t) * 1000
}
x <- as.matrix(read.csv(args[1]))
joining <- time_ms(function() hclust(dist(x), "single"), 7, 50)
y <- as.matrix(read.csv(args[2]))
k <- 10
keys <- sqrt(rowMeans(sweep(y, 2, colMeans(y))^2))
starts <- y[order(keys)[(0:(k - 1)) * (nrow(y) %/% k) + 1], ]
fit <- kmeans(y, starts, iter.max = 50, algorithm = "Hartigan-Wong")
kmeans_ms <- time_ms(function() kmeans(y, starts, iter.max = 50, algorithm = "Hartigan-Wong"), 5, 1)
cat(joining, kmeans_ms, fit$iter, "\n")
EOF
)
read -r r_joining r_kmeans r_iterations <<< "$r"

printf '%-44s %12s %12s %8s\n' "workload" "qex_clu ms" "R ms" "ratio"
awk -v a="$joining_ms" -v b="$r_joining" \
  'BEGIN { printf "%-44s %12.2f %12.2f %8.2f\n", "joining 300 x 20, Euclidean, single linkage", a, b, a / b }'
awk -v a="$kmeans_ms" -v b="$r_kmeans" \
  'BEGIN { printf "%-44s %12.2f %12.2f %8.2f\n", "k-means 2000 x 300, k = 10", a, b, a / b }'
printf 'k-means iterations: qex_clu %s, R %s\n' "${iterations:-?}" "$r_iterations"
