/*
 * Computes the item and scale statistics in one reading of the weighted cases, two when missing
 * values are replaced by means. reliability_item_pass lays spans over the global arrays; a compute
 * function then calls begin_main_pass, feeds each accepted case to its own callback through
 * run_item_cases, and turns the running sums into statistics at the end. Until that last step the
 * deviation arrays hold sums of squares and the skewness and kurtosis fields hold raw central
 * moments, so the completing functions must run once, after the last case. Counts go to
 * ReliabilitySpec, scale results to ScaleStatistics and the outcome to Session.analysis_status.
 */
#include "modules/reliability/item_data_pass.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string_view>
#include <vector>

#include "frame/progress_box.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/reliability/reliability_spec.h"
#include "services/case_vector.h"
#include "services/weighted_cases.h"
#include "services/work_markers.h"

namespace qex {

ScaleStatisticsRecord ScaleStatistics;
// Holds the item-rest statistics and the half lists' positions that compute_item_total_statistics
// writes through the spans of its pass.
ItemTotalArraysRecord ItemTotalArrays;

namespace {

// The minimum starts at this value and the maximum at its negative, so the first score replaces
// both. It lies just below the largest double.
constexpr double EXTREME_START = 1.67E+308;
constexpr std::string_view COMPUTING_TEXT = "Computing correlation coefficients ... ";

// Turns an item number counted from 1 into a span index counted from 0. The asserts use at(m + 1),
// which is m, as the size needed; 0 must not be passed, since it would wrap to a huge index.
size_t at(int32_t i) {
  return static_cast<size_t>(i - 1);
}

}  // namespace

// Sets the status and gives the result together, so a compute function can return it directly when
// the reading fails.
int fail_read() {
  Session.analysis_status = ITEM_STATUS_READ_ERROR;
  return ITEM_PASS_FAILED;
}

namespace {

// Called by the means pass and again by the main pass after it, so the cases of a double reading
// are counted once.
void start_counts(ItemPass& pass) {
  ReliabilitySpecRecord& r = ReliabilitySpec;
  r.cases_read = 0;
  r.valid_cases = 0;
  r.distinct_cases_read = 0.0;
  r.distinct_valid_cases = 0.0;
  pass.substituted_cases = 0;
}

// The statistics the pass computes back to their start; alpha and the
// standardized alpha belong to the results side.
void start_scale_statistics() {
  ScaleStatisticsRecord& s = ScaleStatistics;
  const double alpha = s.alpha, standardized = s.standardized_alpha;
  s = ScaleStatisticsRecord{};
  s.alpha = alpha;
  s.standardized_alpha = standardized;
  s.minimum = EXTREME_START;
  s.maximum = -EXTREME_START;
}

// The scale score's running mean, variance (divisor n) and third and fourth
// central moments, kept in the mean, variance, skewness and kurtosis fields
// until the pass completes them.
void add_scale_score(double t, double n) {
  // All old moments are taken before any field is written, since each new one needs the lower old
  // ones. n includes this score; at n = 1 the factor q is 0 and wipes out the start values. Scores
  // 1 and 3: the second gives d = 2, e = 1, mean 2, variance (2 * 1 + 0) * 0.5 = 1, third moment 0
  // and fourth moment 1.
  ScaleStatisticsRecord& s = ScaleStatistics;
  const double q = (n - 1.0) / n;
  const double m = s.scale_mean;
  const double v = s.scale_variance;
  const double m3 = s.skewness;
  const double m4 = s.kurtosis;
  const double d = t - m;
  const double e = d / n;
  const double m_new = m + e;
  const double f = m - m_new;
  const double g = t - m_new;
  s.scale_mean = m_new;
  s.scale_variance = (d * e + v) * q;
  s.skewness = ((3.0 * v + f * f) * f + m3) * q + g * g * g / n;
  s.kurtosis = ((6.0 * v + f * f) * f * f + 4.0 * f * m3 + m4) * q + g * g * g * g / n;
  if (t < s.minimum) s.minimum = t;
  if (t > s.maximum) s.maximum = t;
  s.scale_sum += t;
}

}  // namespace

// One item value into its running mean and sum of squared deviations.
void add_item_value(std::span<double> means, std::span<double> squares, int32_t i, double x, double n) {
  // The square is the deviation from the old mean times that from the new one, which avoids a
  // second reading. Values 2 and 4: the second has d = 2, moves the mean to 3 and adds (4 - 3) * 2
  // = 2; divided by n = 2 this is the variance 1.
  const double d = x - means[at(i)];
  means[at(i)] += d / n;
  squares[at(i)] += (x - means[at(i)]) * d;
}

// The items' standard deviations from their sums of squares; a variance that
// is not above 0 gives 0 and status 1.
void complete_item_deviations(std::span<double> deviations, int32_t m, double n) {
  // Each sum of squares is replaced in place by its deviation, so a second call would treat
  // deviations as sums. An item without variance does not stop the loop; the others are still
  // completed.
  for (int32_t i = 1; i <= m; ++i) {
    const double variance = deviations[at(i)] / n;
    if (variance <= 0.0) {
      deviations[at(i)] = 0.0;
      Session.analysis_status = ITEM_STATUS_ZERO_VARIANCE;
    } else {
      deviations[at(i)] = std::sqrt(variance);
    }
  }
}

// Read errors do not come through here; they return by way of fail_read.
int pass_result() {
  return Session.analysis_status > ITEM_STATUS_DONE ? ITEM_PASS_STATUS : ITEM_PASS_DONE;
}

namespace {

// With mean substitution the means pass first; its means stay as the
// substitutes of the main pass.  0 go on, else the pass's result.
int take_substitutes(ItemPass& pass, std::vector<double>& substitutes) {
  if (pass.missing_data != MISSING_MEANS) return 0;
  const int means = compute_item_means(pass);
  if (means != ITEM_PASS_DONE) return means;
  // A copy is needed because begin_main_pass sets pass.means to 0 and the main pass builds its own
  // running means there.
  substitutes.assign(pass.means.begin(), pass.means.end());
  return 0;
}

}  // namespace

// After the cases: without a valid one status 3 and false; else the scale's
// moments are completed.
bool complete_valid_pass(double n) {
  // The callers return at false, before they divide by n.
  if (n == 0.0) {
    Session.analysis_status = ITEM_STATUS_NO_VALID_CASE;
    return false;
  }
  complete_scale_moments(n);
  return true;
}

// The start of a main pass: with mean substitution the means pass first,
// then the counts, the statistics and the item arrays from 0.  0 go on, else
// the means pass's result.
int begin_main_pass(ItemPass& pass, std::vector<double>& substitutes) {
  // The means pass has to come first: it leaves its own counts, means and status behind, and the
  // steps below reset them for the main pass. If it ends with a result of its own, that status
  // stays for the caller.
  if (const int means = take_substitutes(pass, substitutes); means != 0) return means;
  start_counts(pass);
  start_scale_statistics();
  Session.analysis_status = ITEM_STATUS_DONE;
  std::fill(pass.means.begin(), pass.means.end(), 0.0);
  std::fill(pass.deviations.begin(), pass.deviations.end(), 0.0);
  return 0;
}

void open_cell_progress(int32_t cells) {
  open_progress_box(cells);
  // The box need not have opened; its row and column are used only if it has. The text goes one
  // row above the position kept in ProgressState.
  if (progress_box_open()) {
    set_attr_window();
    write_text_at(ProgressState.row - 1, ProgressState.column, static_cast<int>(COMPUTING_TEXT.size()),
                  COMPUTING_TEXT);
    set_attr_normal();
  }
}

// Nothing is copied: what a compute function writes through the pass lands in the global arrays.
// Those count from 1, so each span starts at element 1 and is itself indexed from 0.
ItemPass reliability_item_pass() {
  const size_t m = static_cast<size_t>(std::clamp<int16_t>(ReliabilitySpec.item_count, 0, MAX_ITEMS));
  // 4 items need 10 cells. The cap matters for lists too long for the packed matrix, which can
  // still be analyzed without one.
  const size_t cells = std::min(m * (m + 1) / 2, static_cast<size_t>(MAX_PACKED_CELLS));
  ReliabilityArraysRecord& a = ReliabilityArrays;
  ItemTotalArraysRecord& t = ItemTotalArrays;
  ItemPass pass;
  pass.items = std::span(a.items).subspan(1, m);
  pass.missing_codes = std::span(a.missing).subspan(1, m);
  pass.missing_data = ReliabilitySpec.missing_data;
  // Without split halves the half spans stay empty, which is how compute_item_total_statistics
  // knows to leave the halves out.
  if (ReliabilityOptions.split_half == OPTION_YES) {
    const size_t h1 = static_cast<size_t>(std::clamp<int16_t>(HalfListsAndCodes.first_half_count, 0, MAX_ITEMS));
    const size_t h2 = static_cast<size_t>(std::clamp<int16_t>(HalfListsAndCodes.second_half_count, 0, MAX_ITEMS));
    pass.half1 = std::span(a.half1).subspan(1, h1);
    pass.half2 = std::span(a.half2).subspan(1, h2);
    pass.half1_positions = std::span(t.half1_positions).subspan(1, h1);
    pass.half2_positions = std::span(t.half2_positions).subspan(1, h2);
  }
  pass.means = std::span(a.means).subspan(1, m);
  pass.deviations = std::span(a.deviations).subspan(1, m);
  pass.matrix = std::span(a.matrix).subspan(1, cells);
  pass.rest_deviations = std::span(t.rest_deviations).subspan(1, m);
  pass.rest_correlations = std::span(t.rest_correlations).subspan(1, m);
  return pass;
}

// Hands each usable case to valid, with n already counting it and the scale moments already
// updated. An empty accept takes every case. On a read error it returns ITEM_PASS_FAILED but
// leaves the status alone; the callers here set it through fail_read.
int run_item_cases(ItemPass& pass, std::span<const double> substitutes,
                   const std::function<void(std::span<const double> x, double n)>& valid,
                   const std::function<bool(std::span<const double> x)>& accept) {
  const int32_t m = static_cast<int32_t>(pass.items.size());
  assert(pass.missing_codes.size() >= static_cast<size_t>(m));
  const bool substitute = pass.missing_data == MISSING_MEANS;
  assert(!substitute || substitutes.size() >= static_cast<size_t>(m));
  const std::span<const uint64_t> codes = pass.missing_codes;
  std::vector<double> x(static_cast<size_t>(m));
  ReliabilitySpecRecord& counts = ReliabilitySpec;
  double n = 0.0;

  CaseVector vector;
  const int read = read_weighted_cases(vector, [&](const CaseUse& use) {
    // Runs once for each use of a case, so a case used 5 times adds 5 to cases_read but only 1, at
    // its last use, to the distinct count.
    counts.cases_read += 1;
    if (use.last()) counts.distinct_cases_read += 1.0;
    bool had_missing = false;
    for (int32_t i = 1; i <= m; ++i) {
      if (!is_missing_case_value(vector, pass.items[at(i)], codes[at(i)], MISSING_MAGNITUDE_SINGLE, x[at(i)]))
        continue;
      if (!substitute) {
        // Every further use of the case would be dropped as well: they are
        // counted as read and not made.
        counts.cases_read += use.uses - use.pass;
        // A case dropped at use 1 of 5 adds the remaining 4 to cases_read and enters the distinct
        // count here, as its last use will not come. If this is the last use, it has been counted
        // above.
        if (!use.last()) counts.distinct_cases_read += 1.0;
        return CASE_DROPPED;
      }
      x[at(i)] = substitutes[at(i)];
      had_missing = true;
    }
    // Asked after the substitution, so accept sees a complete row, and before the valid and
    // substituted counts, so a refused case enters neither.
    if (accept && !accept(x)) {
      counts.cases_read += use.uses - use.pass;
      if (!use.last()) counts.distinct_cases_read += 1.0;
      return CASE_DROPPED;
    }
    // Set before valid is called, so that the callback can already read it for this case.
    counts.case_had_missing = had_missing ? 1 : 0;
    double t = 0.0;
    for (const double value : x) t += value;
    n += 1.0;
    counts.valid_cases += 1;
    if (use.last()) counts.distinct_valid_cases += 1.0;
    if (had_missing) pass.substituted_cases += 1;
    add_scale_score(t, n);
    valid(x, n);
    return CASE_NEXT_USE;
  });
  return read == CASES_DONE ? 0 : ITEM_PASS_FAILED;
}

// Turns the raw moments into coefficients: skewness uses the deviation with divisor n - 1,
// kurtosis the variance with divisor n, less 3. Scores 0, 0, 3 have variance 2 and moments 2 and
// 6, which gives 2 / 1.732^3 = 0.385 and 6 / 4 - 3 = -1.5. With too few cases or no variance the
// coefficients are 0.
void complete_scale_moments(double n) {
  ScaleStatisticsRecord& s = ScaleStatistics;
  const double v = s.scale_variance;
  const double m3 = s.skewness;
  const double m4 = s.kurtosis;
  s.skewness = 0.0;
  s.kurtosis = 0.0;
  if (v > 0.0 && n > 1.0) {
    const double sd = std::sqrt(v * n / (n - 1.0));
    s.skewness = m3 / (sd * sd * sd);
  }
  if (v > 0.0 && n > 2.0) s.kurtosis = m4 / (v * v) - 3.0;
  s.scale_sd = std::sqrt(std::max(v, 0.0));
}

// Each item has its own count of values, so a value missing in one item does not take the case
// away from the others. Valid cases are not counted here and stay at 0.
int compute_item_means(ItemPass& pass) {
  const int32_t m = static_cast<int32_t>(pass.items.size());
  assert(pass.missing_codes.size() >= static_cast<size_t>(m));
  start_counts(pass);
  Session.analysis_status = ITEM_STATUS_DONE;
  std::fill(pass.means.begin(), pass.means.end(), 0.0);
  std::vector<double> present(static_cast<size_t>(m), 0.0);
  const std::span<const uint64_t> codes = pass.missing_codes;

  CaseVector vector;
  const int read = read_weighted_cases(vector, [&](const CaseUse& use) {
    ReliabilitySpec.cases_read += 1;
    if (use.last()) ReliabilitySpec.distinct_cases_read += 1.0;
    for (int32_t i = 1; i <= m; ++i) {
      double x = 0.0;
      if (is_missing_case_value(vector, pass.items[at(i)], codes[at(i)], MISSING_MAGNITUDE_SINGLE, x)) continue;
      present[at(i)] += 1.0;
      // The divisor is the number of values present, not of cases: 4, missing, 6 gives 4 and then
      // 4 + (6 - 4) / 2 = 5.
      pass.means[at(i)] += (x - pass.means[at(i)]) / present[at(i)];
    }
    return CASE_NEXT_USE;
  });
  if (read != CASES_DONE) return fail_read();
  // One item with fewer than 2 values present is enough to set the status, and the main pass is
  // then not run.
  for (int32_t i = 1; i <= m; ++i)
    if (present[at(i)] < 2.0) Session.analysis_status = ITEM_STATUS_NO_VALID_CASE;
  return pass_result();
}

// Gathers the cross products in the packed matrix during the reading and turns them into
// correlations in place afterwards. The matrix must hold m(m + 1)/2 cells.
int compute_pearson_correlations(ItemPass& pass) {
  const int32_t m = static_cast<int32_t>(pass.items.size());
  assert(pass.means.size() >= at(m + 1) && pass.deviations.size() >= at(m + 1));
  assert(pass.matrix.size() >= static_cast<size_t>(m) * static_cast<size_t>(m + 1) / 2);
  std::vector<double> substitutes;
  if (const int means = begin_main_pass(pass, substitutes); means != 0) return means;
  std::fill(pass.matrix.begin(), pass.matrix.end(), 0.0);
  const std::span<double> means = pass.means;
  const std::span<double> squares = pass.deviations;
  const std::span<double> c = pass.matrix;

  const int read = run_item_cases(pass, substitutes, [&](std::span<const double> x, double n) {
    size_t k = 0;  // the packed position of (i, 1), from 0
    for (int32_t i = 1; i <= m; ++i) {
      // Taken before add_item_value moves the mean: a cross product needs one deviation from the
      // old mean and the other from the new. For the pairs (1, 2) and (3, 6) the second case adds
      // (3 - 2) * (6 - 2) = 4; 4 / 2 over deviations 1 and 2 gives r = 1.
      const double d = x[at(i)] - means[at(i)];
      add_item_value(means, squares, i, x[at(i)], n);
      // Item j < i has its mean of this case already.
      for (int32_t j = 1; j < i; ++j) c[k + at(j)] += (x[at(j)] - means[at(j)]) * d;
      k += static_cast<size_t>(i);
    }
  });
  if (read != 0) return fail_read();
  const double n = static_cast<double>(ReliabilitySpec.valid_cases);
  // Must precede the deviations below, which are divided by n.
  if (!complete_valid_pass(n)) return ITEM_PASS_STATUS;
  complete_item_deviations(pass.deviations, m, n);

  open_cell_progress(m * (m + 1) / 2);
  int32_t done = 0;
  size_t k = 0;
  for (int32_t i = 1; i <= m; ++i) {
    const double sd_i = pass.deviations[at(i)];
    for (int32_t j = 1; j < i; ++j) {
      const double sd_j = pass.deviations[at(j)];
      if (sd_i > 0.0 && sd_j > 0.0) {
        c[k] = c[k] / n / (sd_i * sd_j);
      } else {
        // A pair with an item that does not vary gets the missing code, as the quotient would
        // divide by 0.
        c[k] = CORRELATION_MISSING_WIDE;
        // An item without variance has given its status already.
        if (Session.analysis_status == ITEM_STATUS_DONE) Session.analysis_status = ITEM_STATUS_NO_CORRELATION;
      }
      ++k;
      update_progress(++done);
    }
    // No products were gathered for the diagonal; it is set to 1.0 even for an item without
    // variance.
    c[k++] = 1.0;
    update_progress(++done);
  }
  if (progress_box_open()) close_progress_box();
  return pass_result();
}

// Correlates each item with the rest of the scale, the sum of the other items, without storing a
// matrix. All sums run along with the cases, so the item count is not bound by the size of the
// packed matrix.
int compute_item_total_statistics(ItemPass& pass) {
  const int32_t m = static_cast<int32_t>(pass.items.size());
  assert(pass.means.size() >= at(m + 1) && pass.deviations.size() >= at(m + 1));
  assert(pass.rest_deviations.size() >= at(m + 1) && pass.rest_correlations.size() >= at(m + 1));
  std::vector<double> substitutes;
  if (const int means = begin_main_pass(pass, substitutes); means != 0) return means;

  // The half lists by their positions in the item list.
  const bool halves = !pass.half1.empty() && !pass.half2.empty();
  auto map_half = [&pass](std::span<const int16_t> half, std::span<int16_t> positions) {
    assert(positions.size() >= half.size());
    for (size_t h = 0; h < half.size(); ++h) {
      // A half item that is not in the item list gets position 0, which half_score skips.
      const auto found = std::find(pass.items.begin(), pass.items.end(), half[h]);
      positions[h] = found == pass.items.end() ? int16_t{0}
                                               : static_cast<int16_t>(found - pass.items.begin() + 1);
    }
  };
  if (halves) {
    map_half(pass.half1, pass.half1_positions);
    map_half(pass.half2, pass.half2_positions);
  }
  auto half_score = [](std::span<const double> x, std::span<const int16_t> positions, size_t count) {
    double h = 0.0;
    for (size_t p = 0; p < count; ++p)
      if (positions[p] > 0) h += x[at(positions[p])];
    return h;
  };

  const std::span<double> means = pass.means;
  const std::span<double> squares = pass.deviations;
  std::vector<double> rest_means(static_cast<size_t>(m), 0.0);
  std::vector<double> rest_squares(static_cast<size_t>(m), 0.0);
  std::vector<double> products(static_cast<size_t>(m), 0.0);
  double h1_mean = 0.0, h2_mean = 0.0, h1_squares = 0.0, h2_squares = 0.0, h_product = 0.0;
  ScaleStatisticsRecord& s = ScaleStatistics;

  const int read = run_item_cases(pass, substitutes, [&](std::span<const double> x, double n) {
    double t = 0.0;
    for (const double value : x) t += value;
    for (int32_t i = 1; i <= m; ++i) {
      add_item_value(means, squares, i, x[at(i)], n);
      // The rest score leaves the item itself out: for values 2, 3, 5 the sum is 10 and the rest
      // for the first item is 8.
      const double r = t - x[at(i)];
      const double dr = r - rest_means[at(i)];
      rest_means[at(i)] += dr / n;
      rest_squares[at(i)] += (r - rest_means[at(i)]) * dr;
      // The item's mean is already the new one, while dr was taken from the old rest mean, the
      // pairing that a running cross product needs. So this line has to follow add_item_value.
      products[at(i)] += (x[at(i)] - means[at(i)]) * dr;
    }
    if (halves) {
      const double h1 = half_score(x, pass.half1_positions, pass.half1.size());
      const double h2 = half_score(x, pass.half2_positions, pass.half2.size());
      const double d1 = h1 - h1_mean;
      const double d2 = h2 - h2_mean;
      h1_mean += d1 / n;
      h2_mean += d2 / n;
      h1_squares += (h1 - h1_mean) * d1;
      h2_squares += (h2 - h2_mean) * d2;
      // The same pairing for the halves: the new mean of the first and the old deviation of the
      // second.
      h_product += (h1 - h1_mean) * d2;
      s.half1_sum += h1;
      s.half2_sum += h2;
    }
  });
  if (read != 0) return fail_read();
  const double n = static_cast<double>(ReliabilitySpec.valid_cases);
  if (!complete_valid_pass(n)) return ITEM_PASS_STATUS;
  for (int32_t i = 1; i <= m; ++i) {
    const double v = squares[at(i)] / n;
    double w = rest_squares[at(i)] / n;
    const double c = products[at(i)] / n;
    if (v <= 0.0 || w == 0.0) {
      pass.deviations[at(i)] = 0.0;
      pass.rest_correlations[at(i)] = 0.0f;
      if (w <= 0.0)
        Session.analysis_status = ITEM_STATUS_ZERO_VARIANCE;
      else
        w = std::sqrt(w);
      pass.rest_deviations[at(i)] = static_cast<float>(std::max(w, 0.0));
    } else {
      const double sd = std::sqrt(v);
      const double sd_rest = std::sqrt(w);
      pass.deviations[at(i)] = sd;
      pass.rest_deviations[at(i)] = static_cast<float>(sd_rest);
      // The covariance and both deviations have the divisor n, so it cancels out and n - 1 would
      // give the same correlation.
      pass.rest_correlations[at(i)] = static_cast<float>(c / (sd * sd_rest));
    }
  }
  // Without halves these fields keep the values start_scale_statistics gave them.
  if (halves) {
    s.half1_mean = h1_mean;
    s.half2_mean = h2_mean;
    s.half1_variance = h1_squares / n;
    s.half2_variance = h2_squares / n;
    s.half1_sd = std::sqrt(std::max(s.half1_variance, 0.0));
    s.half2_sd = std::sqrt(std::max(s.half2_variance, 0.0));
    // If either half has no variance the correlation is set to 0 instead of dividing by 0.
    s.half_correlation =
        s.half1_sd > 0.0 && s.half2_sd > 0.0 ? h_product / n / (s.half1_sd * s.half2_sd) : 0.0;
  }
  return pass_result();
}

}  // namespace qex
