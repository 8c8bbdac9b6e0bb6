/*
 * Builds print lines by column in the shared LineBuffer, divides them into pages and sends them to
 * the printer or a disk file. Session.output_mode steers it all: 1 is no output, 2 the file, 3 the
 * printer, and open_output_channel opens what the mode asks for. A finished line goes through
 * print_line and send_print_line, then skip_print_lines ends it or starts a new page. The bytes
 * leave through send_to_output, which needs FileUnits.byte_count set before each call. When the
 * user breaks off or gives up, the mode goes back to 1 and later output is quietly dropped.
 */
#include "services/output_channel.h"

#include <algorithm>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "platform/dos_files.h"
#include "platform/printer_sink.h"
#include "services/file_names.h"
#include "services/file_units.h"
#include "services/line_buffer.h"
#include "services/number_format.h"

namespace qex {

PrintLayoutRecord PrintLayout;
OutputChannelRecord OutputChannel;
OutputStopRecord OutputStop;
PrintFrameCharsRecord PrintFrameChars;
// The hooks are optional; each is tested before it is called.
OutputDialogsRecord OutputDialogs;

// Line-drawing characters print as + - |, letters as their plain forms.
const std::array<uint8_t, 128> PrinterCharMap = [] {
  // Row r, place c stands for code 128 + 16r + c, so each row needs exactly 16 characters. Code
  // 196, a horizontal line, is index 68: row 4, place 4, a minus.
  static constexpr std::string_view rows[8] = {
      "CueaaaaceeeiiiAA", "EaAooouuuOUCLYPf", "aiounNao?--24!<>", "OOO|++++++|+++++",
      "++++-++++++++-++", "+++++++++++OOOOO", "abGpSsmgPPOdiPEO", "=+><II/=...Rn2o ",
  };
  std::array<uint8_t, 128> map{};
  for (size_t r = 0; r < 8; ++r)
    for (size_t c = 0; c < 16; ++c) map[r * 16 + c] = static_cast<uint8_t>(rows[r][c]);
  return map;
}();

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr std::string_view PRINTER_DEVICE = "prn";
constexpr std::string_view OUTPUT_FILE_PROMPT = " Enter name of output for PRINTER";

// The first page break of a program run on a fresh output starts no new sheet.
bool g_page_broken = false;

int output_mode() {
  return Session.output_mode;
}

// Clamped so that a width of 0 or one beyond the buffer cannot lead outside the print line.
int page_width() {
  return std::clamp<int>(PrintLayout.page_width, 1, MAX_PAGE_WIDTH);
}

// Column n of the wide print line: 1..127, then the second area as 128..220.
uint8_t* line_at(int n) {
  return LineBuffer.bytes.data() + n + LINE_COLUMN_OFFSET;
}

bool in_line(int n) {
  return n >= 1 && n <= MAX_PAGE_WIDTH;
}

// Columns outside the line are dropped silently, so text running over either edge is cut and
// callers need no check.
void put_line_char(int n, uint8_t c) {
  if (in_line(n)) *line_at(n) = c;
}

bool is_blank_or_nul(char c) {
  return c == ' ' || c == '\0';
}

// Sends columns 1..n of the print line as they stand.
int send_line_columns(int n) {
  FileUnits.byte_count = n;
  return send_to_output(std::span<const uint8_t>(line_at(1), static_cast<size_t>(n)));
}

// Keeps the last two digits, so 1987 gives 87; the second remainder brings a negative value into
// 0..99.
void put_two_digits(std::span<uint8_t> text, size_t at, int value) {
  value = ((value % 100) + 100) % 100;
  text[at] = static_cast<uint8_t>('0' + value / 10);
  text[at + 1] = static_cast<uint8_t>('0' + value % 10);
}

// The page number right-aligned in three columns.
void put_page_number(int column, int number) {
  std::string digits = std::to_string(number);
  if (digits.size() > 3) digits = digits.substr(digits.size() - 3);
  fill_print_columns(column, 3, ' ');
  put_print_text(column + 3 - static_cast<int>(digits.size()), static_cast<int>(digits.size()), digits);
}

// Until the data file dialogs provide theirs: the output file's name asked on
// the last screen row, with the question before an existing file is replaced.
int ask_output_file_name(FixedText<40>& name, FixedText<80>&) {
  const int row = Session.screen_rows > 0 ? Session.screen_rows : 25;
  constexpr int FIELD_COLUMN = 36;
  constexpr int FIELD_WIDTH = 40;
  for (;;) {
    std::string text;
    int result = -1;
    save_bottom_bar();
    while (result < 0) {
      set_attr_message();
      write_text_at(row, 1, static_cast<int>(OUTPUT_FILE_PROMPT.size()), OUTPUT_FILE_PROMPT);
      set_attr_normal();
      std::string shown = text;
      shown.resize(FIELD_WIDTH, ' ');
      write_text_at(row, FIELD_COLUMN, FIELD_WIDTH, shown);
      set_cursor_pos(FIELD_COLUMN + std::min<int>(static_cast<int>(text.size()), FIELD_WIDTH - 1), row);
      const uint8_t c = read_key_with_macros();
      // A zero byte announces an extended key; its second code is read and dropped so that it is
      // not taken for typed text.
      if (c == 0) {
        read_key_with_macros();
      } else if (c == 27) {
        result = 1;
      } else if (c == 13) {
        // Enter on an empty field is ignored, so Esc is the way out without a name.
        if (!text.empty()) result = 0;
      } else if (c == 8) {
        if (!text.empty()) text.pop_back();
      } else if (c >= 32 && static_cast<int>(text.size()) < FIELD_WIDTH) {
        text += static_cast<char>(c);
      }
    }
    set_cursor_pos(1, row + 1);
    restore_bottom_bar();
    if (result == 1) return 1;
    std::array<char, FIELD_WIDTH> field{};
    std::fill(field.begin(), field.end(), ' ');
    std::copy(text.begin(), text.end(), field.begin());
    int length = 0, dot = 0;
    if (validate_file_name(field, length, dot) != 0) {
      beep_times(1);
      show_numbered_message(1);
      continue;
    }
    name.assign(std::string_view(field.data(), field.size()));
    if (dos_file_exists(name.view()) && ask_yes_no(18, " OVERWRITE? (Y/N) ") != 1) continue;
    return 0;
  }
}

int ask_output_file(FixedText<40>& name, FixedText<80>& header) {
  if (OutputDialogs.ask_output_file) return OutputDialogs.ask_output_file(name, header);
  return ask_output_file_name(name, header);
}

void open_printer_channel() {
  PrintLayout.output_unit = UNIT_PRINTER;
  // A printer already open goes on as it is, with its line count kept.
  if (FileUnits.handle(UNIT_PRINTER) > 0) return;
  close_unit(UNIT_OUTPUT_FILE);
  for (;;) {
    static constexpr std::string_view question = " Is printer ok?";
    // The job header was not touched here: it stays as it is when the user
    // gives up the printer.
    if (ask_yes_no(static_cast<int>(question.size()), question) != 1) {
      // Refusing switches output off, which callers recognise by the mode, as nothing is returned.
      Session.output_mode = 1;
      return;
    }
    // Cleared first so that an error left from earlier is not taken for a failure of this opening.
    DosError.code = 0;
    open_unit_file(UNIT_PRINTER, PRINTER_DEVICE);
    if (DosError.code == 0 && FileUnits.handle(UNIT_PRINTER) > 0) {
      OutputStop.on = 0;
      PrintLayout.lines_on_page = 1;
      return;
    }
    DosError.code = 0;
  }
}

void open_disk_channel() {
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  if (FileUnits.handle(UNIT_OUTPUT_FILE) > 0) return;
  close_unit(UNIT_PRINTER);
  FixedText<80>& job = Session.job_header_line();
  auto area = LineBuffer.second_area();
  // A blank job header is filled from the second area before the copy is saved, so Esc brings back
  // the filled header, not the blank one.
  if (job.blank()) job.assign(std::string_view(reinterpret_cast<const char*>(area.data()), 79));
  // The copy the dialog's Esc restores; kept here too, since the second area
  // is also the tail of the print line and anything may clear it.
  const FixedText<80> saved = job;
  std::fill(area.begin(), area.end(), ' ');
  std::copy_n(job.chars.begin(), 79, area.begin());
  for (;;) {
    // Set anew on each round, so a name that could not be created is not offered again.
    FixedText<40> name("noname");
    if (ask_output_file(name, job) != 0) {
      Session.output_mode = 1;
      job = saved;
      return;
    }
    DosError.code = 0;
    create_unit_file(UNIT_OUTPUT_FILE, name.view());
    if (DosError.code == 0 && FileUnits.handle(UNIT_OUTPUT_FILE) > 0) {
      OutputChannel.file_name = name;
      OutputStop.on = 0;
      PrintLayout.lines_on_page = 1;
      return;
    }
    DosError.code = 0;
    beep_times(1);
    show_numbered_message(1);
  }
}

int ask_question(std::string_view text) {
  return ask_yes_no(static_cast<int>(text.size()), text);
}

}  // namespace

