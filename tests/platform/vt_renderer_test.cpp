#include "platform/vt_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace qex {
namespace {

// One piece of renderer output: an escape sequence or a run of text.
struct Token {
  bool csi = false;
  std::string params;        // CSI parameter and intermediate bytes
  char final = 0;
  std::string text;          // for text runs
};

// Splits output into CSI sequences and text.  Any other escape, and any control
// byte inside text, is a failure: content must never reach the terminal raw.
std::vector<Token> tokenize(const std::string& out) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < out.size();) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      EXPECT_TRUE(i + 1 < out.size() && out[i + 1] == '[') << "escape other than CSI at " << i;
      Token t;
      t.csi = true;
      size_t j = i + 2;
      while (j < out.size() && static_cast<unsigned char>(out[j]) >= 0x20 &&
             static_cast<unsigned char>(out[j]) <= 0x3F) {
        t.params += out[j++];
      }
      EXPECT_LT(j, out.size()) << "unterminated CSI";
      if (j >= out.size()) break;
      t.final = out[j];
      EXPECT_GE(t.final, 0x40);
      EXPECT_LE(t.final, 0x7E);
      tokens.push_back(t);
      i = j + 1;
      continue;
    }
    EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "control byte " << int(b) << " in content at " << i;
    if (tokens.empty() || tokens.back().csi) tokens.push_back(Token{});
    tokens.back().text += out[i++];
  }
  return tokens;
}

std::vector<char32_t> decode_utf8(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// Just enough of a VT terminal to check what the renderer's output draws.
struct FakeTerminal {
  struct Cell {
    char32_t glyph = U' ';
    std::string sgr = "0";
  };
  std::vector<Cell> grid = std::vector<Cell>(MAX_SCREEN_ROWS * SCREEN_COLUMNS);
  int row = 1, col = 1;
  std::string sgr = "0";
  bool autowrap = true;
  bool cursor_visible = true;
  int cursor_shape = 0;

  Cell& at(int r, int c) { return grid[static_cast<size_t>((r - 1) * SCREEN_COLUMNS + (c - 1))]; }

  void feed(const std::string& out) {
    for (const Token& t : tokenize(out)) {
      if (!t.csi) {
        for (char32_t cp : decode_utf8(t.text)) {
          // With autowrap on, the next glyph after the last column would scroll.
          EXPECT_FALSE(autowrap) << "content written with autowrap on";
          at(row, col) = Cell{cp, sgr};
          if (col < SCREEN_COLUMNS) ++col;
        }
      } else if (t.final == 'H') {
        size_t semi = t.params.find(';');
        ASSERT_NE(semi, std::string::npos);
        row = std::stoi(t.params.substr(0, semi));
        col = std::stoi(t.params.substr(semi + 1));
      } else if (t.final == 'm') {
        sgr = t.params;
      } else if (t.final == 'J' && t.params == "2") {
        for (Cell& c : grid) c = Cell{U' ', sgr};
      } else if (t.params == "?7" && (t.final == 'h' || t.final == 'l')) {
        autowrap = t.final == 'h';
      } else if (t.params == "?25" && (t.final == 'h' || t.final == 'l')) {
        cursor_visible = t.final == 'h';
      } else if (t.final == 'q' && t.params.size() == 2 && t.params[1] == ' ') {
        cursor_shape = t.params[0] - '0';
      } else {
        ADD_FAILURE() << "unexpected sequence CSI " << t.params << t.final;
      }
    }
  }

  void expect_shows(const CellBuffer& cells, int rows, const RenderOptions& options) {
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= SCREEN_COLUMNS; ++c) {
        const Cell& cell = at(r, c);
        std::vector<char32_t> want = decode_utf8(cp437_glyph(cells.char_at(r, c), options.utf8));
        ASSERT_EQ(want.size(), 1u);
        ASSERT_EQ(cell.glyph, want[0]) << "row " << r << " col " << c;
        ASSERT_EQ(cell.sgr, sgr_for_attribute(cells.attr_at(r, c), options)) << "row " << r << " col " << c;
      }
    }
  }
};

std::vector<Token> csi_tokens(const std::vector<Token>& tokens, char final) {
  std::vector<Token> out;
  for (const Token& t : tokens) {
    if (t.csi && t.final == final) out.push_back(t);
  }
  return out;
}

std::string text_of(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) out += t.text;
  return out;
}

