/*
 * Turns points or plain values into complete graph descriptions (scatter with fitted line and
 * band, points with a given line, series plot, histogram with an expected normal curve) and hands
 * them to show_graph. A series is built in one shared working header: load_current_series selects
 * slot k, the setters fill it in, and finish_series stores it and links it to the viewer, so one
 * series has to be finished before the next is loaded. A header holds only the address of its
 * points, so the blocks must stay in place while the graph is shown. Title and category texts are
 * composed on the shared print line and copied out before it is cleared.
 */
#include "services/graph_builders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "frame/prompts.h"
#include "platform/arena.h"
#include "services/analysis_helpers.h"
#include "services/axis_scaling.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/show_graph.h"
#include "services/value_labels.h"

namespace qex {

namespace {

// The two tolerances are not symmetric: a coefficient of 5E-8 is kept, while -5E-8 counts as zero.
constexpr float SLOPE_TOLERANCE = 1E-8f;
constexpr float NEGATIVE_SLOPE_TOLERANCE = 1E-7f;
constexpr std::string_view EQUATION_TEMPLATE = " = 12345678 + 12345678 * ";
constexpr std::string_view CORRELATION_TEXT = " Correlation: r = ";
// Equals the width of each "12345678" slot in EQUATION_TEMPLATE, so a number overwrites its slot
// exactly; change both together.
constexpr int NUMBER_COLUMNS = 8;
constexpr int EXTEND_ROUNDS = 10000;

// Compares the bit pattern, so the result does not depend on how float comparison treats the
// marker value.
bool is_missing(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits == UNSET_DWORD;
}

// The caller's block as a chain of one block of n points, made up to 10 with
// the static block of series k when shorter; the address of what the series
// points at.
FarPtr chain_of(SeriesPointBlock points, int32_t n, int k) {
  // The count is stored in 16 bits, so points after the 32767th are left out of the graph.
  if (!points.valid()) return FarPtr();
  const int16_t count = static_cast<int16_t>(std::clamp<int32_t>(n, 0, INT16_MAX));
  // The header of the caller's block is rewritten here: any link to a following block is cut, and
  // the capacity is raised when it is below the count.
  points.set_next(FarPtr());
  points.set_count(count);
  if (points.capacity() < count) points.set_capacity(count);
  const SeriesPointBlock buffer = graph_point_block(k);
  std::span<uint8_t> series(points.bytes(), SeriesPointBlock::bytes_for(count));
  const std::span<uint8_t> used =
      pad_plot_series(series, std::span<uint8_t, PLOT_BLOCK_BYTES>(buffer.bytes(), PLOT_BLOCK_BYTES));
  // pad_plot_series returns either the series itself or the static block; comparing the data
  // pointers tells which, and that block's linear address goes into the chain.
  return FarPtr::from_linear(used.data() == buffer.bytes() ? buffer.linear() : points.linear());
}

// Series k of the caller's points: chain, counts max(n, 10), names empty.
SeriesHeader caller_series(int k, SeriesPointBlock points, int32_t n) {
  // Leaves series k loaded as the current one without storing it, so the caller can go on setting
  // type and styles and must end with finish_series(k).
  load_current_series(k);
  const SeriesHeader s = current_series();
  s.set_point_chain(chain_of(points, n, k));
  const int16_t count = static_cast<int16_t>(std::clamp<int32_t>(n, 0, INT16_MAX));
  s.set_point_counts(count, std::max<int16_t>(count, STATIC_BLOCK_POINTS));
  s.clear_names();
  return s;
}

// Has to follow the last setter on the working header, because the stored copy in slot k is what
// the viewer slot is pointed at.
void finish_series(int k) {
  store_current_series(k);
  graph_viewer_state().set_series_slot(k, graph_series(k).address());
}

// Series 1 of a scatter: the caller's points as markers.
SeriesHeader scatter_points_series(SeriesPointBlock points, int32_t n, const GraphDefaultsRecord& defaults) {
  const SeriesHeader s = caller_series(1, points, n);
  s.set_type(SERIES_POINTS);
  s.set_style(series_header::MARKER_KIND, 0);
  s.set_style(series_header::MARKER_COLOUR, defaults.first);
  s.set_style(series_header::MARKER_SHOWN, 1);
  finish_series(1);
  return s;
}

// A view of the same bytes, valid only as long as they are unchanged; text from the print line has
// to be copied before the line is cleared.
std::string_view as_text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Blanks and NULs are dropped at the end, but only blanks at the start. The result is a copy of
// its own, and a text of nothing but blanks gives an empty string.
std::string trimmed(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  size_t b = 0;
  while (b < n && s[b] == ' ') ++b;
  return std::string(s.substr(b, n - b));
}

// A value in 8 columns of the print line with as many decimals as fit; the
// column it starts at.
void put_fitted_number(float value, int column) {
  int16_t at = static_cast<int16_t>(column), length = 0;
  // A negative result of decimals_that_fit is raised to 0, so a value too wide for decimals is
  // still printed with none.
  put_print_real(value, NUMBER_COLUMNS, std::max(decimals_that_fit(value, NUMBER_COLUMNS), 0), length, at,
                 FMT_LINE);
}

std::array<uint8_t, GRAPH_TITLE_LINE_LENGTH> print_line_title() {
  std::array<uint8_t, GRAPH_TITLE_LINE_LENGTH> t{};
  const auto line = LineBuffer.columns(1, GRAPH_TITLE_LINE_LENGTH);
  std::copy(line.begin(), line.end(), t.begin());
  return t;
}

// Titles 2 and 3 of the scatterplot: "y = a + b * x" and the correlation.
void compose_equation_titles(std::array<uint8_t, 186>& titles, const RegressionLine& line,
                             std::string_view y_name, std::string_view x_name) {
  // The offsets follow EQUATION_TEMPLATE. With the y name "weight" (6 characters) start is 7, the
  // template fills columns 7 to 31, the intercept stands at column 10, the sign at 19, the slope
  // at 21 and the x name at 32. What runs past GRAPH_TITLE_LINE_LENGTH is cut when the title is
  // copied.
  clear_print_line();
  const std::string y = trimmed(y_name), x = trimmed(x_name);
  const int start = static_cast<int>(y.size()) + 1;
  put_print_text(1, static_cast<int>(y.size()), y);
  put_print_text(start, static_cast<int>(EQUATION_TEMPLATE.size()), EQUATION_TEMPLATE);
  put_fitted_number(line.a, start + 3);
  // A negative slope is written as "- " and its magnitude.
  if (line.b < 0) put_print_text(start + 12, 2, "- ");
  put_fitted_number(std::fabs(line.b), start + 14);
  put_print_text(start + static_cast<int>(EQUATION_TEMPLATE.size()), static_cast<int>(x.size()), x);
  // Title 2 has to be copied out here, since the correlation is composed on the same print line.
  const auto t2 = print_line_title();
  std::copy(t2.begin(), t2.end(), titles.begin() + GRAPH_TITLE_LINE_LENGTH);

  clear_print_line();
  put_print_text(1, static_cast<int>(CORRELATION_TEXT.size()), CORRELATION_TEXT);
  put_fitted_number(line.r, static_cast<int>(CORRELATION_TEXT.size()) + 1);
  const auto t3 = print_line_title();
  std::copy(t3.begin(), t3.end(), titles.begin() + 2 * GRAPH_TITLE_LINE_LENGTH);
  clear_print_line();
}

void describe(GraphTitleLines titles, std::string_view vertical, std::string_view horizontal) {
  init_graph_description(titles, vertical, static_cast<int>(vertical.size()), horizontal,
                         static_cast<int>(horizontal.size()));
}

// The two-point line a + b x from x1 to x2 in the static block of series k.
void line_series(int k, float x1, float x2, float a, float b) {
  // Overwrites the static block of series k and leaves the series loaded but not stored, so that
  // the caller can add names and colours before finish_series(k).
  const SeriesPointBlock block = graph_point_block(k);
  block.reset(STATIC_BLOCK_POINTS);
  block.set_point(1, x1, a + b * x1);
  block.set_point(2, x2, a + b * x2);
  load_current_series(k);
  const SeriesHeader s = current_series();
  s.set_point_chain(block.address());
  s.set_point_counts(2, STATIC_BLOCK_POINTS);
  s.set_type(SERIES_LINE);
}

// Only neighbours are compared, so the result is the smallest distance overall only when x is in
// order. Equal neighbours are skipped: x = 1, 1, 2, 4 gives 1. Without a usable pair
// FIRST_SMALLEST_GAP comes back.
float smallest_gap(SeriesPointBlock points, int32_t n) {
  float gap = FIRST_SMALLEST_GAP;
  for (int32_t i = 2; i <= n; ++i) {
    // A missing point breaks the sequence; the points on either side of it are not compared with
    // each other.
    if (points.point_missing(i) || points.point_missing(i - 1)) continue;
    const float d = std::fabs(points.x(i) - points.x(i - 1));
    if (d > 0 && d < gap) gap = d;
  }
  return gap;
}

// A category's name: its value label, else the value itself: whole values as
// integers, others in the significant-digit form, so that 2.5 and 2.25 stay
// apart.
std::string category_name(float value, int16_t variable) {
  // A variable number of 0 or less means there are no labels to look up. A label found is cut to 8
  // characters.
  if (variable > 0) {
    float code = value;
    FixedText<LABEL_TEXT_SIZE> label;
    if (find_value_label(code, label, variable, CODE_TO_LABEL) == 0)
      return std::string(label.view().substr(0, 8));
  }
  // Below 1E8 a whole value has at most eight digits, with a minus sign on top. Larger and
  // fractional values take the print line.
  if (std::fabs(value) < 1e8f && value == std::trunc(value))
    return std::to_string(static_cast<long long>(value));
  clear_print_line();
  // FieldFormat is shared and keeps these settings afterwards, so other code that prints has to
  // set its own.
  FieldFormat.width = NUMBER_COLUMNS;
  FieldFormat.decimals = NUMBER_COLUMNS - 2;
  FieldFormat.column = 1;
  FieldFormat.flags = FMT_LINE;
  emit_single_sig(value);
  const auto cols = LineBuffer.columns(1, NUMBER_COLUMNS);
  std::string text = trimmed(as_text(cols));
  clear_print_line();
  return text;
}

// The bits of the x value serve as its legend key, so an entry belongs to exactly one float; a
// value that was recalculated and differs in the last bit would have another key.
uint32_t key_of(float x) {
  return std::bit_cast<uint32_t>(x);
}

void request_axis_texts(std::string_view vertical, std::string_view horizontal) {
  const GraphRequest r = graph_request();
  if (!r.valid()) return;
  GraphRequest::set_axis_text(r.vertical_text(), vertical);
  GraphRequest::set_axis_text(r.horizontal_text(), horizontal);
}

}  // namespace

// Means and sums of squares are updated point by point, which avoids the loss of digits from
// subtracting large sums. For (1,2), (2,4), (3,6) this ends with xbar 2, ybar 4, sxx 2, syy 8 and
// sxy 4, so b = 2, a = 0 and r = 1. Without any usable point n is 0 and the limits keep their
// extreme starting values, so callers must test n before using them.
void compute_regression_line(int32_t n, SeriesPointBlock points, RegressionLine& line) {
  line = RegressionLine{};
  double xbar = 0, ybar = 0, sxx = 0, syy = 0, sxy = 0;
  float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  int32_t k = 0;
  for (int32_t i = 1; points.valid() && i <= n; ++i) {
    if (points.point_missing(i)) continue;
    const double x = points.x(i), y = points.y(i);
    ++k;
    const double dx = x - xbar;
    xbar += dx / k;
    // One factor uses the mean after this point and the other the mean before it; taking the same
    // mean for both would give a wrong sum.
    sxx += (x - xbar) * dx;
    const double dy = y - ybar;
    ybar += dy / k;
    syy += (y - ybar) * dy;
    sxy += (x - xbar) * dy;
    xmin = std::min(xmin, float(x));
    xmax = std::max(xmax, float(x));
    ymin = std::min(ymin, float(y));
    ymax = std::max(ymax, float(y));
  }
  line.n = k;
  line.xmin = xmin;
  line.xmax = xmax;
  line.ymin = ymin;
  line.ymax = ymax;
  line.xbar = xbar;
  line.sxx = sxx;
  // When all x are equal there is no slope to compute, and the line becomes the horizontal one
  // through the mean of y.
  double b = sxx > 0 ? sxy / sxx : 0;
  double a = ybar - b * xbar;
  if (sxx > 0 && syy > 0) {
    const double r = sxy / std::sqrt(sxx * syy);
    line.r = float(r);
    // This is the residual sum of squares. Rounding can bring it to zero or just below for a
    // perfect fit, hence the test before the square root.
    const double se2 = (1 - r * r) * syy;
    // With two points the line goes through both: no spread is left to show.
    if (se2 > 0 && k > 2) line.se = float(std::sqrt(se2 / (k - 2)));
  }
  auto negligible = [](double v) { return v >= 0 ? v < SLOPE_TOLERANCE : -v < NEGATIVE_SLOPE_TOLERANCE; };
  // The intercept was already computed with the unrounded slope, so setting a negligible slope to
  // zero does not shift it.
  if (negligible(b)) b = 0;
  if (negligible(a)) a = 0;
  line.b = float(b);
  line.a = float(a);
}

void clear_band_points(SeriesPointBlock upper_band, SeriesPointBlock lower_band, int points) {
  for (const SeriesPointBlock& block : {upper_band, lower_band})
    if (block.valid()) block.reset(static_cast<int16_t>(points));
}

// The order matters: the fit comes first, the band is computed from it and widens the y limits,
// and only then may the coefficients be zeroed and written into the titles. A band that was asked
// for but could not be drawn still selects the graph style for bands.
int build_scatterplot(SeriesPointBlock points, int32_t n, bool band, bool equation_titles,
                      bool zero_coefficients, std::string_view y_name, std::string_view x_name,
                      GraphTitleLines titles, SeriesPointBlock upper_band, SeriesPointBlock lower_band) {
  begin_graph();
  RegressionLine line;
  compute_regression_line(n, points, line);
  bool band_drawn = false;
  if (band) {
    clear_band_points(upper_band, lower_band, BAND_BLOCK_POINTS);
    // No band without spread, and none through two points (n - 2 = 0).
    if (line.sxx > 0 && line.se > 0 && line.n > 2 && upper_band.valid() && lower_band.valid()) {
      // There is one step fewer than there are points, so the first point lies at xmin and the
      // last at xmax.
      const float h = (line.xmax - line.xmin) / float(BAND_POINTS - 1);
      for (int i = 1; i <= BAND_POINTS; ++i) {
        const float x = line.xmin + float(i - 1) * h;
        const double dx = x - line.xbar;
        // The standard error of the fitted mean at x, smallest at xbar and growing to both sides.
        // With se = 2 and n = 25 it is 2 * sqrt(1/25) = 0.4 at the mean.
        const float s = float(line.se * std::sqrt(dx * dx / line.sxx + 1.0 / line.n));
        const float yhat = line.a + line.b * x;
        const float up = yhat + CONFIDENCE_FACTOR * s, down = yhat - CONFIDENCE_FACTOR * s;
        upper_band.set_point(i, x, up);
        lower_band.set_point(i, x, down);
        // The limits grow with the band, so that the fixed vertical axis has room for its outer
        // ends.
        line.ymin = std::min({line.ymin, up, down});
        line.ymax = std::max({line.ymax, up, down});
      }
      band_drawn = true;
    }
  }
  // Only the line and the equation turn to zero; the band and the correlation stay those of the
  // fit.
  if (zero_coefficients) {
    line.a = 0;
    line.b = 0;
  }
  std::array<uint8_t, 186> lines{};
  std::copy(titles.begin(), titles.end(), lines.begin());
  if (equation_titles) compose_equation_titles(lines, line, y_name, x_name);
  return build_scatter_graph(points, n, line, true, band, band_drawn, upper_band, lower_band, y_name, x_name,
                             GraphTitleLines(lines));
}

// Slot 1 takes the points, slot 2 the line, slots 3 and 4 the upper and lower band. Returns 1
// without drawing when there is no viewer state, else the result of show_graph.
int build_scatter_graph(SeriesPointBlock points, int32_t n, const RegressionLine& fitted, bool draw_line,
                        bool band, bool band_drawn, SeriesPointBlock upper_band, SeriesPointBlock lower_band,
                        std::string_view y_name, std::string_view x_name, GraphTitleLines titles) {
  clear_graph_state();
  const GraphViewerState state = graph_viewer_state();
  if (state.bytes() == nullptr) return 1;
  state.set_series_count(GRAPH_SERIES_COUNT);
  state.set_state(GRAPH_STATE_PREPARED);
  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  const GraphDefaultsRecord defaults = graph_defaults();
  RegressionLine line = fitted;

  SeriesHeader s = scatter_points_series(points, n, defaults);

  // The band is nested in this case, so it appears only together with the line. With no points
  // xmin and xmax hold no real values and nothing may be drawn from them.
  if (draw_line && !is_missing(line.a) && !is_missing(line.b) && line.n > 0) {
    line_series(2, line.xmin, line.xmax, line.a, line.b);
    s = current_series();
    const GraphRequest request = graph_request();
    s.set_first_name(trimmed(as_text(request.first_name(2))));
    s.set_second_name(trimmed(as_text(request.second_name(2))));
    s.set_style(series_header::LINE_COLOUR, defaults.second);
    finish_series(2);
    // The line can leave the range of the points at its ends, so both ends count for the vertical
    // axis.
    const float y1 = line.a + line.b * line.xmin, y2 = line.a + line.b * line.xmax;
    line.ymin = std::min({line.ymin, y1, y2});
    line.ymax = std::max({line.ymax, y1, y2});
    if (band && band_drawn) {
      int k = 3;
      for (const SeriesPointBlock& block : {upper_band, lower_band}) {
        // The chain holds the 48 points drawn of the 50-point block.
        block.set_count(BAND_POINTS);
        load_current_series(k);
        s = current_series();
        s.set_point_chain(block.address());
        s.set_point_counts(BAND_POINTS, BAND_POINTS);
        s.set_type(SERIES_LINE);
        s.set_style(series_header::LINE_KIND, 2);
        s.set_style(series_header::LINE_COLOUR, defaults.second);
        finish_series(k++);
      }
    }
  }
  float ymin = line.ymin, ymax = line.ymax, ystep = 0;
  float xmin = line.xmin, xmax = line.xmax, xstep = 0;
  // Without points the limits still are the largest floats with their signs crossed; zeros give
  // fit_axis_range a usable start.
  if (line.n == 0) ymin = ymax = xmin = xmax = 0;
  fit_axis_range(ymin, ymax, ystep, 15, 8);
  fit_axis_range(xmin, xmax, xstep, 10, 6);
  describe(titles, y_name, x_name);
  const GraphOptions options = graph_options();
  options.set_graph_style(band ? 3 : 0);
  options.set_vertical({SCALE_FIXED, ymin, ymax, ystep});
  options.set_horizontal({SCALE_FIXED, xmin, xmax, xstep});
  state.set_series_count(GRAPH_SERIES_COUNT);
  return show_graph();
}

// Nothing is fitted here: the caller gives the coefficients and the two x positions. The axes are
// set to automatic, so no limits are worked out. If a or b is missing only the points are shown.
int build_fitted_line_graph(SeriesPointBlock points, int32_t n, float x1, float x2, float a, float b,
                            GraphTitleLines titles, int graph_kind) {
  begin_graph();
  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  const GraphDefaultsRecord defaults = graph_defaults();
  scatter_points_series(points, n, defaults);
  if (!is_missing(a) && !is_missing(b)) {
    line_series(2, x1, x2, a, b);
    finish_series(2);
  }
  describe(titles, "", "");
  reset_graph_axes();
  // Must come after reset_graph_axes, which sets the style to 0. Kinds 21 to 23 keep 0, the others
  // get 3.
  graph_options().set_graph_style(graph_kind >= 21 && graph_kind <= 23 ? 0 : 3);
  return show_graph();
}

void reset_graph_axes() {
  const GraphOptions options = graph_options();
  if (!options.valid()) return;
  options.set_graph_style(0);
  options.set_layout_code(2);
  for (int j = 1; j <= 4; ++j) {
    const AxisRecord axis = options.axis(j);
    axis.set_line_style(2);
    axis.set_tick_style(2);
    if (j <= 2) axis.set_grid(0);
  }
  options.axis(1).set_display(1);
  options.set_vertical_mode(SCALE_AUTOMATIC);
  options.set_horizontal_mode(SCALE_AUTOMATIC);
}

// The sign of step gives the direction, and the limit moves until it lies strictly beyond value:
// limit 10, step 5 and value 18 end at 20, while value 20 ends at 25. A step of practically zero
// leaves the limit alone.
void extend_axis_limit(float& limit, float step, float value) {
  if (std::fabs(step) < 3E-20f) return;
  for (int round = 0;; ++round) {
    if (step > 0 ? value < limit : value > limit) return;
    // Ends the loop when the steps cannot get there, for instance when step is too small to change
    // a large limit or value is not a number. The limit reached so far is kept.
    if (round == EXTEND_ROUNDS) {
      beep_times(1);
      return;
    }
    limit = limit + step;
  }
}

// Works on the current series, which must be loaded. It also sets that series' bars, FILL_SHOWN
// and FILL_KIND and the graph style, so a caller that wants other values has to set them after
// this call.
void set_series_axes(float xmin, float xmax, float xstep, float ymin, float ymax, uint8_t type) {
  const GraphOptions options = graph_options();
  const SeriesHeader s = current_series();
  if (!options.valid()) return;
  float lo = ymin, hi = ymax, step = 0;
  fit_axis_range(lo, hi, step, 20, 15);
  // Takes back a fitted top more than twice the data: with ymax 9, a fit of 20 in steps of 5
  // becomes 10 in steps of 2.5.
  if (hi > 2 * ymax && step > 1) {
    hi /= 2;
    step /= 2;
  }
  if (type == SERIES_HISTOGRAM) {
    // Histogram bars are counts, so the tick step has to be whole; 2.5 becomes 3.
    if (step != std::trunc(step)) step = std::trunc(step) + 1;
    options.axis(1).set_tick_style(0);
    s.set_bars(1);
    s.set_style(series_header::FILL_SHOWN, 1);
  } else {
    options.axis(1).set_tick_style(2);
    s.set_bars(1);
    s.set_style(series_header::FILL_SHOWN, 0);
  }
  options.set_vertical({SCALE_FIXED, lo, hi, step});
  options.set_graph_style(2);
  options.set_layout_code(2);
  const AxisRecord axis1 = options.axis(1), axis2 = options.axis(2), axis3 = options.axis(3),
                   axis4 = options.axis(4);
  axis1.set_display(1);
  axis1.set_line_style(2);
  axis1.set_grid(0);
  axis2.set_line_style(2);
  axis2.set_tick_style(0);
  axis2.set_grid(0);
  axis3.set_line_style(2);
  axis3.set_tick_style(0);
  axis4.set_line_style(axis2.line_style());
  axis4.set_tick_style(0);
  // Types 3 to 5 get one more step of room at the right: xmax 10 with xstep 2 ends the axis at 12.
  const float top = (type >= 3 && type <= 5) ? xmax + xstep : xmax;
  options.set_horizontal({SCALE_FIXED, xmin, top, xstep});
  options.set_second_horizontal({SCALE_FIXED, xmin, top, xstep});
  s.set_style(series_header::FILL_KIND, 6);
}

int build_series_plot(SeriesPointBlock points, int32_t n, std::span<const char> names,
                      std::span<const uint32_t> keys, int name_count, float xmin, float xmax, float xstep,
                      float ymin, float ymax, uint8_t type, GraphTitleLines titles) {
  begin_graph();
  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  describe(titles, "", "");
  SeriesHeader s = caller_series(1, points, n);
  s.set_type(type);
  set_series_axes(xmin, xmax, xstep, ymin, ymax, type);
  // From here on, settings made by set_series_axes are replaced with those of this plot, so these
  // lines cannot move above that call.
  graph_options().set_graph_style(type == SERIES_POINTS ? 3 : 2);
  s.set_bars(0);
  s.set_style(series_header::FILL_SHOWN, 1);
  s.set_style(series_header::MARKER_SHOWN, 1);
  if (type == SERIES_BARS) {
    s.set_style(series_header::FILL_KIND, 6);
    s.set_bars(1);
    s.set_style(series_header::MARKER_SHOWN, 0);
    // Bars take 80 percent of the smallest distance, so neighbours do not touch: x = 1, 2, 4 gives
    // a width of 0.8. A single bar has no neighbour and uses the width of the axis.
    s.set_bar_width(0.8f * (n == 1 ? xmax - xmin : smallest_gap(points, n)));
  } else {
    s.set_style(series_header::MARKER_KIND, 0);
  }
  // Limits the count to whole name fields and existing keys: a count of 5 with 4 keys and room for
  // 3 names adds 3 entries, and a negative count adds none.
  const int m =
      std::clamp(name_count, 0, static_cast<int>(std::min(keys.size(), names.size() / GRAPH_NAME_LENGTH)));
  for (int i = 0; i < m; ++i)
    add_graph_legend_entry(keys[size_t(i)],
                           std::string_view(names.data() + GRAPH_NAME_LENGTH * i, GRAPH_NAME_LENGTH));
  finish_series(1);
  return show_graph();
}

// Sorts the caller's values in place. The memory at work must hold the bar block and,
// HISTOGRAM_BAR_BLOCK_BYTES behind it, the curve block; if either is invalid 1 is returned. Fewer
// than 3 values return 0 with status set and no graph drawn, so callers have to look at both
// results.
int build_histogram(std::span<float> values, int32_t n, int16_t variable, GraphTitleLines titles,
                    uint32_t work, int16_t& status) {
  status = 0;
  const SeriesPointBlock bars = point_block_at(work, HISTOGRAM_MAX_INTERVALS);
  const SeriesPointBlock curve = point_block_at(work + HISTOGRAM_BAR_BLOCK_BYTES, CURVE_POINTS);
  if (!bars.valid() || !curve.valid()) return 1;
  curve.reset(CURVE_POINTS);
  n = std::min<int32_t>(n, static_cast<int32_t>(values.size()));
  if (n < 3) {
    status = HISTOGRAM_TOO_FEW_VALUES;
    return 0;
  }
  // Ascending order puts equal values side by side, the extremes at the ends, and lets the
  // intervals below be filled in a single walk.
  heap_sort_values(n, values, 'A');

  // Moments and the distinct values in one pass.
  double mean = 0, squares = 0;
  int32_t distinct = 0;
  std::array<float, HISTOGRAM_MAX_CATEGORIES> categories{};
  std::array<int32_t, HISTOGRAM_MAX_CATEGORIES> counts{};
  for (int32_t i = 0; i < n; ++i) {
    const double v = values[size_t(i)];
    const double d = v - mean;
    mean += d / (i + 1);
    squares += (v - mean) * d;
    // A new category opens at each change of value: 1, 1, 2, 5, 5 gives the categories 1, 2, 5
    // with counts 2, 1, 2.
    if (i == 0 || values[size_t(i)] != values[size_t(i - 1)]) {
      if (distinct < HISTOGRAM_MAX_CATEGORIES) categories[size_t(distinct)] = values[size_t(i)];
      ++distinct;
    }
    // Counting stops once there are too many distinct values; the counts are then incomplete, but
    // the interval branch does not use them.
    if (distinct <= HISTOGRAM_MAX_CATEGORIES) ++counts[size_t(distinct - 1)];
  }
  const double variance = squares / (n - 1);
  const float vmin = values[0], vmax = values[size_t(n - 1)];
  const bool categorical = distinct <= HISTOGRAM_MAX_CATEGORIES;

  int bar_count = 0;
  float lower = 0, upper = 0, width = 0;
  bars.reset(HISTOGRAM_MAX_INTERVALS);
  std::array<std::string, HISTOGRAM_MAX_CATEGORIES> names{};
  if (categorical) {
    bar_count = distinct;
    for (int i = 1; i <= bar_count; ++i) {
      bars.set_point(i, categories[size_t(i - 1)], float(counts[size_t(i - 1)]));
      names[size_t(i - 1)] = category_name(categories[size_t(i - 1)], variable);
    }
    // The axis reaches one gap beyond the outer categories: 1, 2, 5 has the gap 1 and runs from 0
    // to 6. A single category has no gap and takes 1.
    width = bar_count > 1 ? smallest_gap(bars, bar_count) : 1.0f;
    lower = vmin - width;
    upper = vmax + width;
  } else {
    const float range = vmax - vmin;
    const int32_t q = n / 3;
    float w = range / float(q - 1);
    // This comes to about q - 1, so 60 values ask for roughly 19 intervals before the limits
    // apply. The negated test below also catches a result that is not a number.
    float k = std::trunc(range / w);
    if (!(k <= HISTOGRAM_MAX_INTERVALS)) k = HISTOGRAM_MAX_INTERVALS;
    if (k < HISTOGRAM_MIN_INTERVALS) k = HISTOGRAM_MIN_INTERVALS;
    w = range / (k - 1);
    lower = vmin;
    upper = vmax;
    fit_axis_range(lower, upper, w, 24, static_cast<int16_t>(k));
    width = w;
    // The fit may have moved the limits and the width, so the number of bars is worked out again
    // and held within the arrays.
    bar_count =
        std::clamp(static_cast<int>(std::lround((upper - lower) / width)), 1, HISTOGRAM_MAX_INTERVALS);
    // A value on a boundary belongs to the interval below it: with lower 0 and width 10, the value
    // 10 falls in interval 1 and 10.5 in interval 2. The last interval takes whatever is left. The
    // index only moves forward, which relies on the sorted values.
    int interval = 1;
    std::array<int32_t, HISTOGRAM_MAX_INTERVALS> in_interval{};
    for (int32_t i = 0; i < n; ++i) {
      while (interval < bar_count && values[size_t(i)] > lower + float(interval) * width) ++interval;
      ++in_interval[size_t(interval - 1)];
    }
    // Each bar stands at the upper boundary of its interval, not at its middle.
    for (int i = 1; i <= bar_count; ++i)
      bars.set_point(i, lower + float(i) * width, float(in_interval[size_t(i - 1)]));
  }
  float tallest = 0;
  for (int i = 1; i <= bar_count; ++i) tallest = std::max(tallest, bars.y(i));

  // The marks at two standard deviations, with the horizontal limits moved
  // out until they fit.
  const bool marks = variance > 0;
  const float sd = marks ? float(std::sqrt(variance)) : 0;
  if (marks) {
    extend_axis_limit(lower, -width, float(mean) - 2 * sd);
    extend_axis_limit(upper, width, float(mean) + 2 * sd);
  }

  // The expected normal curve over the axis.
  const float h = (upper - lower) / 48;
  // The probability the normal distribution gives to the plotted range, half a strip beyond each
  // end included. Dividing by it makes up for the tails that are cut off.
  const double p =
      normal_cdf(lower + 48 * h + h / 2, mean, variance) - normal_cdf(lower - h / 2, mean, variance);
  float top = tallest;
  for (int i = 1; i <= CURVE_POINTS; ++i) {
    const float x = lower + float(i - 1) * h;
    // The expected count in a strip of width h around x, scaled from strip width to bar width so
    // that the curve can be compared with the bars; 100 values in 10 bars have a mean bar height
    // of 10.
    double y = n * (normal_cdf(x + h / 2, mean, variance) - normal_cdf(x - h / 2, mean, variance)) *
               CURVE_POINTS / bar_count;
    if (p > 0) y /= p;
    curve.set_point(i, x, float(y));
    // The vertical axis has to hold the curve too, which may rise above the tallest bar.
    top = std::max(top, float(y));
  }

  request_axis_texts("Frequency ", categorical ? "Value " : "Upper Boundaries ");

  // The description.
  clear_graph_state();
  const GraphViewerState state = graph_viewer_state();
  state.set_series_count(GRAPH_SERIES_COUNT);
  state.set_state(GRAPH_STATE_PREPARED);
  for (int k = 2; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  init_graph_series(1);
  const GraphDefaultsRecord defaults = graph_defaults();
  describe(titles, " N.obs", "N.obs");
  SeriesHeader s = caller_series(1, bars, bar_count);
  s.set_type(SERIES_HISTOGRAM);
  s.set_style(series_header::MARKER_KIND, 3);
  s.set_style(series_header::MARKER_COLOUR, defaults.first);
  s.set_style(series_header::FILL_COLOUR, defaults.first);
  s.set_style(series_header::FILL_KIND, 2);
  s.set_style(series_header::MARKER_SHOWN, 0);
  s.set_bar_width(0.8f * width);
  s.set_style(series_header::FILL_SHOWN, 1);
  s.set_style(series_header::LABEL_SHOWN, 0);
  s.set_bars(1);
  s.set_style(series_header::LINE_COLOUR, defaults.second);
  set_series_axes(lower, upper, width, 0, top, SERIES_HISTOGRAM);
  finish_series(1);

  if (marks) {
    for (int k = 2; k <= 3; ++k) {
      // Series 2 is the lower mark and series 3 the upper: mean 50 and deviation 10 give vertical
      // lines at 30 and 70, as high as the tallest bar.
      const float x = float(mean) + (k == 2 ? -2 : 2) * sd;
      const SeriesPointBlock block = graph_point_block(k);
      block.reset(STATIC_BLOCK_POINTS);
      block.set_point(1, x, 0);
      block.set_point(2, x, tallest);
      load_current_series(k);
      s = current_series();
      s.set_point_chain(block.address());
      s.set_point_counts(k == 2 ? STATIC_BLOCK_POINTS : 2, STATIC_BLOCK_POINTS);
      if (k == 2) s.set_first_name(TWO_SD_NAME);
      s.set_type(SERIES_LINE);
      s.set_style(series_header::LINE_KIND, 1);
      s.set_style(series_header::MARKER_SHOWN, 0);
      s.set_style(series_header::LINE_COLOUR, defaults.second);
      finish_series(k);
    }
  }
  // The curve moves up to slot 2 when the marks are absent, and in that case it is given its own
  // name there.
  const int curve_slot = marks ? 4 : 2;
  load_current_series(curve_slot);
  s = current_series();
  s.set_point_chain(curve.address());
  s.set_point_counts(CURVE_POINTS, CURVE_POINTS);
  s.set_type(SERIES_LINE);
  s.set_style(series_header::MARKER_KIND, 6);
  s.set_style(series_header::LINE_KIND, 0);
  s.set_style(series_header::MARKER_SHOWN, 0);
  s.set_style(series_header::LINE_COLOUR, defaults.second);
  if (!marks) {
    s.set_first_name("Expected");
    s.set_second_name("Normal");
  }
  finish_series(curve_slot);

  // The keys are the bits of the x values in the bar block, so each category name goes with its
  // own bar.
  if (categorical)
    for (int i = 1; i <= bar_count; ++i) add_graph_legend_entry(key_of(bars.x(i)), names[size_t(i - 1)]);
  state.set_series_count(GRAPH_SERIES_COUNT);
  return show_graph();
}

double normal_cdf(double x, double mean, double variance) {
  // Without spread the result is 0 for every x, so differences of two calls vanish as well.
  if (variance <= 0) return 0;
  return normal_tail_as66((x - mean) / std::sqrt(variance), false);
}

double normal_tail_as66(double z_in, bool upper) {
  // Hill's algorithm AS 66 with its published constants, in single precision.
  constexpr float LTONE = 7.0f, UTZERO = 18.66f, CON = 1.28f;
  constexpr float A1 = 0.398942280444f, A2 = 0.399903438504f, A3 = 5.75885480458f, A4 = 29.8213557808f,
                  A5 = 2.62433121679f, A6 = 48.6959930692f, A7 = 5.92885724438f;
  constexpr float B1 = 0.398942280385f, B2 = 3.8052e-8f, B3 = 1.00000615302f, B4 = 3.98064794e-4f,
                  B5 = 1.98615381364f, B6 = 0.151679116635f, B7 = 5.29330324926f, B8 = 4.8385912808f,
                  B9 = 15.1508972451f, B10 = 0.742380924027f, B11 = 30.789933034f, B12 = 3.99019417011f;
  bool up = upper;
  float z = static_cast<float>(z_in);
  // By symmetry the area below -z equals the area above z, so a negative argument is mirrored and
  // the wanted side swapped.
  if (z < 0) {
    up = !up;
    z = -z;
  }
  float tail = 0;
  // Beyond these limits the tail stays 0. The lower area at z = 8 is therefore exactly 1, while at
  // z = -8 it is still computed, since after mirroring the upper limit UTZERO applies.
  if (z <= LTONE || (up && z <= UTZERO)) {
    const float y = 0.5f * z * z;
    // Larger z use a continued fraction, smaller ones a rational form around one half; z = 0 gives
    // exactly 0.5.
    if (z > CON)
      tail = B1 * std::exp(-y) /
             (z - B2 + B3 / (z + B4 + B5 / (z - B6 + B7 / (z + B8 - B9 / (z + B10 + B11 / (z + B12))))));
    else
      tail = 0.5f - z * (A1 - A2 * y / (y + A3 - A4 / (y + A5 + A6 / (y + A7))));
  }
  return up ? tail : 1.0f - tail;
}

// Sorts the first n values in place without extra memory; n is cut to the span, and elements
// behind n stay untouched. An order other than 'D' or 'd' means ascending.
void heap_sort_values(int32_t n, std::span<float> values, char order) {
  n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(values.size()));
  // Lets the value at root sink below its larger child until neither child exceeds it; only
  // elements before end belong to the heap.
  auto sift = [&](int32_t root, int32_t end) {
    while (2 * root + 1 < end) {
      int32_t child = 2 * root + 1;
      if (child + 1 < end && values[size_t(child)] < values[size_t(child + 1)]) ++child;
      if (!(values[size_t(root)] < values[size_t(child)])) return;
      std::swap(values[size_t(root)], values[size_t(child)]);
      root = child;
    }
  };
  // Starts at the last element that has a child: for n = 5 that is index 1, with children 3 and 4.
  // For n below 2 neither loop runs.
  for (int32_t start = n / 2 - 1; start >= 0; --start) sift(start, n);
  for (int32_t end = n - 1; end > 0; --end) {
    // The root is the largest value left, so it goes to the end of the shrinking heap and the new
    // root is sifted down again.
    std::swap(values[0], values[size_t(end)]);
    sift(0, end);
  }
  if (order == 'D' || order == 'd') std::reverse(values.begin(), values.begin() + n);
}

}  // namespace qex
