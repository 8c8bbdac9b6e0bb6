/*
 * Checks how typed variable lists are parsed, and how the dialog that takes two of them behaves
 * from key press to result. The line tests call the parser directly with a text, a pool of allowed
 * numbers and the other list, and look at the message, the count and the numbers returned. The
 * dialog tests queue keys first, then run the dialog, which reads them from the script while a
 * hook copies screen row 24 at each wait for a key. The typed lines live in the global
 * TwoListLines and outlast a call, so the fixture clears them before each test, and two tests call
 * the dialog twice to rely on them.
 */
#include "modules/reliability/two_list_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// The last two members have defaults, so a table row names them only when a duplicate is skipped
// or a star is found. A refused line has an empty entered list, because a refusal must also return
// a count of 0.
struct LineCase {
  const char* label;
  std::vector<int16_t> pool;
  const char* line;
  int list_number;
  int16_t maximum;
  std::vector<int16_t> other;
  std::string_view message;
  std::vector<int16_t> entered;
  bool skipped = false;
  bool star = false;
};

const std::vector<int16_t> kOneToNine{1, 2, 3, 4, 5, 6, 7, 8, 9};

// Several rows fix which rule wins. With a maximum of 2, "1 2 x" is refused for its length and not
// for the letter, while trailing blanks after "1 2" are accepted. With 4 in the other list, "3-6"
// gives 3, 5, 6 and sets the skip flag, but "3-4" is refused because the range's end is itself
// taken.
const LineCase kLines[] = {
    {"numbers and a range", kOneToNine, "5 7-9 2", 1, 9, {}, LIST_MESSAGE_NONE, {5, 7, 8, 9, 2}},
    {"range of two", kOneToNine, "3-4", 1, 9, {}, LIST_MESSAGE_NONE, {3, 4}},
    {"range from 3 to 3", kOneToNine, "3-3", 1, 9, {}, LIST_MESSAGE_INVALID_RANGE, {}},
    {"range downwards", kOneToNine, "5-3", 1, 9, {}, LIST_MESSAGE_INVALID_RANGE, {}},
    {"range without its end", kOneToNine, "3-", 1, 9, {}, LIST_MESSAGE_INVALID_RANGE, {}},
    {"range over a gap", {3, 4, 6, 7, 8, 9}, "3-9", 1, 9, {}, LIST_MESSAGE_NONE, {3, 4, 6, 7, 8, 9}},
    {"range end not in the pool", {3, 4, 5, 6, 7, 8}, "3-9", 1, 9, {}, LIST_MESSAGE_NOT_VALID, {}},
    {"number not in the pool", kOneToNine, "3 10", 1, 9, {}, LIST_MESSAGE_NOT_VALID, {}},
    {"variable twice", kOneToNine, "5 5", 1, 9, {}, LIST_MESSAGE_TWICE, {}},
    {"in the other list (list 1)", kOneToNine, "4", 1, 9, {4}, LIST_MESSAGE_DUPLICATE_1, {}},
    {"in the other list (list 2)", kOneToNine, "2 4", 2, 9, {4}, LIST_MESSAGE_DUPLICATE_2, {}},
    {"other list skipped inside a range", kOneToNine, "3-6", 2, 9, {4}, LIST_MESSAGE_NONE, {3, 5, 6}, true},
    {"range end in the other list", kOneToNine, "3-4", 2, 9, {4}, LIST_MESSAGE_DUPLICATE_2, {}},
    {"more than the maximum", kOneToNine, "1 2 3", 1, 2, {}, LIST_MESSAGE_TOO_MANY, {}},
    {"characters after the maximum", kOneToNine, "1 2 x", 1, 2, {}, LIST_MESSAGE_TOO_MANY, {}},
    {"range past the maximum", kOneToNine, "1-3", 1, 2, {}, LIST_MESSAGE_TOO_MANY, {}},
    {"exactly the maximum", kOneToNine, "1 2  ", 1, 2, {}, LIST_MESSAGE_NONE, {1, 2}},
    {"leading zero", kOneToNine, "3 07", 1, 9, {}, LIST_MESSAGE_ZERO, {}},
    {"letter", kOneToNine, "3 a", 1, 9, {}, LIST_MESSAGE_NUMBERS_ONLY, {}},
    {"dash first", kOneToNine, "-3", 1, 9, {}, LIST_MESSAGE_DASH, {}},
    {"two dashes", kOneToNine, "3--5", 1, 9, {}, LIST_MESSAGE_DASH, {}},
    {"blanks around the dash", kOneToNine, "3 - 5", 1, 9, {}, LIST_MESSAGE_NONE, {3, 4, 5}},
    {"negative pool numbers count by their value", {-3, 4}, "3 4", 1, 9, {}, LIST_MESSAGE_NONE, {3, 4}},
    {"empty line", kOneToNine, "", 1, 9, {}, LIST_MESSAGE_NONE, {}},
    {"star", kOneToNine, "2 *", 1, 9, {}, LIST_MESSAGE_NONE, {}, false, true},
    // A "*" over a pool like this writes the range to its largest number,
    // which then takes every member of the pool.
    {"range to the largest pool number",
     {12, 15, 20, 33},
     "12-33",
     1,
     4,
     {},
     LIST_MESSAGE_NONE,
     {12, 15, 20, 33}},
};