TEST(VtRenderer, EveryByteValueDrawsAsAGlyphNeverAsControl) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    RenderOptions options;
    options.utf8 = utf8;
    CellBuffer cells;
    for (int b = 0; b < 256; ++b) cells.set_cell(1 + b / SCREEN_COLUMNS, 1 + b % SCREEN_COLUMNS, uint8_t(b), uint8_t(b));
    // The last cell of the screen too: it must not scroll the terminal.
    cells.set_cell(25, 80, 0x1B, 0x1F);
    VtRenderer renderer(options);
    FakeTerminal term;
    term.feed(renderer.render(cells, 25, CursorState{}));
    term.expect_shows(cells, 25, options);
  }
}

TEST(VtRenderer, UnchangedScreenRendersNothing) {
  CellBuffer cells;
  cells.set_cell(3, 3, 'A', 0x1E);
  VtRenderer renderer;
  EXPECT_FALSE(renderer.render(cells, 25, CursorState{}).empty());
  EXPECT_EQ(renderer.render(cells, 25, CursorState{}), "");
}

TEST(VtRenderer, ChangedCellsAloneAreSentAndAdjacentOnesShareOnePosition) {
  CellBuffer cells;
  for (int c = 1; c <= SCREEN_COLUMNS; ++c) cells.set_cell(10, c, '-', 0x07);
  VtRenderer renderer;
  CursorState cursor;
  cursor.row = 26;  // hidden: no cursor positioning mixed into the output
  renderer.render(cells, 25, cursor);

  cells.set_cell(10, 40, 'X', 0x1E);
  std::vector<Token> one = tokenize(renderer.render(cells, 25, cursor));
  EXPECT_EQ(text_of(one), "X");
  ASSERT_EQ(csi_tokens(one, 'H').size(), 1u);
  EXPECT_EQ(csi_tokens(one, 'H')[0].params, "10;40");
  ASSERT_EQ(csi_tokens(one, 'm').size(), 1u);
  EXPECT_EQ(csi_tokens(one, 'm')[0].params, sgr_for_attribute(0x1E, RenderOptions{}));

  // A run of five, and one more cell further on with the same attribute: two
  // positionings, and the attribute only where it changes.
  for (int c = 5; c <= 9; ++c) cells.set_cell(12, c, uint8_t('a' + c - 5), 0x70);
  cells.set_cell(12, 20, 'z', 0x70);
  std::vector<Token> run = tokenize(renderer.render(cells, 25, cursor));
  EXPECT_EQ(text_of(run), "abcdez");
  ASSERT_EQ(csi_tokens(run, 'H').size(), 2u);
  EXPECT_EQ(csi_tokens(run, 'H')[0].params, "12;5");
  EXPECT_EQ(csi_tokens(run, 'H')[1].params, "12;20");
  EXPECT_EQ(csi_tokens(run, 'm').size(), 1u);
}

TEST(VtRenderer, TerminalFollowsTheCellsThroughEditsResizesAndRepaints) {
  RenderOptions options;
  CellBuffer cells;
  VtRenderer renderer(options);
  FakeTerminal term;
  std::mt19937 rng(437);
  const int row_counts[] = {25, 25, 50, 50, 43, 25, 25, 50};
  for (int step = 0; step < 8; ++step) {
    int rows = row_counts[step];
    for (int k = 0; k < 300; ++k) {
      int r = 1 + int(rng() % unsigned(rows));
      int c = 1 + int(rng() % SCREEN_COLUMNS);
      cells.set_cell(r, c, uint8_t(rng()), uint8_t(rng() % 3 == 0 ? rng() : 0x07));
    }
    if (step == 5) renderer.invalidate();
    term.feed(renderer.render(cells, rows, CursorState{}));
    SCOPED_TRACE(step);
    term.expect_shows(cells, rows, options);
  }
}

TEST(VtRenderer, InvalidateRepaintsTheWholeScreen) {
  CellBuffer cells;
  cells.set_cell(7, 7, 'Q', 0x4F);
  VtRenderer renderer;
  renderer.render(cells, 25, CursorState{});
  renderer.invalidate();
  std::string out = renderer.render(cells, 25, CursorState{});
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  FakeTerminal fresh;
  fresh.feed(out);
  fresh.expect_shows(cells, 25, RenderOptions{});
}

