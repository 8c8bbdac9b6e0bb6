/*
 * Checks the switch that turns case weighting on or off and the display of its status, on a
 * headless screen with scripted keys. The switching tests call toggle(), which passes the
 * fixture's name table to toggle_case_weights, and read the outcome from WeightSpec, the screen
 * and OptionFlags. Starting from off leads to a prompt for a variable number, while starting from
 * on ends in off without a key. Keys have to be scripted before the call, because a key wait with
 * none left throws ScriptExhausted.
 */
#include "services/case_weight.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/headless_console.h"
#include "services/line_buffer.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// Scan code in the high byte, ASCII character in the low one: 0x0231 is scan code 02 with '1'
// (31). F10 and Right have no character, so their low byte is 0.
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_BKSP = 0x0E08;
constexpr uint16_t KEY_0 = 0x0B30;
constexpr uint16_t KEY_1 = 0x0231;
constexpr uint16_t KEY_2 = 0x0332;
constexpr uint16_t KEY_5 = 0x0635;
constexpr uint16_t KEY_F10 = 0x4400;
constexpr uint16_t KEY_RIGHT = 0x4D00;

constexpr int ROW = 10;
constexpr int COL = 17;

class CaseWeightTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    // State 3 lets the switch go on to its prompt; 1 and 2 make it return 1. The count of 3
    // matches the names in names_ and is the upper limit for the number typed.
    Session.input_file_state = 3;
    Session.variable_count = 3;
    // Something on the prompt rows that the switch must clear.
    write_text_at(24, 1, 5, "stale");
    write_text_at(25, 1, 5, "stale");
  }

  int toggle() {
    return toggle_case_weights(std::span(reinterpret_cast<const uint8_t*>(names_.data()), names_.size()), ROW,
                               COL);
  }

  void expect_prompt_rows_clear() {
    EXPECT_EQ(text_at(24, 1, 80), std::string(80, ' '));
    EXPECT_EQ(text_at(25, 1, 80), std::string(80, ' '));
  }

  // Eight characters a name, padded with blanks: variable 2 starts at offset 8 and reads "WGT
  // ".
  std::string names_ = "HEIGHT  WGT     AGE     ";
};

TEST_F(CaseWeightTest, NoWeightingWithoutARawDataFile) {
  // No keys are scripted, so a prompt in either state would throw instead of returning 1.
  for (int16_t state : {1, 2}) {
    Session.input_file_state = state;
    WeightSpec = WeightSpecRecord{};
    EXPECT_EQ(toggle(), 1);
    EXPECT_EQ(WeightSpec.on, 0);
    expect_prompt_rows_clear();
  }
}

TEST_F(CaseWeightTest, SwitchingOnTakesTheVariableAndItsName) {
  // Zeros beforehand, so that the 1.0 found later must have been set by the switch.
  WeightSpec.weight_single = 0.0f;
  WeightSpec.weight_double = 0.0;
  script({KEY_2, KEY_ENTER});
  EXPECT_EQ(toggle(), 0);
  EXPECT_EQ(WeightSpec.on, 1);
  EXPECT_EQ(WeightSpec.variable, 2);
  EXPECT_EQ(WeightSpec.name.view(), "WGT     ");
  EXPECT_EQ(WeightSpec.weight_single, 1.0f);
  EXPECT_EQ(WeightSpec.weight_double, 1.0);
  expect_prompt_rows_clear();
  // The number field is no longer registered for F10.
  EXPECT_EQ(OptionFlags.variable_number_marker, nullptr);
}

TEST_F(CaseWeightTest, AsksForTheNumberOnRow24) {
  try {
    toggle();
    ADD_FAILURE() << "no key wait";
  } catch (const ScriptExhausted&) {
    EXPECT_EQ(text_at(24, 1, 23), " Enter variable number ");
    EXPECT_NE(OptionFlags.variable_number_marker, nullptr);
  }
}

TEST_F(CaseWeightTest, EscLeavesWeightingOff) {
  script({KEY_ESC});
  // Esc returns 0 just as a completed choice does; only WeightSpec.on tells them apart.
  EXPECT_EQ(toggle(), 0);
  EXPECT_EQ(WeightSpec.on, 0);
  EXPECT_EQ(text_at(ROW, COL, 8), "OFF     ");
  EXPECT_EQ(attr_at(ROW, COL), ScreenAttributes.roles[ROLE_BRIGHT]);
  expect_prompt_rows_clear();
  EXPECT_EQ(OptionFlags.variable_number_marker, nullptr);
}

