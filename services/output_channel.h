#pragma once
// Where reports go (off, a disk file on unit 6, the printer on unit 7), the
// print line they are built in, and the printed page's layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

struct PrintLayoutRecord {
  int16_t page_width = 79;
  int16_t lines_on_page = 1;
  int16_t page_number = 1;
  int16_t page_break = 3085;  // the character pair CR FF as one 16-bit number
  int16_t print_charset = 2;  // 1 ASCII with translation, 2 IBM
  int16_t page_length = 60;
  int16_t output_unit = 0;

  // The column layout of a printed result table, set by the results viewer.
  uint8_t column_label_flag = 0;  // 1: the columns are cases (case label and number head them)
  uint8_t row_label_flag = 0;     // 1: the rows are points ("POINT" and the point number)
  int16_t left_border = 0;        // the rule between the row labels and the first column
  int16_t title_column = 0;       // where the title lines start in the title box
  int16_t first_text_column = 0;  // the column before the first cell text
  int16_t cell_width = 0;         // columns per table column, its rule included
  int16_t row_name_length = 0;
  int16_t number_width = 0;  // characters of a cell text
  int16_t column_name_length = 0;
  // The column of the right rule of a printed table, list or title box.
  int16_t right_border_column = 79;
  // Its first 5 characters label point rows, its last 8 (the case label) head case columns.
  FixedText<16> row_label_text{"POINT       CASE"};
};
extern PrintLayoutRecord PrintLayout;

inline constexpr int16_t PAGE_BREAK_CR_LF = 2573;
inline constexpr int16_t PAGE_BREAK_CR_FF = 3085;
inline constexpr int16_t PRINT_CHARSET_ASCII = 1;
inline constexpr int16_t PRINT_CHARSET_IBM = 2;
// The widest printed line: the 127 columns of the print line and the 93 of
// its second text area behind it.
inline constexpr int MAX_PAGE_WIDTH = 220;
// Lines counted on a page that holds only its heading.
inline constexpr int16_t LINES_AFTER_HEADING = 4;

struct OutputChannelRecord {
  FixedText<40> file_name;
};
extern OutputChannelRecord OutputChannel;

struct OutputStopRecord {
  uint8_t on = 0;
};
extern OutputStopRecord OutputStop;

// Byte 0: 1 for the IBM character set; then 20 frame characters numbered 1..20.
struct PrintFrameCharsRecord {
  std::array<uint8_t, 21> bytes{};
};
extern PrintFrameCharsRecord PrintFrameChars;

// The frame-character numbers of PrintFrameChars.
inline constexpr int PRINT_FRAME_TOP_LEFT = 1;
inline constexpr int PRINT_FRAME_LEFT_TEE = 2;
inline constexpr int PRINT_FRAME_BOTTOM_LEFT = 3;
inline constexpr int PRINT_FRAME_TOP_RIGHT = 4;
inline constexpr int PRINT_FRAME_RIGHT_TEE = 5;
inline constexpr int PRINT_FRAME_BOTTOM_RIGHT = 6;
inline constexpr int PRINT_FRAME_TOP_TEE = 7;
inline constexpr int PRINT_FRAME_BOTTOM_TEE = 8;
inline constexpr int PRINT_FRAME_CROSS = 9;
inline constexpr int PRINT_FRAME_VERTICAL = 10;
inline constexpr int PRINT_FRAME_HORIZONTAL = 11;
inline constexpr int PRINT_FRAME_DOUBLE_HORIZONTAL = 12;
inline constexpr int PRINT_FRAME_BLOCK = 13;
inline constexpr int PRINT_FRAME_SHADE = 15;

// The ASCII stand-in of each character 128..255 for printers without the IBM set.
extern const std::array<uint8_t, 128> PrinterCharMap;

// Dialogs of other parts of the frame that the channel opens, installed by
// their owners (and by tests).  Without the file dialog the channel asks for
// the output file's name on the last screen row; without the function-key
// menu or the progress box nothing is opened or closed.
struct OutputDialogsRecord {
  // The new-file dialog: name and job header of the output file; 0 ready, 1 abandoned.
  int (*ask_output_file)(FixedText<40>& name, FixedText<80>& header) = nullptr;
  void (*run_function_key_menu)() = nullptr;
  void (*close_progress_box)() = nullptr;
};
extern OutputDialogsRecord OutputDialogs;

// The print line (columns 1-based; report code writes inside 1..127).
void put_print_text(int column, int length, std::string_view text);
void fill_print_columns(int column, int n, uint8_t ch);
void append_print_text(std::string_view text, int length);
void put_trimmed_text(int16_t& column, int length, std::string_view text);
void append_trimmed_text(std::string_view text, int length);
void clear_print_line();
int print_line();
void skip_print_lines(int n);
void write_line_end();
// 1 when the output failed, else 0.
int send_print_line();
void output_page_break();
// The heading line of a new page (page heading, date, time, "PAGE" and the
// page number) in the page width, then a line end and a clear line.
void send_page_heading_line();
// Two 8-character texts: "MM-DD-YY" and "HH:MM:SS" from the DOS clock; either
// is left alone when the page-heading options leave it out.
void make_date_time_text(std::span<uint8_t> date, std::span<uint8_t> time);
void print_count_line(int32_t case_count, int16_t variable_count);

// The channel.
void open_output_channel();
// Sends the first FileUnits.byte_count bytes of the block; 1 only when a disk
// write failed for good.
int send_to_output(std::span<const uint8_t> block);
// Output off and the unit closed.
void close_output_unit(int unit);
// The same for both output units.
void close_output_unit();
// After a failed write on an output unit: 0 when the output was redirected and
// the write may be repeated on PrintLayout's output unit, 1 when the output is off.
int recover_output_error(int unit);
int recover_output_error();
// 1 when an output destination is set (after asking for one when none is).
int ensure_output_device();
void select_print_charset();

// Printer primitives.
bool is_printer_ready(uint8_t status);
uint8_t read_printer_status(int printer);
// Sends the characters one by one; sent counts those the printer took.  1 at
// the first not-ready status, else 0.
int send_printer_chars(int printer, std::span<const uint8_t> text, size_t& sent);

void reset_output_channel();

}  // namespace qex
