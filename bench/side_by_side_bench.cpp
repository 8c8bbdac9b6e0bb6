// The two workloads that bench/side_by_side.sh times beside R: 300 cases of 20
// variables joined (Euclidean distances, single linkage) and 2000 cases of 300
// variables clustered by k-means into 10 clusters (at most 50 iterations), both
// from a raw-data file, through to leaving the results menu, with the array
// store in the default pool of extended memory.  The files are named by
// QEX_BENCH_JOINING_FILE and QEX_BENCH_KMEANS_FILE (the script makes them with
// qex_mkdata); without them the benchmark writes data of the same sizes itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/cluster_bench_support.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/kmeans_driver.h"
#include "modules/cluster/transfer_algorithm.h"
#include "modules/cluster/work_array.h"
#include "platform/extended_memory.h"
#include "services/file_units.h"

namespace {

using namespace qex;
using namespace qex::bench;

constexpr uint16_t KEY_ESC = 0x011B;

// The data file of a workload: the one named by the setting, copied into the
// benchmark's directory, or one written there.
std::string workload_file(const char* setting, int32_t cases, int16_t variables) {
  const char* named = std::getenv(setting);
  if (named != nullptr && *named != '\0') {
    std::filesystem::copy_file(named, "bench.qex", std::filesystem::copy_options::overwrite_existing);
  } else {
    write_bench_data(cases, variables);
  }
  return "bench.qex";
}

void BM_SideBySideJoining(benchmark::State& state) {
  BenchProgram program(EXTENDED_MEMORY_DEFAULT_BYTES);
  const std::string file = workload_file("QEX_BENCH_JOINING_FILE", 300, 20);
  ClusterSpec.method = METHOD_JOINING;
  ClusterChoice.objects = OBJECTS_CASES;
  ClusterChoice.distance_measure = MEASURE_EUCLIDEAN;
  ClusterChoice.amalgamation_rule = RULE_SINGLE;
  bool paged = false;
  for (auto _ : state) {
    open_raw_data(file);
    program.backend->script.push_back(KEY_ESC);  // leaves the results menu
    run_joining(66, 0);
    if (Session.analysis_status != STATUS_DONE) {
      state.SkipWithError("joining failed");
      break;
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(WA_SCHEDULE.get(1));
    paged = end_analysis(program);
    state.ResumeTiming();
  }
  // The same counters in both benchmarks (the CSV report wants them).
  state.counters["objects"] = ClusterSpec.object_count;
  state.counters["iterations"] = 0;
  state.counters["paged"] = paged ? 1 : 0;
}
BENCHMARK(BM_SideBySideJoining)->Unit(benchmark::kMillisecond);

void BM_SideBySideKMeans(benchmark::State& state) {
  BenchProgram program(EXTENDED_MEMORY_DEFAULT_BYTES);
  const std::string file = workload_file("QEX_BENCH_KMEANS_FILE", 2000, 300);
  ClusterSpec.method = METHOD_KMEANS;
  ClusterSpec.missing_data_mode = MISSING_CASEWISE;
  ClusterChoice.objects = OBJECTS_CASES;
  ClusterChoice.clusters = 10;
  ClusterChoice.iterations = 50;
  bool paged = false;
  for (auto _ : state) {
    open_raw_data(file);
    // Leaves the results menu (or the message of a run that did not converge).
    program.backend->script.push_back(KEY_ESC);
    run_kmeans();
    if (Session.analysis_status != STATUS_DONE || KMeansSolution.fault != TRANSFER_CONVERGED) {
      state.SkipWithError("k-means did not converge");
      break;
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(KMeansSolution.wss[0]);
    paged = end_analysis(program);
    state.ResumeTiming();
  }
  state.counters["objects"] = KMeansSolution.objects;
  state.counters["iterations"] = KMeansSolution.iterations;
  state.counters["paged"] = paged ? 1 : 0;
}
BENCHMARK(BM_SideBySideKMeans)->Unit(benchmark::kMillisecond);

}  // namespace
