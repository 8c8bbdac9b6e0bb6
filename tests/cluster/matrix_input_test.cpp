// A stored matrix as the input of the cluster panel: the matrix type decides
// the distance measure (correlations and cross-products become 1 - r, a
// dissimilarity matrix is taken as it is, similarities and unknown types are
// refused), what matrix input does not allow, and the matrix handed to the
// joining on the matrix unit.
#include <gtest/gtest.h>

#include <string>

#include "frame/option_flags.h"
#include "frame/session.h"
#include "modules/cluster/cluster_panel.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/work_array.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "tests/cluster/cluster_files.h"
#include "tests/cluster/panel_fixture.h"

namespace qex::test {
namespace {

class MatrixInputTest : public PanelTest {};

TEST_F(MatrixInputTest, TheMatrixTypeDecidesTheDistanceMeasure) {
  struct Case {
    int16_t type;
    int16_t measure;           // 0: refused
    std::string_view message;  // on row 23 (types 1, 2) or on the bottom row (refusals)
  };
  const Case cases[] = {
      {MATRIX_CORRELATION, MEASURE_ONE_MINUS_R, TEXT_CORRELATIONS_CONVERTED},
      {MATRIX_CROSSPRODUCT, MEASURE_ONE_MINUS_R, TEXT_CORRELATIONS_CONVERTED},
      {MATRIX_SIMILARITY, 0, TEXT_NO_SIMILARITIES},
      {MATRIX_DISSIMILARITY, MEASURE_FROM_MATRIX, ""},
      {7, 0, TEXT_UNKNOWN_MATRIX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    reset_cluster_records();
    shots_.clear();
    const std::string name = "m" + std::to_string(c.type) + ".qex";
    if (is_known_matrix_type(c.type)) {
      make_matrix(name, c.type);
    } else {
      MatrixSpec spec;
      spec.type = c.type;
      spec.matrix = {{0}, {1, 0}, {2, 3, 0}};
      write_bytes(path(name), matrix_file(spec));
    }
    ClusterChoice.objects = OBJECTS_CASES;
    keys("i" + name + "\r");
    if (!c.message.empty()) keys("\r");  // the message's key
    keys(ESC);
    EXPECT_EQ(show_cluster_panel(), 1);

    // The name is asked in the input row.
    ASSERT_GE(shots_.size(), 2u);
    EXPECT_EQ(shots_[1].text(8, 6, 31), "Enter file name of input matrix");
    if (c.measure == 0) {
      ASSERT_GE(shots_.size(), 3u);
      EXPECT_EQ(shots_[shots_.size() - 2].text(25, 1, static_cast<int>(c.message.size())), c.message);
      EXPECT_EQ(ClusterSpec.input_kind, INPUT_RAW_DATA);
      EXPECT_EQ(ClusterChoice.objects, OBJECTS_CASES);
      EXPECT_EQ(FileUnits.handle(MATRIX_INPUT_UNIT), -1);
      EXPECT_EQ(last_shot().text(7, 35, 9), "raw data ");
      continue;
    }
    if (!c.message.empty()) {
      const PanelShot* note = shot_with(c.message);
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(note->text(23, 1, 80), std::string(c.message) + std::string(80 - c.message.size(), ' '));
    }
    EXPECT_EQ(ClusterSpec.input_kind, INPUT_MATRIX);
    EXPECT_EQ(Session.request_word, MATRIX_REQUEST_MARK);
    EXPECT_EQ(ClusterChoice.distance_measure, c.measure);
    EXPECT_EQ(ClusterChoice.objects, OBJECTS_VARIABLES);
    EXPECT_EQ(ClusterPanelState.matrix_type, c.type);
    EXPECT_EQ(ClusterPanelState.list_limit, 3);
    EXPECT_EQ(ClusterSpec.input_variable_count, 3);
    EXPECT_EQ(ClusterSpec.input_case_count, 20);
    EXPECT_EQ(Session.input_file_state, 1);
    EXPECT_GT(FileUnits.handle(MATRIX_INPUT_UNIT), 0);
    EXPECT_DOUBLE_EQ(WA_MATRIX_MEANS.get(3), 3.5);
    EXPECT_EQ(WA_VARIABLE_NAMES.get(2).trimmed(), "BETA");
    const PanelShot& s = last_shot();
    EXPECT_EQ(s.text(7, 35, 9 + static_cast<int>(name.size())), "matrix : " + name);
    EXPECT_EQ(s.text(13, 29, 32), std::string(distance_measure_name(c.measure)));
    EXPECT_EQ(s.text(23, 1, 26 + static_cast<int>(name.size())), "header of  MATRIX  file: " + name + " ");
    EXPECT_EQ(s.text(23, 65, 14), "    20c *   3v");
    EXPECT_EQ(s.text(24, 1, 14), "Three of type ");
    EXPECT_EQ(s.text(16, 30, 18), " select VARIABLES ");
    close_unit(MATRIX_INPUT_UNIT);
  }
}

TEST_F(MatrixInputTest, MatrixInputOnlyForTheJoiningAndWithoutTheRawDataSwitches) {
  make_matrix("d.qex", MATRIX_DISSIMILARITY);
  ClusterSpec.method = METHOD_KMEANS;
  keys("i\r");  // k-means: refused at once
  keys("m");
  keys("id.qex\r");
  for (std::string_view k : {std::string_view("d"), std::string_view("c"), std::string_view("s"), F2})
    keys(std::string(k) + "\r");  // each refused, and its key
  keys("v1 3\r");
  keys("m\r");  // two-way joining takes raw data only
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  for (std::string_view text :
       {TEXT_MATRIX_NOT_FOR_METHOD, TEXT_NO_SWITCH_FOR_MATRIX, TEXT_MATRIX_VARIABLES_ONLY,
        TEXT_DISTANCES_FROM_MATRIX, TEXT_NO_WEIGHT_FOR_MATRIX, TEXT_MATRIX_NOT_FOR_TWO_WAY}) {
    const PanelShot* refusal = shot_with(text);
    ASSERT_NE(refusal, nullptr) << text;
    EXPECT_EQ(refusal->text(25, 1, static_cast<int>(text.size())), text);
  }
  // The list was typed under the matrix's names.
  const PanelShot* list = shot_with(" VAR. LIST: ");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->holds("GAMMA"));
  const PanelShot* chosen = shot_with("2 variables");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->text(16, 30, 30), " <cr> - continue to next menu ");
  // Leaving the joining gave up the matrix and its list.
  EXPECT_EQ(ClusterSpec.method, METHOD_TWO_WAY);
  EXPECT_EQ(ClusterSpec.input_kind, INPUT_RAW_DATA);
  EXPECT_EQ(ClusterSpec.selected_variable_count, 0);
  EXPECT_EQ(Session.input_file_state, 1);
  EXPECT_EQ(FileUnits.handle(MATRIX_INPUT_UNIT), -1);
  EXPECT_EQ(last_shot().text(7, 35, 9), "raw data ");
  EXPECT_EQ(last_shot().text(16, 30, 18), " define INPUT FILE");
}

TEST_F(MatrixInputTest, ARefusedMatrixLeavesTheDataFileInUse) {
  make_matrix("s.qex", MATRIX_SIMILARITY);
  make_matrix("d.qex", MATRIX_DISSIMILARITY);
  open_towns("1 2");
  keys("is.qex\r\r");
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_EQ(Session.input_file_state, 3);
  EXPECT_GT(FileUnits.handle(UNIT_DATA), 0);
  EXPECT_EQ(ClusterSpec.input_kind, INPUT_RAW_DATA);
  EXPECT_EQ(ClusterSpec.input_variable_count, 5);
  // An accepted one takes the place of the data file; the data file's name
  // stays for the next time raw data are chosen.
  shots_.clear();
  keys("id.qex\r");
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_EQ(shots_[1].text(7, 36, 9), "towns.qex");  // the name proposed
  EXPECT_EQ(Session.input_file_state, 1);
  EXPECT_EQ(FileUnits.handle(UNIT_DATA), -1);
  EXPECT_EQ(Session.input_file_name.trimmed(), "towns.qex");
  EXPECT_EQ(last_shot().text(20, 19, 6), "NONAME");
}

TEST_F(MatrixInputTest, TheChosenSubmatrixIsJoinedFromTheMatrixUnit) {
  // Dissimilarities 0.5 (1-2), 0.25 (1-3), 0.75 (2-3): variables 1 and 3 join
  // at 0.25; as correlations they join at 1 - 0.25 = 0.75.
  for (int16_t type : {MATRIX_DISSIMILARITY, MATRIX_CORRELATION}) {
    SCOPED_TRACE(type);
    reset_cluster_records();
    const std::string name = "j" + std::to_string(type) + ".qex";
    make_matrix(name, type);
    keys("i" + name + "\r");
    if (type == MATRIX_CORRELATION) keys("\r");
    keys("v1 3\r\r");
    ASSERT_EQ(show_cluster_panel(), 0);
    EXPECT_EQ(FileUnits.position(MATRIX_INPUT_UNIT), unit_layout(MATRIX_INPUT_UNIT).data_start);
    keys(ESC);  // the results menu is left at once
    run_joining(66, 0);
    EXPECT_EQ(Session.analysis_status, 0);
    EXPECT_NEAR(WA_SCHEDULE.get(1), type == MATRIX_DISSIMILARITY ? 0.25f : 0.75f, 1e-6f);
    // Back on the panel the matrix is opened again at its data.
    free_scratch_store();
    keys(ESC);
    EXPECT_EQ(show_cluster_panel(), 1);
    EXPECT_EQ(ClusterSpec.input_kind, INPUT_MATRIX);
    EXPECT_EQ(ClusterSpec.selected_variable_count, 2);
    EXPECT_EQ(FileUnits.position(MATRIX_INPUT_UNIT), unit_layout(MATRIX_INPUT_UNIT).data_start);
    close_unit(MATRIX_INPUT_UNIT);
  }
}

}  // namespace
}  // namespace qex::test
