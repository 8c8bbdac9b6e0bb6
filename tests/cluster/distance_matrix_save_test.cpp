// The distance matrix saved as a matrix file of dissimilarities: its layout
// field by field, read back by the module's matrix reader and by qex_mkdata's
// dump; the open input file refused as target; an old file of the target's
// name surviving a save that fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_engine.h"
#include "services/name_blanks.h"
#include "modules/cluster/work_array.h"
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/matrix_file.h"
#include "tests/cluster/joining_results_fixture.h"
#include "tests/support/mkdata_tool.h"

namespace qex {
namespace {

using test::letter;

TEST(RightAlignNameTest, BlanksGoAndTheRestMovesRight) {
  struct Case {
    const char *in, *out;
  };
  for (const Case& c : {Case{"C_17", "    C_17"}, Case{"AB CD", "    ABCD"}, Case{" A B C  ", "     ABC"},
                        Case{"ABCDEFGH", "ABCDEFGH"}, Case{"", "        "}, Case{"      V3", "      V3"}}) {
    FixedText<8> name(c.in);
    right_align_name(name);
    EXPECT_EQ(name.view(), c.out) << c.in;
  }
}

struct Joining {
  std::vector<float> heights;
  std::vector<std::set<int>> steps;
  bool operator==(const Joining&) const = default;
};

class DistanceMatrixSaveTest : public test::JoiningResultsTest {
 protected:
  // Eight cases of two variables; case 2 is deleted, so seven are joined
  // (cases 1, 3, 4, ..., 8).
  const std::vector<std::vector<double>> points = {{1, 2}, {-9999, 5}, {4, 6}, {0, 0},
                                                   {2, 9}, {7, 1},     {3, 3}, {5, 8}};
  const std::vector<int> joined_cases = {1, 3, 4, 5, 6, 7, 8};

  void use_points() {
    test::RawDataSpec spec;
    spec.cases = points;
    use_data(spec);
    ClusterChoice.distance_measure = MEASURE_EUCLIDEAN;
    ClusterChoice.amalgamation_rule = RULE_UNWEIGHTED_AVERAGE;
    ClusterChoice.objects = OBJECTS_CASES;
  }
  Joining joining(int n) const {
    Joining j;
    for (int s = 1; s < n; ++s) {
      j.heights.push_back(WA_SCHEDULE.get(s));
      std::set<int> members;
      for (int e = 1; e <= n; ++e)
        if (const int o = step_member_element(s, e); o != 0) members.insert(o);
      j.steps.push_back(members);
    }
    return j;
  }
  std::vector<float> lower_triangle(int n) const {
    std::vector<float> d;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) d.push_back(get_real_element(WA_DISTANCES, i, j, n, distance_array()));
    return d;
  }
  // The save, taking the proposed name and header, then leaving the menu.
  void save_as_proposed() {
    keys({letter('s'), test::KEY_ENTER_WORD, test::KEY_ENTER_WORD, test::KEY_ENTER_WORD, test::KEY_ESC_WORD});
  }
  int mkdata(const std::string& arguments, const std::string& output) {
    return test::run_mkdata(arguments, output);
  }
  // Names in the test directory other than the ones given.
  std::set<std::string> other_files(const std::set<std::string>& known) const {
    std::set<std::string> others;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (!known.count(name)) others.insert(name);
    }
    return others;
  }
};

