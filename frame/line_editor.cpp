/*
 * Edits one text field in place, in the caller's buffer, while showing it wrapped over rows of
 * equal width. The edit loop takes bytes from the key reader, changes the text, repaints from the
 * change onward and returns when a key ends the edit. Positions count from 1, and the last cell
 * never takes a typed character, so a field of s cells holds s - 1. The insert switch is shared
 * state that outlasts a single edit. During an edit the buffer is registered in OptionFlags, where
 * the key reader's tools can write into it.
 */
#include "frame/line_editor.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "frame/function_key_menu.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "platform/cell_buffer.h"

namespace qex {

LineEditorRecord LineEditor;

namespace {

constexpr std::string_view DATA_FILE_PATTERN = "*.qex";
// Characters of a typed "*" pattern kept behind the default directory.
constexpr int PATTERN_KEEP = 5;
constexpr int DATA_DIRECTORY_CHARS = 30;

struct CursorShape {
  int start;
  int end;
};
// By adapter class (1 monochrome, 2 colour above 25 rows, 3 colour 25 rows):
// insert, overwrite.
constexpr std::array<std::array<CursorShape, 2>, 3> CURSOR_SHAPES = {{
    {{{12, 13}, {9, 13}}},
    {{{4, 4}, {1, 5}}},
    {{{6, 7}, {3, 7}}},
}};

// The result less 1 is the row of CURSOR_SHAPES, so it has to stay within 1 to 3.
int adapter_class() {
  if (video_segment() == VIDEO_SEGMENT_MONO) return 1;
  return get_row_from_bottom(0) > 25 ? 2 : 3;
}

uint8_t& at(std::span<uint8_t> text, int p) {
  return text[static_cast<size_t>(p - 1)];
}

std::string_view as_view(std::span<const uint8_t> text, int n) {
  n = std::clamp(n, 0, static_cast<int>(text.size()));
  return {reinterpret_cast<const char*>(text.data()), static_cast<size_t>(n)};
}

int text_end_of(std::span<const uint8_t> text, int n) {
  int end = 1;
  find_text_end(as_view(text, n), n, end);
  return end;
}

// The default data directory of the settings, without its padding.
std::string_view default_data_directory() {
  std::string_view dir = DataPaths.data_directory.view().substr(0, DATA_DIRECTORY_CHARS);
  dir = dir.substr(0, dir.find('\0'));
  // A directory of blanks only returns here as empty, since substr from npos would throw.
  const size_t first = dir.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return dir.substr(first, dir.find_last_not_of(' ') - first + 1);
}

// A file-name edit starts from the default directory: an empty text becomes
// the directory and the data-file pattern, a typed pattern gets the directory
// in front of it.
void apply_file_name_defaults(std::span<uint8_t> text, int s, int& end) {
  if (OptionFlags.file_name_marker == nullptr) return;
  const int room = s - 1;
  const std::string_view dir = default_data_directory();
  std::array<uint8_t, 256> made{};
  int length = 0;
  // Whatever does not fit the room is dropped without notice. The parts are joined as they stand,
  // with no separator put between them.
  auto append = [&](std::string_view part) {
    for (char c : part)
      if (length < room && length < static_cast<int>(made.size())) made[static_cast<size_t>(length++)] = c;
  };
  if (end <= 1) {
    append(dir);
    append(DATA_FILE_PATTERN);
  } else if (at(text, 1) == '*' && !dir.empty()) {
    // The directory has precedence and the pattern gets what is left: with room for 33 characters
    // and a directory of 30, "*.qex" keeps only "*.q".
    const int keep = std::clamp(room - static_cast<int>(dir.size()), 0, PATTERN_KEEP);
    std::array<char, PATTERN_KEEP> pattern{};
    for (int i = 0; i < keep; ++i) pattern[static_cast<size_t>(i)] = static_cast<char>(at(text, i + 1));
    append(dir);
    append(std::string_view(pattern.data(), static_cast<size_t>(keep)));
  } else {
    return;
  }
  // The whole room is blanked first so that no tail of a longer old text stays behind the new one.
  blank_fill_text(text, 1, room);
  std::copy_n(made.begin(), length, text.begin());
  end = text_end_of(text, room);
}

bool has_wildcard(std::span<const uint8_t> text, int n) {
  return as_view(text, n).find_first_of("*?") != std::string_view::npos;
}

// Keeps the field registered for the function-key tools while it is edited,
// and gives the registration back to an outer edit (a tool's own prompt) when
// it ends, so that nothing ever writes through a field that is gone.
class FieldRegistration {
 public:
  explicit FieldRegistration(std::span<char> field) : outer_(OptionFlags.field_under_edit) {
    OptionFlags.field_under_edit = field;
  }
  ~FieldRegistration() { OptionFlags.field_under_edit = outer_; }
  // A copy would restore the outer field when it was destroyed, while the inner edit was still
  // running.
  FieldRegistration(const FieldRegistration&) = delete;
  FieldRegistration& operator=(const FieldRegistration&) = delete;

