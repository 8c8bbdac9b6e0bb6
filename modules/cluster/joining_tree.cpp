// The tree view of the joining results: the tree rows in a double frame under
// a scale of (Dlink/Dmax)*100, scrolled when they do not fit the screen, and
// printed in a frame of the print character set.
#include "modules/cluster/joining_tree.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_results.h"
#include "modules/cluster/tree_rows.h"
#include "modules/cluster/work_array.h"
#include "services/output_channel.h"
#include "services/report_headings.h"

namespace qex {

namespace {

// Tree rows occupy screen rows 3 to 24, so with a full view the footer falls on row 25. The scroll
// steps and the frame height both rest on this number.
constexpr int VIEW_ROWS = 22;
// Columns 8 to 74 of the screen. The view takes this many bytes from a buffer of TREE_ROW_WIDTH,
// so it must not exceed that width.
constexpr int ROW_TEXT_SHOWN = 67;
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t ARROW_UP = 0x18;
constexpr uint8_t ARROW_DOWN = 0x19;
constexpr uint8_t DOUBLE_HORIZONTAL = 0xCD;
constexpr uint8_t DOUBLE_TOP_LEFT = 0xC9;
constexpr uint8_t DOUBLE_TOP_RIGHT = 0xBB;
constexpr uint8_t DOUBLE_BOTTOM_LEFT = 0xC8;
constexpr uint8_t DOUBLE_BOTTOM_RIGHT = 0xBC;
constexpr uint8_t TREE_DOT = 0xFA;  // ·

// 54 characters, written from column 18 to 71 on the screen, just between the corners at columns
// 17 and 72. A change of length needs new corner columns.
constexpr std::string_view SCALE_TEXT = " 1---10---20---30---40---50---60---70---80---90---100 ";
constexpr std::string_view SCALE_TITLE = "(Dlink/Dmax)*100";

bool variables_joined() {
  return ClusterChoice.objects != OBJECTS_CASES;
}

std::string_view objects_heading() {
  return variables_joined() ? " Variable" : " Case No.";
}

void write_text(int row, int col, std::string_view text) {
  write_text_at(row, col, static_cast<int>(text.size()), text);
}

// A zero or negative n writes an empty text instead of turning into a huge size_t.
void write_repeated(int row, int col, int n, uint8_t ch) {
  write_text(row, col, std::string(static_cast<size_t>(std::max(n, 0)), static_cast<char>(ch)));
}

uint8_t frame_char(int k) {
  return PrintFrameChars.bytes[static_cast<size_t>(k)];
}

// Tree row tree_top + i - 1 goes to screen row i + 2: with tree_top 5, row 5 stands on screen row
// 3. The caller keeps tree_top low enough that the last row asked for exists.
void draw_tree_rows() {
  const JoiningResultsRecord& r = JoiningResults;
  set_attr_bright();
  for (int32_t i = 1; i <= std::min<int32_t>(r.objects, VIEW_ROWS); ++i) {
    std::array<uint8_t, TREE_ROW_WIDTH> row{};
    get_tree_row(r.tree_top + i - 1, row, tree_row_array());
    write_text(i + 2, 8, std::string_view(reinterpret_cast<const char*>(row.data()), ROW_TEXT_SHOWN));
  }
  set_attr_normal();
}

// Each hint text is placed so that it ends at column 74: 26 characters from column 49, 16 from 59,
// 42 from 33 and 33 from 42. A changed text needs its column moved to match.
void draw_tree_footer(int footer_row) {
  const int32_t n = JoiningResults.objects;
  const bool output = Session.output_mode > 1;
  set_attr_highlight();
  if (n <= VIEW_ROWS) {
    if (output)
      write_text(footer_row, 49, " <esc>-previous;  p-print ");
    else
      write_text(footer_row, 59, " <esc>-previous ");
    set_attr_normal();
    return;
  }
  static constexpr std::array<std::string_view, 6> keys = {"Home", "PgUp", " |  ", " |  ", "PgDn", "End "};
  for (size_t k = 0; k < keys.size(); ++k) write_text(8 + static_cast<int>(k), 1, keys[k]);
  // The arrows replace the bars that the loop has just written in its third and fourth labels, so
  // they must come after it.
  write_char_at(10, 2, ARROW_UP);
  write_char_at(11, 2, ARROW_DOWN);
  const int col = output ? 33 : 42;
  write_text(footer_row, col,
             output ? " <esc>-prev.;  | | PgDn PgUp H E; p-print " : " <esc>-prev.;  | | PgDn PgUp H E ");
  // Offsets 15 and 17 are the places of the two bars in both hint texts, which begin alike.
  write_char_at(footer_row, col + 15, ARROW_UP);
  write_char_at(footer_row, col + 17, ARROW_DOWN);
  set_attr_normal();
}

// The top row after a scroll key; other keys leave it.
int16_t scrolled_top(int16_t top, int scan, int32_t n) {
  // The highest top row that still fills the view: with 30 objects it is 9, showing rows 9 to 30.
  // For fewer than 22 objects it would drop below 1, so the caller handles scroll keys for long
  // trees only.
  const int32_t last = n - (VIEW_ROWS - 1);
  int32_t t = top;
  switch (scan) {
    case SCAN_HOME:
      t = 1;
      break;
    case SCAN_END:
      t = std::max<int32_t>(1, last);
      break;
    case SCAN_DOWN:
      t = std::min<int32_t>(t + 1, last);
      break;
    case SCAN_UP:
      t = std::max<int32_t>(t - 1, 1);
      break;
    case SCAN_PGUP:
      // A page moves 21 rows, one less than the view, so one row of the old page stays in sight.
      t = std::max<int32_t>(t - (VIEW_ROWS - 1), 1);
      break;
    case SCAN_PGDN:
      // With 30 objects and top row 1, a page down would give 22 but is held at 9.
      t = std::min<int32_t>(t + (VIEW_ROWS - 1), last);
      break;
    default:
      break;
  }
  return static_cast<int16_t>(t);
}

// kind is one of the PRINT_FRAME_ indexes into frame_lines, which build_print_frame_lines must
// have filled before.
void send_frame_line(int kind) {
  const auto& line = JoiningResults.frame_lines[static_cast<size_t>(kind)];
  put_print_text(1, PRINT_FRAME_LINE_LENGTH,
                 std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
  send_print_line();
}

// The empty framed row with a text from a column.
void send_framed_text(int column, std::string_view text) {
  const auto& line = JoiningResults.frame_lines[PRINT_FRAME_EMPTY];
  put_print_text(1, PRINT_FRAME_LINE_LENGTH,
                 std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
  // The text goes in after the frame line because it has to overwrite the blanks of that line; the
  // other order would lose it.
  put_print_text(column, static_cast<int>(text.size()), text);
  send_print_line();
}

}  // namespace

void build_print_frame_lines() {
  auto make = [](uint8_t left, uint8_t middle, uint8_t right) {
    std::array<uint8_t, PRINT_FRAME_LINE_LENGTH> line{};
    // The fill covers the whole line, so the two ends have to be set after it.
    line.fill(middle);
    line.front() = left;
    line.back() = right;
    return line;
  };
  auto& lines = JoiningResults.frame_lines;
  const uint8_t h = frame_char(PRINT_FRAME_HORIZONTAL);
  lines[PRINT_FRAME_TOP] = make(frame_char(PRINT_FRAME_TOP_LEFT), h, frame_char(PRINT_FRAME_TOP_RIGHT));
  lines[PRINT_FRAME_SEPARATOR] = make(frame_char(PRINT_FRAME_LEFT_TEE), h, frame_char(PRINT_FRAME_RIGHT_TEE));
  lines[PRINT_FRAME_BOTTOM] =
      make(frame_char(PRINT_FRAME_BOTTOM_LEFT), h, frame_char(PRINT_FRAME_BOTTOM_RIGHT));
  lines[PRINT_FRAME_EMPTY] = make(frame_char(PRINT_FRAME_VERTICAL), ' ', frame_char(PRINT_FRAME_VERTICAL));
}

// The tree names tell which way the arms point, the frame names where the piece sits in a frame: a
// corner with arms down and left is the top right corner.
uint8_t translate_tree_char(uint8_t ch) {
  switch (ch) {
    case TREE_HORIZONTAL:
      return frame_char(PRINT_FRAME_HORIZONTAL);
    case TREE_VERTICAL:
      return frame_char(PRINT_FRAME_VERTICAL);
    case TREE_DOWN_LEFT:
      return frame_char(PRINT_FRAME_TOP_RIGHT);
    case TREE_UP_HORIZONTAL:
      return frame_char(PRINT_FRAME_BOTTOM_TEE);
    case TREE_UP_LEFT:
      return frame_char(PRINT_FRAME_BOTTOM_RIGHT);
    case TREE_VERTICAL_LEFT:
      return frame_char(PRINT_FRAME_RIGHT_TEE);
    case TREE_DOT:
      return ' ';
    default:
      return ch;
  }
}

// The footer hints are covered by the frame line and a waiting message while printing runs; the
// caller redraws them afterwards.
void print_joining_tree(int footer_row) {
  const int32_t n = JoiningResults.objects;
  set_attr_frame();
  write_repeated(footer_row, 33, 42, DOUBLE_HORIZONTAL);
  write_repeated(footer_row, 3, 72, DOUBLE_HORIZONTAL);
  set_attr_highlight();
  write_text(footer_row, 49, " Printing; please wait ...");
  set_attr_normal();

  const int page_length = PrintLayout.page_length;
  // Starts the tree on a new page if its rows would run past the limit: with a page length of 60
  // and 20 lines used, 33 rows stay on the page and 34 do not.
  if (PrintLayout.lines_on_page + n > page_length - 7) print_data_file_info();
  skip_print_lines(2);
  send_frame_line(PRINT_FRAME_TOP);
  send_framed_text(30, "Hierarchical Tree");
  send_frame_line(PRINT_FRAME_SEPARATOR);
  send_frame_line(PRINT_FRAME_EMPTY);
  send_framed_text(38, SCALE_TITLE);
  {
    const auto& line = JoiningResults.frame_lines[PRINT_FRAME_EMPTY];
    put_print_text(1, PRINT_FRAME_LINE_LENGTH,
                   std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
    put_print_text(7, static_cast<int>(objects_heading().size()), objects_heading());
    put_print_text(18, static_cast<int>(SCALE_TEXT.size()), SCALE_TEXT);
    send_print_line();
  }
  send_frame_line(PRINT_FRAME_EMPTY);

  for (int32_t k = 1; k <= n; ++k) {
    std::array<uint8_t, TREE_ROW_WIDTH> row{};
    // The row is fetched into a local buffer, so translating its characters for the printer leaves
    // the screen's row buffers alone.
    get_tree_row(k, row, tree_row_array());
    for (uint8_t& ch : row)
      if (ch != ' ') ch = translate_tree_char(ch);
    const auto& line = JoiningResults.frame_lines[PRINT_FRAME_EMPTY];
    // The empty framed line is put in anew for each row; the tree text then covers its middle from
    // column 8.
    put_print_text(1, PRINT_FRAME_LINE_LENGTH,
                   std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
    put_print_text(8, TREE_ROW_WIDTH,
                   std::string_view(reinterpret_cast<const char*>(row.data()), row.size()));
    send_print_line();
    // A tree longer than the page goes on on the next one in a frame of its own.
    if (PrintLayout.lines_on_page > page_length - 4) {
      // This runs right after a row is sent, so the frame is closed before the page is left. The
      // check also follows the last row, in which case the new frame holds no further rows.
      send_frame_line(PRINT_FRAME_EMPTY);
      send_frame_line(PRINT_FRAME_BOTTOM);
      print_data_file_info();
      skip_print_lines(1);
      send_frame_line(PRINT_FRAME_TOP);
      send_frame_line(PRINT_FRAME_EMPTY);
    }
  }
  send_frame_line(PRINT_FRAME_EMPTY);
  send_frame_line(PRINT_FRAME_BOTTOM);
  if (PrintLayout.lines_on_page > page_length) print_data_file_info();
}

// Draws the view once, then handles keys until Esc, which returns RESULTS_SCREEN. The print frame
// lines are built on entry, before any key can start a printout.
int show_joining_tree() {
  JoiningResultsRecord& r = JoiningResults;
  const int32_t n = r.objects;
  reset_screen();
  // In a batch run LastKey.code steps the loop: 'T' yields 'p' on the first pass, and the 'p'
  // stored then yields Esc on the second.
  if (r.batch_running != 0) LastKey.code = 'T';
  build_print_frame_lines();

  // The height is n + 2 held between 5 and 24: 10 objects give 12 and footer row 13, 40 objects
  // give 24 and footer row 25.
  const int height = static_cast<int>(std::max<int32_t>(5, std::min<int32_t>(24, n + 2)));
  set_attr_frame();
  draw_frame(2, 2, 76, height, FRAME_DOUBLE);
  const int footer_row = height + 1;

  set_attr_normal();
  write_text(1, 38, SCALE_TITLE);
  write_text(2, 7, objects_heading());
  const std::string count = std::to_string(n);
  // The count is padded on the left to three places, so 7 is written as two blanks and the digit.
  write_text(1, 2,
             std::string(static_cast<size_t>(std::max<int>(0, 3 - static_cast<int>(count.size()))), ' ') +
                 count + (variables_joined() ? " variables" : " cases   "));
  write_text(2, 18, SCALE_TEXT);
  set_attr_frame();
  // These corners join the scale to the frame: bottom corners on the frame's top row, top corners
  // on the row above, with the title between the two horizontal runs there.
  write_char_at(2, 17, DOUBLE_BOTTOM_LEFT);
  write_char_at(2, 72, DOUBLE_BOTTOM_RIGHT);
  write_char_at(1, 17, DOUBLE_TOP_LEFT);
  write_char_at(1, 72, DOUBLE_TOP_RIGHT);
  write_repeated(1, 18, 19, DOUBLE_HORIZONTAL);
  write_repeated(1, 55, 17, DOUBLE_HORIZONTAL);
  set_attr_normal();

  draw_tree_rows();
  draw_tree_footer(footer_row);
  for (;;) {
    uint8_t key = 0;
    if (r.batch_running != 0)
      key = LastKey.code == 'T' ? 'p' : KEY_ESC;
    else
      key = read_key_with_macros();
    LastKey.code = key;
    if (key == KEY_ESC) return RESULTS_SCREEN;
    if (key == 'P' || (key == 'p' && Session.output_mode > 1)) {
      print_joining_tree(footer_row);
      draw_tree_footer(footer_row);
      continue;
    }
    // A zero key announces an extended key, whose scan code is the next read. It is read even when
    // the tree fits the screen, or it would be taken for a key of its own.
    if (key == 0) {
      const int scan = read_key_with_macros();
      if (n <= VIEW_ROWS) continue;
      r.tree_top = scrolled_top(r.tree_top, scan, n);
      draw_tree_rows();
    }
    draw_tree_footer(footer_row);
  }
}

}  // namespace qex
