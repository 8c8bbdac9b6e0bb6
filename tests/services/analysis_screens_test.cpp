// The analysis helpers that draw: panel notes, the case-selection box, the
// sectioned window, the window-stack wrappers and the error line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/console.h"
#include "services/analysis_helpers.h"
#include "services/selection_condition.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_X = 0x2D78;

// The box-drawing characters take several bytes each in UTF-8, so a row of them cannot be built
// with the string constructor that repeats one char.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class AnalysisScreensTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    // DOS memory is allocated in paragraphs of 16 bytes, hence the division; a base of 0 means the
    // allocation failed.
    const uint32_t base = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
    ASSERT_NE(base, 0u);
    set_window_pool(base);
    // Every cell marked, so that what is blanked and what is left shows.
    set_attr_value(0x1E);
    for (int row = 1; row <= 25; ++row) write_text_at(row, 1, 80, std::string(80, '#'));
    // The marker colour 0x1E is only for the cells. The current colour goes back to normal, 0x70,
    // which several tests expect to find again after a call.
    set_attr_normal();
  }

  // Copies characters and attributes together, so comparing two copies also catches a colour that
  // was not put back.
  static std::vector<uint8_t> cells() {
    std::vector<uint8_t> bytes(CELL_BUFFER_BYTES);
    console().cells.read_bytes(0, bytes);
    return bytes;
  }
};

// A last argument of 2 writes the note, 13 characters in columns 6 to 18 with colour 0x07, and
// blanks the rest of the row. With 1 the row is only blanked from the given column on. What stands
// left of that column is kept in both cases.
TEST_F(AnalysisScreensTest, PrintingNoteOnlyWithOutputOn) {
  show_printing_note(12, 6, 2);
  EXPECT_EQ(text_at(12, 1, 80), "#####" + std::string(" Printing... ") + std::string(62, ' '));
  EXPECT_EQ(attr_at(12, 6), 0x07);
  EXPECT_EQ(attr_at(12, 18), 0x07);
  EXPECT_EQ(attr_at(12, 19), 0x70);
  EXPECT_EQ(get_text_attr(), 0x70);

  show_printing_note(13, 40, 1);
  EXPECT_EQ(text_at(13, 1, 80), std::string(39, '#') + std::string(41, ' '));
}

// The first letter of each label gets 0x74 and the value 0x79. Column 69, between the two labels,
// keeps the marker colour, which shows that the gap is not written.
TEST_F(AnalysisScreensTest, PowerParametersWithTheirHotLetters) {
  show_power_parameters(10, 63, 2, 3);
  EXPECT_EQ(text_at(10, 61, 20), "##p-p: 2##r-r: 3####");
  EXPECT_EQ(attr_at(10, 63), 0x74);
  EXPECT_EQ(attr_at(10, 64), 0x70);
  EXPECT_EQ(attr_at(10, 68), 0x79);
  EXPECT_EQ(attr_at(10, 71), 0x74);
  EXPECT_EQ(attr_at(10, 72), 0x70);
  EXPECT_EQ(attr_at(10, 76), 0x79);
  EXPECT_EQ(attr_at(10, 69), 0x1E);
}

// Blinking is the top bit of the attribute, so 0x17 becomes 0x17 + 0x80 = 0x97. Four cells are
// written, the last a blank, and the current colour is left without the blink bit.
TEST_F(AnalysisScreensTest, BusyDotsBlinkInTheCurrentColours) {
  set_attr_value(0x17);
  set_text_pos(4, 20);
  show_busy_dots();
  EXPECT_EQ(text_at(4, 19, 6), "#... #");
  for (int col = 20; col <= 23; ++col) EXPECT_EQ(attr_at(4, col), 0x97) << col;
  EXPECT_EQ(get_text_attr(), 0x17);
}

