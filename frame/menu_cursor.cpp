#include "frame/menu_cursor.h"

#include <algorithm>

#include "frame/session.h"

namespace qex {

namespace {

// One direction of a grid (its rows or its columns): the cursor's place in
// the window, the hidden count before it, the window's size and the total.
struct Axis {
  int& pos;
  int& offset;
  int visible;
  int total;

  int shown() const { return std::min(visible, total); }
  int last_offset() const { return std::max(0, total - visible); }
  int overall() const { return offset + pos; }
  bool at_first() const { return overall() <= 1; }
  bool at_last() const { return overall() >= total; }
  // A page moves by one window less one line, and always by at least one.
  int page() const { return std::max(1, visible - 1); }

  void back(bool scroll) {
    if (scroll && offset > 0)
      --offset;
    else if (pos > 1)
      --pos;
    else if (offset > 0)
      --offset;
  }
  void forward(bool scroll) {
    if (scroll && offset < last_offset())
      ++offset;
    else if (pos < shown())
      ++pos;
    else if (offset < last_offset())
      ++offset;
  }
  // 0 moved, 1 at the very first line.
  int page_back(bool scroll) {
    if (scroll && offset > 0) {
      offset = std::max(0, offset - visible);
    } else if (pos > 1) {
      pos = 1;
    } else if (offset > 0) {
      offset = std::max(0, offset - page());
    } else {
      return 1;
    }
    return 0;
  }
  // 0 moved, 1 at the very last line.
  int page_forward(bool scroll) {
    if (scroll && offset < last_offset()) {
      offset = std::min(last_offset(), offset + visible);
    } else if (pos < shown()) {
      pos = shown();
    } else if (offset < last_offset()) {
      offset = std::min(last_offset(), offset + page());
    } else {
      return 1;
    }
    return 0;
  }
  void to_first() {
    pos = 1;
    offset = 0;
  }
  void to_last() {
    offset = last_offset();
    pos = shown();
  }
};

// Wrapping past the start of the main axis: the last shown line of the
// previous line of the other axis (the last one from the first).
void wrap_back(Axis& main, Axis& other) {
  main.pos = main.shown();
  if (other.at_first())
    other.to_last();
  else
    other.back(false);
}

// Wrapping past the end of the main axis: the first line of the next line of
// the other axis (the first one from the last).
void wrap_forward(Axis& main, Axis& other) {
  main.to_first();
  if (other.at_last())
    other.to_first();
  else
    other.forward(false);
}

int step_back(Axis& main, Axis& other, bool scroll, bool wrap) {
  if (!main.at_first()) {
    main.back(scroll);
    return 0;
  }
  if (!wrap) return 1;
  wrap_back(main, other);
  return 0;
}

int step_forward(Axis& main, Axis& other, bool scroll, bool wrap) {
  if (!main.at_last()) {
    main.forward(scroll);
    return 0;
  }
  if (!wrap) return 1;
  wrap_forward(main, other);
  return 0;
}

int page_back(Axis& main, Axis& other, bool scroll, bool wrap) {
  if (main.page_back(scroll) == 0) return 0;
  if (!wrap) return 1;
  wrap_back(main, other);
  return 0;
}

int page_forward(Axis& main, Axis& other, bool scroll, bool wrap) {
  if (main.page_forward(scroll) == 0) return 0;
  if (!wrap) return 1;
  wrap_forward(main, other);
  return 0;
}

}  // namespace

int move_menu_cursor(int key, int& row, int& col, int& row_offset, int& col_offset, int visible_rows,
                     int visible_cols, int total_rows, int total_cols, uint8_t wrap) {
  if (total_rows <= 0 || total_cols <= 0 || visible_rows <= 0 || visible_cols <= 0) return 1;
  Axis rows{row, row_offset, visible_rows, total_rows};
  Axis cols{col, col_offset, visible_cols, total_cols};
  const bool wraps = wrap != 0;
  const bool scroll = !wraps && Session.scroll_lock != 0;
  switch (key) {
    case SCAN_HOME:
      rows.to_first();
      cols.to_first();
      return 0;
    case SCAN_END:
      rows.to_last();
      cols.to_last();
      return 0;
    case SCAN_UP:
      return step_back(rows, cols, scroll, wraps);
    case SCAN_DOWN:
      return step_forward(rows, cols, scroll, wraps);
    case SCAN_PGUP:
      return page_back(rows, cols, scroll, wraps);
    case SCAN_PGDN:
      return page_forward(rows, cols, scroll, wraps);
    case SCAN_LEFT:
      return step_back(cols, rows, scroll, wraps);
    case SCAN_RIGHT:
      return step_forward(cols, rows, scroll, wraps);
    case SCAN_CTRL_LEFT:
      return page_back(cols, rows, scroll, wraps);
    case SCAN_CTRL_RIGHT:
      return page_forward(cols, rows, scroll, wraps);
    default:
      return 1;
  }
}

}  // namespace qex
