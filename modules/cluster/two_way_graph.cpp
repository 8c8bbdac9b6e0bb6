// The two-way joining graph: the reordered matrix as rows of shade
// characters (six value levels) under the variable names written downwards,
// with the legend of the levels beside it; scrolled when it has more rows
// than the screen shows, and printed in a frame of the print character set.
#include <algorithm>
#include <string>
#include <string_view>

#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/joining_tables.h"
#include "modules/cluster/two_way_joining.h"
#include "modules/cluster/two_way_results.h"
#include "services/analysis_helpers.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/report_headings.h"

namespace qex {

namespace {

constexpr int STATUS_ROW = 13;
constexpr int HINT_ROW = 25;
constexpr int GRAPH_FIRST_ROW = 10;  // the top line of the rows' frame
constexpr int NAME_LAST_ROW = 9;
// Each level takes two legend lines, its lower limit and then "to" its upper limit, so the printed
// graph needs at least this many rows even when there are fewer cases.
constexpr int LEGEND_ROWS = 2 * TWO_WAY_LEVELS;
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t ARROW_UP = 0x18;
constexpr uint8_t ARROW_DOWN = 0x19;
constexpr std::string_view PROGRAM_MARK = "[qex: cluster]";
constexpr std::string_view HINT_WITH_PRINT = " <esc>-previous;  p-print ";
constexpr std::string_view HINT_PLAIN = " <esc>-previous ";

// The box characters of the single frame style.
enum FrameChar {
  TOP_LEFT,
  HORIZONTAL,
  TOP_RIGHT,
  VERTICAL,
  BOTTOM_LEFT,
  BOTTOM_RIGHT,
  LEFT_TEE,
  RIGHT_TEE,
  TOP_TEE,
  BOTTOM_TEE
};

// Frame styles are numbered from 1 while the table counts from 0, hence the subtraction.
uint8_t box(FrameChar k) {
  return FrameStyles[FRAME_SINGLE - 1][static_cast<size_t>(k)];
}

int32_t rows_of_graph() {
  return TwoWayResults.cases;
}

int32_t columns_of_graph() {
  return TwoWayResults.variables;
}

// The screen width of the graph and the column of its legend.
int screen_width() {
  return std::min(columns_of_graph() + 32, 80);
}

int legend_column() {
  return columns_of_graph() + 15;
}

int print_width() {
  return std::min(TWO_WAY_PRINT_FRAME_LENGTH, columns_of_graph() + 32);
}

void write_text(int row, int col, std::string_view text) {
  write_text_at(row, col, static_cast<int>(text.size()), text);
}

// Positions count from 1 in the reordered sequence. The result is a view into row_texts, not a
// copy, so it shows whatever the table holds when it is read.
std::string_view row_text(int32_t position, int length) {
  const auto& text = TwoWayResults.row_texts[static_cast<size_t>(position - 1)];
  return {reinterpret_cast<const char*>(text.data()), static_cast<size_t>(length)};
}

// Looks the screen character up among the level shades and gives its print counterpart. Under a
// print character set other than ASCII, or for a character that is no shade, it comes back
// unchanged.
uint8_t print_shade(uint8_t screen) {
  if (PrintLayout.print_charset != PRINT_CHARSET_ASCII) return screen;
  for (const TwoWayShade& s : TWO_WAY_SHADES)
    if (s.screen == screen) return s.print;
  return screen;
}

// The row texts, the column names and the level limits, once per call.
void build_graph() {
  TwoWayResultsRecord& r = TwoWayResults;
  const int32_t n = rows_of_graph(), p = columns_of_graph();
  r.limits = two_way_level_limits(WA_TWO_WAY_STATISTICS.get(TWO_WAY_MINIMUM),
                                  WA_TWO_WAY_STATISTICS.get(TWO_WAY_MAXIMUM));
  for (int32_t i = 1; i <= n; ++i) {
    auto& text = r.row_texts[static_cast<size_t>(i - 1)];
    text.fill(' ');
    const std::string label = two_way_case_label(two_way_row_case(i));
    std::copy_n(label.begin(), std::min<size_t>(label.size(), TWO_WAY_ROW_LABEL_LENGTH), text.begin());
    for (int32_t j = 1; j <= p; ++j) {
      const int level = two_way_shade_level(two_way_ordered_value(i, j), r.limits);
      // Column j follows the label directly. On screen the text starts in column 3 and the names
      // stand in column j + 12, so shades and names line up only with a label length of 10.
      text[static_cast<size_t>(TWO_WAY_ROW_LABEL_LENGTH + j - 1)] =
          TWO_WAY_SHADES[static_cast<size_t>(level - 1)].screen;
    }
  }
  for (auto& row : r.name_chars) row.fill(' ');
  for (int32_t j = 1; j <= p; ++j) {
    std::string name = WA_VARIABLE_NAMES.get(WA_SELECTED_VARIABLES.get(two_way_column_variable(j))).str();
    // Blanks are taken out before the length is used, so that the last letter, not padding, stands
    // next to the matrix.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    // The name reads downwards and ends on the last name row.
    const int first = NAME_LAST_ROW - static_cast<int>(name.size()) + 1;
    // Index 0 of name_chars is screen row 2. A three-letter name has first = 7 and fills indexes 5
    // to 7, rows 7 to 9; eight letters start at index 0, and a longer name would fall before the
    // array.
    for (size_t k = 0; k < name.size(); ++k)
      r.name_chars[static_cast<size_t>(first + static_cast<int>(k) - 2)][static_cast<size_t>(j - 1)] =
          static_cast<uint8_t>(name[k]);
  }
  // show_two_way_graph skips the build while this is set, so it has to be cleared whenever the
  // results change, or the old graph is shown.
  r.graph_built = 1;
}

// An 8-column number right-justified at the current screen position.
void show_limit(int row, int col, float value) {
  set_text_pos(row, col);
  int16_t at = 1;
  put_print_real_auto(value, 8, at, FMT_SCREEN);
}

void draw_hint() {
  set_attr_highlight();
  // The same test decides whether the key loop accepts "p". Both hints end two columns before the
  // right edge: at width 80 the 26 characters of the longer one fill columns 53 to 78.
  if (Session.output_mode > 1)
    write_text(HINT_ROW, std::max(1, screen_width() - 27), HINT_WITH_PRINT);
  else
    write_text(HINT_ROW, std::max(1, screen_width() - 17), HINT_PLAIN);
  set_attr_normal();
}

// The marks overwrite the left border in rows 13 to 18, so they must be drawn after the frame.
// They appear only when there is something to scroll.
void draw_scroll_marks() {
  if (rows_of_graph() <= GRAPH_VISIBLE_ROWS) return;
  set_attr_highlight();
  write_text(13, 1, "H");
  write_text(14, 1, "U");
  write_char_at(15, 1, ARROW_UP);
  write_char_at(16, 1, ARROW_DOWN);
  write_text(17, 1, "D");
  write_text(18, 1, "E");
  set_attr_normal();
}

// Shows the rows from graph_top on. Every row text has the same length, so a scrolled row covers
// the one before it completely and nothing needs clearing.
void draw_graph_rows() {
  const TwoWayResultsRecord& r = TwoWayResults;
  set_attr_bright();
  for (int32_t i = 1; i <= std::min(rows_of_graph(), GRAPH_VISIBLE_ROWS); ++i)
    write_text(GRAPH_FIRST_ROW + i, 3,
               row_text(r.graph_top + i - 1, columns_of_graph() + TWO_WAY_ROW_LABEL_LENGTH));
  set_attr_normal();
}

void draw_graph_screen() {
  const TwoWayResultsRecord& r = TwoWayResults;
  const int32_t n = rows_of_graph(), p = columns_of_graph();
  const int w = screen_width(), g = legend_column(), divider = p + 13;
  reset_screen();
  set_attr_bright();
  for (int k = 0; k < TWO_WAY_NAME_ROWS; ++k)
    for (int32_t j = 1; j <= p; ++j) {
      const uint8_t ch = r.name_chars[static_cast<size_t>(k)][static_cast<size_t>(j - 1)];
      if (ch != ' ') write_char_at(k + 2, j + 12, ch);
    }
  set_attr_frame();
  // The frame needs two lines more than the rows inside it, and at 16 lines it reaches screen row
  // 25, where it shares the bottom line of the outer frame.
  draw_frame(GRAPH_FIRST_ROW, 1, divider, static_cast<int>(std::min<int32_t>(16, n + 2)), FRAME_SINGLE);
  write_text(9, g + 4, "Legend:");
  for (int level = 1; level <= TWO_WAY_LEVELS; ++level) {
    show_limit(2 * level + 9, g, r.limits[static_cast<size_t>(level - 1)]);
    write_text(2 * level + 10, g, "to ");
    show_limit(2 * level + 10, g + 3, r.limits[static_cast<size_t>(level)]);
    // No position is set here: the colon goes where the number just written ends.
    put_text(1, ":");
    write_char_at(2 * level + 10, g + 13, TWO_WAY_SHADES[static_cast<size_t>(level - 1)].screen);
    // For level 1 the brackets replace the shade character just written: "[" lands on column g +
    // 13.
    if (level == 1) write_text(2 * level + 10, g + 12, " [ ]");
  }
  set_attr_frame();
  draw_frame(1, 1, w, 25, FRAME_SINGLE);
  set_attr_frame();
  for (int row = 2; row <= NAME_LAST_ROW; ++row) write_char_at(row, divider, box(VERTICAL));
  // The junctions come after both frames, because the outer frame overwrites the left and bottom
  // edges of the inner one.
  write_char_at(1, divider, box(TOP_TEE));
  write_char_at(GRAPH_FIRST_ROW, divider, box(RIGHT_TEE));
  write_char_at(GRAPH_FIRST_ROW, 1, box(LEFT_TEE));
  // With enough rows the inner frame ends on the outer bottom line and the divider joins it there.
  // Otherwise it closes at row n + 11, for example row 16 for 5 cases, and joins the left border.
  if (n >= GRAPH_VISIBLE_ROWS)
    write_char_at(25, divider, box(BOTTOM_TEE));
  else
    write_char_at(static_cast<int>(n) + 11, 1, box(LEFT_TEE));
  set_attr_normal();
  write_text(2, 3, "TWO-WAY");
  write_text(3, 3, "JOINING");
  write_text(4, 3, "RESULTS");
  write_text(2, w - 15, PROGRAM_MARK);
  draw_hint();
  draw_scroll_marks();
  draw_graph_rows();
}

// Gives the new top row for a scan code, kept between 1 and the top that puts row n on the last
// visible line. A page step is one row short of the window, so one row stays in view; other keys
// leave the top as it is.
int32_t scrolled_top(int32_t top, int scan, int32_t n) {
  const int32_t last = std::max<int32_t>(1, n - (GRAPH_VISIBLE_ROWS - 1));
  switch (scan) {
    case SCAN_HOME:
      return 1;
    case SCAN_END:
      return last;
    case SCAN_DOWN:
      return std::min(top + 1, last);
    case SCAN_UP:
      return std::max<int32_t>(top - 1, 1);
    case SCAN_PGUP:
      return std::max<int32_t>(top - (GRAPH_VISIBLE_ROWS - 1), 1);
    case SCAN_PGDN:
      return std::min(top + (GRAPH_VISIBLE_ROWS - 1), last);
    default:
      return top;
  }
}

// Prepares the four kinds of frame line from the current print characters. Positions beyond
// `width` stay blank, and `width` must not exceed TWO_WAY_PRINT_FRAME_LENGTH, which print_width
// ensures.
void build_print_frame(int width) {
  auto make = [width](uint8_t left, uint8_t middle, uint8_t right) {
    std::array<uint8_t, TWO_WAY_PRINT_FRAME_LENGTH> line{};
    line.fill(' ');
    for (int k = 1; k < width - 1; ++k) line[static_cast<size_t>(k)] = middle;
    line[0] = left;
    line[static_cast<size_t>(width - 1)] = right;
    return line;
  };
  const auto& c = PrintFrameChars.bytes;
  const uint8_t h = c[PRINT_FRAME_HORIZONTAL];
  auto& lines = TwoWayResults.frame_lines;
  lines[TWO_WAY_FRAME_TOP] = make(c[PRINT_FRAME_TOP_LEFT], h, c[PRINT_FRAME_TOP_RIGHT]);
  lines[TWO_WAY_FRAME_EMPTY] = make(c[PRINT_FRAME_VERTICAL], ' ', c[PRINT_FRAME_VERTICAL]);
  lines[TWO_WAY_FRAME_SEPARATOR] = make(c[PRINT_FRAME_LEFT_TEE], h, c[PRINT_FRAME_RIGHT_TEE]);
  lines[TWO_WAY_FRAME_BOTTOM] = make(c[PRINT_FRAME_BOTTOM_LEFT], h, c[PRINT_FRAME_BOTTOM_RIGHT]);
}

// A frame line into the print line (not sent).
void put_frame_line(int kind) {
  const auto& line = TwoWayResults.frame_lines[static_cast<size_t>(kind)];
  put_print_text(1, TWO_WAY_PRINT_FRAME_LENGTH,
                 std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
}

void send_frame_line(int kind) {
  put_frame_line(kind);
  send_print_line();
}

void put_print_limit(float value, int column) {
  int16_t at = static_cast<int16_t>(column);
  put_print_real_auto(value, 8, at, FMT_LINE);
}

}  // namespace

void print_two_way_graph() {
  const TwoWayResultsRecord& r = TwoWayResults;
  const int32_t n = rows_of_graph(), p = columns_of_graph();
  const int w = screen_width(), wp = print_width();
  set_attr_frame();
  // Redrawing the bottom line first removes the key hint, which is longer than the message that
  // takes its place.
  draw_horizontal_line(box(BOTTOM_LEFT), box(HORIZONTAL), box(BOTTOM_RIGHT), HINT_ROW, 1, w);
  if (n >= GRAPH_VISIBLE_ROWS) write_char_at(HINT_ROW, p + 13, box(BOTTOM_TEE));
  set_attr_highlight();
  write_text(HINT_ROW, std::max(1, w - (Session.output_mode > 1 ? 27 : 17)), " Printing... ");
  set_attr_normal();

  build_print_frame(wp);
  const int page_length = PrintLayout.page_length;
  // The graph starts on a new page unless its n rows and 18 further lines fit. With 60 lines to a
  // page and 30 cases it still fits after 12 lines, but not after 13.
  if (PrintLayout.lines_on_page + n + 18 > page_length) print_data_file_info();
  skip_print_lines(2);
  send_frame_line(TWO_WAY_FRAME_TOP);
  put_frame_line(TWO_WAY_FRAME_EMPTY);
  put_print_text(3, 7, "TWO-WAY");
  put_print_text(wp - 15, static_cast<int>(PROGRAM_MARK.size()), PROGRAM_MARK);
  send_print_line();
  put_frame_line(TWO_WAY_FRAME_SEPARATOR);
  put_print_text(3, 7, "JOINING");
  send_print_line();
  put_frame_line(TWO_WAY_FRAME_EMPTY);
  put_print_text(3, 7, "RESULTS");
  send_print_line();
  for (int k = 0; k < TWO_WAY_NAME_ROWS; ++k) {
    put_frame_line(TWO_WAY_FRAME_EMPTY);
    for (int32_t j = 1; j <= p; ++j) {
      const uint8_t ch = r.name_chars[static_cast<size_t>(k)][static_cast<size_t>(j - 1)];
      if (ch != ' ') fill_print_columns(j + 12, 1, ch);
    }
    if (k == TWO_WAY_NAME_ROWS - 1) put_print_text(wp - 13, 7, "Legend:");
    send_print_line();
  }
  put_frame_line(TWO_WAY_FRAME_EMPTY);
  fill_print_columns(13, p, PrintFrameChars.bytes[PRINT_FRAME_HORIZONTAL]);
  send_print_line();

  const int text_length = p + TWO_WAY_ROW_LABEL_LENGTH;
  // The legend runs beside the rows, so with few cases the loop goes on with rows that carry only
  // the legend.
  for (int32_t row = 1; row <= std::max<int32_t>(n, LEGEND_ROWS); ++row) {
    put_frame_line(TWO_WAY_FRAME_EMPTY);
    if (row <= n) {
      std::string text(row_text(row, text_length));
      // Only the part after the label is translated, so a label character that equals a shade code
      // stays as it is. The work is done on a copy, because row_texts must keep the screen
      // characters for redrawing.
      for (size_t k = TWO_WAY_ROW_LABEL_LENGTH; k < text.size(); ++k)
        text[k] = static_cast<char>(print_shade(static_cast<uint8_t>(text[k])));
      put_print_text(3, text_length, text);
    }
    if (row <= LEGEND_ROWS) {
      // Rows 5 and 6 both give level 3: row 5 prints limits[2], row 6 prints limits[3] and the
      // shade.
      const int level = static_cast<int>((row + 1) / 2);
      if (row % 2 == 1) {
        put_print_limit(r.limits[static_cast<size_t>(level - 1)], wp - 16);
      } else {
        put_print_text(wp - 16, 3, "to ");
        put_print_limit(r.limits[static_cast<size_t>(level)], wp - 13);
        put_print_text(wp - 5, 1, ":");
        fill_print_columns(wp - 3, 1, print_shade(TWO_WAY_SHADES[static_cast<size_t>(level - 1)].screen));
        if (level == 1) put_print_text(wp - 4, 4, " [ ]");
      }
    }
    send_print_line();
    // A graph longer than the page goes on on the next one in a frame of its own.
    if (PrintLayout.lines_on_page > page_length - 4) {
      // The test leaves room to close the frame at the foot of the page. The names and the legend
      // heading are not repeated in the new frame.
      send_frame_line(TWO_WAY_FRAME_BOTTOM);
      print_data_file_info();
      skip_print_lines(1);
      send_frame_line(TWO_WAY_FRAME_TOP);
    }
  }
  send_frame_line(TWO_WAY_FRAME_EMPTY);
  send_frame_line(TWO_WAY_FRAME_BOTTOM);
  if (PrintLayout.lines_on_page > page_length) print_data_file_info();
}

void show_two_way_graph() {
  TwoWayResultsRecord& r = TwoWayResults;
  show_status_at(STATUS_ROW, 6, 73, " Preparing graph ... ", false);
  if (r.graph_built == 0) build_graph();
  r.graph_top = 1;
  draw_graph_screen();
  const int32_t n = rows_of_graph();
  // A batch pass prints the graph once and leaves it.
  int batch_keys = 0;
  for (;;) {
    uint8_t key = 0;
    // The first pass yields "p" and the second Esc, so a batch run ends even when the output mode
    // does not allow printing and "p" is ignored.
    if (r.batch != 0)
      key = batch_keys++ == 0 ? 'p' : KEY_ESC;
    else
      key = read_key_with_macros();
    if (key == KEY_ESC) return;
    if ((key == 'P' || key == 'p') && Session.output_mode > 1) {
      print_two_way_graph();
      // Printing replaced the bottom line, so the hint is put back. The rows are drawn from the
      // unchanged graph_top, which keeps the scroll position.
      draw_hint();
      draw_scroll_marks();
      draw_graph_rows();
      continue;
    }
    if (key == 0) {
      // A zero key announces a scan code as the next read. It must be fetched before the row count
      // is tested, or it would be taken for an ordinary key on the next pass.
      const int scan = read_key_with_macros();
      if (n <= GRAPH_VISIBLE_ROWS) continue;
      r.graph_top = scrolled_top(r.graph_top, scan, n);
      draw_graph_rows();
    }
  }
}

}  // namespace qex
