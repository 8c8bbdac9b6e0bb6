// The result tables' computations against R (structure, variance extracted,
// redundancy and the tests of successive roots), and the results screen on
// the headless console: its summary, the refusals of the menu and the
// reasons a computation stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame/module_frame.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/canonical/canonical_analysis.h"
#include "modules/canonical/canonical_results.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/canonical/canonical_tables.h"
#include "modules/reliability/reliability_spec.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "services/work_markers.h"
#include "tests/canonical/analysis_reference.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/report_lines.h"

namespace qex {
namespace {

using test::CanonicalReference;

constexpr std::string_view KEY_ESC = "\x1B";

// Runs the module on a scripted console. Keys are queued before the screen function is called, and
// the console hook stores a copy of the screen at each wait for a key, so a test can check
// afterwards what stood there at any prompt.
class CanonicalResultsTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    Session.output_mode = 1;
    Session.report_style = 1;
    // The module's records are globals that outlive a test. Without the reset, lists and counts of
    // an earlier test would carry over into this one.
    reset_canonical_records();
    ASSERT_EQ(init_module_work_array(RELIABILITY_WORK_BYTES), 0);
    // The hook runs when the program waits for a key, so a screen drawn and replaced without a
    // wait in between leaves no shot. Console rows and columns count from 1 and the strings from
    // 0: row 12, column 6 is shot[11][5].
    backend().on_key_wait = [this](const Console& c) {
      std::vector<std::string> rows;
      for (int r = 1; r <= 25; ++r) {
        std::string row;
        for (int col = 1; col <= 80; ++col) row += static_cast<char>(c.cells.char_at(r, col));
        rows.push_back(row);
      }
      shots_.push_back(rows);
    };
  }

  // Appends to the script, so several calls before the screen function play back in the order they
  // were made.
  void keys(std::string_view macro) {
    const std::vector<uint8_t> bytes(macro.begin(), macro.end());
    for (uint16_t w : key_words_from_macro_bytes(bytes)) backend().script.push_back(w);
  }
  // Searches row by row through the shots taken so far. A text that runs over two screen rows is
  // not found as one string and has to be looked for in parts.
  bool shown(std::string_view s) const {
    for (const auto& shot : shots_)
      for (const std::string& r : shot)
        if (r.find(s) != std::string::npos) return true;
    return false;
  }

  // The fixture's correlations and lists in the module's records, computed.
  int16_t compute(const CanonicalReference& ref) {
    CanonicalSpecRecord& s = CanonicalSpec;
    const std::vector<double>& sel = ref.one("selected");
    // The variable numbers, names and matrix in the module's records count from 1, hence the i + 1
    // below, while the reference's vectors and the two model lists count from 0.
    s.selected_count = static_cast<int16_t>(sel.size());
    s.valid_cases = ref.cases;
    const auto& corr = ref.all("corr");
    for (size_t i = 0; i < sel.size(); ++i) {
      CanonicalData.variables[i + 1] = static_cast<int16_t>(sel[i]);
      CanonicalData.names[i + 1].assign("VAR" + std::to_string(static_cast<int>(sel[i])));
      // Lower triangle packed by rows, counted from 1. For i = 2, j = 1, which is row 3, column 2,
      // the position is 3 * 2 / 2 + 1 + 1 = 5. The diagonal is set to exactly 1 whatever the
      // reference holds there.
      for (size_t j = 0; j <= i; ++j) CanonicalData.matrix[(i + 1) * i / 2 + j + 1] = i == j ? 1.0 : corr[i][j];
    }
    CanonicalModelRecord& m = CanonicalModel;
    m.left_count = static_cast<int16_t>(ref.n1);
    m.right_count = static_cast<int16_t>(ref.n2);
    // The lists go in as variable numbers. The analysis turns them into positions among the
    // selected variables, which is checked below, so both lists are written afresh on every call.
    for (int i = 0; i < ref.n1; ++i) m.left[static_cast<size_t>(i)] = static_cast<int16_t>(ref.one("left")[i]);
    for (int i = 0; i < ref.n2; ++i) m.right[static_cast<size_t>(i)] = static_cast<int16_t>(ref.one("right")[i]);
    int16_t status = -1;
    EXPECT_EQ(run_canonical_analysis(status), 0);
    EXPECT_TRUE(m.lists_hold_positions);
    return status;
  }

  std::vector<std::vector<std::string>> shots_;
};

// Returns a reference into refs, so the caller must keep the vector in a variable of its own. An
// unknown name is recorded as a failure and the first entry stands in, which requires that refs is
// not empty.
const CanonicalReference& fixture(const std::vector<CanonicalReference>& refs, std::string_view name) {
  for (const CanonicalReference& r : refs)
    if (r.name == name) return r;
  ADD_FAILURE() << name;
  return refs.front();
}

