#include "frame/key_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "frame/column_list.h"
#include "frame/function_key_menu.h"
#include "frame/key_codes.h"
#include "frame/macro_files.h"
#include "frame/option_flags.h"
#include "frame/progress_box.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "platform/console.h"
#include "services/analysis_helpers.h"
#include "services/file_units.h"
#include "services/output_channel.h"

namespace qex {

MouseStateRecord MouseState;
MousePositionRecord MousePosition;
InterruptGuardRecord InterruptGuard;
WarningGivenRecord WarningGiven;
MacroStateRecord MacroState;
LastKeyRecord LastKey;

namespace {

// How long an idle key wait sleeps between looks at the mouse.
constexpr int IDLE_WAIT_MS = 20;

constexpr std::string_view RECORDING_BANNER = " RECORDING MACRO; {}-comments; <Ctrl+Home>-finish ";
constexpr std::string_view SAVE_BANNER =
    " Press <Alt> and F1..F10 to save macro   "
    "<Ctrl+End> to review macros or <esc>   ";
constexpr std::string_view COMMENT_LABEL = " Comments reading: ";
constexpr std::string_view INTERRUPT_MACRO = " INTERRUPT macro? (Y/N)";
constexpr std::string_view INTERRUPT_PROGRAM = " INTERRUPT the program and return to QEX main menu? (Y/N)";
constexpr std::string_view ABANDON_MACRO = " Abandon macro? (Y/N) ";
constexpr std::string_view VARIABLES_TITLE = "  V A R I A B L E S  ";
// The comment box shows the last characters of a comment from column 21.
constexpr int COMMENT_SHOWN = 59;

bool is_break_key(uint16_t w) {
  return w == KEY_CTRL_BREAK || w == KEY_CTRL_C;
}

int last_row() {
  return Session.screen_rows > 0 ? Session.screen_rows : 25;
}

// A rectangle of the screen kept while something is drawn over it.
struct SavedArea {
  int row = 0, col = 0, width = 0, height = 0;
  std::vector<uint8_t> cells;

