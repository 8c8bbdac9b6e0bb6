# References for the canonical module's matrix routines: eigenvalues and
# eigenvectors of random symmetric matrices (R's eigen, LAPACK dsyevr) and
# inverses and determinants (R's solve and det, LAPACK LU), computed
# independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/canonical_eigen_inverse.R
# It writes canonical_eigen_inverse.txt next to this script.
#
# Eigenvectors are determined up to sign only; the tests compare them so.
#
# The file, one block per fixture, numbers with 17 significant digits:
#   eigen NAME N              a symmetric N x N matrix
#   row v1 .. vN              its rows, N lines
#   values l1 .. lN           eigenvalues, descending
#   vector c1 .. cN           eigenvectors, N lines, in the order of the values
#   end
#   inverse NAME N            a matrix to invert
#   row v1 .. vN              N lines
#   det D
#   inv v1 .. vN              the rows of the inverse, N lines
#   end
set.seed(20)
out <- file(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))),
                      "canonical_eigen_inverse.txt"), "w")
fmt <- function(v) paste(sprintf("%.17g", v), collapse = " ")
rows <- function(tag, m) for (i in seq_len(nrow(m))) writeLines(paste(tag, fmt(m[i, ])), out)

write_eigen <- function(name, a) {
  e <- eigen(a, symmetric = TRUE)
  writeLines(sprintf("eigen %s %d", name, nrow(a)), out)
  rows("row", a)
  writeLines(paste("values", fmt(e$values)), out)
  rows("vector", t(e$vectors))
  writeLines("end", out)
}
write_inverse <- function(name, a) {
  writeLines(sprintf("inverse %s %d", name, nrow(a)), out)
  rows("row", a)
  writeLines(paste("det", fmt(det(a))), out)
  rows("inv", solve(a))
  writeLines("end", out)
}
random_symmetric <- function(n) {
  m <- matrix(rnorm(n * n), n)
  (m + t(m)) / 2
}
random_correlation <- function(n, cases) cor(matrix(rnorm(cases * n), cases) %*% matrix(runif(n * n, -1, 1), n))

for (n in c(2, 3, 5, 8, 13, 40)) write_eigen(sprintf("symmetric%d", n), random_symmetric(n))
for (n in c(4, 12)) write_eigen(sprintf("correlation%d", n), random_correlation(n, 3 * n))
# Well separated eigenvalues of very different sizes.
q <- qr.Q(qr(matrix(rnorm(36), 6)))
write_eigen("graded6", q %*% diag(c(1e6, 1e3, 10, 1, 1e-3, 1e-6)) %*% t(q))

write_inverse("correlation3", matrix(c(1, 0.5, 0.2, 0.5, 1, 0.3, 0.2, 0.3, 1), 3))
for (n in c(5, 17, 30)) write_inverse(sprintf("correlation%d", n), random_correlation(n, 2 * n + 10))
# Largest elements off the diagonal: the pivots come from other rows.
write_inverse("offdiagonal4", matrix(c(0.1, 4, 1, 2, 3, 0.2, 5, 1, 1, 6, 0.3, 2, 7, 1, 2, 0.4), 4))
write_inverse("general9", matrix(rnorm(81), 9))
close(out)
