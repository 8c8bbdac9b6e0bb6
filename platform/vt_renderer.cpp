#include "platform/vt_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace qex {

namespace {

// The VGA text palette, as the adapter's DAC drew the 16 attribute colours.
struct Rgb {
  int r, g, b;
};
constexpr Rgb VGA_PALETTE[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// CGA numbers its colours blue = 1, red = 4; ANSI the other way round.
int ansi_index(int cga) { return (cga & 2) | ((cga & 1) << 2) | ((cga & 4) >> 2); }

void append_rgb(std::string& out, const char* lead, const Rgb& c) {
  out += lead;
  out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
}

// On a monochrome adapter the attributes 00, 08, 80 and 88 show nothing at all;
// the renderer draws their cells as blanks.
bool mono_invisible(uint8_t attr) { return (attr & 0x77) == 0; }

void append_cup(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

// A cursor whose start line lies below its end line, or with the "off" bit of
// the CRTC cursor-start register, shows nothing on a VGA.
bool cursor_visible(const CursorState& c, int rows) {
  if (c.row < 1 || c.row > rows || c.col < 1 || c.col > SCREEN_COLUMNS) return false;
  return (c.start_line & 0x20) == 0 && c.start_line <= c.end_line;
}

// DECSCUSR shape: a thin cursor at the foot of the cell (the insert shape of
// the programs) is an underline, anything taller a block.  Steady, as the
// terminal's own blinking would fight the programs' redraws.
int cursor_shape(const CursorState& c) { return c.start_line >= 5 ? 4 : 2; }

}  // namespace

std::string sgr_for_attribute(uint8_t attr, const RenderOptions& options) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  bool blink = (attr & 0x80) != 0;
  std::string out = "0";
  if (options.monochrome) {
    // The monochrome adapter knows only these: underline for foreground 1 on
    // black, reverse for black on white, intensity, blink.
    if ((fg & 0x08) != 0) out += ";1";
    if ((fg & 0x07) == 1 && bg == 0) out += ";4";
    if ((fg & 0x07) == 0 && bg == 7) out += ";7";
  } else if (options.truecolor) {
    append_rgb(out, ";38;2;", VGA_PALETTE[fg]);
    append_rgb(out, ";48;2;", VGA_PALETTE[bg]);
  } else {
    out += ';' + std::to_string(((fg & 0x08) ? 90 : 30) + ansi_index(fg & 0x07));
    out += ';' + std::to_string(40 + ansi_index(bg));
  }
  if (blink) out += ";5";
  return out;
}

VtRenderer::VtRenderer(RenderOptions options) : options_(options) {}

void VtRenderer::invalidate() {
  valid_ = false;
  cursor_known_ = false;
}

void VtRenderer::adopt(const CellBuffer& cells, int rows) {
  const auto raw = cells.raw();
  std::copy(raw.begin(), raw.end(), shadow_.begin());
  valid_ = true;
  shadow_rows_ = std::clamp(rows, 1, MAX_SCREEN_ROWS);
  cursor_known_ = false;
  modes_unknown_ = true;
}

std::string VtRenderer::render(const CellBuffer& cells, int rows, const CursorState& cursor) {
  if (rows < 1) rows = 1;
  if (rows > MAX_SCREEN_ROWS) rows = MAX_SCREEN_ROWS;
  std::string out;
  bool full = !valid_ || rows != shadow_rows_;
  bool was_visible = cursor_known_ && cursor_visible(shadow_cursor_, shadow_rows_);
  if (full) {
    // Autowrap off: writing the last column must never scroll the screen.  The
    // clear also wipes whatever lies outside 80 x rows on a larger terminal,
    // and anything a terminal showed of sequences it did not understand.
    out += "\x1b[?7l\x1b[0m\x1b[2J";
  } else if (modes_unknown_) {
    out += "\x1b[?7l\x1b[0m";
  }
  modes_unknown_ = false;

  // Where the terminal will put the next glyph (0: not known), and the
  // attribute its SGR state holds (-1: not known).  Both start unknown: the
  // backend may have written between two renders.
  int at_row = 0, at_col = 0;
  int sgr_attr = -1;
  bool wrote = false;
  const auto raw = cells.raw();
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= SCREEN_COLUMNS; ++col) {
      int off = CellBuffer::offset_of(row, col);
      uint8_t ch = raw[off];
      uint8_t attr = raw[off + 1];
      if (!full && shadow_[off] == ch && shadow_[off + 1] == attr) continue;
      shadow_[off] = ch;
      shadow_[off + 1] = attr;
      if (at_row != row || at_col != col) append_cup(out, row, col);
      if (sgr_attr != attr) {
        out += "\x1b[";
        out += sgr_for_attribute(attr, options_);
        out += 'm';
        sgr_attr = attr;
      }
      if (options_.monochrome && mono_invisible(attr)) ch = ' ';
      out += cp437_glyph(ch, options_.utf8);
      wrote = true;
      at_row = row;
      at_col = col + 1;
      if (at_col > SCREEN_COLUMNS) at_row = at_col = 0;  // the terminal holds at the margin
    }
  }
  valid_ = true;
  shadow_rows_ = rows;

  bool visible = cursor_visible(cursor, rows);
  if (!cursor_known_ || cursor_shape(cursor) != cursor_shape(shadow_cursor_)) {
    out += "\x1b[";
    out += std::to_string(cursor_shape(cursor));
    out += " q";
  }
  if (!cursor_known_ || visible != was_visible) out += visible ? "\x1b[?25h" : "\x1b[?25l";
  bool moved = !cursor_known_ || cursor.row != shadow_cursor_.row || cursor.col != shadow_cursor_.col;
  if (visible && (wrote || moved || !was_visible)) append_cup(out, cursor.row, cursor.col);
  shadow_cursor_ = cursor;
  cursor_known_ = true;
  return out;
}

}  // namespace qex