  void save(int r, int c, int w, int h) {
    row = r, col = c, width = w, height = h;
    cells.assign(static_cast<size_t>(w * h * 2), 0);
    for (int i = 0; i < h; ++i)
      console().cells.read_bytes(
          CellBuffer::offset_of(r + i, c),
          std::span(cells).subspan(static_cast<size_t>(i * w * 2), static_cast<size_t>(w * 2)));
  }
  void restore() const {
    for (int i = 0; i < height; ++i)
      console().cells.write_bytes(
          CellBuffer::offset_of(row + i, col),
          std::span(cells).subspan(static_cast<size_t>(i * width * 2), static_cast<size_t>(width * 2)));
    console().note_write();
  }
};

// The state banners: which one is up and what it covers.
enum class Banner { none, comment, recording, awaiting_save, replaying };
Banner g_banner = Banner::none;
SavedArea g_banner_area;
int g_banner_text_offset = 0;
uint8_t g_banner_text_attr = 0;
// The comment being typed while recording (the file holds it too).
std::array<char, MACRO_COMMENT_MAX> g_comment{};

Banner banner_for_state() {
  if (MacroState.comment_entry) return Banner::comment;
  if (MacroState.recording) return Banner::recording;
  if (MacroState.awaiting_save) return Banner::awaiting_save;
  if (MacroState.replaying) return Banner::replaying;
  return Banner::none;
}

void park_cursor() {
  set_cursor_pos(1, last_row() + 1);
}

void show_comment_text() {
  const int n = std::clamp<int>(MacroState.comment_count, 0, MACRO_COMMENT_MAX);
  const int shown = std::min(n, COMMENT_SHOWN);
  set_attr_bright();
  write_text_at(2, 21, COMMENT_SHOWN,
                std::string_view(g_comment.data() + (n - shown), static_cast<size_t>(shown)));
  set_cursor_pos(21 + shown, 2);
}

void open_banner_box(int width, int height) {
  g_banner_area.save(1, 1, width, height);
  for (int r = 1; r <= height; ++r) {
    set_text_pos(r, 1);
    fill_char_attr(width, ' ', ScreenAttributes.roles[ROLE_NORMAL]);
  }
  set_attr_frame();
  draw_frame(1, 1, width, height, 1);
}

// Puts up the banner of the macro state, unless it is up already.  The text
// position and attribute of the caller survive it.
void show_banner() {
  const Banner wanted = banner_for_state();
  if (wanted == g_banner) return;
  if (MacroState.banner) {
    g_banner_area.restore();
    MacroState.banner = 0;
    g_banner = Banner::none;
  }
  if (wanted == Banner::none) return;
  g_banner_text_offset = text_pos_offset();
  g_banner_text_attr = get_text_attr();
  switch (wanted) {
    case Banner::comment:
      open_banner_box(80, 3);
      write_text_at(2, 2, static_cast<int>(COMMENT_LABEL.size()), COMMENT_LABEL);
      show_comment_text();
      break;
    case Banner::recording:
      g_banner_area.save(1, 2, static_cast<int>(RECORDING_BANNER.size()), 1);
      set_attr_highlight();
      write_text_at(1, 2, static_cast<int>(RECORDING_BANNER.size()), RECORDING_BANNER);
      break;
    case Banner::awaiting_save:
      g_banner_area.save(1, 1, 42, 4);
      draw_filled_box(1, 1, 42, 4, 1);
      show_two_line_text(static_cast<int>(SAVE_BANNER.size()), SAVE_BANNER);
      break;
    case Banner::replaying: {
      open_banner_box(28, 3);
      const std::string text = " Executing macro AltF" + std::string(MacroState.macro_number.view()) + " ";
      set_attr_highlight();
      write_text_at(2, 2, static_cast<int>(text.size()), text);
      break;
    }
    case Banner::none:
      break;
  }
  MacroState.banner = 1;
  g_banner = wanted;
  set_text_pos(g_banner_text_offset / 2 / SCREEN_COLUMNS + 1, g_banner_text_offset / 2 % SCREEN_COLUMNS + 1);
  set_attr_value(g_banner_text_attr);
}

void remove_banner() {
  if (!MacroState.banner) return;
  g_banner_area.restore();
  MacroState.banner = 0;
  g_banner = Banner::none;
  set_text_pos(g_banner_text_offset / 2 / SCREEN_COLUMNS + 1, g_banner_text_offset / 2 % SCREEN_COLUMNS + 1);
  set_attr_value(g_banner_text_attr);
}

// A message shown from inside the key reader.  While a recorded macro waits
// to be saved the reader takes every key itself, so the key that clears the
// message comes straight from the keyboard then.
void show_reader_message(std::string_view text) {
  show_message_with_prompt(static_cast<int>(text.size()), text, MacroState.awaiting_save ? 0 : 1);
}

// Takes the first break key out of the keyboard buffer, wherever it waits.
bool take_break_key() {
  Console& c = console();
  c.peek_key();  // brings waiting terminal input into the queue
  return c.keys.find_and_remove(is_break_key) >= 0;
}

void stop_replay() {
  flush_key_input();
  MacroState.replaying = 0;
  MacroState.prefix_pending = 0;
  close_unit(UNIT_MACRO);
  remove_banner();
  MacroState.new_key = 1;
}

// The next byte of the replayed file; false when the replay has to stop.
bool next_replay_byte(uint8_t& byte) {
  // Keys typed during a replay wait behind each other in the buffer: the
  // break key is looked for among all of them.
  if ((InterruptGuard.on == 1 || Session.replay_break_check != 0) && take_break_key() &&
      ask_yes_no_line(static_cast<int>(INTERRUPT_MACRO.size()), INTERRUPT_MACRO, 0) == 1)
    return false;
  for (;;) {
    if (read_macro_byte(byte) != 0) return false;
    // A brace after a 0 is a scan code, not a comment.
    if (!MacroState.prefix_pending && byte == '{') {
      ++MacroState.comment_count;
      do {
        if (read_macro_byte(byte) != 0) return false;
      } while (byte != '}');
      continue;
    }
    MacroState.prefix_pending = (!MacroState.prefix_pending && byte == 0) ? 1 : 0;
    return true;
  }
}

// Ends the comment being typed: the closing key is written unless it is
// Enter (or was written already as the comment's last character), then a
// closing brace unless the key was one.
void end_comment(uint8_t key, bool key_written) {
  park_cursor();
  MacroState.comment_entry = 0;
  if (!key_written && key != 13 && record_macro_byte(key) != 0) return;
  if (key != '}') record_macro_byte('}');
}

// A key typed while a comment is being recorded; none of it is delivered.
void take_comment_key(uint8_t ch, uint8_t scan) {
  int16_t& count = MacroState.comment_count;
  if (ch == '}' || ch == 13 || count >= MACRO_COMMENT_MAX) {
    end_comment(ch, false);
    return;
  }
  if (ch == 8 || (ch == 0 && scan == SCAN_LEFT)) {
    // The erased character becomes a blank that the next one overwrites.
    if (count > 0) {
      --count;
      --FileUnits.position(UNIT_MACRO);
    }
    g_comment[static_cast<size_t>(count)] = ' ';
    overwrite_macro_byte(' ');
    return;
  }
  if (ch < ' ' || ch > 'z') return;
  if (record_macro_byte(ch) != 0) return;
  g_comment[static_cast<size_t>(count)] = static_cast<char>(ch);
  ++count;
  if (count >= MACRO_COMMENT_MAX) end_comment(ch, true);
}

// A key while the recorded macro waits for Alt+F1..F10 or Esc.
void take_save_key(uint8_t ch, uint8_t scan) {
  if (ch == 27) {
    if (ask_yes_no_line(static_cast<int>(ABANDON_MACRO.size()), ABANDON_MACRO, 0) == 1)
      abandon_recorded_macro();
    return;
  }
  if (ch == 0 && scan >= SCAN_ALT_F1 && scan <= SCAN_ALT_F10) save_recorded_macro(scan - SCAN_ALT_F1 + 1);
}

// The variables window of F10: 1 when a variable was chosen and its number
// written into the field under edit.
int pick_variable_number() {
  const int count = Session.variable_count;
  if (count <= 0 || OptionFlags.variable_names == 0) return 0;
  const int height = std::min(23, (count - 1) / 8 + 1) + 2;
  const int top = std::max(1, last_row() - height + 1);
  SavedArea below;
  below.save(top, 1, SCREEN_COLUMNS, last_row() - top + 1);
  const uint8_t attr = get_text_attr();
  draw_filled_box(top, 1, SCREEN_COLUMNS, height, 2);
  set_attr_window_inverse();
  write_text_at(top, 30, static_cast<int>(VARIABLES_TITLE.size()), VARIABLES_TITLE);
  MacroState.window_top = static_cast<int16_t>(top);
  MacroState.window_height = static_cast<int16_t>(height);
  LastKey.code = 0;
  int chosen = 0;
  // The space bar on a name keeps the window open.
  do {
    pick_from_column_list(top, 1, SCREEN_COLUMNS, height, OptionFlags.variable_names, 8, count, chosen);
  } while (chosen < 0);
  MacroState.window_selection = static_cast<int16_t>(chosen);
  below.restore();
  set_attr_value(attr);
  if (chosen == 0) return 0;
  std::array<char, 4> digits{};
  std::snprintf(digits.data(), digits.size(), "%3d", chosen);
  std::span<char> field = OptionFlags.field_under_edit;
  std::copy_n(digits.begin(), std::min<size_t>(3, field.size()), field.begin());
  if (OptionFlags.variable_number_marker) *OptionFlags.variable_number_marker = 4;
  MacroState.last_key = 0;
  return 1;
}

}  // namespace

void reset_key_reader_records() {
  MouseState = MouseStateRecord{};
  MousePosition = MousePositionRecord{};
  InterruptGuard = InterruptGuardRecord{};
  WarningGiven = WarningGivenRecord{};
  MacroState = MacroStateRecord{};
  LastKey = LastKeyRecord{};
  g_banner = Banner::none;
  g_banner_area = SavedArea{};
  g_comment.fill(' ');
}

int read_key_raw(uint16_t& key) {
  MouseState.from_mouse = 0;
  Console& c = console();
  for (;;) {
    int32_t w = peek_bios_key();
    if (w < 0) {
      if (MouseState.present) {
        uint16_t m = poll_mouse_as_key();
        if (m != 0) {
          key = m;
          MouseState.from_mouse = 1;
          return 0;
        }
      }
      c.wait_input(MouseState.present ? IDLE_WAIT_MS : -1);
      continue;
    }
    if (is_break_key(static_cast<uint16_t>(w)) && InterruptGuard.on == 0) {
      key = read_bios_key();
      return 1;
    }
    key = read_bios_key();
    if (is_break_key(key)) {
      confirm_interrupt();
      continue;
    }
    return 0;
  }
}

uint8_t read_key_with_macros() {
  for (;;) {
    if (WarningGiven.on == 1) {
      WarningGiven.on = 0;
      report_macro_error();
    }
    OutputStop.on = 0;
    show_banner();

    if (MacroState.replaying) {
      uint8_t byte = 0;
      if (next_replay_byte(byte)) {
        remove_banner();
        return byte;
      }
      stop_replay();
      show_banner();
    }

    // The scan code that follows the 0 of an extended key.
    if (MacroState.new_key == 0) {
      MacroState.new_key = 1;
      remove_banner();
      const uint8_t scan = static_cast<uint8_t>(MacroState.last_key >> 8);
      record_macro_byte(scan);
      return scan;
    }

    Session.scroll_lock = test_bit(get_shift_flags(), 4) ? 1 : 0;
    const Banner shown = g_banner;
    uint16_t key = 0;
    const int break_as_key = read_key_raw(key);
    remove_banner();
    MacroState.last_key = key;
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    const uint8_t scan = static_cast<uint8_t>(key >> 8);
    if (break_as_key == 1) {
      if (ch == 0) MacroState.new_key = 0;
      return ch;
    }

    // Ctrl+End reviews the saved macros, except while recording or replaying.
    if (ch == 0 && scan == SCAN_CTRL_END && (shown == Banner::none || shown == Banner::awaiting_save)) {
      if (OptionFlags.offered(OPTION_MACRO_REVIEW))
        review_macros();
      else
        show_reader_message(message_text(9));
      continue;
    }
    if (MacroState.recording && MacroState.comment_entry) {
      take_comment_key(ch, scan);
      continue;
    }
    if (MacroState.awaiting_save) {
      take_save_key(ch, scan);
      continue;
    }

    uint8_t out = ch;
    if (ch == 0) {
      const bool file_field = OptionFlags.file_name_marker != nullptr;
      const bool variable_field = OptionFlags.variable_number_marker != nullptr;
      if (scan == SCAN_F9 && !file_field && !variable_field &&
          OptionFlags.offered(OPTION_FUNCTION_KEY_MENU)) {
        run_function_key_menu();
        continue;
      }
      if ((scan == SCAN_F1 && file_field) || (scan == SCAN_F10 && variable_field)) {
        const bool placed = scan == SCAN_F1 ? pick_file_from_list() == 1 : pick_variable_number() == 1;
        // A placed text ends with 0 and then 0, which the line editor takes
        // as "redraw the field and accept it"; KEY_IGNORED otherwise.
        if (placed) MacroState.last_key = 0;
        out = placed ? 0 : KEY_IGNORED;
      } else if (scan == SCAN_CTRL_HOME && !MacroState.replaying) {
        if (MacroState.recording)
          end_macro_recording();
        else
          start_macro_recording();
        continue;
      } else if (scan >= SCAN_ALT_F1 && scan <= SCAN_ALT_F10 && !MacroState.recording &&
                 !MacroState.replaying) {
        start_macro_replay(scan - SCAN_ALT_F1 + 1);
        continue;
      }
    }

    // An extended key leaves its scan code for the next call.
    MacroState.new_key = out == 0 ? 0 : 1;
    if (MacroState.recording) {
      if (out == '{' && record_macro_byte(out) == 0) {
        // A brace opens a comment: neither it nor the comment is delivered.
        MacroState.comment_entry = 1;
        MacroState.comment_count = 0;
        g_comment.fill(' ');
        continue;
      }
      if (out != '{') record_macro_byte(out);
    }
    return out;
  }
}

int read_key_code(int16_t& code) {
  const uint8_t c = read_key_with_macros();
  if (c == 0) {
    code = read_key_with_macros();
    return 1;
  }
  code = c;
  return c == 27 ? 2 : 0;
}

void wait_for_key() {
  if (read_key_with_macros() == 0) read_key_with_macros();
}

void confirm_interrupt() {
  beep_times(1);
  if (ask_yes_no_line(static_cast<int>(INTERRUPT_PROGRAM.size()), INTERRUPT_PROGRAM, 0) == 1)
    exit_program(RETURN_WORD_ABORTED);
}

namespace {

// A break key waits: the question, and 1 when the user stops the work.
// The keys typed before the break key are kept aside while the question is
// asked (it discards pending keys) and then put back in front.
[[gnu::noinline]] int ask_about_break(Console& c) {
  std::vector<uint16_t> ahead;
  for (;;) {
    const uint16_t w = static_cast<uint16_t>(c.keys.read());
    if (is_break_key(w)) break;
    ahead.push_back(w);
  }
  bool stop = false;
  beep_times(1);
  if (MacroState.replaying) {
    if (ask_yes_no_line(static_cast<int>(INTERRUPT_MACRO.size()), INTERRUPT_MACRO, 0) == 1) {
      MacroState.replaying = 0;
      MacroState.banner = 0;
      g_banner = Banner::none;
      close_unit(UNIT_MACRO);
      stop = true;
    }
  } else {
    stop = ask_numbered_question(5) == 1;
  }
  std::vector<uint16_t> after;
  while (!c.keys.empty()) after.push_back(static_cast<uint16_t>(c.keys.read()));
  for (uint16_t w : ahead) c.keys.push(w);
  for (uint16_t w : after) c.keys.push(w);
  if (!stop) return 0;
  if (progress_box_open()) close_progress_box();
  InterruptGuard.on = 1;
  return 1;
}

}  // namespace

namespace {

}  // namespace

int answer_break(Console& c) {
  if (c.keys.empty() || !c.keys.contains(is_break_key)) return 0;
  return ask_about_break(c);
}

int check_user_break() {
  Console& c = console();
  c.peek_key();  // brings waiting terminal input into the queue
  return answer_break(c);
}

void show_two_line_text(int n, std::string_view text) {
  const int first = std::min(n, 40);
  write_text_at(2, 2, first, text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(first))));
  if (n > 40) write_text_at(3, 2, n - 40, text.size() > 40 ? text.substr(40) : std::string_view{});
}

}  // namespace qex