TEST_F(DistanceMatrixSaveTest, TheSavedMatrixHoldsTheDistancesAndReadsBackToTheSameJoining) {
  use_points();
  open_disk_output();
  watch_screens();
  save_as_proposed();
  run_joining(66, 0);
  const int n = 7;
  ASSERT_EQ(ClusterSpec.object_count, n);
  const Joining first = joining(n);
  const std::vector<float> d = lower_triangle(n);
  EXPECT_TRUE(shown("matrix is SAVED as data.m  "));
  EXPECT_NE(report().find("DISSIMILARITIES saved in: data.m\r\nCluster test data\r\n"), std::string::npos);

  // Field by field: 24-byte preamble, six directory entries, the records.
  const std::string f = read_file("data.m");
  const auto* b = reinterpret_cast<const uint8_t*>(f.data());
  ASSERT_GE(f.size(), 512u + 28u * 8u);
  EXPECT_EQ(f.substr(0, 4), "QEX ");
  EXPECT_EQ(get_i32(b, 4), KIND_MATRIX);
  EXPECT_EQ(get_i32(b, 8), n);  // cases: the objects joined
  EXPECT_EQ(get_i32(b, 12), n);
  EXPECT_EQ(get_i32(b, 16), 8);
  EXPECT_EQ(get_i32(b, 20), 6);
  const int16_t lengths[6] = {20, 80, 8 * n, 2 * n, 2 * n, 8 * n};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(get_i16(b, 24 + 2 * k), lengths[k]) << k;
  size_t at = 36;
  for (int i = 0; i < 18; ++i) EXPECT_EQ(b[at + i], 0) << "info byte " << i;
  EXPECT_EQ(get_i16(b, at + 18), MATRIX_DISSIMILARITY);
  at += 20;
  EXPECT_EQ(f.substr(at, 80), test::text_field("Cluster test data", 80));
  at += 80;
  for (int i = 0; i < n; ++i) {
    const std::string name = "C_" + std::to_string(joined_cases[static_cast<size_t>(i)]);
    EXPECT_EQ(f.substr(at + 8 * i, 8), std::string(8 - name.size(), ' ') + name);
  }
  at += 8 * n;
  for (int i = 0; i < n; ++i) {  // the default display format 6.3
    EXPECT_EQ(b[at + 2 * i], 6);
    EXPECT_EQ(b[at + 2 * i + 1], 3);
  }
  at += 2 * n;
  // The list of the two variables, then nothing for the objects past it.
  for (int i = 0; i < n; ++i) EXPECT_EQ(get_i16(b, at + 2 * i), i < 2 ? i + 1 : 0) << i;
  at += 2 * n;
  for (int i = 0; i < n; ++i) {
    const auto& p = points[static_cast<size_t>(joined_cases[static_cast<size_t>(i)] - 1)];
    EXPECT_EQ(get_f64(b, at + 8 * i), (p[0] + p[1]) / 2) << i;
  }
  // The body from 512: D(1,1), D(2,1), D(2,2), ... widened to 64 bits.
  for (size_t k = 0; k < d.size(); ++k) EXPECT_EQ(get_f64(b, 512 + 8 * k), static_cast<double>(d[k])) << k;
  EXPECT_EQ(f.size(), 512u + 8u * d.size());
  // The distances themselves, independently: Euclidean between the cases.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j < i; ++j) {
      const auto& p = points[static_cast<size_t>(joined_cases[static_cast<size_t>(i - 1)] - 1)];
      const auto& q = points[static_cast<size_t>(joined_cases[static_cast<size_t>(j - 1)] - 1)];
      const double e = std::hypot(p[0] - q[0], p[1] - q[1]);
      EXPECT_NEAR(d[static_cast<size_t>(i * (i - 1) / 2 + j - 1)], e, 1e-6 * e);
    }

  // qex_mkdata reads the same file: the type word and the rows of the triangle.
  ASSERT_EQ(mkdata("dump data.m", "dump.txt"), 0) << read_file("mkdata.err");
  const std::string dump = read_file("dump.txt");
  EXPECT_NE(dump.find("  word @18 4 (matrix type)\n"), std::string::npos) << dump;
  std::istringstream in(dump);
  std::string line;
  size_t k = 0;
  while (std::getline(in, line)) {
    if (line.rfind("  row ", 0) != 0) continue;
    std::istringstream values(line.substr(line.find(':') + 1));
    for (double v = 0; values >> v; ++k) EXPECT_EQ(v, static_cast<double>(d.at(k))) << k;
  }
  EXPECT_EQ(k, d.size());

  // The module reads it back as a matrix of dissimilarities: the same joining.
  free_scratch_store();
  std::vector<int16_t> all;
  for (int i = 1; i <= n; ++i) all.push_back(static_cast<int16_t>(i));
  test::use_matrix("data.m", all);
  EXPECT_EQ(ClusterPanelState.matrix_type, MATRIX_DISSIMILARITY);
  EXPECT_EQ(ClusterChoice.distance_measure, MEASURE_FROM_MATRIX);
  ClusterChoice.amalgamation_rule = RULE_UNWEIGHTED_AVERAGE;
  keys({test::KEY_ESC_WORD});
  run_joining(66, 0);
  ASSERT_EQ(Session.analysis_status, 0);
  EXPECT_EQ(joining(n), first);
  EXPECT_EQ(WA_OBJECT_NAMES.get(2).view(), "     C_3");
  EXPECT_EQ(WA_OBJECT_MEANS.get(2), 5.0);
}

TEST_F(DistanceMatrixSaveTest, JoinedVariablesAreSavedUnderTheirNamesWithTheirListNumbers) {
  test::RawDataSpec spec;
  spec.cases = {{1, 2, 3}, {4, 0, 6}, {2, 2, 2}};
  use_data(spec);
  ClusterSpec.selected_variable_count = 2;
  WA_SELECTED_VARIABLES.set(1, 3);
  WA_SELECTED_VARIABLES.set(2, 1);
  ClusterChoice.objects = OBJECTS_VARIABLES;
  save_as_proposed();
  run_joining(66, 0);
  const std::string f = read_file("data.m");
  const auto* b = reinterpret_cast<const uint8_t*>(f.data());
  ASSERT_GE(f.size(), 512u + 24u);
  EXPECT_EQ(get_i32(b, 8), 3);  // the valid cases
  EXPECT_EQ(f.substr(136, 16), "      V3      V1");
  EXPECT_EQ(get_i16(b, 156), 3);
  EXPECT_EQ(get_i16(b, 158), 1);
  EXPECT_EQ(get_f64(b, 160), 11.0 / 3);
  EXPECT_NEAR(get_f64(b, 512 + 8), std::sqrt(8.0), 1e-6);  // D(2, 1): V3 and V1 differ by 2, 2, 0
}

