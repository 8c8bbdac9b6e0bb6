#pragma once
// The committed references of the item data pass (tests/reference/item_pass.R)
// and the data files they rest on, made by the data file tool from the
// fixtures' own values.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "services/data_file.h"
#include "tests/support/mkdata_tool.h"
#include "tests/support/raw_data_in_use.h"

namespace qex::test {

struct ItemPassReference {
  std::string name;
  int value_size = 4;
  int missing = 1;
  int items = 0;
  bool weighted = false;
  std::vector<int16_t> half1, half2;  // item positions
  std::vector<std::vector<double>> data;
  int64_t cases_read = 0, distinct_read = 0, valid = 0, distinct_valid = 0, substituted = 0;
  std::vector<double> mean, sd, rest_sd, rest_r;
  std::map<std::pair<int, int>, double> cor, cov;
  // mean sd variance skewness kurtosis minimum maximum sum
  std::vector<double> scale;
  // mean1 sum1 sd1 var1 mean2 sum2 sd2 var2 r
  std::vector<double> halves;
};

inline std::vector<ItemPassReference> read_item_pass_references() {
  std::vector<ItemPassReference> refs;
  std::ifstream in(std::string(QEX_SOURCE_DIR) + "/tests/reference/item_pass.txt");
  EXPECT_TRUE(in.good());
  std::string line;
  auto rest_of = [](std::istringstream& s) {
    std::vector<double> v;
    double x = 0;
    while (s >> x) v.push_back(x);
    return v;
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "fixture") {
      refs.emplace_back();
      ItemPassReference& r = refs.back();
      int weighted = 0;
      s >> r.name >> r.value_size >> r.missing >> r.items >> weighted;
      r.weighted = weighted != 0;
      continue;
    }
    if (refs.empty() || word == "end") continue;
    ItemPassReference& r = refs.back();
    int i = 0, j = 0;
    double x = 0, y = 0;
    if (word == "half1" || word == "half2") {
      for (double p : rest_of(s)) (word == "half1" ? r.half1 : r.half2).push_back(static_cast<int16_t>(p));
    } else if (word == "data") {
      r.data.push_back(rest_of(s));
    } else if (word == "counts") {
      s >> r.cases_read >> r.distinct_read >> r.valid >> r.distinct_valid >> r.substituted;
    } else if (word == "mean" || word == "sd") {
      s >> i >> x;
      (word == "mean" ? r.mean : r.sd).push_back(x);
    } else if (word == "cor" || word == "cov") {
      s >> i >> j >> x;
      (word == "cor" ? r.cor : r.cov)[{i, j}] = x;
    } else if (word == "scale") {
      r.scale = rest_of(s);
    } else if (word == "rest") {
      s >> i >> x >> y;
      r.rest_sd.push_back(x);
      r.rest_r.push_back(y);
    } else if (word == "halves") {
      r.halves = rest_of(s);
    }
  }
  return refs;
}

// The fixture's data as NAME.qex (items X1.., the weight W last), opened as
// the data in use; the missing-data code -9999 for every variable.
inline void open_item_fixture(const ItemPassReference& r, const std::string& name, HeaderRecordStore& records) {
  std::ostringstream csv;
  for (int i = 1; i <= r.items; ++i) csv << (i > 1 ? "," : "") << "X" << i;
  if (r.weighted) csv << ",W";
  csv << "\n";
  for (const std::vector<double>& row : r.data) {
    for (size_t k = 0; k < row.size(); ++k) {
      char cell[40];
      std::snprintf(cell, sizeof cell, "%.17g", row[k]);
      csv << (k > 0 ? "," : "") << cell;
    }
    csv << "\n";
  }
  make_raw_with_mkdata(name, csv.str(), "", r.value_size == 8 ? "--double" : "");
  ASSERT_EQ(open_raw_data_in_use(name + ".qex", records), 0);
}

}  // namespace qex::test
