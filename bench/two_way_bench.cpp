// Two-way joining at its largest: 51 cases x 49 variables and 99 cases x 25
// variables (the most values it takes), read, joined and reordered; the
// results menu is left at once.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/cluster_bench_support.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/two_way_joining.h"
#include "modules/cluster/two_way_results.h"
#include "services/file_units.h"

namespace {

using namespace qex;
using namespace qex::bench;

void BM_TwoWayJoining(benchmark::State& state) {
  BenchProgram program;
  const int32_t cases = static_cast<int32_t>(state.range(0));
  const int16_t variables = static_cast<int16_t>(state.range(1));
  write_bench_data(cases, variables);
  ClusterSpec.method = METHOD_TWO_WAY;
  ClusterChoice.threshold = static_cast<float>(state.range(2)) / 100.0f;
  for (auto _ : state) {
    open_raw_data("bench.qex");
    program.backend->script.push_back(0x011B);  // Esc at the results menu
    run_two_way_joining();
    if (Session.analysis_status != STATUS_DONE) state.SkipWithError("two-way joining failed");
    state.PauseTiming();
    benchmark::DoNotOptimize(TwoWayResults.blocks);
    close_unit(UNIT_DATA);
    state.ResumeTiming();
  }
  state.counters["blocks"] = TwoWayResults.blocks;
}
// Thresholds in hundredths: -100 is half the standard deviation; 5000 joins
// values up to 50 apart (the data run from 0 to 1000).
BENCHMARK(BM_TwoWayJoining)
    ->Args({51, 49, -100})
    ->Args({99, 25, -100})
    ->Args({99, 25, 5000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
