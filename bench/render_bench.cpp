// What a flush costs: a full repaint of a busy 50-row screen, and the common
// case of a few changed cells (a cursor move in a menu).
#include <benchmark/benchmark.h>

#include "platform/cell_buffer.h"
#include "platform/vt_renderer.h"

namespace {

qex::CellBuffer busy_screen() {
  qex::CellBuffer cells;
  for (int row = 1; row <= 50; ++row)
    for (int col = 1; col <= 80; ++col)
      cells.set_cell(row, col, static_cast<uint8_t>(row * 80 + col),
                     static_cast<uint8_t>((row + col) & 0x7F));
  return cells;
}

void BM_FullRepaint(benchmark::State& state) {
  const qex::CellBuffer cells = busy_screen();
  qex::VtRenderer renderer;
  for (auto _ : state) {
    renderer.invalidate();
    benchmark::DoNotOptimize(renderer.render(cells, 50, qex::CursorState{}));
  }
}
BENCHMARK(BM_FullRepaint);

void BM_MenuBarMove(benchmark::State& state) {
  qex::CellBuffer cells = busy_screen();
  qex::VtRenderer renderer;
  renderer.render(cells, 50, qex::CursorState{});
  int row = 5;
  for (auto _ : state) {
    for (int col = 10; col < 40; ++col) cells.set_cell(row, col, 'x', 0x07);
    row = row == 5 ? 6 : 5;
    for (int col = 10; col < 40; ++col) cells.set_cell(row, col, 'x', 0x70);
    benchmark::DoNotOptimize(renderer.render(cells, 50, qex::CursorState{}));
  }
}
BENCHMARK(BM_MenuBarMove);

}  // namespace