TEST_F(CanonicalResultsTest, StructureAndSuccessiveRootsMatchR) {
  for (const CanonicalReference& ref : test::read_canonical_references()) {
    SCOPED_TRACE(ref.name);
    ASSERT_EQ(compute(ref), ANALYSIS_OK);
    const int n1 = ref.n1, n2 = ref.n2, m = std::min(n1, n2), larger = std::max(n1, n2);
    // True just when the left set is strictly larger. With equal sizes the left set takes the
    // smaller set's place, and its weights are read from smaller_weights.
    const bool left_first = n1 > n2;
    convert_canonical_matrix(n1 + n2);
    // The root's sign from the first left weight, as the reference's.
    std::vector<double> sign(static_cast<size_t>(m));
    for (int k = 1; k <= m; ++k) {
      const auto& w = left_first ? CanonicalResults.larger_weights : CanonicalResults.smaller_weights;
      // An eigenvector is determined up to its sign, so a root may come out reversed against R.
      // Weights of -0.4 here and 0.4 in the reference have a negative product and give -1.
      // Reversing a root reverses both sets' canonical variables, so one sign serves both
      // structures.
      sign[static_cast<size_t>(k - 1)] =
          w[static_cast<size_t>((k - 1) * CANONICAL_SET_LEADING)] * ref.all("lweight")[0][k - 1] < 0.0 ? -1.0 : 1.0;
    }
    // The tables work on single-precision correlations.
    for (int set = 1; set <= 2; ++set) {
      const bool left = set == 1;
      compute_structure_and_redundancy(set, larger, m, left_first);
      const auto& s = ref.all(left ? "lstructure" : "rstructure");
      const int p = left ? n1 : n2;
      for (int k = 1; k <= m; ++k) {
        const size_t kk = static_cast<size_t>(k - 1);
        // The structure is stored with a variable's roots side by side: variable i, root k is at
        // (i - 1) * CANONICAL_SET_LEADING + k - 1. The weights read above are laid out the other
        // way round, with the roots a leading dimension apart.
        for (int i = 1; i <= p; ++i)
          EXPECT_NEAR(sign[kk] * CanonicalTableData.structure[static_cast<size_t>((i - 1) * CANONICAL_SET_LEADING) + kk],
                      s[static_cast<size_t>(i - 1)][kk], 1e-6)
              << set << " " << i << " " << k;
        // The variance extracted is returned in wilks_lambda and the redundancy in chi_square.
        // Both must be checked before the pass for the other set overwrites them. They are built
        // from squares, so the root's sign does not matter.
        EXPECT_NEAR(CanonicalResults.wilks_lambda[kk], ref.one(left ? "lve" : "rve")[kk], 1e-6);
        EXPECT_NEAR(CanonicalResults.chi_square[kk], ref.one(left ? "lrd" : "rrd")[kk], 1e-6);
      }
    }
    // The tests are computed again over the variance extracted.
    test_successive_roots(larger, m, ref.cases);
    for (int k = 1; k <= m; ++k) {
      const size_t kk = static_cast<size_t>(k - 1);
      EXPECT_NEAR(CanonicalResults.wilks_lambda[kk], ref.one("wilks")[kk], 1e-12);
      // The tolerance is relative because a chi-square grows with the number of cases, while
      // lambda stays between 0 and 1.
      EXPECT_NEAR(CanonicalResults.chi_square[kk], ref.one("chisq")[kk], 1e-10 * ref.one("chisq")[kk]);
      EXPECT_EQ(CanonicalTableData.df[kk], static_cast<int32_t>(ref.one("df")[kk]));
    }
  }
}

