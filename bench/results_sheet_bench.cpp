// The results sheet, every module's face: a full redraw of a sheet of 15 rows
// by 6 columns, and what one cursor move costs, in time and in the bytes that
// the terminal receives for it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "platform/vt_renderer.h"
#include "services/results_sheet.h"

namespace {

using namespace qex;

constexpr int ROWS = 100, COLUMNS = 20, WIDTH = 8;

// A table of 100 x 20 numbers, laid out and shown once (left with F1 so the
// view stays), ready to be drawn again.
struct Sheet {
  std::vector<uint8_t> values = std::vector<uint8_t>(ROWS * COLUMNS * 4);
  std::vector<uint8_t> texts = std::vector<uint8_t>(ROWS * COLUMNS * WIDTH, ' ');
  std::vector<int8_t> codes = std::vector<int8_t>(COLUMNS, 0);
  std::vector<uint8_t> headings = std::vector<uint8_t>(COLUMNS * WIDTH, ' ');
  std::vector<uint8_t> names = std::vector<uint8_t>(ROWS * WIDTH, ' ');
  std::vector<uint8_t> titles = std::vector<uint8_t>(3 * SHEET_TITLE_LENGTH, ' ');
  SheetTable table;

  Sheet() {
    init_arena();
    auto backend = std::make_unique<HeadlessBackend>();
    backend->script.push_back(0x3B00);  // F1 leaves the sheet
    Console& c = console();
    c.set_backend(std::move(backend));
    c.rows = 25;
    set_exit_throws(true);
    reset_program_state();
    set_default_attributes(false);
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
    set_module_identity({MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                         "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
    Session.screen_rows = Session.long_screen_rows = 25;
    for (int col = 1; col <= COLUMNS; ++col) {
      const std::string h = "VAR" + std::to_string(col);
      std::copy(h.begin(), h.end(), headings.begin() + (col - 1) * WIDTH);
      for (int row = 1; row <= ROWS; ++row)
        set_le<float>(values.data(), static_cast<size_t>((col - 1) * ROWS + row - 1) * 4,
                      static_cast<float>(row * 1.25 - col * 3.5));
    }
    for (int row = 1; row <= ROWS; ++row) {
      const std::string n = "CASE" + std::to_string(row);
      std::copy(n.begin(), n.end(), names.begin() + (row - 1) * WIDTH);
    }
    const std::string t = "Final cluster centres";
    std::copy(t.begin(), t.end(), titles.begin());
    int16_t key = 0, row = 1, column = 1;
    static const int16_t watched = 1;
    show_results_sheet(values, texts, codes, headings, headings, names, titles, ROWS, COLUMNS, ROWS, COLUMNS,
                       16, 6, 10, 10, 21, 1, watched, WIDTH, WIDTH, WIDTH, SHEET_FUNCTION_KEYS, 0, nullptr,
                       nullptr, nullptr, key, row, column);
    table.values = values;
    table.texts = texts;
    table.format_codes = codes;
    table.headings1 = table.headings2 = headings;
    table.row_names = names;
    table.titles = titles;
    table.leading_dim = ROWS;
    table.second_dim = COLUMNS;
    table.rows = ROWS;
    table.columns = COLUMNS;
    table.row_name_length = table.number_width = table.column_name_length = WIDTH;
    table.table_kind = 1;
    table.watched = &watched;
  }
};

Sheet& sheet() {
  static Sheet s;
  return s;
}

void BM_RedrawFullSheet(benchmark::State& state) {
  Sheet& s = sheet();
  for (auto _ : state) {
    draw_results_sheet(s.table, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RedrawFullSheet);

// Down and up again inside the view: the cells that change colour, and the
// bytes the renderer sends for them.
void BM_CursorMoveInView(benchmark::State& state) {
  Sheet& s = sheet();
  draw_results_sheet(s.table, true);
  VtRenderer renderer;
  renderer.render(console().cells, 25, CursorState{});
  size_t bytes = 0, moves = 0;
  int scan = 80;
  for (auto _ : state) {
    move_sheet_cursor(s.table, scan, true);
    bytes += renderer.render(console().cells, 25, CursorState{}).size();
    ++moves;
    scan = scan == 80 ? 72 : 80;
  }
  state.counters["bytes_per_move"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(moves));
}
BENCHMARK(BM_CursorMoveInView);

// Right at the view's last column and back: the view scrolls by a column and
// every visible cell shows another value.
void BM_CursorMoveScrolling(benchmark::State& state) {
  Sheet& s = sheet();
  ResultsSheet.cur_col = ResultsSheet.visible_cols;
  ResultsSheet.col_offset = 0;
  draw_results_sheet(s.table, true);
  VtRenderer renderer;
  renderer.render(console().cells, 25, CursorState{});
  size_t bytes = 0, moves = 0;
  for (auto _ : state) {
    // Right scrolls the view; Ctrl+Left then goes to the view's first column
    // and Ctrl+Right back to its last, so the next Right scrolls again until the
    // table's end, where Home starts over.
    if (ResultsSheet.col_offset + ResultsSheet.visible_cols >= COLUMNS) {
      move_sheet_cursor(s.table, 71, true);
      move_sheet_cursor(s.table, 116, true);
      renderer.render(console().cells, 25, CursorState{});
    }
    move_sheet_cursor(s.table, 77, true);
    bytes += renderer.render(console().cells, 25, CursorState{}).size();
    ++moves;
  }
  state.counters["bytes_per_move"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(moves));
}
BENCHMARK(BM_CursorMoveScrolling);

}  // namespace