void reset_output_channel() {
  PrintLayout = PrintLayoutRecord{};
  OutputChannel = OutputChannelRecord{};
  OutputStop = OutputStopRecord{};
  PrintFrameChars = PrintFrameCharsRecord{};
  OutputDialogs = OutputDialogsRecord{};
  // The next page break counts again as the first of a run.
  g_page_broken = false;
  reset_printer_sinks();
}

// ---- The print line ----

void put_print_text(int column, int length, std::string_view text) {
  length = std::min<int>(length, static_cast<int>(text.size()));
  for (int i = 0; i < length; ++i)
    put_line_char(column + i, static_cast<uint8_t>(text[static_cast<size_t>(i)]));
}

void fill_print_columns(int column, int n, uint8_t ch) {
  for (int i = 0; i < n; ++i) put_line_char(column + i, ch);
}

// The column advances by the length asked for, even if the text is shorter, so following columns
// keep their places.
void append_print_text(std::string_view text, int length) {
  put_print_text(FieldFormat.column, length, text);
  FieldFormat.column = static_cast<int16_t>(FieldFormat.column + length);
}

// Leading blanks are dropped; trailing ones are written but not counted, so the next text
// overwrites them. With "  ab  " at column 10, columns 10..13 are written and the column becomes
// 12.
void put_trimmed_text(int16_t& column, int length, std::string_view text) {
  text = text.substr(0, std::min<size_t>(static_cast<size_t>(std::max(length, 0)), text.size()));
  while (!text.empty() && is_blank_or_nul(text.front())) text.remove_prefix(1);
  put_print_text(column, static_cast<int>(text.size()), text);
  while (!text.empty() && is_blank_or_nul(text.back())) text.remove_suffix(1);
  column = static_cast<int16_t>(column + static_cast<int>(text.size()));
}

