/*
 * Graphs one row or column of a results table, with a small dialog to choose the direction and the
 * graph type. The table cells are gathered into a point block with their range and tick labels,
 * the axes are derived from that range, and build_quick_graph enters everything in the shared
 * graph records before it calls show_graph. A request with nothing to plot takes the same path
 * with no points. A series record is loaded as the current one, changed and stored again, so one
 * series must be stored before the next is loaded.
 */
#include "services/quick_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/screen_attributes.h"
#include "frame/text_helpers.h"
#include "frame/window_stack.h"
#include "platform/dos_memory.h"
#include "services/axis_scaling.h"
#include "services/graph_builders.h"
#include "services/number_format.h"
#include "services/results_sheet.h"
#include "services/show_graph.h"

namespace qex {

namespace {

constexpr int DIALOG_WIDTH = 28;
constexpr int DIALOG_HEIGHT = 5;
constexpr std::string_view DIALOG_TITLE = " QEX:  G R A P H ";
constexpr std::string_view DATA_ITEM = "d - Data:";
constexpr std::string_view TYPE_ITEM = "t - Type:";
constexpr std::string_view TYPE_INACTIVE = "    Type:";
constexpr int CURVE_BLOCK_POINTS = 50;

std::string_view as_text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// i counts from 1 and the entries are packed without separators: entry 3 of length 8 starts at
// byte 16. An entry that does not fit wholly in the table comes back empty, which turns into a
// blank label later.
std::string_view entry_of(std::span<const uint8_t> table, int i, int length) {
  const size_t at = size_t(i - 1) * size_t(std::max(length, 0));
  if (length <= 0 || at + size_t(length) > table.size()) return {};
  return as_text(table.subspan(at, size_t(length)));
}

std::string number_label(int n) {
  return std::to_string(n);
}

}  // namespace

// The incoming type is not read; the start type follows from the direction. Both outputs are
// written on either way out, also when the result is 1.
int run_quick_graph_dialog(int16_t& direction, int16_t& type, int row, int column) {
  // The sign alone decides, and zero counts as columns. This stays fixed while the dialog runs,
  // because the type may be changed only when the chosen direction differs from it.
  const int16_t own = direction >= 0 ? QUICK_GRAPH_COLUMNS : QUICK_GRAPH_ROWS;
  int16_t chosen = own;
  int current_type = own == QUICK_GRAPH_ROWS ? 0 : 1;  // BAR for rows, LINE for columns
  open_clear_window(row, column, DIALOG_WIDTH, DIALOG_HEIGHT, FRAME_DOUBLE);
  set_attr_highlight();
  write_text_at(row, column + 5, static_cast<int>(DIALOG_TITLE.size()), DIALOG_TITLE);
  set_attr_normal();

  // Two menus are prepared, one without the type item, so that the cursor keys cannot reach that
  // item while it is inactive.
  const std::vector<uint8_t> both = build_menu_template(row + 2, 1, {{column + 3, {DATA_ITEM, TYPE_ITEM}}});
  const std::vector<uint8_t> data_only = build_menu_template(row + 2, 1, {{column + 3, {DATA_ITEM}}});
  int grid_rows = 0, grid_cols = 0;
  const std::vector<uint8_t> both_grid = build_menu_grid(both, grid_rows, grid_cols);
  int one_rows = 0, one_cols = 0;
  const std::vector<uint8_t> one_grid = build_menu_grid(data_only, one_rows, one_cols);

  int menu_row = 1, menu_col = 1, exit_code = 0;
  uint8_t item = 1;
  uint32_t marks = 0;
  auto type_active = [&] { return chosen != own; };
  // Both menus share the position, the marks and the item number, so these must suit whichever
  // menu is active at the call.
  auto run = [&](uint8_t draw_only, uint8_t navigation, int16_t key) {
    if (type_active())
      run_menu(MENU_SINGLE, draw_only, navigation, key, menu_row, menu_col, grid_rows, grid_cols, 0, both,
               both_grid, marks, item, exit_code);
    else
      run_menu(MENU_SINGLE, draw_only, navigation, key, menu_row, menu_col, one_rows, one_cols, 0, data_only,
               one_grid, marks, item, exit_code);
  };
  auto redraw = [&] {
    // The selection may still be on the type item when the direction changes back. It is moved to
    // item 1 before the one-item menu is drawn.
    if (!type_active()) {
      menu_row = 1;
      item = 1;
      set_attr_normal();
      // The plain text covers the item's 9 characters at column + 3 and one column on either side.
      write_text_at(row + 3, column + 2, static_cast<int>(TYPE_INACTIVE.size()) + 2,
                    std::string(" ") + std::string(TYPE_INACTIVE) + " ");
    }
    run(1, 0, 0);
    set_attr_normal();
    // ROW is padded to the 6 characters of COLUMN so that nothing of the longer word stays behind.
    write_text_at(row + 2, column + 14, 6, chosen == QUICK_GRAPH_COLUMNS ? "COLUMN" : "ROW   ");
    if (type_active()) {
      write_text_at(row + 3, column + 14, 6, QUICK_GRAPH_TYPE_NAMES[size_t(current_type)]);
      write_text_at(row + 3, column + 20, 6, " GRAPH");
    } else {
      write_text_at(row + 3, column + 14, QUICK_GRAPH_TITLE_LENGTH, as_text(quick_graph_title()));
    }
  };
  // Negation switches the direction, which relies on the two direction constants being opposite
  // numbers. The type steps round and returns to the first after the last.
  auto change = [&](int which) {
    if (which == 1)
      chosen = static_cast<int16_t>(-chosen);
    else if (type_active())
      current_type = (current_type + 1) % QUICK_GRAPH_TYPE_COUNT;
  };

  redraw();
  int result = 0;
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    // Kind 2 leaves with result 1, and kind 1 goes to the menu as navigation. Other kinds are
    // judged by the code, where 13 is the Enter key and accepts the choice.
    if (kind == 2) {
      result = 1;
      break;
    }
    if (kind == 1) {
      run(0, 1, code);
    } else if (code == 13) {
      break;
    } else if (code == ' ') {
      change(item);
    } else {
      const uint8_t letter = downcase_char(static_cast<uint8_t>(code));
      // A letter moves the selection to its item as well as changing it, so a following space acts
      // on the same item.
      if (letter == 'd') {
        menu_row = 1;
        item = 1;
        change(1);
      } else if (letter == 't' && type_active()) {
        menu_row = 2;
        item = 2;
        change(2);
      }
    }
    redraw();
  }
  pop_screen_window();
  direction = chosen;
  type = QUICK_GRAPH_TYPE_CODES[size_t(current_type)];
  return result;
}

