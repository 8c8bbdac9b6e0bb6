// The joining at its largest: 300 cases joined from raw data (the distance
// matrix and the agglomeration, through the virtual array store, which pages
// at this size), and the store's paging on its own.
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
#include "platform/headless_console.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace {

using namespace qex;

// A headless program in a directory of its own, with the cluster tables.
struct BenchProgram {
  std::string dir;
  BenchProgram() {
    dir = (std::filesystem::temp_directory_path() / ("qex_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    if (chdir(dir.c_str()) != 0) std::abort();
    init_arena();
    console().set_backend(std::make_unique<HeadlessBackend>());
    set_exit_throws(true);
    reset_program_state();
    set_default_attributes(false);
    Session.screen_rows = 25;
    Session.panel_cursor_row = 16;
    reset_array_store();
    reset_array_store_control();
    reset_cluster_records();
    if (init_cluster_work_array() != 0) std::abort();
    init_window_pool(work_array_end());
  }
  ~BenchProgram() {
    free_scratch_store();
    console().set_backend(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void put(std::string& f, const void* p, size_t n) {
  f.append(static_cast<const char*>(p), n);
}

// n cases of v single-precision variables, no labels, in the package format.
std::string raw_data(int32_t n, int16_t v) {
  std::string f = "QEX ";
  const int32_t head[] = {KIND_RAW_DATA, n, v, 4, 5};
  put(f, head, sizeof head);
  const int16_t directory[] = {20, 80, static_cast<int16_t>(8 * v), static_cast<int16_t>(2 * v),
                               static_cast<int16_t>(4 * v)};
  put(f, directory, sizeof directory);
  f.append(20, '\0');
  f += std::string("Benchmark data").append(66, ' ');
  for (int i = 1; i <= v; ++i) {
    std::string name = "V" + std::to_string(i);
    name.resize(8, ' ');
    f += name;
  }
  for (int i = 1; i <= v; ++i) f += std::string("\x06\x03", 2);
  const float code = -9999.0f;
  for (int i = 1; i <= v; ++i) put(f, &code, 4);
  f.resize(512, '\0');
  uint32_t seed = 12345;
  for (int32_t c = 0; c < n; ++c) {
    for (int i = 0; i < v; ++i) {
      seed = seed * 1103515245u + 12345u;
      const float x = static_cast<float>((seed >> 8) % 100000) / 100.0f;
      put(f, &x, 4);
    }
  }
  return f;
}

void open_raw_data(const std::string& name) {
  std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> buffers;
  HeaderRecordBuffers records;
  for (size_t i = 0; i < buffers.size(); ++i) {
    buffers[i].assign(8 * MAX_FILE_VARIABLES + 80, 0);
    records[i] = buffers[i];
  }
  std::array<int16_t, 10> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension_pos = 0, record_count = 0;
  std::string padded = name;
  padded.resize(41, ' ');
  if (open_data_file(0, 20, 2, UNIT_DATA, KIND_RAW_DATA, cases, variables, padded, extension_pos,
                     record_count, directory, records) != 0)
    std::abort();
  Session.data_unit = UNIT_DATA;
  Session.variable_count = variables;
  Session.case_count = cases;
  take_variable_tables(records[2], records[4], variables, 4);
  ClusterSpec.selected_variable_count = variables;
  for (int i = 1; i <= variables; ++i) WA_SELECTED_VARIABLES.set(i, static_cast<int16_t>(i));
}

void BM_JoinCasesFromRawData(benchmark::State& state) {
  BenchProgram program;
  const int32_t cases = static_cast<int32_t>(state.range(0));
  {
    std::ofstream out("bench.qex", std::ios::binary);
    out << raw_data(cases, 20);
  }
  ClusterSpec.method = METHOD_JOINING;
  ClusterChoice.objects = OBJECTS_CASES;
  ClusterChoice.distance_measure = MEASURE_EUCLIDEAN;
  ClusterChoice.amalgamation_rule = static_cast<int16_t>(state.range(1));
  for (auto _ : state) {
    open_raw_data("bench.qex");
    run_joining(66, 0);
    if (Session.analysis_status != STATUS_DONE) state.SkipWithError("joining failed");
    state.PauseTiming();
    benchmark::DoNotOptimize(WA_SCHEDULE.get(cases - 1));
    free_scratch_store();
    close_unit(UNIT_DATA);
    state.ResumeTiming();
  }
  state.counters["paged"] = ArrayStoreControl.in_memory == 0 ? 1 : 0;
}
BENCHMARK(BM_JoinCasesFromRawData)
    ->Args({300, RULE_SINGLE})
    ->Args({300, RULE_WARD})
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
