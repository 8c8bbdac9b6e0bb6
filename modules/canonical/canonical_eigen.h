#pragma once
// The eigen solvers of the canonical analysis: the symmetric solver
// (Householder reduction to tridiagonal form, then the QL algorithm with
// implicit shifts, both accumulating the eigenvectors) and the generalized
// step B x = lambda W x that reduces to two symmetric problems.  The order of
// the operations fixes the eigenvector signs, which the canonical weights
// show, so the loops below follow the documented sequence step by step.
//
// Matrices are double precision, stored by columns: element (i, j), both
// from 1, at (j - 1) * leading + i - 1.
#include <cstdint>
#include <span>

namespace qex {

// The leading dimension of the eigen step's matrices (the most roots).
inline constexpr int EIGEN_LEADING = 40;
// QL sweeps allowed for one eigenvalue before the solver gives up.
inline constexpr int QL_SWEEP_LIMIT = 30;
// W is refused when its smallest eigenvalue is at most this times its largest.
inline constexpr double EIGEN_CONDITION_LIMIT = 1.0E-12;

// Status of the solvers.
inline constexpr int16_t EIGEN_OK = 0;
inline constexpr int16_t EIGEN_ILL_CONDITIONED = 1;  // singular W, no convergence
inline constexpr int16_t EIGEN_INTERRUPTED = 4;      // the user broke off

// Where the busy dots of the eigen step blink (on the step text's dots).
inline constexpr int EIGEN_DOTS_ROW = 12;
inline constexpr int EIGEN_DOTS_COLUMN = 42;

// Reduces the symmetric n x n matrix a to tridiagonal form: d the diagonal,
// e(2..n) the subdiagonal; a becomes the accumulated orthogonal transform.
void tridiagonalize_householder(std::span<double> a, int leading, int n, std::span<double> d,
                                std::span<double> e);

// Eigenvalues of the tridiagonal matrix (d, e as left by the reduction) into
// d, the eigenvectors accumulated into the columns of z.  EIGEN_ILL_CONDITIONED
// when an eigenvalue does not settle within QL_SWEEP_LIMIT sweeps or a value
// stops being finite; EIGEN_INTERRUPTED on a break key.
int16_t solve_tridiagonal_ql(std::span<double> d, std::span<double> e, int n, std::span<double> z,
                             int leading);

// Copies the n x n block of A into Z element by element, then reduces and
// solves it: d the eigenvalues (in no particular order), Z the eigenvectors.
int16_t solve_symmetric_eigen(int n, int leading, std::span<const double> a, std::span<double> d,
                              std::span<double> z, std::span<double> e);

// B x = lambda W x for symmetric S x S matrices B and W (W positive definite),
// leading dimension EIGEN_LEADING: lambda in descending order, X the
// eigenvectors as columns, every component negated at the end; B and W are
// overwritten.  EIGEN_ILL_CONDITIONED when W's smallest eigenvalue is at most
// EIGEN_CONDITION_LIMIT times its largest (a singular smaller set).
int16_t solve_generalized_eigen(std::span<double> b, int s, std::span<double> w, std::span<double> x,
                                std::span<double> lambda, std::span<double> e);

}  // namespace qex
