#pragma once
// Short dialogue on the last screen row: numbered messages with a
// press-any-key prompt, yes/no questions, and the warning sound.
#include <span>
#include <string_view>

namespace qex {

// The program's numbered texts (1-based; messages 1 to 25 are shared by all programs).
struct PromptTables {
  std::span<const std::string_view> messages;
  std::span<const std::string_view> questions;
};
void set_prompt_tables(PromptTables tables);
// The tables of the cluster program, which the others extend or change.
extern const std::span<const std::string_view> DEFAULT_MESSAGES;
extern const std::span<const std::string_view> DEFAULT_QUESTIONS;
std::string_view message_text(int n);
std::string_view question_text(int n);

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

inline constexpr int WARNING_TONE_COUNT = 5;
inline constexpr int WARNING_TONE_DIVISORS[WARNING_TONE_COUNT] = {1720, 880, 440, 220, 1720};
inline constexpr int WARNING_TONE_LENGTH = 32760;

}  // namespace qex