TEST_F(CanonicalResultsTest, AZeroRootLeavesTheLargerSetsStructureNotComputed) {
  // The second right variable is uncorrelated with the left set: root 2 is
  // 0; the right (larger) set's structure and variance of that root are
  // markers, the left set's are numbers.
  CanonicalReference ref;
  ref.name = "zero_root";
  ref.cases = 30;
  ref.n1 = ref.n2 = 2;
  // Besides the number of cases and the set sizes, compute() reads just these four entries, and of
  // corr just the values below the diagonal.
  ref.lines["selected"] = {{1, 2, 3, 4}};
  ref.lines["left"] = {{1, 2}};
  ref.lines["right"] = {{3, 4}};
  ref.lines["corr"] = {{1, 0.5, 0.6, 0.0}, {0.5, 1, 0.4, 0.0}, {0.6, 0.4, 1, 0.0}, {0.0, 0.0, 0.0, 1}};
  ASSERT_EQ(compute(ref), ANALYSIS_OK);
  convert_canonical_matrix(4);
  compute_structure_and_redundancy(2, 2, 2, false);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(std::isfinite(CanonicalTableData.structure[static_cast<size_t>((i - 1) * CANONICAL_SET_LEADING)]));
    EXPECT_EQ(CanonicalTableData.structure[static_cast<size_t>((i - 1) * CANONICAL_SET_LEADING + 1)],
              CORRELATION_MISSING_WIDE);
  }
  EXPECT_EQ(CanonicalResults.wilks_lambda[1], CORRELATION_MISSING_WIDE);
  EXPECT_EQ(CanonicalResults.chi_square[1], CORRELATION_MISSING_WIDE);
  // This pass overwrites the same arrays, so the right set's markers had to be checked before it.
  compute_structure_and_redundancy(1, 2, 2, false);
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(std::isfinite(CanonicalResults.wilks_lambda[static_cast<size_t>(k)]));
  // Two roots exhaust a set of two variables, so their shares of its variance add up to 1.
  EXPECT_NEAR(CanonicalResults.wilks_lambda[0] + CanonicalResults.wilks_lambda[1], 1.0, 1e-6);
}

TEST_F(CanonicalResultsTest, SuccessiveRootsOfThePublishedExample) {
  // The published example of 9 cases and two sets of two variables:
  // canonical R 0.9570 and 0.3624 give the chi-squares 14.3914 (df 4) and
  // 0.7744 (df 1).  The correlations are given to four decimals; near 1 a
  // rounding of 5E-5 in R moves the first chi-square by 5.5 * 2R / (1 - R^2)
  // times that, about 0.006.
  CanonicalResults.r_square[0] = 0.9570 * 0.9570;
  CanonicalResults.r_square[1] = 0.3624 * 0.3624;
  test_successive_roots(2, 2, 9);
  // The factor is 9 - 1 - (2 + 2 + 1) / 2 = 5.5. The second test is -5.5 * ln(1 - 0.1313) = 0.774;
  // the first adds -5.5 * ln(1 - 0.9158) and comes to about 14.388, within the tolerance.
  EXPECT_NEAR(CanonicalResults.chi_square[0], 14.3914, 1e-2);
  EXPECT_NEAR(CanonicalResults.chi_square[1], 0.7744, 5e-4);
  EXPECT_EQ(CanonicalTableData.df[0], 4);
  EXPECT_EQ(CanonicalTableData.df[1], 1);
  // A root of 1: its test and those above it get the marker.
  CanonicalResults.r_square[1] = 1.0;
  test_successive_roots(2, 2, 9);
  // The first test covers both roots, so the logarithm of 1 - 1 = 0 spoils it too, although the
  // first root itself is below 1.
  EXPECT_EQ(CanonicalResults.chi_square[0], CORRELATION_MISSING_WIDE);
  EXPECT_EQ(CanonicalResults.chi_square[1], CORRELATION_MISSING_WIDE);
}

TEST_F(CanonicalResultsTest, SummaryAndTheMenuRefusals) {
  const auto refs = test::read_canonical_references();
  const CanonicalReference& ref = fixture(refs, "one_root");
  ASSERT_EQ(compute(ref), ANALYSIS_OK);
  CanonicalSpec.input_kind = INPUT_MATRIX;
  // The refusals take no key of their own: the next key in the script is already the next menu
  // choice.
  keys("1");  // one root: nothing to plot
  keys("s");  // matrix input: no scores
  keys("3");  // matrix input: no scatterplot
  keys("e");  // the eigenvalue table, left with Esc
  keys(KEY_ESC);
  keys(KEY_ESC);
  show_canonical_results(ANALYSIS_OK);
  ASSERT_FALSE(shots_.empty());
  // The first shot is the summary as it stood before any menu choice.
  const std::vector<std::string>& first = shots_.front();
  EXPECT_EQ(first[1].substr(5, 26), "Canonical Analysis Results");
  EXPECT_EQ(first[4].substr(2, 13), "Canonical R: ");
  EXPECT_NEAR(std::stod(first[4].substr(15, 8)), ref.one("canr")[0], 1e-6);
  EXPECT_NEAR(std::stod(first[4].substr(38, 8)), ref.one("chisq")[0], 1e-4);
  EXPECT_EQ(std::stoi(first[4].substr(55, 4)), 4);
  // The label and the count are two adjoining fields, 23 and 6 columns wide, with the count set to
  // the right.
  EXPECT_EQ(first[5].substr(2, 23) + first[5].substr(25, 6), "Number of valid cases:     30");
  EXPECT_EQ(first[9].substr(3, 10), "Left set: ");
  EXPECT_EQ(first[10].substr(2, 10), "Right set:");
  EXPECT_TRUE(shown("r - coRRelations within and between sets"));
  EXPECT_TRUE(shown("Nothing to plot; there is only one canonical root"));
  EXPECT_TRUE(shown("Only for raw data file input; current input file is a correlation matrix"));
  EXPECT_TRUE(shown("Nothing to plot; input file is a correlation matrix"));
  EXPECT_TRUE(shown("Eigenvalues"));
  EXPECT_TRUE(shown("Root   1"));
}

