#pragma once
// Start-up, the settings file "conf_qex" that carries the session from one
// module program to the next, and the exit protocol.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int SETTINGS_LINE_LENGTH = 81;
inline constexpr std::string_view SETTINGS_FILE_NAME = "conf_qex";

// 0 when settings lines 1 to 6 were read, 1 when defaults were taken.
int init_program();
[[noreturn]] void exit_program(int16_t code);
[[noreturn]] void fatal_system_error(int16_t number);
void shut_down_program();
int read_settings_line();
void write_settings_file();
int write_settings_line();
int write_unit_position_line(int unit, std::string_view name);
int reopen_unit_at_position(int unit);
void validate_settings_file_name(FixedText<40>& name, int16_t& state);
void set_expected_input_kind();
int write_text_record(std::string_view text);
// The unit that write_block_to_unit writes to.
struct BlockUnitRecord {
  int16_t unit = 1;
};
extern BlockUnitRecord BlockUnit;
int write_block_to_unit(std::span<const uint8_t> buffer);

// Every record of the frame and services back to its start value, as a new
// process has it (tests start each case from here).
void reset_program_state();

}  // namespace qex
