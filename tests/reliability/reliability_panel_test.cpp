#include "modules/reliability/reliability_panel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/session.h"
#include "modules/reliability/reliability_spec.h"
#include "services/case_weight.h"
#include "services/variable_list.h"
#include "tests/reliability/module_fixture.h"

namespace qex {
namespace {

class ReliabilityPanelTest : public test::ReliabilityModuleTest {};

TEST_F(ReliabilityPanelTest, FirstScreenAndEscLeaves) {
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  ASSERT_FALSE(shots_.empty());
  const test::RelShot& s = shots_[0];
  EXPECT_EQ(s.text(5, 6, 36), "v - select Variables (items):   NONE");
  EXPECT_EQ(s.text(6, 2, 78), std::string(78, ' '));  // no split half without items
  EXPECT_EQ(s.text(7, 6, 37), "i - Input (raw data/matrix): raw data");
  EXPECT_EQ(s.text(9, 6, 52), "d - missing data Deletion (casewise/means): casewise");
  EXPECT_EQ(s.text(11, 6, 43), "c - Correlation matrix:  Standard Pearson r");
  EXPECT_EQ(s.text(12, 2, 78), std::string(78, ' '));  // codes only for tetrachoric kinds
  EXPECT_EQ(s.text(13, 6, 60), "m - compute Multiple regression between items and scale: NO ");
  EXPECT_EQ(s.text(14, 2, 78), std::string(78, ' '));  // printing only with output on
  EXPECT_EQ(s.text(15, 30, 28), " define FILES and VARIABLES ");
  EXPECT_EQ(Session.panel_cursor_row, 15);
  EXPECT_EQ(ReliabilitySpec.panel_state, 3);
}

TEST_F(ReliabilityPanelTest, ItemsOfTheDataFileAndEnterStartsTheAnalysis) {
  name_scale_file();
  keys("v1-5\r\r");
  EXPECT_EQ(show_reliability_panel(), 0);
  EXPECT_EQ(ReliabilitySpec.item_count, 5);
  EXPECT_EQ(ReliabilitySpec.file_variables, 6);
  EXPECT_EQ(ReliabilitySpec.file_cases, 24);
  EXPECT_EQ(item_name(1).view(), "CALM    ");
  EXPECT_EQ(item_name(5).view(), "CHEERFUL");
  EXPECT_EQ(ReliabilityArrays.items[3], 3);
  // The items' missing-data code 9, as the single-precision file holds it.
  EXPECT_EQ(ReliabilityArrays.missing[2], 0x41100000u);
  EXPECT_TRUE(shown(" <cr> - continue to next menu "));
  EXPECT_TRUE(shown("v - select Variables (items):    5"));
  EXPECT_TRUE(shown("s - Split half reliability (select two variable lists):  NO "));
}

// Two items are too few; a variable twice in the scale would correlate with
// itself.  Each refusal takes its key; Esc then leaves no list.
TEST_F(ReliabilityPanelTest, GuardsOfTheItemList) {
  for (const auto& [list, text] :
       {std::pair{"1 2", "Select at least 3 variables"}, std::pair{"1 1 2", "Variable selected twice"}}) {
    SCOPED_TRACE(list);
    reset_variable_list_entry();
    name_scale_file();
    shots_.clear();
    keys(std::string("v") + list + "\r \x1B");
    keys(test::KEY_ESC);
    EXPECT_EQ(show_reliability_panel(), 1);
    EXPECT_EQ(ReliabilitySpec.item_count, 0);
    EXPECT_TRUE(shown(text));
  }
}

TEST_F(ReliabilityPanelTest, ItemsNeedADataFile) {
  keys("v");
  keys(test::KEY_ESC);
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_TRUE(shown("First define data file."));
}

// The rules of the fields, each from the state that shows it.
TEST_F(ReliabilityPanelTest, ConsistencyRules) {
  // More than 50 items: casewise deletion only.
  ReliabilitySpec.item_count = 51;
  ReliabilitySpec.missing_data = MISSING_MEANS;
  apply_panel_rules();
  EXPECT_EQ(ReliabilitySpec.missing_data, MISSING_CASEWISE);
  // One item is no list.
  ReliabilitySpec.item_count = 1;
  apply_panel_rules();
  EXPECT_EQ(ReliabilitySpec.item_count, 0);
  EXPECT_EQ(text_at(23, 1, 37), "Select at least two variables (items)");
  // A half of one item switches the split half off.
  ReliabilitySpec.item_count = 5;
  ReliabilityOptions.split_half = OPTION_YES;
  HalfListsAndCodes.first_half_count = 1;
  HalfListsAndCodes.second_half_count = 3;
  apply_panel_rules();
  EXPECT_EQ(ReliabilityOptions.split_half, OPTION_NO);
  // Halves short of the list are noted.
  ReliabilityOptions.split_half = OPTION_YES;
  HalfListsAndCodes.first_half_count = 2;
  HalfListsAndCodes.second_half_count = 2;
  apply_panel_rules();
  EXPECT_EQ(ReliabilityOptions.split_half, OPTION_YES);
  EXPECT_EQ(text_at(24, 1, 26), "       originally selected");
  // Matrix input weights nothing.
  ReliabilitySpec.input_kind = INPUT_MATRIX;
  WeightSpec.on = 1;
  apply_panel_rules();
  EXPECT_EQ(WeightSpec.on, 0);
}

TEST_F(ReliabilityPanelTest, CorrelationKindsAndTheirGuards) {
  name_scale_file();
  // 101 items keep "NO"; a tetrachoric kind forbids mean substitution.
  ReliabilitySpec.item_count = 101;
  ReliabilitySpec.correlation_kind = CORR_NO_MATRIX;
  keys("c");
  keys(test::KEY_ESC);
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_TRUE(shown("A corr. matrix can only be computed for up to 100 vars."));
  EXPECT_EQ(ReliabilitySpec.correlation_kind, CORR_NO_MATRIX);

  shots_.clear();
  ReliabilitySpec.item_count = 100;
  keys("c");  // 3: the quick tetrachoric r
  keys("d");
  keys(test::KEY_ESC);
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_EQ(ReliabilitySpec.correlation_kind, CORR_TETRACHORIC_COSPI);
  EXPECT_TRUE(shown("Only casewise deletion available for tetrachoric corrs."));
  EXPECT_TRUE(shown("Consult manual for details."));
  EXPECT_EQ(ReliabilitySpec.missing_data, MISSING_CASEWISE);
}

// Esc in a code field gives 0 and 1, where the program starts with 1 and 0.
TEST_F(ReliabilityPanelTest, CodesOfDichotomizedItems) {
  ReliabilitySpec.correlation_kind = CORR_TETRACHORIC_ITERATIVE;
  EXPECT_EQ(HalfListsAndCodes.code_1, 1);
  EXPECT_EQ(HalfListsAndCodes.code_2, 0);
  keys("o\x1B");
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_EQ(HalfListsAndCodes.code_1, 0);
  EXPECT_EQ(HalfListsAndCodes.code_2, 1);
  EXPECT_TRUE(shown("Iterative procedure takes UP TO 20 TIMES LONGER than Cos p formula."));
}

TEST_F(ReliabilityPanelTest, SplitHalfListsFromTheItems) {
  name_scale_file();
  keys("v1-5\r");
  keys("s1 2\r3 4 5\r");
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_EQ(ReliabilityOptions.split_half, OPTION_YES);
  EXPECT_EQ(HalfListsAndCodes.first_half_count, 2);
  EXPECT_EQ(HalfListsAndCodes.second_half_count, 3);
  EXPECT_EQ(ReliabilityArrays.half2[1], 3);
  EXPECT_TRUE(shown("ITEM LIST, FIRST HALF"));
}

struct MatrixCase {
  const char* label;
  int type;
  int cases;
  const char* text;
  bool taken;
};

TEST_F(ReliabilityPanelTest, MatrixInputTakesOnlyCorrelationMatrices) {
  const MatrixCase cases[] = {
      {"correlations", 1, 20, nullptr, true},
      {"cross-products", 2, 20, "This is not a correlation matrix file.", false},
      {"dissimilarities", 4, 20, " is NOT a CORRELATION matrix ", false},
      {"one case", 1, 1, " N.of cases < 2 ", false},
  };
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(c.label);
    reset_reliability_records();
    shots_.clear();
    const std::string name = "m" + std::to_string(c.type) + std::to_string(c.cases) + ".qex";
    make_matrix(name, c.type, c.cases);
    keys("i" + name + "\r");
    if (!c.taken) keys("\r");  // the refusal's key
    keys(test::KEY_ESC);
    EXPECT_EQ(show_reliability_panel(), 1);
    EXPECT_EQ(ReliabilitySpec.input_kind, c.taken ? INPUT_MATRIX : INPUT_RAW_DATA);
    if (c.text != nullptr) {
      EXPECT_TRUE(shown(c.text));
    }
    if (c.taken) {
      EXPECT_EQ(ReliabilitySpec.matrix_variables, 3);
      EXPECT_EQ(ReliabilitySpec.matrix_cases, 20);
      EXPECT_EQ(Session.request_word, MATRIX_REQUEST_MARK);
    }
  }
}

// With matrix input the weight item (F2) is refused, the list may not pass
// 100 items, and "c" keeps Pearson r.
TEST_F(ReliabilityPanelTest, MatrixInputRefusals) {
  make_matrix("cor.qex", 1);
  keys("icor.qex\r");
  keys(test::KEY_F2);
  keys("\r");
  keys("c\r");
  keys("v1-3\r\r");
  EXPECT_EQ(show_reliability_panel(), 0);
  EXPECT_TRUE(shown("If matrix input data weighting not allowed."));
  EXPECT_TRUE(shown("A correlation matrix will be read for input."));
  EXPECT_EQ(ReliabilitySpec.correlation_kind, CORR_PEARSON);
  EXPECT_EQ(ReliabilitySpec.item_count, 3);
  EXPECT_EQ(item_name(2).view(), "BETA    ");
}

// A matrix file that can no longer be opened when its rows are to be listed
// returns the panel to raw data.
TEST_F(ReliabilityPanelTest, AMatrixFileGoneBeforeTheListReturnsToRawData) {
  make_matrix("gone.qex", 1);
  keys("igone.qex\r");
  keys("v");
  keys("\r");  // the open error's key
  keys(test::KEY_ESC);
  const auto shoot = backend().on_key_wait;
  backend().on_key_wait = [&](const Console& c) {
    shoot(c);
    if (!backend().script.empty() && (backend().script.front() & 0xFF) == 'v')
      std::filesystem::remove(path("gone.qex"));
  };
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_EQ(ReliabilitySpec.input_kind, INPUT_RAW_DATA);
  EXPECT_EQ(ReliabilitySpec.item_count, 0);
}

// The matrix's header line on row 8 stands whole beside the menu.
TEST_F(ReliabilityPanelTest, TheMatrixHeaderLineIsShownWhole) {
  make_matrix("cor.qex", 1);
  keys("icor.qex\r");
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_EQ(text_at(8, 1, 32), "header of  MATRIX  file: cor.qex");
}

// A kind chosen before the matrix became the input is not that of the matrix
// read: the analysis takes it as the Pearson correlations it stores.
TEST_F(ReliabilityPanelTest, MatrixInputReadsPearsonCorrelationsWhateverKindWasChosen) {
  make_matrix("cor.qex", 1);
  for (const int16_t kind : {CORR_NO_MATRIX, CORR_TETRACHORIC_COSPI, CORR_TETRACHORIC_ITERATIVE}) {
    ReliabilitySpec.correlation_kind = kind;
    keys("icor.qex\r");
    keys("v1-3\r\r");
    EXPECT_EQ(show_reliability_panel(), 0) << kind;
    EXPECT_EQ(ReliabilitySpec.input_kind, INPUT_MATRIX) << kind;
    EXPECT_EQ(ReliabilitySpec.correlation_kind, CORR_PEARSON) << kind;
    ReliabilitySpec.input_kind = INPUT_RAW_DATA;
  }
}

}  // namespace
}  // namespace qex

