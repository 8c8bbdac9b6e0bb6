// The results sheet's keys, option bits and mouse, as scripted key sequences
// on the headless console.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/key_reader.h"
#include "services/results_sheet.h"
#include "tests/services/sheet_fixture.h"

namespace qex::test {
namespace {

inline constexpr uint16_t KEY_CTRL_RIGHT = 0x7400;
inline constexpr uint16_t KEY_CTRL_BACKSPACE = 0x0E7F;

// What the module's procedures were called with.
struct ModuleCalls {
  static inline std::vector<std::vector<int>> graphs;
  static inline std::vector<int> redraws;
  static inline std::set<std::pair<int, int>> selected;
  static inline std::vector<std::vector<int>> colour_asks;
  static inline uint8_t marked_attr = 0x4E;

  static void reset() {
    graphs.clear();
    redraws.clear();
    selected.clear();
    colour_asks.clear();
  }
  static void graph(std::span<uint8_t>, int16_t ld, int16_t sd, int16_t row, int16_t col, int16_t series,
                    int16_t second) {
    graphs.push_back({ld, sd, row, col, series, second});
  }
  static void redraw(int16_t drawn) { redraws.push_back(drawn); }
  // Selected cells answer in their own colour; mode 1 switches the selection.
  static uint8_t colour(int16_t row, int16_t col, int16_t current, int16_t mode) {
    if (mode == 1) {
      colour_asks.push_back({row, col, current});
      const std::pair<int, int> cell(row, col);
      if (!selected.erase(cell)) selected.insert(cell);
    }
    return selected.count({row, col}) ? marked_attr : ScreenAttributes.roles[ROLE_NORMAL];
  }
};

class SheetKeysTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ModuleCalls::reset();
  }
  // 30 rows of 10 columns: 15 rows and 6 columns in view, from column 1 and row 1.
  SheetTableData big{30, 10};
  // The hint row of a sheet of 15 rows: 1 + 15 + 8.
  static constexpr int BIG_HINT_ROW = 24;

