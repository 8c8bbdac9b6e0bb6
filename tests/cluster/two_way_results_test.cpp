// The two-way joining results: the screen and its menu, the statistics of
// cases and variables, the reordered matrix in pages of 50 rows, the graph
// with its levels, its scrolling and its printout, and the batch series.
#include "modules/cluster/two_way_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/two_way_joining.h"
#include "platform/bytes.h"
#include "tests/cluster/two_way_fixture.h"
#include "tests/support/report_lines.h"

namespace qex {
namespace {

using test::KEY_DOWN_WORD;
using test::KEY_END_WORD;
using test::KEY_ENTER_WORD;
using test::KEY_ESC_WORD;
using test::KEY_N_WORD;
using test::KEY_Y_WORD;
using test::letter;
using Cases = std::vector<std::vector<double>>;

// Case 1 (0,0), case 2 (0,5), case 3 (5,5), joined with T = 1.
const Cases SMALL = {{0, 0}, {0, 5}, {5, 5}};
// (0,0), (9,9), (0,0) with T = 1: the order of the cases is 1, 3, 2 (worked
// by hand in the joining tests).
const Cases NINES = {{0, 0}, {9, 9}, {0, 0}};

float cell(int row, int column, int leading) {
  return get_f32(ClusterResultsBuffer.values.data(),
                 static_cast<size_t>((column - 1) * leading + row - 1) * 4);
}

std::string label(int row, int length) {
  const auto& l = ClusterResultsBuffer.row_labels;
  return std::string(l.begin() + (row - 1) * length, l.begin() + row * length);
}

std::string title() {
  const auto& t = ClusterResultsBuffer.titles;
  return std::string(t.begin(), t.begin() + SHEET_TITLE_LENGTH);
}

std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

using test::lines_of;

class TwoWayResultsTest : public test::TwoWayTest {};

// The level width is (max - min + 1) / 6, the limits its 32-bit sums.  From
// 1E8 to 1E8 + 64 the step (10.83) is below the spacing of the reals there
// (8): the sums stop at 1E8 + 48, short of the maximum, which still takes the
// top level.
TEST_F(TwoWayResultsTest, ValuesFallIntoSixLevels) {
  struct Case {
    float minimum, maximum, x;
    int level;
  };
  for (const Case c :
       {Case{0, 1, 1, 3}, Case{0, 1, 0, 1}, Case{0, 5, 5, 5}, Case{0, 5, 4.5f, 5}, Case{0, 10, 10, 6},
        Case{0, 10, 1.8f, 1}, Case{0, 10, 1.9f, 2}, Case{1.0E8f, 1.0E8f + 64, 1.0E8f + 64, 6}}) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << ": " << c.x);
    const TwoWayLimits limits = two_way_level_limits(c.minimum, c.maximum);
    EXPECT_EQ(limits[0], c.minimum);
    EXPECT_EQ(two_way_shade_level(c.x, limits), c.level);
  }
  const TwoWayLimits large = two_way_level_limits(1.0E8f, 1.0E8f + 64);
  EXPECT_EQ(large[6], 1.0E8f + 48);
  const TwoWayLimits tenths = two_way_level_limits(0, 10);
  EXPECT_FLOAT_EQ(tenths[1], 11.0f / 6);
  EXPECT_FLOAT_EQ(tenths[6], 11.0f);
}

