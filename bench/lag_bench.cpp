// The lag data pass at its largest: 5000 cases with the longest lag (48),
// unconstrained (a cross-product matrix of order 50 per window) and through
// an Almon polynomial (the powers of every lag per window), each followed by
// its sweep and, for the Almon method, the lag weights' covariance.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/cluster_bench_support.h"
#include "frame/session.h"
#include "modules/lag/lag_data_pass.h"
#include "modules/lag/lag_spec.h"
#include "modules/lag/lag_statistics.h"
#include "services/file_units.h"
#include "services/weighted_cases.h"
#include "tests/support/raw_data_in_use.h"

namespace {

using namespace qex;
using namespace qex::bench;

// Arguments: cases, method, lag length, polynomial order.
void BM_LagPass(benchmark::State& state) {
  BenchProgram program;
  write_bench_data(static_cast<int32_t>(state.range(0)), 2);
  test::HeaderRecordStore records;
  if (test::open_raw_data_in_use("bench.qex", records) != 0) std::abort();
  reset_lag_records();
  LagArrays.variables = {2, 1};
  LagArrays.missing = {missing_code_bits(records.bytes[4], 2, 4), missing_code_bits(records.bytes[4], 1, 4)};
  LagSpec.method = static_cast<int16_t>(state.range(1));
  LagSpec.lag_length = static_cast<int16_t>(state.range(2));
  LagSpec.polynomial_order = static_cast<int16_t>(state.range(3));
  const int rows = LagSpec.lag_length + 1;
  std::vector<double> weights(static_cast<size_t>(rows * LAG_WEIGHT_COLUMNS));
  for (auto _ : state) {
    if (read_lag_data() != 0) state.SkipWithError("the lag pass failed");
    compute_regression_weights(weights, rows);
    benchmark::DoNotOptimize(weights.data());
  }
  close_unit(UNIT_DATA);
}
BENCHMARK(BM_LagPass)
    ->Args({5000, METHOD_UNCONSTRAINED, MAX_LAG, 0})
    ->Args({5000, METHOD_ALMON, MAX_LAG, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
