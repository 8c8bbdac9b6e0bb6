# References for the k-means clustering of the cluster module, computed with
# R's kmeans(algorithm = "Hartigan-Wong"), independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/kmeans_hartigan_wong.R
# It writes kmeans_hartigan_wong.txt next to this script.
#
# The module starts k-means from its own configuration: every object gets the
# key "root mean square deviation from the overall mean vector", the objects
# are sorted by ascending key, and centre h is the sorted object at position
# (h - 1) * floor(n / k) + 1.  This script builds the same configuration and
# hands R the data in that sorted order with those centres, so R's cluster
# numbers are the module's.
#
# Inputs are multiples of 1/64 below 128 in magnitude, exact in 32-bit floating
# point.  The keys are checked to differ by far more than single-precision
# rounding, so the module's sort order is this one; the data are continuous
# random values, so no two distances tie.
#
# Per case:
#   case NAME m n k                 m objects of n dimensions into k clusters
#   data i x1 .. xn                 object i in the order of the data file
#   order r g                       sorted position r holds object g
#   start h x1 .. xn                initial centre h
#   iter N                          iterations reported by R
#   cluster r l                     cluster of the object at sorted position r
#   size l nc / centre l x1 .. xn / wss l w
#   end

here <- local({
  args <- commandArgs(trailingOnly = FALSE)
  f <- sub("^--file=", "", args[grep("^--file=", args)])
  if (length(f) == 1) dirname(normalizePath(f)) else "tests/reference"
})

fmt <- function(x) trimws(formatC(x, digits = 17, format = "g"))
out <- character(0)
emit <- function(...) out <<- c(out, paste(...))

make_case <- function(name, x, k) {
  m <- nrow(x); n <- ncol(x)
  mean_vector <- colMeans(x)
  key <- sqrt(rowSums(sweep(x, 2, mean_vector)^2) / n)
  ord <- order(key)
  stopifnot(key_gap(x) > 1e-5)
  xs <- x[ord, , drop = FALSE]
  start <- xs[(0:(k - 1)) * floor(m / k) + 1, , drop = FALSE]
  fit <- kmeans(xs, centers = start, iter.max = 50, algorithm = "Hartigan-Wong")
  emit("case", name, m, n, k)
  for (i in 1:m) emit("data", i, paste(fmt(x[i, ]), collapse = " "))
  for (r in 1:m) emit("order", r, ord[r])
  for (h in 1:k) emit("start", h, paste(fmt(start[h, ]), collapse = " "))
  emit("iter", fit$iter)
  for (r in 1:m) emit("cluster", r, fit$cluster[r])
  for (l in 1:k) emit("size", l, fit$size[l])
  for (l in 1:k) emit("centre", l, paste(fmt(fit$centers[l, ]), collapse = " "))
  for (l in 1:k) emit("wss", l, fmt(fit$withinss[l]))
  emit("end")
}

q64 <- function(v) round(v * 64) / 64

# The smallest difference of two sort keys, relative to the largest key.
key_gap <- function(x) {
  key <- sqrt(rowSums(sweep(x, 2, colMeans(x))^2) / ncol(x))
  min(diff(sort(key))) / max(key)
}

# Random groups round k random centres; the first seed from `seed` on whose
# keys lie clearly apart.
blobs <- function(seed, m, n, k, spread) {
  repeat {
    set.seed(seed)
    centres <- matrix(runif(k * n, -20, 20), k, n)
    g <- sample(1:k, m, replace = TRUE)
    x <- q64(centres[g, , drop = FALSE] + matrix(rnorm(m * n, sd = spread), m, n))
    if (key_gap(x) > 1e-5) return(x)
    seed <- seed + 1000
  }
}

# Two clusters: one optimal-transfer pass and one quick-transfer stage each iteration.
make_case("two", blobs(11, 30, 2, 2, 6), 2)
# Well separated groups.
make_case("separated", blobs(23, 45, 3, 3, 2), 3)
# Overlapping groups: many transfers, several iterations.
make_case("overlapping", blobs(37, 120, 5, 6, 7), 6)
# More clusters than groups, in 8 dimensions.
make_case("wide", blobs(41, 80, 8, 7, 9), 7)

writeLines(out, file.path(here, "kmeans_hartigan_wong.txt"))