TEST(TwoListLineTest, EntryTextsGiveTheirListsAndMessages) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.label);
    const std::string line = std::string(c.line) + std::string(20, ' ');
    // No pool holds -1, so a slot the parser left unwritten cannot pass for an entered number.
    std::vector<int16_t> list(9, -1);
    // The second argument is the 1-based column just after the last non-blank character: "3-4"
    // gives 2 + 2 = 4. For an empty line find_last_not_of returns npos, and adding 2 wraps round
    // to 1.
    const ListCheck r =
        check_list_line(line, static_cast<int>(std::string(c.line).find_last_not_of(' ') + 2), c.pool,
                        c.list_number, c.maximum, list, c.other, static_cast<int16_t>(c.other.size()));
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.star, c.star);
    if (c.star) continue;
    EXPECT_EQ(r.skipped_duplicates, c.skipped);
    // This must stop the test on a mismatch, since the next line uses the count as an offset into
    // the list.
    ASSERT_EQ(r.count, static_cast<int16_t>(c.entered.size()));
    EXPECT_EQ(std::vector<int16_t>(list.begin(), list.begin() + r.count), c.entered);
  }
}

// The x stands in column 5, counted from 1, and that is the stop position. The count is 0 although
// 1 and 2 were read before it, so a refused line yields no partial list.
TEST(TwoListLineTest, RefusalStopsWhereTheCheckStopped) {
  std::vector<int16_t> list(9);
  const std::string line = "1 2 x 4   ";
  const ListCheck r = check_list_line(line, 8, kOneToNine, 1, 9, list, {}, 0);
  EXPECT_EQ(r.message, LIST_MESSAGE_NUMBERS_ONLY);
  EXPECT_EQ(r.stop, 5);
  EXPECT_EQ(r.count, 0);
}

// An Enter code of 13 is replaced only when the last key was an arrow: 0x4800 is 72 * 256, the up
// arrow. With 0x1C0D, the real Enter key, 13 stays. The last key is global and no fixture resets
// it here, so the test sets it back to 0.
TEST(TwoListLineTest, ExitKeyOnAnArrowBecomesTheArrow) {
  uint16_t key = 13;
  MacroState.last_key = 0x4800;
  map_field_exit_key(key);
  EXPECT_EQ(key, 72 * 256);
  key = 13;
  MacroState.last_key = 0x1C0D;
  map_field_exit_key(key);
  EXPECT_EQ(key, 13);
  MacroState.last_key = 0;
}

class TwoListDialogTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    TwoListLines = TwoListLinesRecord{};
    // A message may be gone from the screen when the dialog returns, so row 24 is kept for every
    // wait and searched afterwards.
    backend().on_key_wait = [this](const Console& c) {
      std::string row24;
      for (int col = 1; col <= 80; ++col) row24 += static_cast<char>(c.cells.char_at(24, col));
      rows24_.push_back(row24);
    };
  }
  void keys(std::string_view macro) {
    const std::vector<uint8_t> bytes(macro.begin(), macro.end());
    for (uint16_t w : key_words_from_macro_bytes(bytes)) backend().script.push_back(w);
  }
  int16_t run() {
    return choose_variable_lists(names_, numbers_, 4, 4, list1_, list2_, 17, 20, 76, 76, count1_, count2_,
                                 "ITEM LIST, FIRST HALF ", "ITEM LIST, SECOND HALF ");
  }
  bool shown(std::string_view text) const {
    for (const std::string& r : rows24_)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  // The pool as a caller hands it: numbers unsorted, names in the same order.
  std::vector<int16_t> numbers_{7, 3, 5, 9};
  // Each name takes eight characters padded with blanks, so the name at index i starts at byte 8 *
  // i.
  std::vector<uint8_t> names_ = [] {
    const std::string s = "SEVEN   THREE   FIVE    NINE    ";
    return std::vector<uint8_t>(s.begin(), s.end());
  }();
  std::vector<int16_t> list1_ = std::vector<int16_t>(4), list2_ = std::vector<int16_t>(4);
  // Both counts start at 3, so a 0 after Esc must have been written by the dialog.
  int16_t count1_ = 3, count2_ = 3;
  std::vector<std::string> rows24_;
};

// The backspace removes the refused 4 and the 5 typed next completes the line as "3 5". Afterwards
// the names are in ascending order of their numbers while the numbers keep the caller's order, so
// the two arrays no longer match index by index.
TEST_F(TwoListDialogTest, TwoListsAreEnteredAndTheNamesSorted) {
  // A refused line keeps the cursor in its field: 4 is no item.
  keys(
      "3 4\r\x08"
      "5\r"
      "7 9\r");
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(shown(LIST_MESSAGE_NOT_VALID));
  ASSERT_EQ(count1_, 2);
  ASSERT_EQ(count2_, 2);
  EXPECT_EQ(list1_[0], 3);
  EXPECT_EQ(list1_[1], 5);
  EXPECT_EQ(list2_[0], 7);
  EXPECT_EQ(list2_[1], 9);
  EXPECT_EQ(std::string(names_.begin(), names_.end()), "THREE   FIVE    SEVEN   NINE    ");
  EXPECT_EQ(numbers_, (std::vector<int16_t>{7, 3, 5, 9}));
}

// Lists typed the other way round in a new call are checked against the
// other list as it is entered now, not as it was left by the last call.
TEST_F(TwoListDialogTest, SwappedListsOfAnEarlierCallAreAccepted) {
  keys("3 5\r7 9\r");
  ASSERT_EQ(run(), 0);
  // The lines of the last call are shown again; each is typed over.
  keys(
      "\x08\x08\x08"
      "7 9\r"
      "\x08\x08\x08"
      "3 5\r");
  ASSERT_EQ(run(), 0);
  EXPECT_FALSE(shown(LIST_MESSAGE_DUPLICATE_1));
  EXPECT_EQ(list1_[0], 7);
  EXPECT_EQ(list2_[0], 3);
}

// Esc comes in the second field, after the first list was accepted, and still clears the first
// count.
TEST_F(TwoListDialogTest, EscClearsBothCounts) {
  keys("3\r\x1B");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(count1_, 0);
  EXPECT_EQ(count2_, 0);
}

}  // namespace
}  // namespace qex

namespace qex {
namespace {

// "*" writes the pool's whole range, from its smallest to its largest number,
// and the range then takes every member of the pool.
TEST_F(TwoListDialogTest, StarWritesTheRangeToTheLargestPoolNumber) {
  keys("*\r\x1B");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(TwoListLines.lines[0].view().substr(0, 4), "3-9 ");
  // Enter alone submits the "3-9" kept from the call that ended with Esc. The numbers 4, 6 and 8
  // are missing from the pool, and the range must pass over them without a message.
  keys("\r\x1B");
  EXPECT_EQ(run(), 1);
  EXPECT_FALSE(shown(LIST_MESSAGE_NOT_VALID));
}

}  // namespace
}  // namespace qex