TEST_F(AnalysisScreensTest, SelectionBoxShowsTheConditionOfARawDataFile) {
  Session.panel_cursor_row = 16;
  Session.input_file_state = 3;
  // The condition is one text of 152 characters, shown as two lines of 76. With a frame character
  // and a blank on either side, each line fills the 80 columns.
  const std::string first = "V1 > 5 & V2 = 3" + std::string(61, ' ');
  const std::string second = "| V0 < 10" + std::string(67, ' ');
  // The 0 selects the word EXCLUDE; the next test gets INCLUDE from a flag of 1. The panel's
  // bottom edge goes one row below the cursor row, 16 + 1 = 17, and the box follows from row 18.
  draw_selection_box(0, first + second);

  EXPECT_EQ(text_at(5, 1, 12), "####     ###");
  EXPECT_EQ(text_at(14, 1, 12), "####     ###");
  EXPECT_EQ(text_at(15, 1, 12), "############");
  EXPECT_EQ(text_at(16, 1, 80), "#####" + std::string(74, ' ') + "#");
  EXPECT_EQ(text_at(17, 1, 80), "╚" + repeat("═", 78) + "╝");
  EXPECT_EQ(attr_at(17, 40), 0x7F);
  EXPECT_EQ(text_at(18, 1, 80), "  Case selection condition: EXCLUDE if" + std::string(42, ' '));
  EXPECT_EQ(attr_at(18, 3), 0x70);
  EXPECT_EQ(attr_at(18, 29), 0x79);
  EXPECT_EQ(attr_at(18, 38), 0x79);
  EXPECT_EQ(text_at(19, 1, 80), "┌" + repeat("─", 78) + "┐");
  EXPECT_EQ(text_at(20, 1, 80), "│ " + first + " │");
  EXPECT_EQ(text_at(21, 1, 80), "│ " + second + " │");
  EXPECT_EQ(text_at(22, 1, 80), "└" + repeat("─", 78) + "┘");
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(text_at(row, 1, 80), std::string(80, ' ')) << row;
  EXPECT_EQ(get_text_attr(), 0x70);
}

TEST_F(AnalysisScreensTest, SelectionBoxTakesTheConditionInForce) {
  Session.panel_cursor_row = 16;
  Session.input_file_state = 3;
  SelectionCondition.include = 1;
  SelectionCondition.text.assign("V3 = 1");
  show_selection_box();
  EXPECT_EQ(text_at(18, 3, 36), "Case selection condition: INCLUDE if");
  EXPECT_EQ(text_at(20, 3, 76), "V3 = 1" + std::string(70, ' '));

  // Without a raw-data file in use only the panel is closed.
  Session.input_file_state = 1;
  // The box from the first call is still on the screen, so this call must also blank rows 18 to
  // 25.
  show_selection_box();
  EXPECT_EQ(text_at(17, 1, 2), "╚═");
  for (int row = 18; row <= 25; ++row) EXPECT_EQ(text_at(row, 1, 80), std::string(80, ' ')) << row;
}

TEST_F(AnalysisScreensTest, SectionedWindowRulesAndScreenTitle) {
  Session.screen_title.assign("[qex/3: cluster analysis]");
  Session.screen_title_length = 25;
  // The upper rule lies the fifth argument below the top row: 1 + 2 = 3. The lower rule is counted
  // up from the bottom row, which is included: 22 - 9 + 1 = 14. The same sums give rows 9 and 19
  // for the second window, and rows 5 and 10 for the third, whose bottom row is 12.
  draw_sectioned_window(1, 1, 80, 22, 2, 9, 1);
  EXPECT_EQ(text_at(1, 1, 80), "┌" + repeat("─", 78) + "┐");
  // The title ends two columns before the right edge.
  EXPECT_EQ(text_at(2, 53, 28), "#[qex/3: cluster analysis]#│");
  EXPECT_EQ(text_at(3, 1, 80), "├" + repeat("─", 78) + "┤");
  EXPECT_EQ(text_at(14, 1, 80), "├" + repeat("─", 78) + "┤");
  EXPECT_EQ(text_at(22, 1, 80), "└" + repeat("─", 78) + "┘");
  EXPECT_EQ(attr_at(14, 40), 0x7F);
  EXPECT_EQ(get_text_attr(), 0x70);

  // Style 12: double lines and no title; a narrow window never has one.
  clear_rows(2, 1);
  draw_sectioned_window(1, 1, 80, 22, 8, 4, 12);
  EXPECT_EQ(text_at(2, 53, 28), std::string(27, ' ') + "║");
  EXPECT_EQ(text_at(9, 1, 3), "╠══");
  EXPECT_EQ(text_at(19, 78, 3), "══╣");
  EXPECT_EQ(text_at(22, 1, 1), "╚");
  draw_sectioned_window(3, 5, 30, 10, 2, 3, 2);
  EXPECT_EQ(text_at(5, 5, 30), "╠" + repeat("═", 28) + "╣");
  EXPECT_EQ(text_at(10, 5, 30), "╠" + repeat("═", 28) + "╣");
  EXPECT_EQ(text_at(4, 6, 28), std::string(28, '#'));
}

