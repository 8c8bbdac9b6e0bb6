// The lag results: the t headings' degrees of freedom, the tables' empty
// cells, the menu of each method, the number widths and F8.
#include "modules/lag/lag_results.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "modules/lag/lag_data_pass.h"
#include "modules/reliability/packed_matrix.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/file_units.h"
#include "tests/lag/lag_fixture.h"

namespace qex {
namespace {

// The length is given because the first byte is zero: built from the bare literal, the view would
// end there and be empty. A zero byte followed by 42h is the DOS form of an extended key, here F8.
constexpr std::string_view F8 = std::string_view("\0\x42", 2);

// Tests call pass() to make data and run the data pass, then either build a table and read it back
// from LagResultsBuffer, or queue keys and run the whole results dialogue. The buffer is shared,
// so heading() and single_bits() see the table built last.
class LagResultsTest : public test::LagTest {
 protected:
  void SetUp() override {
    LagTest::SetUp();
    Session.output_mode = 1;
    Session.report_style = 1;
  }
  // n cases of an irregular series and response, the pass run.
  void pass(int n, int16_t method, int16_t lag, int16_t order = 0, bool doubles = false) {
    std::string rows;
    // The remainders make both columns jump about, so neither is a straight line: the first rows
    // are "8,7" and "5,14".
    for (int i = 1; i <= n; ++i)
      rows += std::to_string((7 * i) % 11 + i) + "," + std::to_string((5 * i) % 13 + 2 * i) + "\n";
    open_series(rows, false, doubles);
    set_model(method, lag, order);
    ASSERT_EQ(read_lag_data(), 0) << dump();
  }
  void keys(std::string_view macro) {
    const std::vector<uint8_t> bytes(macro.begin(), macro.end());
    // The keys are only queued here; the program takes them when it next waits for input, so this
    // must come before estimate_lag_model().
    for (uint16_t w : key_words_from_macro_bytes(bytes)) backend().script.push_back(w);
  }
  static std::string heading(int line, int c) {
    const auto& h = line == 1 ? LagResultsBuffer.headings1 : LagResultsBuffer.headings2;
    // Headings lie end to end at a fixed length, with columns counted from 1: column 3 starts
    // after two full headings.
    return std::string(h.begin() + (c - 1) * LAG_HEADING_LENGTH, h.begin() + c * LAG_HEADING_LENGTH);
  }
  static uint32_t single_bits(int r, int c, int rows) {
    // Returns the raw bits of a float, so that a marker can be compared exactly even if it is no
    // ordinary number. The table is stored by column: (2, 2) of three rows is element 4, at byte
    // 16.
    return get_u32(LagResultsBuffer.values.data(), static_cast<size_t>((c - 1) * rows + r - 1) * 4);
  }
};

TEST_F(LagResultsTest, TheTHeadingsShowTheResidualDegreesOfFreedom) {
  // The number is padded to five places, which keeps the heading at eight characters for 8 as for
  // 17.
  EXPECT_EQ(lag_t_heading(8), "t(    8)");
  // Unconstrained, L = 1, N = 10.
  pass(11, METHOD_UNCONSTRAINED, 1);
  // Eleven rows lose the first, which has no lagged value. Ten cases less two weights leave the 8
  // in the heading.
  ASSERT_EQ(LagSpec.regression_cases, 10);
  LagTableShape shape = build_lag_table(LAG_TABLE_WEIGHTS);
  EXPECT_EQ(shape.rows, 2);
  EXPECT_EQ(heading(2, 3), "t(    8)");
  close_unit(UNIT_DATA);

  // Almon, L = 4, p = 2, N = 20: both weight tables and the analysis of
  // variance have 17 residual degrees of freedom.
  pass(24, METHOD_ALMON, 4, 2);
  // The first four of 24 rows lack a full set of lags. The 20 left less p + 1 = 3 alphas give 17,
  // even though the weight table shows five lags.
  ASSERT_EQ(LagSpec.regression_cases, 20);
  shape = build_lag_table(LAG_TABLE_WEIGHTS);
  EXPECT_EQ(shape.rows, 5);
  EXPECT_EQ(heading(2, 3), "t(   17)");
  shape = build_lag_table(LAG_TABLE_ALPHA);
  EXPECT_EQ(shape.rows, 3);
  EXPECT_EQ(heading(1, 1), "  Alpha ");
  EXPECT_EQ(heading(2, 3), "t(   17)");
  shape = build_lag_table(LAG_TABLE_ANOVA);
  // The regression has p + 1 = 3 degrees of freedom, not p, since the model goes through the
  // origin.
  EXPECT_EQ(std::bit_cast<float>(single_bits(1, 2, 3)), 3.0f);
  EXPECT_EQ(std::bit_cast<float>(single_bits(2, 2, 3)), 17.0f);
}

TEST_F(LagResultsTest, TheAnalysisOfVarianceLeavesItsEmptyCellsBlank) {
  pass(12, METHOD_UNCONSTRAINED, 2);
  const LagTableShape shape = build_lag_table(LAG_TABLE_ANOVA);
  EXPECT_EQ(shape.rows, 3);
  EXPECT_EQ(shape.columns, 5);
  EXPECT_EQ(shape.number_width, LAG_NARROW_NUMBERS);
  for (auto [r, c] : {std::pair{2, 4}, {2, 5}, {3, 2}, {3, 3}, {3, 4}, {3, 5}})
    EXPECT_EQ(single_bits(r, c, 3), EMPTY_CELL_BITS) << r << "," << c;
  for (auto [r, c] : {std::pair{1, 1}, {1, 4}, {1, 5}, {2, 1}, {2, 3}, {3, 1}})
    EXPECT_NE(single_bits(r, c, 3), EMPTY_CELL_BITS) << r << "," << c;
}

TEST_F(LagResultsTest, TheDescriptiveTableTakesTheWidthOfTheData) {
  pass(12, METHOD_UNCONSTRAINED, 1);
  EXPECT_EQ(build_lag_table(LAG_TABLE_DESCRIPTIVE).number_width, LAG_NARROW_NUMBERS);
  close_unit(UNIT_DATA);
  // The same numbers in 8-byte values: just the storage size differs, so that alone must widen the
  // table.
  pass(12, METHOD_UNCONSTRAINED, 1, 0, true);
  EXPECT_EQ(build_lag_table(LAG_TABLE_DESCRIPTIVE).number_width, LAG_WIDE_NUMBERS);
}

TEST_F(LagResultsTest, TheUnconstrainedMenuHasNoAlphaWeights) {
  pass(12, METHOD_UNCONSTRAINED, 1);
  std::vector<std::string> screens;
  // Takes a copy of the screen at each wait for a key, so the first copy is the menu before
  // anything is pressed.
  backend().on_key_wait = [&](const Console& c) { screens.push_back(screen_text(c)); };
  // Presses the key of the absent choice, then Esc to leave. No later screen may show the alpha
  // table.
  keys("a\x1B");
  EXPECT_EQ(estimate_lag_model(), 1);
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.front().find("v - analysis of Variance"), std::string::npos);
  EXPECT_EQ(screens.front().find("a - Alpha weights"), std::string::npos);
  for (const std::string& s : screens) EXPECT_EQ(s.find("Alpha Weights"), std::string::npos);
}

TEST_F(LagResultsTest, F8SwitchesTheNumberWidthAndEscRebuildsTheSummary) {
  pass(12, METHOD_ALMON, 3, 1);
  std::vector<int> widths;
  int summaries = 0;
  backend().on_key_wait = [&](const Console& c) {
    const std::string s = screen_text(c);
    if (s.find("Regression Weights") != std::string::npos) widths.push_back(ResultsSheet.cell_width);
    if (s.find("Almon Polynomial Distributed Lags; Results") != std::string::npos) ++summaries;
  };
  // "r" opens the weights, F8 changes the width and changes it back, the first Esc returns to the
  // summary and the second leaves. That makes three waits on the table, and two on the summary:
  // before "r" and after the first Esc.
  keys(std::string("r") + std::string(F8) + std::string(F8) + "\x1B\x1B");
  EXPECT_EQ(estimate_lag_model(), 1);
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_GT(widths[0], widths[1]);
  EXPECT_EQ(widths[0], widths[2]);
  EXPECT_EQ(summaries, 2);
}

}  // namespace
}  // namespace qex
