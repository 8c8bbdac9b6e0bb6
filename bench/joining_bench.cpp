// The joining at its largest: 300 cases joined from raw data (the distance
// matrix and the agglomeration, through the virtual array store: in extended
// memory, and paging through DOS memory and its scratch file without it), and
// the store's paging on its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/cluster_bench_support.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/window_stack.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/dos_memory.h"
#include "platform/extended_memory.h"
#include "platform/headless_console.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace {

using namespace qex;
using namespace qex::bench;

// Arguments: cases, amalgamation rule, extended memory (1 the default pool, 0 none).
void BM_JoinCasesFromRawData(benchmark::State& state) {
  BenchProgram program(state.range(2) != 0 ? EXTENDED_MEMORY_DEFAULT_BYTES : 0);
  const int32_t cases = static_cast<int32_t>(state.range(0));
  write_bench_data(cases, 20);
  ClusterSpec.method = METHOD_JOINING;
  ClusterChoice.objects = OBJECTS_CASES;
  ClusterChoice.distance_measure = MEASURE_EUCLIDEAN;
  ClusterChoice.amalgamation_rule = static_cast<int16_t>(state.range(1));
  bool paged = false;
  for (auto _ : state) {
    open_raw_data("bench.qex");
    program.backend->script.push_back(0x011B);  // Esc at the results menu
    run_joining(66, 0);
    if (Session.analysis_status != STATUS_DONE) state.SkipWithError("joining failed");
    state.PauseTiming();
    benchmark::DoNotOptimize(WA_SCHEDULE.get(cases - 1));
    paged = end_analysis(program);
    state.ResumeTiming();
  }
  // Whether the store went through its scratch file.
  state.counters["paged"] = paged ? 1 : 0;
}
BENCHMARK(BM_JoinCasesFromRawData)
    ->Args({300, RULE_SINGLE, 1})
    ->Args({300, RULE_WARD, 1})
    ->Args({300, RULE_SINGLE, 0})
    ->Unit(benchmark::kMillisecond);

// A 300 x 300 matrix read row by row and column by column through windows
// of a block that holds a tenth of it.
void BM_StorePaging(benchmark::State& state) {
  BenchProgram program;
  const int32_t n = 300;
  // Leave the store a block of 36000 bytes: 9000 elements.
  const uint16_t largest = dos_largest_free_paragraphs();
  uint16_t err = 0;
  dos_allocate(largest - 2250u - 1u, err);
  if (open_array_store(n * n) != 0 || define_store_arrays({n * n}) != 1) std::abort();
  for (int32_t i = 0; i < n * n; ++i) put_store_element(static_cast<uint32_t>(i), i, 1);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int32_t r = 0; r < n; ++r)
      for (int32_t c = 0; c < n; ++c) {
        uint32_t v = 0;
        get_store_element(v, r * n + c, 1);
        sum += v;
      }
    for (int32_t c = 0; c < n; ++c)
      for (int32_t r = 0; r < n; ++r) {
        uint32_t v = 0;
        get_store_element(v, r * n + c, 1);
        sum += v;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * n * n);
}
BENCHMARK(BM_StorePaging)->Unit(benchmark::kMillisecond);

}  // namespace
