#!/usr/bin/env bash
# qex_lag headless on the sample of the module (sales.qex: SALES the
# response, ADVERT the series), lag length 3: the unconstrained method and
# then the Almon method of order 2, each with every table printed to a disk
# file.  The report must equal the golden one (the headless clock is fixed,
# so the page headings are too), and its numbers must agree with R's lm
# (tests/reference/lag_regression.R, fixtures sales_unconstrained and
# sales_almon) to the digits printed.  Keys in the macro format: F1 is 0 59,
# F4 0 62, PgUp 0 73.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build_dir/samples/sales.qex" .
fail=0
run() {  # key file; sets rc
  rc=0
  QEX_CONSOLE=headless QEX_KEYS="$work/$1" QEX_SCREEN_OUT=screen.txt "$build_dir/programs/qex_lag" \
    </dev/null >/dev/null 2>err.txt || rc=$?
}
# A first run leaves the settings; report style 2 puts the settings and the
# summary into the report.
printf '\033' > esc.keys
run esc.keys
[ $rc = 211 ] || { echo "first run: exit status $rc"; fail=1; }
printf '    2' | dd of=conf_qex bs=1 seek=$((4 * 81 + 25)) conv=notrunc 2>/dev/null   # word 6 of line 5

{
  printf '\000\073sales.qex\r'                         # the data file
  printf 'v3\r2\r'                                     # SALES dependent, ADVERT independent
  printf 'l3\r'                                        # lag length 3
  printf '\000\076\000\111\rlags.txt\rSales and advertising\r'   # output to a disk file; go
  printf 'dpa\033rpa\033vpa\033\033'                   # every table, then back to the panel
  printf 'mp2\r\r'                                     # the Almon method of order 2; go
  printf 'dpa\033rpa\033apa\033vpa\033\033'
  printf '\033'
} > both.keys
run both.keys
[ $rc = 211 ] || { echo "run: exit status $rc"; cat screen.txt; fail=1; }
cmp -s lags.txt "$here/golden/lag_report.txt" ||
  { echo "report differs from the golden one:"; diff <(iconv -f cp437 -t utf-8 lags.txt) \
      <(iconv -f cp437 -t utf-8 "$here/golden/lag_report.txt") | head -40 || true; fail=1; }

# The golden report's numbers against R: the fit, both weight tables (their
# weights, errors and t in one block, p in the next), the analysis of
# variance and the descriptive statistics.
iconv -f cp437 -t utf-8 "$here/golden/lag_report.txt" | awk -v ref="$here/../reference/lag_regression.txt" '
  function near(a, b, rel, abs_) { d = a - b; if (d < 0) d = -d; return d <= rel * (b < 0 ? -b : b) + abs_ }
  BEGIN { while ((getline line < ref) > 0) { n = split(line, f, " ")
            if (f[1] == "fixture") fx = f[2]
            if (f[1] == "fit") { R[fx] = f[2]; R2[fx] = f[3] }
            if (f[1] == "cases") N[fx] = f[2]
            if (f[1] == "weight" || f[1] == "alpha") for (c = 1; c <= 4; c++) W[fx, f[1], f[2], c] = f[c + 2]
            if (f[1] == "anova") for (c = 1; c <= 6; c++) A[fx, c] = f[c + 1]
            if (f[1] == "desc") for (c = 1; c <= 4; c++) D[fx, f[2], c] = f[c + 2] } }
  { gsub(/│/, " "); sub(/\r$/, "") }
  /UNCONSTRAINED POLYNOMIAL DISTRIBUTED LAGS/ { fx = "sales_unconstrained"; next }
  /ALMON POLYNOMIAL DISTRIBUTED LAGS/ { fx = "sales_almon"; next }
  /Multiple R:/ { checked++; if (!near($3, R[fx], 0, 6e-6)) { print fx " R differs from R"; bad = 1 } }
  /R-Square:/ { checked++; if (!near($2, R2[fx], 0, 6e-6)) { print fx " R2 differs from R"; bad = 1 } }
  /Number of cases:/ { checked++; if ($4 != N[fx]) { print fx " N differs from R"; bad = 1 } }
  /Regression Weights/ { tab = "weight" } /Alpha Weights/ { tab = "alpha" }
  /Analysis of Variance/ { tab = "anova" } /Means and Standard Deviations/ { tab = "desc" }
  ($1 == "Lag" || $1 == "nomial") { pblock = ($2 == "p") }
  (tab == "weight" || tab == "alpha") && $1 ~ /^[0-9]+$/ && (NF == 4 || NF == 2) { checked++
    if (pblock) ok = NF == 2 && near($2, W[fx, tab, $1, 4], 1e-4, 1e-9)
    else ok = NF == 4 && near($2, W[fx, tab, $1, 1], 1e-9, 1e-13) && near($3, W[fx, tab, $1, 2], 1e-9, 1e-13) &&
              near($4, W[fx, tab, $1, 3], 1e-9, 1e-13)
    if (!ok) { print fx " " tab " row " $1 " differs from R"; bad = 1 } }
  tab == "anova" && $1 == "Regress." { checked++
    if (!near($2, A[fx, 1], 1e-6, 0.05) || $3 != A[fx, 3] || !near($4, A[fx, 1] / A[fx, 3], 1e-6, 0.05) ||
        !near($5, A[fx, 5], 1e-5, 0) || !near($6, A[fx, 6], 0, 1e-6)) { print fx " anova regression differs from R"; bad = 1 } }
  tab == "anova" && $1 == "Residual" { checked++
    if (!near($2, A[fx, 2], 1e-6, 0.05) || $3 != A[fx, 4] || !near($4, A[fx, 2] / A[fx, 4], 1e-6, 0.05) || NF != 4) {
      print fx " anova residual differs from R"; bad = 1 } }
  tab == "desc" && ($1 == "SALES" || $1 == "ADVERT") { checked++; v = $1 == "SALES" ? 1 : 2
    for (c = 1; c <= 4; c++) if (!near($(c + 1), D[fx, v, c], 1e-6, 1e-4)) { print fx " " $1 " column " c " differs from R"; bad = 1 } }
  END { if (checked != 6 + 12 + 18) { print "checked " checked " lines against R, not 36"; bad = 1 } exit bad }' || fail=1
exit $fail