// The depth counts a base level, so it is 1 with nothing saved and 2 after one save. Restores must
// come in the reverse order of the saves, and each returns 1 when it put a window back.
TEST_F(AnalysisScreensTest, WindowWrappersPairWithTheStack) {
  const std::vector<uint8_t> original = cells();
  save_window_region(5, 10, 20, 4);
  EXPECT_EQ(WindowPool.depth, 2);
  write_text_at(6, 12, 5, "cover");
  save_window_region(1, 1, 80, 25);
  write_text_at(1, 1, 5, "whole");
  EXPECT_EQ(restore_window_region(1, 1, 80, 25), 1);
  EXPECT_EQ(text_at(6, 12, 5), "cover");
  EXPECT_EQ(restore_window_region(5, 10, 20, 4), 1);
  EXPECT_EQ(cells(), original);
  EXPECT_EQ(WindowPool.depth, 1);

  // Only the base level left: nothing is restored.
  write_text_at(6, 12, 5, "after");
  EXPECT_EQ(restore_window_region(5, 10, 20, 4), 0);
  EXPECT_EQ(text_at(6, 12, 5), "after");
  EXPECT_EQ(WindowPool.depth, 1);

  // The full-screen form puts back the whole screen saved last.
  push_whole_screen();
  write_text_at(12, 1, 10, "0123456789");
  restore_full_screen();
  EXPECT_EQ(text_at(12, 1, 10), "##########");
  EXPECT_EQ(WindowPool.depth, 1);
}

// A save that the stack refuses is still matched by its restore, which must
// not put back the window below it.
TEST_F(AnalysisScreensTest, ARefusedSaveIsMatchedWithoutRestoringTheWindowBelow) {
  // Eight windows of two rows go to rows 2, 4, up to 16, which brings the depth to 9 with the base
  // level. Saving also blanks the region, so a row of blanks later shows that its window is still
  // saved.
  for (int k = 1; k <= MAX_SAVED_WINDOWS; ++k) save_window_region(2 * k, 1, 10, 2);
  write_text_at(16, 1, 6, "eighth");
  script({KEY_ENTER});  // message 19 waits for a key
  save_window_region(20, 1, 10, 2);
  EXPECT_EQ(WindowPool.depth, 9);
  // This restore belongs to the refused save: it returns 0 and leaves the depth alone, so the next
  // one reaches the eighth window.
  EXPECT_EQ(restore_window_region(20, 1, 10, 2), 0);
  EXPECT_EQ(WindowPool.depth, 9);
  EXPECT_EQ(text_at(16, 1, 6), "eighth");
  EXPECT_EQ(restore_window_region(16, 1, 10, 2), 1);
  EXPECT_EQ(text_at(16, 1, 6), "######");
  EXPECT_EQ(text_at(14, 1, 6), "      ");  // the seventh is still saved
  EXPECT_EQ(WindowPool.depth, 8);

  // The same at the base level: a pool too small for the first save.
  set_window_pool(WindowPool.base(), 100);
  script({KEY_ENTER});
  // The whole screen does not fit in this pool, but the 5 by 1 window saved afterwards does. It
  // can be restored only if the refused save has already been matched by its own restore.
  save_window_region(1, 1, 80, 25);
  EXPECT_EQ(restore_window_region(1, 1, 80, 25), 0);
  save_window_region(24, 3, 5, 1);
  write_text_at(24, 3, 5, "small");
  EXPECT_EQ(restore_window_region(24, 3, 5, 1), 1);
  EXPECT_EQ(text_at(24, 3, 5), "#####");
  EXPECT_EQ(WindowPool.depth, 1);
}

TEST_F(AnalysisScreensTest, ErrorLineDiscardsTypeAheadAndWaitsForAKey) {
  const std::vector<uint8_t> original = cells();
  std::string bottom;
  uint8_t text_attr = 0, prompt_attr = 0, tail_attr = 0;
  // The row is sampled during the wait, because its old contents are back by the time the call
  // returns.
  backend().on_key_wait = [&](const Console& c) {
    bottom = screen_row_text(c, 25);
    text_attr = c.cells.attr_at(25, 2);
    prompt_attr = c.cells.attr_at(25, 36);
    tail_attr = c.cells.attr_at(25, 80);
  };
  // These two keys are waiting before the message appears. If they were not discarded, the first
  // would answer it and the script's Enter would be left over.
  type_ahead({KEY_X, KEY_X});
  script({KEY_ENTER});
  const std::string text = " Select at least 3 variables.";
  show_error_and_wait(text, static_cast<int>(text.size()));
  EXPECT_EQ(bottom, text + "  Press any key..." + std::string(80 - 29 - 18, ' '));
  EXPECT_EQ(text_attr, 0x47);
  EXPECT_EQ(prompt_attr, 0x47);
  EXPECT_EQ(tail_attr, 0x47);
  // The typed-ahead keys went, the script's key answered, the row is back.
  EXPECT_TRUE(console().keys.empty());
  EXPECT_TRUE(backend().script.empty());
  EXPECT_EQ(cells(), original);

  // A text that fills the row leaves no room for the prompt.
  script({KEY_ENTER});
  const std::string wide(80, 'E');
  // The length given, 90, is larger than the row, and just the 80 characters that fit are shown.
  show_error_and_wait(wide, 90);
  EXPECT_EQ(bottom, wide);
  EXPECT_EQ(cells(), original);
}

}  // namespace
}  // namespace qex
