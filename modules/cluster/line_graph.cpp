/*
 * Draws up to ten series as one line graph by filling the shared graph state and passing control
 * to show_graph. show_line_graph writes the head of each series and derives the x range and step
 * from the number of positions; build_line_graph then clears the state, describes the series one
 * after another through the single current-series record, and adds titles, axes and tick labels.
 * The points must already stand in the arena at the offsets given by line_series_offset.
 */
#include "modules/cluster/line_graph.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/arena.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/graph_builders.h"
#include "services/graph_records.h"
#include "services/show_graph.h"

namespace qex {

namespace {

std::string_view name_of(std::span<const char> names, int s) {
  // Series 2 takes characters 8 to 15; a list too short for the series gives an empty name.
  const size_t at = size_t(s - 1) * GRAPH_NAME_LENGTH;
  if (at + GRAPH_NAME_LENGTH > names.size()) return {};
  std::string_view name(names.data() + at, GRAPH_NAME_LENGTH);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

}  // namespace

uint8_t line_series_style(int s) {
  int style = s - 1;
  // Style 2 is passed over in the first round, so series 3 gets 3; it comes only after wrapping,
  // as for series 9: 8, then 9, then 2.
  if (style >= 2) style += 1;
  while (style > 6) style -= 7;
  return static_cast<uint8_t>(style);
}

int show_line_graph(uint32_t series, int16_t p, int16_t s, std::span<const char> tick_labels,
                    std::span<const float> tick_positions, int16_t tick_count, float ymin, float ymax,
                    float ystep, const LineGraphTexts& texts, uint8_t kind) {
  begin_graph();
  s = std::clamp<int16_t>(s, 0, LINE_GRAPH_MAX_SERIES);
  for (int k = 1; k <= s; ++k) {
    uint8_t* head = arena().resolve(series + line_series_offset(k, p), 8);
    if (head == nullptr) continue;
    set_i16(head, 0, 0);
    set_i16(head, 2, 0);
    set_i16(head, 4, p);
    set_i16(head, 6, p);
  }
  // Whole-number division widens the step for longer axes: 10 positions give step 1, 11 give 2 and
  // 25 give 3.
  const float xstep = static_cast<float>(p / 11 + 1);
  const int result = build_line_graph(series, p, 0.0f, float(p + 1), xstep, ymin, ymax, ystep, s, tick_labels,
                                      tick_positions, tick_count, texts, kind);
  flush_key_input();
  return result;
}

int build_line_graph(uint32_t series, int16_t p, float xmin, float xmax, float xstep, float ymin, float ymax,
                     float ystep, int16_t s, std::span<const char> tick_labels,
                     std::span<const float> tick_positions, int16_t tick_count, const LineGraphTexts& texts,
                     uint8_t kind) {
  clear_graph_state();
  const GraphViewerState state = graph_viewer_state();
  if (state.bytes() == nullptr) return 1;
  state.set_series_count(GRAPH_SERIES_COUNT);
  state.set_state(GRAPH_STATE_PREPARED);
  for (int k = 2; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  load_current_series(1);
  const SeriesHeader current = current_series();
  const GraphOptions options = graph_options();
  const int16_t stored = std::max<int16_t>(p, STATIC_BLOCK_POINTS);
  for (int k = 1; k <= std::min<int>(s, LINE_GRAPH_MAX_SERIES); ++k) {
    const uint32_t at = series + line_series_offset(k, p);
    uint8_t* bytes = arena().resolve(at, SeriesPointBlock::bytes_for(p));
    // A series that does not resolve in the arena is left out, and its slot is not set.
    if (bytes == nullptr) continue;
    const SeriesPointBlock buffer = graph_point_block(k);
    const std::span<uint8_t> used =
        pad_plot_series(std::span<uint8_t>(bytes, SeriesPointBlock::bytes_for(p)),
                        std::span<uint8_t, PLOT_BLOCK_BYTES>(buffer.bytes(), PLOT_BLOCK_BYTES));
    // The padded points may lie in the static block or still in the arena, so the chain must
    // follow the span that pad_plot_series returned.
    current.set_point_chain(FarPtr::from_linear(used.data() == buffer.bytes() ? buffer.linear() : at));
    current.set_point_counts(stored, stored);
    current.set_first_name(name_of(texts.names1, k));
    current.set_second_name(name_of(texts.names2, k));
    current.set_type(kind);
    current.set_style(series_header::LINE_COLOUR, SERIES_COLOURS[size_t(k - 1)]);
    current.set_style(series_header::LINE_KIND, line_series_style(k));
    current.set_style(series_header::MARKER_SHOWN, 0);
    current.set_style(series_header::FILL_SHOWN, 0);
    if (xstep > 1.0f) options.axis(2).set_tick_style(2);
    // The same record is refilled for the next series, so it must be stored under k before the
    // loop goes on.
    store_current_series(k);
    state.set_series_slot(k, graph_series(k).address());
  }
  init_graph_description(texts.titles, texts.y_title, texts.y_length, texts.x_title, texts.x_length);
  reset_graph_axes();
  options.set_graph_style(0);
  options.set_layout_code(2);
  options.set_vertical({SCALE_FIXED, ymin, ymax, ystep});
  options.set_horizontal({SCALE_FIXED, xmin, xmax, xstep});
  // Only ticks with both a position and a whole label count: 3 positions with 20 label characters
  // give 2 ticks.
  const int ticks = std::clamp<int>(
      tick_count, 0,
      static_cast<int>(std::min(tick_positions.size(), tick_labels.size() / GRAPH_NAME_LENGTH)));
  // The legend entry carries the bit pattern of the real position, not a rounded number.
  for (int i = 0; i < ticks; ++i)
    add_graph_legend_entry(std::bit_cast<uint32_t>(tick_positions[size_t(i)]),
                           std::string_view(tick_labels.data() + GRAPH_NAME_LENGTH * i, GRAPH_NAME_LENGTH));
  if (xstep > 1.0f) options.axis(2).set_tick_style(2);
  state.set_series_count(GRAPH_SERIES_COUNT);
  return show_graph();
}

}  // namespace qex
