// K-means at its largest: 2000 cases of 300 variables clustered as cases, and
// 300 variables over 600 cases clustered as variables.  Both go through the
// virtual array store (more than 50 dimensions always do): in extended memory,
// with the block that DOS memory gives, which pages at these sizes, and with a
// small block that pages far more.  The largest problem that stays in WorkArray is
// timed beside them.  Each run is bounded to a few iterations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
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
#include "modules/cluster/kmeans_driver.h"
#include "modules/cluster/transfer_algorithm.h"
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/dos_memory.h"
#include "platform/extended_memory.h"
#include "platform/headless_console.h"
#include "platform/key_decoder.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace {

using namespace qex;
using namespace qex::bench;

// Arguments: cases, variables, objects (1 variables, 2 cases), paragraphs
// left to the store (0: what DOS memory gives; -1: the store in the default
// pool of extended memory).
void BM_KMeans(benchmark::State& state) {
  BenchProgram program(state.range(3) < 0 ? EXTENDED_MEMORY_DEFAULT_BYTES : 0);
  const int32_t cases = static_cast<int32_t>(state.range(0));
  const int16_t variables = static_cast<int16_t>(state.range(1));
  write_bench_data(cases, variables);
  if (state.range(3) > 0) {
    const uint16_t largest = dos_largest_free_paragraphs();
    uint16_t err = 0;
    dos_allocate(static_cast<uint16_t>(largest - state.range(3) - 1), err);
  }
  ClusterSpec.method = METHOD_KMEANS;
  ClusterSpec.missing_data_mode = MISSING_CASEWISE;
  ClusterChoice.objects = static_cast<int16_t>(state.range(2));
  ClusterChoice.clusters = 10;
  ClusterChoice.iterations = 3;
  bool paged = false;
  for (auto _ : state) {
    open_raw_data("bench.qex");
    // The iteration limit is reached: the message waits for a key.
    program.backend->script.push_back(bios_word_for_char(13));
    run_kmeans();
    if (Session.analysis_status != STATUS_DONE || KMeansSolution.iterations < 1) {
      state.SkipWithError(("k-means failed, status " + std::to_string(Session.analysis_status) +
                           " row 24: " + screen_row_text(console(), 24, 1, 60))
                              .c_str());
      break;
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(KMeansSolution.wss[0]);
    paged = end_analysis(program);
    state.ResumeTiming();
  }
  // Whether the store went through its scratch file.
  state.counters["paged"] = paged ? 1 : 0;
  state.counters["iterations"] = KMeansSolution.iterations;
}
BENCHMARK(BM_KMeans)
    ->Args({2000, 300, OBJECTS_CASES, -1})
    ->Args({2000, 300, OBJECTS_CASES, 0})
    ->Args({2000, 300, OBJECTS_CASES, 4000})
    ->Args({600, 300, OBJECTS_VARIABLES, -1})
    ->Args({600, 300, OBJECTS_VARIABLES, 0})
    ->Args({600, 300, OBJECTS_VARIABLES, 4000})
    ->Args({160, 50, OBJECTS_CASES, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The distance kernels of the transfer stages alone, over 2000 rows of 300
// values (as the k-means of the largest case table meets them) and 10
// centres: each row against a centre of its own, eight pairs side by side,
// as the quick-transfer stage sums them; and each row against all centres laid
// out dimension by dimension, as the optimal-transfer stage does.
struct KernelData {
  static constexpr int32_t ROWS = 2000, N = 300, K = 10;
  std::vector<FourFloats> rows = std::vector<FourFloats>(ROWS * N / 4);
  std::vector<FourFloats> centres = std::vector<FourFloats>(K * N / 4);
  std::vector<FourFloats> columns = std::vector<FourFloats>((K + 3) / 4 * N);
  KernelData() {
    uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) % 100000) / 100.0f;
    };
    for (FourFloats& x : rows) x = FourFloats{next(), next(), next(), next()};
    for (int32_t l = 0; l < K; ++l)
      for (int32_t j = 0; j < N; ++j) {
        const float x = next();
        centres[static_cast<size_t>((l * N + j) / 4)][(l * N + j) % 4] = x;
        columns[static_cast<size_t>(j * ((K + 3) / 4) + l / 4)][l % 4] = x;
      }
  }
  const uint8_t* row(int32_t i) const { return reinterpret_cast<const uint8_t*>(rows.data()) + i * N * 4; }
  const uint8_t* centre(int32_t l) const {
    return reinterpret_cast<const uint8_t*>(centres.data()) + l * N * 4;
  }
};

void BM_TransferPairSums(benchmark::State& state) {
  const KernelData data;
  std::array<const uint8_t*, 8> ra{}, rc{};
  std::array<float, 8> out{};
  for (auto _ : state)
    for (int32_t i = 0; i < KernelData::ROWS; i += 8) {
      for (int32_t t = 0; t < 8; ++t) {
        ra[static_cast<size_t>(t)] = data.row(i + t);
        rc[static_cast<size_t>(t)] = data.centre((i + t) % KernelData::K);
      }
      sum_squared_distances(ra, rc, KernelData::N, out);
      benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_TransferPairSums)->Unit(benchmark::kMicrosecond);

void BM_TransferColumnSums(benchmark::State& state) {
  const KernelData data;
  std::array<float, 12> out{};
  for (auto _ : state)
    for (int32_t i = 0; i < KernelData::ROWS; ++i) {
      sum_column_distances(data.row(i), data.columns, (KernelData::K + 3) / 4, KernelData::N, out);
      benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_TransferColumnSums)->Unit(benchmark::kMicrosecond);

}  // namespace
