#pragma once
// Short dialogue on the last screen row: numbered messages with a
// press-any-key prompt, yes/no questions, and the warning sound.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace qex {

// The program's numbered texts (1-based).  Each program has tables of its own
// size; messages 1 to 25 are the same in all of them.
struct PromptTables {
  std::span<const std::string_view> messages;
  std::span<const std::string_view> questions;
};
void set_prompt_tables(PromptTables tables);
// The tables of the cluster program (33 messages, 11 questions), in force until
// a program sets its own.
extern const std::span<const std::string_view> DEFAULT_MESSAGES;
extern const std::span<const std::string_view> DEFAULT_QUESTIONS;
// A number outside the tables gives an empty text.
std::string_view message_text(int n);
std::string_view question_text(int n);

// Message 9: what a choice that this version does not have yet shows.
inline constexpr int MESSAGE_NOT_AVAILABLE = 9;
inline constexpr size_t SHARED_MESSAGE_COUNT = 25;
inline constexpr std::array<std::string_view, SHARED_MESSAGE_COUNT> SHARED_MESSAGES = {
    " Invalid file name ",
    " File not found on specified disk ",
    " This file is not a standard QEX data file",
    " Empty file ",
    " Internal read error ",
    " Internal write error ",
    " First select a data file  ",
    " Out of DOS work space ",
    " This option not available now ",
    " NOT Executed ",
    " Internal QEX error ",
    " Set printer (or disk file) ",
    " Unable to open work file ",
    " No file to save ",
    " Do not overwrite ",
    " You will see the end of current output, press <ESC> to cont. ",
    " File for print cannot be opened ",
    " File HELP.INF was not found ",
    " Insufficient space for next window ",
    " No program selected ",
    " File operation error",
    " Disk full",
    " Insufficient disk space for next file.  Check disk space. ",
    " NO CASES in this subset ",
    " 25",
};

// A program's message table: the shared messages followed by its own, from 26 on.
template <size_t N>
constexpr std::array<std::string_view, SHARED_MESSAGE_COUNT + N> with_shared_messages(
    const std::array<std::string_view, N>& own) {
  std::array<std::string_view, SHARED_MESSAGE_COUNT + N> table{};
  for (size_t i = 0; i < SHARED_MESSAGE_COUNT; ++i) table[i] = SHARED_MESSAGES[i];
  for (size_t i = 0; i < N; ++i) table[SHARED_MESSAGE_COUNT + i] = own[i];
  return table;
}

void show_numbered_message(int n);
void show_message_text(int n, std::string_view text);
void show_message_with_prompt(int n, std::string_view text, int key_mode);
int ask_numbered_question(int n);
int ask_yes_no(int n, std::string_view text);
int ask_yes_no_line(int n, std::string_view text, int key_mode);
void get_yes_no_key(int& answer);
void get_yes_no_key_direct(int& answer);
int read_yes_no();
int ask_ok(int row);
void beep_times(int n);
void play_warning_sound();
void prompt_any_key_at(int row, int col, int key_mode);
void wait_key_at(int row, int col);
void wait_key_at_bottom();
void save_bottom_bar();
void restore_bottom_bar();
void finish_with_key_prompt();
// The cluster program's tables and no saved bottom row, as at start-up.
void reset_prompt_state();

inline constexpr int WARNING_TONE_COUNT = 5;
inline constexpr int WARNING_TONE_DIVISORS[WARNING_TONE_COUNT] = {1720, 880, 440, 220, 1720};
inline constexpr int WARNING_TONE_LENGTH = 32760;

}  // namespace qex