// After a child program's output: the terminal's contents count as drawn,
// the next render sends only the changed cells (no clear) with the modes set
// again; invalidate then repaints everything.
TEST(VtRenderer, AdoptedContentsAreDrawnOverNotCleared) {
  CellBuffer cells;
  cells.set_cell(3, 3, 'Q', 0x07);
  VtRenderer renderer;
  renderer.render(cells, 25, CursorState{});
  renderer.adopt(cells, 25);
  cells.set_cell(25, 1, 'K', 0x70);
  const std::string out = renderer.render(cells, 25, CursorState{});
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.rfind("\x1b[?7l\x1b[0m", 0), 0u) << out;
  EXPECT_NE(out.find('K'), std::string::npos);
  EXPECT_EQ(out.find('Q'), std::string::npos);
  EXPECT_EQ(renderer.render(cells, 25, CursorState{}), "");
  renderer.invalidate();
  EXPECT_NE(renderer.render(cells, 25, CursorState{}).find("\x1b[2J"), std::string::npos);
}

TEST(VtRenderer, AttributeMapping) {
  RenderOptions colour, truecolor, mono;
  truecolor.truecolor = true;
  mono.monochrome = true;
  struct Case {
    uint8_t attr;
    const RenderOptions* options;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, &colour, "0;37;40"},   // CGA light grey on black
      {0x01, &colour, "0;34;40"},   // CGA blue is ANSI 4
      {0x04, &colour, "0;31;40"},   // CGA red is ANSI 1
      {0x06, &colour, "0;33;40"},   // brown
      {0x13, &colour, "0;36;44"},   // cyan on blue
      {0x1E, &colour, "0;93;44"},   // bright yellow: 90-97
      {0x4F, &colour, "0;97;41"},
      {0x9E, &colour, "0;93;44;5"},  // bit 7 blinks
      {0xF0, &colour, "0;30;47;5"},  // background stays 0-7
      {0x1E, &truecolor, "0;38;2;255;255;85;48;2;0;0;170"},
      {0x06, &truecolor, "0;38;2;170;85;0;48;2;0;0;0"},
      {0x78, &truecolor, "0;38;2;85;85;85;48;2;170;170;170"},
      {0x07, &mono, "0"},
      {0x0F, &mono, "0;1"},
      {0x70, &mono, "0;7"},
      {0x01, &mono, "0;4"},
      {0x09, &mono, "0;1;4"},
      {0x87, &mono, "0;5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sgr_for_attribute(c.attr, *c.options), c.sgr) << std::hex << int(c.attr);
  }

  // Each change of attribute starts from SGR 0, so nothing leaks from the one before.
  CellBuffer cells;
  cells.set_cell(1, 1, 'a', 0x9E);
  cells.set_cell(1, 2, 'b', 0x07);
  VtRenderer renderer;
  std::string out = renderer.render(cells, 25, CursorState{});
  EXPECT_NE(out.find("\x1b[0;93;44;5ma\x1b[0;37;40mb"), std::string::npos);
}

TEST(VtRenderer, CursorVisibilityShapeAndPosition) {
  CellBuffer cells;
  VtRenderer renderer;
  CursorState cursor;
  cursor.row = 26;
  std::string hidden = renderer.render(cells, 25, cursor);
  EXPECT_NE(hidden.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(hidden.find("\x1b[?25h"), std::string::npos);

  struct Step {
    int row, col, start, end;
    const char* expected;  // the whole output: no cell changed
  };
  const Step steps[] = {
      {3, 7, 6, 7, "\x1b[?25h\x1b[3;7H"},  // shown again, underline kept
      {3, 7, 6, 7, ""},
      {3, 7, 7, 7, ""},                     // still a thin underline
      {3, 7, 0, 7, "\x1b[2 q"},             // block: the other edit mode
      {4, 1, 0, 7, "\x1b[4;1H"},
      {4, 1, 6, 7, "\x1b[4 q"},
      {26, 1, 6, 7, "\x1b[?25l"},
      {3, 7, 7, 6, ""},                     // start below end: a VGA shows none
  };
  for (const Step& s : steps) {
    cursor.row = s.row;
    cursor.col = s.col;
    cursor.start_line = s.start;
    cursor.end_line = s.end;
    EXPECT_EQ(renderer.render(cells, 25, cursor), s.expected) << s.row << "," << s.col << " " << s.start;
  }

  // A row that is visible on a 50-row screen but not on 25.
  cursor = CursorState{};
  cursor.row = 40;
  EXPECT_NE(renderer.render(cells, 50, cursor).find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(renderer.render(cells, 25, cursor).find("\x1b[?25l"), std::string::npos);
}

}  // namespace
}  // namespace qex
