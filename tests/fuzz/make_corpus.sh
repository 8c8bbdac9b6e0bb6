#!/usr/bin/env bash
# Makes the seed corpus of every fuzz target in tests/fuzz/corpus/ from valid
# files: the samples that qex_mkdata builds, further files made by qex_mkdata
# here, the hand-assembled files of the tests, the settings file a module
# program leaves, and short macro and terminal byte strings.  Run it from a
# build with QEX_FUZZ=ON (default build-asan); it replaces the seeds (files
# named seed-*) and keeps every regression input.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-asan}" && pwd)
corpus=$root/tests/fuzz/corpus
mkdata=$build/tools/qex_mkdata
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for t in fuzz_data_file fuzz_condition_file fuzz_settings_file fuzz_macro_file fuzz_key_decoder fuzz_help_file fuzz_results_file \
  fuzz_correlation_matrix; do
  mkdir -p "$corpus/$t"
  rm -f "$corpus/$t"/seed-*
done

# Data files: every sample, the test fixtures, and a file with long names,
# value labels with long labels, shared labels and the all-ones marker.
"$build/tests/fuzz/write_fixture_seeds" "$work"
for f in "$build"/samples/*.qex "$build"/samples/*.s; do
  cp "$f" "$corpus/fuzz_data_file/seed-$(basename "$f")"
done
for f in raw_two_variables.qex raw_labelled_double.qex matrix_three.qex condition_v1_is_5.s; do
  cp "$work/$f" "$corpus/fuzz_data_file/seed-$f"
done
printf 'A=Age in years,SEX,INCOME=Yearly income\n34,1,*\n51,2,40000\n,1,28000\n' >"$work/long.csv"
printf 'SEX,1,male,Male respondent\nSEX,2,female\nA,=SEX\n' >"$work/long_labels.csv"
"$mkdata" raw --labels "$work/long_labels.csv" --header "Long names and labels" \
  "$work/long.csv" "$corpus/fuzz_data_file/seed-long_names_labels.qex" >/dev/null
printf 'N,A=Age in years,SEX\nann,34,1\nbob,51,2\n' >"$work/named.csv"
"$mkdata" raw --double --case-names --labels "$work/long_labels.csv" "$work/named.csv" \
  "$corpus/fuzz_data_file/seed-case_names_double.qex" >/dev/null

# Input files of a results file: raw data with long names on chosen and
# other variables, value labels with and without long labels, shared labels,
# case names, both precisions, and a raw-data sample.
r=$corpus/fuzz_results_file
cp "$corpus/fuzz_data_file/seed-long_names_labels.qex" "$r/seed-long_names_labels.qex"
cp "$corpus/fuzz_data_file/seed-case_names_double.qex" "$r/seed-case_names_double.qex"
cp "$build/samples/towns.qex" "$r/seed-towns.qex"
printf 'A,B,C,D=Dee long name,E\n1,1,2,3,1\n2,2,1,4,2\n3,1,1,5,*\n' >"$work/five.csv"
printf 'B,1,one\nB,2,two\nE,1,e-one,E one long\nE,2,e-two\nC,=E\nD,3,three,Dee three\n' >"$work/five_labels.csv"
"$mkdata" raw --labels "$work/five_labels.csv" "$work/five.csv" "$r/seed-five_labelled.qex" >/dev/null
"$mkdata" raw --double --labels "$work/five_labels.csv" "$work/five.csv" "$r/seed-five_labelled_double.qex" >/dev/null

# Correlation matrices for the reliability module's matrix input: the sample,
# the tests' three-variable matrix, and matrices of both value sizes with
# standard deviations in the diagonal.
c=$corpus/fuzz_correlation_matrix
cp "$build/samples/abil_cor.qex" "$c/seed-abil_cor.qex"
cp "$work/matrix_three.qex" "$c/seed-matrix_three.qex"
printf 'A,B,C,D\n1\n0.5,1\n-0.25,0.125,1\n0.75,0.3,0.2,1\nmean,1,2,3,4\nsd,0.5,1.5,2,0.25\nsource,4,2,9,1\n' >"$work/cor.csv"
"$mkdata" matrix --type 1 --cases 30 "$work/cor.csv" "$c/seed-correlations_single.qex" >/dev/null
"$mkdata" matrix --type 1 --cases 30 --double "$work/cor.csv" "$c/seed-correlations_double.qex" >/dev/null

# Condition files for the two data files in use of the target (two variables
# in single precision; two in double precision with the labels "low" and
# "high" on V2).
cp "$build/samples/towns.s" "$corpus/fuzz_condition_file/seed-towns.s"
cp "$work/condition_v1_is_5.s" "$corpus/fuzz_condition_file/seed-v1_is_5.s"
n=0
for text in 'V1 = 5' 'V1 > 1 AND V2 < 3 OR V0 = 2' 'NOT (V2 # V1) & V1 <= 100' '(V1 >= -1.5E3) ! ~V2 = 0'; do
  n=$((n + 1))
  "$mkdata" condition --cases 3 --variables 2 "$text" "$corpus/fuzz_condition_file/seed-single$n.s" >/dev/null
done
n=0
for text in 'V2 = "low"' 'V2 = "high" OR V1 > 1' 'V0 < 2 AND NOT V2 = "low"'; do
  n=$((n + 1))
  "$mkdata" condition --exclude --cases 2 --variables 2 --double "$text" \
    "$corpus/fuzz_condition_file/seed-double$n.s" >/dev/null
done

# Settings files: the one a module program leaves, and hand-made ones that
# name the target's files (data.qex, out.txt, cmd.mac).
# qex_clu waits on its start panel: one Esc ends it.
printf '\033' >"$work/esc.keys"
(cd "$work" && QEX_CONSOLE=headless QEX_KEYS="$work/esc.keys" "$build/programs/qex_clu" </dev/null >/dev/null 2>&1 || true)
cp "$work/conf_qex" "$corpus/fuzz_settings_file/seed-after_exit"
line() { printf '%-79.79s\r\n' "$1"; }
# A name in columns 1-40 and a position in columns 41-50.
at() { printf '%-40s%10s' "$1" "$2"; }
settings() {  # line 3, line 5, line 6, line 7, line 8
  line "Job header"
  line ""
  line "$1"
  line "$(printf '%-57s%2d%2d%2d%2d' cond.s 3 1 5 9)"
  line "$2"
  line "$3"
  [ -z "$4" ] || line "$4"
  [ -z "$5" ] || line "$5"
}
l6='             7  15  14   3 112  31  79   79    1    1 3085    2   60 0 0 0'
settings 'data.qex' '    1    2    3    2    1    2    0    0    0    0  555 6425   12    0' "$l6" \
  "$(at out.txt 5)" '' >"$corpus/fuzz_settings_file/seed-output_file"
settings 'data.qex' '    1    1    3    3    0    4    1    1    0    1  987 6425   12    1' "$l6" '' \
  "$(at cmd.mac 0)" >"$corpus/fuzz_settings_file/seed-command_file"
settings 'data.qex' '    1    3    2    2    0    1    0    0    0    0    0 6425   12    2' \
  "tmp       ${l6:10}" "$(at prn 0)" "$(at qexAlt01.mac 1)" >"$corpus/fuzz_settings_file/seed-printer_recording"
settings "$(printf '%-40s%s' data.qex /tmp)" '    7    7    7    0   -3    0    0    0   -1    5   -9 -1234   12    3' \
  '             7 999  -1   3 112  31  79  300    4    1 2573    1   60 9 9 9' \
  "$(at out.txt 2147483647)" "$(at cmd.mac -1)" >"$corpus/fuzz_settings_file/seed-out_of_range"
head -c $((3 * 81)) "$corpus/fuzz_settings_file/seed-output_file" >"$corpus/fuzz_settings_file/seed-short"

# Macro and command files: keys, an extended key (0 and its scan code),
# comments, a start record with report style and job header.
m=$corpus/fuzz_macro_file
printf 'ab\r' >"$m/seed-keys"
printf 'a\000<b' >"$m/seed-extended"
printf '{a comment}x{}\033{unclosed' >"$m/seed-comments"
printf '\377\005\002\003ABCx\r' >"$m/seed-start_record"
printf '\377\054\004\052%-42s\000\110\000\120\r' 'A job header of forty-two characters......' >"$m/seed-long_record"
printf '\000\167\000\165\000\103\000\150\033' >"$m/seed-global_keys"

# Terminal bytes (the first byte chooses the decoder's options).
k=$corpus/fuzz_key_decoder
printf '\000abc\r\n\177\010\t' >"$k/seed-plain"
printf '\000\033[A\033[B\033OC\033[1;5D\033[H\033[4~\033[5~\033[6~\033[2~\033[3~\033[Z' >"$k/seed-cursor"
printf '\002\033OP\033[11~\033[[A\033[15~\033[21~\033[1;2P\033[15;5~\033[24~\033\033OP' >"$k/seed-fkeys"
printf '\000\033[<0;10;5M\033[<0;10;5m\033[<35;1;1M\033[M !!' >"$k/seed-mouse"
printf '\000\303\251\342\224\200\302\240\360\237\230\200\377' >"$k/seed-utf8"
printf '\001\033[13;5u\033[127;5u\033[27;5;13~\033a\0331\033]0;title\007\033P1$r\033\\\033' >"$k/seed-protocols"
printf '\000\003\034\032\033' >"$k/seed-control"

# Help files: the ones the build installs, and short files at the edges of
# the line and page rules (no line end, bare CR or LF, doubled ends, lines of
# 80, 81 and 100 characters, "HELP" lines, more than ten pages, other bytes).
h=$corpus/fuzz_help_file
cp "$root/samples/help/qex.hlp" "$h/seed-qex.hlp"
cp "$root/samples/help/clu.hlp" "$h/seed-clu.hlp"
x80=$(printf '%080d' 0 | tr 0 x)
printf '%s%s' "$x80" "xxxxxxxxxxxxxxxxxxxx" >"$h/seed-no_line_end"
printf 'a\rb\r\rc\nd\n\ne\r\n\r\nf\n\rg' >"$h/seed-line_ends"
printf '%s\r\n%sx\r\n%sxyz%s\r\n' "$x80" "$x80" "$x80" "$x80" >"$h/seed-long_lines"
printf 'one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nHELP 2\r\nHELPHELP\r\nHEL\r\nP\r\n' >"$h/seed-help_lines"
for p in $(seq 1 12); do printf 'HELP %d\r\nline\r\n' "$p"; done >"$h/seed-twelve_pages"
printf '\000\001\033\377HELP\r\n\t\032\r' >"$h/seed-other_bytes"

for t in "$corpus"/*/; do
  echo "$(basename "$t"): $(ls "$t" | wc -l) files"
done