TEST_F(CanonicalResultsTest, BatchPrintingPrintsTheSummaryAndFourReportsUnattended) {
  const auto refs = test::read_canonical_references();
  const CanonicalReference& ref = fixture(refs, "strong_weak");
  ASSERT_EQ(compute(ref), ANALYSIS_OK);
  Session.output_mode = 2;
  Session.report_style = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  create_unit_file(UNIT_OUTPUT_FILE, "report.txt");
  ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  CanonicalModel.printing_mode = CANONICAL_PRINTING_BATCH;
  show_canonical_results(ANALYSIS_OK);  // no key is read
  // The report must be closed before it is read back, so that all its lines are in the file.
  close_unit(UNIT_OUTPUT_FILE);
  const std::vector<std::string> lines = test::lines_of(read_file("report.txt"));
  auto line_with = [&](std::string_view s) -> std::string {
    for (const std::string& l : lines)
      if (l.find(s) != std::string::npos) return l;
    ADD_FAILURE() << "no line with " << s;
    return std::string(80, ' ');
  };
  line_with("CANONICAL ANALYSIS RESULTS");
  const std::string r_line = line_with("Canonical R: ");
  EXPECT_EQ(r_line.substr(2, 13), "Canonical R: ");
  EXPECT_NEAR(std::stod(r_line.substr(15, 8)), ref.one("canr")[0], 1e-6);
  EXPECT_NEAR(std::stod(r_line.substr(38, 8)), ref.one("chisq")[0], 1e-4);
  EXPECT_EQ(r_line.substr(49, 6) + r_line.substr(55, 4), "df = (   6");
  const std::string left = line_with("Left set: ");
  EXPECT_EQ(left.substr(3, 10), "Left set: ");
  // Columns 24 to 35 hold the variance extracted and 42 to 53 the redundancy, each summed over the
  // two roots and printed as a percentage: proportions of 0.5 and 0.2 would show as 70.
  EXPECT_NEAR(std::stod(left.substr(24, 12)),
              100.0 * (ref.one("lve")[0] + ref.one("lve")[1]), 1e-6);
  EXPECT_EQ(left.substr(36, 1), "%");
  const std::string right = line_with("Right set:");
  EXPECT_NEAR(std::stod(right.substr(42, 12)), 100.0 * (ref.one("rrd")[0] + ref.one("rrd")[1]), 1e-6);
  for (std::string_view title : {"Eigenvalues", "Canonical Weights, left set", "Canonical Weights, right set",
                                 "Factor Structure, left set", "Variance Extracted (Proportions), right set",
                                 "Chi-Square Tests with Successive Roots Removed"})
    line_with(title);
  // The row labels are headed by the tables' own words; the correlations
  // are not part of the unattended reports.
  line_with("  Roots  ");
  line_with("  Removed");
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("Correlations, left set"), std::string::npos);
    EXPECT_EQ(l.find("crossprd"), std::string::npos);
  }
}

TEST_F(CanonicalResultsTest, AStoppedComputationShowsItsReason) {
  struct Case {
    int16_t status;
    int row;
    std::string_view text;
  };
  // The ill-conditioned message fills two rows, so it has two entries. The negative eigenvalue's
  // text follows on the second of them.
  const std::vector<Case> cases = {
      {ANALYSIS_ILL_CONDITIONED, 18, "The correlation matrix of selected variables is ill conditioned and cannot"},
      {ANALYSIS_ILL_CONDITIONED, 19, "be inverted.   "},
      {ANALYSIS_NEGATIVE_EIGENVALUE, 19, "be inverted.   A negative Eigenvalue was encountered."},
      {ANALYSIS_INTERRUPTED, 18, "Data processing interrupted..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Old shots are dropped so that back() belongs to this case.
    shots_.clear();
    CanonicalModel.left_count = 2;
    CanonicalModel.right_count = 2;
    keys(" ");
    // No analysis is run here; the status passed in alone selects the explanation.
    show_canonical_results(c.status);
    ASSERT_FALSE(shots_.empty());
    EXPECT_EQ(shots_.back()[11].substr(5, 42), " ERROR; see explanation below for details ");
    EXPECT_EQ(shots_.back()[static_cast<size_t>(c.row - 1)].substr(0, c.text.size()), c.text);
  }
}

}  // namespace
}  // namespace qex