void append_trimmed_text(std::string_view text, int length) {
  put_trimmed_text(FieldFormat.column, length, text);
}

// Clears the whole line, not just the page width, so nothing is left over if the width grows.
void clear_print_line() {
  std::fill(line_at(1), line_at(MAX_PAGE_WIDTH) + 1, ' ');
}

int print_line() {
  const int result = send_print_line();
  // A line that filled the page has normally caused the break in skip_print_lines already, which
  // resets the count; this catches a count still above the page length.
  if (PrintLayout.lines_on_page > PrintLayout.page_length) output_page_break();
  return result;
}

// Reaching the page length starts a new page instead of writing the line ends; skipped lines are
// not carried over. With length 60, skipping 2 from 58 breaks the page.
void skip_print_lines(int n) {
  PrintLayout.lines_on_page = static_cast<int16_t>(PrintLayout.lines_on_page + n);
  if (PrintLayout.lines_on_page >= PrintLayout.page_length) {
    output_page_break();
    return;
  }
  for (int i = 0; i < n; ++i) write_line_end();
}

void write_line_end() {
  if (output_mode() <= 1) return;
  static constexpr uint8_t crlf[] = {CR, LF};
  FileUnits.byte_count = 2;
  send_to_output(crlf);
}

// Returns 1 when sending failed and 0 otherwise. With output off or stopped the line is neither
// sent, counted nor cleared.
int send_print_line() {
  if (output_mode() == 1 || OutputStop.on) return 0;
  const int width = page_width();
  int length = width;
  while (length > 0 && *line_at(length) == ' ') --length;
  // A line blank up to the page width goes out in the full width.
  if (length == 0) length = width;
  const bool ascii = PrintLayout.print_charset == PRINT_CHARSET_ASCII;
  // The characters are converted in the buffer itself, so after a failed send the line stays there
  // in its converted form.
  for (int n = 1; n <= length; ++n) {
    uint8_t& c = *line_at(n);
    if (c == 0)
      c = ' ';
    else if (ascii && c >= 128)
      c = PrinterCharMap[c - 128];
  }
  if (send_line_columns(length) != 0) return 1;
  // The text went out without a line end; this supplies it, or the page break does.
  skip_print_lines(1);
  clear_print_line();
  return 0;
}

