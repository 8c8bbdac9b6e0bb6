/*
 * Moves a cursor through a grid that may be larger than its window. move_menu_cursor wraps the
 * caller's row, column and offsets in two Axis objects, and the step and page helpers take the
 * axis being moved first and the crossing axis second, so the same functions serve both
 * directions. The axes hold references, so results land straight in the caller's variables and
 * nothing is kept between calls.
 */
#include "frame/menu_cursor.h"

#include <algorithm>

namespace qex {

namespace {

// One direction of the grid: the cursor within the window, the hidden part
// before it, the window's size and the whole size.
struct Axis {
  int16_t& at;
  int16_t& offset;
  int visible;
  int total;

  // At least 1 even for an empty grid, so last() still leaves the cursor at 1.
  int shown() const { return std::max(1, std::min(visible, total)); }
  int overall() const { return offset + at; }
  void place(int n) {  // overall position n, scrolling only as far as needed
    n = std::clamp(n, 1, std::max(total, 1));
    // With 5 of 12 rows visible and offset 0, position 6 gives offset 1 and puts the cursor in
    // window row 5.
    if (n <= offset)
      offset = static_cast<int16_t>(n - 1);
    else if (n > offset + shown())
      offset = static_cast<int16_t>(n - shown());
    at = static_cast<int16_t>(n - offset);
  }
  void first() { offset = 0, at = 1; }
  void last() {
    offset = static_cast<int16_t>(std::max(0, total - shown()));
    at = static_cast<int16_t>(shown());
  }
};

// Back one step along `a`; at its start, with wrap, to the end of the
// previous line of `b`.
int step_back(Axis& a, Axis& b, bool wrap) {
  if (a.overall() <= 1) {
    if (!wrap) return 1;
    // Stepping left from column 1 of row 3 lands in the last column of row 2; from row 1 it goes
    // round to the last row.
    b.place(b.overall() <= 1 ? b.total : b.overall() - 1);
    a.last();
    return 0;
  }
  a.place(a.overall() - 1);
  return 0;
}

int step_forward(Axis& a, Axis& b, bool wrap) {
  if (a.overall() >= a.total) {
    if (!wrap) return 1;
    b.place(b.overall() >= b.total ? 1 : b.overall() + 1);
    a.first();
    return 0;
  }
  a.place(a.overall() + 1);
  return 0;
}

int page_back(Axis& a, Axis& b, bool wrap) {
  if (a.at > 1) {
    a.at = 1;
    return 0;
  }
  if (a.offset > 0) {
    a.offset = static_cast<int16_t>(std::max(0, a.offset - (a.shown() - 1)));
    return 0;
  }
  return step_back(a, b, wrap);
}

int page_forward(Axis& a, Axis& b, bool wrap) {
  const int bottom = std::min(a.shown(), a.total - a.offset);
  if (a.at < bottom) {
    a.at = static_cast<int16_t>(bottom);
    return 0;
  }
  if (a.offset + a.shown() < a.total) {
    a.offset = static_cast<int16_t>(std::min(a.total - a.shown(), a.offset + a.shown() - 1));
    return 0;
  }
  return step_forward(a, b, wrap);
}

}  // namespace

int move_menu_cursor(int16_t key, int16_t& row, int16_t& col, int16_t& row_offset, int16_t& col_offset,
                     int visible_rows, int visible_cols, int total_rows, int total_cols, bool wrap) {
  Axis rows{row, row_offset, visible_rows, total_rows};
  Axis cols{col, col_offset, visible_cols, total_cols};
  switch (key) {
    case SCAN_HOME:
      rows.first();
      cols.first();
      return 0;
    case SCAN_END:
      rows.last();
      cols.last();
      return 0;
    case SCAN_UP:
      return step_back(rows, cols, wrap);
    case SCAN_DOWN:
      return step_forward(rows, cols, wrap);
    case SCAN_PGUP:
      return page_back(rows, cols, wrap);
    case SCAN_PGDN:
      return page_forward(rows, cols, wrap);
    case SCAN_LEFT:
      return step_back(cols, rows, wrap);
    case SCAN_RIGHT:
      return step_forward(cols, rows, wrap);
    case SCAN_CTRL_LEFT:
      return page_back(cols, rows, wrap);
    case SCAN_CTRL_RIGHT:
      return page_forward(cols, rows, wrap);
    default:
      return 1;
  }
}

}  // namespace qex
