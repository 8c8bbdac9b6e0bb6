# References for the reliability results: Cronbach's alpha, the standardized
# alpha, the average inter-item correlation (the mean of the pairs' Fisher z,
# transformed back), the item-total statistics with alpha if deleted and the
# squared multiple correlations, the subjects x items analysis of variance,
# the split-half statistics, and tetrachoric correlations of 2 x 2 tables,
# computed with R (psych alpha and smc, aov on the long form, polycor's
# two-step polychor) independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core r-cran-psych r-cran-polycor
#   Rscript tests/reference/reliability_results.R
# It writes reliability_results.txt next to this script.
#
# Conventions: standard deviations and variances have the divisor N (the
# module's item statistics); the split halves are the sums of their items'
# scores (an item in both halves counts in both).
#
# The file, one block per fixture:
#   fixture NAME N ITEMS
#   half1 i ... / half2 i ...          item positions of the halves
#   mean i m / sd i s / cor i j r      the inputs (j < i)
#   scale mean variance
#   alpha ALPHA STANDARDIZED AVERAGE_R
#   item i mean_del var_del sd_del r_it smc alpha_del
#   anova ROW ss df ms                 rows 1 subjects, 2 within, 3 items, 4 residual, 5 total
#   ftest F p
#   hoyt 1-MSres/MSsubjects
#   halves mean1 sum1 sd1 var1 alpha1 mean2 sum2 sd2 var2 alpha2 r corrected spearman_brown guttman
#   end
# and one line per table:
#   tetrachoric n11 n12 n21 n22 rho
# and for the scatterplot of two items of the sample scale (every case with
# both values; CALM on FOCUS):
#   scatter X Y r intercept slope

suppressPackageStartupMessages({
  library(psych)
  library(polycor)
})
here <- local({
  args <- commandArgs(trailingOnly = FALSE)
  f <- sub("^--file=", "", args[grep("^--file=", args)])
  if (length(f) == 1) dirname(normalizePath(f)) else "tests/reference"
})
root <- normalizePath(file.path(here, "..", ".."))

out <- character()
add <- function(...) out <<- c(out, sprintf(...))
g <- function(x) sprintf("%.17g", x)
varn <- function(x) mean((x - mean(x))^2)
sdn <- function(x) sqrt(varn(x))

block <- function(name, x, half1, half2) {
  N <- nrow(x); n <- ncol(x)
  add("fixture %s %d %d", name, N, n)
  add("half1 %s", paste(half1, collapse = " "))
  add("half2 %s", paste(half2, collapse = " "))
  for (i in 1:n) add("mean %d %s", i, g(mean(x[, i])))
  for (i in 1:n) add("sd %d %s", i, g(sdn(x[, i])))
  r <- cor(x)
  for (i in 1:n) for (j in seq_len(i - 1)) add("cor %d %d %s", i, j, g(r[i, j]))
  t <- rowSums(x)
  add("scale %s %s", g(mean(t)), g(varn(t)))

  a <- psych::alpha(x, warnings = FALSE)
  z <- atanh(r[lower.tri(r)])
  add("alpha %s %s %s", g(a$total$raw_alpha), g(a$total$std.alpha), g(tanh(mean(z))))
  s <- psych::smc(r)
  for (i in 1:n) {
    rest <- rowSums(x[, -i, drop = FALSE])
    add("item %d %s %s %s %s %s %s", i, g(mean(rest)), g(varn(rest)), g(sdn(rest)),
        g(cor(x[, i], rest)), g(s[i]), g(a$alpha.drop$raw_alpha[i]))
  }

  long <- data.frame(score = as.vector(x), subject = factor(rep(1:N, n)), item = factor(rep(1:n, each = N)))
  tab <- summary(aov(score ~ subject + item, data = long))[[1]]
  ss <- tab[["Sum Sq"]]; df <- tab[["Df"]]; ms <- tab[["Mean Sq"]]
  add("anova 1 %s %s %s", g(ss[1]), g(df[1]), g(ms[1]))
  add("anova 2 %s %s %s", g(ss[2] + ss[3]), g(df[2] + df[3]), g((ss[2] + ss[3]) / (df[2] + df[3])))
  add("anova 3 %s %s %s", g(ss[2]), g(df[2]), g(ms[2]))
  add("anova 4 %s %s %s", g(ss[3]), g(df[3]), g(ms[3]))
  add("anova 5 %s %s", g(sum(ss)), g(sum(df)))
  add("ftest %s %s", g(tab[["F value"]][2]), g(tab[["Pr(>F)"]][2]))
  add("hoyt %s", g(1 - ms[3] / ms[1]))

  h1 <- rowSums(x[, half1, drop = FALSE]); h2 <- rowSums(x[, half2, drop = FALSE])
  ha <- function(idx, h) {
    k <- length(idx)
    (1 - sum(apply(x[, idx, drop = FALSE], 2, varn)) / varn(h)) * k / (k - 1)
  }
  a1 <- ha(half1, h1); a2 <- ha(half2, h2)
  rh <- cor(h1, h2)
  corrected <- rh / sqrt(a1 * a2)
  add("halves %s %s %s %s %s %s %s %s %s %s %s %s %s %s",
      g(mean(h1)), g(sum(h1)), g(sdn(h1)), g(varn(h1)), g(a1),
      g(mean(h2)), g(sum(h2)), g(sdn(h2)), g(varn(h2)), g(a2),
      g(rh), g(corrected), g(2 * rh / (1 + rh)), g(2 * (varn(t) - varn(h1) - varn(h2)) / varn(t)))
  add("end")
}

# Five items of a twelve-case scale, halves covering it.
likert <- matrix(c(
  4, 5, 3, 4, 4,
  2, 3, 2, 1, 3,
  5, 5, 4, 5, 4,
  3, 2, 3, 3, 2,
  1, 2, 1, 2, 1,
  4, 3, 5, 4, 5,
  3, 4, 3, 2, 3,
  5, 4, 4, 5, 5,
  2, 1, 2, 2, 3,
  4, 4, 3, 3, 4,
  3, 3, 4, 4, 2,
  1, 2, 2, 1, 2), ncol = 5, byrow = TRUE)
block("likert", likert, c(1, 3, 5), c(2, 4))
# The same scale with halves that share an item and leave one out.
block("overlap", likert, c(1, 2, 3), c(3, 4))
# The sample scale of the package (items CALM to CHEERFUL, casewise; 9 missing).
d <- read.csv(file.path(root, "samples", "scale.csv"))
items <- as.matrix(d[, 1:5])
items[items == 9] <- NA
block("sample", items[complete.cases(items), ], c(1, 2), c(3, 4, 5))

tables <- list(c(40, 10, 15, 35), c(20, 30, 25, 25), c(12, 28, 30, 10), c(50, 5, 20, 25),
               c(33, 17, 8, 42), c(7, 43, 3, 47), c(60, 25, 10, 5))
for (t in tables) {
  m <- matrix(t, 2, 2, byrow = TRUE)  # rows: item i, columns: item j
  rho <- polychor(m, ML = FALSE)
  add("tetrachoric %d %d %d %d %s", t[1], t[2], t[3], t[4], g(rho))
}
ok <- d$FOCUS != 9 & d$CALM != 9
fit <- coef(lm(d$CALM[ok] ~ d$FOCUS[ok]))
add("scatter FOCUS CALM %s %s %s", g(cor(d$FOCUS[ok], d$CALM[ok])), g(fit[1]), g(fit[2]))
writeLines(out, file.path(here, "reliability_results.txt"))
