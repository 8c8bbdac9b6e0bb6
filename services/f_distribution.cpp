/*
 * Turns an F value and two degrees of freedom into an upper-tail probability. compute_f_pvalue
 * screens and limits the arguments, compute_f_tail maps them to a point x between 0 and 1, and
 * f_incomplete_beta scales the continued fraction taken there. A fraction that does not converge
 * comes back as a bit pattern, which f_incomplete_beta turns into 1.0.
 */
#include "services/f_distribution.h"

#include <array>
#include <bit>
#include <cmath>

namespace qex {

namespace {

constexpr uint64_t ALL_BITS = ~uint64_t{0};

// The pattern is a NaN, which compares unequal even to itself, so the bits are compared instead of
// the values.
bool is_all_bits(double x) {
  return std::bit_cast<uint64_t>(x) == ALL_BITS;
}

}  // namespace

double f_log_gamma(double xx) {
  static constexpr std::array<double, 6> COEFFICIENTS{76.18009173,  -86.50532033,  24.01409822,
                                                      -1.231739516, 0.00120858003, -0.00000536382};
  // The series yields ln Gamma(x + 1), hence the shift by one.
  double x = xx - 1.0;
  double tmp = x + 5.5;
  tmp = (x + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (double c : COEFFICIENTS) {
    x = x + 1.0;
    ser = ser + c / x;
  }
  return tmp + std::log(2.50662827465 * ser);
}

double f_beta_continued_fraction(double a, double b, double x) {
  double am = 1.0;
  double bm = 1.0;
  double az = 1.0;
  const double qab = a + b;
  const double qap = a + 1.0;
  const double qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  for (int m = 1; m <= F_FRACTION_TERMS; ++m) {
    const double em = m;
    const double tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    const double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    // Dividing the other three terms by bpp has scaled this one to 1, which keeps the recurrence
    // from overflowing.
    bz = 1.0;
    if (std::fabs(az - aold) < F_FRACTION_TOLERANCE * std::fabs(az)) return az;
  }
  return std::bit_cast<double>(ALL_BITS);
}

double f_incomplete_beta(double a, double b, double x) {
  if (x < 0.0 || x > 1.0) return 1.0;
  double bt = 0.0;
  // At either end a logarithm would be infinite; bt stays 0, giving exactly 0 or 1.
  if (x != 0.0 && x != 1.0)
    bt = std::exp(f_log_gamma(a + b) - f_log_gamma(a) - f_log_gamma(b) + a * std::log(x) +
                  b * std::log(1.0 - x));
  // The fraction converges quickly below this point; above it I_x(a, b) = 1 - I_(1-x)(b, a) is
  // used.
  if (x < (a + 1.0) / (a + b + 2.0)) {
    const double fraction = f_beta_continued_fraction(a, b, x);
    if (is_all_bits(fraction)) return 1.0;
    // The fraction is kept in single precision, as the probabilities are.
    const double cf = static_cast<float>(fraction);
    return bt * cf / a;
  }
  const double fraction = f_beta_continued_fraction(b, a, 1.0 - x);
  if (is_all_bits(fraction)) return 1.0;
  const double cf = static_cast<float>(fraction);
  return 1.0 - bt * cf / b;
}

float compute_f_tail(int32_t df1, int32_t df2, float f) {
  if (df1 <= 0 || df2 <= 0 || f <= 0.0f) return 1.0f;
  const double a = df1 / 2.0;
  const double b = df2 / 2.0;
  // For df1 = 2, df2 = 10 and f = 5, x = 5 / (5 + 5 * 1) = 0.5 and the result is 0.5^5 = 0.03125.
  const double x = b / (b + static_cast<double>(f) * a);
  if (x >= 0.0 && x <= 1.0) return static_cast<float>(f_incomplete_beta(b, a, x));
  return 1.0f;
}

float compute_f_pvalue(float f, float df1, float df2) {
  // NaN arguments fail every comparison below and are not computed either.
  if (!(f >= 0.0f) || !(std::trunc(df1) >= 1.0f) || !(std::trunc(df2) >= 1.0f)) return CORRELATION_MISSING;
  const float limited = df2 > F_DF2_LIMIT ? F_DF2_LIMIT : df2;
  const float d1 = std::trunc(df1);
  // Truncation of a huge df1 must not overflow the integer.
  const int32_t n1 = d1 > 2.0e9f ? 2000000000 : static_cast<int32_t>(d1);
  return compute_f_tail(n1, static_cast<int32_t>(limited), f);
}

}  // namespace qex
