/*
 * Solves B x = lambda W x for symmetric matrices by turning it into two ordinary symmetric
 * problems. Each of these is reduced to tridiagonal form and then diagonalized by QL, with d and e
 * passed from one step to the next and the eigenvectors gathered in a single matrix. The
 * generalized solver decomposes W first, scales its eigenvectors into P so that P'WP is the
 * identity, decomposes P'BP and maps the vectors back. The caller's matrices serve as work space,
 * and a status other than EIGEN_OK is passed straight up.
 */
#include "modules/canonical/canonical_eigen.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "frame/key_reader.h"
#include "modules/canonical/column_matrix.h"
#include "modules/reliability/packed_matrix.h"

namespace qex {

namespace {

// FORTRAN's SIGN(a, b): |a| with the sign of b (b = 0 counts as positive).
double sign_of(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

void blink_eigen_dots() { toggle_busy_dots(EIGEN_DOTS_ROW, EIGEN_DOTS_COLUMN); }

}  // namespace

void tridiagonalize_householder(std::span<double> storage, int leading, int n, std::span<double> dv,
                                std::span<double> ev) {
  assert(n >= 1 && n <= leading && storage.size() >= static_cast<size_t>(leading * n));
  const ColumnMatrix a{storage, leading};
  auto d = [&](int i) -> double& { return dv[static_cast<size_t>(i - 1)]; };
  auto e = [&](int i) -> double& { return ev[static_cast<size_t>(i - 1)]; };
  for (int i = n; i >= 2; --i) {
    blink_eigen_dots();
    const int l = i - 1;
    double h = 0.0;
    double scale = 0.0;
    if (l > 1) {
      // Dividing the row by the sum of its absolute values keeps the squares in range. A row part
      // (3, 4) has scale 7 and h = 25/49, so g = -5/7 and e(i) = -5.
      for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
      if (scale == 0.0) {
        e(i) = a(i, l);
      } else {
        for (int k = 1; k <= l; ++k) {
          a(i, k) /= scale;
          h += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        // g takes the sign opposite to f, so f - g adds two magnitudes and loses no digits to
        // cancellation.
        double g = -sign_of(std::sqrt(h), f);
        e(i) = scale * g;
        h -= f * g;
        a(i, l) = f - g;
        f = 0.0;
        for (int j = 1; j <= l; ++j) {
          // Column i keeps u / h for the accumulation pass below. Only the lower triangle still
          // holds the matrix, which is why the product is summed along row j and then down column
          // j.
          a(j, i) = a(i, j) / h;
          g = 0.0;
          for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
          for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
          // The entries e(1..l) are not final yet and serve as scratch for A u / h. The correction
          // with hh then makes the rank-two update of the lower triangle symmetric.
          e(j) = g / h;
          f += e(j) * a(i, j);
        }
        const double hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
          f = a(i, j);
          g = e(j) - hh * f;
          e(j) = g;
          for (int k = 1; k <= j; ++k) a(j, k) -= (f * e(k) + g * a(i, k));
        }
      }
    } else {
      e(i) = a(i, l);
    }
    // d(i) holds h for now. Zero tells the second pass that row i needed no transformation.
    d(i) = h;
  }
  d(1) = 0.0;
  e(1) = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (d(i) != 0.0) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        // The leading l x l block already holds the product of the earlier transformations. Row i
        // is u and column i is u / h, so this applies I - u u'/h before both are reset to the
        // identity.
        for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
        for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
      }
    }
    d(i) = a(i, i);
    a(i, i) = 1.0;
    for (int j = 1; j <= l; ++j) {
      a(j, i) = 0.0;
      a(i, j) = 0.0;
    }
  }
}

int16_t solve_tridiagonal_ql(std::span<double> dv, std::span<double> ev, int n, std::span<double> storage,
                             int leading) {
  if (n < 2) return EIGEN_OK;
  const ColumnMatrix z{storage, leading};
  auto d = [&](int i) -> double& { return dv[static_cast<size_t>(i - 1)]; };
  auto e = [&](int i) -> double& { return ev[static_cast<size_t>(i - 1)]; };
  // The subdiagonal moves down one place, so that e(i) couples rows i and i + 1 from here on.
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0;
  for (int l = 1; l <= n; ++l) {
    int sweeps = 0;
    for (;;) {
      int m = l;
      for (; m <= n - 1; ++m) {
        // The negligibility test in the extended precision of the x87 unit.
        const long double dd = static_cast<long double>(std::fabs(d(m))) + std::fabs(d(m + 1));
        // An element is negligible when adding it to its diagonal neighbours changes nothing. If
        // none is, m ends at n.
        if (static_cast<long double>(std::fabs(e(m))) + dd == dd) break;
      }
      if (m == l) break;
      // Without a limit a matrix with non-finite elements never settles.
      if (++sweeps > QL_SWEEP_LIMIT) return EIGEN_ILL_CONDITIONED;
      if (check_user_break() != 0) return EIGEN_INTERRUPTED;
      blink_eigen_dots();
      // The shift comes from the 2 x 2 block at l. With d(l) = d(l+1) = 2 and e(l) = 1 it is 1, an
      // eigenvalue of that block, and g becomes d(m) - 1.
      double g = (d(l + 1) - d(l)) / (2.0 * e(l));
      double r = std::sqrt(g * g + 1.0);
      g = d(m) - d(l) + e(l) / (g + sign_of(r, g));
      double s = 1.0;
      double c = 1.0;
      double p = 0.0;
      for (int i = m - 1; i >= l; --i) {
        double f = s * e(i);
        const double b = c * e(i);
        // Dividing by the larger of f and g keeps the ratio at 1 or below in size.
        if (std::fabs(f) < std::fabs(g)) {
          s = f / g;
          r = std::sqrt(s * s + 1.0);
          e(i + 1) = g * r;
          c = 1.0 / r;
          s *= c;
        } else {
          c = g / f;
          r = std::sqrt(c * c + 1.0);
          e(i + 1) = f * r;
          s = 1.0 / r;
          c *= s;
        }
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0 * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;
        // The same rotation is applied to the eigenvector columns, so column i keeps belonging to
        // d(i).
        for (int k = 1; k <= n; ++k) {
          f = z(k, i + 1);
          z(k, i + 1) = s * z(k, i) + c * f;
          z(k, i) = c * z(k, i) - s * f;
        }
      }
      d(l) -= p;
      e(l) = g;
      e(m) = 0.0;
      if (!std::isfinite(d(l)) || !std::isfinite(g)) return EIGEN_ILL_CONDITIONED;
    }
  }
  return EIGEN_OK;
}

