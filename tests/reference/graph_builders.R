# References for the graph builders: the regression line, its 95% band
# (1.96 times the standard error of the fitted mean, as the builders draw it)
# and the normal distribution function.  Inputs are rounded to single
# precision first, as the builders hold their points.
# Run: Rscript graph_builders.R > graph_builders.txt
f32 <- function(v) { con <- rawConnection(raw(0), "r+"); writeBin(v, con, size = 4); seek(con, 0)
  r <- readBin(con, "double", n = length(v), size = 4); close(con); r }
x <- f32(c(1.5, 2.0, 3.25, 4.0, 5.5, 6.0, 7.75, 9.0))
y <- f32(c(2.1, 3.9, 4.4, 6.8, 7.1, 9.6, 10.2, 13.5))
fit <- lm(y ~ x)
n <- length(x)
se <- summary(fit)$sigma
cat(sprintf("intercept %.10g\n", coef(fit)[1]))
cat(sprintf("slope %.10g\n", coef(fit)[2]))
cat(sprintf("r %.10g\n", cor(x, y)))
cat(sprintf("se %.10g\n", se))
# The band at the 48 points from min(x) to max(x) in 47 equal steps.
h <- (max(x) - min(x)) / 47
for (i in 1:48) {
  xi <- min(x) + (i - 1) * h
  s <- predict(fit, data.frame(x = xi), se.fit = TRUE)$se.fit
  yhat <- coef(fit)[1] + coef(fit)[2] * xi
  cat(sprintf("band %d %.10g %.10g %.10g\n", i, xi, yhat + 1.96 * s, yhat - 1.96 * s))
}
for (z in c(-8, -6.5, -3, -1.96, -1.28, -0.5, 0, 0.3, 1, 1.2799, 1.2801, 2.5, 5, 7.5, 12)) {
  cat(sprintf("pnorm %.6g %.15g\n", z, pnorm(z)))
}
# The quick graph's expected normal curve: mean 10, variance 4, scale factors
# 2 and 5; point i at 10 - 3 sd + (i - 0.5) 6 sd / 50.
for (i in c(1, 25, 50)) {
  xi <- 10 - 6 + (i - 0.5) * 12 / 50
  cat(sprintf("curve %d %.10g %.10g\n", i, xi, 10 * dnorm(xi, 10, 2)))
}
