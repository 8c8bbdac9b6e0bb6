/*
 * Reads a text file of matrix cases for the eigen and inversion tests: a line starting with
 * "eigen" or "inverse" opens a case, and the lines after it fill that case until the next one
 * opens.
 */
#pragma once
// The committed references of the eigen solver and the inversion
// (tests/reference/canonical_eigen_inverse.R).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/reference_path.h"

namespace qex::test {

struct MatrixReference {
  std::string kind, name;  // kind "eigen" or "inverse"
  int n = 0;
  std::vector<std::vector<double>> rows, vectors, inverse;
  std::vector<double> values;
  double det = 0.0;
};

// A file that cannot be opened is recorded as a failure and gives an empty list, over which a
// caller's loop checks nothing.
inline std::vector<MatrixReference> read_matrix_references() {
  std::vector<MatrixReference> refs;
  std::ifstream in(reference_path("canonical_eigen_inverse.txt"));
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "eigen" || word == "inverse") {
      refs.emplace_back();
      refs.back().kind = word;
      s >> refs.back().name >> refs.back().n;
      continue;
    }
    // Lines before the first case have no record to go into.
    if (refs.empty() || word == "end") continue;
    MatrixReference& r = refs.back();
    std::vector<double> v;
    double x = 0;
    while (s >> x) v.push_back(x);
    if (word == "row") r.rows.push_back(v);
    else if (word == "vector") r.vectors.push_back(v);
    else if (word == "inv") r.inverse.push_back(v);
    else if (word == "values") r.values = v;
    else if (word == "det" && !v.empty()) r.det = v[0];
  }
  return refs;
}

}  // namespace qex::test
