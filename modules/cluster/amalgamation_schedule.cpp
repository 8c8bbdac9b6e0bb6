// The amalgamation schedule of the joining (one row per step, labelled with
// its linkage distance, listing the objects of the cluster formed) and the
// graph of the linkage distances across the steps.
#include "modules/cluster/amalgamation_schedule.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_results.h"
#include "modules/cluster/joining_tables.h"
#include "modules/cluster/line_graph.h"
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/axis_scaling.h"
#include "services/graph_records.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"

namespace qex {

namespace {

// Up to this many objects the whole schedule goes into one table; above it the steps are shown in
// blocks of at most this many rows.
constexpr int32_t SCHEDULE_TABLE_OBJECTS = 50;
constexpr int8_t TEXT_COLUMN_FORMAT = -100;  // the format byte 156: a column of the caller's texts
constexpr uint16_t SCHEDULE_OPTIONS =
    SHEET_COLUMN_FORMATS | SHEET_NO_SHOW | SHEET_NO_GRAPH | SHEET_CALLER_TEXTS;
constexpr int STATUS_ROW = 12;

// Member j of the cluster formed at step s, or 0 for an empty place. A 0 at j = 1 marks a step
// that was not performed, and the table and the graph both skip such steps.
int16_t step_member(int32_t s, int32_t j, int32_t n) {
  return get_short_element(WA_STEP_MEMBERS, s, j, n, step_member_array());
}

// The linkage distance of step s as 8 characters of the print line.
std::string step_label(int32_t s) {
  // The number is formatted through the shared print line, so the line is cleared first to keep
  // old characters out of columns 1 to 8, and again afterwards so that the label does not stay in
  // it.
  clear_print_line();
  int16_t column = 1;
  put_print_real_auto(WA_SCHEDULE.get(s), 8, column, FMT_LINE);
  const auto cols = LineBuffer.columns(1, 8);
  std::string label(reinterpret_cast<const char*>(cols.data()), cols.size());
  clear_print_line();
  return label;
}

// Three blanks and the number, padded to 8 characters: 12 gives three blanks, the digits and three
// more blanks.
std::string heading_number(int32_t k) {
  std::string text = "   " + std::to_string(k);
  text.resize(8, ' ');
  return text;
}

// Cells are stored by columns, so leading must be the same value that show_schedule_table later
// receives. With leading 50, row 2 of column 3 is cell 2 * 50 + 1 = 101, counted from 0. Text is
// cut or padded to the cell width, and a cell beyond the end of the area is dropped without
// notice.
void put_cell_text(int32_t r, int32_t k, int32_t leading, std::string_view text) {
  const size_t at = (size_t(k - 1) * size_t(leading) + size_t(r - 1)) * RESULT_TEXT_WIDTH;
  auto& cells = ClusterResultsBuffer.cell_texts;
  if (at + RESULT_TEXT_WIDTH > cells.size()) return;
  std::string t(text.substr(0, RESULT_TEXT_WIDTH));
  t.resize(RESULT_TEXT_WIDTH, ' ');
  std::copy(t.begin(), t.end(), cells.begin() + std::ptrdiff_t(at));
}

bool batch() {
  return JoiningResults.batch_running != 0;
}

int16_t show_schedule_table(int32_t leading, int32_t second, int32_t rows, int32_t columns) {
  ClusterResultsBufferRecord& b = ClusterResultsBuffer;
  int16_t row = 1, column = 1;
  const uint16_t options = batch() ? SCHEDULE_OPTIONS | SHEET_AUTO_PRINT : SCHEDULE_OPTIONS;
  return show_results_sheet(b.values, b.cell_texts, b.format_codes, b.headings1, b.headings2, b.row_labels,
                            b.titles, static_cast<int16_t>(leading), static_cast<int16_t>(second),
                            static_cast<int16_t>(rows), static_cast<int16_t>(columns), 16, 6, 10, 10, 38, 1,
                            Session.output_mode, RESULT_HEADING_LENGTH, RESULT_TEXT_WIDTH,
                            RESULT_HEADING_LENGTH, options, 0, nullptr, nullptr, nullptr,
                            JoiningResults.key_out, row, column);
}

void set_schedule_texts() {
  set_result_title(1, "Amalgamation Schedule");
  set_result_title(2, amalgamation_rule_name(ClusterChoice.amalgamation_rule));
  set_result_title(3, distance_measure_name(ClusterChoice.distance_measure));
  Session.matrix_type_texts[0].assign("linkage ");
  Session.matrix_type_texts[1].assign("linkage ");
  Session.matrix_type_texts[2].assign("distance");
}

}  // namespace

// Step s always goes to row s - first + 1, whether or not earlier steps were performed. rows_used
// counts the performed steps, and columns_used is the size of the largest cluster among them,
// which sets how many columns the caller shows.
void fill_schedule_block(int32_t& rows_used, int32_t& columns_used, int32_t first, int32_t rows_wanted,
                         int32_t allocated_rows, int32_t n) {
  rows_used = 0;
  columns_used = 0;
  clear_print_line();
  for (int32_t g = 1; g <= rows_wanted; ++g) {
    const int32_t s = first + g - 1;
    if (s > n || step_member(s, 1, n) == 0) continue;
    ++rows_used;
    int32_t count = 0;
    for (int32_t j = 1; j <= n; ++j) {
      // Blanking cell j before writing to cell count is harmless to names already placed, because
      // count never exceeds j. With places 4, 0, 7 the labels of objects 4 and 7 land in columns 1
      // and 2, and column 3 stays blank.
      put_cell_text(g, j, allocated_rows, "");
      const int16_t v = step_member(s, j, n);
      if (v == 0) continue;
      set_result_row_label(g, RESULT_HEADING_LENGTH, step_label(s));
      ++count;
      put_cell_text(g, count, allocated_rows, object_label(v).substr(0, RESULT_TEXT_WIDTH));
    }
    columns_used = std::max(columns_used, count);
  }
}

int show_amalgamation_schedule() {
  // The second matrix-type text is the module's own for the other tables;
  // the schedule borrows it while it is shown.
  struct Restore {
    FixedText<64> text = Session.matrix_type_texts[1];
    ~Restore() { Session.matrix_type_texts[1] = text; }
  } restore;
  const int32_t n = JoiningResults.objects;
  show_status_at(STATUS_ROW, 6, 73, " Preparing amalgamation schedule ", true);
  clear_result_names();
  set_schedule_texts();
  // A small schedule is filled and shown once, and the viewer's result decides where to go next: 1
  // returns RESULTS_SCREEN, anything else RESULTS_MENU.
  if (n <= SCHEDULE_TABLE_OBJECTS) {
    int32_t rows = 0, columns = 0;
    fill_schedule_block(rows, columns, 1, n, SCHEDULE_TABLE_OBJECTS, n);
    for (int32_t k = 1; k <= columns; ++k) {
      set_result_heading(1, k, "Obj. No.");
      set_result_heading(2, k, heading_number(k));
      ClusterResultsBuffer.format_codes[size_t(k - 1)] = TEXT_COLUMN_FORMAT;
    }
    const int16_t result = show_schedule_table(SCHEDULE_TABLE_OBJECTS, SCHEDULE_TABLE_OBJECTS, rows, columns);
    return result == 1 ? RESULTS_SCREEN : RESULTS_MENU;
  }

  // The headings depend only on the column, so they are set once for all n columns and serve every
  // block.
  for (int32_t i = 1; i <= n; ++i) {
    set_result_heading(1, i, "Obj. No.");
    set_result_heading(2, i, heading_number(i));
  }
  int32_t steps = 0;
  for (int32_t s = 1; s <= n; ++s) steps += step_member(s, 1, n) != 0;
  // A block of this many rows by n columns must fit into the results area, so more objects mean
  // fewer rows. n must not exceed RESULT_CELL_LIMIT, or the division gives a block of no rows.
  const int32_t block = std::min<int32_t>(SCHEDULE_TABLE_OBJECTS, RESULT_CELL_LIMIT / n);
  int32_t first = 1, wanted = block;
  for (;;) {
    int32_t rows = 0, columns = 0;
    fill_schedule_block(rows, columns, first, wanted, block, n);
    for (int32_t k = 1; k <= columns; ++k)
      ClusterResultsBuffer.format_codes[size_t(k - 1)] = TEXT_COLUMN_FORMAT;
    // Rows are spaced by block here, matching the fill above. The viewer's result is ignored,
    // because the prompt that follows decides whether to go on.
    show_schedule_table(block, n, rows, columns);
    if (ask_for_next_block(batch()) != 0) return RESULTS_SCREEN;
    // The next block starts behind the steps asked for, so that a block of
    // steps not performed cannot hold the schedule in place.
    first += wanted;
    // Past the last performed step a batch run ends, while an interactive one starts over at step
    // 1. With 120 objects, 119 steps and blocks of 50, the blocks start at 1, 51 and 101; the next
    // start, 121, wraps to 1.
    if (first > steps) {
      if (batch()) return RESULTS_SCREEN;
      first = 1;
      wanted = block;
    } else {
      // The last block is cut so that it does not ask for steps beyond n: from step 101 of 120
      // only 20 rows are wanted.
      wanted = std::min(block, n - first + 1);
    }
  }
}

int show_schedule_graph() {
  const int32_t n = JoiningResults.objects;
  show_status_at(STATUS_ROW, 6, 72, " Preparing graph ", true);
  // The limits start far outside the expected distances, so the first point replaces both.
  float ymin = 1.0E32f, ymax = -1.0E32f, ystep = 0.0f;
  const int32_t points = std::max<int32_t>(n - 1, 1);
  // The request is sized for at least STATIC_BLOCK_POINTS points even when there are fewer steps,
  // and is checked against the fixed area before anything is written.
  const uint32_t bytes = line_series_bytes(1, std::max<int32_t>(points, STATIC_BLOCK_POINTS));
  const uint32_t series = graph_point_area();
  if (series == 0 || bytes > GRAPH_POINT_AREA_BYTES) {
    warn_if_no_memory(true);
    return RESULTS_SCREEN;
  }
  int16_t s = 0;
  uint8_t* data = arena().resolve(series, bytes);
  for (int32_t step = 1; step <= n && data != nullptr; ++step) {
    if (step_member(step, 1, n) == 0) continue;
    // Points are numbered by performed steps, so s is both the x value and, in the end, the number
    // of points passed to the graph.
    ++s;
    const float d = WA_SCHEDULE.get(s);
    // The points begin 8 bytes into the series, each as two 4-byte floats, x then y. Point 3
    // therefore has its x at byte 24 and its y at byte 28.
    set_f32(data, 8 + 8 * uint32_t(s - 1), float(s));
    set_f32(data, 8 + 8 * uint32_t(s - 1) + 4, d);
    ymin = std::min(ymin, d);
    ymax = std::max(ymax, d);
  }
  fit_axis_range(ymin, ymax, ystep, 20, 10);

  std::array<uint8_t, 186> titles;
  titles.fill(' ');
  auto put_title = [&](int line, std::string_view text) {
    std::copy(text.begin(), text.end(), titles.begin() + 62 * (line - 1));
    titles[size_t(62 * (line - 1)) + text.size()] = 0;
  };
  put_title(1, "Plot of Linkage Distances across Steps");
  put_title(2, distance_measure_name(ClusterChoice.distance_measure).substr(0, 32));
  put_title(3, "");
  const std::string names1 = "Linkage ", names2 = "Distance";
  LineGraphTexts texts;
  texts.x_title = "Step    ";
  texts.x_length = 4;
  texts.y_title = "Linkage Distance";
  texts.y_length = 16;
  texts.titles = titles;
  texts.names1 = names1;
  texts.names2 = names2;
  show_line_graph(series, s, 1, {}, {}, 0, ymin, ymax, ystep, texts, 2);
  return RESULTS_SCREEN;
}

}  // namespace qex