 private:
  std::span<char> outer_;
};

}  // namespace

void set_cursor_shape_kind(int kind) {
  const int k = std::clamp(kind, CURSOR_INSERT, CURSOR_OVERWRITE) - 1;
  const CursorShape shape = CURSOR_SHAPES[static_cast<size_t>(adapter_class() - 1)][static_cast<size_t>(k)];
  set_cursor_shape(shape.start, shape.end);
}

void set_insert_cursor() {
  set_cursor_shape_kind(CURSOR_INSERT);
}
void set_overwrite_cursor() {
  set_cursor_shape_kind(CURSOR_OVERWRITE);
}
void set_edit_cursor(int insert) {
  set_cursor_shape_kind(insert != 0 ? CURSOR_INSERT : CURSOR_OVERWRITE);
}

void blank_fill_text(std::span<uint8_t> text, int start, int n) {
  // The limit comes from the start as given, not as clamped: start -1 with n 4 blanks positions 1
  // and 2 only.
  for (int p = std::max(start, 1); p < start + n && p <= static_cast<int>(text.size()); ++p)
    at(text, p) = ' ';
}

void draw_edit_field(std::span<const uint8_t> text, int s, int w, int cursor, int text_end, int column,
                     int row) {
  s = std::min(s, static_cast<int>(text.size()));
  if (s < 1 || w < 1) return;
  // Drawing begins one cell before the cursor because callers pass the position after a change, so
  // a character just typed sits at cursor - 1. One cell past the text end is included to wipe what
  // a deletion left there.
  const int first = std::max(cursor - 1, 1);
  const int last = std::min(text_end + 1, s);
  set_attr_bright();
  for (int p = first; p <= last; ++p) {
    // Cells wrap every w positions: with w 20 and column 5, position 21 is drawn at column 5 of
    // the second row.
    const int col = column + (p - 1) % w;
    // A row of the field that would run past the screen's edge is cut there.
    if (col > SCREEN_COLUMNS) continue;
    write_char_at(row + (p - 1) / w, col, text[static_cast<size_t>(p - 1)]);
  }
  // The reserved last cell is repainted in the frame colour at the right edge of the last row,
  // even when the range above stopped short of it.
  if (column + w - 1 <= SCREEN_COLUMNS + 1) {
    set_attr_frame();
    write_char_at(row + (s - 1) / w, column + w - 1, text[static_cast<size_t>(s - 1)]);
  }
  set_attr_normal();
}

void edit_text_field(int16_t& mode, uint16_t& exit_key, int row, int column, std::span<uint8_t> text, int s,
                     int w, int16_t& cursor, int16_t& text_end) {
  // The text must hold at least one byte, as clamp needs its lower bound not to exceed the upper
  // one.
  s = std::clamp(s, 1, static_cast<int>(text.size()));
  w = std::max(w, 1);
  const int room = s - 1;

  set_edit_cursor(LineEditor.insert);
  // A negative mode with the cursor at 1 lets the first typed character replace the old text. This
  // has to be read before the next line resets mode to 0, which also makes the field be drawn on
  // entry.
  bool replace_first = mode < 0 && cursor == 1;
  if (mode < 0) mode = 0;
  // The end is one past the last character: 1 for an empty field, 4 for "abc".
  int end = text_end_of(text, room);
  // The copy is taken before the file-name defaults go in, so Esc brings back the caller's text
  // and not the default directory. It covers at most EDIT_SAVED_CHARS characters.
  std::array<uint8_t, EDIT_SAVED_CHARS> saved{};
  const int saved_count = std::min(room, EDIT_SAVED_CHARS);
  std::copy_n(text.begin(), saved_count, saved.begin());
  FieldRegistration registration(
      std::span<char>(reinterpret_cast<char*>(text.data()), static_cast<size_t>(room)));

  apply_file_name_defaults(text, s, end);
  int pos = std::clamp<int>(cursor, 1, end);
  auto redraw_all = [&] { draw_edit_field(text, s, w, 1, s, column, row); };
  if (mode == 0) redraw_all();

  // Each return from the loop below calls this first, because only here are the exit key, text end
  // and cursor handed back to the caller.
  auto finish = [&](uint16_t key) {
    exit_key = key;
    set_cursor_pos(1, get_row_from_bottom(-1));
    end = std::clamp(end, 1, s);
    text_end = static_cast<int16_t>(end);
    cursor = static_cast<int16_t>(std::clamp(pos, 1, end));
  };

  for (;;) {
    set_cursor_pos(column + (pos - 1) % w, row + (pos - 1) / w);
    const uint8_t c = read_key_with_macros();
    // The key reader's own tools (the function-key menu, macro banners) may
    // have changed the shape meanwhile.
    set_edit_cursor(LineEditor.insert);
    if (c == KEY_IGNORED) continue;

    if (c == 0) {
      // An extended key, such as an arrow, shows that the old text is to be edited, so the next
      // character no longer replaces it.
      replace_first = false;
      const uint8_t scan = read_key_with_macros();
      switch (scan) {
        case SCAN_INS:
          LineEditor.insert = LineEditor.insert ? 0 : 1;
          set_edit_cursor(LineEditor.insert);
          finish(EDIT_EXIT_INS);
          return;
        case SCAN_HOME:
          pos = 1;
          break;
        case SCAN_END:
          pos = end;
          break;
        case SCAN_LEFT:
          if (pos > 1) --pos;
          break;
        case SCAN_RIGHT:
          if (pos < end) ++pos;
          break;
        case SCAN_UP:
        case SCAN_DOWN:
          finish(EDIT_EXIT_ENTER);
          return;
        case SCAN_DEL:
          if (pos < end) {
            // The tail moves left over the deleted character and a blank enters at the end of the
            // room. The redraw gets pos + 1 because drawing starts one cell before the position it
            // is given.
            std::copy(text.begin() + pos, text.begin() + room, text.begin() + pos - 1);
            at(text, room) = ' ';
            --end;
            draw_edit_field(text, s, w, pos + 1, end, column, row);
          }
          break;
        case 0:
          // A tool of the key reader has filled the field: show it and accept.
          redraw_all();
          finish(EDIT_EXIT_ENTER);
          return;
        case KEY_IGNORED:
          break;
        default:
          // The scan code goes into the high byte, which keeps it apart from plain characters: F1
          // gives 59 * 256 = 15104.
          finish(static_cast<uint16_t>(scan * 256));
          return;
      }
      continue;
    }

    switch (c) {
      case 8:  // Backspace
        replace_first = false;
        if (pos > 1) {
          // In "abc" with the cursor at 3 this leaves "ac" and the cursor at 2. With the cursor on
          // the reserved cell the copy is empty and the blank alone erases the last character.
          std::copy(text.begin() + pos - 1, text.begin() + room, text.begin() + pos - 2);
          at(text, room) = ' ';
          --pos;
          end = std::max(end - 1, 1);
          draw_edit_field(text, s, w, pos, end, column, row);
        }
        continue;
      case 127:  // Ctrl+Backspace
        replace_first = false;
        blank_fill_text(text, 1, room);
        pos = 1;
        end = 1;
        // In a file-name field the default directory and pattern reappear at once; other fields
        // stay empty.
        apply_file_name_defaults(text, s, end);
        redraw_all();
        continue;
      case 27:
        std::copy_n(saved.begin(), saved_count, text.begin());
        end = text_end_of(text, room);
        pos = 1;
        redraw_all();
        finish(EDIT_EXIT_ESC);
        return;
      case 10:
        finish(EDIT_EXIT_CTRL_ENTER);
        return;
      case 13:
        if (OptionFlags.file_name_marker != nullptr && has_wildcard(text, room)) {
          const int picked = pick_file_from_list();
          // Marks that no scan code is pending; if 0 were left here, the reader's next call would
          // return the scan half of the last key instead of waiting for a new one.
          MacroState.new_key = 1;
          if (picked == 1) {
            // The list has written the name into the field and set the
            // dialog's text-end word beyond the field: the whole field counts.
            end = std::clamp<int>(*OptionFlags.file_name_marker, 1, s);
            redraw_all();
            finish(EDIT_EXIT_ENTER);
            return;
          }
          // Result 2 stays silent and other failures beep; either way the edit goes on with the
          // text redrawn.
          if (picked != 2) beep_times(1);
          redraw_all();
          continue;
        }
        finish(EDIT_EXIT_ENTER);
        return;
      default:
        break;
    }

    // Some control codes count as text. Those left over, namely 7, 9, 11, 12, 26 and 28 to 31, end
    // the edit with the code itself as exit key.
    const bool typed = (c >= 1 && c <= 6) || (c >= 14 && c <= 25) || c >= 32;
    if (!typed) {
      finish(c);
      return;
    }
    // A control code typed first does not clear the old text, yet it uses up the chance to replace
    // it.
    if (replace_first && c > 31) {
      blank_fill_text(text, 1, room);
      pos = 1;
      end = 1;
      redraw_all();
    }
    replace_first = false;
    // At the reserved cell the field is full and the key is dropped.
    if (pos >= s) continue;
    if (LineEditor.insert) {
      // The copy runs backward because the ranges overlap to the right. The last character falls
      // out of a full field: x typed at 2 in "abcde" with room 5 gives "axbcd".
      std::copy_backward(text.begin() + pos - 1, text.begin() + room - 1, text.begin() + room);
      at(text, pos) = c;
      end = std::min(end + 1, s);
    } else {
      at(text, pos) = c;
      // Overwriting inside the text keeps its end; only typing at the end moves it on, from 4 to 5
      // for position 4.
      end = std::max(end, pos + 1);
    }
    ++pos;
    draw_edit_field(text, s, w, pos, end, column, row);
  }
}

}  // namespace qex
