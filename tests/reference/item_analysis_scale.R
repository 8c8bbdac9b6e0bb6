# References for the item analysis of the sample scale (samples/scale.csv) as
# the reliability module's driver runs it: the items CALM to CHEERFUL with
# casewise deletion, unweighted and with the WEIGHT variable, and the scale of
# a subset of the items (1, 3 and 4) built from the statistics of the full
# pass, computed with R independently of the project's code.
#
# Regenerate (from the repository root):
#   Rscript tests/reference/item_analysis_scale.R
# It writes item_analysis_scale.txt next to this script.
#
# Conventions: 9 is the items' missing-data code; a case of weight w >= 2 is
# used ceil(w) times, 0 < w < 2 once, w <= 0 not at all (rows replicated);
# standard deviations, variances and covariances have the divisor N.
#
# The file: one block per run
#   run NAME
#   n N
#   mean i m / sd i s / cor i j r (j < i) / cov i j c (j <= i, divisor N)
#   scale mean variance sd        (the subset only)
#   end

here <- local({
  args <- commandArgs(trailingOnly = FALSE)
  f <- sub("^--file=", "", args[grep("^--file=", args)])
  if (length(f) == 1) dirname(normalizePath(f)) else "tests/reference"
})
root <- normalizePath(file.path(here, "..", ".."))
d <- read.csv(file.path(root, "samples", "scale.csv"))
items <- as.matrix(d[, 1:5])
items[items == 9] <- NA
w <- d$WEIGHT
ok <- complete.cases(items)

sdn <- function(x) sqrt(mean((x - mean(x))^2))
out <- character()
block <- function(name, x, subset = NULL) {
  n <- nrow(x)
  out <<- c(out, sprintf("run %s", name), sprintf("n %d", n))
  for (i in seq_len(ncol(x))) out <<- c(out, sprintf("mean %d %.17g", i, mean(x[, i])))
  for (i in seq_len(ncol(x))) out <<- c(out, sprintf("sd %d %.17g", i, sdn(x[, i])))
  r <- cor(x)
  v <- cov(x) * (n - 1) / n
  for (i in seq_len(ncol(x))) for (j in seq_len(i - 1)) out <<- c(out, sprintf("cor %d %d %.17g", i, j, r[i, j]))
  for (i in seq_len(ncol(x))) for (j in seq_len(i)) out <<- c(out, sprintf("cov %d %d %.17g", i, j, v[i, j]))
  if (!is.null(subset)) {
    t <- rowSums(x[, subset, drop = FALSE])
    out <<- c(out, sprintf("scale %.17g %.17g %.17g", mean(t), mean((t - mean(t))^2), sdn(t)))
  }
  out <<- c(out, "end")
}

plain <- items[ok, ]
block("casewise", plain, subset = c(1, 3, 4))
uses <- ifelse(w >= 2, ceiling(w), ifelse(w > 0, 1, 0))
weighted <- items[rep(seq_len(nrow(items)), uses), ]
weighted <- weighted[complete.cases(weighted), ]
block("weighted", weighted)
writeLines(out, file.path(here, "item_analysis_scale.txt"))
