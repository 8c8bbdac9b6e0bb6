/*
 * Parses the expected lag regression results into one record per fixture, and prints a fixture's
 * data back as CSV text so that a test can feed the same numbers to the code under test. A
 * "fixture" line starts a new record, and the first word of each later line picks the field of
 * that record which the line fills.
 */
#pragma once
// The committed references of the lag regression (tests/reference/lag_regression.R).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/reference_path.h"

namespace qex::test {

struct LagReference {
  std::string name;
  int method = 1, lag = 0, order = 0;
  bool weighted = false;
  std::vector<std::vector<double>> data;
  int cases = 0;
  double r = 0, r2 = 0;
  std::vector<std::array<double, 4>> weights, alphas;  // b se t p
  // ss_regression ss_residual df1 df2 F p
  std::array<double, 6> anova{};
  std::array<std::array<double, 4>, 2> desc{};  // mean sd min max
};

inline std::vector<LagReference> read_lag_references() {
  std::vector<LagReference> refs;
  std::ifstream in(reference_path("lag_regression.txt"));
  // The check is not fatal: with no file the loop below reads nothing and the list comes back
  // empty.
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "fixture") {
      refs.emplace_back();
      LagReference& r = refs.back();
      int weighted = 0;
      s >> r.name >> r.method >> r.lag >> r.order >> weighted;
      r.weighted = weighted != 0;
      continue;
    }
    if (refs.empty() || word == "end") continue;
    LagReference& r = refs.back();
    int i = 0;
    if (word == "data") {
      std::vector<double> v;
      double x = 0;
      while (s >> x) v.push_back(x);
      r.data.push_back(v);
    } else if (word == "cases") {
      s >> r.cases;
    } else if (word == "fit") {
      s >> r.r >> r.r2;
    } else if (word == "weight" || word == "alpha") {
      std::array<double, 4> row{};
      // The row number is read only to get past it. Rows are stored in file order, so the file
      // must list them upwards from lag or degree 0, which is how the test indexes them.
      s >> i >> row[0] >> row[1] >> row[2] >> row[3];
      (word == "weight" ? r.weights : r.alphas).push_back(row);
    } else if (word == "anova") {
      for (double& x : r.anova) s >> x;
    } else if (word == "desc") {
      s >> i;
      // Rows are numbered from 1 in the file, so "desc 2" fills desc[1].
      for (double& x : r.desc[static_cast<size_t>(i - 1)]) s >> x;
    }
  }
  return refs;
}

// The fixture's rows as the CSV lines of the data file.
inline std::string lag_reference_rows(const LagReference& r) {
  std::ostringstream csv;
  for (const std::vector<double>& row : r.data) {
    for (size_t k = 0; k < row.size(); ++k) {
      char cell[40];
      // Seventeen significant digits bring a double back bit for bit when the text is read again;
      // fewer could shift the data away from what R was given.
      std::snprintf(cell, sizeof cell, "%.17g", row[k]);
      csv << (k > 0 ? "," : "") << cell;
    }
    csv << "\n";
  }
  return csv.str();
}

}  // namespace qex::test
