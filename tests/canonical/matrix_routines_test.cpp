// The canonical module's eigen solvers and inversion: against R's eigen,
// solve and det, on hand-derived cases whose eigenvector signs are fixed by
// the operation order, and on singular inputs, which end in the routine's
// own status.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "modules/canonical/canonical_eigen.h"
#include "modules/canonical/matrix_inversion.h"
#include "tests/canonical/matrix_reference.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

using test::MatrixReference;

constexpr int LD = EIGEN_LEADING;

// A column-major matrix with leading dimension ld from rows.
std::vector<double> by_columns(const std::vector<std::vector<double>>& rows, int ld) {
  std::vector<double> m(static_cast<size_t>(ld * ld), 0.0);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j) m[j * ld + i] = rows[i][j];
  return m;
}

class MatrixRoutinesTest : public test::HeadlessTest {};

TEST_F(MatrixRoutinesTest, SymmetricEigenMatchesR) {
  int seen = 0;
  for (const MatrixReference& r : test::read_matrix_references()) {
    if (r.kind != "eigen") continue;
    SCOPED_TRACE(r.name);
    ++seen;
    const int n = r.n;
    const std::vector<double> a = by_columns(r.rows, LD);
    std::vector<double> z(LD * LD, 0.0), d(LD), e(LD);
    ASSERT_EQ(solve_symmetric_eigen(n, LD, a, d, z, e), EIGEN_OK);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return d[x] > d[y]; });
    const double scale = std::max(std::fabs(r.values.front()), std::fabs(r.values.back()));
    for (int k = 0; k < n; ++k) {
      const int c = order[static_cast<size_t>(k)];
      EXPECT_NEAR(d[c], r.values[k], 1e-12 * scale) << "value " << k;
      // Up to sign: the sign of the largest reference component decides.
      const std::vector<double>& v = r.vectors[static_cast<size_t>(k)];
      const size_t big = static_cast<size_t>(
          std::max_element(v.begin(), v.end(), [](double x, double y) { return std::fabs(x) < std::fabs(y); }) -
          v.begin());
      const double sign = (z[c * LD + big] * v[big] < 0.0) ? -1.0 : 1.0;
      // A vector is as accurate as its eigenvalue's distance from the others
      // allows: eps * |A| / gap.
      double gap = std::numeric_limits<double>::infinity();
      for (int o = 0; o < n; ++o)
        if (o != k) gap = std::min(gap, std::fabs(r.values[o] - r.values[k]));
      const double tol = std::max(1e-12, 1e-14 * scale / gap);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(sign * z[c * LD + i], v[i], tol) << "vector " << k << " " << i;
    }
  }
  EXPECT_EQ(seen, 9);
}

TEST_F(MatrixRoutinesTest, SymmetricEigenSignsFollowTheOperationOrder) {
  // [[2, 1], [1, 2]] by hand: the reduction leaves Z = I, d = (2, 2),
  // e = (0, 1); one QL sweep with g = 1 rotates by c = s = 1/sqrt(2) and
  // gives d = (1, 3), z1 = (c, -c), z2 = (c, c).
  std::vector<double> a(LD * LD, 0.0), z(LD * LD, 0.0), d(LD), e(LD);
  a[0] = 2.0;
  a[1] = 1.0;
  a[LD] = 1.0;
  a[LD + 1] = 2.0;
  ASSERT_EQ(solve_symmetric_eigen(2, LD, a, d, z, e), EIGEN_OK);
  const double c = 1.0 / std::sqrt(2.0);
  EXPECT_NEAR(d[0], 1.0, 1e-15);
  EXPECT_NEAR(d[1], 3.0, 1e-15);
  EXPECT_NEAR(z[0], c, 1e-15);
  EXPECT_NEAR(z[1], -c, 1e-15);
  EXPECT_NEAR(z[LD], c, 1e-15);
  EXPECT_NEAR(z[LD + 1], c, 1e-15);

  // Order 1: the value itself and the vector 1.
  a[0] = 7.5;
  ASSERT_EQ(solve_symmetric_eigen(1, LD, a, d, z, e), EIGEN_OK);
  EXPECT_EQ(d[0], 7.5);
  EXPECT_EQ(z[0], 1.0);
}

