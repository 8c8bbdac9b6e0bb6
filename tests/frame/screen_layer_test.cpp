/*
 * Checks the drawing layer by calling its routines and reading back the characters, the attributes
 * and often the text position and current attribute they leave behind. The fixture sets colour
 * attributes, a 25-row screen and a window pool, which must be in place before a window is pushed.
 * Windows work as a stack: opening one saves the cells it covers and popping brings them back, so
 * these tests compare whole-screen snapshots. As in the prompt tests, a refused window shows a
 * message that needs a scripted key or ends in ScriptExhausted.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D;
// Where the tests keep their window pool in the arena.
constexpr uint32_t POOL_END = 0x40000;

// Takes a string and not a char because the line characters in the expected texts are longer than
// one byte in UTF-8, which std::string(n, c) cannot repeat.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class ScreenLayerTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    // Window tests start from an empty stack, where the depth is 1 and not 0.
    init_window_pool(POOL_END);
  }

  // Changes the session's row count and the console's together; changing one alone would leave the
  // layer and the screen with different last rows.
  void use_rows(int rows) {
    Session.screen_rows = static_cast<uint8_t>(rows);
    console().rows = rows;
  }

  // A screen where every cell differs from its neighbours.
  void paint_pattern() {
    // The letter moves on by 1 for a column and by 7 for a row, and the attribute by 1 for either,
    // so cells put back one place off differ. All rows up to the maximum are painted, since
    // snapshot takes in the whole buffer.
    for (int r = 1; r <= MAX_SCREEN_ROWS; ++r)
      for (int c = 1; c <= SCREEN_COLUMNS; ++c)
        console().cells.set_cell(r, c, static_cast<uint8_t>('A' + (r * 7 + c) % 26),
                                 static_cast<uint8_t>(r + c));
  }
  std::vector<uint8_t> snapshot() const {
    // The bytes are copied, so later drawing does not change a snapshot already taken.
    auto raw = console().cells.raw();
    return {raw.begin(), raw.end()};
  }
};

TEST_F(ScreenLayerTest, DefaultRoleSetsAndDerivedAttributes) {
  EXPECT_EQ(ScreenAttributes.roles, (std::array<uint8_t, 8>{0x70, 0x79, 0x74, 0x7F, 0x17, 0x07, 0x07, 0x07}));
  // The message attribute is not one of the eight roles: 0x47 is 0x74 with its two colours
  // swapped. In the monochrome set 0x0F gives 0x70 in the same way.
  set_attr_message();
  EXPECT_EQ(get_text_attr(), 0x47);
  set_attr_window_inverse();
  EXPECT_EQ(get_text_attr(), 0x71);

  set_default_attributes(true);
  EXPECT_EQ(ScreenAttributes.roles, (std::array<uint8_t, 8>{0x07, 0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x07}));
  set_attr_message();
  EXPECT_EQ(get_text_attr(), 0x70);
  set_attr_window_inverse();
  EXPECT_EQ(get_text_attr(), 0x07);

  // A role the settings changed is what its setter selects.
  ScreenAttributes.roles[ROLE_FRAME] = 0x1E;
  set_attr_frame();
  EXPECT_EQ(get_text_attr(), 0x1E);
}

TEST_F(ScreenLayerTest, SwappingColoursNeverBlinks) {
  struct Case {
    uint8_t in, out;
  };
  // The low three bits become the new background and the whole upper half becomes the new
  // foreground. The old intensity bit is dropped, since as bit 7 it would mean blinking: 0x1F
  // gives 0x71 and not 0xF1, and 0x8E gives 0x68.
  for (const Case& c : {Case{0x1F, 0x71}, Case{0x8E, 0x68}, Case{0x74, 0x47}, Case{0x0F, 0x70},
                        Case{0x70, 0x07}, Case{0xFF, 0x7F}, Case{0x00, 0x00}})
    EXPECT_EQ(swap_attr_colors(c.in), c.out) << int{c.in};
  EXPECT_EQ(set_blink_bit(0x17), 0x97);
}

TEST_F(ScreenLayerTest, EachFrameStyleDrawsItsCharacters) {
  // top line, middle line, bottom line of a 3 x 3 frame, and the four tees.
  struct Case {
    int style;
    std::string top, middle, bottom, tees;
  };
  const std::vector<Case> cases = {
      {1, "┌─┐", "│ │", "└─┘", "├┤┬┴"}, {2, "╔═╗", "║ ║", "╚═╝", "╠╣╦╩"}, {3, "╒═╕", "│ │", "╘═╛", "╞╡╤╧"},
      {4, "╓─╖", "║ ║", "╙─╜", "╟╢╥╨"}, {5, "┼─┼", "│ │", "┼─┼", "┼┼┬┴"}, {6, "   ", "   ", "   ", "    "},
  };
  for (const Case& c : cases) {
    console().cells = CellBuffer{};
    draw_frame(2, 4, 3, 3, c.style);
    EXPECT_EQ(text_at(2, 4, 3), c.top) << c.style;
    EXPECT_EQ(text_at(3, 4, 3), c.middle) << c.style;
    EXPECT_EQ(text_at(4, 4, 3), c.bottom) << c.style;
    // Style numbers count from 1 and the table from 0.
    const auto& s = FrameStyles[static_cast<size_t>(c.style - 1)];
    // A plain frame has no tees, so entries 6 to 9 are put on the screen by hand: left, right, top
    // and bottom.
    for (int i = 0; i < 4; ++i) console().cells.set_cell(10, 1 + i, s[static_cast<size_t>(6 + i)], 0x07);
    EXPECT_EQ(text_at(10, 1, 4), c.tees) << c.style;
  }
}

TEST_F(ScreenLayerTest, FramesOfHeightTwoAndWidthOne) {
  set_attr_frame();
  // The arguments are row, column, width, height and style. A height of 2 leaves only the top and
  // bottom lines, with no side row between them.
  draw_frame(5, 10, 6, 2, 1);
  EXPECT_EQ(text_at(5, 10, 6), "┌────┐");
  EXPECT_EQ(text_at(6, 10, 6), "└────┘");
  EXPECT_EQ(text_at(7, 10, 6), "      ");
  EXPECT_EQ(attr_at(5, 10), 0x7F);
  // The frame attribute was current before the call, yet drawing a frame ends in the normal one.
  EXPECT_EQ(get_text_attr(), 0x70);

  // With a width of 1 only the left edge is drawn and column 31 stays blank.
  draw_frame(10, 30, 1, 4, 2);
  EXPECT_EQ(text_at(10, 30, 2), "╔ ");
  EXPECT_EQ(text_at(11, 30, 2), "║ ");
  EXPECT_EQ(text_at(12, 30, 2), "║ ");
  EXPECT_EQ(text_at(13, 30, 2), "╚ ");
  EXPECT_EQ(text_at(14, 30, 1), " ");
}

TEST_F(ScreenLayerTest, LinesKeepTheirLengthAndAttribute) {
  // A length of 1 draws the first character alone, with neither the middle nor the end piece.
  draw_vertical_line(0xC2, 0xB3, 0xC1, 3, 7, 1);
  EXPECT_EQ(text_at(3, 7, 1), "┬");
  EXPECT_EQ(text_at(4, 7, 1), " ");
  draw_vertical_line(0xC2, 0xB3, 0xC1, 3, 9, 3);
  EXPECT_EQ(text_at(3, 9, 1) + text_at(4, 9, 1) + text_at(5, 9, 1), "┬│┴");

  set_attr_bright();
  // This routine takes its own attribute and puts the current one back, so bright (0x79) is still
  // selected afterwards.
  draw_line_in_attr(0xC3, 0xC4, 0xB4, 8, 20, 4, 0x1E);
  EXPECT_EQ(text_at(8, 20, 4), "├──┤");
  EXPECT_EQ(attr_at(8, 21), 0x1E);
  EXPECT_EQ(get_text_attr(), 0x79);
  int col = 0, row = 0;
  // The column comes first here, while set_text_pos takes the row first. The position ends at
  // column 1 of the line's row, not behind the line.
  get_text_pos_xy(col, row);
  EXPECT_EQ(row, 8);
  EXPECT_EQ(col, 1);
}

TEST_F(ScreenLayerTest, SectionedFrameCodes) {
  Session.screen_title.assign("[qex/3: cluster analysis]");
  // The length is a field apart from the text and has to match it, here 25 characters.
  Session.screen_title_length = 25;
  const std::string dbl = repeat("═", 78);

  // Code 12: double lines, no title, the foot a box of its own.
  draw_sectioned_frame(1, 1, 80, 22, 2, 4, 12);
  EXPECT_EQ(text_at(1, 1, 80), "╔" + dbl + "╗");
  EXPECT_EQ(text_at(2, 1, 80), "║" + std::string(78, ' ') + "║");
  // The head line lies 2 rows below the top row, on row 3. The foot takes 4 of the 22 rows and so
  // begins on 1 + 22 - 4 = 19, which puts the end of the upper box on row 18.
  EXPECT_EQ(text_at(3, 1, 80), "╠" + dbl + "╣");
  EXPECT_EQ(text_at(18, 1, 80), "╚" + dbl + "╝");
  EXPECT_EQ(text_at(19, 1, 80), "╔" + dbl + "╗");
  EXPECT_EQ(text_at(22, 1, 80), "╚" + dbl + "╝");
  EXPECT_EQ(attr_at(3, 40), 0x7F);
  EXPECT_EQ(attr_at(19, 1), 0x7F);
  EXPECT_EQ(get_text_attr(), 0x70);

  // Code -2: tee lines on rows 3 and 19, and the title, its last character two
  // columns before the right edge.
  console().cells = CellBuffer{};
  draw_sectioned_frame(1, 1, 80, 22, 2, 4, -2);
  EXPECT_EQ(text_at(3, 1, 80), "╠" + dbl + "╣");
  // Here the sides run on through row 18, where code 12 closed the upper box; head, body and foot
  // share one frame.
  EXPECT_EQ(text_at(18, 1, 80), "║" + std::string(78, ' ') + "║");
  EXPECT_EQ(text_at(19, 1, 80), "╠" + dbl + "╣");
  // The 25 characters fill columns 54 to 78, followed by a blank and the frame in column 80.
  EXPECT_EQ(text_at(2, 54, 27), "[qex/3: cluster analysis] ║");

  // A narrower box gets no title whatever its code.
  console().cells = CellBuffer{};
  // The same sums with a top row of 2: head line on 3, foot from 2 + 10 - 2 = 10, upper box closed
  // on row 9.
  draw_sectioned_frame(2, 2, 78, 10, 1, 2, 1);
  EXPECT_EQ(text_at(3, 2, 78), "├" + repeat("─", 76) + "┤");
  EXPECT_EQ(text_at(4, 2, 78), "│" + std::string(76, ' ') + "│");
  EXPECT_EQ(text_at(9, 2, 78), "└" + repeat("─", 76) + "┘");
  EXPECT_EQ(text_at(10, 2, 78), "┌" + repeat("─", 76) + "┐");
  EXPECT_EQ(text_at(11, 2, 78), "└" + repeat("─", 76) + "┘");
}

TEST_F(ScreenLayerTest, TitleBoxShowsHeadingDateAndTime) {
  Session.page_heading.assign("QEX/3:  CLUSTER ANALYSIS");
  Session.page_heading_length = 24;
  // The title box takes the page heading, so this text is set only to show that it stays off the
  // screen.
  Session.screen_title.assign("[must not show]");
  Session.screen_title_length = 15;
  // The date appears as month, day and two-digit year, and one-digit values get a leading zero: 1,
  // 5 and 2027 become 01-05-27.
  backend().date_time = DosDateTime{3, 2027, 1, 5, 9, 4, 7, 55};
  draw_title_box(1, 22, 2);
  EXPECT_EQ(text_at(2, 1, 80),
            "║ QEX/3:  CLUSTER ANALYSIS" + std::string(31, ' ') + "01-05-27      09:04:07║");
  EXPECT_EQ(attr_at(2, 3), 0x70);
  EXPECT_EQ(text_at(3, 1, 1), "╠");
  EXPECT_EQ(text_at(18, 1, 1), "╚");
  EXPECT_EQ(text_at(19, 80, 1), "╗");

  // The page-heading options that leave the date and time off the page leave them off here too.
  Session.page_heading_options = 3;
  draw_title_box(1, 22, 1);
  // Columns 58 to 79 are the place where the date and time stood in the box above.
  EXPECT_EQ(text_at(2, 58, 22), std::string(22, ' '));
  EXPECT_EQ(text_at(1, 1, 1), "┌");
}

TEST_F(ScreenLayerTest, FilledBoxAndWindowsRestoreWhatTheyCovered) {
  paint_pattern();
  const auto before = snapshot();
  open_window(5, 10, 20, 6, 2);
  // The depth is one more than the number of saved windows, so the first window makes it 2.
  EXPECT_EQ(WindowPool.depth, 2);
  EXPECT_EQ(text_at(5, 10, 20), "╔" + repeat("═", 18) + "╗");
  EXPECT_EQ(text_at(7, 10, 20), "║" + std::string(18, ' ') + "║");
  EXPECT_EQ(attr_at(7, 15), 0x17);
  EXPECT_EQ(attr_at(5, 10), 0x17);
  // Opening the window leaves its own attribute selected, so text written next matches the inside.
  EXPECT_EQ(get_text_attr(), 0x17);
  EXPECT_EQ(text_at(5, 9, 1), std::string(1, static_cast<char>(before[CellBuffer::offset_of(5, 9)])));

  open_clear_window(1, 1, 80, 3, 1);
  // The clear window is filled with the normal attribute and framed in the frame attribute, where
  // open_window uses 0x17 for both.
  EXPECT_EQ(attr_at(2, 5), 0x70);
  EXPECT_EQ(attr_at(1, 1), 0x7F);
  EXPECT_EQ(WindowPool.depth, 3);

  pop_screen_window();
  pop_screen_window();
  EXPECT_EQ(WindowPool.depth, 1);
  EXPECT_EQ(snapshot(), before);
  // One pop more than there were pushes changes neither the depth nor the screen.
  pop_screen_window();
  EXPECT_EQ(WindowPool.depth, 1);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ScreenLayerTest, NinthWindowIsRefusedWithMessage19) {
  // Eight windows take the depth from 1 to 9, which uses up the entries even though these windows
  // are small.
  for (int i = 0; i < MAX_SAVED_WINDOWS; ++i) push_screen_window(2 + i, 2 + i, 10, 5);
  EXPECT_EQ(WindowPool.depth, 9);
  EXPECT_THROW(push_screen_window(20, 20, 10, 5), ScriptExhausted);
  EXPECT_EQ(text_at(25, 1, 36), " Insufficient space for next window ");
  reset_prompt_state();
  script({KEY_ENTER});
  // With Enter scripted the refusal returns normally. Nothing was saved and the depth stays 9, so
  // a pop after it would take off an older window.
  push_screen_window(20, 20, 10, 5);
  EXPECT_EQ(WindowPool.depth, 9);
}

TEST_F(ScreenLayerTest, LongScreenSavesFromARowAndTheWholeScreen) {
  use_rows(43);
  EXPECT_EQ(get_row_from_bottom(0), 43);
  // The row is the last row minus the argument, so -1 gives 44, one below the screen; the result
  // is not held within the screen.
  EXPECT_EQ(get_row_from_bottom(-1), 44);
  EXPECT_EQ(get_row_from_bottom(2), 41);
  paint_pattern();
  const auto before = snapshot();
  push_screen_from_row(20);
  // The first saved window is entry 1. Its height runs from row 20 to row 43 inclusive: 43 - 20 +
  // 1 = 24.
  EXPECT_EQ(WindowPool.rects[1].row, 20);
  EXPECT_EQ(WindowPool.rects[1].height, 24);
  EXPECT_EQ(text_at(43, 1, 80), std::string(80, ' '));
  EXPECT_EQ(text_at(19, 1, 1), std::string(1, static_cast<char>(before[CellBuffer::offset_of(19, 1)])));
  pop_screen_window();
  EXPECT_EQ(snapshot(), before);

  // Two 50-row screens fit the pool; a third does not.
  use_rows(50);
  push_whole_screen();
  push_whole_screen();
  EXPECT_EQ(WindowPool.depth, 3);
  script({KEY_ENTER});
  // Here the pool's memory runs out, not its entries: only two windows are saved, and the refusal
  // is the same wait for a key.
  push_whole_screen();
  EXPECT_EQ(WindowPool.depth, 3);

  // The reset drops both saved screens without putting them back and blanks all 50 rows in the
  // normal attribute.
  reset_screen();
  EXPECT_EQ(WindowPool.depth, 1);
  EXPECT_EQ(text_at(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(text_at(50, 1, 80), std::string(80, ' '));
  EXPECT_EQ(attr_at(50, 80), 0x70);
}

// Callers never test positions: whatever falls outside the cells is dropped.
TEST_F(ScreenLayerTest, WritesOutsideTheScreenAreDropped) {
  const std::string long_text(200, 'z');
  // Only columns 75 to 80 are left on the last row, so 6 of the 200 characters are kept. There is
  // no further row for the rest to run into.
  write_text_at(MAX_SCREEN_ROWS, 75, 200, long_text);
  EXPECT_EQ(text_at(MAX_SCREEN_ROWS, 75, 6), "zzzzzz");
  write_text_at(0, 1, 80, long_text);
  write_text_at(-3, -40, 10, long_text);
  // This frame crosses both the right edge and the bottom: 30 columns from column 70 and 10 rows
  // from row 49.
  draw_frame(49, 70, 30, 10, 2);
  clear_rows(50, 10);
  fill_rect_attr(MAX_SCREEN_ROWS, 1, 80, 4, 0x1F);
  show_scroll_arrows(MAX_SCREEN_ROWS, 80, 2);
  EXPECT_EQ(console().cells.raw().size(), static_cast<size_t>(CELL_BUFFER_BYTES));
  // Row 1 is where text from row 0 or from a negative position would most likely turn up.
  EXPECT_EQ(text_at(1, 1, 80), std::string(80, ' '));
  // Clipping drops only the cells outside: the fill starts on the last row, and that row still
  // gets its attribute.
  EXPECT_EQ(attr_at(MAX_SCREEN_ROWS, 1), 0x1F);
}

TEST_F(ScreenLayerTest, ClearingHelpers) {
  for (int r = 1; r <= 25; ++r) write_text_at(r, 1, 80, std::string(80, 'x'));
  set_attr_bright();
  set_text_pos(4, 10);
  // Counts of zero and below write nothing, so callers can pass a computed width that has run out.
  write_blanks(0);
  write_blanks(-2);
  EXPECT_EQ(text_at(4, 10, 1), "x");
  write_blanks(3);
  EXPECT_EQ(text_at(4, 9, 5), "x   x");
  // Blanks are written in the normal attribute whatever is selected, and then both the bright
  // attribute and column 10 are back as before.
  EXPECT_EQ(attr_at(4, 10), 0x70);
  EXPECT_EQ(get_text_attr(), 0x79);
  int col = 0, row = 0;
  get_text_pos_xy(col, row);
  EXPECT_EQ(col, 10);

  // Columns 79 and 80 are the last two; a count one too high would spoil the first cell of row 6.
  blank_columns_at(5, 79, 2);
  EXPECT_EQ(text_at(5, 78, 3), "x  ");
  EXPECT_EQ(text_at(6, 1, 1), "x");

  clear_rect(8, 5, 3, 2);
  EXPECT_EQ(text_at(8, 4, 5), "x   x");
  EXPECT_EQ(text_at(9, 4, 5), "x   x");
  EXPECT_EQ(text_at(10, 4, 5), "xxxxx");

  clear_rows(12, 2);
  EXPECT_EQ(text_at(12, 1, 80) + text_at(13, 1, 80), std::string(160, ' '));
  EXPECT_EQ(text_at(14, 1, 1), "x");
  // Unlike write_blanks, clearing whole rows leaves the normal attribute selected, so a caller has
  // to choose its colour again.
  EXPECT_EQ(get_text_attr(), 0x70);

  clear_to_bottom(23);
  EXPECT_EQ(text_at(22, 80, 1), "x");
  EXPECT_EQ(text_at(23, 1, 80) + text_at(25, 1, 80), std::string(160, ' '));
  write_text_at(25, 1, 3, "abc");
  clear_bottom_line();
  EXPECT_EQ(text_at(25, 1, 3), "   ");
  EXPECT_EQ(text_at(26, 1, 1), " ");
}

TEST_F(ScreenLayerTest, HotKeyTexts) {
  // The first count is the hot part and the second the whole text, hot part included: 2 hot and 4
  // normal characters in columns 5 to 10. Column 11 is not touched.
  write_hot_text_at(3, 5, 2, 6, "F1help and more");
  EXPECT_EQ(text_at(3, 5, 7), "F1help ");
  EXPECT_EQ(attr_at(3, 5), 0x74);
  EXPECT_EQ(attr_at(3, 6), 0x74);
  EXPECT_EQ(attr_at(3, 7), 0x70);
  EXPECT_EQ(attr_at(3, 10), 0x70);
  EXPECT_EQ(attr_at(3, 11), 0x07);

  write_hot_letter_text_at(4, 5, 5, "Print it");
  EXPECT_EQ(text_at(4, 5, 6), "Print ");
  EXPECT_EQ(attr_at(4, 5), 0x74);
  EXPECT_EQ(attr_at(4, 6), 0x70);
  EXPECT_EQ(attr_at(4, 10), 0x07);

  // A text shorter than its count is filled out with blanks.
  write_hot_text_at(5, 1, 1, 4, "Ab");
  EXPECT_EQ(text_at(5, 1, 5), "Ab   ");
  EXPECT_EQ(attr_at(5, 4), 0x70);
}

TEST_F(ScreenLayerTest, TrimmedFieldAndCodeSuffix) {
  write_text_at(6, 1, 20, std::string(20, '#'));
  set_text_pos(6, 3);
  set_attr_bright();
  // Outer blanks go and inner ones stay, so "ab c" takes columns 3 to 6 in the current attribute.
  // The field is then filled to its 10 columns with normal blanks, up to column 12.
  write_trimmed_field(10, "   ab c    ");
  EXPECT_EQ(text_at(6, 1, 20), "##ab c      ########");
  EXPECT_EQ(attr_at(6, 3), 0x79);
  EXPECT_EQ(attr_at(6, 9), 0x70);

  set_text_pos(7, 1);
  // A suffix takes two columns and moves the position on. 4 gives /N, 8 gives /E, and 0 and 3 give
  // two blanks, so the columns after a code stay in line.
  for (int code : {0, 4, 8, 3}) write_code_suffix(code);
  EXPECT_EQ(text_at(7, 1, 8), "  /N/E  ");
  EXPECT_EQ(attr_at(7, 3), 0x79);
}

// The file-size text of the dialogs and panels: "c *" and a blank up to
// 99999 cases, "c*" above, the variable count in three columns.
TEST_F(ScreenLayerTest, CaseAndVariableCounts) {
  write_text_at(8, 1, 40, std::string(40, '#'));
  set_attr_normal();
  set_text_pos(8, 2);
  show_case_var_counts(1234, 25);
  // The case count is set right in six columns, and the whole text takes 14, from column 2 to 15;
  // the # on either side must survive.
  EXPECT_EQ(text_at(8, 1, 16), "#  1234c *  25v#");
  for (int col = 2; col <= 15; ++col) EXPECT_EQ(attr_at(8, col), 0x79) << col;
  EXPECT_EQ(get_text_attr(), 0x70);

  set_text_pos(9, 2);
  show_case_var_counts(99999, 300);
  EXPECT_EQ(text_at(9, 2, 14), " 99999c * 300v");
  set_text_pos(10, 2);
  // With its leading blank this count takes seven columns and "c*" two, in place of six and four,
  // so the text is 13 columns long and not 14.
  show_case_var_counts(100000, 7);
  EXPECT_EQ(text_at(10, 2, 13), " 100000c*  7v");
}

TEST_F(ScreenLayerTest, ChoiceFieldsAreHighlightedOnThePanelCursorRow) {
  // The numbers are 1-based positions in this same table, and a text ends where the next begins:
  // choice 2 runs from 8 to 11, DISK. The 14 marks the end of the third text.
  const std::array<uint8_t, 13> table = {5, 8, 12, 14, 'O', 'F', 'F', 'D', 'I', 'S', 'K', 'O', 'N'};
  struct Case {
    int k;
    std::string shown;
  };
  Session.panel_cursor_row = 9;
  // Choice 4 lies past the three texts and gives a blank field.
  for (const Case& c : {Case{1, " OFF    "}, Case{2, " DISK   "}, Case{3, " ON     "}, Case{4, "        "}}) {
    write_text_at(7, 20, 10, "##########");
    write_choice_field(7, 20, 8, c.k, table);
    EXPECT_EQ(text_at(7, 20, 10), c.shown + "##") << c.k;
    EXPECT_EQ(attr_at(7, 20), 0x79) << c.k;
    EXPECT_EQ(attr_at(7, 27), 0x70) << c.k;
    EXPECT_EQ(get_text_attr(), 0x70);
  }
  // Row 9 is the panel cursor row, so the text and the blank on either side, columns 20 to 25,
  // turn to 0x07; the padding from column 26 on stays normal.
  write_choice_field(9, 20, 8, 2, table);
  EXPECT_EQ(text_at(9, 20, 8), " DISK   ");
  EXPECT_EQ(attr_at(9, 21), 0x07);
  EXPECT_EQ(attr_at(9, 25), 0x07);
  EXPECT_EQ(attr_at(9, 26), 0x70);

  const std::array<OptionText, 3> texts = {OptionText{8, "raw data"}, OptionText{6, "matrix"},
                                           OptionText{3, "abcdef"}};
  show_option_choice(8, 35, 9, 2, texts);
  EXPECT_EQ(text_at(8, 35, 9), " matrix  ");
  // The colour covers the leading blank and the text, columns 35 to 41. The blank behind it is
  // already normal, unlike in write_choice_field.
  EXPECT_EQ(attr_at(8, 36), 0x79);
  EXPECT_EQ(attr_at(8, 35), 0x79);
  EXPECT_EQ(attr_at(8, 42), 0x70);
  show_option_choice(9, 35, 9, 3, texts);
  // The stored length decides, not the string: 3 cuts "abcdef" to "abc".
  EXPECT_EQ(text_at(9, 35, 9), " abc     ");
  EXPECT_EQ(attr_at(9, 36), 0x07);
  EXPECT_EQ(get_text_attr(), 0x70);
}

TEST_F(ScreenLayerTest, StatusTextsAndHintLine) {
  show_output_wait(1, 1, 3);
  // The status field is 30 columns wide and blanks fill it out, so a shorter text wipes out a
  // longer one shown there before.
  EXPECT_EQ(text_at(1, 1, 31), " WAIT: printing ..." + std::string(11, ' ') + " ");
  EXPECT_EQ(attr_at(1, 30), 0x07);
  EXPECT_EQ(attr_at(1, 31), 0x07);
  write_text_at(2, 1, 1, "");
  show_output_wait(2, 1, 2);
  EXPECT_EQ(text_at(2, 1, 30), " WAIT: data transmitting ...  ");
  // The count of 12 takes the name and the blank after it; one more blank closes the field, which
  // makes 20 columns with " WAIT: ".
  show_wait_with_name(3, 5, 12, "results.txt and more");
  EXPECT_EQ(text_at(3, 5, 20), " WAIT: results.txt  ");

  show_edit_keys_hint(4, 41);
  EXPECT_EQ(text_at(4, 41, 40), " ← E H →   <Ctrl><Bksp>  <esc>  <cr>-OK ");
  EXPECT_EQ(attr_at(4, 41), 0x07);
  EXPECT_EQ(attr_at(4, 80), 0x07);

  write_text_at(25, 1, 80, std::string(80, '#'));
  show_hint_line(1);
  EXPECT_EQ(text_at(25, 1, 80),
            " Enter (global) file name (or press <F1> to select file)" + std::string(24, ' '));
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr_at(25, col), 0x47) << col;
  EXPECT_EQ(get_text_attr(), 0x70);
  // A second hint replaces the first without any clearing in between.
  show_hint_line(4);
  EXPECT_EQ(text_at(25, 1, 53), " Type global file name and use F1 key to select file ");
  // Hint numbers count from 1, and a text longer than the line length would not fit on its row.
  for (int n = 1; n <= HINT_LINE_COUNT; ++n)
    EXPECT_LE(HintLineTable[static_cast<size_t>(n - 1)].size(), static_cast<size_t>(HINT_LINE_LENGTH));
}

TEST_F(ScreenLayerTest, ScrollArrowsShowAndHide) {
  // Kind 1 puts up and down arrows on two rows; kind 2 takes four rows and adds right and left
  // between them.
  show_scroll_arrows(5, 79, 1);
  EXPECT_EQ(text_at(5, 79, 1) + text_at(6, 79, 1) + text_at(7, 79, 1), "↑↓ ");
  EXPECT_EQ(attr_at(5, 79), 0x07);
  show_scroll_arrows(10, 79, 2);
  EXPECT_EQ(text_at(10, 79, 1) + text_at(11, 79, 1) + text_at(12, 79, 1) + text_at(13, 79, 1), "↑→←↓");

  // Hiding draws the frame's side line over the arrows in the frame attribute. The kind must be
  // the one they were shown with, so that the same rows are covered, and the routine must suit the
  // frame: single here, double below.
  hide_scroll_arrows_single(10, 79, 2);
  EXPECT_EQ(text_at(10, 79, 1) + text_at(11, 79, 1) + text_at(12, 79, 1) + text_at(13, 79, 1), "││││");
  EXPECT_EQ(attr_at(12, 79), 0x7F);
  hide_scroll_arrows_double(5, 79, 1);
  EXPECT_EQ(text_at(5, 79, 1) + text_at(6, 79, 1), "║║");
}

}  // namespace
}  // namespace qex