TEST_F(DistanceMatrixSaveTest, TheOpenInputFileIsRefusedAsTarget) {
  use_points();
  const std::string before = read_file("data.qex");
  ASSERT_EQ(::link(path("data.qex").c_str(), path("alias.qex").c_str()), 0);
  watch_screens();
  // The data file by its name and by another name of the same file: both
  // refused after the overwrite question; Esc then leaves the dialog.
  keys({letter('s')});
  type("data.qex");
  keys({test::KEY_ENTER_WORD, test::KEY_ENTER_WORD, test::KEY_Y_WORD, test::KEY_ENTER_WORD});
  type("alias.qex");
  keys({test::KEY_ENTER_WORD, test::KEY_ENTER_WORD, test::KEY_Y_WORD, test::KEY_ENTER_WORD});
  keys({test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  int refusals = 0;
  for (const std::string& s : screens)
    if (row_of(s, 25).find(" Do not overwrite ") != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 2);
  EXPECT_EQ(read_file("data.qex"), before);
  EXPECT_EQ(other_files({"data.qex", "alias.qex", "~qex.2"}), std::set<std::string>{});
  free_scratch_store();

  // With matrix input the matrix file is the input.
  test::MatrixSpec spec;
  spec.matrix = {{0, 2, 3}, {2, 0, 4}, {3, 4, 0}};
  use_matrix_file(spec);
  const std::string matrix = read_file("dist.qex");
  screens.clear();
  keys({letter('s')});
  type("dist.qex");
  keys({test::KEY_ENTER_WORD, test::KEY_ENTER_WORD, test::KEY_Y_WORD, test::KEY_ENTER_WORD,
        test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  run_joining(66, 0);
  EXPECT_TRUE(shown(" Do not overwrite "));
  EXPECT_EQ(read_file("dist.qex"), matrix);
}

// A break in the middle of the body: the save ends with its failure line, the
// old file of the name is as it was, no temporary is left, and the report
// does not claim the file.  A save that succeeds replaces the old file.
TEST_F(DistanceMatrixSaveTest, AFailedSaveLeavesTheOldFileOfTheNameWhole) {
  use_points();
  open_disk_output();
  write_file("old.m", "old contents");
  watch_screens();
  keys({letter('s')});
  type("old.m");
  keys({test::KEY_ENTER_WORD, test::KEY_ENTER_WORD, test::KEY_Y_WORD});
  keys_backend().on_key_wait = [this](const Console& c) {
    screens.push_back(screen_text(c));
    // The last key of the dialog: once the file is being written, the break.
    if (keys_backend().script.size() == 1 && keys_backend().break_in == 0 && screens.size() < 10) {
      keys_backend().break_in = 16;
      keys_backend().after_break = {test::KEY_Y_WORD, test::KEY_ENTER_WORD, test::KEY_ESC_WORD};
    }
  };
  run_joining(66, 0);
  EXPECT_TRUE(keys_backend().progress_open_at_break) << "the break came before the body";
  EXPECT_TRUE(shown("writing errors, matrix, IS NOT SAVED in old.m  "));
  EXPECT_EQ(read_file("old.m"), "old contents");
  EXPECT_EQ(other_files({"data.qex", "old.m", "report.txt", "~qex.2"}), std::set<std::string>{});
  EXPECT_EQ(report().find("saved in"), std::string::npos);
  free_scratch_store();

  use_points();
  keys_backend().on_key_wait = nullptr;
  keys({letter('s')});
  type("old.m");
  keys({test::KEY_ENTER_WORD, test::KEY_ENTER_WORD, test::KEY_Y_WORD, test::KEY_ENTER_WORD,
        test::KEY_ESC_WORD});
  run_joining(66, 0);
  const std::string saved = read_file("old.m");
  ASSERT_EQ(saved.size(), 512u + 8u * 28u);
  EXPECT_EQ(get_i16(reinterpret_cast<const uint8_t*>(saved.data()), 36 + 18), MATRIX_DISSIMILARITY);
  EXPECT_NE(report().find("DISSIMILARITIES saved in: old.m"), std::string::npos);
  EXPECT_EQ(other_files({"data.qex", "old.m", "report.txt", "~qex.2"}), std::set<std::string>{});
}

}  // namespace
}  // namespace qex