int16_t solve_symmetric_eigen(int n, int leading, std::span<const double> a, std::span<double> d,
                              std::span<double> z, std::span<double> e) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) z[static_cast<size_t>(j * leading + i)] = a[static_cast<size_t>(j * leading + i)];
  tridiagonalize_householder(z, leading, n, d, e);
  return solve_tridiagonal_ql(d, e, n, z, leading);
}

int16_t solve_generalized_eigen(std::span<double> bv, int s, std::span<double> wv, std::span<double> xv,
                                std::span<double> lv, std::span<double> e) {
  assert(s >= 1 && s <= EIGEN_LEADING);
  const int ld = EIGEN_LEADING;
  const ColumnMatrix b{bv, ld};
  const ColumnMatrix w{wv, ld};
  const ColumnMatrix x{xv, ld};
  auto lambda = [&](int i) -> double& { return lv[static_cast<size_t>(i - 1)]; };

  // W = U D U'.
  int16_t status = solve_symmetric_eigen(s, ld, wv, lv, xv, e);
  if (status != EIGEN_OK) return status;
  // A singular smaller set would divide by zero below.
  double mu_min = lambda(1);
  double mu_max = lambda(1);
  for (int i = 2; i <= s; ++i) {
    if (lambda(i) < mu_min) mu_min = lambda(i);
    if (lambda(i) > mu_max) mu_max = lambda(i);
  }
  // Written as a negated comparison so that NaN is refused too. An all-zero W fails as 0 > 0, and
  // a negative smallest eigenvalue fails as well.
  if (!(mu_min > EIGEN_CONDITION_LIMIT * mu_max)) return EIGEN_ILL_CONDITIONED;
  for (int i = 1; i <= s; ++i) lambda(i) = 1.0 / std::sqrt(std::fabs(lambda(i)));
  // P = U D^-1/2 over W.
  for (int j = 1; j <= s; ++j)
    for (int i = 1; i <= s; ++i) w(i, j) = x(i, j) * lambda(j);
  // Q = P' B into X, then C = Q P into B.
  for (int j = 1; j <= s; ++j)
    for (int i = 1; i <= s; ++i) {
      double sum = 0.0;
      for (int m = 1; m <= s; ++m) sum += w(m, i) * b(m, j);
      x(i, j) = sum;
    }
  for (int j = 1; j <= s; ++j)
    for (int i = 1; i <= s; ++i) {
      double sum = 0.0;
      for (int m = 1; m <= s; ++m) sum += x(i, m) * w(m, j);
      b(i, j) = sum;
    }
  // C = V Lambda V'.
  status = solve_symmetric_eigen(s, ld, bv, lv, xv, e);
  if (status != EIGEN_OK) return status;
  // Y = P V into B.
  for (int j = 1; j <= s; ++j)
    for (int i = 1; i <= s; ++i) {
      double sum = 0.0;
      for (int m = 1; m <= s; ++m) sum += w(i, m) * x(m, j);
      b(i, j) = sum;
    }
  // Unit columns; the length is summed in single precision.
  for (int i = 1; i <= s; ++i) {
    float length = 0.0f;
    for (int j = 1; j <= s; ++j) length = static_cast<float>(length + b(j, i) * b(j, i));
    const double root = std::sqrt(static_cast<double>(length));
    for (int j = 1; j <= s; ++j) x(j, i) = b(j, i) / root;
  }
  // Descending order; equal eigenvalues keep their order.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 1; i <= s - 1; ++i) {
      // The strict comparison ends the loop. Swapping equal neighbours would go on forever.
      if (lambda(i) < lambda(i + 1)) {
        std::swap(lambda(i), lambda(i + 1));
        for (int k = 1; k <= s; ++k) std::swap(x(k, i), x(k, i + 1));
        swapped = true;
      }
    }
  }
  for (int j = 1; j <= s; ++j)
    for (int i = 1; i <= s; ++i) x(i, j) = -x(i, j);
  // A zero column divided by its zero length has become NaN and is reported here.
  for (int j = 1; j <= s; ++j) {
    if (!std::isfinite(lambda(j))) return EIGEN_ILL_CONDITIONED;
    for (int i = 1; i <= s; ++i)
      if (!std::isfinite(x(i, j))) return EIGEN_ILL_CONDITIONED;
  }
  return EIGEN_OK;
}

}  // namespace qex
