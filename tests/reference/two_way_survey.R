# The statistics of the golden two-way joining report of the whole-program
# test (tests/e2e/golden/cluster_two_way_report.txt), computed with R from the
# sample CSV, independently of the project's code.
#
# Regenerate (from the repository root):
#   apt-get install r-base-core; Rscript tests/reference/two_way_survey.R
# It writes two_way_survey.txt next to this script.
#
# The respondents with all six items (casewise deletion), in file order:
#   overall mean sd threshold       all values; sd with divisor N, threshold sd/2
#   case i mean sd                  the i-th complete respondent, sd divisor p - 1
#   variable name mean sd           sd divisor n - 1
d <- read.csv("samples/survey.csv")
x <- as.matrix(d[complete.cases(d), ])
colnames(x) <- paste0("ITEM", 1:6)
out <- file(file.path(dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))),
                      "two_way_survey.txt"), "w")
all <- as.vector(x)
s <- sqrt(mean((all - mean(all))^2))
writeLines(sprintf("overall %.6f %.6f %.6f", mean(all), s, s / 2), out)
for (i in seq_len(nrow(x))) writeLines(sprintf("case %d %.6f %.6f", i, mean(x[i, ]), sd(x[i, ])), out)
for (j in colnames(x)) writeLines(sprintf("variable %s %.6f %.6f", j, mean(x[, j]), sd(x[, j])), out)
close(out)
