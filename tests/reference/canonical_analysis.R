# References for the canonical computation: canonical correlations, weights,
# structure correlations, variance extracted, redundancy, Wilks' lambda and
# Bartlett's chi-square, computed with R's cancor on standardized data and
# by hand formulas, independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/canonical_analysis.R
# It writes canonical_analysis.txt next to this script.
#
# Conventions of the module that the references follow:
# - the weights are standardized: each canonical variate has variance 1
#   (cancor's coefficients times sqrt(N - 1) on data scaled with sd);
#   their signs are arbitrary, so the tests compare them up to the sign of
#   each root, the same sign for both sets of a root;
# - the structure is the correlation of a set's variables with that set's
#   canonical variates; variance extracted of root k is the mean of their
#   squares, redundancy its product with the squared canonical correlation;
# - total redundancy of a set is also the mean R^2 of the regressions (lm)
#   of each of its variables on all variables of the other set;
# - Bartlett: chi-square(k) = -(N - 1 - (p + q + 1) / 2) ln Lambda(k),
#   Lambda(k) = prod_{i >= k} (1 - R_i^2), df (p - k + 1)(q - k + 1).
#
# The file, one block per fixture (values with 17 significant digits):
#   fixture NAME N P N1 N2
#   selected v1 .. vP         the variable numbers of the selected variables
#   left a1 .. aN1            the first list (variable numbers, list order)
#   right b1 .. bN2           the second list
#   corr c1 .. cP             the correlation matrix of the selected
#                             variables, P lines in selected order
#   rsquare / canr / wilks / chisq / df / p      one value per root
#   lweight w1 .. wS          one line per left variable (list order)
#   rweight w1 .. wS          one line per right variable
#   lstructure / rstructure   as the weights
#   lve / lrd / rve / rrd     one value per root
#   regression LEFT RIGHT     mean R^2 of each set regressed on the other
#   end
out <- file(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))),
                      "canonical_analysis.txt"), "w")
fmt <- function(v) paste(sprintf("%.17g", v), collapse = " ")
line <- function(tag, v) writeLines(paste(tag, fmt(v)), out)

write_fixture <- function(name, data, selected, left, right) {
  n <- nrow(data)
  colnames(data) <- paste0("v", selected)
  z <- scale(data)
  x <- z[, paste0("v", left), drop = FALSE]
  y <- z[, paste0("v", right), drop = FALSE]
  cc <- cancor(x, y)
  s <- min(length(left), length(right))
  p <- length(left)
  q <- length(right)
  wx <- cc$xcoef[, 1:s, drop = FALSE] * sqrt(n - 1)
  wy <- cc$ycoef[, 1:s, drop = FALSE] * sqrt(n - 1)
  r <- cc$cor[1:s]
  sx <- cor(x, x %*% wx)
  sy <- cor(y, y %*% wy)
  lambda <- sapply(1:s, function(k) prod(1 - r[k:s]^2))
  chisq <- -(n - 1 - (p + q + 1) / 2) * log(lambda)
  df <- sapply(1:s, function(k) (p - k + 1) * (q - k + 1))
  mean_r2 <- function(a, b) mean(sapply(seq_len(ncol(a)), function(i) summary(lm(a[, i] ~ b))$r.squared))
  writeLines(sprintf("fixture %s %d %d %d %d", name, n, ncol(data), p, q), out)
  writeLines(paste("selected", paste(selected, collapse = " ")), out)
  writeLines(paste("left", paste(left, collapse = " ")), out)
  writeLines(paste("right", paste(right, collapse = " ")), out)
  cm <- cor(data)
  for (i in seq_len(nrow(cm))) line("corr", cm[i, ])
  line("rsquare", r^2)
  line("canr", r)
  line("wilks", lambda)
  line("chisq", chisq)
  line("df", df)
  line("p", pchisq(chisq, df, lower.tail = FALSE))
  for (i in 1:p) line("lweight", wx[i, ])
  for (i in 1:q) line("rweight", wy[i, ])
  for (i in 1:p) line("lstructure", sx[i, ])
  for (i in 1:q) line("rstructure", sy[i, ])
  line("lve", colMeans(sx^2))
  line("lrd", colMeans(sx^2) * r^2)
  line("rve", colMeans(sy^2))
  line("rrd", colMeans(sy^2) * r^2)
  line("regression", c(mean_r2(x, y), mean_r2(y, x)))
  writeLines("end", out)
}

set.seed(5104)
# One strong and one weak root: u drives x1..x3 and y1 strongly, w weakly y2.
strong_weak <- function(n) {
  u <- rnorm(n); w <- rnorm(n)
  cbind(x1 = u + 0.4 * rnorm(n), x2 = 0.5 * u + rnorm(n), x3 = 0.3 * w + rnorm(n),
        y1 = u + 0.5 * rnorm(n), y2 = 0.4 * w + rnorm(n))
}
write_fixture("strong_weak", strong_weak(40), c(3, 4, 6, 8, 11), c(4, 3, 6), c(11, 8))
# Equal sizes: the right set is the larger one.
write_fixture("equal_sizes", strong_weak(25)[, c(1, 2, 4, 5)], c(1, 2, 3, 4), c(1, 2), c(3, 4))
# One root: a left list of one variable.
write_fixture("one_root", strong_weak(30), 1:5, c(4), c(1, 2, 3, 5))
# The left set is the smaller; the lists interleave in the selected order.
m <- matrix(rnorm(60 * 7), 60) %*% matrix(runif(49, -1, 1), 7)
write_fixture("left_smaller", m, c(2, 5, 7, 9, 12, 13, 20), c(13, 5), c(2, 20, 9, 7, 12))
# Many variables on both sides.
m <- matrix(rnorm(150 * 12), 150) %*% matrix(runif(144, -1, 1), 12)
write_fixture("twelve", m, 1:12, c(1, 3, 5, 7, 9, 11, 12), c(2, 4, 6, 8, 10))
close(out)
