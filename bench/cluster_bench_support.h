#pragma once
// What the cluster benchmarks share: a headless program in a directory of its
// own with the cluster tables, and raw-data files of any size to join or
// cluster.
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
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "tests/cluster/cluster_tables.h"
#include "tests/support/raw_data_in_use.h"

namespace qex::bench {

// A headless program in a directory of its own, with the cluster tables and
// a pool of extended memory of the given size (0: the store pages through DOS
// memory and its scratch file).
struct BenchProgram {
  std::string dir;
  HeadlessBackend* backend = nullptr;
  explicit BenchProgram(uint32_t extended_memory_bytes = 0) {
    dir = (std::filesystem::temp_directory_path() / ("qex_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    if (chdir(dir.c_str()) != 0) std::abort();
    init_arena();
    auto b = std::make_unique<HeadlessBackend>();
    backend = b.get();
    console().set_backend(std::move(b));
    set_exit_throws(true);
    reset_program_state();
    set_default_attributes(false);
    Session.screen_rows = 25;
    Session.panel_cursor_row = 16;
    if (test::init_cluster_tables(extended_memory_bytes) != 0) std::abort();
  }
  ~BenchProgram() {
    free_scratch_store();
    console().set_backend(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The untimed end of one analysis: whether its store went through the
// scratch file, then the store freed, the key script emptied and the data
// file closed for the next one.
inline bool end_analysis(BenchProgram& program) {
  const bool paged = array_store_state().unit != 0;
  program.backend->script.clear();
  free_scratch_store();
  close_unit(UNIT_DATA);
  return paged;
}

inline void put(std::string& f, const void* p, size_t n) {
  f.append(static_cast<const char*>(p), n);
}

// n cases of v single-precision variables, no labels, in the package format.
inline std::string raw_data(int32_t n, int16_t v) {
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
  // The values start at the next 512-byte boundary after the header.
  f.resize((f.size() + 511) / 512 * 512, '\0');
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

// raw_data(n, v) as the file bench.qex of the benchmark's directory.
inline void write_bench_data(int32_t n, int16_t v) {
  std::ofstream out("bench.qex", std::ios::binary);
  out << raw_data(n, v);
}

inline void open_raw_data(const std::string& name) {
  test::HeaderRecordStore records;
  if (test::open_raw_data_in_use(name, records) != 0) std::abort();
  const int16_t variables = Session.variable_count;
  take_variable_tables(records.bytes[2], records.bytes[4], variables, 4);
  ClusterSpec.selected_variable_count = variables;
  for (int i = 1; i <= variables; ++i) WA_SELECTED_VARIABLES.set(i, static_cast<int16_t>(i));
}

}  // namespace qex::bench
