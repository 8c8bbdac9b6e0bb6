#pragma once
// The committed joining references (tests/reference/cluster_joining.R), and
// what the tests compare with them: the heights, the member sets of the steps
// and the cophenetic distances left by the joining engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "modules/cluster/joining_engine.h"
#include "modules/cluster/work_array.h"
#include "tests/support/reference_path.h"

namespace qex::test {

struct RuleReference {
  int code = 0;
  std::string name;
  std::vector<double> heights;
  std::vector<std::set<int>> members;
  std::vector<std::vector<double>> cophenetic;
};

struct JoiningReference {
  int objects = 0;
  std::vector<std::vector<double>> input;
  std::vector<std::vector<double>> data;
  std::vector<RuleReference> rules;
};

inline JoiningReference read_joining_reference(const std::string& path) {
  JoiningReference ref;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "objects") {
      s >> ref.objects;
    } else if (word == "input" || word == "data") {
      int i = 0;
      s >> i;
      std::vector<double> row;
      double x = 0;
      while (s >> x) row.push_back(x);
      (word == "input" ? ref.input : ref.data).push_back(row);
    } else if (word == "rule") {
      RuleReference r;
      s >> r.code >> r.name;
      ref.rules.push_back(r);
    } else if (word == "step") {
      int step = 0, count = 0;
      double h = 0;
      s >> step >> h >> count;
      std::set<int> m;
      for (int k = 0, o = 0; k < count && s >> o; ++k) m.insert(o);
      ref.rules.back().heights.push_back(h);
      ref.rules.back().members.push_back(m);
    } else if (word == "coph") {
      int i = 0;
      s >> i;
      std::vector<double> row;
      double x = 0;
      while (s >> x) row.push_back(x);
      ref.rules.back().cophenetic.push_back(row);
    }
  }
  return ref;
}

// The members of the cluster formed at each step, from the step member table.
inline std::vector<std::set<int>> joined_members(int n) {
  std::vector<std::set<int>> sets;
  for (int s = 1; s < n; ++s) {
    std::set<int> m;
    for (int e = 1; e <= n; ++e) {
      const int o = step_member_element(s, e);
      if (o == 0) break;
      m.insert(o);
    }
    sets.push_back(m);
  }
  return sets;
}

inline std::vector<double> joined_heights(int n) {
  std::vector<double> h;
  for (int s = 1; s < n; ++s) h.push_back(WA_SCHEDULE.get(s));
  return h;
}

// Heights (single precision against the reference's double), merge sets and
// cophenetic distances of the last joining against a rule's reference.
inline void expect_joining_matches(const RuleReference& ref, int n, double tolerance = 2e-6) {
  SCOPED_TRACE("rule " + ref.name);
  const std::vector<double> heights = joined_heights(n);
  const std::vector<std::set<int>> members = joined_members(n);
  ASSERT_EQ(heights.size(), ref.heights.size());
  double scale = 1.0;
  for (double h : ref.heights) scale = std::max(scale, std::fabs(h));
  for (size_t s = 0; s < heights.size(); ++s) {
    EXPECT_NEAR(heights[s], ref.heights[s], tolerance * scale) << "step " << s + 1;
    EXPECT_EQ(members[s], ref.members[s]) << "step " << s + 1;
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (i == j) continue;
      double coph = -1;
      for (size_t s = 0; s < members.size(); ++s) {
        if (members[s].count(i) && members[s].count(j)) {
          coph = heights[s];
          break;
        }
      }
      EXPECT_NEAR(coph, ref.cophenetic[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)],
                  tolerance * scale)
          << "objects " << i << " and " << j;
    }
  }
}

// Everything a joining leaves, to compare two runs of the same analysis.
struct JoiningOutcome {
  std::vector<float> heights;
  std::vector<int16_t> steps;
  std::vector<float> sequence;
  std::vector<std::string> rows;
  std::vector<float> lower_triangle;
  std::vector<double> means;
  std::vector<double> deviations;
  bool operator==(const JoiningOutcome&) const = default;
};

}  // namespace qex::test
