#pragma once
// The standard graphs of analysis results: a scatterplot with its fitted
// regression line and 95% confidence band, points with a straight line
// through them, a histogram with the expected normal curve and marks at two
// standard deviations from the mean, and a plot of one point series as bars,
// lines, points or steps.  Each builder fills the description records and
// returns show_graph's result (1 when the hand-off could not be set up).
//
// Points are single-precision (x, y) pairs in point blocks that the caller
// keeps in its WorkArray; the missing value (all one bits) marks a point that
// is not drawn.
#include <cstdint>
#include <span>
#include <string_view>

#include "services/graph_records.h"

namespace qex {

inline constexpr float CONFIDENCE_FACTOR = 1.96f;
inline constexpr int BAND_POINTS = 48;
inline constexpr int BAND_BLOCK_POINTS = 50;
inline constexpr int CURVE_POINTS = 50;
inline constexpr int HISTOGRAM_MIN_INTERVALS = 12;
inline constexpr int HISTOGRAM_MAX_INTERVALS = 20;
inline constexpr int HISTOGRAM_MAX_CATEGORIES = 20;
inline constexpr float FIRST_SMALLEST_GAP = 3.0E15f;
// The legend name of the marks at two standard deviations: the plus-minus
// sign of code page 437 and "2 Std.Dev.".
inline constexpr std::string_view TWO_SD_NAME =
    "\xF1"
    "2 Std.Dev.";
inline constexpr int16_t HISTOGRAM_TOO_FEW_VALUES = 9;

// The histogram's own blocks in the caller's WorkArray: the bars (up to 20)
// and the expected curve (50 points).
inline constexpr uint32_t HISTOGRAM_BAR_BLOCK_BYTES = SeriesPointBlock::bytes_for(HISTOGRAM_MAX_INTERVALS);
inline constexpr uint32_t HISTOGRAM_WORK_BYTES =
    HISTOGRAM_BAR_BLOCK_BYTES + SeriesPointBlock::bytes_for(CURVE_POINTS);

struct RegressionLine {
  int32_t n = 0;  // the pairs used (pairs with a missing coordinate are left out)
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double xbar = 0, sxx = 0;
  float b = 0, a = 0, r = 0, se = 0;
};

// One pass of running moments over the first n points of the block.
void compute_regression_line(int32_t n, SeriesPointBlock points, RegressionLine& line);

// The three 62-character title lines that every builder takes.
using GraphTitleLines = std::span<const uint8_t, 3 * GRAPH_TITLE_LINE_LENGTH>;

// A scatterplot of the n points: regression, with `band` the 95% band in the
// two 50-point blocks, with `equation_titles` the equation and r as titles 2
// and 3, with `zero_coefficients` the line's coefficients set to 0 after the
// band.  The names are 8-character texts.
int build_scatterplot(SeriesPointBlock points, int32_t n, bool band, bool equation_titles,
                      bool zero_coefficients, std::string_view y_name, std::string_view x_name,
                      GraphTitleLines titles, SeriesPointBlock upper_band, SeriesPointBlock lower_band);
int build_scatter_graph(SeriesPointBlock points, int32_t n, const RegressionLine& line, bool draw_line,
                        bool band, bool band_drawn, SeriesPointBlock upper_band, SeriesPointBlock lower_band,
                        std::string_view y_name, std::string_view x_name, GraphTitleLines titles);
void clear_band_points(SeriesPointBlock upper_band, SeriesPointBlock lower_band, int points);
// Series 1 the points, series 2 the line a + b x between x1 and x2.
int build_fitted_line_graph(SeriesPointBlock points, int32_t n, float x1, float x2, float a, float b,
                            GraphTitleLines titles, int graph_kind);
void reset_graph_axes();

// A histogram of the n values (sorted in place).  `variable` names the data
// file variable whose value labels name the categories (0: none); `work` is
// the linear address of HISTOGRAM_WORK_BYTES of the caller's.  status is 9,
// and nothing is drawn, with fewer than 3 values.
int build_histogram(std::span<float> values, int32_t n, int16_t variable, GraphTitleLines titles,
                    uint32_t work, int16_t& status);
// Moves the limit by steps until it lies beyond the value.
void extend_axis_limit(float& limit, float step, float value);

// Series 1 of the given type over the fixed axes, with one legend entry per
// name (8 characters each) at its key.
int build_series_plot(SeriesPointBlock points, int32_t n, std::span<const char> names,
                      std::span<const uint32_t> keys, int name_count, float xmin, float xmax, float xstep,
                      float ymin, float ymax, uint8_t type, GraphTitleLines titles);
// Both scales fixed; acts on the CurrentSeries' bar bytes.
void set_series_axes(float xmin, float xmax, float xstep, float ymin, float ymax, uint8_t type);

// The lower-tail probability of x under the normal distribution; 0 when the
// variance is not positive.
double normal_cdf(double x, double mean, double variance);
// The AS 66 tail area of z, the upper tail when the flag is set.
double normal_tail_as66(double z, bool upper);
// Ascending; descending for the order letter 'D' or 'd'.
void heap_sort_values(int32_t n, std::span<float> values, char order);

}  // namespace qex
