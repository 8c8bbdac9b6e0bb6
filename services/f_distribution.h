#pragma once
// Upper-tail probabilities of the F distribution, through the regularised
// incomplete beta function (continued fraction with the Lanczos log-gamma).
// The k-means analysis of variance uses them, and so do the reliability,
// canonical and distributed-lag programs.  The helpers carry the f_ prefix:
// the scaling program's probability routines have their own incomplete beta
// and log-gamma, which behave otherwise.
#include <cstdint>

#include "services/work_markers.h"

namespace qex {

// The largest second degrees of freedom used; larger ones count as this.
inline constexpr float F_DF2_LIMIT = 32000.0f;
inline constexpr int F_FRACTION_TERMS = 5000;
inline constexpr double F_FRACTION_TOLERANCE = 3.0E-7;

// P(F(df1, df2) > f); CORRELATION_MISSING when f < 0 or a degree of freedom,
// truncated to an integer, is below 1.  df2 is limited to 32000 first.
float compute_f_pvalue(float f, float df1, float df2);
// The same for integer degrees of freedom; 1.0 when either is 0 or less or
// f is 0 or less.
float compute_f_tail(int32_t df1, int32_t df2, float f);
// I_x(a, b); 1.0 for x outside [0, 1] or when the fraction does not converge.
double f_incomplete_beta(double a, double b, double x);
// The continued fraction of I_x(a, b), or the all-bits-set pattern when it
// does not converge within F_FRACTION_TERMS terms.
double f_beta_continued_fraction(double a, double b, double x);
// ln Gamma(x) for x > 0.
double f_log_gamma(double x);

}  // namespace qex
