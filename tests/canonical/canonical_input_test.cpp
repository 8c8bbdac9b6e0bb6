// The canonical module's input side on the headless console: the start
// panel with the sample roots.qex, the data pass against R
// (tests/reference/canonical_roots.txt), the not-enough-cases stop, the
// matrix-file proposal and the model's list lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/canonical/canonical_analysis.h"
#include "modules/canonical/canonical_data.h"
#include "modules/canonical/canonical_model.h"
#include "modules/canonical/canonical_panel.h"
#include "modules/canonical/canonical_plots.h"
#include "modules/canonical/canonical_scores_save.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/reliability/packed_matrix.h"
#include "modules/reliability/reliability_spec.h"
#include "services/graph_records.h"
#include "services/show_graph.h"
#include "tests/reliability/module_fixture.h"
#include "tests/services/graph_fixture.h"

namespace qex {
namespace {

class CanonicalInputTest : public test::ReliabilityModuleTest {
 protected:
  void SetUp() override {
    test::ReliabilityModuleTest::SetUp();
    reset_canonical_records();
    ASSERT_EQ(init_canonical_panel(), 0);
    std::filesystem::copy_file(std::filesystem::path(QEX_BINARY_DIR) / "samples" / "roots.qex",
                               path("roots.qex"));
  }
  void name_file(const std::string& name) {
    Session.input_file_name.assign(name);
    Session.input_file_state = INPUT_NAMED;
  }
};

// The reference: "cases N", "means ...", "sd_n_minus_1 ...", "cor i ...".
struct RootsReference {
  double cases = 0;
  std::vector<double> means, sds;
  std::vector<std::vector<double>> cor;
};

RootsReference read_reference() {
  std::ifstream in(std::string(QEX_SOURCE_DIR) + "/tests/reference/canonical_roots.txt");
  RootsReference r;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    std::vector<double> v;
    if (key == "cor") {
      int i = 0;
      s >> i;
    }
    for (double x; s >> x;) v.push_back(x);
    if (key == "cases") r.cases = v.at(0);
    if (key == "means") r.means = v;
    if (key == "sd_n_minus_1") r.sds = v;
    if (key == "cor") r.cor.push_back(v);
  }
  return r;
}

TEST_F(CanonicalInputTest, TheDataPassOfTheSampleMatchesR) {
  const RootsReference ref = read_reference();
  ASSERT_EQ(ref.cor.size(), 5u);
  name_file("roots.qex");
  keys("v1-5\r\r");
  ASSERT_EQ(show_canonical_panel(), 0);
  ASSERT_EQ(CanonicalSpec.selected_count, 5);
  EXPECT_EQ(CanonicalSpec.file_cases, 40);
  float substituted = 0.0f;
  ASSERT_EQ(prepare_correlation_pass(substituted), 0);
  EXPECT_EQ(CanonicalSpec.cases_read, 40);
  EXPECT_EQ(CanonicalSpec.valid_cases, static_cast<int64_t>(ref.cases));
  EXPECT_EQ(CanonicalSpec.distinct_valid_cases, ref.cases);
  const double n = ref.cases;
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(CanonicalData.means[static_cast<size_t>(i)], ref.means[static_cast<size_t>(i - 1)], 1e-9);
    // The stored deviations have the divisor N.
    const double s = CanonicalData.deviations[static_cast<size_t>(i)];
    EXPECT_NEAR(s * std::sqrt(n / (n - 1.0)), ref.sds[static_cast<size_t>(i - 1)], 1e-9);
    for (int j = 1; j <= i; ++j)
      EXPECT_NEAR(CanonicalData.matrix[static_cast<size_t>(packed_position(i, j))],
                  ref.cor[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)], 1e-10)
          << i << "," << j;
  }
}

// Mean substitution: the case missing on SPELL is kept with SPELL's mean over
// the other 39 cases (the complete cases of the reference, as that case
// misses nothing else), and counted as substituted.
TEST_F(CanonicalInputTest, MeanSubstitutionKeepsTheCaseAndCountsIt) {
  const RootsReference ref = read_reference();
  name_file("roots.qex");
  keys("dv1-5\r\r");
  ASSERT_EQ(show_canonical_panel(), 0);
  ASSERT_EQ(CanonicalSpec.missing_data, MISSING_MEANS);
  float substituted = 0.0f;
  ASSERT_EQ(prepare_correlation_pass(substituted), 0);
  EXPECT_EQ(CanonicalSpec.valid_cases, 40);
  EXPECT_EQ(substituted, 1.0f);
  EXPECT_EQ(CanonicalSpec.substituted_cases, 1.0f);
  // A value equal to the mean leaves the mean where it was.
  EXPECT_NEAR(CanonicalData.means[3], ref.means[2], 1e-9);
}