// min and max are only widened, so the caller must seed them with extremes. A cell that is too
// short or missing returns the one single-precision missing pattern and leaves both alone.
float read_table_cell_value(std::span<const uint8_t> cell, float& min, float& max, bool double_cell) {
  float v = std::bit_cast<float>(MISSING_SINGLE_BITS);
  if (double_cell && cell.size() >= 8) {
    double d;
    std::memcpy(&d, cell.data(), 8);
    if (is_double_present(d)) v = static_cast<float>(d);
  } else if (cell.size() >= 4) {
    std::memcpy(&v, cell.data(), 4);
    if (!is_single_present(v)) v = std::bit_cast<float>(MISSING_SINGLE_BITS);
  }
  // The value is tested again because it may have been narrowed from a double.
  if (is_single_present(v)) {
    min = std::min(min, v);
    max = std::max(max, v);
  }
  return v;
}

QuickAxes set_quick_graph_axes(float xmin, float xmax, float xstep, float ymin, float ymax) {
  QuickAxes axes;
  // A tenth of the range is added above the highest value: 0 to 50 becomes 0 to 55 before scaling.
  // With both ends 0 the small constant still leaves a range above zero.
  float lo = ymin, hi = std::max(ymax + 0.1f * (ymax - ymin), ymin + 1E-7f), first = 0, last = 0, step = 0;
  compute_axis_scale(lo, hi, first, last, step);
  axes.vertical = {SCALE_FIXED, lo, hi, step};
  // A single point has no horizontal range of its own, so its ends go through the scaling; xstep
  // stays as the step.
  if (xmin == xmax) compute_axis_scale(xmin, xmax, first, last, step);
  axes.horizontal = {SCALE_FIXED_QUICK, xmin, xmax, xstep};
  return axes;
}

