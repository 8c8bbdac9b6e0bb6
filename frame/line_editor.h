#pragma once
// The one line editor for every text the user types: a field of fixed length
// that may wrap over several screen rows, with insert and overwrite modes
// (shown by the cursor shape), the first-key-replaces rule for proposed texts,
// and the default directory and file list of file-name fields.
#include <cstdint>
#include <span>

namespace qex {

// Exit keys: the character of the key that ended the edit, or its scan code
// times 256 for an extended key.
inline constexpr uint16_t EDIT_EXIT_ENTER = 13;
inline constexpr uint16_t EDIT_EXIT_ESC = 27;
inline constexpr uint16_t EDIT_EXIT_CTRL_ENTER = 10 * 256;
inline constexpr uint16_t EDIT_EXIT_INS = 82 * 256;
inline constexpr uint16_t EDIT_EXIT_F1 = 59 * 256;
inline constexpr uint16_t EDIT_EXIT_F10 = 68 * 256;

// The character that the boxes put at a field's last position (a
// left-pointing triangle) to show where the text must end.
inline constexpr uint8_t FIELD_END_MARK = 0x11;

// At entry this many characters of the text are kept for Esc.
inline constexpr int EDIT_SAVED_CHARS = 152;

// Cursor shape kinds.
inline constexpr int CURSOR_INSERT = 1;
inline constexpr int CURSOR_OVERWRITE = 2;

struct LineEditorRecord {
  // Insert mode, on at start; it stays as the user left it from one edit to the next.
  uint8_t insert = 1;
};
extern LineEditorRecord LineEditor;

// Edits text[0 .. s-1] (position p is text[p - 1]); characters are typed at
// positions 1 to s - 1, position s holds whatever end mark the caller put
// there.  The field starts at (row, column), w positions a screen row.
// mode < 0: the first printable key replaces the text when the cursor starts
// at position 1; mode 0 draws the field first; mode > 0 does not.  On return
// the mode is at least 0, exit_key holds the key that ended the edit, the
// cursor lies within 1..text_end and text_end is the position after the last
// character that is neither blank nor NUL, as the edit left it.
void edit_text_field(int16_t& mode, uint16_t& exit_key, int row, int column, std::span<uint8_t> text, int s,
                     int w, int16_t& cursor, int16_t& text_end);
// Redraws positions cursor - 1 (at least 1) to text_end + 1 (at most s) in the
// bright role, then the character at position s at the last column of its
// row in the frame role.
void draw_edit_field(std::span<const uint8_t> text, int s, int w, int cursor, int text_end, int column,
                     int row);
// Blanks positions start to start + n - 1.
void blank_fill_text(std::span<uint8_t> text, int start, int n);

// The hardware cursor shape for the mode, by adapter class (monochrome,
// colour with more than 25 rows, colour with 25 rows).
void set_edit_cursor(int insert);
void set_insert_cursor();
void set_overwrite_cursor();
void set_cursor_shape_kind(int kind);

// A blank-padded text of the programs (FixedText, a char array) as a field.
inline std::span<uint8_t> as_field(std::span<char> text) {
  return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
}

}  // namespace qex
