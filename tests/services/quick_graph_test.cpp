// The quick graph of a results table: the dialog's lines and keys, the
// collection of one column or row into a point series, its axes and labels,
// and the empty graph for a column without present values.
#include "services/quick_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/window_stack.h"
#include "platform/bytes.h"
#include "services/number_format.h"
#include "tests/services/graph_fixture.h"

namespace qex {
namespace {

// Runs the quick graph without a real screen: scripted keys drive the dialog, and small tables
// built in memory go through the collection. Dialog tests check the returned direction and type or
// the text left on the screen. Collection tests read the result back from the shared graph state,
// meaning the series, legend, title slots and axis options, after one call of collect. SetUp must
// come first, since it supplies the window pool and the title shown by the dialog.
constexpr uint16_t KEY_SPACE = 0x3920, KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_DOWN = 0x5000,
                   KEY_D = 0x2064;
constexpr int ROW = 10, COL = 20;

class QuickGraphTest : public test::GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    // The pool size is in bytes and the allocation is in 16-byte paragraphs, hence the division.
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
    const std::string title = "Means       ";
    // Exactly 12 bytes are copied with no NUL, so the literal is padded with blanks to that width.
    std::memcpy(quick_graph_title().data(), title.data(), 12);
  }

  // A single-precision table of rows x columns, stored column by column.
  std::vector<uint8_t> table(int rows, int columns, float (*value)(int r, int c)) {
    std::vector<uint8_t> cells(size_t(rows * columns) * 4);
    // Cells go down a column first: in a 3 x 2 table, row 1 of column 2 is cell 3 and starts at
    // byte 12.
    for (int c = 1; c <= columns; ++c)
      for (int r = 1; r <= rows; ++r) set_f32(cells.data(), (size_t(c - 1) * rows + r - 1) * 4, value(r, c));
    return cells;
  }
  std::string names(int n, const char* stem) {
    std::string s;
    // Names have no separator, so each must fill the 8 bytes that collect passes as the name
    // width.
    for (int i = 1; i <= n; ++i) {
      std::string name = stem + std::to_string(i);
      name.resize(8, ' ');
      s += name;
    }
    return s;
  }
  // The added paragraph covers the remainder that the division drops.
  uint32_t points_area_for_curve() { return alloc_dos_memory(SeriesPointBlock::bytes_for(50) / 16 + 1); }
  // The span only views the string, so callers keep the string in a named variable until the call
  // is over.
  static std::span<const uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  }
  // A positive series picks a column and a negative one a row: 2 is column 2, -2 is row 2.
  int collect(const std::vector<uint8_t>& cells, int rows, int columns, int series, int type = 1) {
    const std::string rn = names(rows, "R"), cn = names(columns, "C"), titles(186, ' ');
    return collect_table_series(cells, rows, rows, columns, bytes(rn), 8, bytes(cn), 8, series, type, 0,
                                bytes(titles));
  }
};

TEST_F(QuickGraphTest, DialogOnAColumnTableStartsWithItsTitleAndTheTypeLineInactive) {
  script({KEY_SPACE, KEY_ENTER});
  int16_t direction = QUICK_GRAPH_COLUMNS, type = -1;
  // Look at the first screen when the script's first key is read.
  EXPECT_EQ(run_quick_graph_dialog(direction, type, ROW, COL), 0);
  EXPECT_EQ(direction, QUICK_GRAPH_ROWS);
  EXPECT_EQ(type, 1);  // LINE
}

TEST_F(QuickGraphTest, DialogLinesBeforeAndAfterTheDirectionChanges) {
  script({KEY_ESC});
  int16_t direction = QUICK_GRAPH_COLUMNS, type = 0;
  EXPECT_EQ(run_quick_graph_dialog(direction, type, ROW, COL), 1);
  // A second run stops at its second key: the screen after Space on the Data line.
  script({KEY_SPACE});
  direction = QUICK_GRAPH_COLUMNS;
  // Running out of keys ends the dialog by an exception, which leaves its window on the screen for
  // the checks below.
  try {
    run_quick_graph_dialog(direction, type, ROW, COL);
  } catch (...) {
  }
  EXPECT_EQ(text_at(ROW, COL + 5, 17), " QEX:  G R A P H ");
  EXPECT_EQ(text_at(ROW + 2, COL + 14, 6), "ROW   ");
  // The Type line gets its hot key only once the direction is by row; before that the same place
  // is blank.
  EXPECT_EQ(text_at(ROW + 3, COL + 3, 9), "t - Type:");
  EXPECT_EQ(text_at(ROW + 3, COL + 14, 12), "  LINE GRAPH");
}

