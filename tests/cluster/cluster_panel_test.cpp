// The cluster start panel: its templates and texts, the fields of the three
// methods, the variable list from the data file, the ranges of the k-means
// and power-distance entries and the threshold, the guards, and the ways out.
#include "modules/cluster/cluster_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/cluster/cluster_menus.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/work_array.h"
#include "services/file_units.h"
#include "services/selection_condition.h"
#include "tests/cluster/panel_fixture.h"

namespace qex::test {
namespace {

std::vector<uint8_t> expected_template(std::vector<uint8_t> lengths, std::vector<std::string> texts) {
  std::string t = std::string("\x05\x01\x0A\x01\x06\x0A");
  for (uint8_t n : lengths) t += static_cast<char>(n);
  for (const std::string& s : texts) t += s;
  return std::vector<uint8_t>(t.begin(), t.end());
}

TEST(ClusterMenus, TemplatesOfTheThreeMethodsAreExact) {
  const std::string v = "v - select Variables:", i = "i - Input (raw data/matrix):",
                    d = "d - missing data Deletion (casewise/means):", x = "x - printing:",
                    m = "m - Method (joining/2-way joining/k-means):",
                    c = "c - Cluster cases (rows) or variables (columns):", blank72(72, ' ');
  EXPECT_EQ(cluster_menu_template(METHOD_KMEANS, PRINTING_LABEL),
            expected_template({21, 1, 28, 1, 43, 13, 43, 48, 23, 33},
                              {v, " ", i, " ", d, x, m, c,
                               "n - Number of clusters:", "t - maximum number of iTerations:"}));
  EXPECT_EQ(cluster_menu_template(METHOD_JOINING, PRINTING_LABEL),
            expected_template(
                {21, 1, 28, 1, 43, 13, 43, 48, 21, 32},
                {v, " ", i, " ", d, x, m, c, "s - diStance measure:", "a - Amalgamation (linkage) rule:"}));
  EXPECT_EQ(cluster_menu_template(METHOD_TWO_WAY, PRINTING_LABEL),
            expected_template({21, 1, 28, 1, 43, 13, 43, 14, 72, 72},
                              {v, " ", i, " ", d, x, m, "t - Threshold:", blank72, blank72}));
  // The printing item can be reached only while output is on; the blank items
  // of two-way joining never.
  EXPECT_EQ(cluster_menu_grid(METHOD_JOINING, true), (std::vector<uint8_t>{1, 0, 3, 0, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(cluster_menu_grid(METHOD_KMEANS, false), (std::vector<uint8_t>{1, 0, 3, 0, 5, 0, 7, 8, 9, 10}));
  EXPECT_EQ(cluster_menu_grid(METHOD_TWO_WAY, true), (std::vector<uint8_t>{1, 0, 3, 0, 5, 6, 7, 8, 0, 0}));
}

TEST_F(PanelTest, FirstScreenOfTheJoiningAndEscLeaves) {
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  ASSERT_EQ(shots_.size(), 1u);
  const PanelShot& s = shots_[0];
  EXPECT_EQ(s.text(2, 3, 24), "QEX/3:  CLUSTER ANALYSIS");
  EXPECT_EQ(s.text(5, 5, 30), " v - select Variables:  NONE  ");
  EXPECT_EQ(s.attr(5, 6), role(ROLE_HIGHLIGHT));  // the remembered cursor
  EXPECT_EQ(s.attr(5, 29), role(ROLE_BRIGHT));
  EXPECT_EQ(s.text(7, 6, 37), "i - Input (raw data/matrix): raw data");
  EXPECT_EQ(s.attr(7, 6), role(ROLE_HOTKEY));
  EXPECT_EQ(s.text(9, 6, 52), "d - missing data Deletion (casewise/means): casewise");
  // Output is off: the printing item and its row are blank.
  EXPECT_EQ(s.text(10, 2, 78), std::string(78, ' '));
  EXPECT_EQ(s.text(11, 6, 59), "m - Method (joining/2-way joining/k-means): joining (trees)");
  EXPECT_EQ(s.text(12, 6, 58), "c - Cluster cases (rows) or variables (columns): variables");
  EXPECT_EQ(s.text(13, 6, 55), "s - diStance measure:  Euclidean distances             ");
  EXPECT_EQ(s.text(14, 6, 48), "a - Amalgamation (linkage) rule:  Single Linkage");
  EXPECT_EQ(s.text(16, 30, 18), " define INPUT FILE");
  EXPECT_EQ(s.attr(16, 31), role(ROLE_HIGHLIGHT));
  EXPECT_EQ(s.text(18, 50, 30), " PgDn; F9-help/options; <esc> ");
  EXPECT_EQ(s.text(20, 3, 22), "F1 - data file: NONAME");
  EXPECT_EQ(s.text(5, 1, 1), "\x18");  // the scroll arrows
  EXPECT_EQ(HelpSelector.page, 1);
  EXPECT_EQ(Session.panel_cursor_row, 16);
  EXPECT_EQ(ScreenAttributes.roles[ROLE_MODULE_PANEL], role(ROLE_FRAME));
  EXPECT_EQ(now(16, 30, 10), " Wait ... ");
}

TEST_F(PanelTest, TheOptionsOfEachMethod) {
  struct Case {
    int16_t method;
    std::vector<std::pair<int, std::string>> rows;  // row, text from column 6
  };
  const std::vector<Case> cases = {
      {METHOD_KMEANS,
       {{11, "m - Method (joining/2-way joining/k-means): K-means clustering"},
        {12, "c - Cluster cases (rows) or variables (columns): variables"},
        {13, "n - Number of clusters:  2  "},
        {14, "t - maximum number of iTerations:  10 "}}},
      {METHOD_TWO_WAY,
       {{11, "m - Method (joining/2-way joining/k-means): 2-way joining     "},
        {12, "t - Threshold:  computed from data (StDv/2)" + std::string(30, ' ')},
        {13, std::string(74, ' ')},
        {14, std::string(74, ' ')}}},
  };
  for (const Case& c : cases) {
    shots_.clear();
    ClusterSpec.method = c.method;
    keys(ESC);
    EXPECT_EQ(show_cluster_panel(), 1);
    ASSERT_EQ(shots_.size(), 1u);
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(shots_[0].text(row, 6, static_cast<int>(text.size())), text) << "method " << c.method;
  }
  // The power distance shows its exponents.
  shots_.clear();
  ClusterSpec.method = METHOD_JOINING;
  ClusterChoice.distance_measure = MEASURE_POWER;
  keys(ESC);
  show_cluster_panel();
  EXPECT_EQ(shots_[0].text(13, 29, 48), "Power: SUM(ABS(x-y)**p)**1/r      p-p: 2  r-r: 2");
}

TEST_F(PanelTest, VariablesFromTheDataFileAndEnterStartsTheAnalysis) {
  open_towns("2 3");
  keys("c\r");
  EXPECT_EQ(show_cluster_panel(), 0);
  // The data block opened the file and handed PgUp back: the panel is back.
  const PanelShot* opened = shot_with(" select VARIABLES ");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->text(20, 19, 9), "towns.qex");
  // The list is typed below the window of the file's names.
  const PanelShot* list = shot_with(" VAR. LIST: ");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->holds("POPULAT"));
  EXPECT_EQ(last_shot().text(5, 29, 11), "2 variables");
  EXPECT_EQ(last_shot().text(12, 55, 5), "cases");
  EXPECT_EQ(last_shot().text(16, 30, 30), " <cr> - continue to next menu ");

  EXPECT_EQ(ClusterSpec.selected_variable_count, 2);
  EXPECT_EQ(WA_SELECTED_VARIABLES.get(1), 2);
  EXPECT_EQ(WA_SELECTED_VARIABLES.get(2), 3);
  EXPECT_EQ(WA_VARIABLE_NAMES.get(3).trimmed(), "UNEMPL");
  EXPECT_EQ(ClusterSpec.input_variable_count, 5);
  EXPECT_EQ(ClusterSpec.input_case_count, 15);
  EXPECT_EQ(ClusterChoice.objects, OBJECTS_CASES);
  // Ready for the analysis: the data unit at its data, the help of the analyses.
  EXPECT_EQ(Session.input_file_state, 3);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), FileUnits.data_starts[UNIT_DATA - 1]);
  EXPECT_EQ(HelpSelector.page, 2);
  EXPECT_EQ(OptionFlags.option(OPTION_NAME_REVIEW) & 1, 0);
  EXPECT_EQ(now(16, 30, 10), " Wait ... ");

