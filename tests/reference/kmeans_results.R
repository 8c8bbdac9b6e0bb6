# References for the k-means results tables of the cluster module, computed
# with R (aov, mean, sd, var), independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/kmeans_results.R
# It writes kmeans_results.txt next to this script.
#
# Twelve cases of four variables in three well separated groups, a fixed
# membership; the groups lie at clearly different distances from the overall
# mean, so the module's sorted start configuration puts one centre in each and
# k-means keeps them.  The fourth variable is constant.
# Values are multiples of 1/4, exact in 32-bit floating point.
#
#   data i x1 .. x4                 case i
#   group i g                       the group of case i
#   anova j BSS df1 WSS df2 F p     per variable (F and p NA when WSS is 0)
#   stats g j mean sd var           per group and variable, divisor n - 1
#   distance i d                    root mean squared difference of case i
#                                   from its group's means, over all variables
#   between g h d2 d                squared and plain Euclidean distance
#                                   between the means of groups g and h

here <- local({
  args <- commandArgs(trailingOnly = FALSE)
  f <- sub("^--file=", "", args[grep("^--file=", args)])
  if (length(f) == 1) dirname(normalizePath(f)) else "tests/reference"
})

fmt <- function(x) ifelse(is.na(x), "NA", trimws(formatC(x, digits = 17, format = "g")))
out <- character(0)
emit <- function(...) out <<- c(out, paste(...))

x <- matrix(c(
    0.25,  1.50, -0.75, 5,
   -0.50,  0.75, -1.25, 5,
    0.75,  1.25, -1.00, 5,
    0.00,  0.50, -0.50, 5,
    4.25,  2.50,  0.25, 5,
    3.50,  1.75, -0.50, 5,
    4.75,  2.25,  0.50, 5,
    3.75,  1.50, -0.25, 5,
  -20.50, -3.25,  2.75, 5,
  -19.25, -2.50,  1.50, 5,
  -20.00, -3.75,  2.25, 5,
  -19.75, -2.75,  1.75, 5), ncol = 4, byrow = TRUE)
group <- c(1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3)

for (i in seq_len(nrow(x))) emit("data", i, paste(fmt(x[i, ]), collapse = " "))
for (i in seq_len(nrow(x))) emit("group", i, group[i])
g <- factor(group)
for (j in seq_len(ncol(x))) {
  y <- x[, j]
  if (var(y) == 0) {
    emit("anova", j, 0, nlevels(g) - 1, 0, length(y) - nlevels(g), "NA", "NA")
    next
  }
  s <- summary(aov(y ~ g))[[1]]
  emit("anova", j, fmt(s[1, "Sum Sq"]), s[1, "Df"], fmt(s[2, "Sum Sq"]), s[2, "Df"],
       fmt(s[1, "F value"]), fmt(s[1, "Pr(>F)"]))
}
means <- t(sapply(1:3, function(h) colMeans(x[group == h, , drop = FALSE])))
for (h in 1:3) for (j in seq_len(ncol(x))) {
  y <- x[group == h, j]
  emit("stats", h, j, fmt(mean(y)), fmt(sd(y)), fmt(var(y)))
}
for (i in seq_len(nrow(x)))
  emit("distance", i, fmt(sqrt(mean((x[i, ] - means[group[i], ])^2))))

for (h in 1:3) for (g in 1:3) if (g < h) {
  d2 <- sum((means[h, ] - means[g, ])^2)
  emit("between", h, g, fmt(d2), fmt(sqrt(d2)))
}

writeLines(out, file.path(here, "kmeans_results.txt"))
