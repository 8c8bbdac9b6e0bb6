/*
 * Drives the column list picker with scripted keys on a headless screen and checks its result
 * together with the text and attributes it leaves there. The fixture builds a packed name table in
 * far memory, and each test queues its keys before calling the picker, which then consumes them.
 * The result is a 1-based entry number for Enter, its negative for Space, and 0 for Esc.
 */
#include "frame/column_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/menu_driver.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "services/line_buffer.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// Each word holds the scan code in the high byte and the character in the low byte, which is 0 for
// cursor keys and Del.
constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_SPACE = 0x3920, KEY_DOWN = 0x5000,
                   KEY_RIGHT = 0x4D00, KEY_LEFT = 0x4B00, KEY_END = 0x4F00, KEY_PGDN = 0x5100,
                   KEY_DEL = 0x5300, KEY_X = 0x2D78;
constexpr uint8_t WINDOW = 0x17, WINDOW_INVERSE = 0x71;

// 20 names of 8 characters, "NAME01  " to "NAME20  ", in far memory.
class ColumnListTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    // The size is in 16-byte paragraphs: 160 bytes of names need 10, and one more is added.
    table = alloc_dos_memory(20 * 8 / 16 + 1);
    ASSERT_NE(table, 0u);
    std::string names;
    for (int i = 1; i <= 20; ++i) {
      char name[9];
      std::snprintf(name, sizeof name, "NAME%02d  ", i);
      // Appending stops at the terminator, so the names stay packed 8 bytes apart, the entry width
      // passed to the picker.
      names += name;
    }
    ASSERT_TRUE(copy_to_linear(std::span(reinterpret_cast<const uint8_t*>(names.data()), names.size()), table,
                               static_cast<uint32_t>(names.size())));
  }

  // A window of 5 rows (3 rows of names) at row 10, 80 wide: 8 names a row.
  int pick(int chosen = 0) {
    // The picker takes the starting entry from chosen and writes its result back into it.
    pick_from_column_list(10, 1, 80, 5, table, 8, 20, chosen);
    return chosen;
  }

  uint32_t table = 0;
};

TEST_F(ColumnListTest, LaysOutTheEntriesCentredInRows) {
  script({KEY_ESC});
  EXPECT_EQ(pick(), 0);
  // 8 cells of 9 columns centred in 80: from column 5, each a blank and the name.
  EXPECT_EQ(text_at(11, 5, 18), " NAME01   NAME02  ");
  EXPECT_EQ(text_at(11, 68, 9), " NAME08  ");
  EXPECT_EQ(text_at(12, 5, 9), " NAME09  ");
  EXPECT_EQ(text_at(13, 5, 36), " NAME17   NAME18   NAME19   NAME20  ");
  EXPECT_EQ(text_at(13, 41, 36), std::string(36, ' '));
  EXPECT_EQ(attr_at(11, 5), WINDOW);
  // The highlight covers the 8 name characters, columns 6 to 13, but not the blank that leads the
  // cell.
  EXPECT_EQ(attr_at(11, 6), WINDOW_INVERSE);
  EXPECT_EQ(attr_at(11, 13), WINDOW_INVERSE);
  EXPECT_EQ(attr_at(11, 15), WINDOW);
  EXPECT_EQ(attr_at(13, 70), WINDOW);  // a cell past the last entry
}

TEST_F(ColumnListTest, KeysChooseMoveAndEndTheList) {
  struct Case {
    const char* what;
    std::initializer_list<uint16_t> keys;
    int chosen;
  };
  // Each case starts on entry 1 and Down adds a row of 8, so two Right and one Down give 1 + 2 + 8
  // = 11. Five Right reach entry 6, whose column is empty in the last row, so PgDn lands on 20.
  const Case cases[] = {
      {"Enter on the first", {KEY_ENTER}, 1},
      {"two right, one down", {KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_ENTER}, 11},
      {"Left at the edge does not wrap", {KEY_LEFT, KEY_ENTER}, 1},
      {"End stops on the last entry, not past it", {KEY_END, KEY_ENTER}, 20},
      {"PgDn into the short row",
       {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_PGDN, KEY_ENTER},
       20},
      {"Space gives the negated index", {KEY_DOWN, KEY_SPACE}, -9},
      {"other keys are ignored", {KEY_X, KEY_DEL, KEY_ESC}, 0},
  };
  for (const Case& c : cases) {
    script(c.keys);
    EXPECT_EQ(pick(), c.chosen) << c.what;
  }
}

TEST_F(ColumnListTest, DelEndsTheListOnlyWhenAsked) {
  // The -1 makes Del end the list; without it, as in the cases above, Del is ignored.
  LastKey.code = -1;
  script({KEY_RIGHT, KEY_DEL});
  EXPECT_EQ(pick(), 2);
  EXPECT_EQ(LastKey.code, SCAN_DEL);
}

TEST_F(ColumnListTest, ReopensOnTheChosenEntryAndCleansUp) {
  LineBuffer.put(1, "left over");
  script({KEY_END, KEY_SPACE});
  EXPECT_EQ(pick(), -20);
  EXPECT_EQ(LineBuffer.text(1, 9), std::string(9, ' '));
  // Reopened on entry 20, the list shows it as current and moves on from it.
  script({KEY_LEFT, KEY_ENTER});
  EXPECT_EQ(pick(20), 19);
  // NAME19 is third in its row: its cell starts at 5 + 2 * 9 = 23 and its name at 24.
  EXPECT_EQ(attr_at(13, 24), WINDOW_INVERSE);  // NAME19
}

}  // namespace
}  // namespace qex