// Writes month-day-year and hour:minute:second. Option bits 1 and 2 suppress the date and the
// time; a suppressed part, or a text shorter than 8, is left untouched.
void make_date_time_text(std::span<uint8_t> date, std::span<uint8_t> time) {
  if (!(Session.page_heading_options & 1) && date.size() >= 8) {
    int weekday = 0, year = 0, month = 0, day = 0;
    get_dos_date(weekday, year, month, day);
    put_two_digits(date, 0, month);
    date[2] = '-';
    put_two_digits(date, 3, day);
    date[5] = '-';
    put_two_digits(date, 6, year);
  }
  if (!(Session.page_heading_options & 2) && time.size() >= 8) {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    get_dos_time(hour, minute, second, hundredths);
    put_two_digits(time, 0, hour);
    time[2] = ':';
    put_two_digits(time, 3, minute);
    time[5] = ':';
    put_two_digits(time, 6, second);
  }
}

// The heading takes columns 1..50, the date 51..58 and the time 61..68; the page number is placed
// from the right edge. At width 80, PAGE stands in 73..76 and the number in 78..80. The line must
// be blank on entry, since unused places are not filled.
void send_page_heading_line() {
  const int width = page_width();
  const int heading_length = std::clamp<int>(Session.page_heading_length, 0, 50);
  put_print_text(1, heading_length, Session.page_heading.view());
  make_date_time_text(std::span<uint8_t>(line_at(51), 8), std::span<uint8_t>(line_at(61), 8));
  put_print_text(width - 7, 4, "PAGE");
  put_page_number(width - 2, PrintLayout.page_number);
  send_line_columns(width);
  write_line_end();
  clear_print_line();
}