TEST_F(MatrixRoutinesTest, GeneralizedEigenSortsAndNegates) {
  // Diagonal B and W = I: the values sorted descending, each vector a unit
  // column with its component negated.
  std::vector<double> b(LD * LD, 0.0), w(LD * LD, 0.0), x(LD * LD, 0.0), l(LD), e(LD);
  b[0] = 0.25;
  b[LD + 1] = 0.64;
  b[2 * LD + 2] = 0.36;
  for (int i = 0; i < 3; ++i) w[i * LD + i] = 1.0;
  ASSERT_EQ(solve_generalized_eigen(b, 3, w, x, l, e), EIGEN_OK);
  EXPECT_NEAR(l[0], 0.64, 1e-15);
  EXPECT_NEAR(l[1], 0.36, 1e-15);
  EXPECT_NEAR(l[2], 0.25, 1e-15);
  const std::array<int, 3> source{1, 2, 0};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x[k * LD + i], i == source[k] ? -1.0 : 0.0) << k << " " << i;

  // One root: B / W, the vector -1.
  std::fill(b.begin(), b.end(), 0.0);
  std::fill(w.begin(), w.end(), 0.0);
  b[0] = 0.3;
  w[0] = 1.0;
  ASSERT_EQ(solve_generalized_eigen(b, 1, w, x, l, e), EIGEN_OK);
  EXPECT_NEAR(l[0], 0.3, 1e-15);
  EXPECT_EQ(x[0], -1.0);
}

TEST_F(MatrixRoutinesTest, GeneralizedEigenSolvesTheReferencePairs) {
  // B x = lambda W x for the reference correlation matrices as W and a
  // product B = G G' of rank 2: the residuals vanish and the rank shows.
  for (const MatrixReference& r : test::read_matrix_references()) {
    if (r.kind != "eigen" || r.name.rfind("correlation", 0) != 0) continue;
    SCOPED_TRACE(r.name);
    const int s = r.n;
    std::vector<double> w = by_columns(r.rows, LD), w0 = w, b(LD * LD, 0.0), x(LD * LD), l(LD), e(LD);
    for (int i = 0; i < s; ++i) {
      for (int j = 0; j < s; ++j) b[j * LD + i] = (0.3 + i) * (0.3 + j) * 0.01 + std::sin(i + 1.0) * std::sin(j + 1.0);
    }
    const std::vector<double> b0 = b;
    ASSERT_EQ(solve_generalized_eigen(b, s, w, x, l, e), EIGEN_OK);
    for (int k = 0; k < s; ++k) {
      if (k > 0) {
        EXPECT_GE(l[k - 1], l[k]);
      }
      double length = 0.0;
      for (int i = 0; i < s; ++i) {
        double bx = 0.0, wx = 0.0;
        for (int m = 0; m < s; ++m) {
          bx += b0[m * LD + i] * x[k * LD + m];
          wx += w0[m * LD + i] * x[k * LD + m];
        }
        EXPECT_NEAR(bx, l[k] * wx, 1e-10) << k << " " << i;
        length += x[k * LD + i] * x[k * LD + i];
      }
      // The length is summed in single precision.
      EXPECT_NEAR(length, 1.0, 1e-6);
    }
    for (int k = 2; k < s; ++k) EXPECT_NEAR(l[k], 0.0, 1e-10);
  }
}

TEST_F(MatrixRoutinesTest, GeneralizedEigenRefusesASingularW) {
  // Two identical smaller-set variables: W has an eigenvalue 0.
  std::vector<double> b(LD * LD, 0.0), w(LD * LD, 0.0), x(LD * LD), l(LD), e(LD);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      w[j * LD + i] = (i == j || i + j == 1) ? 1.0 : 0.4;
      b[j * LD + i] = i == j ? 0.2 : 0.1;
    }
  EXPECT_EQ(solve_generalized_eigen(b, 3, w, x, l, e), EIGEN_ILL_CONDITIONED);
}

