// The joining results browser: the results screen and menu, the tree view
// with its scrolling and its printout, the batch series, and the distance
// matrix made symmetric on entry.
#include "modules/cluster/joining_results.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "frame/screen_attributes.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_tree.h"
#include "modules/cluster/tree_rows.h"
#include "modules/cluster/work_array.h"
#include "tests/cluster/fake_graph_programs.h"
#include "tests/cluster/joining_results_fixture.h"
#include "tests/support/report_lines.h"

namespace qex {
namespace {

using test::letter;

using test::lines_of;

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class JoiningResultsScreenTest : public test::JoiningResultsTest {
 protected:
  // A dissimilarity matrix of n objects M1, M2, ... whose distances all differ.
  void use_objects(int n) {
    test::MatrixSpec spec;
    spec.matrix.assign(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= n; ++b)
        spec.matrix[static_cast<size_t>(a - 1)][static_cast<size_t>(b - 1)] =
            a == b ? 0.0 : std::abs(a - b) + a * b / 1024.0;
    use_matrix_file(spec);
    ClusterChoice.amalgamation_rule = RULE_COMPLETE;
  }
  // The name in tree row r (its first 8 characters).
  static std::string tree_name(int r) {
    std::array<uint8_t, TREE_ROW_WIDTH> row{};
    get_tree_row(r, row, tree_row_array());
    return std::string(row.begin(), row.begin() + 8);
  }
  // The whole distance matrix as it lies.
  std::vector<float> distances(int n) {
    std::vector<float> d;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) d.push_back(get_real_element(WA_DISTANCES, i, j, n, distance_array()));
    return d;
  }
};

// Four variables over two cases: d(1,2) = 1, d(3,4) = 2, the two pairs meet
// at d(2,3) = 9 with single linkage.  Bars: 1 x 50 / 9 gives 5 columns, 2 x
// 50 / 9 gives 11, a meeting at the largest height and the last row 50.
TEST_F(JoiningResultsScreenTest, TheTreePrintsInTheAsciiFrameSetAfterTheReportHead) {
  test::RawDataSpec spec;
  spec.cases = {{0, 1, 10, 12}, {0, 0, 0, 0}};
  use_data(spec);
  ClusterChoice.distance_measure = MEASURE_EUCLIDEAN;
  ClusterChoice.amalgamation_rule = RULE_SINGLE;
  ClusterChoice.objects = OBJECTS_VARIABLES;
  open_disk_output();
  keys({letter('t'), letter('p'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  const std::string frame_row = "|" + std::string(77, ' ') + "|";
  const std::string rule = "+" + std::string(77, '-') + "+";
  EXPECT_EQ(report(), joined({
                          "",
                          "",
                          "QEX/3:  CLUSTER ANALYSIS                          03-07-91  09:05:02   PAGE   1",
                          "ANNUAL SURVEY 1991" + std::string(61, ' '),
                          "",
                          "",
                          "data file: data.qex   [ 2 cases with 4 variables ]",
                          "Cluster test data",
                          "",
                          "",
                          "                  HIERARCHICAL CLUSTERING (JOINING) RESULTS",
                          "",
                          "     Number of variables:   4",
                          "     Number of cases:     2",
                          "     Joining of variables",
                          "     Missing data were casewise deleted",
                          "     Amalgamation (joining) rule is: Single Linkage",
                          "     Distance metric is: Euclidean distances",
                          "",
                          "",
                          "",
                          rule,
                          "|                            Hierarchical Tree                                |",
                          rule,
                          frame_row,
                          "|                                    (Dlink/Dmax)*100                         |",
                          "|      Variable   1---10---20---30---40---50---60---70---80---90---100        |",
                          frame_row,
                          "|      V1         ----+                                                       |",
                          "|      V2         ----+--------------------------------------------+          |",
                          "|      V3         ----------+                                      |          |",
                          "|      V4         ----------+--------------------------------------+          |",
                          frame_row,
                          rule,
                      }));
}

TEST_F(JoiningResultsScreenTest, TheIbmSetPrintsTheTreeWithItsOwnLines) {
  PrintLayout.print_charset = PRINT_CHARSET_IBM;
  select_print_charset();
  struct Case {
    uint8_t in, out;
  };
  for (const Case& c : {Case{TREE_HORIZONTAL, 0xC4}, Case{TREE_VERTICAL, 0xB3}, Case{TREE_DOWN_LEFT, 0xBF},
                        Case{TREE_UP_HORIZONTAL, 0xC1}, Case{TREE_UP_LEFT, 0xD9},
                        Case{TREE_VERTICAL_LEFT, 0xB4}, Case{0xFA, ' '}, Case{'V', 'V'}})
    EXPECT_EQ(translate_tree_char(c.in), c.out) << int(c.in);
  build_print_frame_lines();
  const auto& top = JoiningResults.frame_lines[PRINT_FRAME_TOP];
  EXPECT_EQ(top.front(), 0xDA);
  EXPECT_EQ(top[1], 0xC4);
  EXPECT_EQ(top.back(), 0xBF);
  EXPECT_EQ(JoiningResults.frame_lines[PRINT_FRAME_EMPTY][40], ' ');
  EXPECT_EQ(JoiningResults.frame_lines[PRINT_FRAME_BOTTOM].back(), 0xD9);
}

TEST_F(JoiningResultsScreenTest, TheResultsScreenAndHeaderNameThePowerParameters) {
  test::RawDataSpec spec;
  spec.cases = {{0, 1, 3}, {2, 0, 1}, {1, 1, 1}};
  use_data(spec);
  ClusterChoice.distance_measure = MEASURE_POWER;
  ClusterChoice.objects = OBJECTS_CASES;
  ClusterSpec.missing_data_mode = MISSING_MEANS;
  set_power_exponents(3, 1);
  open_disk_output();
  watch_screens();
  keys({test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(screens.size(), 1u);
  const std::string& s = screens[0];
  EXPECT_NE(row_of(s, 2).find("Joining Results"), std::string::npos);
  EXPECT_NE(row_of(s, 5).find("Number of variables: 3 "), std::string::npos);
  EXPECT_NE(row_of(s, 6).find("Number of cases: 3 "), std::string::npos);
  EXPECT_NE(row_of(s, 7).find("Joining of cases"), std::string::npos);
  EXPECT_NE(row_of(s, 8).find("Missing data were substituted by means"), std::string::npos);
  EXPECT_NE(row_of(s, 10).find("Distance metric is: Power: SUM(ABS(x-y)**p)**1/r       p: 3    r: 1 "),
            std::string::npos)
      << row_of(s, 10);
  EXPECT_NE(row_of(s, 12).find(" Select output (t, a, g, d, s) or <esc> "), std::string::npos);
  EXPECT_EQ(row_of(s, 23).substr(0, 33), "header of RAW DATA file: data.qex");
  EXPECT_EQ(row_of(s, 24).substr(0, 17), "Cluster test data");
  const std::string printed = report();
  EXPECT_NE(printed.find("\r\n     Missing data were substituted by means\r\n"), std::string::npos);
  EXPECT_NE(printed.find("\r\n     Distance metric is: Power: SUM(ABS(x-y)**p)**1/r         p=3    r=1\r\n"),
            std::string::npos)
      << printed;
}

// Rows shown, the frame's height and the hints: all rows up to 22, the
// scroll keys from 23 on; with the output off no printing is offered, and p
// prints nothing.
TEST_F(JoiningResultsScreenTest, TheTreeViewFitsItsFrameToTheObjects) {
  struct Seen {
    std::string first_name, footer_left, hint59, hint42, printing, home;
  };
  for (int n : {2, 22, 23}) {
    SCOPED_TRACE(n);
    use_objects(n);
    const int footer = std::max(5, std::min(24, n + 2)) + 1;
    std::vector<Seen> seen;
    keys_backend().on_key_wait = [&](const Console& c) {
      seen.push_back({screen_row_text(c, 3, 8, 8), screen_row_text(c, footer, 2, 1),
                      screen_row_text(c, footer, 59, 16), screen_row_text(c, footer, 42, 33),
                      screen_row_text(c, footer, 49, 10), screen_row_text(c, 8, 1, 4)});
    };
    keys({letter('t'), letter('p'), test::KEY_END_WORD, test::KEY_ESC_WORD, test::KEY_ESC_WORD});
    run_joining(66, 0);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].first_name, tree_name(1));
    EXPECT_EQ(seen[1].footer_left, "\xE2\x95\x9A");  // the frame's corner
    if (n <= 22) {
      EXPECT_EQ(seen[1].hint59, " <esc>-previous ");
      EXPECT_NE(seen[1].home, "Home");
      EXPECT_EQ(seen[3].first_name, tree_name(1));
    } else {
      EXPECT_EQ(seen[1].hint42, " <esc>-prev.;  \xE2\x86\x91 \xE2\x86\x93 PgDn PgUp H E ");
      EXPECT_EQ(seen[1].home, "Home");
      EXPECT_EQ(seen[3].first_name, tree_name(2));
    }
    for (const Seen& s : seen) EXPECT_EQ(s.printing.find("Printing"), std::string::npos);
    free_scratch_store();
  }
}

TEST_F(JoiningResultsScreenTest, TheTreeViewScrollsOverThirtyObjects) {
  use_objects(30);
  struct Seen {
    std::string top, bottom;
  };
  std::vector<Seen> seen;
  keys_backend().on_key_wait = [&](const Console& c) {
    seen.push_back({screen_row_text(c, 3, 8, 8), screen_row_text(c, 24, 8, 8)});
  };
  keys({letter('t'), test::KEY_PGDN_WORD, test::KEY_END_WORD, test::KEY_PGUP_WORD, test::KEY_DOWN_WORD,
        test::KEY_DOWN_WORD, test::KEY_UP_WORD, test::KEY_HOME_WORD, test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(seen.size(), 10u);
  // The top row before each key from the first in the tree view: PgDn gives
  // 1 + 21 = 9 at most (30 - 21); End stays there; PgUp back to 1.
  const int tops[] = {1, 9, 9, 1, 2, 3, 2, 1};
  for (int w = 0; w < 8; ++w) {
    EXPECT_EQ(seen[static_cast<size_t>(w + 1)].top, tree_name(tops[w])) << "wait " << w + 1;
    EXPECT_EQ(seen[static_cast<size_t>(w + 1)].bottom, tree_name(tops[w] + 21)) << "wait " << w + 1;
  }
  // Leaving and entering the view again keeps the top row within one call.
  EXPECT_EQ(JoiningResults.tree_top, 1);
}

// 60 rows do not fit a 60-line page: before the page is full the frame is
// closed, and the next page opens it again after the data-file heading.
TEST_F(JoiningResultsScreenTest, ATreeLongerThanThePageGoesOnInAFrameOnTheNextPage) {
  use_objects(60);
  Session.data_file_header.assign("DATA HEADER");
  open_disk_output();
  keys({letter('t'), letter('p'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  const std::string out = report();
  const std::string rule = "+" + std::string(77, '-') + "+";
  const std::string frame_row = "|" + std::string(77, ' ') + "|";
  const std::vector<std::string> lines = lines_of(out);
  std::vector<size_t> breaks;  // lines that start a new page
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find('\f') != std::string::npos) breaks.push_back(i);
  ASSERT_GE(breaks.size(), 2u);  // the tree starts a page, then breaks once
  int tree_rows = 0;
  for (const std::string& l : lines)
    if (l.rfind("|      M", 0) == 0) ++tree_rows;
  EXPECT_EQ(tree_rows, 60);
  // The page the tree breaks on: its last lines close the frame.
  const size_t cut = breaks.back();
  EXPECT_EQ(lines[cut - 1], rule);
  EXPECT_EQ(lines[cut - 2], frame_row);
  EXPECT_EQ(lines[cut - 3].rfind("|      M", 0), 0u);
  // The next page: heading, the data file, one empty line, the frame again.
  size_t top = cut;
  while (top < lines.size() && lines[top] != rule) ++top;
  ASSERT_LT(top + 2, lines.size());
  EXPECT_EQ(lines[top - 1], "");
  EXPECT_EQ(lines[top - 2], "");
  EXPECT_EQ(lines[top - 3], "DATA HEADER");
  EXPECT_EQ(lines[top + 1], frame_row);
  EXPECT_EQ(lines[top + 2].rfind("|      M", 0), 0u);
  for (size_t page = 0; page + 1 < breaks.size(); ++page)
    EXPECT_LE(breaks[page + 1] - breaks[page], 60u) << "page " << page + 1;
  EXPECT_LE(lines.size() - breaks.back(), 60u);
}

// Batch with the output on: the tree printed, the schedule in its blocks of
// 49 steps without a question, the distance matrix of 51 cases printed in segments of
// 2500 / 51 = 49, at most 25 rows: rows 1-25, 26-50 and 51, each in blocks of
// six columns.  No key is read.
TEST_F(JoiningResultsScreenTest, BatchPrintsTheTreeAndTheDistanceSegmentsWithoutTheMenu) {
  test::RawDataSpec spec;
  for (int i = 1; i <= 51; ++i) spec.cases.push_back({static_cast<double>(i), 0.0});
  use_data(spec);
  ClusterChoice.distance_measure = MEASURE_CITY_BLOCK;
  ClusterChoice.objects = OBJECTS_CASES;
  ClusterChoice.printing = PRINTING_BATCH;
  open_disk_output();
  ASSERT_NO_THROW(run_joining(66, 0));
  const std::string out = report();
  EXPECT_EQ(count_of(out, "Hierarchical Tree"), 1u);
  EXPECT_GE(count_of(out, "Amalgamation Schedule"), 2u);
  const std::vector<std::string> lines = lines_of(out);
  std::vector<int> segments;
  for (const std::string& l : lines) {
    const size_t at = l.find("Segment ");
    if (at != std::string::npos) segments.push_back(std::stoi(l.substr(at + 8)));
  }
  std::vector<int> expected;
  for (int m = 1; m <= 3; ++m) expected.insert(expected.end(), 9, m);  // 51 columns: 9 blocks each
  EXPECT_EQ(segments, expected);
  // Every row of the matrix prints once in each block of columns.
  for (int k = 1; k <= 51; ++k) {
    const std::string label = "| " + test::text_field("C:" + std::to_string(k), 8) + " |";
    int rows = 0;
    for (const std::string& l : lines)
      if (l.rfind(label, 0) == 0) ++rows;
    EXPECT_EQ(rows, 9) << k;
  }
  // The last block: the last row against the last three columns, |51 - q|.
  const std::string blank(79, ' ');
  const std::string tail = joined({
      blank,
      "+----------+----------------------------------------+",
      "| qex/3:   | City-block (Manhattan) distances       |",
      "| cluster  | Segment 3                              |",
      "| analysis |                                        |",
      "+----------+----------+----------+----------+-------+",
      "| crossprd |          |          |          |",
      "| Case No. | C:49     | C:50     | C:51     |",
      "+----------+----------+----------+----------+",
      "| C:51     | 2.000000 | 1.000000 |  .000000 |",
      "+----------+----------+----------+----------+",
      blank,
  });
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(JoiningResultsScreenTest, TheMenuTakesHotLettersAndTheCursor) {
  use_objects(4);
  struct Seen {
    uint8_t first_item, second_item;
    std::string file_line, last_row;
  };
  std::vector<Seen> seen;
  keys_backend().on_key_wait = [&](const Console& c) {
    seen.push_back({c.cells.attr_at(16, 6), c.cells.attr_at(17, 6), screen_row_text(c, 23, 1, 20),
                    screen_row_text(c, 25)});
  };
  // x chooses nothing; Down and Enter the schedule, Esc leaves it; g draws
  // its graph (handed to a fake of the graph programs).
  test::FakeGraphPrograms graph_programs;
  keys({letter('x'), test::KEY_DOWN_WORD, test::KEY_ENTER_WORD, test::KEY_ESC_WORD, letter('g'),
        test::KEY_ESC_WORD});
  EXPECT_NO_THROW(run_joining(66, 0));
  ASSERT_EQ(seen.size(), 6u);
  const uint8_t highlight = ScreenAttributes.roles[ROLE_HIGHLIGHT];
  EXPECT_EQ(seen[0].first_item, highlight);
  EXPECT_EQ(seen[1].first_item, highlight);  // after x
  EXPECT_EQ(seen[1].file_line, "header of MATRIX   f");
  EXPECT_EQ(seen[2].second_item, highlight);  // after Down
  EXPECT_NE(seen[2].first_item, highlight);
  EXPECT_EQ(seen[2].file_line, std::string(20, ' '));
  EXPECT_EQ(test::FakeGraphPrograms::graphs, 1);
  EXPECT_EQ(keys_backend().beeps, 0);
}

TEST_F(JoiningResultsScreenTest, TheDistancesAreSymmetricAfterEntryInMemoryAndInTheStore) {
  use_objects(12);
  keys({test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(ArrayStoreControl.in_memory, 1);
  const std::vector<float> in_memory = distances(12);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j < i; ++j) {
      const float d = in_memory[static_cast<size_t>((i - 1) * 12 + j - 1)];
      EXPECT_EQ(d, static_cast<float>(i - j + i * j / 1024.0));
      EXPECT_EQ(in_memory[static_cast<size_t>((j - 1) * 12 + i - 1)], d);
    }
  free_scratch_store();

  leave_free_paragraphs(12);
  ArrayStoreControl.forced_limit = 1;
  use_objects(12);
  keys({test::KEY_ESC_WORD});
  run_joining(66, 0);
  EXPECT_EQ(ArrayStoreControl.in_memory, 0);
  EXPECT_EQ(ArrayStoreControl.access_fault, 0);
  EXPECT_EQ(distances(12), in_memory);
}

}  // namespace
}  // namespace qex
