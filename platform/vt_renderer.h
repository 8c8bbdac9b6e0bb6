#pragma once
// Draws a CellBuffer on a VT terminal.  It keeps a shadow of what the terminal
// shows and emits only the cells that differ, as one string per flush.  Content
// bytes never reach the terminal raw: every byte value goes through the CP437
// table (or the ASCII fallback when the locale is not UTF-8).
#include <array>
#include <cstdint>
#include <string>

#include "platform/cell_buffer.h"

namespace qex {

struct CursorState {
  int row = 1;          // 1-based; a row below the last visible row hides the cursor
  int col = 1;
  int start_line = 6;   // virtual scan lines (0..7 as on a colour adapter)
  int end_line = 7;
};

struct RenderOptions {
  bool utf8 = true;         // false: ASCII fallback
  bool truecolor = false;   // COLORTERM=truecolor or 24bit: the exact VGA palette
  bool monochrome = false;  // 07 normal, 0F bold, 70 reverse, 01 underline
};

class VtRenderer {
 public:
  explicit VtRenderer(RenderOptions options = {});
  // The bytes that bring the terminal from the shadow to `cells` (rows 1..rows)
  // and place the cursor; updates the shadow.  Empty when nothing changed.
  std::string render(const CellBuffer& cells, int rows, const CursorState& cursor);
  // Forget the shadow: the next render repaints everything (after SIGWINCH, a
  // child program, or a resize notice).
  void invalidate();
  // Take what the terminal shows now as drawn (the cells given), whatever a
  // child program left there: the next render draws only later changes over
  // it, so that a command's output stays readable under a key prompt.
  void adopt(const CellBuffer& cells, int rows);
  const RenderOptions& options() const { return options_; }

 private:
  RenderOptions options_;
  std::array<uint8_t, CELL_BUFFER_BYTES> shadow_{};
  bool valid_ = false;
  int shadow_rows_ = 0;
  CursorState shadow_cursor_{};
  bool cursor_known_ = false;
  // The terminal's modes are not known (after adopt): set them before drawing.
  bool modes_unknown_ = false;
};

// SGR parameters for an attribute byte (without the leading CSI and trailing 'm').
std::string sgr_for_attribute(uint8_t attr, const RenderOptions& options);

}  // namespace qex