TEST_F(TwoWayResultsTest, TheScreenShowsTheAnalysisAndTheFourItems) {
  watch_screens();
  use_two_way(NINES, 1.0f);
  run();
  ASSERT_EQ(screens.size(), 1u);
  const std::string& s = screens[0];
  // Values 0, 0, 9, 9, 0, 0: mean 3, standard deviation sqrt(108 / 6), as a
  // 32-bit real 4.2426405.
  for (const auto& [row, text] : std::vector<std::pair<int, std::string>>{
           {2, "Two-Way Joining Results"},
           {5, "Number of variables:    2"},
           {6, "Number of cases:      3"},
           {7, "Missing data were casewise deleted"},
           {9, "User defined threshold = 1.000000"},
           {10, "Number of blocks:    3"},
           {11, "Total Sample Mean:  3.000000   Standard Deviation: 4.242640"},
           {13, std::string(TWO_WAY_MENU_STATUS)},
           {17, std::string(TWO_WAY_MENU_ITEMS[0])},
           {18, std::string(TWO_WAY_MENU_ITEMS[1])},
           {19, std::string(TWO_WAY_MENU_ITEMS[2])},
           {20, std::string(TWO_WAY_MENU_ITEMS[3])},
           {23, "header of RAW DATA file: data.qex"},
       })
    EXPECT_NE(row_of(s, row).find(text), std::string::npos) << row << ": " << row_of(s, row);
  // The summary's rule lies under its last line, above the status row.
  EXPECT_EQ(row_of(s, 12).rfind("╠═", 0), 0u) << row_of(s, 12);
  for (int row = 3; row <= 11; ++row)
    EXPECT_EQ(row_of(s, row).find("═"), std::string::npos) << row_of(s, row);
}

// What a table in the viewer held while the user looked at it.
struct Shown {
  std::string title, third;
  std::vector<std::string> labels;
  std::vector<float> first_column, second_column;
};

// Case 2 (0,5): mean 2.5, deviation 2.5 with divisor 2, 3.535534 with 1.
// Variable 1 (0,0,5): mean 5/3, deviation sqrt(50/9) with divisor 3,
// sqrt(25/3) = 2.886751 with 2; variable 2 (0,5,5) the same about 10/3.
TEST_F(TwoWayResultsTest, TheStatisticsOfCasesAndVariables) {
  use_two_way(SMALL, 1.0f);
  std::vector<Shown> shown;
  keys_backend().on_key_wait = [&](const Console&) {
    Shown t{title(), Session.matrix_type_texts[2].str(), {}, {}, {}};
    for (int i = 1; i <= 3; ++i) {
      t.labels.push_back(label(i, 8));
      t.first_column.push_back(cell(i, 1, 100));
      t.second_column.push_back(cell(i, 2, 100));
    }
    shown.push_back(t);
  };
  // Esc leaves a table for the results screen at once; upper case chooses as well.
  run({letter('c'), KEY_ESC_WORD, letter('V'), KEY_ESC_WORD, KEY_ESC_WORD});
  ASSERT_EQ(shown.size(), 5u);
  const Shown& c = shown[1];
  EXPECT_EQ(c.title, padded("Means and Standard Deviations", SHEET_TITLE_LENGTH));
  EXPECT_EQ(c.third, padded("Case No.", 64));
  EXPECT_EQ(c.labels, (std::vector<std::string>{"C:1     ", "C:2     ", "C:3     "}));
  EXPECT_EQ(c.first_column, (std::vector<float>{0.0f, 2.5f, 5.0f}));
  EXPECT_FLOAT_EQ(c.second_column[1], 3.5355339f);
  EXPECT_EQ(c.second_column[0], 0.0f);
  EXPECT_EQ(shown[2].title, padded("", SHEET_TITLE_LENGTH));  // the results screen again

  const Shown& v = shown[3];
  EXPECT_EQ(v.third, padded("Variable", 64));
  EXPECT_EQ(v.labels[0], "V1      ");
  EXPECT_EQ(v.labels[1], "V2      ");
  EXPECT_FLOAT_EQ(v.first_column[0], 5.0f / 3);
  EXPECT_FLOAT_EQ(v.first_column[1], 10.0f / 3);
  EXPECT_FLOAT_EQ(v.second_column[0], 2.8867513f);
  EXPECT_FLOAT_EQ(v.second_column[1], 2.8867513f);
}

