// A plain form of the line editor: typing in insert or overwrite mode,
// Backspace, Del, Home, End, Left, Right, Ctrl+Backspace and Esc; every other
// key ends the edit.
#include "frame/line_editor.h"

#include <algorithm>
#include <string>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"

namespace qex {

namespace {

bool g_insert = true;

int text_end_of(std::span<char> text, int s) {
  int end = 1;
  for (int p = 1; p <= s - 1 && p <= static_cast<int>(text.size()); ++p)
    if (text[static_cast<size_t>(p - 1)] != ' ' && text[static_cast<size_t>(p - 1)] != '\0') end = p + 1;
  return end;
}

void draw_field(int row, int col, std::span<char> text, int s, int w) {
  set_attr_bright();
  for (int p = 1; p < s && p <= static_cast<int>(text.size()); ++p) {
    const char c = text[static_cast<size_t>(p - 1)];
    write_char_at(row + (p - 1) / w, col + (p - 1) % w, static_cast<uint8_t>(c == '\0' ? ' ' : c));
  }
  set_attr_normal();
}

}  // namespace

void edit_text_field(int16_t& mode, uint16_t& exit_key, int row, int col, std::span<char> text,
                     int field_length, int row_width, int16_t& cursor, int16_t& text_end) {
  const int s = std::min<int>(field_length, static_cast<int>(text.size()));
  const int w = std::max(row_width, 1);
  bool replace_first = mode < 0 && cursor == 1;
  if (mode < 0) mode = 0;
  const std::string saved(text.data(), static_cast<size_t>(std::max(s - 1, 0)));
  int end = text_end_of(text, s);
  int at = std::clamp<int>(cursor, 1, end);
  if (mode == 0) draw_field(row, col, text, s, w);
  auto ch = [&](int p) -> char& { return text[static_cast<size_t>(p - 1)]; };
  for (;;) {
    set_cursor_pos(col + (at - 1) % w, row + (at - 1) / w);
    const uint8_t key = read_key_with_macros();
    if (key == 255) continue;
    const bool first = replace_first;
    replace_first = false;
    if (key == 0) {
      const uint8_t scan = read_key_with_macros();
      if (scan == 255) continue;
      if (scan == 82) {
        g_insert = !g_insert;
        exit_key = 82 * 256;
        break;
      }
      if (scan == 71)
        at = 1;
      else if (scan == 79)
        at = end;
      else if (scan == 75)
        at = std::max(1, at - 1);
      else if (scan == 77)
        at = std::min(end, at + 1);
      else if (scan == 72 || scan == 80 || scan == 0) {
        exit_key = 13;
        break;
      } else if (scan == 83) {
        if (at < end) {
          for (int p = at; p < s - 1; ++p) ch(p) = ch(p + 1);
          if (s > 1) ch(s - 1) = ' ';
          --end;
          draw_field(row, col, text, s, w);
        }
      } else {
        exit_key = static_cast<uint16_t>(scan * 256);
        break;
      }
      continue;
    }
    if (key == 8) {
      if (at > 1) {
        for (int p = at - 1; p < s - 1; ++p) ch(p) = ch(p + 1);
        if (s > 1) ch(s - 1) = ' ';
        --at;
        end = text_end_of(text, s);
        draw_field(row, col, text, s, w);
      }
      continue;
    }
    if (key == 127) {
      for (int p = 1; p < s; ++p) ch(p) = ' ';
      at = end = 1;
      draw_field(row, col, text, s, w);
      continue;
    }
    if (key == 27) {
      std::copy(saved.begin(), saved.end(), text.begin());
      end = text_end_of(text, s);
      at = 1;
      exit_key = 27;
      break;
    }
    if ((key >= 1 && key <= 6) || (key >= 14 && key <= 25) || key >= 32) {
      if (first && key > 31) {
        for (int p = 1; p < s; ++p) ch(p) = ' ';
        at = end = 1;
      }
      if (at < s) {
        if (g_insert) {
          for (int p = s - 1; p > at; --p) ch(p) = ch(p - 1);
          end = std::min(end + 1, s);
        } else {
          end = std::max(end, at + 1);
        }
        ch(at) = static_cast<char>(key);
        ++at;
        draw_field(row, col, text, s, w);
      }
      continue;
    }
    exit_key = key == 10 ? 2560 : key;
    break;
  }
  set_cursor_pos(1, get_row_from_bottom(-1));
  text_end = static_cast<int16_t>(std::max(end, 1));
  cursor = static_cast<int16_t>(std::clamp(at, 1, static_cast<int>(text_end)));
}

}  // namespace qex
