# The values of the golden k-means report of the whole-program test
# (tests/e2e/golden/cluster_kmeans_report.txt), computed with R from the
# sample CSV, independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/kmeans_towns.R
# It writes kmeans_towns.txt next to this script.
#
# The towns with a value on INCOME, UNEMPL and GREEN (14; Hollow has none for
# UNEMPL), the three clusters of the report.  R's Hartigan-Wong k-means started
# from the report's cluster centres must keep that partition (a stable
# solution), and the tables follow from it:
#   moved n                         towns that Hartigan-Wong moves (0)
#   anova variable BSS WSS F p      df 2 and 11
#   stats cluster variable mean sd var   divisor n - 1
#   distance town d                 root mean squared difference from the centre
d <- read.csv("samples/towns.csv")
d <- d[!is.na(d[, 4]), ]
x <- as.matrix(d[, 3:5])
colnames(x) <- c("INCOME", "UNEMPL", "GREEN")
rownames(x) <- d[, 1]
g <- c(Ashford = 3, Bramley = 2, Carston = 1, Dunmore = 3, Elmwick = 2, Farleigh = 1, Glenby = 2,
       Irvington = 3, Jasper = 2, Kelso = 1, Langdon = 3, Milford = 2, Northam = 1, Oxley = 2)[rownames(x)]
centres <- t(sapply(1:3, function(k) colMeans(x[g == k, , drop = FALSE])))
out <- file(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))),
                      "kmeans_towns.txt"), "w")
km <- kmeans(x, centers = centres, algorithm = "Hartigan-Wong")
writeLines(sprintf("moved %d", sum(km$cluster != g)), out)
for (j in 1:3) {
  a <- summary(aov(x[, j] ~ factor(g)))[[1]]
  writeLines(sprintf("anova %s %.6f %.6f %.6f %.8f", colnames(x)[j], a[1, 2], a[2, 2], a[1, 4], a[1, 5]), out)
}
for (k in 1:3) for (j in 1:3) {
  v <- x[g == k, j]
  writeLines(sprintf("stats %d %s %.6f %.6f %.6f", k, colnames(x)[j], mean(v), sd(v), var(v)), out)
}
dist <- sqrt(rowMeans((x - centres[g, ])^2))
for (t in names(dist)) writeLines(sprintf("distance %s %.6f", t, dist[[t]]), out)
close(out)
