// The lag module's start panel: the lag-length and order checks, the
// variables' entry, the method switch and what Enter hands on.
#include "modules/lag/lag_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/module_frame.h"
#include "frame/session.h"
#include "modules/lag/lag_spec.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/lag/lag_fixture.h"

namespace qex {
namespace {

// The length is given because the first byte is zero, which would end a plain literal at once. The
// zero byte announces an extended key and 0x3B is its scan code.
constexpr std::string_view F1 = std::string_view("\0\x3B", 2);

// Drives the panel through scripted keys and records what it shows. A test queues its keys first,
// then runs the panel, then looks at the return value, the lag records and the recorded screens.
class LagPanelTest : public test::LagTest {
 protected:
  void SetUp() override {
    LagTest::SetUp();
    set_module_identity({MODULE_LAG, "qex/3:  distrib.lags", "QEX/3:  DISTRIB.LAGS",
                         "QEX/3:  DISTRIBUTED LAGS", "[qex/3: distributed lags]"});
    ASSERT_EQ(init_module_work_array(lag_work_bytes()), 0);
    ASSERT_EQ(init_lag_panel(), 0);
    // No input file is set at the start, so a test that needs one has to name it through the
    // panel.
    Session.input_file_state = INPUT_NONE;
    Session.condition_file_state = CONDITION_NAMED;
    Session.output_mode = 1;
    Session.report_style = 1;
    // Stores the screen at each wait for a key, so the last entry is what stood there before the
    // final key was taken.
    backend().on_key_wait = [this](const Console& c) { screens_.push_back(screen_text(c)); };
  }
  // Takes keys in macro form, where one key may be one byte or two, and queues the resulting key
  // words behind those already scripted.
  void keys(std::string_view macro) {
    const std::vector<uint8_t> bytes(macro.begin(), macro.end());
    for (uint16_t w : key_words_from_macro_bytes(bytes)) backend().script.push_back(w);
  }
  // A data file of `cases` cases: a series X and a response Y.
  void make_file(int cases) {
    // Both columns vary from case to case: case 1 is 2,3 and case 5 is 5,1.
    std::string rows = "X,Y\n";
    for (int i = 1; i <= cases; ++i)
      rows += std::to_string(i % 5 + i) + "," + std::to_string(3 * i % 7) + "\n";
    test::make_raw_with_mkdata("series", rows, "");
  }
  // Searches all screens so far, so it also finds a message that has since been covered. To show
  // that a text is gone, a test must look at the last screen alone.
  bool shown(std::string_view text) const {
    for (const std::string& s : screens_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> screens_;
};

TEST_F(LagPanelTest, TheLagLengthAndTheOrderAreChecked) {
  Session.case_count = 9;
  struct Case {
    int16_t lag, order_before;
    std::string_view refusal;
    int16_t lag_after, order_after;
  };
  // (9 - 5) = 4 >= 2 * 2; 3 is too long; 49 and 0 lie outside 1..48; a lag
  // not above the order resets the order.
  const std::vector<Case> cases = {{2, 1, "", 2, 1},
                                   {3, 0, TEXT_LAG_TOO_LONG, 1, 0},
                                   {49, 0, TEXT_LAG_RANGE, 1, 0},
                                   {0, 0, TEXT_LAG_RANGE, 1, 0},
                                   {2, 2, "", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lag);
    // Set anew for each case because the check may reset the order: with lag 2, an order of 1
    // stays but an order of 2 becomes 0.
    LagSpec.polynomial_order = c.order_before;
    int16_t lag = c.lag;
    EXPECT_EQ(check_lag_length(lag), c.refusal);
    EXPECT_EQ(lag, c.lag_after);
    EXPECT_EQ(LagSpec.polynomial_order, c.order_after);
  }
  // With lag 3 the order may run from 0 to 2, so 3 and -1 test both sides of the range.
  LagSpec.lag_length = 3;
  int16_t order = 3;
  EXPECT_EQ(check_polynomial_order(order), TEXT_ORDER_RANGE);
  EXPECT_EQ(order, 0);
  order = -1;
  EXPECT_EQ(check_polynomial_order(order), TEXT_ORDER_RANGE);
  order = 2;
  EXPECT_EQ(check_polynomial_order(order), "");
  EXPECT_EQ(order, 2);
}

TEST_F(LagPanelTest, VariablesNeedADataFileFirst) {
  // No file is named, so v brings up a message instead of the variable lists. The closing Esc
  // leaves the panel, which returns 1.
  keys("v\r\x1B");
  EXPECT_EQ(show_lag_panel(), 1);
  EXPECT_TRUE(shown(TEXT_LAG_FIRST_DEFINE_INPUT));
  EXPECT_TRUE(shown(TEXT_HINT_SELECT_VARIABLES));
}

TEST_F(LagPanelTest, TheTwoVariablesGoOnToTheDataPass) {
  make_file(12);
  // F1 and the name open the file; v asks for the dependent variable, here 2, then the independent
  // one, here 1; l2 sets the lag. The last Enter continues, which returns 0. Making F1 a
  // std::string keeps its zero byte in the joined text.
  keys(std::string(F1) + "series.qex\r" + "v2\r1\r" + "l2\r\r");
  ASSERT_EQ(show_lag_panel(), 0);
  EXPECT_EQ(LagSpec.selected_count, 2);
  EXPECT_EQ(LagArrays.variables[0], 2);
  EXPECT_EQ(LagArrays.variables[1], 1);
  // Names are held padded with blanks to eight characters.
  EXPECT_EQ(LagArrays.names[0].view(), "Y       ");
  EXPECT_EQ(LagArrays.names[1].view(), "X       ");
  EXPECT_EQ(LagSpec.lag_length, 2);
  // The file's missing-data code, -9999 in single precision.
  EXPECT_EQ(LagArrays.missing[0], 0xC61C3C00u);
  EXPECT_TRUE(shown("dependent: Y"));
  EXPECT_TRUE(shown("independent: X"));
  EXPECT_TRUE(shown(TEXT_HINT_CONTINUE));
}

TEST_F(LagPanelTest, EscInTheListsLeavesNoVariables) {
  make_file(12);
  // The first Esc comes after the dependent variable was chosen, in the second list, so that first
  // choice has to be dropped as well. The second Esc leaves the panel.
  keys(std::string(F1) + "series.qex\r" + "v2\r\x1B" + "\x1B");
  EXPECT_EQ(show_lag_panel(), 1);
  EXPECT_EQ(LagSpec.selected_count, 0);
  EXPECT_NE(screens_.back().find("dependent: NONE"), std::string::npos);
  EXPECT_NE(screens_.back().find("independent: NONE"), std::string::npos);
}

TEST_F(LagPanelTest, TheOrderItemComesAndGoesWithTheAlmonMethod) {
  make_file(30);
  // Almon, lag 3, order 2; back to unconstrained: the item is gone, the
  // order kept.
  keys(std::string(F1) + "series.qex\r" + "ml3\rp2\r" + "m" + "\x1B");
  EXPECT_EQ(show_lag_panel(), 1);
  EXPECT_EQ(LagSpec.method, METHOD_UNCONSTRAINED);
  EXPECT_EQ(LagSpec.polynomial_order, 2);
  EXPECT_TRUE(shown("p - Polynomial order (p<lag length):  2"));
  EXPECT_TRUE(shown(TEXT_LAG_METHOD_ALMON));
  // The item did appear earlier, so only the last screen can show that it went away.
  EXPECT_EQ(screens_.back().find("Polynomial order"), std::string::npos);
  EXPECT_NE(screens_.back().find(TEXT_LAG_METHOD_UNCONSTRAINED), std::string::npos);
}

TEST_F(LagPanelTest, ARefusedLagIsEnteredAgainFromOne) {
  make_file(30);
  // 49 is refused and Enter dismisses the message. The entry then starts from 1, which the
  // backspace deletes before 4 is typed. With 30 cases a lag of 4 is short enough: 30 - 5 = 25 is
  // at least 2 * 4.
  keys(std::string(F1) + "series.qex\r" + "l49\r" + "\r" + "\b4\r" + "\x1B");
  EXPECT_EQ(show_lag_panel(), 1);
  EXPECT_TRUE(shown(TEXT_LAG_RANGE));
  EXPECT_EQ(LagSpec.lag_length, 4);
}

}  // namespace
}  // namespace qex
