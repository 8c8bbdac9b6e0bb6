# References for the distributed lag module: the regression of the dependent
# variable on the current and lagged values of the independent variable
# through the origin, unconstrained and through an Almon polynomial, computed
# with R's lm independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/lag_regression.R
# It writes lag_regression.txt next to this script.
#
# Conventions of the module that the references follow:
# - a case with a missing value (the code -9999) on either variable is dropped
#   before the lags are formed: the window runs over complete cases only;
# - a case of weight w >= 2 is used ceil(w) times in a row, 0 < w < 2 once,
#   w <= 0 not at all (the rows are replicated, not frequency weights);
# - the regressors are the L + 1 lags (embed), or for the Almon method of
#   order p the sums Z = X H with H = outer(0:L, 0:p, "^"); no constant term;
# - the last two fixtures are the sample file samples/sales.csv (ADVERT the
#   series, SALES the response), whose values are rounded to single precision;
# - the lag weights of the Almon method are H b, their covariance H V H';
# - R^2 and F are measured about zero (lm without intercept); the descriptive
#   statistics cover the N regression cases (sd with divisor N - 1).
#
# The file, one block per fixture:
#   fixture NAME METHOD(1 unconstrained, 2 Almon) L P WEIGHTED
#   data x y [w]                      one line per case, as the file holds it
#   cases N
#   fit R R2
#   weight i b se t p                 the lags i = 0..L
#   alpha j a se t p                  Almon: the degrees j = 0..p
#   anova ss_regression ss_residual df1 df2 F p
#   desc v mean sd min max            v 1 dependent, 2 independent
#   end

here <- local({
  args <- commandArgs(trailingOnly = FALSE)
  f <- sub("^--file=", "", args[grep("^--file=", args)])
  if (length(f) == 1) dirname(normalizePath(f)) else "tests/reference"
})
code <- -9999
single <- function(x) readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4, n = length(x))

x1 <- c(12, 15, 11, 18, 20, 17, 23, 21, 26, 24, 29, 27, 31, 28, 34, 33, 30, 37, 35, 40)
y1 <- c(40, 47, 43, 52, 61, 58, 66, 69, 73, 75, 80, 84, 88, 86, 95, 99, 94, 103, 104, 110)
# Case 4 misses the response and case 9 the series; case 6 weighs 2.5 (three
# uses), case 11 weighs 0 (not used), case 14 weighs 1.5 (once) and the last
# case weighs 2 (twice).
x2 <- c(5, 8, 6, 9, 11, 7, 10, 12, code, 14, 13, 9, 15, 16, 12, 18, 17, 14)
y2 <- c(20, 26, 27, code, 38, 33, 30, 41, 44, 47, 50, 43, 52, 57, 55, 60, 63, 58)
w2 <- c(1, 1, 1, 1, 1, 2.5, 1, 1, 1, 1, 0, 1, 1, 1.5, 1, 1, 1, 2)

# The sample file of the module (samples/sales.csv, a 4-byte file): its values
# rounded to single precision as the file holds them.
sales <- read.csv(file.path(here, "..", "..", "samples", "sales.csv"))
x3 <- single(sales[[2]])
y3 <- single(sales[[3]])

fixtures <- list(
  list(name = "unconstrained", method = 1, L = 2, p = 0, x = x1, y = y1),
  list(name = "almon", method = 2, L = 4, p = 2, x = x1, y = y1),
  list(name = "almon_order0", method = 2, L = 3, p = 0, x = x1, y = y1),
  list(name = "weighted_unconstrained", method = 1, L = 2, p = 0, x = x2, y = y2, w = w2),
  list(name = "weighted_almon", method = 2, L = 3, p = 1, x = x2, y = y2, w = w2),
  list(name = "sales_unconstrained", method = 1, L = 3, p = 0, x = x3, y = y3),
  list(name = "sales_almon", method = 2, L = 3, p = 2, x = x3, y = y3)
)

out <- file(file.path(here, "lag_regression.txt"), "w")
put <- function(...) writeLines(paste(...), out)
num <- function(x) sprintf("%.17g", x)

for (f in fixtures) {
  weighted <- !is.null(f$w)
  w <- if (weighted) f$w else rep(1, length(f$x))
  put("fixture", f$name, f$method, f$L, f$p, as.integer(weighted))
  for (i in seq_along(f$x))
    put("data", num(f$x[i]), num(f$y[i]), if (weighted) num(w[i]) else "")
  uses <- ifelse(w >= 2, ceiling(w), ifelse(w > 0, 1, 0))
  keep <- f$x != code & f$y != code
  rows <- rep(seq_along(f$x), ifelse(keep, uses, 0))
  x <- f$x[rows]; y <- f$y[rows]
  L <- f$L; p <- f$p
  X <- embed(x, L + 1)
  yy <- y[(L + 1):length(y)]
  n <- length(yy)
  H <- outer(0:L, 0:p, "^")
  fit <- if (f$method == 1) lm(yy ~ 0 + X) else lm(yy ~ 0 + I(X %*% H))
  s <- summary(fit)
  b <- coef(fit)
  V <- vcov(fit)
  df <- fit$df.residual
  put("cases", n)
  put("fit", num(sqrt(s$r.squared)), num(s$r.squared))
  if (f$method == 1) {
    w_lag <- b; se_lag <- sqrt(diag(V))
  } else {
    w_lag <- as.vector(H %*% b); se_lag <- sqrt(diag(H %*% V %*% t(H)))
  }
  t_lag <- w_lag / se_lag
  for (i in 0:L)
    put("weight", i, num(w_lag[i + 1]), num(se_lag[i + 1]), num(t_lag[i + 1]),
        num(2 * pt(-abs(t_lag[i + 1]), df)))
  if (f$method == 2) {
    se_a <- sqrt(diag(V)); t_a <- b / se_a
    for (j in 0:p)
      put("alpha", j, num(b[j + 1]), num(se_a[j + 1]), num(t_a[j + 1]), num(2 * pt(-abs(t_a[j + 1]), df)))
  }
  ss_res <- sum(residuals(fit)^2)
  ss_reg <- sum(fitted(fit)^2)
  k <- length(b)
  fs <- s$fstatistic
  put("anova", num(ss_reg), num(ss_res), k, df, num(fs[["value"]]),
      num(pf(fs[["value"]], fs[["numdf"]], fs[["dendf"]], lower.tail = FALSE)))
  xc <- X[, 1]
  put("desc", 1, num(mean(yy)), num(sd(yy)), num(min(yy)), num(max(yy)))
  put("desc", 2, num(mean(xc)), num(sd(xc)), num(min(xc)), num(max(xc)))
  put("end")
}
close(out)
