/*
 * Drives the integer and real entry fields, their range checks and the review's value area through
 * a scripted keyboard and an in-memory screen. A test queues keys, calls the entry function and
 * then compares its result, the value and the screen text. When the queue runs dry while a field
 * or message still waits for a key, ScriptExhausted ends the call, and the tests use this to look
 * at the screen in the middle of an entry. The window pool set up by the fixture is what the
 * review area takes its size from.
 */
#include "frame/value_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/value_review.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// Key words hold the scan code in the high byte and the character in the low byte; F1 has no
// character, so its low byte is zero.
constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_CTRL_BKSP = 0x0E7F, KEY_F1 = 0x3B00;

// The field: row 10, column 20, 7 positions (6 typed); the key hint on row 12,
// the error texts at row 10, column 30.
constexpr int ROW = 10, COL = 20, LENGTH = 7, ERR_ROW = 10, ERR_COL = 30;

// Gives each test default attributes, a 25-row screen and a fresh window pool. The pool's base is
// kept so that a test can register the same memory again with a smaller size.
class ValueEntryTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    // DOS memory is requested in 16-byte paragraphs, hence the division.
    pool_base_ = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
    set_window_pool(pool_base_);
  }
  void keys(const std::vector<uint16_t>& words) {
    for (uint16_t w : words) backend().script.push_back(w);
  }
  // Typed characters carry no scan code, only the character in the low byte.
  void type(const std::string& s) {
    for (char c : s) backend().script.push_back(static_cast<uint8_t>(c));
  }
  // Cursor and end start anew on each call, so the field counts as fresh and the first typed key
  // replaces the proposed value. The real result is dropped here.
  int enter_integer(int16_t& value) {
    int16_t cursor = 1, end = LENGTH;
    float real = 0;
    return enter_integer_value(ROW, COL, LENGTH, cursor, end, 0, 1, 12, 1, ERR_ROW, ERR_COL,
                               VALUE_FORMAT_INTEGER, real, value);
  }
  int enter_real(float& value, int16_t end = LENGTH) {
    int16_t cursor = 1;
    return enter_real_value(ROW, COL, LENGTH, cursor, end, 1, 12, 1, ERR_ROW, ERR_COL, value);
  }
  uint32_t pool_base_ = 0;
};