// The cursor moves to item 3 (the data matrix); the file-header rows go.
TEST_F(TwoWayResultsTest, CursorKeysMoveTheMenu) {
  use_two_way(NINES, 1.0f);
  std::vector<std::string> header_rows;
  std::vector<Shown> shown;
  keys_backend().on_key_wait = [&](const Console& c) {
    header_rows.push_back(screen_row_text(c, 23, 1, 9));
    Shown t{title(), Session.matrix_type_texts[2].str(), {}, {}, {}};
    for (int i = 1; i <= 3; ++i) {
      t.labels.push_back(label(i, 8));
      t.first_column.push_back(cell(i, 1, MATRIX_PAGE_ROWS));
      t.second_column.push_back(cell(i, 2, MATRIX_PAGE_ROWS));
    }
    shown.push_back(t);
  };
  run({KEY_DOWN_WORD, KEY_DOWN_WORD, KEY_ENTER_WORD, KEY_ESC_WORD, KEY_ESC_WORD});
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(header_rows[0], "header of");
  EXPECT_EQ(header_rows[1], "         ");
  const Shown& d = shown[3];
  EXPECT_EQ(d.title, padded("Reordered Data Matrix", SHEET_TITLE_LENGTH));
  EXPECT_EQ(d.third, padded("Number  ", 64));
  // The rows in block order: cases 1, 3, 2.
  EXPECT_EQ(d.labels, (std::vector<std::string>{"C:1     ", "C:3     ", "C:2     "}));
  EXPECT_EQ(d.first_column, (std::vector<float>{0.0f, 0.0f, 9.0f}));
  EXPECT_EQ(d.second_column, (std::vector<float>{0.0f, 0.0f, 9.0f}));
}

// 51 cases: a page of 50 rows, then one of 1 row (the case at row position
// 51); Y after it shows page 1 again, N returns to the results screen.
TEST_F(TwoWayResultsTest, TheDataMatrixComesInPagesOfFifty) {
  use_two_way(scattered(51, 3), -1.0f);
  struct Seen {
    int32_t first, rows;
    std::string first_label, bottom;
    float first_value;
  };
  std::vector<Seen> seen;
  keys_backend().on_key_wait = [&](const Console& c) {
    seen.push_back({TwoWayResults.page_first, TwoWayResults.page_rows, label(1, 8),
                    screen_row_text(c, 25, 1, 6), cell(1, 1, MATRIX_PAGE_ROWS)});
  };
  run({letter('d'), KEY_ESC_WORD, KEY_Y_WORD, KEY_ESC_WORD, KEY_Y_WORD, KEY_ESC_WORD, KEY_N_WORD,
       KEY_ESC_WORD});
  ASSERT_EQ(seen.size(), 8u);
  const std::string last_label = padded("C:" + std::to_string(two_way_row_case(51)), 8);
  EXPECT_EQ(seen[1].first, 1);
  EXPECT_EQ(seen[1].rows, 50);
  EXPECT_EQ(seen[2].bottom, "MORE? ");
  EXPECT_EQ(seen[3].first, 51);
  EXPECT_EQ(seen[3].rows, 1);
  EXPECT_EQ(seen[3].first_label, last_label);
  EXPECT_EQ(seen[3].first_value, two_way_ordered_value(51, 1));
  EXPECT_EQ(seen[5].first, 1);
  EXPECT_EQ(seen[5].rows, 50);
  EXPECT_EQ(seen[5].first_label, padded("C:" + std::to_string(two_way_row_case(1)), 8));
  EXPECT_EQ(seen[6].bottom, "MORE? ");
  EXPECT_TRUE(keys_backend().script.empty());
}

