/*
 * Holds short dialogues on the last screen row. Messages and questions follow one path:
 * save_bottom_bar keeps the row and blanks it, the text is written, a key is awaited, and
 * restore_bottom_bar puts the row back, so the two calls must be paired. Numbered texts come from
 * g_tables, which a program can replace. The key_mode argument chooses between the ordinary key
 * reader and read_bios_key. A warning noted by beep_times stays pending until the next key prompt
 * reports it.
 */
#include "frame/prompts.h"

#include <algorithm>
#include <array>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/console.h"
#include "services/analysis_helpers.h"

namespace qex {

namespace {

// Position fixes the number: the first text here is message 26, the last 33.
constexpr auto kMessages = with_shared_messages<8>({
    " only 250 pairs in double prec. ",
    " First select INDEPENDENT VARIABLE ",
    " Select two DIFFERENT codes ",
    " WARNING: Independent variable in the dependent variable list ",
    " Select at least 2 variables ",
    " NO CASES in this subset ",
    " ZERO VARIANCE; for more info repeat analysis in single precision ",
    " No valid cases in the file ",
});

// Stored without a question mark, because ask_numbered_question appends "? (Y/N)".
constexpr std::array<std::string_view, 11> kQuestions = {
    " OK",
    " All input will be lost",
    " All updates will be lost",
    " \"Rename\" not executed. Copy",
    " Break current action",
    " Disk output file full, redirect output to a NEW file",
    " Do you want to exit this program",
    " All your output will be lost",
    " Do you want to save the selection conditions",
    " Printer is not available, redirect output to a disk file",
    " Will you save correlation matrix",
};

PromptTables g_tables{kMessages, kQuestions};

// The saved last rows, 80 cells each.  A message can be interrupted by
// another (the interrupt question while it waits for its key), so the saves
// nest; beyond the deepest level the innermost is overwritten.
constexpr int BOTTOM_ROW_LEVELS = 4;
// Two bytes for each cell of the row, one row for each nesting level.
std::array<std::array<uint8_t, SCREEN_COLUMNS * 2>, BOTTOM_ROW_LEVELS> g_bottom_rows{};
int g_bottom_depth = 0;

int last_row() {
  return get_row_from_bottom(0);
}

int trimmed(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return static_cast<int>(n);
}

uint8_t fold_upper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

}  // namespace

const std::span<const std::string_view> DEFAULT_MESSAGES{kMessages};
const std::span<const std::string_view> DEFAULT_QUESTIONS{kQuestions};

void set_prompt_tables(PromptTables tables) {
  // Only the spans are copied, so the caller's arrays must live as long as the tables are in use.
  g_tables = tables;
}

void reset_prompt_state() {
  g_tables = PromptTables{kMessages, kQuestions};
  g_bottom_depth = 0;
}

std::string_view message_text(int n) {
  if (n < 1 || n > static_cast<int>(g_tables.messages.size())) return {};
  return g_tables.messages[static_cast<size_t>(n - 1)];
}

std::string_view question_text(int n) {
  if (n < 1 || n > static_cast<int>(g_tables.questions.size())) return {};
  return g_tables.questions[static_cast<size_t>(n - 1)];
}

void save_bottom_bar() {
  const int row = last_row();
  // Saves one to four take levels 0 to 3; a fifth takes level 3 again and the depth stays at 4.
  const int level = std::min(g_bottom_depth, BOTTOM_ROW_LEVELS - 1);
  console().cells.read_bytes(CellBuffer::offset_of(row, 1), g_bottom_rows[static_cast<size_t>(level)]);
  g_bottom_depth = level + 1;
  set_text_pos(row, 1);
  fill_char_attr(SCREEN_COLUMNS, ' ', message_attr());
}

void restore_bottom_bar() {
  // Without a save of its own it puts back the row saved last, as one buffer would.
  const int level = g_bottom_depth > 0 ? --g_bottom_depth : 0;
  console().cells.write_bytes(CellBuffer::offset_of(last_row(), 1),
                              g_bottom_rows[static_cast<size_t>(level)]);
  // The cells were written directly, so the console is told of the change here.
  console().note_write();
}

void show_numbered_message(int n) {
  std::string_view text = message_text(n);
  show_message_text(static_cast<int>(text.size()), text);
}

void show_message_text(int n, std::string_view text) {
  show_message_with_prompt(n, text, 1);
}

// n is limited to the text's length for writing, and a negative n shows nothing, but the place of
// the prompt follows n as passed.
void show_message_with_prompt(int n, std::string_view text, int key_mode) {
  save_bottom_bar();
  set_attr_message();
  const int row = last_row();
  std::string_view shown = text.substr(0, std::min<size_t>(static_cast<size_t>(std::max(n, 0)), text.size()));
  write_text_at(row, 1, trimmed(shown), shown);
  // With n = 61 this is 63 and the long prompt fits from column 64; with n = 62 it is 64 and the
  // short one is used.
  const int prompt_col = n + 2;
  // Keys typed ahead are dropped, so that they can't dismiss a message nobody has seen yet.
  flush_key_input();
  put_text(std::max(0, 80 - prompt_col), "");
  if (prompt_col < 64)
    write_text_at(row, 64, 17, " Press any key... ");
  else
    write_text_at(row, 76, 5, " ... ");
  set_attr_normal();
  // At column 80 prompt_any_key_at writes no text of its own and just waits.
  prompt_any_key_at(row, 80, key_mode);
  set_attr_normal();
  restore_bottom_bar();
}

int ask_numbered_question(int n) {
  // A number outside the table leaves only "? (Y/N)" on the row.
  std::string text(question_text(n));
  text += "? (Y/N)";
  return ask_yes_no(static_cast<int>(text.size()), text);
}

int ask_yes_no(int n, std::string_view text) {
  return ask_yes_no_line(n, text, 1);
}

int ask_yes_no_line(int n, std::string_view text, int key_mode) {
  save_bottom_bar();
  set_attr_message();
  write_text_at(last_row(), 1, n, text);
  int answer = 0;
  if (key_mode == 1)
    get_yes_no_key(answer);
  else
    get_yes_no_key_direct(answer);
  restore_bottom_bar();
  set_attr_normal();
  return answer;
}

namespace {

// 1 for Y or Enter, 0 for N or Esc; other keys are passed over.  next gives
// the character of the next key, 0 for an extended one.
template <class NextChar>
int read_yes_no(NextChar next) {
  // An answer typed before the question appeared must not count.
  flush_key_input();
  for (;;) {
    const uint8_t c = fold_upper(next());
    if (c == 'Y' || c == 13) return 1;
    if (c == 'N' || c == 27) return 0;
  }
}

}  // namespace

// Without the second read, a scan code of 0x59 would pass for the letter Y.
void get_yes_no_key(int& answer) {
  answer = read_yes_no([] {
    const uint8_t c = read_key_with_macros();
    if (c == 0) read_key_with_macros();  // an extended key: its scan code goes too
    return c;
  });
}

void get_yes_no_key_direct(int& answer) {
  // The low byte holds the character. An extended key such as 0x5000 gives 0 in one read and is
  // passed over, so no second read is needed.
  answer = read_yes_no([] { return static_cast<uint8_t>(read_bios_key() & 0xFF); });
}

// The result runs opposite to the template of the same name: 0 for yes or Enter, 1 for no, and 2
// for Esc, which is kept apart from no.
int read_yes_no() {
  set_attr_hotkey();
  put_text(7, " (y/n) ");
  for (;;) {
    uint8_t c = read_key_with_macros();
    if (c == 0) {
      read_key_with_macros();
      continue;
    }
    if (c == 'Y' || c == 'y' || c == 13) return 0;
    if (c == 'N' || c == 'n') return 1;
    if (c == 27) return 2;
  }
}

// 0 means confirmed; both N and Esc give 1.
int ask_ok(int row) {
  clear_to_bottom(row);
  set_attr_highlight();
  put_text(5, " OK? ");
  const int r = read_yes_no();
  clear_to_bottom(row);
  return r == 0 ? 0 : 1;
}

void beep_times(int n) {
  // Set even when n is 0 or the sound is off, so the next key prompt still calls
  // report_macro_error.
  WarningGiven.on = 1;
  for (int i = 0; i < n; ++i) play_warning_sound();
}

void play_warning_sound() {
  // A setting of 0 or less is silent. 0.5 gives a count of 32760, and from 1.0 up it stays at
  // 65520.
  if (SoundSetting <= 0.0f) return;
  // A terminal has one bell and no pitch: the five tones of the sequence sound
  // as one bell of the sequence's first tone.
  const int count = 2 * static_cast<int>(std::min(32760.0f, 32760.0f * SoundSetting));
  sound_tone(WARNING_TONE_DIVISORS[0], count);
}

void prompt_any_key_at(int row, int col, int key_mode) {
  if (col < 80) {
    // The prompt is cut at column 80: from column 60 only 21 of its 25 characters are written.
    int n = std::min(25, 81 - col);
    write_text_at(row, col, n, "press any key to continue");
  }
  set_attr_normal();
  if (WarningGiven.on == 1) {
    // Cleared first, so one warning is reported at one prompt only.
    WarningGiven.on = 0;
    report_macro_error();
  }
  if (key_mode != 0)
    wait_for_key();
  else
    read_bios_key();
}

void wait_key_at(int row, int col) {
  prompt_any_key_at(row, col, 1);
  // Only the columns the prompt can have taken: the next row stays as it is.
  blank_columns_at(row, col, std::min(25, 81 - col));
}

void wait_key_at_bottom() {
  wait_key_at(last_row(), 1);
}

// The error code and the interrupt guard are reset before the wait, so neither an old error nor an
// open progress box's key handling carries over into it.
void finish_with_key_prompt() {
  DosError.code = 0;
  InterruptGuard.on = 1;
  blank_columns_at(last_row(), 1, 40);
  wait_key_at_bottom();
  // Closed after the key, so that an open box stays in view while the user reads.
  close_progress_box();
  clear_bottom_line();
}

}  // namespace qex
