// The tables of the joining results in the viewer: the distance matrix as
// one table or in segments, with the objects' names or case labels, and the
// means and standard deviations of the objects.
#include "modules/cluster/joining_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/joining_engine.h"
#include "modules/cluster/joining_results.h"
#include "platform/bytes.h"
#include "services/results_sheet.h"
#include "tests/cluster/joining_results_fixture.h"

namespace qex {
namespace {

using test::letter;

// Entries are packed end to end without separators, and i counts from 1, so i = 2 with length 8
// reads bytes 8 to 15. The padding stays in the result, so expected texts must be padded to the
// same length. i * length must lie within the table.
std::string entry(std::span<const uint8_t> table, int i, int length) {
  return std::string(reinterpret_cast<const char*>(table.data()) + (i - 1) * length,
                     static_cast<size_t>(length));
}

// The results area and the row-label heading texts as they were while the
// program waited for a key.
struct Snapshot {
  // Held by value, since every table of a run is built in the one global buffer and a later table
  // or segment replaces the earlier one.
  ClusterResultsBufferRecord tables;
  std::array<FixedText<64>, 3> type_texts;

  // Values are 4-byte floats stored column by column, with r and c counted from 1. rows is the
  // number of rows the table is laid out for, not the number filled: cell(1, 51, 25) starts at
  // byte (50 * 25 + 0) * 4 = 5000. A wrong rows reads another cell without any error.
  float cell(int r, int c, int rows) const {
    return get_f32(tables.values.data(), static_cast<size_t>(((c - 1) * rows + r - 1) * 4));
  }
  // The missing-value pattern 0xFFFFFFFF is a NaN as a float and compares unequal even to itself,
  // so it has to be checked by its bits.
  uint32_t cell_bits(int r, int c, int rows) const {
    return get_u32(tables.values.data(), static_cast<size_t>(((c - 1) * rows + r - 1) * 4));
  }
  std::string title(int line) const { return entry(tables.titles, line, SHEET_TITLE_LENGTH); }
  // A column heading is two lines of 8 characters kept in separate tables; a line other than 1
  // reads the lower one.
  std::string heading(int line, int i) const {
    return entry(line == 1 ? tables.headings1 : tables.headings2, i, 8);
  }
  // length must be the label width the table was built with, because it also sets where label i
  // begins: 8 for short labels, 20 in the test with 20-character case names.
  std::string label(int i, int length = 8) const { return entry(tables.row_labels, i, length); }
};

// Records the state at each wait for a key, so a test scripts its keys first, runs the joining to
// its end and then looks back at the tables by wait number.
class JoiningTablesTest : public test::JoiningResultsTest {
 protected:
  void SetUp() override {
    test::JoiningResultsTest::SetUp();
    // The lists filled here grow together, so one index means the same wait in each of them. Wait
    // 0 is the results menu, before the first scripted key takes effect.
    keys_backend().on_key_wait = [this](const Console& c) {
      snaps.push_back(std::make_unique<Snapshot>(Snapshot{ClusterResultsBuffer, Session.matrix_type_texts}));
      // 13 columns hold exactly the question "MORE?  (y/n) " with its closing blank.
      last_rows.push_back(screen_row_text(c, 25, 1, 13));
      rows24.push_back(screen_row_text(c, 24, 1, 64));
      screens.push_back(screen_text(c));
    };
  }
  void join_cases(const test::RawDataSpec& spec) {
    use_data(spec);
    ClusterChoice.distance_measure = MEASURE_CITY_BLOCK;
    ClusterChoice.objects = OBJECTS_CASES;
  }
  // The wait at which a table was shown (the first key after the menu's).
  const Snapshot& at(size_t wait) const { return *snaps.at(wait); }
  // Each snapshot has its own allocation, so a reference from at() stays valid when the vector
  // grows, but not after clear().
  std::vector<std::unique_ptr<Snapshot>> snaps;
  std::vector<std::string> last_rows, rows24;
};

TEST_F(JoiningTablesTest, UpToFiftyObjectsTheMatrixIsOneTableWithBothTriangles) {
  test::RawDataSpec spec;
  // The second case is all zeros, so the Euclidean distance of two variables is the plain
  // difference in the first case: V1 to V3 is 10, V3 to V4 is 2.
  spec.cases = {{0, 1, 10, 12}, {0, 0, 0, 0}};
  use_data(spec);
  ClusterChoice.distance_measure = MEASURE_EUCLIDEAN;
  ClusterChoice.objects = OBJECTS_VARIABLES;
  // Three keys give three waits: the menu takes 'd', the table takes Esc, and the menu shown again
  // takes the last Esc.
  keys({letter('d'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(snaps.size(), 3u);
  const Snapshot& t = at(1);
  // The zeros on the diagonal are not compared; the table holds JOINING_ZERO_DISTANCE there.
  const float d[4][4] = {{0, 1, 10, 12}, {1, 0, 9, 11}, {10, 9, 0, 2}, {12, 11, 2, 0}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      EXPECT_EQ(t.cell(i, j, DISTANCE_TABLE_OBJECTS), i == j ? JOINING_ZERO_DISTANCE : d[i - 1][j - 1])
          << i << "," << j;
  for (int i = 1; i <= 4; ++i) {
    // Names that fit in 8 characters go on the lower heading line and leave the upper one blank.
    EXPECT_EQ(t.heading(1, i), std::string(8, ' '));
    EXPECT_EQ(t.heading(2, i), test::text_field("V" + std::to_string(i), 8));
    EXPECT_EQ(t.label(i), test::text_field("V" + std::to_string(i), 8));
  }
  EXPECT_EQ(t.title(1), test::text_field("Euclidean distances", SHEET_TITLE_LENGTH));
  EXPECT_EQ(t.title(2), std::string(SHEET_TITLE_LENGTH, ' '));
  EXPECT_EQ(t.type_texts[2].trimmed(), "Variable");
  EXPECT_TRUE(t.type_texts[0].blank());
  // The viewer shows the table; Esc there leads back to the whole results screen.
  EXPECT_NE(screens[1].find("Euclidean distances"), std::string::npos);
  EXPECT_NE(screens[1].find(" 10.0000"), std::string::npos) << screens[1];
  EXPECT_NE(screens[2].find("Joining Results"), std::string::npos);
}

TEST_F(JoiningTablesTest, CaseNamesHeadTheColumnsInTwoHalvesAndLabelTheRowsInFull) {
  test::RawDataSpec spec;
  spec.cases = {{1, 2}, {4, 4}, {9, 1}};
  spec.case_name_length = 20;
  spec.case_names = {"Townsville North 01X", "Springfield Heights", "Ely"};
  join_cases(spec);
  keys({letter('d'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(snaps.size(), 3u);
  const Snapshot& t = at(1);
  // The two heading lines show the first 16 characters of a name, so the final " 01X" appears only
  // in the row label.
  EXPECT_EQ(t.heading(1, 1), "Townsvil");
  EXPECT_EQ(t.heading(2, 1), "le North");
  EXPECT_EQ(t.heading(1, 2), "Springfi");
  EXPECT_EQ(t.heading(2, 2), "eld Heig");
  EXPECT_EQ(t.heading(2, 3), std::string(8, ' '));
  EXPECT_EQ(t.label(1, 20), "Townsville North 01X");
  EXPECT_EQ(t.label(3, 20), test::text_field("Ely", 20));
  EXPECT_EQ(t.type_texts[2].trimmed(), "Case No.");
  // City-block distance of cases 3 and 1: |9 - 1| + |1 - 2| = 9.
  EXPECT_EQ(t.cell(3, 1, DISTANCE_TABLE_OBJECTS), 8 + 1.0f);
  EXPECT_NE(screens[1].find("Townsville North 01X"), std::string::npos);
}

TEST_F(JoiningTablesTest, WithoutCaseNamesObjectsGoByTheirCaseNumbers) {
  // Case 2 is deleted: object 16 is case 17.
  test::RawDataSpec spec;
  for (int c = 1; c <= 20; ++c) spec.cases.push_back({c * 1.0, c * 0.5});
  // One missing value drops the whole case, leaving 19 objects; from object 2 on, the case number
  // is the object number plus 1.
  spec.cases[1][0] = -9999;
  join_cases(spec);
  keys({letter('d'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(at(1).heading(2, 16), "C:17    ");
  EXPECT_EQ(at(1).label(16), "C:17    ");
  EXPECT_EQ(at(1).label(2), "C:3     ");
  EXPECT_EQ(object_label(1), "C:1     ");
}

TEST_F(JoiningTablesTest, SegmentRowsFollowTheObjectCount) {
  // The expected values fit 2500 / n rounded down, with a ceiling of 25: 2500 / 101 gives 24, 2500
  // / 300 gives 8, and 51 objects stop at the ceiling.
  for (auto [n, rows] : std::vector<std::pair<int, int>>{{51, 25}, {100, 25}, {101, 24}, {300, 8}})
    EXPECT_EQ(distance_segment_rows(n), rows) << n;
}

// 51 objects: segments of 25, 25 and 1 rows; Y after the third shows the
// first again, N goes back to the results screen.
TEST_F(JoiningTablesTest, SegmentsFollowEachOtherAndComeRoundAgain) {
  test::RawDataSpec spec;
  // The second variable is constant, so the distance between cases i and j is simply |i - j|.
  for (int c = 1; c <= 51; ++c) spec.cases.push_back({c * 1.0, 0.0});
  join_cases(spec);
  // Esc closes a segment and the next key answers the question that follows. Enter after the
  // second segment counts as yes, since the third one comes up.
  keys({letter('d'), test::KEY_ESC_WORD, letter('y'), test::KEY_ESC_WORD, test::KEY_ENTER_WORD,
        test::KEY_ESC_WORD, letter('y'), test::KEY_ESC_WORD, letter('n'), test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(snaps.size(), 10u);
  const char* segment_titles[] = {"Segment 1", "Segment 2", "Segment 3", "Segment 1"};
  const char* first_rows[] = {"C:1     ", "C:26    ", "C:51    ", "C:1     "};
  for (size_t s = 0; s < 4; ++s) {
    // Segments are on screen at waits 1, 3, 5 and 7, and the question after each at the following
    // even wait.
    const Snapshot& sheet = at(1 + 2 * s);
    EXPECT_EQ(sheet.title(1), test::text_field("City-block (Manhattan) distances", SHEET_TITLE_LENGTH));
    EXPECT_EQ(sheet.title(2), test::text_field(segment_titles[s], SHEET_TITLE_LENGTH)) << s;
    EXPECT_EQ(sheet.label(1), first_rows[s]) << s;
    EXPECT_EQ(last_rows[2 + 2 * s], "MORE?  (y/n) ") << s;
  }
  // The second segment had C:27 in this row, so a blank label shows that nothing is carried over
  // from it.
  EXPECT_EQ(at(5).label(2), std::string(8, ' '));  // the third segment has one row
  // Row 51 against column 1 and against itself; row 26 against column 51.
  EXPECT_EQ(at(5).cell(1, 1, 25), 50.0f);
  EXPECT_EQ(at(5).cell(1, 51, 25), JOINING_ZERO_DISTANCE);
  // Row 1 of the second segment is object 26, and |26 - 51| = 25. The layout stays at 25 rows in
  // every segment, even the third with its single row.
  EXPECT_EQ(at(3).cell(1, 51, 25), 25.0f);
  EXPECT_NE(screens[9].find("Joining Results"), std::string::npos);
}

// n = 4 values per object; the stored deviations divide by n, the table by
// n - 1: 1.5 x sqrt(4 / 3) = sqrt(3) for 0, 0, 3, 3, and sqrt(5 / 4) x sqrt(4
// / 3) = sqrt(5 / 3) for 1, 2, 3, 4.
TEST_F(JoiningTablesTest, StandardDeviationsAreShownWithTheDivisorNMinusOne) {
  test::RawDataSpec spec;
  // Each inner list is a case, so V1 is 0, 0, 3, 3 with mean 1.5 and V2 is 1, 2, 3, 4 with mean
  // 2.5.
  spec.cases = {{0, 1}, {0, 2}, {3, 3}, {3, 4}};
  use_data(spec);
  ClusterChoice.objects = OBJECTS_VARIABLES;
  keys({letter('c'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(snaps.size(), 3u);
  const Snapshot& t = at(1);
  EXPECT_EQ(t.cell(1, 1, STATISTICS_ROWS), 1.5f);
  EXPECT_FLOAT_EQ(t.cell(1, 2, STATISTICS_ROWS), 1.7320508f);
  EXPECT_EQ(t.cell(2, 1, STATISTICS_ROWS), 2.5f);
  EXPECT_FLOAT_EQ(t.cell(2, 2, STATISTICS_ROWS), static_cast<float>(std::sqrt(5.0 / 3.0)));
  EXPECT_EQ(t.heading(2, 1), "  mean  ");
  EXPECT_EQ(t.heading(2, 2), "st. dev.");
  EXPECT_EQ(t.heading(1, 1), std::string(8, ' '));
  EXPECT_EQ(t.label(2), "V2      ");
  EXPECT_EQ(t.title(1), test::text_field("Means and Standard Deviations", SHEET_TITLE_LENGTH));
  EXPECT_EQ(t.type_texts[2].trimmed(), "Variable");
  EXPECT_NE(screens[2].find("Joining Results"), std::string::npos);
}

TEST_F(JoiningTablesTest, StatisticsOfADissimilarityMatrixAreRefusedThoseOfCorrelationsShown) {
  test::MatrixSpec spec;
  spec.matrix = {{0, 2, 3}, {2, 0, 4}, {3, 4, 0}};
  use_matrix_file(spec);
  keys({letter('c'), test::KEY_ESC_WORD});
  run_joining(66, 0);
  // A refusal opens no table: the second wait already has the message on row 24, and one Esc ends
  // the run.
  ASSERT_EQ(rows24.size(), 2u);
  EXPECT_EQ(rows24[1], "Descriptive Stats not available; input was dissimilarity matrix ");
  EXPECT_EQ(keys_backend().beeps, 1);
  free_scratch_store();

  // Correlations of 20 cases: the deviations are the matrix's diagonal.
  test::MatrixSpec cor;
  cor.type = MATRIX_CORRELATION;
  cor.matrix = {{2.0, 0.8, 0.1}, {0.8, 1.5, 0.3}, {0.1, 0.3, 4.0}};
  cor.means = {10.0, 20.0, 30.0};
  use_matrix_file(cor);
  // Makes at(1) count from the coming run. rows24 and last_rows are not cleared, so their indexes
  // no longer match those of snaps.
  snaps.clear();
  keys({letter('c'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(at(1).cell(3, 1, STATISTICS_ROWS), 30.0f);
  // The diagonal is taken as a deviation, not a variance: 4.0 is rescaled from divisor 20 to 19
  // and shows as about 4.104.
  EXPECT_FLOAT_EQ(at(1).cell(3, 2, STATISTICS_ROWS), static_cast<float>(4.0 * std::sqrt(20.0 / 19.0)));
  free_scratch_store();

  // With one case there is no deviation to correct: the cell is missing.
  cor.cases = 1;
  use_matrix_file(cor);
  snaps.clear();
  keys({letter('c'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(snaps.size(), 3u);
  // With one case n - 1 is 0, so the correction would divide by zero; the mean beside it needs no
  // correction and is still shown.
  EXPECT_EQ(at(1).cell_bits(1, 2, STATISTICS_ROWS), 0xFFFFFFFFu);
  EXPECT_EQ(at(1).cell(1, 1, STATISTICS_ROWS), 10.0f);
}

}  // namespace
}  // namespace qex
