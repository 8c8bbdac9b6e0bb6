/*
 * Estimates the correlation that two normal variables would need to produce the 2 x 2 table of a
 * pair of two-valued items. compute_tetrachoric_correlations reads the cases once, counts a table
 * for every pair in the shared TetrachoricCounts, then turns each table into a coefficient. The
 * iterative kind picks a suitable cell, finds the normal thresholds of its margins and solves for
 * rho by Newton steps. Solver failures travel as values above 1 in place of a correlation, and
 * tetrachoric_coefficient replaces them with the cos-pi estimate before anything is stored.
 */
#include "modules/reliability/tetrachoric.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "frame/progress_box.h"
#include "frame/session.h"
#include "services/work_markers.h"

namespace qex {

TetrachoricCountsRecord TetrachoricCounts;

namespace {

// Pi as the single-precision constant, widened.
constexpr double PI_SINGLE = 3.1415927410125732;
constexpr double INV_SQRT_2PI = 0.398942280401433;
constexpr double SQRT_2PI = 2.506628274631;
constexpr double TWO_PI = 6.28318530717959;
// Values beyond this, in absolute value, are no category codes.
constexpr double CODE_MAGNITUDE_LIMIT = 32000.0;
// Limits both Newton loops; the rho solver may use it up twice, because its restart begins the
// count again.
constexpr int MAX_STEPS = 20;
constexpr double THRESHOLD_TOLERANCE = 1.0E-05;
constexpr double RHO_TOLERANCE = 1.0E-04;

// The 8-point Gauss-Legendre rule on [0, 1]: nodes and their weights.
constexpr double NODES[8] = {0.019855071751232, 0.101666761293187, 0.237233795041835, 0.408282678752175,
                             0.591717321247825, 0.762766204958165, 0.898333238706813, 0.980144928248768};
constexpr double WEIGHTS[8] = {0.050614268145188, 0.111190517226687, 0.156853322938943, 0.181341891689181,
                               0.181341891689181, 0.156853322938943, 0.111190517226687, 0.050614268145188};

// Integrates g from 0 to z by stretching the nodes from [0, 1] to [0, z]. A negative z gives the
// signed integral, which the solver needs for a negative rho.
template <class F>
double integrate_to(double z, F g) {
  double sum = 0.0;
  for (int i = 0; i < 8; ++i) sum += WEIGHTS[i] * g(NODES[i] * z);
  return z * sum;
}

// The threshold x with the upper tail p; false with an error value in error.
bool tail_threshold(double p, double& x, double& error) {
  // The negated test also turns away NaN. A p of 0 would have an infinite threshold.
  if (p > 0.5 || !(p > 0.0)) {
    error = TETRACHORIC_TAIL_ABOVE_HALF;
    return false;
  }
  const double t = std::sqrt(-2.0 * std::log(p));
  // A rational approximation gives the start: p = 0.025 gives t = 2.716 and x = 1.960, so few
  // Newton steps are left to do.
  x = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) / (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
  for (int step = 0; step < MAX_STEPS; ++step) {
    const double integral = integrate_to(x, [](double s) { return std::exp(-s * s / 2.0); });
    // Newton step on the area between 0 and x, which must equal 0.5 - p; both sides are kept free
    // of the factor 1 / sqrt(2 pi).
    const double next = x - (integral - (0.5 - p) * SQRT_2PI) / std::exp(-x * x / 2.0);
    const bool done = std::fabs(next - x) <= THRESHOLD_TOLERANCE;
    x = next;
    if (done) return true;
  }
  error = TETRACHORIC_NO_CONVERGENCE;
  return false;
}

// Truncates before comparing, so 1.9 counts as code 1. The result 0 means neither code, and NaN
// ends there too.
int category(double x, int16_t code_1, int16_t code_2) {
  const double v = std::trunc(x);
  if (v == code_1) return 1;
  if (v == code_2) return 2;
  return 0;
}

}  // namespace

// With 40 in both diagonal cells and 10 in both others the ratio is 10 / 50, and cos(0.2 pi) =
// 0.81. Equal products give about 0; one empty off-diagonal cell gives 1.
double tetrachoric_cos_pi(double n11, double n12, double n21, double n22) {
  const double off = std::sqrt(n12 * n21);
  const double denominator = std::sqrt(n11 * n22) + off;
  // Both products are 0 only when a row or a column of the table is empty.
  if (!(denominator > 0.0)) return CORRELATION_MISSING_WIDE;
  return std::cos(PI_SINGLE * off / denominator);
}

void tetrachoric_quadrature(double cell, double h, double k, double& r) {
  double xh = 0.0, xk = 0.0, error = 0.0;
  if (!tail_threshold(h, xh, error) || !tail_threshold(k, xk, error)) {
    r = error;
    return;
  }
  // The excess of the cell over independence. It carries the sign of rho and equals the integral
  // of density from 0 to rho, divided by 2 pi.
  const double d = cell - h * k;
  const double phi_h = std::exp(-xh * xh / 2.0) * INV_SQRT_2PI;
  const double phi_k = std::exp(-xk * xk / 2.0) * INV_SQRT_2PI;
  const double q = 2.0 * xh * xk;
  // The first guess solves the series for d cut after its square term; when q is almost 0 only the
  // linear term is left, which also avoids dividing by q. For h = k = 0.5 and cell = 0.4, d is
  // 0.15 and the guess 0.94, cut to 0.8 below; the solution is 0.809.
  double rho = std::fabs(q) <= 1.0E-08 ? d / (phi_h * phi_k)
                                       : (std::sqrt(std::fabs(q * d / (phi_h * phi_k) + 1.0)) - 1.0) * 2.0 / q;
  if (std::fabs(rho) > 0.8) rho = std::copysign(0.8, d);
  const double squares = xh * xh + xk * xk;
  auto density = [&](double t) { return std::exp(-(squares - q * t) / (2.0 * (1.0 - t * t))) / std::sqrt(1.0 - t * t); };
  bool restarted = false;
  for (int step = 0; step < MAX_STEPS; ++step) {
    // density divides by 1 - t * t, so rho must stay inside (-1, 1). The first overshoot restarts
    // near the boundary on the side of d; a second one gives up.
    if (std::fabs(rho) >= 1.0) {
      r = TETRACHORIC_BOUNDARY;
      if (restarted) return;
      restarted = true;
      rho = std::copysign(0.97, d);
      // The loop increment makes this 0, so the restart gets the full number of steps.
      step = -1;
      continue;
    }
    const double next = rho - (integrate_to(rho, density) - TWO_PI * d) / density(rho);
    const bool done = std::fabs(next - rho) <= RHO_TOLERANCE;
    rho = next;
    if (done) {
      r = rho;
      return;
    }
  }
  r = TETRACHORIC_NO_CONVERGENCE;
}

// The solver takes only tails up to one half, so this picks a cell whose row and column shares are
// both at most 0.5. Cells n12 and n21 have one variable reversed, hence the change of sign. For
// 40, 10, 20, 30 the n22 and n12 tests both hold and n12 wins: cell 0.1 against 0.4 * 0.5 gives a
// negative rho, which is then negated.
void choose_tetrachoric_cell(double n11, double n12, double n21, double n22, double& r) {
  const double s = n11 + n12 + n21 + n22;
  if (!(s > 0.0)) {
    r = TETRACHORIC_TAIL_ABOVE_HALF;
    return;
  }
  const double p1_ = (n11 + n12) / s, p2_ = (n21 + n22) / s;
  const double p_1 = (n11 + n21) / s, p_2 = (n12 + n22) / s;
  double cell = 0.0, h = 0.0, k = 0.0;
  bool negate = false;
  // The last of these that holds is used; one always does.
  if (p2_ <= 0.5 && p_1 <= 0.5) cell = n21 / s, h = p2_, k = p_1, negate = true;
  if (p_2 <= 0.5 && p2_ <= 0.5) cell = n22 / s, h = p2_, k = p_2, negate = false;
  if (p_1 <= 0.5 && p1_ <= 0.5) cell = n11 / s, h = p1_, k = p_1, negate = false;
  if (p1_ <= 0.5 && p_2 <= 0.5) cell = n12 / s, h = p_2, k = p1_, negate = true;
  tetrachoric_quadrature(cell, h, k, r);
  // Error values lie above 1 and must keep their sign.
  if (std::fabs(r) <= 1.0 && negate) r = -r;
}

double tetrachoric_coefficient(int16_t kind, double n11, double n12, double n21, double n22) {
  const double cos_pi = tetrachoric_cos_pi(n11, n12, n21, n22);
  if (kind != CORR_TETRACHORIC_ITERATIVE) return cos_pi;
  if (n11 == 0.0 || n12 == 0.0 || n21 == 0.0 || n22 == 0.0) return cos_pi;
  double r = 0.0;
  choose_tetrachoric_cell(n11, n12, n21, n22, r);
  return std::fabs(r) > 1.0 ? cos_pi : r;
}

// Returns early with the status of whichever stage failed. The matrix has the diagonal in it while
// the count tables do not, so the two need separate indexes later on.
int compute_tetrachoric_correlations(ItemPass& pass, int16_t code_1, int16_t code_2, int16_t kind) {
  const int32_t m = static_cast<int32_t>(pass.items.size());
  assert(m <= MAX_CORRELATION_ITEMS);
  assert(pass.matrix.size() >= static_cast<size_t>(m) * static_cast<size_t>(m + 1) / 2);
  pass.missing_data = MISSING_CASEWISE;
  std::vector<double> substitutes;
  if (const int start = begin_main_pass(pass, substitutes); start != 0) return start;
  std::fill(pass.matrix.begin(), pass.matrix.end(), 0.0);
  TetrachoricCountsRecord& t = TetrachoricCounts;
  t = TetrachoricCountsRecord{};
  std::vector<int> c(static_cast<size_t>(m));
  const std::span<double> means = pass.means;
  const std::span<double> squares = pass.deviations;

  // Judges the whole case before anything is counted, so a case enters all tables or none. It
  // leaves the categories in c, which the counting step below relies on for the same case.
  const auto accept = [&](std::span<const double> x) {
    for (int32_t i = 0; i < m; ++i) {
      if (std::fabs(x[static_cast<size_t>(i)]) > CODE_MAGNITUDE_LIMIT) return false;
      c[static_cast<size_t>(i)] = category(x[static_cast<size_t>(i)], code_1, code_2);
      if (c[static_cast<size_t>(i)] == 0) return false;
    }
    return true;
  };
  const int read = run_item_cases(
      pass, substitutes,
      [&](std::span<const double> x, double n) {
        // Runs through the pairs in the order (2,1), (3,1), (3,2), so pair (3,1) is entry 1. The
        // result loop must follow the same order.
        size_t k = 0;
        for (int32_t i = 1; i <= m; ++i) {
          add_item_value(means, squares, i, x[static_cast<size_t>(i - 1)], n);
          const int ci = c[static_cast<size_t>(i - 1)];
          for (int32_t j = 1; j < i; ++j, ++k) {
            const int cj = c[static_cast<size_t>(j - 1)];
            if (ci == 1)
              ++(cj == 1 ? t.n11 : t.n12)[k];
            else
              ++(cj == 1 ? t.n21 : t.n22)[k];
          }
        }
      },
      accept);
  if (read != 0) return fail_read();
  const double n = static_cast<double>(ReliabilitySpec.valid_cases);
  if (!complete_valid_pass(n)) return ITEM_PASS_STATUS;
  complete_item_deviations(pass.deviations, m, n);

  // The total includes the diagonal: 4 items make 6 pairs and 4 diagonal cells, 10 in all.
  open_cell_progress(m * (m + 1) / 2);
  int32_t done = 0;
  size_t k = 0, pair = 0;
  for (int32_t i = 1; i <= m; ++i) {
    for (int32_t j = 1; j < i; ++j, ++k, ++pair) {
      // An item without spread has no correlation; its pairs are marked missing, though its
      // diagonal cell still becomes 1.
      if (pass.deviations[static_cast<size_t>(i - 1)] > 0.0 && pass.deviations[static_cast<size_t>(j - 1)] > 0.0) {
        pass.matrix[k] = tetrachoric_coefficient(kind, static_cast<double>(t.n11[pair]), static_cast<double>(t.n12[pair]),
                                                 static_cast<double>(t.n21[pair]), static_cast<double>(t.n22[pair]));
      } else {
        pass.matrix[k] = CORRELATION_MISSING_WIDE;
      }
      // Set only over the done status, so that a status set earlier is not lost.
      if (pass.matrix[k] == CORRELATION_MISSING_WIDE && Session.analysis_status == ITEM_STATUS_DONE)
        Session.analysis_status = ITEM_STATUS_NO_CORRELATION;
      update_progress(++done);
    }
    pass.matrix[k++] = 1.0;
    update_progress(++done);
  }
  if (progress_box_open()) close_progress_box();
  return pass_result();
}

}  // namespace qex
