#pragma once
// The committed references of the canonical computation
// (tests/reference/canonical_analysis.R).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/reference_path.h"

namespace qex::test {

struct CanonicalReference {
  std::string name;
  int cases = 0, p = 0, n1 = 0, n2 = 0;
  // Every tagged line: "corr", "lweight" and the like have one line per
  // variable, the per-root vectors one line.
  std::map<std::string, std::vector<std::vector<double>>> lines;
  const std::vector<double>& one(const std::string& tag) const { return lines.at(tag).front(); }
  const std::vector<std::vector<double>>& all(const std::string& tag) const { return lines.at(tag); }
};

inline std::vector<CanonicalReference> read_canonical_references() {
  std::vector<CanonicalReference> refs;
  std::ifstream in(reference_path("canonical_analysis.txt"));
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "fixture") {
      refs.emplace_back();
      CanonicalReference& r = refs.back();
      s >> r.name >> r.cases >> r.p >> r.n1 >> r.n2;
      continue;
    }
    if (refs.empty() || word == "end") continue;
    std::vector<double> v;
    double x = 0;
    while (s >> x) v.push_back(x);
    refs.back().lines[word].push_back(v);
  }
  return refs;
}

}  // namespace qex::test