TEST_F(ValueEntryTest, AFreshFieldProposesTheValueAndTheFirstKeyReplacesIt) {
  int16_t value = 5;
  // With no keys queued, the call draws the field and the key hint and then stops at its first
  // read, which leaves both on the screen to be checked.
  EXPECT_THROW(enter_integer(value), ScriptExhausted);
  EXPECT_EQ(text_at(ROW, COL, 6), "     5");
  EXPECT_EQ(text_at(12, 1, 16), " ← E H →   <Ctrl");

  type("42");
  keys({KEY_ENTER});
  value = 5;
  EXPECT_EQ(enter_integer(value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(text_at(12, 1, 40), std::string(40, ' '));  // the key hint is gone
}

TEST_F(ValueEntryTest, TypedTextsThatAreRefused) {
  struct Case {
    const char* typed;
    const char* message;
  };
  // The accepted range is -32767 to 32767, so -32768 is already too small although it would fit an
  // int16_t. Texts that are not whole numbers get the third message instead.
  const std::vector<Case> cases = {
      {"40000", " TOO  LARGE "}, {"-32768", " TOO  SMALL "}, {"99999999999", " TOO  LARGE "},
      {"12x", " CORRECT IT "},   {"abc", " CORRECT IT "},    {"1.5", " CORRECT IT "},
      {"-", " CORRECT IT "},
  };
  for (const Case& c : cases) {
    int16_t value = 5;
    keys({KEY_CTRL_BKSP});
    type(c.typed);
    keys({KEY_ENTER});
    // The counter runs on through the loop, so each case compares with its own starting count.
    const int beeps = backend().beeps;
    // A refusal does not return to the caller: the field is edited again, and the empty script
    // ends that second round.
    EXPECT_THROW(enter_integer(value), ScriptExhausted) << c.typed;
    EXPECT_EQ(text_at(ERR_ROW, ERR_COL, 12), c.message) << c.typed;
    EXPECT_EQ(attr_at(ERR_ROW, ERR_COL), ScreenAttributes.roles[ROLE_HIGHLIGHT]) << c.typed;
    EXPECT_EQ(backend().beeps, beeps + 1) << c.typed;
    EXPECT_EQ(value, 5) << c.typed;
  }
}

TEST_F(ValueEntryTest, RefusedValuesAreEditedAgainUntilOneFitsTheLimits) {
  int16_t value = 5;
  type("40000");
  // After a refusal the old text is still in the field, so it has to be cleared before the next
  // number is typed. All three attempts belong to the single call below.
  keys({KEY_ENTER, KEY_CTRL_BKSP});
  type("-32768");
  keys({KEY_ENTER, KEY_CTRL_BKSP});
  type("-32767");
  keys({KEY_ENTER});
  EXPECT_EQ(enter_integer(value), 0);
  EXPECT_EQ(value, -32767);
  EXPECT_EQ(text_at(ERR_ROW, ERR_COL, 12), std::string(12, ' '));

  type("32767");
  keys({KEY_ENTER});
  EXPECT_EQ(enter_integer(value), 0);
  EXPECT_EQ(value, 32767);
}

TEST_F(ValueEntryTest, TheOffendingCharacterGetsTheCursor) {
  int16_t value = 5;
  keys({KEY_CTRL_BKSP});
  type("12x");
  keys({KEY_ENTER});
  EXPECT_THROW(enter_integer(value), ScriptExhausted);
  // The x is the third character, so the cursor lands on column 20 + 2 = 22.
  EXPECT_EQ(console().cursor.col, COL + 2);
}

TEST_F(ValueEntryTest, EscLeavesTheValue) {
  int16_t value = 5;
  type("9");
  keys({KEY_ESC});
  // Result 1 tells the caller that the entry was abandoned; the typed 9 is discarded.
  EXPECT_EQ(enter_integer(value), 1);
  EXPECT_EQ(value, 5);
}

TEST_F(ValueEntryTest, RangeChecks) {
  struct Case {
    int32_t value, low, high;
    int result;
    const char* text;
  };
  // Both limits are inclusive: 1 and 10 pass for the range 1 to 10, while 0 and 11 fail.
  const std::vector<Case> cases = {
      {0, 1, 10, 1, " TOO  SMALL "},
      {11, 1, 10, 1, " TOO  LARGE "},
      {1, 1, 10, 0, "            "},
      {10, 1, 10, 0, "            "},
  };
  for (const Case& c : cases) {
    // Blanking first makes sure that a text found afterwards comes from this check and not from
    // the one before.
    blank_columns_at(3, 5, 12);
    EXPECT_EQ(check_long_range_at(3, 5, c.value, c.low, c.high), c.result) << c.value;
    EXPECT_EQ(text_at(3, 5, 12), c.text) << c.value;
    blank_columns_at(3, 5, 12);
    EXPECT_EQ(check_int_range_at(3, 5, static_cast<int16_t>(c.value), static_cast<int16_t>(c.low),
                                 static_cast<int16_t>(c.high)),
              c.result);
    EXPECT_EQ(text_at(3, 5, 12), c.text) << c.value;
  }
}

TEST_F(ValueEntryTest, TheRealEntryStartsEmptyAndDeliversASingle) {
  float value = 7.0f;
  EXPECT_THROW(enter_real(value), ScriptExhausted);
  EXPECT_EQ(text_at(ROW, COL, 6), "      ");

  struct Case {
    const char* typed;
    float expected;
  };
  // No range of its own: the callers check it.
  const std::vector<Case> cases = {
      {"2.5", 2.5f}, {"-0.125", -0.125f}, {"40000", 40000.0f}, {"1.5E3", 1500.0f}};
  for (const Case& c : cases) {
    value = 7.0f;
    type(c.typed);
    keys({KEY_ENTER});
    EXPECT_EQ(enter_real(value), 0) << c.typed;
    EXPECT_EQ(value, c.expected) << c.typed;
  }

  // 1E39 lies above the largest single-precision value, about 3.4E38, so the conversion limit
  // still refuses it.
  type("1E39");
  keys({KEY_ENTER});
  EXPECT_THROW(enter_real(value), ScriptExhausted);
  EXPECT_EQ(text_at(ERR_ROW, ERR_COL, 12), " TOO  LARGE ");
}

TEST_F(ValueEntryTest, TheRealEntryLeavesTheIntegerAlone) {
  int16_t cursor = 1, end = LENGTH, value = 9;
  float real = 0;
  type("3.25");
  keys({KEY_ENTER});
  // The value format decides which output is filled: with the real format the result goes to real,
  // and value keeps its 9.
  EXPECT_EQ(enter_integer_value(ROW, COL, LENGTH, cursor, end, 0, 0, 12, 1, ERR_ROW, ERR_COL,
                                VALUE_FORMAT_REAL, real, value),
            0);
  EXPECT_EQ(real, 3.25f);
  EXPECT_EQ(value, 9);
}

// The review's value area: as large as the window pool's free space allows,
// but in memory of its own, so that the windows the review saves cannot
// overwrite the values it has read.
TEST_F(ValueEntryTest, TheReviewAreaIsABufferOfItsOwnOfThePoolsSize) {
  // A window already saved makes the free space smaller than the whole pool, so the size check
  // below shows that free space is what counts.
  push_screen_window(1, 1, 10, 10);
  const uint32_t free_before = window_pool_free_bytes();
  const WindowPoolRecord pool_before = WindowPool;

  ReviewArea area;
  ASSERT_EQ(reserve_review_area(area), 0);
  EXPECT_EQ(area.size, free_before - REVIEW_WINDOW_RESERVE);
  // The buffer is longer than area.size by one case vector, and that tail must stay outside the
  // pool too.
  EXPECT_TRUE(area.buffer + area.size + REVIEW_CASE_VECTOR_BYTES <= WindowPool.base() ||
              area.buffer >= WindowPool.base() + WindowPool.pool_size);
  EXPECT_EQ(WindowPool.levels, pool_before.levels);
  EXPECT_EQ(WindowPool.depth, pool_before.depth);

  // What the review reads stays put while it saves its windows.
  std::span<uint8_t> values = set_arg_to_linear(area.buffer, area.size + REVIEW_CASE_VECTOR_BYTES);
  ASSERT_EQ(values.size(), area.size + REVIEW_CASE_VECTOR_BYTES);
  // Steps of 7 modulo 256 make any 256 neighbouring bytes differ, so displaced data would show as
  // well as overwritten data.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i * 7);
  // These two windows save 25 * 23 * 2 = 1150 and 80 * 1 * 2 = 160 bytes into the pool.
  push_screen_window(2, 40, 25, 23);
  push_screen_window(24, 1, 80, 1);
  bool intact = true;
  for (size_t i = 0; i < values.size(); ++i) intact = intact && values[i] == static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(intact);
  pop_screen_window();
  pop_screen_window();

  release_review_area(area);
  for (uint32_t slot : FarBlockTable.slots) EXPECT_EQ(slot, 0u);
}

TEST_F(ValueEntryTest, TheReviewAreaKeepsThePoolsLimits) {
  // One byte short of the smallest value area (the pool's top is its last byte).
  set_window_pool(pool_base_, REVIEW_WINDOW_RESERVE + REVIEW_AREA_MINIMUM);
  ASSERT_EQ(window_pool_free_bytes(), REVIEW_WINDOW_RESERVE + REVIEW_AREA_MINIMUM - 1);
  ReviewArea area;
  EXPECT_THROW(reserve_review_area(area), ScriptExhausted);  // waiting on the message
  EXPECT_EQ(text_at(25, 1, 36), " Insufficient space for next window ");
  keys({KEY_ENTER});
  // Enter answers the message, and the refusal then returns 1 with no far block left in the table.
  EXPECT_EQ(reserve_review_area(area), 1);
  for (uint32_t slot : FarBlockTable.slots) EXPECT_EQ(slot, 0u);

  // One byte more leaves exactly the reserve plus the minimum free, the smallest pool that is
  // accepted.
  set_window_pool(pool_base_, REVIEW_WINDOW_RESERVE + REVIEW_AREA_MINIMUM + 1);
  ASSERT_EQ(reserve_review_area(area), 0);
  EXPECT_EQ(area.size, REVIEW_AREA_MINIMUM);
  release_review_area(area);
}

// Here the sixth argument is 1, which selects label mode: the code is proposed from real and also
// delivered there, even with the integer format.
TEST_F(ValueEntryTest, LabelModeOffersTheValueReview) {
  int16_t cursor = 1, end = LENGTH, value = 0;
  float real = 3.0f;
  // The field shows the code with the review's hint on the last row; F1 finds
  // no values and the field is edited again; a label that the variable does
  // not have is refused; a number is taken as the code.
  EXPECT_THROW(enter_integer_value(ROW, COL, LENGTH, cursor, end, 1, 0, 12, 1, ERR_ROW, ERR_COL,
                                   VALUE_FORMAT_INTEGER, real, value, 4),
               ScriptExhausted);
  EXPECT_EQ(text_at(25, 1, 49), " Use F1 key to review ALL values of that variable");
  EXPECT_EQ(text_at(ROW, COL, 6), "     3");

  keys({KEY_F1});
  keys({KEY_CTRL_BKSP, '"', 'm', 'a', 'l', 'e', '"', KEY_ENTER});
  EXPECT_THROW(enter_integer_value(ROW, COL, LENGTH, cursor, end, 1, 0, 12, 1, ERR_ROW, ERR_COL,
                                   VALUE_FORMAT_INTEGER, real, value, 4),
               ScriptExhausted);
  EXPECT_EQ(text_at(ERR_ROW, ERR_COL, 12), " CORRECT IT ");
  // The F1 review has given back its far block and its windows; a depth of 1 means that no window
  // is saved.
  for (uint32_t slot : FarBlockTable.slots) EXPECT_EQ(slot, 0u);
  EXPECT_EQ(WindowPool.depth, 1);

  keys({KEY_CTRL_BKSP, '2', '.', '5', KEY_ENTER});
  end = LENGTH;
  EXPECT_EQ(enter_integer_value(ROW, COL, LENGTH, cursor, end, 1, 0, 12, 1, ERR_ROW, ERR_COL,
                                VALUE_FORMAT_INTEGER, real, value, 4),
            0);
  // A fraction is accepted as a code, and the integer output stays untouched.
  EXPECT_EQ(real, 2.5f);
  EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace qex
