// Variable lists typed as numbers and ranges, their seven errors, and the
// entry below the variables window.
#include "services/variable_list.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "tests/services/labelled_files.h"

namespace qex {
namespace {

using test::KEY_ENTER;
using test::KEY_ESC;
using test::KEY_F10;
using test::padded;

// One call of scan_variable_list with what it must give back. The list is compared only when
// result is 0, the rewritten text only when it is LIST_REWRITTEN.
struct ListCase {
  const char* text;
  int16_t max_count;
  int16_t largest;
  int result;                 // 0, an error 1..7, or LIST_REWRITTEN
  std::vector<int16_t> list;  // parsed
  int16_t error_position;     // with an error
  const char* rewritten;      // with LIST_REWRITTEN
};

// Error positions count from 1: in "3 25" the 2 still passes, and 25 goes beyond 20 at character
// 4. A star is bounded by the smaller of the two limits, so "2 *" with 12 and 5 becomes "1-5".
const ListCase kListCases[] = {
    {"5 7-9 2", 10, 20, 0, {5, 7, 8, 9, 2}, 0, ""},  // order kept, not sorted
    {" 12  3 ", 10, 20, 0, {12, 3}, 0, ""},
    {"4 - 6", 10, 20, 0, {4, 5, 6}, 0, ""},
    {"", 10, 20, 0, {}, 0, ""},
    {"5--7", 10, 20, 1, {}, 3, ""},
    {"-5", 10, 20, 2, {}, 1, ""},
    {"5-7-9", 10, 20, 2, {}, 4, ""},
    {"5,7", 10, 20, 3, {}, 2, ""},
    {"5 a", 10, 20, 3, {}, 3, ""},
    {"3 25", 10, 20, 4, {}, 4, ""},  // tested after every digit
    {"0", 10, 20, 5, {}, 1, ""},
    {"3 05", 10, 20, 5, {}, 3, ""},
    {"1 2 3 4", 3, 20, 6, {}, 7, ""},
    {"1-5", 3, 20, 6, {}, 3, ""},
    {"1 2 3 x", 3, 20, 6, {}, 7, ""},  // nothing but blanks after a full list
    {"7-7", 10, 20, 7, {}, 3, ""},
    {"9-7", 10, 20, 7, {}, 3, ""},
    {"*", 12, 20, LIST_REWRITTEN, {}, 0, "1-12"},
    {"2 *", 12, 5, LIST_REWRITTEN, {}, 0, "1-5"},  // never beyond the largest number
    {"*", 12, 1, LIST_REWRITTEN, {}, 0, "1"},
};

TEST(VariableListText, NumbersRangesAndTheSevenErrors) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.text);
    FixedText<LIST_TEXT_LENGTH> text(c.text);
    // One past the last character, counted from 1: "5 7-9 2" has seven characters and gives 8, an
    // empty text gives 1.
    int16_t end = static_cast<int16_t>(text.trimmed().size() + 1);
    std::array<int16_t, 40> list{};
    int16_t count = -1, at = 0;
    const int result = scan_variable_list(std::span(text.data(), LIST_TEXT_LENGTH), end, list, count,
                                          c.max_count, c.largest, at);
    EXPECT_EQ(result, c.result);
    if (result == 0) {
      EXPECT_EQ(std::vector<int16_t>(list.begin(), list.begin() + count), c.list);
    }
    if (result > 0) {
      EXPECT_EQ(at, c.error_position);
    }
    // The scan changes both the text and end in place: "1-12" must leave end at 5.
    if (result == LIST_REWRITTEN) {
      EXPECT_EQ(text.trimmed(), c.rewritten);
      EXPECT_EQ(end, static_cast<int16_t>(std::string_view(c.rewritten).size() + 1));
    }
  }
}

class ListEntry : public test::LabelledFileTest {
 protected:
  static constexpr int ROW = 21;  // frame on rows 20 to 23, errors on row 24

  // Six variables, A to F, with one case: 6 is therefore the largest number a list can name, as
  // the default of enter has it.
  void SetUp() override {
    LabelledFileTest::SetUp();
    make_raw("six", "A,B,C,D,E,F\n1,2,3,4,5,6\n", "");
    open_raw("six.qex");
  }
  // Queues one key word per character, to be read once enter runs. Without the inner cast a char
  // above 127 could be sign-extended into a different key word.
  void type(std::string_view text) {
    for (char c : text) script({static_cast<uint16_t>(static_cast<uint8_t>(c))});
  }
  int enter(int16_t max_count = 12, int16_t largest = 6) {
    return enter_variable_list(names(), ROW, list_, count_, max_count, largest);
  }
  // Valid only after enter has set count_, whose start value of -1 is no length.
  std::vector<int16_t> list() const { return {list_.begin(), list_.begin() + count_}; }