  // Back from the analysis the same file is opened again and the list stays.
  shots_.clear();
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_EQ(shots_[0].text(5, 29, 11), "2 variables");
  EXPECT_EQ(shots_[0].text(16, 30, 30), " <cr> - continue to next menu ");
  EXPECT_EQ(Session.input_file_state, 3);
}

TEST_F(PanelTest, GuardsOfTheVariableList) {
  // Nothing to choose from yet; Enter and Space choose the remembered item.
  keys("\r\r");  // the item, then the refusal's key
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_EQ(shots_[1].text(25, 1, 26), " First define input files.");

  // One variable is too few for the joining; Esc leaves the list empty.
  shots_.clear();
  open_towns("4");
  keys("\r");  // the refusal's key; the list is asked again
  keys(ESC);
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  const PanelShot* refusal = shot_with(" Select at least two variables.");
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->text(25, 1, 31), " Select at least two variables.");
  EXPECT_EQ(ClusterSpec.selected_variable_count, 0);

  // K-means of cases takes one variable; clustering variables drops it.
  shots_.clear();
  ClusterSpec.method = METHOD_KMEANS;
  ClusterChoice.objects = OBJECTS_CASES;
  keys("v4\r");
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_EQ(shots_.back().text(5, 29, 10), "1 variable");
  EXPECT_EQ(ClusterSpec.selected_variable_count, 1);
  shots_.clear();
  keys("c");
  keys(ESC);
  show_cluster_panel();
  EXPECT_EQ(shots_.back().text(5, 29, 5), "NONE ");
  EXPECT_EQ(ClusterSpec.selected_variable_count, 0);
}

