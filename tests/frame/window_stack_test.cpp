#include "frame/window_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "platform/console.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

constexpr std::string_view NO_SPACE = " Insufficient space for next window ";

class WindowStack : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    const uint32_t base = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
    ASSERT_NE(base, 0u);
    set_window_pool(base);
    // Every cell different in character or attribute, on all 50 rows.
    for (int row = 1; row <= 50; ++row) {
      set_attr_value(static_cast<uint8_t>(0x10 + row));
      std::string text;
      for (int col = 1; col <= 80; ++col) text += static_cast<char>('!' + (row * 7 + col) % 90);
      write_text_at(row, 1, 80, text);
    }
    set_attr_value(0x07);
  }

  static std::vector<uint8_t> cells() {
    std::vector<uint8_t> bytes(CELL_BUFFER_BYTES);
    console().cells.read_bytes(0, bytes);
    return bytes;
  }

  // A refused push shows message 19 and waits for a key; the screen at that
  // wait is kept, and the key script must hold exactly the keys it consumes.
  void expect_message_key() {
    script({0x1C0D});
    backend().program_mode = true;
    backend().screen_out_path = path("wait.txt");
  }
  std::string screen_at_wait() { return read_file("wait.txt"); }
};

TEST_F(WindowStack, EightWindowsAreSavedAndTheNinthIsRefused) {
  std::vector<std::vector<uint8_t>> screens{cells()};
  for (int k = 1; k <= MAX_SAVED_WINDOWS; ++k) {
    push_screen_window(k + 1, 3 * k, 10, 5);  // 100 bytes each, far below the pool's size
    write_text_at(k + 1, 3 * k, 10, "window " + std::to_string(k) + "  ");
    screens.push_back(cells());
  }
  EXPECT_EQ(WindowPool.depth, 9);
  EXPECT_EQ(window_pool_free_bytes(), WINDOW_POOL_SIZE - 1 - 800);

  expect_message_key();
  push_screen_window(20, 50, 10, 5);
  EXPECT_NE(screen_at_wait().find(NO_SPACE), std::string::npos) << screen_at_wait();
  EXPECT_TRUE(backend().script.empty());
  EXPECT_EQ(WindowPool.depth, 9);
  EXPECT_EQ(cells(), screens[8]) << "a refused window must leave the screen alone";

  // The refused window's pop puts nothing back; each later pop restores exactly
  // the screen from before its own push.
  pop_screen_window();
  EXPECT_EQ(cells(), screens[8]);
  EXPECT_EQ(WindowPool.depth, 9);
  for (int k = MAX_SAVED_WINDOWS; k >= 1; --k) {
    pop_screen_window();
    EXPECT_EQ(cells(), screens[static_cast<size_t>(k - 1)]) << "after popping window " << k;
    int col = 0, row = 0;
    get_text_pos_xy(col, row);
    EXPECT_EQ(row, k + 1);
    EXPECT_EQ(col, 3 * k);
  }
  EXPECT_EQ(WindowPool.depth, 1);

  pop_screen_window();  // nothing saved
  EXPECT_EQ(cells(), screens[0]);
  EXPECT_EQ(WindowPool.depth, 1);
}

TEST_F(WindowStack, PushBlanksTheAreaInTheCurrentAttribute) {
  set_attr_value(0x1E);
  push_screen_window(3, 5, 4, 2);
  for (int row = 3; row <= 4; ++row) {
    for (int col = 5; col <= 8; ++col) {
      EXPECT_EQ(console().cells.char_at(row, col), ' ');
      EXPECT_EQ(console().cells.attr_at(row, col), 0x1E);
    }
  }
  EXPECT_NE(console().cells.char_at(3, 9), ' ');
  EXPECT_NE(console().cells.char_at(5, 5), ' ');
}

TEST_F(WindowStack, TwoFullScreensOfFiftyRowsFitAndAThirdDoesNot) {
  const std::vector<uint8_t> before = cells();
  push_screen_window(1, 1, 80, 50);  // 8000 bytes
  write_text_at(10, 10, 6, "first ");
  const std::vector<uint8_t> first = cells();
  push_screen_window(1, 1, 80, 50);
  write_text_at(20, 20, 6, "second");
  const std::vector<uint8_t> second = cells();
  EXPECT_EQ(WindowPool.depth, 3);

  expect_message_key();
  push_screen_window(1, 1, 80, 50);  // 24000 bytes in all
  EXPECT_NE(screen_at_wait().find(NO_SPACE), std::string::npos);
  EXPECT_EQ(WindowPool.depth, 3);
  EXPECT_EQ(cells(), second);

  pop_screen_window();
  EXPECT_EQ(cells(), second) << "the refused save's pop must not restore the window below it";
  pop_screen_window();
  EXPECT_EQ(cells(), first);
  pop_screen_window();
  EXPECT_EQ(cells(), before);
}

// A refused window between two saved ones: each pop still matches its own push.
TEST_F(WindowStack, RefusedPushBetweenSavedWindowsKeepsPopsPaired) {
  const uint32_t base = alloc_dos_memory(13);
  ASSERT_NE(base, 0u);
  set_window_pool(base, 208);  // 207 bytes usable
  const std::vector<uint8_t> before = cells();
  push_screen_window(2, 2, 10, 5);  // 100 bytes
  write_text_at(2, 2, 1, "A");
  const std::vector<uint8_t> a = cells();

  expect_message_key();
  push_screen_window(10, 10, 20, 5);  // 200 bytes: no room
  EXPECT_NE(screen_at_wait().find(NO_SPACE), std::string::npos);
  EXPECT_EQ(cells(), a);

  push_screen_window(12, 40, 5, 5);  // 50 bytes: fits
  write_text_at(12, 40, 1, "C");
  EXPECT_EQ(WindowPool.depth, 3);

  pop_screen_window();  // C
  EXPECT_EQ(cells(), a);
  pop_screen_window();  // the refused one
  EXPECT_EQ(cells(), a);
  EXPECT_EQ(WindowPool.depth, 2);
  pop_screen_window();  // A
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(WindowPool.depth, 1);
}

TEST_F(WindowStack, ResetDropsSavedAndRefusedWindows) {
  push_screen_window(2, 2, 10, 5);
  push_screen_window(1, 1, 80, 50);
  expect_message_key();
  push_screen_window(1, 1, 80, 50);
  reset_window_stack();
  EXPECT_EQ(WindowPool.depth, 1);
  EXPECT_EQ(window_pool_free_bytes(), WINDOW_POOL_SIZE - 1);

  // A window saved afterwards is restored by its own pop.
  const std::vector<uint8_t> before = cells();
  push_screen_window(4, 4, 3, 3);
  pop_screen_window();
  EXPECT_EQ(cells(), before);
}

TEST_F(WindowStack, NoPoolRefusesEveryWindow) {
  set_window_pool(0, 0);
  const std::vector<uint8_t> before = cells();
  expect_message_key();
  push_screen_window(2, 2, 10, 5);
  EXPECT_NE(screen_at_wait().find(NO_SPACE), std::string::npos);
  EXPECT_EQ(WindowPool.depth, 1);
  pop_screen_window();
  EXPECT_EQ(cells(), before);
}

}  // namespace
}  // namespace qex