// Every entry to the panel leaves the data file named only; the panel opens
// it again, so a second list needs no new F1.
TEST_F(CanonicalInputTest, TheDataFileIsOpenedAgainOnEveryEntry) {
  name_file("roots.qex");
  keys("v1-5\r\r");
  ASSERT_EQ(show_canonical_panel(), 0);
  keys("v1-3\r\r");
  ASSERT_EQ(show_canonical_panel(), 0);
  EXPECT_EQ(CanonicalSpec.selected_count, 3);
  EXPECT_FALSE(shown("First define input file."));
}

TEST_F(CanonicalInputTest, AListOfTwoIsRefusedAndNoFileIsRefusedToo) {
  keys("v");
  keys(test::KEY_ESC);  // the refusal's key
  keys(test::KEY_ESC);
  EXPECT_EQ(show_canonical_panel(), 1);
  EXPECT_TRUE(shown(" First define input file."));
  shots_.clear();
  name_file("roots.qex");
  keys("v1 2\r \x1B");
  keys(test::KEY_ESC);
  EXPECT_EQ(show_canonical_panel(), 1);
  EXPECT_TRUE(shown(" Select at least 3 variables."));
  EXPECT_EQ(CanonicalSpec.selected_count, 0);
}

// Two valid cases leave no degrees of freedom for the tests of the roots: the
// pass stops with the not-enough-cases message.
TEST_F(CanonicalInputTest, AtMostTwoValidCasesStopThePass) {
  write_file("two.csv", "A,B,C\n1,2,3\n2,1,5\n3,,4\n");
  ASSERT_EQ(test::run_mkdata("raw two.csv two.qex"), 0) << read_file("mkdata.err");
  name_file("two.qex");
  keys("v1-3\r\r");
  ASSERT_EQ(show_canonical_panel(), 0);
  keys(" ");
  EXPECT_EQ(read_canonical_data(), 1);
  EXPECT_EQ(CanonicalSpec.valid_cases, 2);
  EXPECT_TRUE(shown("NOT ENOUGH VALID CASES (2)"));
}

// The saved scores of the sample, read back from the file's dump: one record
// per complete case, the listed variable first; the first pair of canonical
// variables correlates as R's first canonical correlation, and each has
// variance 1 (divisor N).
TEST_F(CanonicalInputTest, SavedScoresCorrelateAsTheFirstRoot) {
  std::ifstream ref_in(std::string(QEX_SOURCE_DIR) + "/tests/reference/canonical_roots.txt");
  double first_root = 0.0;
  for (std::string line; std::getline(ref_in, line);)
    if (line.rfind("canonical_r", 0) == 0) first_root = std::stod(line.substr(12));
  ASSERT_GT(first_root, 0.8);
  name_file("roots.qex");
  keys("v1-5\r\r");
  ASSERT_EQ(show_canonical_panel(), 0);
  float substituted = 0.0f;
  ASSERT_EQ(prepare_correlation_pass(substituted), 0);
  CanonicalModel.left_count = 3;
  CanonicalModel.right_count = 2;
  for (int16_t i = 0; i < 5; ++i) (i < 3 ? CanonicalModel.left[i] : CanonicalModel.right[i - 3]) = i + 1;
  int16_t status = -1;
  ASSERT_EQ(run_canonical_analysis(status), 0);
  ASSERT_EQ(status, ANALYSIS_OK);
  // The name, the header as proposed, the list, the key after the note.
  keys("scores.qex\r\r3 1\r ");
  ASSERT_EQ(save_canonical_scores(1, 3, 2), 0);
  EXPECT_TRUE(shown("Predicted/residual scores saved in file: scores.qex"));
  ASSERT_EQ(test::run_mkdata("dump scores.qex", "dump.txt"), 0);
  const std::string dump = read_file("dump.txt");
  EXPECT_NE(dump.find("cases 39"), std::string::npos);
  EXPECT_NE(dump.find("\"  l_fac1\""), std::string::npos);
  EXPECT_NE(dump.find("\"  r_fac2\""), std::string::npos);
  std::vector<std::vector<double>> rows;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  case ", 0) != 0) continue;
    std::istringstream f(line.substr(line.find(' ', line.find('@')) + 1));
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    rows.push_back(v);
  }
  ASSERT_EQ(rows.size(), 39u);
  // The listed variables in ascending order: READ and SPELL of case 1.
  EXPECT_DOUBLE_EQ(rows[0][0], 47.3);
  EXPECT_DOUBLE_EQ(rows[0][1], 30.6);
  double sl = 0, sr = 0, sll = 0, srr = 0, slr = 0;
  for (const auto& v : rows) {
    ASSERT_EQ(v.size(), 6u);
    sl += v[2];
    sr += v[4];
    sll += v[2] * v[2];
    srr += v[4] * v[4];
    slr += v[2] * v[4];
  }
  const double n = 39.0;
  EXPECT_NEAR(sl / n, 0.0, 1e-9);
  EXPECT_NEAR(sr / n, 0.0, 1e-9);
  EXPECT_NEAR(sll / n, 1.0, 1e-9);
  EXPECT_NEAR(srr / n, 1.0, 1e-9);
  EXPECT_NEAR(std::abs(slr / n) / std::sqrt((sll / n) * (srr / n)), first_root, 1e-9);
}

