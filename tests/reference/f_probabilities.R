# References for the F probabilities of the cluster module (also linked by the
# reliability, canonical and distributed-lag programs), computed with R's pf,
# independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/f_probabilities.R
# It writes f_probabilities.txt next to this script, one case a line:
#   F df1 df2 p
# where F, df1 and df2 are the arguments as given to the routine (all exactly
# representable in 32-bit floating point) and p is P(F(d1, d2) > F) with the
# degrees of freedom treated as the routine treats them: df1 truncated, df2
# limited to 32000 and truncated.  p is "NC" where the routine must answer its
# not-computed marker (F < 0, or a truncated degree of freedom below 1).

here <- local({
  args <- commandArgs(trailingOnly = FALSE)
  f <- sub("^--file=", "", args[grep("^--file=", args)])
  if (length(f) == 1) dirname(normalizePath(f)) else "tests/reference"
})

cases <- rbind(
  # F = 0 and F = 1 with equal degrees of freedom
  c(0, 3, 10), c(1, 1, 1), c(1, 5, 5), c(1, 40, 40),
  # the usual range of an analysis of variance
  c(0.0625, 2, 7), c(0.5, 1, 12), c(1.25, 4, 20), c(2.75, 3, 96),
  c(3.875, 2, 17), c(4.5, 9, 90), c(10.5, 1, 3), c(17.25, 6, 200),
  c(100, 2, 50), c(0.875, 49, 1950), c(2.125, 49, 1950), c(1.5, 299, 1701),
  c(250, 3, 1996), c(0.25, 10, 2), c(7, 1, 1), c(1.0625, 120, 6),
  # non-integer degrees of freedom are truncated
  c(2.5, 2.75, 11.5), c(1.75, 1.5, 30.25),
  # a very small tail and one close to 1
  c(60, 5, 400), c(0.01171875, 8, 30),
  # df2 beyond the limit counts as 32000
  c(1.5, 4, 32000), c(1.5, 4, 100000), c(3.25, 12, 65536),
  # not computed
  c(-1, 3, 10), c(2, 0.5, 10), c(2, 3, 0.75), c(2, 0, 10), c(2, 3, -4)
)

fmt <- function(x) formatC(x, digits = 17, format = "g")
lines <- character(0)
for (r in seq_len(nrow(cases))) {
  f <- cases[r, 1]; d1 <- trunc(cases[r, 2]); d2 <- trunc(min(cases[r, 3], 32000))
  p <- if (f < 0 || d1 < 1 || d2 < 1) "NC" else fmt(pf(f, d1, d2, lower.tail = FALSE))
  lines <- c(lines, paste(trimws(fmt(cases[r, 1])), trimws(fmt(cases[r, 2])), trimws(fmt(cases[r, 3])), trimws(p)))
}
writeLines(lines, file.path(here, "f_probabilities.txt"))
