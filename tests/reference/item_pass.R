# References for the item data pass of the reliability module: item means and
# standard deviations, Pearson correlations and covariances, the moments of
# the sum scale, the items' rest-score statistics and the split halves,
# computed with R (cor, cov) independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/item_pass.R
# It writes item_pass.txt next to this script.
#
# Conventions of the pass that the references follow:
# - a case of weight w >= 2 is used ceil(w) times, 0 < w < 2 once, w <= 0 not
#   at all: the rows are replicated, these are not frequency weights;
# - a value is missing when it is the missing-data code -9999 or above 1E15 in
#   magnitude; casewise deletion drops the case, mean substitution replaces the
#   value by the item's mean over its present values (weighted the same way);
# - 4-byte files: every value is rounded to single precision first;
# - standard deviations, variances and covariances have the divisor N (the
#   valid uses); the scale's skewness is m3 / s^3 with s the standard deviation
#   of divisor N - 1, its kurtosis m4 / m2^2 - 3 (central moments, divisor N).
#
# The file, one block per fixture:
#   fixture NAME VALUE_SIZE MISSING(1 casewise, 2 means) ITEMS WEIGHTED
#   half1 i ... / half2 i ...          item positions of the split halves
#   data x_1 ... x_ITEMS [w]           one line per case, as the file holds it
#   counts cases_read distinct_read valid distinct_valid substituted
#   mean i m / sd i s                  per item
#   cor i j r / cov i j c              j <= i
#   scale mean sd variance skewness kurtosis minimum maximum sum
#   rest i sd r                        the scale without item i
#   halves mean1 sum1 sd1 var1 mean2 sum2 sd2 var2 r
#   end

here <- local({
  args <- commandArgs(trailingOnly = FALSE)
  f <- sub("^--file=", "", args[grep("^--file=", args)])
  if (length(f) == 1) dirname(normalizePath(f)) else "tests/reference"
})

single <- function(x) readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4, n = length(x))
code <- -9999

fixtures <- list(
  list(name = "casewise4", size = 4, missing = 1, half1 = c(1, 3), half2 = c(2, 4),
       data = rbind(
         c(3.1, 2.7, 4.4, 3.9), c(2.2, 1.9, 3.5, 2.8), c(4.6, 4.1, 4.9, 4.4),
         c(1.3, 2.2, 1.8, 1.1), c(3.7, code, 3.3, 3.0), c(2.9, 3.4, 2.6, 3.8),
         c(4.2, 3.8, 2e15, 4.7), c(1.8, 1.2, 2.4, 1.6), c(3.3, 2.9, 3.8, 2.5),
         c(2.6, 3.1, 2.1, 3.3), c(4.9, 4.4, 4.2, 4.8), c(0.7, 1.5, 1.1, 0.9))),
  list(name = "means8", size = 8, missing = 2, half1 = c(1, 2), half2 = c(3),
       data = rbind(
         c(12.25, 8.5, 31.125), c(10.5, code, 28.75), c(15.75, 11.25, 35.5),
         c(9.125, 7.75, code), c(13.5, 9.875, 30.25), c(code, 10.5, 33.375),
         c(11.875, 8.25, 29.5), c(14.25, 12.125, 34.75), c(-3e15, 9.25, 27.625))),
  # Fourteen cases; case 3 weighs 2.5 (three uses), case 7 1.75 and case 12
  # 0.5 (one use each), case 10 0 (not used): N = 15.
  list(name = "weighted14", size = 4, missing = 1, half1 = c(1), half2 = c(2, 3),
       data = cbind(rbind(
         c(5, 4, 3), c(3, 3, 2), c(4, 5, 5), c(2, 1, 2), c(5, 5, 4), c(1, 2, 1), c(3, 4, 3),
         c(4, 3, 4), c(2, 2, 3), c(5, 4, 5), c(3, 2, 2), c(4, 4, 3), c(1, 1, 2), c(2, 3, 1)),
         c(1, 1, 2.5, 1, 1, 1, 1.75, 1, 1, 0, 1, 0.5, 1, 1))),
  # Weights and mean substitution together, 8-byte values: the means of the
  # first pass are over the weighted uses too; case 4 (weight 3) misses X1,
  # case 7 (weight 2.25) misses X3, case 9 weighs -1 (not used).
  list(name = "weighted_means8", size = 8, missing = 2, half1 = c(1, 3), half2 = c(2, 4),
       data = cbind(rbind(
         c(2.5, 3.25, 1.75, 4.125), c(3.75, 2.5, 2.25, 3.5), c(1.25, 1.75, 3.5, 2.25),
         c(code, 4.25, 2.75, 4.75), c(4.5, 3.75, 4.125, 3.25), c(2.25, 2.125, 1.5, 2.75),
         c(3.125, 3.5, code, 3.875), c(1.75, 2.25, 2.5, 1.5), c(5, 5, 5, 5), c(3.5, 4.5, 3.25, 4.25)),
         c(1, 2, 1, 3, 1.5, 1, 2.25, 1, -1, 1)))
)