TEST_F(PanelTest, MethodChangesDropListsTooLongForTheNewMethod) {
  // A file of 120 variables.
  std::string header, row;
  for (int v = 1; v <= 120; ++v) {
    header += (v > 1 ? "," : "") + std::string("X") + std::to_string(v);
    row += (v > 1 ? "," : "") + std::to_string(v);
  }
  write_file("wide.csv", header + "\n" + row + "\n" + row + "\n");
  ASSERT_EQ(mkdata("raw wide.csv wide.qex"), 0) << read_file("mkdata.err");
  ClusterSpec.method = METHOD_KMEANS;
  keys(F1);
  keys("wide.qex\rv1-120\r");
  keys("m\r");  // k-means to joining: more than 100 (and the refusal's key)
  keys("v1-60\r");
  keys("m\r");  // joining to two-way: more than 49; the list itself allows 49 at most
  keys("v1-50\r");
  keys(ESC);
  keys("v1-49\r");
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_NE(shot_with(" Distance matrix can only be calculated for up to 100 vars."), nullptr);
  EXPECT_NE(shot_with(" Maximum number of variables for 2-way clustering is 49."), nullptr);
  EXPECT_NE(shot_with(" TOO MANY  "), nullptr);
  EXPECT_EQ(ClusterSpec.method, METHOD_TWO_WAY);
  EXPECT_EQ(ClusterSpec.selected_variable_count, 49);
  EXPECT_EQ(ClusterPanelState.list_limit, 49);
}

TEST_F(PanelTest, RangesOfTheKMeansEntries) {
  ClusterSpec.method = METHOD_KMEANS;
  // 51 clusters are refused and the entry starts again from 2; 50 are taken.
  keys("n");
  keys("51\r");
  keys("\r");  // the refusal's key
  keys("50\r");
  // 100 iterations are refused, 99 taken; Esc in the entry gives 10 again.
  keys("t");
  keys("100\r");
  keys("\r");
  keys("99\r");
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  const PanelShot* clusters = shot_with(" 2 \xF3 N \xF3 50");
  ASSERT_NE(clusters, nullptr);
  EXPECT_EQ(clusters->text(25, 1, 12), " 2 \xF3 N \xF3 50 ");
  const PanelShot* again = nullptr;
  for (size_t k = 0; k + 1 < shots_.size(); ++k)
    if (&shots_[k] == clusters) again = &shots_[k + 1];
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->text(13, 31, 3), "  2");  // proposed again from 2
  EXPECT_NE(shot_with(" 2 \xF3 N \xF3 99"), nullptr);
  EXPECT_EQ(ClusterChoice.clusters, 50);
  EXPECT_EQ(ClusterChoice.iterations, 99);
  EXPECT_EQ(last_shot().text(13, 31, 2), "50");
  EXPECT_EQ(last_shot().text(14, 41, 2), "99");

  shots_.clear();
  keys("t");
  keys(ESC);
  keys("n");
  keys(ESC);
  keys(ESC);
  show_cluster_panel();
  EXPECT_EQ(ClusterChoice.iterations, 10);
  EXPECT_EQ(ClusterChoice.clusters, 2);
}

