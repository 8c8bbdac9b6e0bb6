# The statistics of the sample roots.qex (samples/roots.csv) that the
# canonical module's data input and its whole-program run check: casewise
# deletion drops case 12 (SPELL missing, code -9), 39 cases remain.
# Run from the repository root: Rscript tests/reference/canonical_roots.R > tests/reference/canonical_roots.txt
d <- read.csv("samples/roots.csv")
d[d == -9] <- NA
d <- na.omit(d)
cat("cases", nrow(d), "\n")
cat("means", formatC(colMeans(d), digits = 12, format = "g"), "\n")
cat("sd_n_minus_1", formatC(apply(d, 2, sd), digits = 12, format = "g"), "\n")
r <- cor(d)
for (i in 1:5) cat("cor", i, formatC(r[i, ], digits = 12, format = "g"), "\n")
cc <- cancor(d[, 1:3], d[, 4:5])
cat("canonical_r", formatC(cc$cor, digits = 12, format = "g"), "\n")
