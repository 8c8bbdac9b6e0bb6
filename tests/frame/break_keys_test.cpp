// Ctrl-C and Ctrl-Break: at a key request (the interrupt question, or a key
// when the interrupt guard is off) and in the break poll of long computations.
#include <gmock/gmock.h>

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/window_stack.h"
#include "frame/session.h"
#include "frame/video.h"
#include "services/file_units.h"
#include "tests/frame/key_test_support.h"

namespace qex::test {
namespace {

using ::testing::StartsWith;

using BreakKeysTest = KeyReaderTest;

TEST_F(BreakKeysTest, InterruptAnsweredYesEndsTheProgramWithReturnWordZero) {
  script({KEY_CTRL_C, k('y')});
  try {
    read_key_with_macros();
    FAIL() << "the program went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, MODULE_EXIT_CODE);
  }
  EXPECT_THAT(row_at_wait(1, 25), StartsWith(" INTERRUPT the program and return to QEX main menu? (Y/N)"));
  const std::string conf = read_file("conf_qex");
  ASSERT_GE(conf.size(), 5u * 81u);
  EXPECT_EQ(std::stoi(conf.substr(4 * 81 + 60, 5)), RETURN_WORD_ABORTED);
}

TEST_F(BreakKeysTest, InterruptAnsweredNoReadsTheNextKey) {
  script({KEY_CTRL_BREAK, k('n'), k('a')});
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_EQ(backend().beeps, 1);
  // The last row is back as it was.
  EXPECT_EQ(text_at(25, 1, 80), std::string(80, ' '));
}

TEST_F(BreakKeysTest, WithTheGuardOffTheBreakKeysAreKeys) {
  InterruptGuard.on = 0;
  script({KEY_CTRL_C, KEY_CTRL_BREAK, k('a')});
  uint16_t key = 0xFFFF;
  EXPECT_EQ(read_key_raw(key), 1);
  EXPECT_EQ(key, KEY_CTRL_C);
  // Ctrl-Break is an extended key of scan code 0.
  EXPECT_EQ(read_bytes(3), bytes({0, 0, 'a'}));
  EXPECT_EQ(backend().beeps, 0);
}

// The break poll finds the break key behind keys typed ahead, takes only it,
// and the keys typed ahead are still there after the question.
TEST_F(BreakKeysTest, BreakPollFindsTheKeyBehindTypeAheadAndKeepsTheTypeAhead) {
  struct Case {
    uint16_t answer;
    int result;
  };
  for (const Case& c : {Case{k('y'), 1}, Case{k('n'), 0}}) {
    console().keys.drain();
    InterruptGuard.on = 0;
    type_ahead({k('a'), k('b'), KEY_CTRL_C});
    script({c.answer});
    EXPECT_EQ(check_user_break(), c.result);
    EXPECT_EQ(InterruptGuard.on, c.result == 1 ? 1 : 0);
    ASSERT_EQ(console().keys.size(), 2u);
    EXPECT_EQ(read_bios_key(), k('a'));
    EXPECT_EQ(read_bios_key(), k('b'));
  }
  EXPECT_THAT(row_at_wait(0, 25), StartsWith(" Break current action? (Y/N)"));
}

TEST_F(BreakKeysTest, BreakDuringAComputationClosesItsProgressBox) {
  set_window_pool(0x20000);
  open_progress_box(200);
  ASSERT_TRUE(progress_box_open());
  type_ahead({KEY_CTRL_C});
  script({k('y')});
  EXPECT_EQ(check_user_break(), 1);
  EXPECT_FALSE(progress_box_open());
  EXPECT_EQ(InterruptGuard.on, 1);
}

TEST_F(BreakKeysTest, BreakPollWithoutABreakKeyLeavesTheKeysAlone) {
  type_ahead({k('a'), k('b')});
  EXPECT_EQ(check_user_break(), 0);
  EXPECT_EQ(console().keys.size(), 2u);
  EXPECT_EQ(backend().beeps, 0);
}

TEST_F(BreakKeysTest, BreakPollDuringAReplayStopsTheReplay) {
  write_file("qexAlt01.mac", "abc");
  script({k_alt_f(1), k('y')});
  EXPECT_EQ(read_bytes(1), "a");
  type_ahead({KEY_CTRL_BREAK});
  EXPECT_EQ(check_user_break(), 1);
  EXPECT_EQ(MacroState.replaying, 0);
  EXPECT_EQ(FileUnits.handle(UNIT_MACRO), -1);
  EXPECT_THAT(row_at_wait(1, 25), StartsWith(" INTERRUPT macro? (Y/N)"));
}

}  // namespace
}  // namespace qex::test