TEST_F(PanelTest, PowerExponentsAndThresholdRanges) {
  ClusterChoice.distance_measure = MEASURE_POWER;
  keys("p5\r");
  keys("\r");  // the refusal's key
  keys("3\r");
  keys("R4\r");
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  const PanelShot* refusal = shot_with("min=1,max=4");
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->text(25, 1, 11), "min=1,max=4");
  EXPECT_EQ(power_exponent_p(), 3);
  EXPECT_EQ(power_exponent_r(), 4);
  EXPECT_EQ(last_shot().text(13, 63, 14), "p-p: 3  r-r: 4");

  // The threshold: a negative value is refused, Esc computes it from the data.
  shots_.clear();
  ClusterSpec.method = METHOD_TWO_WAY;
  keys("t-1\r");
  keys("\r");
  keys("1.5\r");
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_NE(shot_with(" min=0.0 "), nullptr);
  EXPECT_FLOAT_EQ(ClusterChoice.threshold, 1.5f);
  EXPECT_EQ(last_shot().text(12, 22, 32), "user defined threshold =   1.500");
  shots_.clear();
  keys("t");  // a threshold given goes back to the computed one
  keys("t");
  keys(ESC);
  keys(ESC);
  show_cluster_panel();
  EXPECT_LT(ClusterChoice.threshold, 0.0f);
  EXPECT_EQ(shots_[1].text(12, 22, 27), "computed from data (StDv/2)");
  EXPECT_EQ(shots_[2].text(12, 22, 27), "user defined threshold =   ");
  EXPECT_EQ(shots_.back().text(12, 22, 27), "computed from data (StDv/2)");
}

TEST_F(PanelTest, SwitchesThatCycle) {
  // Distances 1 to 7 (the matrix's own measure is passed over), rules 1 to 7,
  // missing data casewise and means, objects, methods 1 to 3.
  std::string script;
  for (int k = 0; k < 7; ++k) script += "s";
  for (int k = 0; k < 8; ++k) script += "a";
  script += "dcm";
  keys(script);
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_EQ(shots_[1].text(13, 29, 32), "City-block (Manhattan) distances");
  EXPECT_EQ(shots_[5].text(13, 29, 32), "1-Pearson r                     ");
  EXPECT_EQ(shots_[6].text(13, 29, 32), "Squared Euclidean distances     ");
  EXPECT_EQ(shots_[7].text(13, 29, 32), "Euclidean distances             ");
  EXPECT_EQ(shots_[13].text(14, 40, 13), "Ward`s method");
  EXPECT_EQ(shots_[14].text(14, 40, 14), "Single Linkage");
  EXPECT_EQ(shots_[15].text(14, 40, 16), "Complete Linkage");
  EXPECT_EQ(shots_[16].text(9, 50, 17), "mean substitution");
  EXPECT_EQ(shots_[17].text(12, 55, 9), "cases    ");
  EXPECT_EQ(shots_[18].text(11, 50, 13), "2-way joining");
  EXPECT_EQ(ClusterChoice.distance_measure, MEASURE_EUCLIDEAN);
  EXPECT_EQ(ClusterChoice.amalgamation_rule, RULE_COMPLETE);
  EXPECT_EQ(ClusterSpec.missing_data_mode, MISSING_MEANS);
  EXPECT_EQ(ClusterChoice.objects, OBJECTS_CASES);
  EXPECT_EQ(ClusterSpec.method, METHOD_TWO_WAY);
  // The highlight stands on the item chosen last.
  EXPECT_EQ(shots_[18].attr(11, 6), role(ROLE_HIGHLIGHT));
}

TEST_F(PanelTest, PrintingIsAnItemOnlyWhileOutputIsOn) {
  keys("x");  // output off: no item, nothing changes
  keys(F4);   // the data block: the printer item goes to DISK
  keys(PGUP);
  keys("x");
  keys(F4);  // ON, then OFF again
  keys(F4);
  keys(PGUP);
  keys(ESC);
  EXPECT_EQ(show_cluster_panel(), 1);
  EXPECT_EQ(shots_[1].text(10, 2, 78), std::string(78, ' '));
  const PanelShot* on = shot_with("interactive processing and selecting output");
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->text(10, 6, 13), "x - printing:");
  const PanelShot* batch = shot_with("batch processing of and printing all");
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->attr(10, 6), role(ROLE_HIGHLIGHT));
  EXPECT_EQ(ClusterChoice.printing, PRINTING_BATCH);
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(last_shot().text(10, 2, 78), std::string(78, ' '));
  // The remembered cursor left the printing item when output went off.
  EXPECT_EQ(ClusterPanelState.menu_cursor, 1);
}

TEST_F(PanelTest, EscCarriesOnlyAStoredConditionToTheNextProgram) {
  struct Case {
    uint8_t unsaved;
    int16_t state_after;
    uint8_t active_after;
  };
  for (const Case c : {Case{0, 3, 1}, Case{1, 2, 0}}) {
    Session.condition_file_state = 3;
    Session.selection_active = 1;
    SelectionCondition.unsaved = c.unsaved;
    keys(ESC);
    keys(c.unsaved ? "n" : "");  // declines to save the typed condition
    EXPECT_EQ(show_cluster_panel(), 1);
    EXPECT_EQ(Session.condition_file_state, c.state_after);
    EXPECT_EQ(Session.selection_active, c.active_after);
  }
}

}  // namespace
}  // namespace qex::test