  std::array<int16_t, 20> list_{};
  int16_t count_ = -1;
};

TEST_F(ListEntry, TypedListIsParsedBelowTheVariablesWindow) {
  type("5 1-3 6");
  script({KEY_ENTER});
  ASSERT_EQ(enter(), 0);
  EXPECT_EQ(list(), (std::vector<int16_t>{5, 1, 2, 3, 6}));
  // ROW is the line below the frame's top edge, so the title stands on ROW - 1, the prompt above
  // the frame on ROW - 2 and the key line on ROW + 3.
  EXPECT_EQ(text_at(ROW - 1, 2, 12), " VAR. LIST: ");
  EXPECT_EQ(attr_at(ROW - 1, 2), ScreenAttributes.roles[ROLE_HIGHLIGHT]);
  EXPECT_EQ(text_at(ROW - 2, 1, 38), std::string(DEFAULT_LIST_PROMPT));
  EXPECT_EQ(text_at(ROW + 3, 1, 16), " F10 - var.names");
  EXPECT_EQ(attr_at(ROW + 3, 2), ScreenAttributes.roles[ROLE_HOTKEY]);
  EXPECT_EQ(text_at(ROW + 1, 3, 8), "5 1-3 6 ");
  EXPECT_EQ(text_at(2, 2, 18), "  1-A          2-B");  // the variables window above
}

TEST_F(ListEntry, AnErrorIsShownAndTheTextEditedAgain) {
  // "6-2": error 7, the cursor back on the 2.
  type("6-2");
  script({KEY_ENTER});
  // No key follows the Enter, so the entry, waiting again after the error, runs out of script. The
  // exception leaves the screen as it was at that wait, ready to be checked.
  EXPECT_THROW(enter(), ScriptExhausted);
  EXPECT_EQ(text_at(ROW + 3, LIST_ERROR_COLUMN, LIST_ERROR_WIDTH), "b\u2264a IN: a-b");
  EXPECT_EQ(attr_at(ROW + 3, LIST_ERROR_COLUMN), ScreenAttributes.roles[ROLE_HIGHLIGHT]);
  EXPECT_EQ(console().cursor.row, ROW + 1);
  // The field begins in column 3 and the error is at character 3, hence column 5.
  EXPECT_EQ(console().cursor.col, 3 + 2);
}

TEST_F(ListEntry, EscLeavesAndAStarBecomesTheWholeRange) {
  script({KEY_ESC});
  EXPECT_EQ(enter(), 1);
  EXPECT_EQ(count_, 0);

  // Six variables, up to twelve in the list: "*" is 1 to 6.
  type("*");
  // The first Enter turns the star into "1-6" and the second accepts that text.
  script({KEY_ENTER, KEY_ENTER});
  ASSERT_EQ(enter(), 0);
  EXPECT_EQ(list(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(text_at(ROW + 1, 3, 4), "1-6 ");
}

TEST_F(ListEntry, F10OpensTheVariablesWindowAndTheEntryGoesOn) {
  type("2");
  // Esc closes only the variables window; the Enter after it accepts the "2" typed before F10.
  script({KEY_F10, KEY_ESC, KEY_ENTER});
  ASSERT_EQ(enter(), 0);
  EXPECT_EQ(list(), (std::vector<int16_t>{2}));
}

TEST_F(ListEntry, TheFullScreenListShowsTheRegisteredNames) {
  const uint32_t table = far_buffer(6 * 8);
  ASSERT_TRUE(copy_to_linear(names().first(48), table, 48));
  OptionFlags.variable_names = table;
  script({KEY_ESC});
  write_text_at(10, 1, 5, "under");
  review_variable_list();
  EXPECT_EQ(text_at(10, 1, 5), "under");  // the screen is put back

  // This second call has no Esc to read, so it throws with the list still drawn, and the checks
  // below can read it.
  EXPECT_THROW(review_variable_list(), ScriptExhausted);
  EXPECT_EQ(text_at(2, 28, 24), "V A R I A B L E  L I S T");
  EXPECT_EQ(text_at(5, 2, 18), "  1-A          2-B");
}

}  // namespace
}  // namespace qex