void output_page_break() {
  // A page with nothing below its heading is not broken again, so repeated calls give no empty
  // pages.
  if (PrintLayout.lines_on_page == LINES_AFTER_HEADING || output_mode() == 1) return;
  // The two break characters are packed in one word, low byte first.
  uint8_t pair[2] = {static_cast<uint8_t>(PrintLayout.page_break & 0xFF),
                     static_cast<uint8_t>((PrintLayout.page_break >> 8) & 0xFF)};
  if (!g_page_broken && PrintLayout.page_number == 1 && Session.report_style > 1) {
    pair[0] = CR;
    pair[1] = LF;
  }
  g_page_broken = true;
  FileUnits.byte_count = 2;
  // On failure the page number and line count stay as they were, so the break is still due at the
  // next line.
  if (send_to_output(pair) != 0) return;
  write_line_end();
  clear_print_line();

  const int width = page_width();
  if (Session.report_style > 1) {
    send_page_heading_line();

    // Option bit 4 centres the 79-column job header: at width 132 it starts at 53 / 2 + 1 = 27.
    const int column = (Session.page_heading_options & 4) ? (width - 79) / 2 + 1 : 1;
    put_print_text(column, 79, Session.job_header_line().view());
    send_line_columns(width);
    write_line_end();
    clear_print_line();
    write_line_end();
  } else {
    // The other branch also writes three line ends, so LINES_AFTER_HEADING fits both report
    // styles.
    for (int i = 0; i < 3; ++i) write_line_end();
  }
  // Page 999 is followed by 1, which keeps the number within its three columns.
  PrintLayout.page_number = static_cast<int16_t>(PrintLayout.page_number % 999 + 1);
  PrintLayout.lines_on_page = LINES_AFTER_HEADING;
}

// The pieces join up because the texts and the numbers advance the same FieldFormat.column, which
// the caller sets to the start of the line.
void print_count_line(int32_t case_count, int16_t variable_count) {
  static constexpr uint8_t LEFT_IN_LINE = FMT_LINE | FMT_LEFT;
  append_print_text("[ ", 2);
  emit_long_field(case_count, 7, FieldFormat.length_out, FieldFormat.column, LEFT_IN_LINE);
  append_print_text(" cases with ", 12);
  emit_long_field(variable_count, 3, FieldFormat.length_out, FieldFormat.column, LEFT_IN_LINE);
  append_print_text(" variables ]", 12);
  print_line();
}

// ---- The channel ----

void open_output_channel() {
  select_print_charset();
  if (output_mode() == 3)
    open_printer_channel();
  else if (output_mode() == 2)
    open_disk_channel();
}

// Returns 0 also when output is off, when the user breaks, and when the printer is given up;
// callers that must know look at the mode.
int send_to_output(std::span<const uint8_t> block) {
  const int mode = output_mode();
  if (mode == 1) return 0;
  // The sign of the count does not matter. A count left from an earlier send would cut this block,
  // hence the need to set it each time.
  const int32_t wanted = std::max<int32_t>(FileUnits.byte_count, -FileUnits.byte_count);
  block = block.first(std::min<size_t>(block.size(), static_cast<size_t>(std::max(wanted, 0))));
  if (check_user_break()) {
    Session.output_mode = 1;
    return 0;
  }
  if (mode == 2) {
    if (PrintLayout.output_unit == UNIT_OUTPUT_FILE && FileUnits.handle(UNIT_OUTPUT_FILE) > 0)
      return write_unit_checked(UNIT_OUTPUT_FILE, block);
    fatal_system_error(1);
  }
  if (mode != 3) fatal_system_error(1);

  const int printer = SystemOptions.printer_number;
  size_t done = 0;
  for (;;) {
    if (is_printer_ready(read_printer_status(printer))) {
      size_t sent = 0;
      if (send_printer_chars(printer, block.subspan(done), sent) == 0) return 0;
      // A printer that stopped goes on, after the question, from the first
      // character it did not take: nothing is printed twice.
      done += sent;
      // Some characters were taken, so the status is read again before the user is bothered; the
      // question comes when the printer is not ready or took nothing.
      if (sent > 0) continue;
    }
    static constexpr std::string_view question = " Printer not ready. Try again? (Y/N)";
    if (ask_question(question) != 1) {
      close_output_unit(UNIT_PRINTER);
      return 0;
    }
  }
}

// The mode is set first, so anything sent during the closing is dropped.
void close_output_unit(int unit) {
  Session.output_mode = 1;
  close_unit(unit);
  if (InterruptGuard.on == 0 && OutputDialogs.close_progress_box) OutputDialogs.close_progress_box();
}