// The roots of the sample analysed, the set sizes 3 and 2 (the left set is
// the larger); the first canonical correlation of R.
class CanonicalPlotsTest : public CanonicalInputTest {
 protected:
  void SetUp() override {
    CanonicalInputTest::SetUp();
    ASSERT_EQ(init_module_work_array(canonical_work_bytes()), 0);
    set_graph_launch_function(&test::GraphHandOffs::launch);
    test::GraphHandOffs::count = 0;
    set_graph_data_area(ModuleFrame.work_linear);
    ASSERT_TRUE(init_graph_records());
    std::ifstream ref_in(std::string(QEX_SOURCE_DIR) + "/tests/reference/canonical_roots.txt");
    for (std::string line; std::getline(ref_in, line);)
      if (line.rfind("canonical_r", 0) == 0) {
        std::istringstream f(line.substr(12));
        f >> root_1 >> root_2;
      }
    name_file("roots.qex");
    keys("v1-5\r\r");
    ASSERT_EQ(show_canonical_panel(), 0);
    float substituted = 0.0f;
    ASSERT_EQ(prepare_correlation_pass(substituted), 0);
    CanonicalModel.left_count = 3;
    CanonicalModel.right_count = 2;
    for (int16_t i = 0; i < 5; ++i) (i < 3 ? CanonicalModel.left[i] : CanonicalModel.right[i - 3]) = i + 1;
    int16_t status = -1;
    ASSERT_EQ(run_canonical_analysis(status), 0);
  }
  void TearDown() override {
    set_graph_launch_function(nullptr);
    CanonicalInputTest::TearDown();
  }
  double root_1 = 0, root_2 = 0;
};

TEST_F(CanonicalPlotsTest, TheRootPlotShowsTheCorrelationsByNumber) {
  plot_roots_of_model(PLOT_CORRELATIONS);
  EXPECT_EQ(test::GraphHandOffs::count, 1);
  const SeriesPointBlock p = point_block_at(canonical_point_area(), 10);
  EXPECT_EQ(p.count(), 2);
  EXPECT_FLOAT_EQ(p.x(2), 2.0f);
  EXPECT_NEAR(p.y(1), root_1, 1e-6);
  EXPECT_NEAR(p.y(2), root_2, 1e-6);
  EXPECT_EQ(std::string(graph_title_slot(1).text()).rfind("Plot of Canonical Correlations", 0), 0u);
}

// One point per complete case; the points of the first pair of canonical
// variables correlate as the first root.  Esc at the left root ends.
TEST_F(CanonicalPlotsTest, TheScatterplotOfTheFirstPair) {
  keys("1\r1\r");
  keys(test::KEY_ESC);
  plot_variables_of_model();
  EXPECT_EQ(test::GraphHandOffs::count, 1);
  const SeriesPointBlock p = point_block_at(canonical_point_area(), MAX_PLOTTED_CASES);
  ASSERT_EQ(p.count(), 39);
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int i = 1; i <= 39; ++i) {
    const double x = p.x(i), y = p.y(i);
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  const double n = 39, cxy = sxy / n - sx * sy / n / n;
  const double r = cxy / std::sqrt((sxx / n - sx * sx / n / n) * (syy / n - sy * sy / n / n));
  // The points are single precision.
  EXPECT_NEAR(std::abs(r), root_1, 1e-6);
  EXPECT_TRUE(shown("Plot can. variable "));
  EXPECT_TRUE(shown("from left against can. variable "));
  EXPECT_TRUE(shown("from right set"));
}

TEST_F(CanonicalPlotsTest, ARootOutsideTheRangeIsAskedAgain) {
  keys("3\r");
  keys(test::KEY_ESC);
  plot_variables_of_model();
  EXPECT_TRUE(shown("min=1, max= 2"));
  EXPECT_EQ(test::GraphHandOffs::count, 0);
}