namespace qex {
namespace {

// A stored matrix holds no per-item data: a list of more than 100 of its rows
// (which would need the pass without a matrix) is refused and typed again.
TEST_F(ReliabilityPanelTest, MatrixInputTakesAtMost100Items) {
  std::string csv;
  for (int v = 1; v <= 101; ++v) csv += (v > 1 ? ",V" : "V") + std::to_string(v);
  csv += "\n";
  for (int i = 1; i <= 101; ++i) {
    for (int j = 1; j < i; ++j) csv += "0,";
    csv += "1\n";
  }
  csv += "mean";
  for (int v = 1; v <= 101; ++v) csv += ",0";
  csv += "\nsd";
  for (int v = 1; v <= 101; ++v) csv += ",1";
  csv += "\n";
  write_file("big.csv", csv);
  ASSERT_EQ(test::run_mkdata("matrix --type 1 --cases 30 big.csv big.qex"), 0) << read_file("mkdata.err");
  keys("ibig.qex\r");
  keys("v1-101\r \x1B");  // refused, its key, then Esc: no list
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_TRUE(shown(TEXT_MATRIX_UP_TO_100));
  EXPECT_EQ(ReliabilitySpec.item_count, 0);
  EXPECT_EQ(ReliabilitySpec.correlation_kind, CORR_PEARSON);
}

}  // namespace
}  // namespace qex

namespace qex {
namespace {

// The cursor keys move over the items that are offered (no split half
// without items); Space acts on the current one.
TEST_F(ReliabilityPanelTest, CursorKeysAndSpace) {
  name_scale_file();
  keys(std::string("\0\x50\0\x50 ", 5));  // Down to the input, Down to missing data, Space
  keys(test::KEY_ESC);
  EXPECT_EQ(show_reliability_panel(), 1);
  EXPECT_EQ(ReliabilitySpec.missing_data, MISSING_MEANS);
  EXPECT_TRUE(shown("d - missing data Deletion (casewise/means): mean substitution"));
}

}  // namespace
}  // namespace qex