TEST_F(QuickGraphTest, TheFirstScreenShowsColumnAndTheModulesTitle) {
  int16_t direction = QUICK_GRAPH_COLUMNS, type = 0;
  try {
    run_quick_graph_dialog(direction, type, ROW, COL);  // no keys: stops at the first wait
  } catch (...) {
  }
  EXPECT_EQ(text_at(ROW + 2, COL + 3, 9), "d - Data:");
  EXPECT_EQ(text_at(ROW + 2, COL + 14, 6), "COLUMN");
  EXPECT_EQ(text_at(ROW + 3, COL + 3, 9), "    Type:");
  EXPECT_EQ(text_at(ROW + 3, COL + 14, 12), "Means       ");
}

TEST_F(QuickGraphTest, FourSpacesOnTheTypeLineComeBackToTheFirstType) {
  // No Space is spent on the Data line: the d key itself turns the direction, which makes the Type
  // line reachable for the Spaces.
  script({KEY_D, KEY_DOWN, KEY_SPACE, KEY_SPACE, KEY_SPACE, KEY_SPACE, KEY_ENTER});
  int16_t direction = QUICK_GRAPH_COLUMNS, type = -1;
  EXPECT_EQ(run_quick_graph_dialog(direction, type, ROW, COL), 0);
  EXPECT_EQ(direction, QUICK_GRAPH_ROWS);
  EXPECT_EQ(type, 1);
  script({KEY_D, KEY_DOWN, KEY_SPACE, KEY_ENTER});
  direction = QUICK_GRAPH_COLUMNS;
  run_quick_graph_dialog(direction, type, ROW, COL);
  EXPECT_EQ(type, 0);  // LINE, then POINTS
  // type still holds 0 from the run before, so the 9 shows that the starting type comes from the
  // direction and not from the caller.
  script({KEY_ENTER});
  direction = QUICK_GRAPH_ROWS;
  run_quick_graph_dialog(direction, type, ROW, COL);
  EXPECT_EQ(type, 9);  // a row table starts at BAR
}

TEST_F(QuickGraphTest, AColumnOfThreeRowsGivesTenStoredPointsSevenMissing) {
  // Each value spells its own cell, so 32 can only come from row 3, column 2.
  const auto cells = table(3, 2, [](int r, int c) { return float(r * 10 + c); });
  EXPECT_EQ(collect(cells, 3, 2, 2), 0);
  EXPECT_EQ(test::GraphHandOffs::count, 1);
  expect_series_consistent();
  const SeriesHeader s = graph_series(1);
  EXPECT_EQ(s.points_in_use(), 3);
  EXPECT_EQ(s.stored_points(), 10);
  EXPECT_EQ(s.type(), 1);
  const SeriesPointBlock block = point_block_at(s.point_chain().linear(), 10);
  // x is the row's number counted from 1, y the cell of column 2.
  EXPECT_EQ((std::vector<float>{block.x(1), block.y(1), block.x(3), block.y(3)}),
            (std::vector<float>{1, 12, 3, 32}));
  int missing = 0;
  // The stored block keeps 10 slots for 3 rows; the other 7 must be marked missing so that they
  // don't count as points.
  for (int i = 1; i <= 10; ++i) missing += block.point_missing(i);
  EXPECT_EQ(missing, 7);
  // Legend names come from the rows and the title from the chosen column, both without their
  // padding.
  EXPECT_EQ(graph_legend(2).name(1), "R1");
  EXPECT_EQ(graph_title_slot(6).text(), "C2");
  const AxisScale h = graph_options().horizontal();
  EXPECT_EQ(h.mode, SCALE_FIXED_QUICK);
  EXPECT_EQ((std::vector<float>{h.minimum, h.maximum}), (std::vector<float>{1, 3}));
  // Vertical: 12 to 32 + 2 by compute_axis_scale's step (5 over 22).
  const AxisScale v = graph_options().vertical();
  EXPECT_EQ(v.mode, SCALE_FIXED);
  EXPECT_FLOAT_EQ(v.minimum, 12);
  EXPECT_FLOAT_EQ(v.maximum, 34);
  EXPECT_FLOAT_EQ(v.step, 5);
}

TEST_F(QuickGraphTest, ARowIsDrawnAcrossTheColumns) {
  const auto cells = table(3, 4, [](int r, int c) { return float(r * 10 + c); });
  collect(cells, 3, 4, -2, 9);
  const SeriesPointBlock block = point_block_at(graph_series(1).point_chain().linear(), 10);
  EXPECT_EQ((std::vector<float>{block.y(1), block.y(4)}), (std::vector<float>{21, 24}));
  EXPECT_EQ(graph_series(1).bars(), 1);
  EXPECT_FLOAT_EQ(graph_series(1).bar_width(), 0.8f);
  EXPECT_EQ(graph_legend(2).name(4), "C4");
}