// With 51 variables the model menu's correlations come in three segments,
// then the first again.
TEST_F(CanonicalInputTest, FiftyOneVariablesAreReviewedInSegments) {
  CanonicalSpec.selected_count = 51;
  CanonicalSpec.valid_cases = 10;
  for (int i = 1; i <= 51; ++i) {
    CanonicalData.variables[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    CanonicalData.names[static_cast<size_t>(i)].assign("X" + std::to_string(i));
    CanonicalData.matrix[static_cast<size_t>(packed_position(i, i))] = 1.0;
  }
  keys("r");
  for (const char* more : {"y", "y", "y", "n"}) {
    keys(test::KEY_ESC);
    keys(more);
  }
  keys(test::KEY_ESC);
  EXPECT_EQ(define_canonical_model(), 1);
  int first = 0, second = 0, third = 0;
  for (const test::RelShot& shot : shots_) {
    first += shot.holds("Segment 1 Correlations");
    second += shot.holds("Segment 2 Correlations");
    third += shot.holds("Segment 3 Correlations");
  }
  EXPECT_GE(first, 2);
  EXPECT_GE(second, 1);
  EXPECT_GE(third, 1);
  EXPECT_TRUE(shown("MORE? "));
}

// The rows of the model menu without an item draw nothing: the window's rule
// on row 14 runs through under the menu's column.
TEST_F(CanonicalInputTest, TheModelMenuLeavesTheWindowsRuleWhole) {
  CanonicalSpec.selected_count = 5;
  CanonicalSpec.valid_cases = 10;
  keys(test::KEY_ESC);
  EXPECT_EQ(define_canonical_model(), 1);
  ASSERT_FALSE(shots_.empty());
  EXPECT_EQ(shots_.front().rows[13].substr(1, 20), std::string(20, '\xC4')) << shots_.front().rows[13];
}

TEST(CanonicalProposal, TheMarkerGoesIntoTheExtension) {
  const struct {
    const char* data;
    bool named;
    const char* previous;
    const char* proposed;
  } cases[] = {
      {"roots.qex", true, "", "roots.m"},
      {"abc", true, "", "abc.m"},        // no extension: one is added
      {"a.q", true, "", "a.m"},          // short names stay within the name
      {"dir.x/data", true, "", "dir.x/data.m"},  // a dot of a folder is no extension
      {"roots.qex", false, "old.qex", "old.qex"},
      {"roots.qex", false, "noname", ""},
      {"abcdefghijklmnopqrstuvwxyz0123456789.qex", true, "", "abcdefghijklmnopqrstuvwxyz0123456789.m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(propose_matrix_name(c.data, c.named, c.previous), c.proposed);
  }
}

TEST(CanonicalLists, LinesAndTheMappingBackFromPositions) {
  reset_canonical_records();
  CanonicalSpec.selected_count = 20;
  for (int i = 1; i <= 20; ++i) {
    CanonicalData.variables[static_cast<size_t>(i)] = static_cast<int16_t>(i + 100);
    CanonicalData.names[static_cast<size_t>(i)].assign("V" + std::to_string(i + 100));
  }
  std::vector<int16_t> list(50, 0);
  EXPECT_EQ(list_line_text(list, 0), "NONE");
  list[0] = 101;
  list[1] = 103;
  EXPECT_EQ(list_line_text(list, 2), "V101     V103     ");
  for (int i = 0; i < 14; ++i) list[static_cast<size_t>(i)] = static_cast<int16_t>(101 + i);
  EXPECT_EQ(list_line_text(list, 7), " 101 102 103 104 105 106 107");
  EXPECT_EQ(list_line_text(list, 14), ".. " + [] {
    std::string s;
    for (int v = 102; v <= 114; ++v) s += " " + std::to_string(v);
    return s;
  }());

  // A run stopped after the lists became positions: the model menu maps them
  // back once, and not again.
  CanonicalModel.left_count = 2;
  CanonicalModel.right_count = 1;
  CanonicalModel.left[0] = 3;
  CanonicalModel.left[1] = 1;
  CanonicalModel.right[0] = 20;
  CanonicalModel.lists_hold_positions = true;
  restore_list_numbers();
  EXPECT_EQ(CanonicalModel.left[0], 103);
  EXPECT_EQ(CanonicalModel.left[1], 101);
  EXPECT_EQ(CanonicalModel.right[0], 120);
  EXPECT_FALSE(CanonicalModel.lists_hold_positions);
  restore_list_numbers();
  EXPECT_EQ(CanonicalModel.left[0], 103);
}

}  // namespace
}  // namespace qex