out <- file(file.path(here, "item_pass.txt"), "w")
put <- function(...) writeLines(paste(...), out)
num <- function(x) sprintf("%.17g", x)

for (f in fixtures) {
  weighted <- f$name %in% c("weighted14", "weighted_means8")
  raw <- f$data
  m <- if (weighted) ncol(raw) - 1 else ncol(raw)
  x <- raw[, 1:m, drop = FALSE]
  w <- if (weighted) raw[, m + 1] else rep(1, nrow(raw))
  if (f$size == 4) { x <- matrix(single(x), nrow(x)); w <- single(w) }
  uses <- ifelse(w >= 2, ceiling(w), ifelse(w > 0, 1, 0))
  rep_rows <- rep(seq_len(nrow(x)), uses)
  limit <- single(1e15)
  miss <- x == code | abs(x) > limit
  has_missing <- apply(miss, 1, any)

  if (f$missing == 1) {
    keep <- rep_rows[!has_missing[rep_rows]]
    X <- x[keep, , drop = FALSE]
    substituted <- 0
  } else {
    xs <- x
    for (i in 1:m) {
      present <- rep_rows[!miss[rep_rows, i]]
      xs[miss[, i], i] <- mean(x[present, i])
    }
    X <- xs[rep_rows, , drop = FALSE]
    substituted <- sum(has_missing[rep_rows])
  }
  n <- nrow(X)

  put("fixture", f$name, f$size, f$missing, m, if (weighted) 1 else 0)
  put("half1", paste(f$half1, collapse = " "))
  put("half2", paste(f$half2, collapse = " "))
  for (r in seq_len(nrow(raw))) put("data", paste(num(raw[r, ]), collapse = " "))
  selected <- uses > 0
  put("counts", sum(uses), sum(selected), n,
      if (f$missing == 1) sum(selected & !has_missing) else sum(selected), substituted)

  mu <- colMeans(X)
  sdn <- sqrt(colMeans(sweep(X, 2, mu)^2))
  for (i in 1:m) put("mean", i, num(mu[i]))
  for (i in 1:m) put("sd", i, num(sdn[i]))
  r <- cor(X)
  cv <- cov(X) * (n - 1) / n
  for (i in 1:m) for (j in 1:i) put("cor", i, j, num(r[i, j]))
  for (i in 1:m) for (j in 1:i) put("cov", i, j, num(cv[i, j]))

  t <- rowSums(X)
  mt <- mean(t)
  m2 <- mean((t - mt)^2); m3 <- mean((t - mt)^3); m4 <- mean((t - mt)^4)
  put("scale", num(mt), num(sqrt(m2)), num(m2), num(m3 / sd(t)^3), num(m4 / m2^2 - 3),
      num(min(t)), num(max(t)), num(sum(t)))
  for (i in 1:m) {
    rest <- t - X[, i]
    put("rest", i, num(sqrt(mean((rest - mean(rest))^2))), num(cor(X[, i], rest)))
  }
  h1 <- rowSums(X[, f$half1, drop = FALSE]); h2 <- rowSums(X[, f$half2, drop = FALSE])
  hv <- function(h) mean((h - mean(h))^2)
  put("halves", num(mean(h1)), num(sum(h1)), num(sqrt(hv(h1))), num(hv(h1)),
      num(mean(h2)), num(sum(h2)), num(sqrt(hv(h2))), num(hv(h2)), num(cor(h1, h2)))
  put("end")
}
close(out)
