/*
 * Builds the byte buffers the results viewer reads and runs the viewer against a console with
 * scripted keys. A test fills a SheetTableData through its setters, adjusts a SheetCall, queues
 * keys with script and then calls show, which hands both over and keeps the return value in the
 * SheetCall. The pictures stored at the key waits are read back with screen_at and row_at. Session
 * and PrintLayout are global, so SetUp gives them the same starting values before each test.
 */
#pragma once
// A results table as the modules hand it to the viewer (values column after
// column, cell texts, heading tables, row names, title lines), the viewer's
// call with the arguments a test changes, and the screen it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/bytes.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"
#include "tests/services/output_fixture.h"

namespace qex::test {

// BIOS key words: the scan code is in the high byte and the character in the low byte, which is
// zero for cursor and function keys. Space has both, 0x39 and 0x20.
inline constexpr uint16_t KEY_UP = 0x4800, KEY_DOWN = 0x5000, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00;
inline constexpr uint16_t KEY_PGUP = 0x4900, KEY_PGDN = 0x5100, KEY_HOME = 0x4700, KEY_END = 0x4F00;
inline constexpr uint16_t KEY_F1 = 0x3B00, KEY_F2 = 0x3C00, KEY_F8 = 0x4200, KEY_F10 = 0x4400;
inline constexpr uint16_t KEY_SPACE = 0x3920;

// A key word for a letter.
inline uint16_t key(char c) {
  // Going through uint8_t keeps the high byte zero; a signed char of 0xE1 would otherwise widen to
  // 0xFFE1.
  return static_cast<uint16_t>(static_cast<uint8_t>(c));
}

// Rows and columns count from 1 and cells are stored column after column: cell (r, c) has index (c
// - 1) * ld + r - 1, so with ld 3 cell (2, 2) is at index 4.
struct SheetTableData {
  // These two give the buffer sizes, and ld is also the step from one column to the next. A test
  // that shows less of the table lowers rows or columns below, which moves no cell.
  int ld = 0, cols = 0;  // reserved
  int rows = 0, columns = 0;
  int rnl = 8, nw = 8, cnl = 8;
  bool doubles = false;
  std::vector<uint8_t> values, texts, h1, h2, names, titles;
  std::vector<int8_t> codes;

