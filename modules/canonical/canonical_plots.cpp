/*
 * Turns the canonical results into graph data and hands them to the shared graph builders. The
 * root plot takes its values from CanonicalResults, so the analysis must have filled them. The
 * scatterplot stores no scores: it reads the data file again for each pair of roots and computes
 * them case by case. Both write their points to the same place in the WorkArray, so each plot
 * overwrites the one before. The entries for the results menu derive the root count and the order
 * of the sets from CanonicalModel.
 */
#include "modules/canonical/canonical_plots.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/module_frame.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/value_entry.h"
#include "frame/video.h"
#include "modules/canonical/canonical_analysis.h"
#include "modules/canonical/canonical_scores_save.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/reliability/reliability_spec.h"
#include "services/analysis_helpers.h"
#include "services/case_vector.h"
#include "services/file_units.h"
#include "services/graph_builders.h"
#include "services/graph_records.h"
#include "services/show_graph.h"
#include "services/weighted_cases.h"

namespace qex {

namespace {

constexpr std::string_view TEXT_PREPARING = " Preparing graph ... ";
constexpr std::string_view TEXT_PREPARING_WAIT = " Preparing graph, please wait ... ";
constexpr std::string_view TEXT_FIRST_3500 = "Only the first 3,500 cases will be plotted";
constexpr std::string_view TEXT_PROMPT_1 = "Plot can. variable     from left against can. ";
constexpr std::string_view TEXT_PROMPT_2 = "variable     from right set";
constexpr std::string_view TEXT_READ_ERROR = "An ERROR occurred while reading the data file ";
constexpr int PROMPT_ROW = 17;
constexpr int LEFT_COLUMN = 22, RIGHT_COLUMN = 58;

// Room for the case points and, directly behind them, the two band blocks.
// plot_canonical_variables computes its offsets in this same order, so a change of layout must be
// made in both places.
constexpr uint32_t POINT_AREA_BYTES =
    SeriesPointBlock::bytes_for(MAX_PLOTTED_CASES) + 2 * SeriesPointBlock::bytes_for(BAND_BLOCK_POINTS);

// slot counts from 1. The line is filled with blanks first, then the text is cut to leave one byte
// for the closing zero; an empty text gives a line that begins with the zero.
void set_title(std::span<uint8_t, 186> titles, int slot, std::string_view text) {
  const auto line = titles.subspan(static_cast<size_t>(slot - 1) * GRAPH_TITLE_LINE_LENGTH, GRAPH_TITLE_LINE_LENGTH);
  std::fill(line.begin(), line.end(), uint8_t{' '});
  const size_t n = std::min<size_t>(text.size(), GRAPH_TITLE_LINE_LENGTH - 1);
  std::copy_n(text.begin(), n, line.begin());
  line[n] = 0;
}

// Asks for a root number at the prompt's column; false on Esc.
bool ask_root(int column, int16_t roots, int16_t& value) {
  // value changes only when the entry lies in 1 to roots; Esc leaves it as it was. With 4 roots an
  // entry of 7 shows "min=1, max= 4", beeps and asks again, starting from the old value.
  for (;;) {
    int16_t cursor = 1, text_end = 3;
    float unused = 0.0f;
    int16_t entered = value;
    if (enter_integer_value(PROMPT_ROW, column, 3, cursor, text_end, 0, 0, 0, 0, 23, 1,
                            VALUE_FORMAT_INTEGER, unused, entered) != 0)
      return false;
    if (entered >= 1 && entered <= roots) {
      value = entered;
      return true;
    }
    clear_rows(24, 2);
    char text[24];
    std::snprintf(text, sizeof text, "min=1, max=%2d", roots);
    write_text_at(24, 1, static_cast<int>(std::string_view(text).size()), text);
    beep_times(1);
  }
}

}  // namespace

uint32_t canonical_work_bytes() {
  // The larger of two needs, because the same memory serves the module's own tables and points at
  // one time and the graph data area at another.
  return std::max<uint32_t>(GRAPH_DATA_AREA_SIZE, RELIABILITY_WORK_BYTES + POINT_AREA_BYTES);
}

uint32_t canonical_point_area() {
  // The points start behind the first RELIABILITY_WORK_BYTES, which stay untouched by plotting.
  // The result is 0 while there is no WorkArray.
  return ModuleFrame.work_linear == 0 ? 0 : ModuleFrame.work_linear + RELIABILITY_WORK_BYTES;
}

void plot_canonical_roots(int16_t kind, int16_t roots) {
  // Keeps k - 1 inside the result arrays; a count of 0 is plotted as one root.
  const int m = std::clamp<int>(roots, 1, MAX_CANONICAL_SET);
  blank_columns_at(13, 6, 72);
  set_attr_highlight();
  write_text_at(13, 6, static_cast<int>(TEXT_PREPARING.size()), TEXT_PREPARING);
  set_attr_normal();
  // The block is laid out for at least 10 points, and the real count is set afterwards: 3 roots
  // give a block for 10 with a count of 3.
  const SeriesPointBlock points = point_block_at(canonical_point_area(), std::max(m, 10));
  points.reset(static_cast<int16_t>(std::max(m, 10)));
  points.set_count(static_cast<int16_t>(m));
  // Starts below any possible root, so the first value replaces it. A NaN would not, as its
  // comparison is false.
  float top = -9.9e32f;
  for (int k = 1; k <= m; ++k) {
    const double v = kind == PLOT_EIGENVALUES ? CanonicalResults.r_square[static_cast<size_t>(k - 1)]
                                              : CanonicalResults.canonical_r[static_cast<size_t>(k - 1)];
    const float y = static_cast<float>(v);
    points.set_point(k, static_cast<float>(k), y);
    if (y > top) top = y;
  }
  // Up to 14 roots each point is numbered; beyond, none, and beyond 20 the
  // first and the last.
  std::string labels;
  // The x positions of the labels, passed as the bit patterns of floats and not as integers.
  std::vector<uint32_t> keys;
  const int count = std::min(m, 20);
  char number[16];
  // Each label takes exactly 8 characters of the joined string, blank or not, so that label k
  // stays in step with key k.
  for (int k = 1; k <= count; ++k) {
    std::string label(8, ' ');
    const bool numbered = m < 15 || (m > 20 && (k == 1 || k == 20));
    if (numbered) {
      std::snprintf(number, sizeof number, "%5d", m > 20 && k == 20 ? m : k);
      label.replace(0, 5, number);
    }
    labels += label;
    // With 25 roots there are 20 labels; the twentieth reads 25 and has the key 25.0, so it stands
    // at the last root instead of at root 20.
    keys.push_back(std::bit_cast<uint32_t>(static_cast<float>(m > 20 && k == 20 ? m : k)));
  }
  const GraphRequest request = graph_request();
  std::array<uint8_t, 186> titles{};
  set_title(titles, 1, kind == PLOT_EIGENVALUES ? "Plot of Eigenvalues" : "Plot of Canonical Correlations ");
  set_title(titles, 2, "");
  set_title(titles, 3, "");
  GraphRequest::set_axis_text(request.vertical_text(), "Value");
  GraphRequest::set_axis_text(request.horizontal_text(), "Number of Canonical Roots");
  build_series_plot(points, m, labels, keys, count, 0.0f, static_cast<float>(m + 1), 1.0f, 0.0f, top, SERIES_LINE,
                    titles);
  // Keys still waiting after the graph are dropped, so the menu does not take them as choices.
  flush_key_input();
}

void plot_canonical_variables(int16_t roots, uint8_t left_first) {
  const int m = std::clamp<int>(roots, 1, MAX_CANONICAL_SET);
  InterruptGuard.on = 1;
  blank_columns_at(13, 6, 72);
  for (int row = 15; row <= 21; ++row) blank_columns_at(row, 3, 77);
  // This only tells the user; the limit itself is kept in the reading callback below.
  if (CanonicalSpec.valid_cases > MAX_PLOTTED_CASES) {
    write_text_at(15, 3, static_cast<int>(TEXT_FIRST_3500.size()), TEXT_FIRST_3500);
    beep_times(1);
  }
  // a keeps its value from one plot to the next, while b is set from a before each question for
  // the right root.
  int16_t a = 1, b = 1;
  const uint32_t area = canonical_point_area();
  const SeriesPointBlock points = point_block_at(area, MAX_PLOTTED_CASES);
  const uint32_t band = area + SeriesPointBlock::bytes_for(MAX_PLOTTED_CASES);
  const SeriesPointBlock upper = point_block_at(band, BAND_BLOCK_POINTS);
  const SeriesPointBlock lower = point_block_at(band + SeriesPointBlock::bytes_for(BAND_BLOCK_POINTS), BAND_BLOCK_POINTS);
  for (;;) {
    blank_columns_at(20, 6, 72);
    write_text_at(PROMPT_ROW, 3, static_cast<int>(TEXT_PROMPT_1.size()), TEXT_PROMPT_1);
    write_text_at(PROMPT_ROW, 3 + static_cast<int>(TEXT_PROMPT_1.size()), static_cast<int>(TEXT_PROMPT_2.size()),
                  TEXT_PROMPT_2);
    // Esc here ends the function, but Esc at the right root only goes back to this question.
    if (!ask_root(LEFT_COLUMN, static_cast<int16_t>(m), a)) {
      for (int row = 15; row <= 21; ++row) blank_columns_at(row, 3, 77);
      return;
    }
    b = a;
    if (!ask_root(RIGHT_COLUMN, static_cast<int16_t>(m), b)) continue;

    points.reset(MAX_PLOTTED_CASES);
    int32_t n = 0;
    CaseVector vector;
    std::vector<double> z(static_cast<size_t>(MAX_CANONICAL_VARIABLES) + 1);
    std::vector<double> left(static_cast<size_t>(m)), right(static_cast<size_t>(m));
    // The reading must begin at the first case on every round; the second rewind leaves the file
    // at its start for the next user.
    rewind_data_unit();
    const int read = read_weighted_cases(vector, [&](const CaseUse&) {
      // A case that can't be standardized takes no point number, so n counts plotted cases and not
      // file records. Testing n first also keeps the point block from overflowing.
      if (n >= MAX_PLOTTED_CASES || !canonical_standardized_values(vector, z)) return CASE_DROPPED;
      canonical_case_scores(z, left_first != 0, m, left, right);
      ++n;
      const double u = left[static_cast<size_t>(a - 1)], v = right[static_cast<size_t>(b - 1)];
      // n has already gone up, so a case with a NaN score keeps its place as a missing point.
      if (std::isnan(u) || std::isnan(v))
        points.set_point_missing(n);
      else
        points.set_point(n, static_cast<float>(u), static_cast<float>(v));
      return CASE_DROPPED;  // one point per case, whatever its weight
    });
    rewind_data_unit();
    InterruptGuard.on = 1;
    // A pass that did not finish draws nothing. The message and the wait for a key come only when
    // the input file no longer counts as open; otherwise the return is silent.
    if (read != CASES_DONE) {
      DosError.code = 0;
      if (Session.input_file_state == INPUT_OPEN) return;
      clear_rows(24, 2);
      write_text_at(24, 1, static_cast<int>(TEXT_READ_ERROR.size()), TEXT_READ_ERROR);
      beep_times(1);
      wait_key_at(25, 1);
      return;
    }
    points.set_count(static_cast<int16_t>(n));
    blank_columns_at(20, 6, 60);
    set_attr_highlight();
    write_text_at(20, 6, static_cast<int>(TEXT_PREPARING_WAIT.size()), TEXT_PREPARING_WAIT);
    set_attr_normal();
    std::array<uint8_t, 186> titles{};
    char title[80];
    std::snprintf(title, sizeof title, "Canonical Variables: Var. %3d (left set) by %3d (right set)", a, b);
    set_title(titles, 1, title);
    set_title(titles, 2, "");
    set_title(titles, 3, "");
    const GraphRequest request = graph_request();
    GraphRequest::set_axis_text(request.vertical_text(), "Right set");
    GraphRequest::set_axis_text(request.horizontal_text(), "Left set");
    // The left score is x and the right score is y, in agreement with the axis texts set above.
    // Both short names have 8 characters.
    build_scatterplot(points, n, true, true, false, "Right se", "Left set", titles, upper, lower);
    flush_key_input();
  }
}

// A left list of 5 and a right list of 3 give 3 roots.
void plot_roots_of_model(int16_t kind) {
  const CanonicalModelRecord& m = CanonicalModel;
  plot_canonical_roots(kind, static_cast<int16_t>(smaller_set_size(m.left_count, m.right_count)));
}

void plot_variables_of_model() {
  const CanonicalModelRecord& m = CanonicalModel;
  // The comparison must stay the same as the one for left_first in show_canonical_results, or
  // scores and tables would disagree about which set comes first.
  plot_canonical_variables(static_cast<int16_t>(smaller_set_size(m.left_count, m.right_count)),
                           m.left_count > m.right_count ? 1 : 0);
}

}  // namespace qex
