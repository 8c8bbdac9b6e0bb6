#pragma once
// The lowest layer of the console: text cells, the hardware cursor, the BIOS
// keyboard, the DOS clock and break flag, the speaker and the screen rows.
// Everything above writes the screen only through these routines.
#include <cstdint>
#include <string_view>

namespace qex {

inline constexpr uint16_t VIDEO_SEGMENT_COLOUR = 0xB800;
inline constexpr uint16_t VIDEO_SEGMENT_MONO = 0xB000;
inline constexpr int VIDEO_MODE_MONO = 3;

// The segment of text video memory chosen at start-up.
uint16_t video_segment();

// Screen writing at the current text position.
int detect_video_segment(int& unused);
void set_text_pos(int row, int col);
void set_text_pos_xy(int col, int row);
void get_text_pos_xy(int& col, int& row);
int text_pos_offset();  // byte offset ((row-1)*80 + col-1)*2
void set_attr_value(uint8_t attr);
void set_attr_plain();
void set_attr_inverse();
uint8_t get_text_attr();
void put_char(uint8_t ch);
void put_text(int n, std::string_view text);
void put_char_repeat(int n, uint8_t ch);
void fill_char_attr(int n, uint8_t ch, uint8_t attr);
void save_and_clear_rect(uint32_t buffer_linear, int col, int row, int width, int height);
void restore_rect(uint32_t buffer_linear, int col, int row, int width, int height);
void scroll_rect_up(int col, int row, int width, int height);
void scroll_rect_down(int col, int row, int width, int height);

// Cursor.
void set_cursor_shape(int start_line, int end_line);
void get_cursor_info(int& col, int& row, int& start_line, int& end_line);
void set_cursor_pos(int col, int row);
void set_border_black();

// Screen rows.
int get_ega_last_row();
int get_screen_rows();
int default_screen_rows();
int toggle_long_screen();
void set_screen_lines(int flag);
void load_rom_font(int subfunction);

// Keyboard.
uint16_t read_bios_key();
int32_t peek_bios_key();
uint8_t get_shift_flags();
void write_char_through_dos(uint8_t ch);
uint8_t read_char_through_dos();

// DOS.
int get_dos_break_flag();
void set_dos_break_flag(int state);
void get_dos_date(int& weekday, int& year, int& month, int& day);
void get_dos_time(int& hour, int& minute, int& second, int& hundredths);
void get_disk_space(int drive, int32_t& available_clusters, int32_t& total_clusters, int& bytes_per_sector,
                    int& sectors_per_cluster);
[[noreturn]] void exit_to_dos(int code);
int get_child_return_code();
void set_child_return_code(int code);

// Bits.
inline uint8_t test_bit(uint8_t byte, int k) { return static_cast<uint8_t>(byte & (1u << k)); }
inline void set_bit(uint8_t& byte, int k) { byte = static_cast<uint8_t>(byte | (1u << k)); }
inline void clear_bit(uint8_t& byte, int k) { byte = static_cast<uint8_t>(byte & ~(1u << k)); }

// Speaker.
void sound_tone(int divisor, int count);
void short_delay();

// Critical errors.
void install_critical_handler();

// Start state of this layer (tests start from it).
void reset_video_state();

}  // namespace qex