int build_quick_graph(SeriesPointBlock points, int n, std::span<const char> names,
                      std::span<const uint32_t> keys, int name_count, const QuickAxes& axes,
                      const QuickCurve& curve, uint8_t type, std::span<const uint8_t> titles,
                      std::string_view series_name) {
  begin_graph();
  if (n == 0) write_text_at(4, 6, 15, " Wait ...      ");
  // Work on a copy, since the curve may raise the vertical maximum.
  QuickAxes scales = axes;

  // The expected normal curve, scaled by the two factors.
  const SeriesPointBlock curve_block =
      curve.present ? point_block_at(curve.block, CURVE_BLOCK_POINTS) : SeriesPointBlock();
  if (curve_block.valid()) {
    curve_block.reset(CURVE_BLOCK_POINTS);
    // A variance of zero or less gives sd 0, which puts all curve points on the mean with height 0
    // and avoids the division by sd.
    const float sd = curve.variance > 0 ? std::sqrt(curve.variance) : 0;
    const float f = curve.variance > 0 ? curve.factor1 * curve.factor2 : 0;
    for (int i = 1; i <= CURVE_BLOCK_POINTS; ++i) {
      // The points lie in the middles of 50 equal slices from 3 sd below the mean to 3 sd above
      // it. With mean 0 and sd 1 they run from -2.94 to 2.94 in steps of 0.12.
      const float x = curve.mean - 3 * sd + (float(i) - 0.5f) * 6 * sd / CURVE_BLOCK_POINTS;
      const float y = sd > 0 ? f * std::exp(-(x - curve.mean) * (x - curve.mean) / (2 * curve.variance)) /
                                   (std::sqrt(2 * float(M_PI)) * sd)
                             : 0;
      curve_block.set_point(i, x, y);
      scales.vertical.maximum = std::max(scales.vertical.maximum, y);
    }
  }

  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  // Without usable points the series falls back on the static block, so the header still gets a
  // valid address.
  const SeriesPointBlock block = n > 0 && points.valid() ? points : graph_point_block(1);
  // The block's own count is at least STATIC_BLOCK_POINTS, while the series header below receives
  // the real n beside it. The capacity is raised when too small but not lowered.
  const int16_t stored = static_cast<int16_t>(std::max(n, STATIC_BLOCK_POINTS));
  block.set_next(FarPtr());
  block.set_count(stored);
  if (block.capacity() < stored) block.set_capacity(stored);
  load_current_series(1);
  SeriesHeader s = current_series();
  s.set_point_chain(block.address());
  s.set_point_counts(static_cast<int16_t>(n), stored);
  s.clear_names();
  s.set_type(type);

  std::array<uint8_t, 186> lines;
  lines.fill(' ');
  std::copy_n(titles.begin(), std::min(titles.size(), lines.size()), lines.begin());
  init_graph_description(lines, " ", 1, series_name, GRAPH_NAME_LENGTH);
  set_series_axes(scales.horizontal.minimum, scales.horizontal.maximum, scales.horizontal.step,
                  scales.vertical.minimum, scales.vertical.maximum, type);
  const GraphOptions options = graph_options();
  // The quick graph's own scales stand.
  options.set_vertical(scales.vertical);
  options.set_horizontal(scales.horizontal);

  const GraphDefaultsRecord defaults = graph_defaults();
  if (type == SERIES_POINTS) {
    options.set_graph_style(3);
  } else if (type == SERIES_HISTOGRAM || type == SERIES_BARS_QUICK || type == SERIES_BARS) {
    s.set_bars(1);
    s.set_style(series_header::FILL_SHOWN, 1);
    s.set_style(series_header::FILL_COLOUR, defaults.first);
    // The bar width follows the smallest positive distance between neighbours that are both
    // present. For x = 1, 2, 4 that is 1, giving a width of 0.8 unless the start value is smaller.
    // If point 2 of 3 is missing, no pair counts and the start value stands.
    float gap = FIRST_SMALLEST_GAP;
    for (int i = 2; i <= n; ++i) {
      if (block.point_missing(i) || block.point_missing(i - 1)) continue;
      const float d = std::fabs(block.x(i) - block.x(i - 1));
      if (d > 0) gap = std::min(gap, d);
    }
    // One point has no neighbour, so its bar is sized from the whole horizontal range.
    s.set_bar_width(0.8f * (n <= 1 ? scales.horizontal.maximum - scales.horizontal.minimum : gap));
  } else {
    s.set_style(series_header::MARKER_SHOWN, 1);
  }
  store_current_series(1);

  // The count is held to what both arrays can supply: 5 names asked for with 3 keys gives 3
  // entries.
  const int m =
      std::clamp(name_count, 0, static_cast<int>(std::min(keys.size(), names.size() / GRAPH_NAME_LENGTH)));
  for (int i = 0; i < m; ++i)
    add_graph_legend_entry(keys[size_t(i)],
                           std::string_view(names.data() + GRAPH_NAME_LENGTH * i, GRAPH_NAME_LENGTH));

  if (curve_block.valid()) {
    // This replaces the current series, so series 1 must already be stored, and s has to be
    // fetched anew.
    load_current_series(2);
    s = current_series();
    s.set_point_chain(curve_block.address());
    s.set_point_counts(CURVE_BLOCK_POINTS, CURVE_BLOCK_POINTS);
    s.clear_names();
    s.set_type(SERIES_LINE);
    s.set_style(series_header::LINE_COLOUR, 10);
    store_current_series(2);
  }
  const GraphViewerState state = graph_viewer_state();
  if (n == 0) {
    state.set_state(GRAPH_STATE_EMPTY);
    state.set_output_mode(GRAPH_OUTPUT_SCREEN);
  }
  return show_graph();
}