  SheetTableData(int rows_, int columns_, bool doubles_ = false, int nw_ = 8, int cnl_ = 8, int rnl_ = 8)
      : ld(rows_),
        cols(columns_),
        rows(rows_),
        columns(columns_),
        rnl(rnl_),
        nw(nw_),
        cnl(cnl_),
        doubles(doubles_) {
    // All-zero bytes read as 0.0 in either width, so cells a test leaves unset are zeros, not
    // missing values.
    values.assign(static_cast<size_t>(ld * cols) * (doubles ? 8 : 4), 0);
    texts.assign(static_cast<size_t>(ld * cols * nw), ' ');
    h1.assign(static_cast<size_t>(cols * cnl * 2), ' ');
    h2 = h1;
    names.assign(static_cast<size_t>(ld * rnl), ' ');
    titles.assign(3 * SHEET_TITLE_LENGTH, ' ');
    codes.assign(static_cast<size_t>(cols), 0);
    for (int c = 1; c <= cols; ++c) {
      put(h1, (c - 1) * cnl, "COL" + std::to_string(c));
      put(h2, (c - 1) * cnl, "var" + std::to_string(c));
    }
    for (int r = 1; r <= ld; ++r) put(names, (r - 1) * rnl, "ROW" + std::to_string(r));
  }
  // Clips at the end of the buffer, not at the end of the slot: a name longer than its slot runs
  // on into the next one. Bytes after a shorter text keep their old content.
  static void put(std::vector<uint8_t>& v, int off, const std::string& s) {
    for (size_t i = 0; i < s.size() && static_cast<size_t>(off) + i < v.size(); ++i)
      v[static_cast<size_t>(off) + i] = static_cast<uint8_t>(s[i]);
  }
  // Writes only the number. The cell's text stays as it was until lay_out_numbers runs or set_text
  // is called.
  void set(int r, int c, double x) {
    const size_t i = static_cast<size_t>((c - 1) * ld + (r - 1));
    if (doubles)
      set_le<double>(values.data(), i * 8, x);
    else
      set_le<float>(values.data(), i * 4, static_cast<float>(x));
  }
  // Stores an exact bit pattern, such as a missing-value code, that a conversion from double might
  // not keep. The offset assumes 4-byte cells, so use it only when doubles is false.
  void set_bits(int r, int c, uint32_t bits) {
    set_le<uint32_t>(values.data(), static_cast<size_t>((c - 1) * ld + (r - 1)) * 4, bits);
  }
  std::string text(int r, int c) const {
    const size_t off = static_cast<size_t>(((c - 1) * ld + (r - 1)) * nw);
    return std::string(reinterpret_cast<const char*>(texts.data()) + off, static_cast<size_t>(nw));
  }
  // Blanks the whole cell first, so a shorter text leaves nothing of the previous one behind.
  void set_text(int r, int c, const std::string& s) {
    const size_t off = static_cast<size_t>(((c - 1) * ld + (r - 1)) * nw);
    std::memset(texts.data() + off, ' ', static_cast<size_t>(nw));
    put(texts, static_cast<int>(off), s);
  }
  void title(int line, const std::string& s) { put(titles, (line - 1) * SHEET_TITLE_LENGTH, s); }
  void row_name(int r, const std::string& s) {
    std::memset(names.data() + (r - 1) * rnl, ' ', static_cast<size_t>(rnl));
    put(names, (r - 1) * rnl, s);
  }
};

// The arguments of a call that tests change; the rest come from the table.
struct SheetCall {
  int16_t rows_wanted = 16, columns_wanted = 6, label_width = 10, cell_width = 10, title_width = 20;
  int16_t table_kind = 0;
  uint16_t options = 0;
  int16_t graph_request = 0;
  SheetGraphProc graph = nullptr;
  SheetRedrawProc redraw = nullptr;
  SheetCellColourFn colour = nullptr;
  int16_t key_out = -1, row = 1, column = 1;
  int16_t result = -1;
};

class SheetTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    set_default_attributes(false);
    // The allocation is counted in 16-byte paragraphs. ASSERT_NE leaves SetUp on failure, so a
    // zero base never becomes the window pool.
    const uint32_t base = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
    ASSERT_NE(base, 0u);
    set_window_pool(base);
    set_module_identity({MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                         "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
    Session.screen_rows = 25;
    Session.long_screen_rows = 25;
    Session.output_mode = 1;
    // select_print_charset takes no argument, so the charset has to be in PrintLayout before the
    // call.
    PrintLayout.print_charset = PRINT_CHARSET_ASCII;
    select_print_charset();
  }

  // Keys typed when the sheet waits (the output tests' console takes them).
  void script(std::initializer_list<uint16_t> words) { keys(words); }

  // The output mode comes from Session, not from the SheetCall, so a test that wants another mode
  // sets it there.
  int16_t show(SheetTableData& t, SheetCall& c) {
    c.result = show_results_sheet(t.values, t.texts, t.codes, t.h1, t.h2, t.names, t.titles,
                                  static_cast<int16_t>(t.ld), static_cast<int16_t>(t.cols),
                                  static_cast<int16_t>(t.rows), static_cast<int16_t>(t.columns),
                                  c.rows_wanted, c.columns_wanted, c.label_width, c.cell_width, c.title_width,
                                  c.table_kind, Session.output_mode, static_cast<int16_t>(t.rnl),
                                  static_cast<int16_t>(t.nw), static_cast<int16_t>(t.cnl), c.options,
                                  c.graph_request, c.graph, c.redraw, c.colour, c.key_out, c.row, c.column);
    return c.result;
  }

  // The screen as the user saw it at the n-th wait for a key (from 0).
  const std::string& screen_at(size_t n) const { return console_->screens.at(n); }
  // Rows count from 1: row 3 starts after the second line end. The row must exist on the stored
  // screen.
  std::string row_at(size_t wait, int row) const {
    const std::string& s = screen_at(wait);
    size_t start = 0;
    for (int r = 1; r < row; ++r) start = s.find('\n', start) + 1;
    return s.substr(start, s.find('\n', start) - start);
  }
  // Reads the console as it is now: inside on_key_wait that is the picture at the wait, after show
  // whatever the viewer left.
  int cell_char(int row, int col) const { return console().cells.char_at(row, col); }
  uint8_t role_attr(int role) const { return ScreenAttributes.roles[static_cast<size_t>(role)]; }
};

}  // namespace qex::test
