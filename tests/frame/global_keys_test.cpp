// The global keys of a key request: F10 in a variable-number field opens the
// variables window and places the chosen number into the field.
#include <gmock/gmock.h>

#include <array>
#include <cstring>

#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/arena.h"
#include "tests/frame/key_test_support.h"

namespace qex::test {
namespace {

using ::testing::HasSubstr;

constexpr uint32_t NAME_TABLE = 0x20000;

class GlobalKeysTest : public KeyReaderTest {
 protected:
  void SetUp() override {
    KeyReaderTest::SetUp();
    const char names[] = "AGE     INCOME  WEIGHT  ";
    uint8_t* table = arena().resolve(NAME_TABLE, 24);
    ASSERT_NE(table, nullptr);
    std::memcpy(table, names, 24);
    Session.variable_count = 3;
    OptionFlags.variable_names = NAME_TABLE;
    field_.fill('x');
    OptionFlags.field_under_edit = field_;
    OptionFlags.variable_number_marker = &text_end_;
  }
  std::array<char, 5> field_{};
  int16_t text_end_ = 1;
};

// The number is placed and the call ends with 0 and then 0, which the line
// editor takes as "redraw and accept"; the key after that is a fresh key.
TEST_F(GlobalKeysTest, ChosenVariableIsPlacedAndEndsTheField) {
  script({K_F10, K_RIGHT, K_ENTER, k('a')});
  EXPECT_EQ(read_bytes(3), bytes({0, 0, 'a'}));
  EXPECT_EQ(std::string(field_.data(), 5), "  2xx");
  EXPECT_EQ(text_end_, 4);
  EXPECT_EQ(MacroState.last_key, 0x1E61);

  // The window stood on the bottom rows while the names were picked.
  EXPECT_THAT(row_at_wait(1, 23), HasSubstr("  V A R I A B L E S  "));
  EXPECT_THAT(row_at_wait(1, 24), HasSubstr(" AGE      INCOME   WEIGHT  "));
  EXPECT_THAT(row_at_wait(2, 24), HasSubstr(" AGE      INCOME   WEIGHT  "));
  // And is gone now.
  EXPECT_EQ(text_at(24, 1, 80), std::string(80, ' '));
}

TEST_F(GlobalKeysTest, EscapeLeavesTheFieldAndDeliversTheIgnoredCode) {
  script({K_F10, K_ESC, k('a')});
  EXPECT_EQ(read_bytes(2), bytes({KEY_IGNORED, 'a'}));
  EXPECT_EQ(std::string(field_.data(), 5), "xxxxx");
  EXPECT_EQ(text_end_, 1);
}

TEST_F(GlobalKeysTest, CurrentNameIsShownInTheWindowCursorColour) {
  script({K_F10, K_RIGHT, K_ENTER});
  std::vector<uint8_t> attrs;
  backend().on_key_wait = [&](const Console& c) {
    attrs.push_back(c.cells.attr_at(24, 15));  // the cell of INCOME
  };
  read_bytes(2);
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(attrs[1], ScreenAttributes.roles[ROLE_WINDOW]);
  EXPECT_EQ(attrs[2], swap_attr_colors(ScreenAttributes.roles[ROLE_WINDOW]));
}

// Without a registered field F10 is an ordinary key; while recording, the
// bytes of a placed number are recorded as they were delivered.
TEST_F(GlobalKeysTest, PlacedNumberIsRecordedAsDelivered) {
  OptionFlags.variable_number_marker = nullptr;
  script({K_F10});
  EXPECT_EQ(read_bytes(2), bytes({0, 0x44}));
  OptionFlags.variable_number_marker = &text_end_;
  script({K_CTRL_HOME, K_F10, K_ENTER, k('b')});
  EXPECT_EQ(read_bytes(3), bytes({0, 0, 'b'}));
  EXPECT_EQ(read_file("qexterm.mac"), bytes({0, 0, 'b'}));
}

}  // namespace
}  // namespace qex::test