  std::string hint_text(int row) const {
    std::string s = text_at(row, 1, 80);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// ---- Moving ----

TEST_F(SheetKeysTest, CursorKeysMoveTheCellAndScrollTheView) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int row, col, row_offset, col_offset;
  };
  const Case cases[] = {
      {"down, down, right", {KEY_DOWN, KEY_DOWN, KEY_RIGHT}, 3, 2, 0, 0},
      {"end", {KEY_END}, 30, 10, 15, 4},
      {"end, home", {KEY_END, KEY_HOME}, 1, 1, 0, 0},
      {"page down to the window's bottom", {KEY_PGDN}, 15, 1, 0, 0},
      {"page down scrolls a window less one row", {KEY_PGDN, KEY_PGDN}, 29, 1, 14, 0},
      {"right past the window scrolls",
       {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT},
       1,
       7,
       0,
       1},
      {"ctrl+right to the window's last column", {KEY_CTRL_RIGHT}, 1, 6, 0, 0},
      {"page up to the window's top", {KEY_DOWN, KEY_PGUP}, 1, 1, 0, 0},
      // Wrapping: right in the last column goes on in the next row (row 1 after the last).
      {"right wraps from the last cell", {KEY_END, KEY_RIGHT}, 1, 1, 0, 0},
      {"left wraps to the last row", {KEY_LEFT}, 30, 6, 15, 0},
      {"up wraps to the previous column", {KEY_UP}, 15, 10, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetCall call;
    call.options = SHEET_FUNCTION_KEYS;
    for (uint16_t k : c.keys) console_->script.push_back(k);
    script({KEY_F1});
    show(big, call);
    EXPECT_EQ(call.key_out, 59);
    EXPECT_EQ(sheet_current_row(), c.row);
    EXPECT_EQ(sheet_current_column(), c.col);
    EXPECT_EQ(ResultsSheet.row_offset, c.row_offset);
    EXPECT_EQ(ResultsSheet.col_offset, c.col_offset);
    EXPECT_EQ(call.row, c.row);
    // The view shows the rows from the offset on, the current cell highlighted.
    EXPECT_EQ(text_at(9, 3, 8),
              "ROW" + std::to_string(c.row_offset + 1) + std::string(c.row_offset >= 9 ? 3 : 4, ' '));
    EXPECT_EQ(attr_at(sheet_row_of(ResultsSheet.cur_row), sheet_text_column(ResultsSheet.cur_col, 8)),
              role_attr(ROLE_HIGHLIGHT));
    // Esc puts the cursor back at the first cell for the next table.
    script({KEY_ESC});
    show(big, call);
  }
}

TEST_F(SheetKeysTest, WithoutWrapAKeyThatCannotMoveLeavesWithItsScanCode) {
  SheetCall c;
  c.options = SHEET_NO_WRAP;
  script({KEY_END, KEY_RIGHT});
  EXPECT_EQ(show(big, c), 0);
  EXPECT_EQ(c.key_out, 0x4D);
  EXPECT_EQ(c.row, 30);
  // The cell lies in the lower right part of the screen: its column comes back negated.
  EXPECT_EQ(c.column, -10);
  EXPECT_EQ(LastKey.code, 0);

  script({KEY_ESC});
  show(big, c);
  c.row = 1;
  c.column = 1;
  script({KEY_DOWN, KEY_F2});  // F2 has no use in the sheet
  EXPECT_EQ(show(big, c), 0);
  EXPECT_EQ(c.key_out, 0x3C);
  EXPECT_EQ(c.row, 2);
  EXPECT_EQ(c.column, 1);

  // With wrapping the same keys are ignored.
  script({KEY_ESC});
  show(big, c);
  c.options = 0;
  script({KEY_F2, KEY_ESC});
  EXPECT_EQ(show(big, c), 1);
}

TEST_F(SheetKeysTest, StartCellOpensTheViewThereOrScrollsAViewAlreadyMoved) {
  SheetCall c;
  c.options = SHEET_FUNCTION_KEYS;
  c.row = 20;
  c.column = 8;
  script({KEY_F1});
  show(big, c);
  // A fresh view starts at row 20 as far as the table allows (15 rows from 16).
  EXPECT_EQ(ResultsSheet.row_offset, 15);
  EXPECT_EQ(ResultsSheet.cur_row, 5);
  EXPECT_EQ(ResultsSheet.col_offset, 4);
  EXPECT_EQ(ResultsSheet.cur_col, 4);

  // A view already moved scrolls so that it ends at the row asked for.
  c.row = 18;
  c.column = 0;
  script({KEY_F1});
  show(big, c);
  EXPECT_EQ(ResultsSheet.row_offset, 3);
  EXPECT_EQ(ResultsSheet.cur_row, 15);
  EXPECT_EQ(sheet_current_column(), 8);  // 0 keeps the column
}

// ---- Leaving ----

TEST_F(SheetKeysTest, EscapeReturnsOneAndStartsTheNextTableAtItsFirstCell) {
  SheetCall c;
  PrintLayout.row_label_flag = 1;
  script({KEY_DOWN, KEY_RIGHT, KEY_ESC});
  EXPECT_EQ(show(big, c), 1);
  EXPECT_EQ(c.key_out, 0);
  EXPECT_EQ(c.row, 1);
  EXPECT_EQ(c.column, 1);
  EXPECT_EQ(sheet_current_row(), 1);
  EXPECT_EQ(sheet_current_column(), 1);
  EXPECT_EQ(PrintLayout.row_label_flag, 0);
}

TEST_F(SheetKeysTest, EnterLeavesOnlyInSelectionMode) {
  SheetCall c;
  script({KEY_ENTER, KEY_ESC});
  EXPECT_EQ(show(big, c), 1);

  c.options = SHEET_SELECTION;
  c.colour = &ModuleCalls::colour;
  script({KEY_DOWN, KEY_ENTER});
  EXPECT_EQ(show(big, c), 0);
  EXPECT_EQ(c.key_out, 13);
  EXPECT_EQ(c.row, 2);
}

TEST_F(SheetKeysTest, FunctionKeysLeaveWithTheNotifierToldAroundTheSheet) {
  SheetCall c;
  c.options = SHEET_FUNCTION_KEYS;
  c.redraw = &ModuleCalls::redraw;
  script({KEY_F10});
  EXPECT_EQ(show(big, c), 0);
  EXPECT_EQ(c.key_out, 68);
  EXPECT_EQ(ModuleCalls::redraws, (std::vector<int>{1, 0}));

  // Without the option the notifier is not called and F1 does nothing.
  ModuleCalls::reset();
  c.options = 0;
  script({KEY_F1, KEY_ESC});
  EXPECT_EQ(show(big, c), 1);
  EXPECT_TRUE(ModuleCalls::redraws.empty());
}

TEST_F(SheetKeysTest, F8LeavesSheetsOfDoubleCells) {
  SheetTableData t(3, 2, true);
  SheetCall c;
  c.options = SHEET_DOUBLE_CELLS;
  script({KEY_F8});
  EXPECT_EQ(show(t, c), 0);
  EXPECT_EQ(c.key_out, 66);

  c.options = 0;
  SheetTableData s(3, 2);
  script({KEY_F8, KEY_ESC});
  EXPECT_EQ(show(s, c), 1);
}

// ---- Hints ----

TEST_F(SheetKeysTest, MainHintNamesTheKeysTheOptionsLeave) {
  struct Case {
    uint16_t options;
    std::string hint;
  };
  const Case cases[] = {
      {0, " g-Graph  e-Edit  p-Print  s-Show  <esc> "},
      {SHEET_NO_GRAPH | SHEET_NO_EDIT_HINT, " p-Print  s-Show  <esc> "},
      {SHEET_DOUBLE_CELLS, " g-Graph  e-Edit  F8-width  p-Print  s-Show  <esc> "},
      {SHEET_SELECTION, " g-Graph  e-Edit  <cr> - OK  <esc> "},
      {SHEET_CALLER_TEXTS, " g-Graph  e-Edit  p-Print  <esc> "},
      {SHEET_FUNCTION_KEYS, " g-Graph  e-Edit  p-Print  <esc> "},
      {SHEET_NO_SHOW, " g-Graph  e-Edit  p-Print  <esc> "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.hint);
    SheetCall c;
    c.options = k.options;
    std::string shown;
    const int n = static_cast<int>(k.hint.size());
    console_->on_key_wait = [&](const Console&) { shown = text_at(BIG_HINT_ROW, 2 + (78 - n) / 2, n); };
    script({KEY_ESC});
    show(big, c);
    EXPECT_EQ(shown, k.hint);
  }
}

TEST_F(SheetKeysTest, NavigationHintOnlyWhereTheScreenCanShowMoreLines) {
  SheetCall c;
  std::string nav;
  console_->on_key_wait = [&](const Console&) { nav = hint_text(BIG_HINT_ROW + 1); };
  script({KEY_ESC});
  show(big, c);
  EXPECT_EQ(nav, "                l-Lines:43/50 ←↑↓→ PgDn PgUp <←Ctrl> <Ctrl→> H E");

  console_->rows_available = 25;
  script({KEY_ESC});
  show(big, c);
  EXPECT_EQ(nav, "");
}

// ---- Show, edit, expand ----

TEST_F(SheetKeysTest, ShowPutsTheFullValueOnTheBottomLine) {
  big.set(1, 1, 1.5);
  big.set(2, 1, 12);
  big.codes[0] = -4;
  SheetCall c;
  std::vector<std::string> last_rows;
  console_->on_key_wait = [&](const Console&) { last_rows.push_back(hint_text(25)); };
  script({key('s'), KEY_DOWN, key('S'), KEY_F10, KEY_ESC});
  show(big, c);
  ASSERT_EQ(last_rows.size(), 5u);
  EXPECT_EQ(last_rows[1], "Cell: 1.50000000000000000000 (expand: c-Cell a-All;  r-pRint cell  s-close Show)");
  EXPECT_EQ(last_rows[2], "Cell: 12.0000000000000000000 (expand: c-Cell a-All;  r-pRint cell  s-close Show)");
  EXPECT_EQ(last_rows[3], "                l-Lines:43/50 ←↑↓→ PgDn PgUp <←Ctrl> <Ctrl→> H E");
  EXPECT_EQ(last_rows[4].substr(0, 17), "Cell: 12.00000000");  // F10 works as s

  // A whole-number column (its format code in use) shows 11 columns, no
  // decimals; show stays on from the last call.
  c.options = SHEET_COLUMN_FORMATS;
  last_rows.clear();
  script({KEY_DOWN, KEY_ESC});
  show(big, c);
  EXPECT_EQ(last_rows[1].substr(0, 18), "Cell:          12 ");
}

TEST_F(SheetKeysTest, ShowIsOffWithCallerTextsOrWithoutTheShowKey) {
  for (uint16_t options : {SHEET_CALLER_TEXTS, SHEET_NO_SHOW}) {
    SheetCall c;
    c.options = options;
    std::vector<std::string> last_rows;
    console_->on_key_wait = [&](const Console&) { last_rows.push_back(hint_text(25)); };
    script({key('s'), KEY_F10, KEY_ESC});
    show(big, c);
    EXPECT_EQ(last_rows.back().find("Cell:"), std::string::npos);
  }
  // With the function keys returned, s works although the hint leaves it out.
  SheetCall c;
  c.options = SHEET_FUNCTION_KEYS;
  std::string last;
  console_->on_key_wait = [&](const Console&) { last = hint_text(25); };
  script({key('s'), KEY_ESC});
  show(big, c);
  EXPECT_EQ(last.substr(0, 6), "Cell: ");
}

TEST_F(SheetKeysTest, EditStoresTheTextOnEnterAndKeepsItOnEscape) {
  SheetTableData t(3, 2);
  t.set(1, 1, 1.5);
  SheetCall c;
  script({key('e'), KEY_CTRL_BACKSPACE, key('a'), key('b'), key('c'), KEY_ENTER, KEY_DOWN, key('E'),
          KEY_CTRL_BACKSPACE, key('z'), KEY_ESC, KEY_ESC});
  show(t, c);
  EXPECT_EQ(t.text(1, 1), "abc     ");
  EXPECT_EQ(t.text(2, 1), "0.000000");
  EXPECT_TRUE(prompted("                    Enter text into current cell (or <esc>)"));
  EXPECT_EQ(text_at(15, 34, 8), "abc     ");
}

TEST_F(SheetKeysTest, ExpandShowsTheDecimalsThatMatterInTheCell) {
  SheetTableData t(2, 2);
  t.set(1, 1, 1.0 / 3);
  t.set(2, 1, 2.0 / 3);
  t.set(1, 2, 1.0 / 3);
  t.codes[1] = -2;  // consulted by the keys without the option
  SheetCall c;
  script({key('c'), KEY_ESC});
  show(t, c);
  EXPECT_EQ(t.text(1, 1), ".3333333");
  EXPECT_EQ(t.text(2, 1), " .666667");

  script({key('a'), KEY_RIGHT, key('c'), key('a'), KEY_ESC});
  show(t, c);
  EXPECT_EQ(t.text(2, 1), ".6666667");
  EXPECT_EQ(t.text(1, 2), " .333333");
  EXPECT_EQ(text_at(16, 34, 8), ".6666667");

  // Not with the caller's texts.
  c.options = SHEET_CALLER_TEXTS;
  t.set_text(1, 1, "mine");
  script({key('c'), key('a'), KEY_ESC});
  show(t, c);
  EXPECT_EQ(t.text(1, 1), "mine    ");
}

// ---- Printing ----

TEST_F(SheetKeysTest, PrintCellWritesItsLabelsAndFullValue) {
  SheetTableData t(2, 2);
  t.set(1, 1, 1.0 / 3);
  t.set(2, 2, 12.5);
  open_disk_output("cell.txt");
  SheetCall c;
  script({key('r'), key('s'), key('r'), KEY_DOWN, KEY_RIGHT, key('R'), KEY_ESC});
  show(t, c);
  EXPECT_EQ(read_file("cell.txt"),
            "ROW1 / COL1 var1 : .333333300000000000000\r\n"
            "ROW2 / COL2 var2 : 12.5000000000000000000\r\n");

  // Point rows and case columns, and one-letter first headings left out.
  std::fill(t.h1.begin(), t.h1.end(), ' ');
  t.h1[0] = 'x';
  // Show stays on from the last call; Esc clears the label flags.
  PrintLayout.row_label_flag = 1;
  script({key('r'), KEY_ESC});
  show(t, c);
  PrintLayout.column_label_flag = 1;
  script({key('r'), KEY_ESC});
  show(t, c);
  const std::string out = read_file("cell.txt");
  EXPECT_NE(out.find("POINT      1 / var1 : .333333300000000000000\r\n"), std::string::npos);
  EXPECT_NE(out.find("ROW1 /   CASE     1 : .333333300000000000000\r\n"), std::string::npos);
}

TEST_F(SheetKeysTest, PrintMenuPrintsTheViewTheColumnsOrAllOfTheTable) {
  open_disk_output("menu.txt");
  std::vector<std::string> hints;
  // The hint is 53 characters, centred in 78 from column 2 + 25 / 2.
  console_->on_key_wait = [&](const Console&) { hints.push_back(text_at(BIG_HINT_ROW, 14, 53)); };
  SheetCall c;
  script({key('p'), KEY_ESC, KEY_ESC});
  show(big, c);
  EXPECT_EQ(hints[1], " PRINT:  s-Screen   c-Column  a-All  <cr>-All  <esc> ");
  EXPECT_EQ(read_file("menu.txt"), "");  // Esc prints nothing

  auto rows_printed = [&] {
    const std::string out = read_file("menu.txt");
    int n = 0;
    for (size_t p = out.find("| ROW"); p != std::string::npos; p = out.find("| ROW", p + 1)) ++n;
    return n;
  };
  auto widest = [&] {
    const std::string out = read_file("menu.txt");
    size_t w = 0, start = 0;
    for (size_t p = out.find("\r\n"); p != std::string::npos; start = p + 2, p = out.find("\r\n", start))
      if (out.compare(start, 1, "+") == 0) w = std::max(w, p - start);
    return w;
  };
  script({key('p'), key('s'), KEY_ESC});
  show(big, c);
  EXPECT_EQ(rows_printed(), 15);
  EXPECT_EQ(widest(), 12u + 6 * 11);
  script({key('P'), key('c'), KEY_ESC});
  show(big, c);
  EXPECT_EQ(rows_printed(), 15 + 30);
  // All ten columns on pages of 79: blocks of (79 - 12) / 11 = 6 and 4 columns.
  script({key('p'), KEY_ENTER, KEY_ESC});
  show(big, c);
  EXPECT_EQ(rows_printed(), 15 + 30 + 60);

  // One column: no c-Column.
  SheetTableData one(3, 1);
  hints.clear();
  script({key('p'), KEY_ESC, KEY_ESC});
  show(one, c);
  EXPECT_EQ(hints[1].find("c-Column"), std::string::npos);
}

TEST_F(SheetKeysTest, PrintingWithoutAnOutputDeviceAsksForOneAndGoesOn) {
  SheetCall c;
  script({key('p'), KEY_ENTER, KEY_ESC});
  EXPECT_EQ(show(big, c), 1);
  EXPECT_TRUE(prompted(" Set printer (or disk file)"));
}

TEST_F(SheetKeysTest, AutoPrintPrintsTheWholeTableAndLeavesWithoutAKey) {
  open_disk_output("auto.txt");
  SheetCall c;
  c.options = SHEET_AUTO_PRINT;
  EXPECT_EQ(show(big, c), 1);
  EXPECT_NE(read_file("auto.txt").find("| ROW30"), std::string::npos);
  EXPECT_TRUE(console_->screens.empty());
}

// ---- Graphs ----

TEST_F(SheetKeysTest, GraphKeyCallsTheModuleOrTheQuickGraph) {
  SheetCall c;
  c.graph = &ModuleCalls::graph;
  c.graph_request = SHEET_GRAPH_DIRECT;
  script({KEY_DOWN, KEY_RIGHT, key('g'), KEY_ESC});
  show(big, c);
  EXPECT_EQ(ModuleCalls::graphs, (std::vector<std::vector<int>>{{30, 10, 2, 2, 0, 0}}));

  // Otherwise the quick graph's dialog; Esc there leads back to the sheet.
  ModuleCalls::reset();
  c.graph_request = -1;
  const size_t seen = console_->screens.size();
  script({key('g'), KEY_ESC, KEY_ESC});
  EXPECT_EQ(show(big, c), 1);
  ASSERT_GT(console_->screens.size(), seen + 1);
  EXPECT_NE(screen_at(seen + 1).find(" QEX:  G R A P H "), std::string::npos);
  EXPECT_FALSE(prompted(" This option not available now"));
  EXPECT_TRUE(ModuleCalls::graphs.empty());
  EXPECT_EQ(text_at(9, 3, 4), "ROW1");

  // Not at all with the option.
  c.options = SHEET_NO_GRAPH;
  console_->prompts.clear();
  script({key('g'), KEY_ESC});
  show(big, c);
  EXPECT_FALSE(prompted(" This option not available now"));
}

// ---- Screen lines ----

TEST_F(SheetKeysTest, LinesKeySwitchesTheLongScreenWhereThereIsOne) {
  SheetCall c;
  int rows_seen = 0, visible = 0;
  console_->on_key_wait = [&](const Console& con) {
    rows_seen = con.rows;
    visible = ResultsSheet.visible_rows;
  };
  script({key('l'), KEY_ESC});
  show(big, c);
  EXPECT_EQ(rows_seen, 50);
  EXPECT_EQ(visible, 30);  // 16 + 25 wanted, the table's 30 rows fit
  EXPECT_EQ(Session.screen_rows, 25);
  EXPECT_EQ(console().rows, 25);

  // The next sheet starts on the long screen again; l goes back to 25.
  script({KEY_ESC});
  show(big, c);
  EXPECT_EQ(rows_seen, 50);
  script({key('L'), KEY_ESC});
  show(big, c);
  EXPECT_EQ(rows_seen, 25);
  EXPECT_EQ(visible, 15);

  // A display without a long mode: nothing.
  console_->rows_available = 25;
  script({key('l'), KEY_ESC});
  show(big, c);
  EXPECT_EQ(rows_seen, 25);
}

// ---- Options ----

TEST_F(SheetKeysTest, SelectionModeMarksCellsThroughTheModule) {
  SheetTableData t(3, 2);
  ModuleCalls::selected = {{2, 1}};
  SheetCall c;
  c.options = SHEET_SELECTION;
  c.colour = &ModuleCalls::colour;
  std::vector<std::vector<int>> seen;
  console_->on_key_wait = [&](const Console&) {
    seen.push_back({cell_char(15, 34), cell_char(16, 34), attr_at(16, 34), cell_char(17, 34)});
  };
  const uint8_t blinking = set_blink_bit(swap_attr_colors(role_attr(ROLE_BRIGHT)));
  script({KEY_DOWN, KEY_SPACE, KEY_SPACE, KEY_ENTER});
  EXPECT_EQ(show(t, c), 0);
  EXPECT_EQ(seen[0], (std::vector<int>{'?', ' ', ModuleCalls::marked_attr, ' '}));
  EXPECT_EQ(seen[1], (std::vector<int>{' ', 0x13, ModuleCalls::marked_attr, ' '}));
  // Space: the module switched the cell off (normal answer): DCh, blinking.
  EXPECT_EQ(seen[2], (std::vector<int>{' ', 0xDC, blinking, ' '}));
  EXPECT_EQ(seen[3], (std::vector<int>{' ', 0x13, blinking, ' '}));
  EXPECT_EQ(ModuleCalls::colour_asks, (std::vector<std::vector<int>>{{2, 1, 1}, {2, 1, 1}}));
}

TEST_F(SheetKeysTest, CellColoursComeFromTheModule) {
  SheetTableData t(3, 2);
  ModuleCalls::selected = {{3, 2}};
  SheetCall c;
  c.options = SHEET_CELL_COLOURS;
  c.colour = &ModuleCalls::colour;
  script({KEY_ESC});
  show(t, c);
  EXPECT_EQ(attr_at(17, 46), ModuleCalls::marked_attr);
  EXPECT_EQ(attr_at(17, 34), role_attr(ROLE_NORMAL));
  EXPECT_EQ(attr_at(15, 34), role_attr(ROLE_NORMAL));  // the current cell answers normal too
}

TEST_F(SheetKeysTest, RuleRowsAndRuleCellsAreDrawnAsLines) {
  SheetTableData t(3, 2);
  t.row_name(2, std::string(1, static_cast<char>(0xC4)));
  t.set_text(3, 2, "--");
  t.set_text(3, 1, "x");
  SheetCall c;
  c.options = SHEET_RULE_ROWS | SHEET_CALLER_TEXTS;
  script({KEY_DOWN, KEY_ESC});
  show(t, c);
  for (int col = 22; col <= 31; ++col) EXPECT_EQ(cell_char(16, col), 0xC4) << col;
  EXPECT_EQ(attr_at(16, 22), role_attr(ROLE_HIGHLIGHT));  // the current row's label
  for (int col = 45; col <= 55; ++col) EXPECT_EQ(cell_char(17, col), 0xC4) << col;
  EXPECT_EQ(attr_at(17, 45), role_attr(ROLE_FRAME));
  EXPECT_EQ(text_at(17, 33, 11), " x         ");

  // Without the option the name is only a name.
  c.options = SHEET_CALLER_TEXTS;
  script({KEY_ESC});
  show(t, c);
  EXPECT_EQ(cell_char(16, 22), ' ');
  EXPECT_EQ(text_at(17, 46, 8), "--      ");
}

TEST_F(SheetKeysTest, HeadingOptionsChooseTheHalvesAndTheFirstRow) {
  SheetTableData t(3, 2);
  SheetTableData::put(t.h1, 0, "FIRSTA  FIRSTB  ");
  SheetTableData::put(t.h2, 0, "SECONDA SECONDB ");
  SheetCall c;
  c.options = SHEET_DOUBLE_HEADINGS;
  script({KEY_ESC});
  show(t, c);
  EXPECT_EQ(text_at(12, 34, 8), "FIRSTA  ");
  EXPECT_EQ(text_at(13, 34, 8), "SECONDB ");
  c.options = SHEET_NO_FIRST_HEADING;
  script({KEY_ESC});
  show(t, c);
  EXPECT_EQ(text_at(12, 34, 8), "        ");
  EXPECT_EQ(text_at(13, 34, 8), "SECONDA ");
}

// ---- Going on with the previous display ----

TEST_F(SheetKeysTest, ContinuationAppliesTheCursorKeyTheModuleHandsBack) {
  SheetCall c;
  c.options = SHEET_FUNCTION_KEYS;
  script({KEY_DOWN, KEY_F1});
  show(big, c);
  ASSERT_EQ(c.row, 2);
  // The module hands Down back: the sheet moves on and, with the function keys
  // returned, leaves at once as if F10 had been pressed.
  LastKey.code = 0x5000;
  c.options = SHEET_CONTINUE;
  EXPECT_EQ(show(big, c), 0);
  EXPECT_EQ(c.key_out, 68);
  EXPECT_EQ(c.row, 3);
  EXPECT_TRUE(console_->script.empty());
}

TEST_F(SheetKeysTest, ContinuationWithoutFunctionKeysTurnsShowOn) {
  SheetCall c;
  c.options = SHEET_NO_WRAP;
  script({KEY_DOWN, KEY_F2});
  show(big, c);
  LastKey.code = 0x5000;
  c.options = SHEET_CONTINUE;
  std::string last;
  console_->on_key_wait = [&](const Console&) { last = hint_text(25); };
  script({KEY_ESC});
  EXPECT_EQ(show(big, c), 1);
  EXPECT_EQ(last.substr(0, 6), "Cell: ");

  // A key that does not move leaves at once when the kept options say so.
  c.options = SHEET_NO_WRAP;
  script({KEY_F2});
  show(big, c);
  LastKey.code = 0x4800;
  c.options = SHEET_CONTINUE;
  EXPECT_EQ(show(big, c), 0);
  EXPECT_EQ(c.key_out, 0x48);
}

TEST_F(SheetKeysTest, ContinuationRedrawsOverTheScreenWithTheKeptLayout) {
  SheetTableData t(3, 2);
  t.set(1, 1, 1.5);
  SheetCall c;
  c.options = SHEET_NO_GRAPH | SHEET_FUNCTION_KEYS;
  script({KEY_F1});
  show(t, c);
  write_text_at(2, 1, 4, "MARK");
  t.set(1, 1, 7.25);  // not laid out again
  LastKey.code = 'x';
  c.options = SHEET_CONTINUE;
  std::string hint;
  console_->on_key_wait = [&](const Console&) { hint = hint_text(18); };
  script({KEY_F1});
  show(t, c);
  EXPECT_EQ(text_at(2, 1, 4), "MARK");
  EXPECT_EQ(t.text(1, 1), "1.500000");
  EXPECT_EQ(hint.find("g-Graph"), std::string::npos);
  EXPECT_EQ(c.key_out, 59);  // the kept options return the function keys
}

// ---- Mouse ----

class SheetMouseTest : public SheetKeysTest {
 protected:
  void SetUp() override {
    SheetKeysTest::SetUp();
    MouseInput& m = console().mouse;
    m.available = true;
    m.reported = true;
    m.x = 320;
    m.y = 96;
    ASSERT_EQ(reset_mouse(), 0);
    MouseState.present = 1;
  }
  void press(std::initializer_list<int> buttons) {
    for (int b : buttons) console_->mouse_script.push_back(MouseStep{b, 320, 96});
  }
};

TEST_F(SheetMouseTest, ButtonsStandForTheSheetsKeys) {
  SheetCall c;
  c.graph = &ModuleCalls::graph;
  c.graph_request = SHEET_GRAPH_DIRECT;
  press({1, 0});  // left: g
  script({KEY_ESC});
  EXPECT_EQ(show(big, c), 1);
  EXPECT_EQ(ModuleCalls::graphs.size(), 1u);

  press({2, 0});  // right: e (the edit ends with Esc, the sheet with the next Esc)
  script({KEY_ESC, KEY_ESC});
  show(big, c);
  EXPECT_TRUE(prompted(" Enter text into current cell (or <esc>)"));

  std::string last;
  console_->on_key_wait = [&](const Console&) { last = hint_text(25); };
  press({1, 0, 1, 0});  // double left: s
  script({KEY_ESC});
  show(big, c);
  EXPECT_EQ(last.substr(0, 6), "Cell: ");

  press({3, 0});  // both: Esc
  EXPECT_EQ(show(big, c), 1);

  // Moving the pointer right by 80 pixels: one step right.
  console_->mouse_script.push_back(MouseStep{0, 400, 96});
  script({KEY_ESC});
  console_->on_key_wait = [&](const Console&) { last = std::to_string(sheet_current_column()); };
  show(big, c);
  EXPECT_EQ(last, "2");
}

TEST_F(SheetMouseTest, InSelectionModeTheButtonsSelectAndAccept) {
  // A short double-press limit, so that the right click is not taken for a
  // change of mind within the left one.
  MouseState.double_press_limit = 10;
  SheetCall c;
  c.options = SHEET_SELECTION;
  c.colour = &ModuleCalls::colour;
  press({1, 0, 2, 0});  // left: space; right: Enter
  EXPECT_EQ(show(big, c), 0);
  EXPECT_EQ(c.key_out, 13);
  EXPECT_EQ(ModuleCalls::colour_asks, (std::vector<std::vector<int>>{{1, 1, 1}}));
}

}  // namespace
}  // namespace qex::test