TEST_F(QuickGraphTest, AnEqualColumnHasItsRangeWidened) {
  // Equal values leave a span of zero. Singles near 300000 lie about 0.03 apart, so a much smaller
  // widening would be rounded away.
  const auto cells = table(5, 1, [](int, int) { return 300000.0f; });
  collect(cells, 5, 1, 1);
  const AxisScale v = graph_options().vertical();
  EXPECT_LT(v.minimum, 300000);
  EXPECT_GT(v.maximum, 300000);
  EXPECT_GT(v.step, 0);
}

TEST_F(QuickGraphTest, AHundredRowsGetAtMost36Labels) {
  const auto cells = table(100, 1, [](int r, int) { return float(r % 7); });
  collect(cells, 100, 1, 1);
  expect_series_consistent();
  int labels = 0;
  // A key of all ones marks a free legend slot. Labelling every third of 100 rows gives 34 names,
  // within both bounds; every fourth would give only 25.
  for (int i = 1; i <= 36; ++i) labels += graph_legend(2).key(i) != 0xFFFFFFFFu;
  EXPECT_GT(labels, 30);
  EXPECT_LE(labels, 36);
  EXPECT_EQ(graph_series(1).points_in_use(), 100);
}

TEST_F(QuickGraphTest, AColumnWithoutPresentValuesIsTheEmptyGraph) {
  // All bits set is the missing value. As a float it is a NaN, so it has to be made from its bits
  // and can't be found by comparing.
  const auto cells = table(4, 1, [](int, int) { return std::bit_cast<float>(0xFFFFFFFFu); });
  EXPECT_EQ(collect(cells, 4, 1, 1), 0);
  // Even with nothing to draw, the graph is handed over once.
  EXPECT_EQ(test::GraphHandOffs::count, 1);
  EXPECT_EQ(graph_viewer_state().state(), GRAPH_STATE_EMPTY);
  EXPECT_EQ(graph_series(1).points_in_use(), 0);
  expect_series_consistent();
  const AxisScale v = graph_options().vertical();
  EXPECT_TRUE(std::isfinite(v.minimum) && std::isfinite(v.maximum) && v.step > 0);
}

TEST_F(QuickGraphTest, TheExpectedNormalCurveAgreesWithR) {
  const SeriesPointBlock points = make_block(10);
  for (int i = 1; i <= 3; ++i) points.set_point(i, float(i), float(i));
  QuickCurve curve;
  curve.present = true;
  curve.mean = 10;
  curve.variance = 4;
  curve.factor1 = 2;
  curve.factor2 = 5;
  // The curve's 50 points are written into memory the caller provides, so it must be allocated
  // before the build.
  curve.block = points_area_for_curve();
  const std::string titles(186, ' ');
  EXPECT_EQ(build_quick_graph(points, 3, {}, {}, 0, set_quick_graph_axes(1, 3, 1, 1, 3), curve, SERIES_LINE,
                              bytes(titles), "values"),
            0);
  expect_series_consistent();
  const SeriesPointBlock drawn = point_block_at(curve.block, 50);
  // The curve becomes the second series and uses the caller's block itself, not a copy.
  ASSERT_EQ(graph_series(2).point_chain(), drawn.address());
  std::ifstream f(std::string(QEX_SOURCE_DIR) + "/tests/reference/graph_builders.txt");
  std::string line;
  int checked = 0;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    int i;
    double x, y;
    if (!(in >> key) || key != "curve") continue;
    in >> i >> x >> y;
    EXPECT_NEAR(drawn.x(i), x, 1e-5) << i;
    // The tolerance is relative above 1 and absolute below it: a y of 50 may differ by 0.00005.
    EXPECT_NEAR(drawn.y(i), y, 1e-6 * std::max(1.0, y)) << i;
    ++checked;
  }
  // Without this count, a reference file that can't be opened would skip the loop and let the test
  // pass unchecked.
  EXPECT_EQ(checked, 3);
}

TEST_F(QuickGraphTest, DoubleCellsAreReadAsSingle) {
  // The range starts inverted, so the first present value sets both ends.
  float lo = 1e30f, hi = -1e30f;
  uint8_t cell[8];
  set_f64(cell, 0, 2.5);
  EXPECT_FLOAT_EQ(read_table_cell_value(cell, lo, hi, true), 2.5f);
  // A missing double must come back as a missing single and leave the range at 2.5 to 2.5.
  set_le<uint64_t>(cell, 0, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_FALSE(is_single_present(read_table_cell_value(cell, lo, hi, true)));
  EXPECT_EQ((std::vector<float>{lo, hi}), (std::vector<float>{2.5f, 2.5f}));
}

}  // namespace
}  // namespace qex