TEST_F(MatrixRoutinesTest, NonFiniteInputEndsInAStatus) {
  std::vector<double> a(LD * LD, 0.0), z(LD * LD), d(LD), e(LD);
  for (int i = 0; i < 4; ++i) a[i * LD + i] = 1.0;
  a[1] = a[LD] = std::numeric_limits<double>::quiet_NaN();
  a[2 * LD + 3] = a[3 * LD + 2] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(solve_symmetric_eigen(4, LD, a, d, z, e), EIGEN_ILL_CONDITIONED);

  std::vector<double> b(LD * LD, 0.0), w(LD * LD, 0.0), x(LD * LD), l(LD);
  for (int i = 0; i < 3; ++i) w[i * LD + i] = 1.0;
  b[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(solve_generalized_eigen(b, 3, w, x, l, e), EIGEN_ILL_CONDITIONED);
}

TEST_F(MatrixRoutinesTest, InversionMatchesR) {
  int seen = 0;
  InversionScratch scratch;
  for (const MatrixReference& r : test::read_matrix_references()) {
    if (r.kind != "inverse") continue;
    SCOPED_TRACE(r.name);
    ++seen;
    const int n = r.n;
    std::vector<double> a = by_columns(r.rows, INVERSION_LEADING);
    const std::vector<double> a0 = a;
    double det = 0.0;
    invert_matrix_in_place(a, n, INVERSION_LEADING, det, scratch);
    EXPECT_NEAR(det, r.det, 1e-11 * std::fabs(r.det));
    double big = 0.0;
    for (const auto& row : r.inverse)
      for (double v : row) big = std::max(big, std::fabs(v));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        EXPECT_NEAR(a[j * INVERSION_LEADING + i], r.inverse[i][j], 1e-12 * big * n) << i << " " << j;
    // Inverting again gives the matrix back.
    double det2 = 0.0;
    invert_matrix_in_place(a, n, INVERSION_LEADING, det2, scratch);
    EXPECT_NEAR(det * det2, 1.0, 1e-10);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) EXPECT_NEAR(a[j * INVERSION_LEADING + i], a0[j * INVERSION_LEADING + i], 1e-10);
  }
  EXPECT_EQ(seen, 6);
}

TEST_F(MatrixRoutinesTest, InversionHandCases) {
  InversionScratch scratch;
  constexpr int L = INVERSION_LEADING;
  std::vector<double> a(L * L, 0.0);
  double det = 0.0;
  // The identity stays the identity.
  for (int i = 0; i < 5; ++i) a[i * L + i] = 1.0;
  invert_matrix_in_place(a, 5, L, det, scratch);
  EXPECT_EQ(det, 1.0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(a[j * L + i], i == j ? 1.0 : 0.0);
  // r = 0.6: 1 / 0.64 on the diagonal, -0.6 / 0.64 off it.
  a[0] = a[L + 1] = 1.0;
  a[1] = a[L] = 0.6;
  invert_matrix_in_place(a, 2, L, det, scratch);
  EXPECT_NEAR(det, 0.64, 1e-15);
  EXPECT_NEAR(a[0], 1.0 / 0.64, 1e-14);
  EXPECT_NEAR(a[1], -0.6 / 0.64, 1e-14);
  EXPECT_NEAR(a[L], -0.6 / 0.64, 1e-14);
  // [[0, 1], [1, 0]]: the pivot lies off the diagonal, one row swap, det -1.
  a[0] = a[L + 1] = 0.0;
  a[1] = a[L] = 1.0;
  invert_matrix_in_place(a, 2, L, det, scratch);
  EXPECT_EQ(det, -1.0);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[1], 1.0);
  EXPECT_EQ(a[L], 1.0);
  EXPECT_EQ(a[L + 1], 0.0);
}

TEST_F(MatrixRoutinesTest, SingularMatricesGiveTheMarker) {
  InversionScratch scratch;
  constexpr int L = INVERSION_LEADING;
  double det = 0.0;
  // Two equal rows.
  std::vector<double> a(L * L, 0.0);
  const double rows[3][3] = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[j * L + i] = rows[i][j];
  invert_matrix_in_place(a, 3, L, det, scratch);
  EXPECT_EQ(det, SINGULAR_DETERMINANT);
  // Two identical variables in a correlation matrix whose correlation came
  // out of the data pass a rounding step below 1: the last pivot is that
  // residue, not zero.
  const double r[3][3] = {{1, 0.3, 0.3}, {0.3, 1, 1}, {0.3, 1, 1}};
  std::fill(a.begin(), a.end(), 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[j * L + i] = r[i][j];
  a[L + 2] = a[2 * L + 1] = std::nextafter(1.0, 0.0);
  invert_matrix_in_place(a, 3, L, det, scratch);
  EXPECT_EQ(det, SINGULAR_DETERMINANT);
  // A NaN element.
  std::fill(a.begin(), a.end(), 0.0);
  for (int i = 0; i < 3; ++i) a[i * L + i] = 1.0;
  a[L] = std::numeric_limits<double>::quiet_NaN();
  invert_matrix_in_place(a, 3, L, det, scratch);
  EXPECT_EQ(det, SINGULAR_DETERMINANT);
}

}  // namespace
}  // namespace qex