// The graph shows 14 rows: with 14 cases nothing scrolls; with 15 Down moves
// the view one row and End shows rows 2 to 15.
TEST_F(TwoWayResultsTest, TheGraphScrollsWhenItHasMoreThanFourteenRows) {
  for (int n : {14, 15}) {
    SCOPED_TRACE(n);
    use_two_way(scattered(n, 4), -1.0f);
    struct Seen {
      std::string first_row, last_row, marks, corner;
    };
    std::vector<Seen> seen;
    keys_backend().on_key_wait = [&](const Console& c) {
      std::string marks;
      for (int row = 13; row <= 18; ++row) marks += screen_row_text(c, row, 1, 1);
      seen.push_back(
          {screen_row_text(c, 11, 3, 8), screen_row_text(c, 24, 3, 8), marks, screen_row_text(c, 25, 17, 1)});
    };
    run({letter('g'), KEY_DOWN_WORD, KEY_END_WORD, KEY_ESC_WORD, KEY_ESC_WORD});
    ASSERT_EQ(seen.size(), 5u);
    auto row_label = [](int position) {
      return padded("C:" + std::to_string(two_way_row_case(position)), 8);
    };
    EXPECT_EQ(seen[1].first_row, row_label(1));
    EXPECT_EQ(seen[1].last_row, row_label(14));
    EXPECT_EQ(seen[1].corner, "\xE2\x94\xB4");  // the rows' frame meets the bottom line
    if (n == 14) {
      EXPECT_EQ(seen[1].marks, "\xE2\x94\x82\xE2\x94\x82\xE2\x94\x82\xE2\x94\x82\xE2\x94\x82\xE2\x94\x82");
      EXPECT_EQ(seen[2].first_row, row_label(1));
      EXPECT_EQ(seen[3].first_row, row_label(1));
    } else {
      EXPECT_EQ(seen[1].marks,
                "HU\xE2\x86\x91\xE2\x86\x93"
                "DE");
      EXPECT_EQ(seen[2].first_row, row_label(2));
      EXPECT_EQ(seen[3].first_row, row_label(2));
      EXPECT_EQ(seen[3].last_row, row_label(15));
    }
  }
}

// The graph of (0,0), (9,9), (0,0) on the screen: names read downwards to row
// 9, the rows' frame ends below its three rows, the legend of six levels from
// 0 in steps of 10/6 (the 32-bit sums 1.6666666, 3.3333333, 5, 6.6666665,
// 8.333333, 10).  Width 2 + 32, the legend from column 2 + 15.
TEST_F(TwoWayResultsTest, TheGraphScreen) {
  use_two_way(NINES, 1.0f);
  open_disk_output();
  std::vector<std::string> screen;
  keys_backend().on_key_wait = [&](const Console& c) { screen.push_back(screen_text(c)); };
  run({letter('g'), KEY_ESC_WORD, KEY_ESC_WORD});
  ASSERT_EQ(screen.size(), 3u);
  const std::string& g = screen[1];
  const std::string rule13 = "─────────────";
  for (const auto& [row, text] : std::vector<std::pair<int, std::string>>{
           {1, "┌" + rule13 + "┬──────────────────┐"},
           {2, "│ TWO-WAY     │   [qex: cluster] │"},
           {7, "│             │                  │"},
           {8, "│           VV│                  │"},
           {9, "│           12│     Legend:      │"},
           {10, "├" + rule13 + "┤                  │"},
           {11, "│ C:1         │ 0.000000         │"},
           {12, "│ C:3         │ to 1.666667: [ ] │"},
           {13, "│ C:2       ██│ 1.666667         │"},
           {14, "├" + rule13 + "┘ to 3.333333: ·   │"},
           {15, "│               3.333333         │"},
           {16, "│               to 5.000000: ░   │"},
           {18, "│               to 6.666667: ▒   │"},
           {20, "│               to 8.333333: ▓   │"},
           {22, "│               to 10.00000: █   │"},
           {25, "└───── <esc>-previous;  p-print ─┘"},
       }) {
    const std::string shown = row_of(g, row);
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), text) << row;
  }
}

// A line of the printed frame, `width` wide: the texts at their columns.
std::string framed(int width, std::initializer_list<std::pair<int, std::string>> texts) {
  std::string line(static_cast<size_t>(width), ' ');
  line.front() = line.back() = '|';
  for (const auto& [column, text] : texts) line.replace(static_cast<size_t>(column - 1), text.size(), text);
  return line;
}