TEST_F(CaseWeightTest, NumbersOutsideTheVariablesAreRefused) {
  struct Refusal {
    uint16_t key;
    const char* text;
  };
  for (const Refusal& r : {Refusal{KEY_5, " TOO  LARGE "}, Refusal{KEY_0, " TOO  SMALL "}}) {
    SCOPED_TRACE(r.text);
    WeightSpec = WeightSpecRecord{};
    backend().beeps = 0;
    // The refusal stands beside the field while the number is edited again.
    script({r.key, KEY_ENTER});
    // The keys run out when the field waits again after the refusal, which keeps the message on
    // the screen for the checks below.
    EXPECT_THROW(toggle(), ScriptExhausted);
    EXPECT_EQ(text_at(ROW, COL + 4, 12), r.text);
    EXPECT_EQ(attr_at(ROW, COL + 4), ScreenAttributes.roles[ROLE_HIGHLIGHT]);
    EXPECT_EQ(backend().beeps, 1);
    // The refused text stays in the field with the cursor behind it.
    WeightSpec = WeightSpecRecord{};
    // Backspace removes the refused digit before 1 is typed, so the second Enter submits 1.
    script({r.key, KEY_ENTER, KEY_BKSP, KEY_1, KEY_ENTER});
    EXPECT_EQ(toggle(), 0);
    EXPECT_EQ(WeightSpec.on, 1);
    EXPECT_EQ(WeightSpec.variable, 1);
    EXPECT_EQ(WeightSpec.name.view(), "HEIGHT  ");
  }
}

TEST_F(CaseWeightTest, SwitchingOffShowsOffAndResetsTheWeights) {
  WeightSpec.on = 1;
  WeightSpec.variable = 2;
  WeightSpec.name.assign("WGT");
  WeightSpec.weight_single = 0.0f;
  WeightSpec.weight_double = 0.0;
  EXPECT_EQ(toggle(), 0);
  EXPECT_EQ(WeightSpec.on, 0);
  EXPECT_EQ(WeightSpec.weight_single, 1.0f);
  EXPECT_EQ(WeightSpec.weight_double, 1.0);
  EXPECT_EQ(text_at(ROW, COL, 8), "OFF     ");
  expect_prompt_rows_clear();
}

TEST_F(CaseWeightTest, F10PicksTheWeightVariableByName) {
  OptionFlags.variable_names = 0x10000;  // a name table is registered
  // F10, one entry to the right (the second variable), Enter in the list, Enter in the field.
  script({KEY_F10, KEY_RIGHT, KEY_ENTER, KEY_ENTER});
  EXPECT_EQ(toggle(), 0);
  EXPECT_EQ(WeightSpec.on, 1);
  EXPECT_EQ(WeightSpec.variable, 2);
  EXPECT_EQ(WeightSpec.name.view(), "WGT     ");
}

TEST_F(CaseWeightTest, StatusOnTheScreenAndInThePrintLine) {
  WeightSpec.on = 1;
  WeightSpec.name.assign("WGT");
  // 25 characters, longer than the name, so anything not blanked would show in columns 9 to 25.
  LineBuffer.put(1, "xxxxxxxxxxxxxxxxxxxxxxxxx");
  put_weight_status(ROW, COL, 0);
  EXPECT_EQ(text_at(ROW, COL, 8), "WGT     ");
  EXPECT_EQ(attr_at(ROW, COL), ScreenAttributes.roles[ROLE_BRIGHT]);
  // The print line was blanked and the text built from column 1.
  EXPECT_EQ(LineBuffer.text(1, 25), "WGT                      ");

  // In print mode the trimmed text goes behind what the line holds.
  LineBuffer.blank();
  // The text fills columns 1 to 17 and column 18 stays blank; the name starts at 19, the first
  // argument of the call.
  LineBuffer.put(1, "Cases weighted by");
  put_weight_status(19, 0, 1);
  EXPECT_EQ(LineBuffer.text(1, 30), "Cases weighted by WGT         ");
  // The name still holds WGT here, so OFF comes from the flag alone.
  WeightSpec.on = 0;
  LineBuffer.blank();
  put_weight_status(19, 0, 1);
  EXPECT_EQ(LineBuffer.text(19, 4), "OFF ");
}

}  // namespace
}  // namespace qex
