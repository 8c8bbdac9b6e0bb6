#pragma once
// The regression statistics of the distributed lag module, read from the
// swept cross-product matrix of the data pass: the multiple correlation of a
// model without a constant term (measured about zero), the weights of the
// lagged values with their standard errors, t and p, for the Almon method the
// polynomial's coefficients (the alpha weights) and the lag weights they
// imply with the covariance H V H', the analysis of variance and the
// descriptive statistics.  Tables lie column after column, cell (r, c) at
// (c - 1) * leading + r - 1.
#include <cstdint>
#include <span>

#include "services/work_markers.h"

namespace qex {

// A cell to leave empty, in a table of doubles: the widened marker.
inline constexpr double VALUE_NOT_SHOWN_WIDE = static_cast<double>(VALUE_NOT_SHOWN);

// The columns of a weight table.
inline constexpr int LAG_WEIGHT_COLUMNS = 4;
inline constexpr int LAG_ANOVA_ROWS = 3;
inline constexpr int LAG_ANOVA_COLUMNS = 5;
inline constexpr int LAG_DESCRIPTIVE_ROWS = 2;
inline constexpr int LAG_DESCRIPTIVE_COLUMNS = 4;

// The uncentred total sum of squares of the dependent variable, from its mean
// and standard deviation: N mean^2 + (N - 1) s^2.
double lag_total_sum_of_squares();

// R and R^2 in single precision (R is 0 when rounding leaves 1 - RSS / total
// below 0).
void compute_multiple_r(float& r, float& r_square);

// The residual degrees of freedom of the weight tables: N - L - 1 for the
// unconstrained method, N - p - 1 for the Almon method.
int32_t lag_residual_df();

// The weights of the lags 0..L (L + 1 rows): weight, standard error, t, p.
// A row whose variance is not above 0 (a residual sum of squares of 0) keeps
// its weight and leaves the other three cells empty.
void compute_regression_weights(std::span<double> table, int leading);
// The Almon coefficients of the degrees 0..p (p + 1 rows), the same columns.
void compute_alpha_weights(std::span<double> table, int leading);
// The covariance C = H V H' of the Almon lag weights, (L + 1) x (L + 1), with
// H(i + 1, j + 1) = i^j and V the swept regressor block; the busy sign is
// toggled at (busy_row, busy_column) once per row of each product.
void compute_almon_covariance(std::span<double> c, int leading, int busy_row, int busy_column);

// The analysis of variance (3 x 5, single precision): sums of squares, df,
// mean square, F, p for the regression, the residual and the total; the
// cells that have no value hold VALUE_NOT_SHOWN.
void compute_lag_anova(std::span<float> table, int leading);

// Mean, standard deviation, minimum, maximum of the dependent and the
// independent variable (2 x 4).
void compute_lag_descriptives(std::span<double> table, int leading);

}  // namespace qex