void close_output_unit() {
  close_unit(UNIT_OUTPUT_FILE);
  close_output_unit(UNIT_PRINTER);
}

// Returns 0 when output can go on and 1 when it is off. A failed file may be replaced by another,
// a failed printer by a file; if the user declines, the choice is between ending the program and
// going on without output.
int recover_output_error(int unit) {
  if (output_mode() == 1) return 1;
  int answer = 0;
  if (unit == UNIT_OUTPUT_FILE) {
    close_unit(UNIT_OUTPUT_FILE);
    answer = ask_numbered_question(6);
    if (answer == 1) {
      open_output_channel();
      // The user may also give up in the opening dialog, which sets the mode to 1, so the mode
      // decides.
      return output_mode() > 1 ? 0 : 1;
    }
  } else if (unit == UNIT_PRINTER) {
    answer = ask_numbered_question(10);
    if (answer == 1) {
      Session.output_mode = 2;
      open_output_channel();
      return output_mode() > 1 ? 0 : 1;
    }
  }
  if (ask_numbered_question(7) == 1) {
    Session.output_mode = 1;
    exit_program(RETURN_WORD_ABORTED);
  }
  close_output_unit(unit);
  return 1;
}

int recover_output_error() {
  return recover_output_error(PrintLayout.output_unit);
}

// Returns 1 when there is output, the opposite sense of recover_output_error. The mode is tested
// again at the end because the menu may have changed it.
int ensure_output_device() {
  if (output_mode() == 1) {
    beep_times(1);
    show_numbered_message(12);
    if (OutputDialogs.run_function_key_menu) OutputDialogs.run_function_key_menu();
  }
  return output_mode() > 1 ? 1 : 0;
}

// Both tables list the frame characters in the same order, so code drawing a frame uses one index
// for either set. They are stored from index 1; index 0 tells whether the IBM set is in use.
void select_print_charset() {
  static constexpr std::array<uint8_t, 20> ibm = {0xDA, 0xC3, 0xC0, 0xBF, 0xB4, 0xD9, 0xC2, 0xC1, 0xC5, 0xB3,
                                                  0xC4, 0xCD, 0xFE, 0x7F, 0xB2, ' ',  ' ',  ' ',  ' ',  ' '};
  static constexpr std::array<uint8_t, 20> ascii = {'+', '+', '+', '+', '+', '+', '+', '+', '+', '|',
                                                    '-', '=', '*', '+', '#', ' ', ' ', ' ', ' ', ' '};
  const bool ibm_set = PrintLayout.print_charset == PRINT_CHARSET_IBM;
  PrintFrameChars.bytes[0] = ibm_set ? 1 : 0;
  const auto& chars = ibm_set ? ibm : ascii;
  std::copy(chars.begin(), chars.end(), PrintFrameChars.bytes.begin() + 1);
  const int unit = PrintLayout.output_unit;
  // The opening functions test for a handle above 0, so -1 still counts as not open.
  if (!is_bad_unit(unit) && FileUnits.handle(unit) == 0) FileUnits.handle(unit) = -1;
}

// One of the ready bits is enough, but a single trouble bit rules the printer out.
bool is_printer_ready(uint8_t status) {
  constexpr uint8_t ready = PRINTER_SELECTED | PRINTER_ACKNOWLEDGE | PRINTER_NOT_BUSY;
  constexpr uint8_t trouble = PRINTER_TIME_OUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;
  return (status & ready) != 0 && (status & trouble) == 0;
}

uint8_t read_printer_status(int printer) {
  return bios_printer_status(printer);
}

// The character that failed is not counted in sent, so the caller resumes with it.
int send_printer_chars(int printer, std::span<const uint8_t> text, size_t& sent) {
  sent = 0;
  for (uint8_t c : text) {
    if (!is_printer_ready(bios_print_char(printer, c))) return 1;
    ++sent;
  }
  return 0;
}

}  // namespace qex