int show_empty_graph() {
  if (dos_largest_free_paragraphs() < EMPTY_GRAPH_PARAGRAPHS) {
    warn_if_no_memory(true);
    return 1;
  }
  uint32_t keys_block = 0;
  if (alloc_far_block(160, keys_block) != 0) return 1;
  std::array<uint32_t, 40> keys;
  keys.fill(UNSET_DWORD);
  std::string names(160, ' ');
  const std::array<uint8_t, 186> titles = [] {
    std::array<uint8_t, 186> t;
    t.fill(' ');
    return t;
  }();
  // The name count 0 keeps the blank names and unset keys out of the legend; the axes start from 0
  // to 1.
  const int result =
      build_quick_graph(SeriesPointBlock(), 0, names, keys, 0, set_quick_graph_axes(0, 1, 1, 0, 1),
                        QuickCurve{}, SERIES_LINE, titles, "");
  free_far_blocks(true);
  return result;
}

// The sign of series picks the direction: 3 plots column 3 over the rows, -2 plots row 2 over the
// columns. Zero or an index outside the table shows the empty graph. The result is 0 on all paths,
// so it does not tell whether a graph was drawn.
int collect_table_series(std::span<const uint8_t> cells, int leading_dim, int rows, int columns,
                         std::span<const uint8_t> row_names, int row_name_length,
                         std::span<const uint8_t> column_names, int column_name_length, int series, int type,
                         int cell_flags, std::span<const uint8_t> titles) {
  const bool by_column = series > 0;
  const int index = by_column ? series : -series;
  const int n = by_column ? rows : columns;
  if (index < 1 || index > (by_column ? columns : rows) || n < 1) {
    show_empty_graph();
    return 0;
  }
  const bool double_cells = (cell_flags & TABLE_DOUBLE_CELLS) != 0;
  // The flag that counts is the one for the dimension the points run along, so a column series
  // looks at the row numbering.
  const bool numbered = (cell_flags & (by_column ? TABLE_NUMBERED_ROWS : TABLE_NUMBERED_COLUMNS)) != 0;
  const int offset =
      numbered ? (by_column ? TableNumberOffsets.row_offset : TableNumberOffsets.column_offset) : 0;
  const size_t cell_bytes = double_cells ? 8 : 4;

  // The series' own block lies in the graph records' point area, beside the
  // graph data area (which the graphics driver may take over while the graph
  // is shown).
  const int room = std::max(n, STATIC_BLOCK_POINTS);
  const uint32_t linear = graph_point_area();
  if (linear == 0 || SeriesPointBlock::bytes_for(room) > GRAPH_POINT_AREA_BYTES) {
    warn_if_no_memory(true);
    return 0;
  }
  const SeriesPointBlock block = point_block_at(linear, room);
  block.reset(static_cast<int16_t>(room));

  // The seeds are so far out that the first ordinary value replaces both.
  float ymin = 1e30f, ymax = -1e30f;
  int present = 0;
  for (int i = 1; i <= n; ++i) {
    const int r = by_column ? i : index, c = by_column ? index : i;
    // Cells are stored column by column, leading_dim cells apart. With leading_dim 10, row 2 of
    // column 3 in doubles starts at byte (20 + 1) * 8 = 168. A cell beyond the data becomes an
    // empty span and so a missing point.
    const size_t at = (size_t(c - 1) * size_t(std::max(leading_dim, 0)) + size_t(r - 1)) * cell_bytes;
    const std::span<const uint8_t> cell =
        at + cell_bytes <= cells.size() ? cells.subspan(at, cell_bytes) : std::span<const uint8_t>();
    const float y = read_table_cell_value(cell, ymin, ymax, double_cells);
    const float x = float(i + offset);
    if (is_single_present(y)) {
      block.set_point(i, x, y);
      ++present;
    } else {
      // A missing point keeps its place and x, so the points after it do not shift.
      block.set_point(i, x, std::bit_cast<float>(MISSING_SINGLE_BITS));
    }
  }
  if (present == 0) {
    // A column without a present value has no range to draw: the empty graph.
    show_empty_graph();
    return 0;
  }

  // Tick labels: at most 36 names, evenly spaced over the range.
  const int step = (n + QUICK_GRAPH_MAX_LABELS - 1) / QUICK_GRAPH_MAX_LABELS;
  std::string names;
  std::vector<uint32_t> keys;
  // The step is rounded up to stay within the limit: 100 points give 135 / 36 = 3, so points 1, 4,
  // 7 and so on to 100 are labelled, 34 in all.
  for (int i = 1; i <= n && int(keys.size()) < QUICK_GRAPH_MAX_LABELS; i += step) {
    std::string name = numbered ? number_label(i + offset)
                                : std::string(by_column ? entry_of(row_names, i, row_name_length)
                                                        : entry_of(column_names, i, column_name_length));
    // Equal lengths are needed because build_quick_graph cuts the joined names by position.
    name.resize(GRAPH_NAME_LENGTH, ' ');
    names += name;
    // The key is the bit pattern of the label's x, formed in the same way as the point's x above.
    keys.push_back(std::bit_cast<uint32_t>(float(i + offset)));
  }
  const std::string_view series_name = by_column ? entry_of(column_names, index, column_name_length)
                                                 : entry_of(row_names, index, row_name_length);

  const QuickAxes axes = set_quick_graph_axes(float(1 + offset), float(n + offset), float(step), ymin, ymax);
  build_quick_graph(block, n, names, keys, static_cast<int>(keys.size()), axes, QuickCurve{},
                    static_cast<uint8_t>(type), titles,
                    series_name.substr(0, std::min<size_t>(series_name.size(), 8)));
  // The series record holds this block's address, so it may be released only after show_graph has
  // returned.
  free_dos_memory(linear);
  return 0;
}

}  // namespace qex
