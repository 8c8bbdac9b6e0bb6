/*
 * Text is drawn by writing character and attribute bytes, two per cell, into the console's cell
 * buffer at the position and in the attribute kept in g_video. Callers set both first; put_char
 * and put_text move the position on, while put_char_repeat and fill_char_attr leave it where it
 * was. The hardware cursor is separate state in the console, so moving one does not move the
 * other. Routines that change cells or the cursor finish by telling the console of the write. The
 * keyboard, clock, disk and beep routines translate DOS-style calls into console or host calls.
 */
#include "frame/video.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>

#include "frame/session.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/headless_console.h"

namespace qex {

namespace {

struct VideoState {
  uint16_t segment = VIDEO_SEGMENT_COLOUR;
  int offset = 0;         // current text position
  uint8_t attr = 0x07;    // current attribute
  int break_flag = 1;     // the DOS break-checking state
  int child_code = 0;
};

VideoState g_video;

CellBuffer& cells() { return console().cells; }
void touched() { console().note_write(); }

// The rows the display can show in its long mode: 50 or 43, or 0 when it has no long mode.
int long_row_count() {
  // Without a backend 25 rows are assumed, which means no long mode. A display of 60 rows gives 50
  // and one of 45 gives 43.
  Console& c = console();
  int avail = c.has_backend() ? c.backend().available_rows() : 25;
  if (avail >= 50) return 50;
  if (avail >= 43) return 43;
  return 0;
}

// Neither moves the text position nor reports the write; the callers do that once their whole
// change is made.
void blank_cells(int offset, int count, uint8_t attr) {
  CellBuffer& buffer = cells();
  for (int i = 0; i < count; ++i) {
    buffer.set_byte(offset + 2 * i, ' ');
    buffer.set_byte(offset + 2 * i + 1, attr);
  }
}

}  // namespace

void reset_video_state() { g_video = VideoState{}; }

uint16_t video_segment() { return g_video.segment; }

int detect_video_segment(int&) {
  // The equipment word's initial video mode: monochrome only when asked for.
  const char* mono = std::getenv("QEX_MONOCHROME");
  // Only a value starting with '1' selects monochrome; an unset variable or other text gives
  // colour.
  int mode = (mono && mono[0] == '1') ? VIDEO_MODE_MONO : 2;
  g_video.segment = mode == VIDEO_MODE_MONO ? VIDEO_SEGMENT_MONO : VIDEO_SEGMENT_COLOUR;
  return mode;
}

void set_text_pos(int row, int col) { g_video.offset = CellBuffer::offset_of(row, col); }
void set_text_pos_xy(int col, int row) { set_text_pos(row, col); }
void get_text_pos_xy(int& col, int& row) {
  // Reverses the byte offset: 162 is cell 81, which is row 2, column 2.
  int cell = g_video.offset / 2;
  row = cell / SCREEN_COLUMNS + 1;
  col = cell % SCREEN_COLUMNS + 1;
}
int text_pos_offset() { return g_video.offset; }

void set_attr_value(uint8_t attr) { g_video.attr = attr; }
void set_attr_plain() { g_video.attr = 0x07; }
void set_attr_inverse() { g_video.attr = 0x70; }
uint8_t get_text_attr() { return g_video.attr; }

void put_char(uint8_t ch) {
  cells().set_byte(g_video.offset, ch);
  cells().set_byte(g_video.offset + 1, g_video.attr);
  g_video.offset += 2;
  touched();
}

void put_text(int n, std::string_view text) {
  for (int i = 0; i < n; ++i) {
    // Text shorter than n is padded with blanks and longer text is cut. With n = 5, "abc" is
    // followed by two blanks and the position moves 10 bytes.
    uint8_t ch = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
    cells().set_byte(g_video.offset, ch);
    cells().set_byte(g_video.offset + 1, g_video.attr);
    g_video.offset += 2;
  }
  if (n > 0) touched();
}

void put_char_repeat(int n, uint8_t ch) {
  // The attribute bytes are skipped, so the cells keep the colours they already have.
  for (int i = 0; i < n; ++i) cells().set_byte(g_video.offset + 2 * i, ch);
  if (n > 0) touched();
}

void fill_char_attr(int n, uint8_t ch, uint8_t attr) {
  CellBuffer& buffer = cells();
  for (int i = 0; i < n; ++i) {
    buffer.set_byte(g_video.offset + 2 * i, ch);
    buffer.set_byte(g_video.offset + 2 * i + 1, attr);
  }
  if (n > 0) touched();
}

void save_and_clear_rect(uint32_t buffer_linear, int col, int row, int width, int height) {
  if (width < 1 || height < 1) return;
  // Rows are packed without gaps, so a 10 by 3 rectangle needs 60 bytes. The restore must be given
  // the same width and height to read them back in place.
  uint8_t* buf = arena().resolve(buffer_linear, static_cast<uint32_t>(width * height * 2));
  for (int r = 0; r < height; ++r) {
    int off = CellBuffer::offset_of(row + r, col);
    // The row has to be copied before it is blanked. When the buffer can't be resolved, the area
    // is still cleared but nothing is saved.
    if (buf) cells().read_bytes(off, std::span<uint8_t>(buf + r * width * 2, static_cast<size_t>(width * 2)));
    blank_cells(off, width, g_video.attr);
  }
  set_text_pos(row, col);
  touched();
}

void restore_rect(uint32_t buffer_linear, int col, int row, int width, int height) {
  if (width < 1 || height < 1) return;
  const uint8_t* buf = arena().resolve(buffer_linear, static_cast<uint32_t>(width * height * 2));
  // With no buffer the cells stay as they are, yet the position still ends at the top-left cell.
  if (buf) {
    for (int r = 0; r < height; ++r)
      cells().write_bytes(CellBuffer::offset_of(row + r, col),
                          std::span<const uint8_t>(buf + r * width * 2, static_cast<size_t>(width * 2)));
  }
  set_text_pos(row, col);
  touched();
}

void scroll_rect_up(int col, int row, int width, int height) {
  if (width < 1 || height < 1) return;
  std::vector<uint8_t> line(static_cast<size_t>(width * 2));
  // Going from the top down, each row is read before the next step overwrites it. The bottom row
  // is then blanked in the current attribute.
  for (int r = 0; r + 1 < height; ++r) {
    cells().read_bytes(CellBuffer::offset_of(row + r + 1, col), line);
    cells().write_bytes(CellBuffer::offset_of(row + r, col), line);
  }
  blank_cells(CellBuffer::offset_of(row + height - 1, col), width, g_video.attr);
  touched();
}

void scroll_rect_down(int col, int row, int width, int height) {
  if (width < 1 || height < 1) return;
  std::vector<uint8_t> line(static_cast<size_t>(width * 2));
  // Runs from the bottom up for the same reason: a downward pass would copy the first row into all
  // the others.
  for (int r = height - 1; r > 0; --r) {
    cells().read_bytes(CellBuffer::offset_of(row + r - 1, col), line);
    cells().write_bytes(CellBuffer::offset_of(row + r, col), line);
  }
  blank_cells(CellBuffer::offset_of(row, col), width, g_video.attr);
  touched();
}

void set_cursor_shape(int start_line, int end_line) {
  console().cursor.start_line = start_line;
  console().cursor.end_line = end_line;
  touched();
}

void get_cursor_info(int& col, int& row, int& start_line, int& end_line) {
  const CursorState& c = console().cursor;
  col = c.col;
  row = c.row;
  start_line = c.start_line;
  end_line = c.end_line;
}

void set_cursor_pos(int col, int row) {
  console().cursor.col = col;
  console().cursor.row = row;
  touched();
}

void set_border_black() {}

int get_ega_last_row() {
  // Zero means the display has no long mode, not that the last row is 0; get_screen_rows turns it
  // into 25.
  if (long_row_count() == 0) return 0;
  return console().rows - 1;
}

int get_screen_rows() {
  int last = get_ega_last_row();
  return last == 0 ? 25 : last + 1;
}

int default_screen_rows() {
  int n = long_row_count();
  return n == 0 ? 25 : n;
}

int toggle_long_screen() {
  int long_rows = long_row_count();
  if (long_rows == 0) return 25;
  Console& c = console();
  // Either long size goes back to 25, whichever one the display would now be given.
  int next = (c.rows == 43 || c.rows == 50) ? 25 : long_rows;
  // A mode set clears the screen.
  blank_cells(0, SCREEN_COLUMNS * MAX_SCREEN_ROWS, 0x07);
  // All possible rows were blanked first, so rows that come into view hold no old text.
  c.rows = next;
  c.cells.mark_all_dirty();
  touched();
  return next;
}

void set_screen_lines(int flag) {
  const int rows = get_screen_rows();
  // Toggles only when the present size differs from the one asked for, so repeating a call at the
  // right size neither clears the screen nor moves the cursor.
  if ((rows <= 25 && flag != 0) || (rows > 25 && flag == 0)) {
    const int now = toggle_long_screen();
    Session.screen_rows = static_cast<uint8_t>(now);
    // The cursor goes one row below the last, for example row 26 on a 25-row screen.
    set_cursor_pos(1, now + 1);
  }
}

void load_rom_font(int) {}

uint16_t read_bios_key() { return console().read_key(); }
int32_t peek_bios_key() { return console().peek_key(); }
uint8_t get_shift_flags() { return console().shift_flags; }

void write_char_through_dos(uint8_t ch) {
  // DOS console output writes at the hardware cursor and moves it.
  Console& c = console();
  // Only the character byte is written; the cell keeps its attribute, and the position in g_video
  // is not used.
  c.cells.set_byte(CellBuffer::offset_of(c.cursor.row, c.cursor.col), ch);
  if (++c.cursor.col > SCREEN_COLUMNS) {
    c.cursor.col = 1;
    ++c.cursor.row;
  }
  touched();
}

uint8_t read_char_through_dos() {
  // Function 08h gives an extended key as 0, then its scan code.
  static int pending = -1;
  // The second half of an extended key is delivered before the keyboard is read again. F1, read as
  // 0x3B00, returns 0 first and 0x3B on the next call.
  if (pending >= 0) {
    uint8_t s = static_cast<uint8_t>(pending);
    pending = -1;
    return s;
  }
  uint16_t w = console().read_key();
  uint8_t ch = static_cast<uint8_t>(w & 0xFF);
  if (ch == 0) pending = w >> 8;
  return ch;
}

int get_dos_break_flag() { return g_video.break_flag; }
void set_dos_break_flag(int state) { g_video.break_flag = state ? 1 : 0; }

void get_dos_date(int& weekday, int& year, int& month, int& day) {
  DosDateTime t = console().backend().wall_clock();
  weekday = t.weekday;
  year = t.year;
  month = t.month;
  day = t.day;
}

void get_dos_time(int& hour, int& minute, int& second, int& hundredths) {
  DosDateTime t = console().backend().wall_clock();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
  hundredths = t.hundredths;
}

void get_disk_space(int, int32_t& available_clusters, int32_t& total_clusters, int& bytes_per_sector,
                    int& sectors_per_cluster) {
  // The current directory's file system, in clusters of 4096 bytes, capped
  // to what the 16-bit cluster counts of DOS could carry.
  struct statvfs s {};
  // 8 sectors of 512 bytes make the 4096-byte cluster used below. Both are set before the query,
  // so a failed call still returns a valid geometry with zero counts.
  bytes_per_sector = 512;
  sectors_per_cluster = 8;
  if (::statvfs(".", &s) != 0) {
    available_clusters = total_clusters = 0;
    return;
  }
  auto clusters = [&](unsigned long long blocks) {
    // Block counts are in units of f_frsize: 1000 blocks of 1024 bytes become 250 clusters.
    unsigned long long bytes = blocks * s.f_frsize;
    return static_cast<int32_t>(std::min<unsigned long long>(bytes / 4096, 0xFFFF));
  };
  // f_bavail counts the blocks open to ordinary users, leaving out those the file system reserves.
  available_clusters = clusters(s.f_bavail);
  total_clusters = clusters(s.f_blocks);
}

void exit_to_dos(int code) { end_process(code); }

int get_child_return_code() { return g_video.child_code; }
void set_child_return_code(int code) { g_video.child_code = code; }

// Pitch and length are ignored; each call is one beep, or silence without a backend.
void sound_tone(int, int) {
  Console& c = console();
  if (c.has_backend()) c.backend().beep();
}

void short_delay() {}

// DOS asked the user "Retry or Fail" on a disk or device error; here the
// failure comes straight back from the call and its caller reports it.
void install_critical_handler() {}

}  // namespace qex
