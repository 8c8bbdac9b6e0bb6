#include "frame/progress_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/console.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

constexpr uint8_t BRIGHT = 0x79;

class ProgressBoxTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    const uint32_t base = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
    ASSERT_NE(base, 0u);
    set_window_pool(base);
    for (int row = 1; row <= 25; ++row)
      write_text_at(row, 1, 80, std::string(80, static_cast<char>('a' + row % 26)));
    before = cells();
  }

  static std::vector<uint8_t> cells() {
    std::vector<uint8_t> bytes(CELL_BUFFER_BYTES);
    console().cells.read_bytes(0, bytes);
    return bytes;
  }

  // Half cells the bar shows on its row: two for a full block, one for the half block.
  int half_cells_shown(int row) {
    int n = 0;
    for (int col = PROGRESS_BAR_COLUMN; col < PROGRESS_BAR_COLUMN + PROGRESS_BAR_CELLS; ++col) {
      const uint8_t ch = console().cells.char_at(row, col);
      if (ch == 0xDB) n += 2;
      if (ch == 0xDD) n += 1;
      if (ch == 0xDB || ch == 0xDD) {
        EXPECT_EQ(attr_at(row, col), BRIGHT) << col;
      }
    }
    return n;
  }

  void expect_closed() {
    EXPECT_FALSE(progress_box_open());
    EXPECT_EQ(WindowPool.depth, 1);
    EXPECT_EQ(InterruptGuard.on, 1);
    EXPECT_TRUE(cells() == before) << dump();
  }

  std::vector<uint8_t> before;
};

TEST_F(ProgressBoxTest, BoxStandsOnThePanelCursorRow) {
  Session.panel_cursor_row = 8;
  open_progress_box(99);
  EXPECT_TRUE(progress_box_open());
  EXPECT_EQ(InterruptGuard.on, 0);
  EXPECT_EQ(
      text_at(6, 13, 54), "┌" + [] {
        std::string s;
        for (int i = 0; i < 52; ++i) s += "─";
        return s;
      }() + "┐");
  EXPECT_EQ(text_at(7, 15, 23), "Processing the data ...");
  EXPECT_EQ(attr_at(7, 15), 0x17);
  std::string shade;
  for (int i = 0; i < 50; ++i) shade += "░";
  EXPECT_EQ(text_at(8, 15, 50), shade);
  EXPECT_EQ(text_at(9, 13, 1), "└");
  close_progress_box();
  expect_closed();

  // Outside rows 3 to 20 the box goes to row 15.
  for (int row : {2, 21, 0}) {
    Session.panel_cursor_row = static_cast<int16_t>(row);
    open_progress_box(10);
    EXPECT_EQ(text_at(14, 15, 23), "Processing the data ...") << row;
    EXPECT_EQ(ProgressState.row, 15);
    close_progress_box();
  }
  expect_closed();
}

// A module may move the box: its left frame goes to the session's progress
// column, the bar two columns right of it, and it never leaves the screen.
TEST_F(ProgressBoxTest, BoxFollowsTheProgressColumn) {
  Session.panel_cursor_row = 8;
  for (const auto& [column, left] : {std::pair{20, 20}, std::pair{50, 27}}) {
    Session.progress_column = static_cast<int16_t>(column);
    open_progress_box(10);
    EXPECT_EQ(text_at(6, left, 1), "┌") << column;
    EXPECT_EQ(text_at(7, left + 2, 23), "Processing the data ...") << column;
    update_progress(5);
    EXPECT_EQ(text_at(8, left + 2, 1), "█") << column;
    close_progress_box();
  }
  expect_closed();
}

TEST_F(ProgressBoxTest, NinetyNineCasesAdvanceOneHalfCellEach) {
  open_progress_box(99);
  for (int k = 1; k < 99; ++k) {
    update_progress(k);
    ASSERT_EQ(half_cells_shown(15), k) << "case " << k;
  }
  update_progress(99);
  expect_closed();
}

TEST_F(ProgressBoxTest, TenCasesJumpAboutTenHalfCellsEach) {
  // The step is 10/99: the first case passes the first threshold of 0 and the
  // one at 1; after that each case passes one threshold, 9.9 steps wide.
  open_progress_box(10);
  const int expected[] = {19, 29, 39, 49, 59, 69, 79, 89};
  for (int k = 1; k <= 8; ++k) {
    update_progress(k);
    EXPECT_EQ(half_cells_shown(15), expected[k - 1]) << "case " << k;
  }
  update_progress(9);
  EXPECT_GE(half_cells_shown(15), 98);
  EXPECT_TRUE(progress_box_open());
  update_progress(10);
  expect_closed();
}

TEST_F(ProgressBoxTest, OneCaseClosesAtOnce) {
  open_progress_box(1);
  EXPECT_TRUE(progress_box_open());
  update_progress(1);
  expect_closed();
}

// Updates after the box has closed, and a box with nothing to count, return
// at once instead of spinning.
TEST_F(ProgressBoxTest, NoCasesAndLateUpdatesReturnAtOnce) {
  open_progress_box(0);
  expect_closed();
  update_progress(0);
  update_progress(5);
  close_progress_box();
  expect_closed();
  open_progress_box(-3);
  expect_closed();

  open_progress_box(4);
  update_progress(4);
  update_progress(4);
  update_progress(7);
  expect_closed();

  Session.case_count = 0;
  open_progress_for_cases();
  expect_closed();
}

TEST_F(ProgressBoxTest, CaseBoxCountsTheOpenFilesCases) {
  Session.case_count = 99;
  open_progress_for_cases();
  update_progress(50);
  EXPECT_EQ(half_cells_shown(15), 50);  // the bar catches up with the cases it was not told of
  close_progress_box();
  expect_closed();
}

TEST_F(ProgressBoxTest, KeyPromptAtTheEndOfAnAnalysisClosesTheBox) {
  open_progress_box(20);
  update_progress(3);
  script({0x1C0D});
  finish_with_key_prompt();
  EXPECT_FALSE(progress_box_open());
  EXPECT_EQ(WindowPool.depth, 1);
  EXPECT_EQ(text_at(14, 15, 23), std::string(23, 'o'));
}

}  // namespace
}  // namespace qex
