#include "frame/variable_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "services/data_file.h"
#include "services/open_file_variables.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_DOWN = 0x5000, KEY_UP = 0x4800,
                   KEY_RIGHT = 0x4D00, KEY_END = 0x4F00;
constexpr uint8_t NORMAL = 0x70, BRIGHT = 0x79, HIGHLIGHT = 0x07;

class VariableWindowTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    const std::string names = "AGE     INCOME  SEX     REGION  SCORE1  SCORE2  WEIGHT  LONGNAME";
    table.assign(names.begin(), names.end());
  }
  // Rows 5 to 10: four rows of variables inside the frame.
  void show(uint8_t draw_only) { show_variable_names(5, 6, table, 8, draw_only); }

  std::vector<uint8_t> table;
};

TEST_F(VariableWindowTest, GridViewShowsSixVariablesARow) {
  show(1);
  EXPECT_EQ(text_at(5, 1, 1), "┌");
  EXPECT_EQ(text_at(10, 80, 1), "┘");
  EXPECT_EQ(text_at(6, 2, 13), "  1-AGE      ");
  EXPECT_EQ(text_at(6, 15, 13), "  2-INCOME   ");
  EXPECT_EQ(text_at(6, 67, 13), "  6-SCORE2   ");
  EXPECT_EQ(text_at(7, 2, 26), "  7-WEIGHT     8-LONGNAME ");
  EXPECT_EQ(text_at(8, 2, 13), std::string(13, ' '));
  EXPECT_EQ(attr_at(6, 4), HIGHLIGHT);  // the current variable's number
  EXPECT_EQ(attr_at(6, 5), NORMAL);
  EXPECT_EQ(attr_at(6, 6), BRIGHT);
  EXPECT_EQ(attr_at(6, 17), NORMAL);
  EXPECT_EQ(text_at(10, 73, 7), " <esc> ");
  EXPECT_EQ(attr_at(10, 73), HIGHLIGHT);
  EXPECT_EQ(text_at(10, 63, 10), "──────────");  // no zoom without raw data
}

TEST_F(VariableWindowTest, EnterSwitchesToTheListViewOnTheSameVariable) {
  script({KEY_RIGHT, KEY_DOWN, KEY_ENTER, KEY_ESC});
  show(0);
  // Variable 8 is current; the list scrolls to show it on its last row.
  EXPECT_EQ(text_at(6, 2, 30), " Variable number   5: SCORE1  ");
  EXPECT_EQ(text_at(9, 2, 30), " Variable number   8: LONGNAME");
  EXPECT_EQ(attr_at(9, 2), HIGHLIGHT);
  EXPECT_EQ(attr_at(6, 2), NORMAL);
  EXPECT_EQ(attr_at(9, 24), BRIGHT);

  script({KEY_RIGHT, KEY_DOWN, KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ESC});
  show(0);
  // Back in the grid view with variable 7 current.
  EXPECT_EQ(text_at(7, 2, 13), "  7-WEIGHT   ");
  EXPECT_EQ(attr_at(7, 4), HIGHLIGHT);
  EXPECT_EQ(attr_at(6, 4), NORMAL);
}

TEST_F(VariableWindowTest, CursorStaysOnVariables) {
  script({KEY_END, KEY_ENTER, KEY_ESC});
  show(0);
  // End goes to the last cell of the short row, which is variable 8.
  EXPECT_EQ(attr_at(9, 2), HIGHLIGHT);
  EXPECT_EQ(text_at(9, 2, 30), " Variable number   8: LONGNAME");
}

TEST_F(VariableWindowTest, RawDataOffersTheValueReviewInTheListView) {
  Session.input_file_state = 3;
  script({KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC});
  show(0);
  // Enter in the list view reviews the values (a far block taken and given
  // back) and stays in the list view.
  EXPECT_EQ(text_at(10, 63, 10), " <cr>-Zoom");
  EXPECT_EQ(attr_at(10, 63), HIGHLIGHT);
  EXPECT_EQ(text_at(7, 2, 30), " Variable number   2: INCOME  ");
  EXPECT_EQ(attr_at(7, 2), HIGHLIGHT);
  for (uint32_t slot : FarBlockTable.slots) EXPECT_EQ(slot, 0u);

  // Long names: the grid view offers the zoom, the list view shows them.
  DataFileLayout.has_long_names = 1;
  show(1);
  EXPECT_EQ(text_at(10, 63, 10), " <cr>-Zoom");
  script({KEY_ENTER, KEY_ESC});
  show(0);
  EXPECT_EQ(text_at(6, 2, 33), " Variable number   1: AGE      = ");
}

TEST_F(VariableWindowTest, NameTableIsTheRegisteredOne) {
  Session.variable_count = 2;
  EXPECT_TRUE(open_file_name_table().empty());
  const uint32_t at = alloc_dos_memory(1);
  ASSERT_NE(at, 0u);
  const std::string names = "AGE     INCOME  ";
  ASSERT_TRUE(
      copy_to_linear(std::span(reinterpret_cast<const uint8_t*>(names.data()), names.size()), at, 16));
  OptionFlags.variable_names = at;
  const std::span<const uint8_t> table = open_file_name_table();
  ASSERT_EQ(table.size(), 16u);
  EXPECT_EQ(std::string(table.begin(), table.end()), names);
}

TEST(OptionFlags, ModuleMaskOffersTheUsualOptions) {
  reset_option_flags();
  HelpSelector.page = 2;
  set_option_flags(MODULE_OPTION_MASK);
  for (int n = 1; n <= OPTION_COUNT; ++n)
    EXPECT_EQ(OptionFlags.option(n), (n == 7 || n == 10) ? OPTION_WITHDRAWN : OPTION_OFFERED) << n;
  EXPECT_EQ(HelpSelector.page, 2);
  set_option_flags(MODULE_OPTION_MASK & ~1u);
  EXPECT_EQ(HelpSelector.page, -2);
  set_option_flags(MODULE_OPTION_MASK & ~1u);
  EXPECT_EQ(HelpSelector.page, -2);
  set_option_flags(1);
  EXPECT_EQ(HelpSelector.page, 2);

  // The review key follows the registered name table.
  enable_review_key();
  EXPECT_EQ(OptionFlags.option(OPTION_NAME_REVIEW), 0);
  OptionFlags.variable_names = 0x1000;
  enable_review_key();
  EXPECT_EQ(OptionFlags.option(OPTION_NAME_REVIEW), 1);
  OptionFlags.option(OPTION_NAME_REVIEW) = OPTION_OFFERED;
  disable_review_key();
  EXPECT_EQ(OptionFlags.option(OPTION_NAME_REVIEW), 0x80);
  reset_option_flags();
}

}  // namespace
}  // namespace qex