// With the plain print set the levels print as " .o0OD"; three rows are
// printed as twelve, so that the whole legend fits.  The printed width is
// 2 + 32: the legend from column 34 - 16.
TEST_F(TwoWayResultsTest, TheGraphPrintsInThePlainSet) {
  use_two_way(NINES, 1.0f);
  open_disk_output();
  run({letter('g'), letter('p'), KEY_ESC_WORD, KEY_ESC_WORD});
  const std::string rule = "+" + std::string(32, '-') + "+";
  const std::string empty = framed(34, {});
  const std::vector<std::string> lines = lines_of(report());
  size_t at = 0;
  while (at < lines.size() && lines[at] != rule) ++at;
  ASSERT_LE(at + 27, lines.size()) << report();
  const std::vector<std::string> graph(lines.begin() + static_cast<long>(at),
                                       lines.begin() + static_cast<long>(at) + 27);
  EXPECT_EQ(graph, (std::vector<std::string>{
                       rule,
                       framed(34, {{3, "TWO-WAY"}, {19, "[qex: cluster]"}}),
                       "+-JOINING------------------------+",
                       framed(34, {{3, "RESULTS"}}),
                       empty,
                       empty,
                       empty,
                       empty,
                       empty,
                       empty,
                       framed(34, {{13, "VV"}}),
                       framed(34, {{13, "12"}, {21, "Legend:"}}),
                       framed(34, {{13, "--"}}),
                       framed(34, {{3, "C:1"}, {18, "0.000000"}}),
                       framed(34, {{3, "C:3"}, {18, "to 1.666667: [ ]"}}),
                       framed(34, {{3, "C:2       DD"}, {18, "1.666667"}}),
                       framed(34, {{18, "to 3.333333: ."}}),
                       framed(34, {{18, "3.333333"}}),
                       framed(34, {{18, "to 5.000000: o"}}),
                       framed(34, {{18, "5.000000"}}),
                       framed(34, {{18, "to 6.666667: 0"}}),
                       framed(34, {{18, "6.666667"}}),
                       framed(34, {{18, "to 8.333333: O"}}),
                       framed(34, {{18, "8.333333"}}),
                       framed(34, {{18, "to 10.00000: D"}}),
                       empty,
                       rule,
                   }));
}

// With case names the rows go by them: whole in the tables (the label width
// their length + 2), their first 10 characters in the graph.
TEST_F(TwoWayResultsTest, CaseNamesLabelTheRows) {
  test::RawDataSpec spec;
  spec.case_name_length = 16;
  spec.case_names = {"Ashford", "Bramley", "Carston-on-Tyne"};
  use_two_way(NINES, 1.0f, spec);
  std::vector<std::string> labels, graph_rows;
  keys_backend().on_key_wait = [&](const Console& c) {
    labels.push_back(label(1, 20) + label(2, 20) + label(3, 20));
    graph_rows.push_back(screen_row_text(c, 11, 3, 12) + screen_row_text(c, 12, 3, 12) +
                         screen_row_text(c, 13, 3, 12));
  };
  run({letter('c'), KEY_ESC_WORD, letter('g'), KEY_ESC_WORD, KEY_ESC_WORD});
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[1], padded("Ashford", 20) + padded("Bramley", 20) + padded("Carston-on-Tyne", 20));
  // In block order: cases 1, 3, 2.
  EXPECT_EQ(graph_rows[3],
            "Ashford     "
            "Carston-on  "
            "Bramley   ██");
}

// Batch printing: the four items c, v, g and d one after the other without a
// key, the 51 rows of the data matrix as two pages.
TEST_F(TwoWayResultsTest, BatchPrintingPrintsEverythingWithoutAKey) {
  use_two_way(scattered(51, 3), 2.0f);
  open_disk_output();
  ClusterChoice.printing = PRINTING_BATCH;
  run_two_way_joining();
  EXPECT_EQ(Session.analysis_status, STATUS_DONE);
  const std::string r = report();
  const size_t header = r.find("TWO-WAY CLUSTERING RESULTS");
  const size_t cases = r.find("Case No.", header);
  const size_t variables = r.find(" Variable ", cases);
  const size_t graph = r.find("| TWO-WAY", variables);
  const size_t matrix = r.find("Reordered Data Matrix", graph);
  EXPECT_NE(header, std::string::npos);
  EXPECT_NE(cases, std::string::npos);
  EXPECT_NE(variables, std::string::npos);
  EXPECT_NE(graph, std::string::npos);
  ASSERT_NE(matrix, std::string::npos);
  EXPECT_NE(r.find("Reordered Data Matrix", matrix + 1), std::string::npos);
  EXPECT_NE(r.find("\r\n         User defined threshold = 2.000000\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qex
