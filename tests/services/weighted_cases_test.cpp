// The analyses' shared reading loop: weighted uses of a case, case numbers
// advanced by fresh reads only, a dropped case ending its repeats, the break
// keys polled between repeats, weights too large to count; and the shared
// missing-data test.
#include "services/weighted_cases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "services/case_weight.h"
#include "services/file_units.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/mkdata_tool.h"
#include "tests/support/raw_data_in_use.h"

namespace qex {
namespace {

class WeightedCasesTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    init_window_pool(0x40000);
  }
  // Cases of X (the case number) and the weight W.
  void open(const std::string& rows, const std::string& options = "") {
    test::make_raw_with_mkdata("w", "X,W\n" + rows, "", options);
    ASSERT_EQ(test::open_raw_data_in_use("w.qex", records_), 0);
    WeightSpec.on = 1;
    WeightSpec.variable = 2;
  }
  struct Use {
    int32_t case_number;
    double x;
    int64_t pass, uses;
    bool operator==(const Use&) const = default;
  };
  // Every use the loop hands on; drop_x: the case whose first use is dropped.
  int read_all(std::vector<Use>& uses, double drop_x = -1) {
    CaseVector vector;
    return read_weighted_cases(vector, [&](const CaseUse& use) {
      const double x = get_variable_value(vector, 1);
      uses.push_back({use.case_number, x, use.pass, use.uses});
      return x == drop_x ? CASE_DROPPED : CASE_NEXT_USE;
    });
  }
  test::HeaderRecordStore records_;
};

TEST_F(WeightedCasesTest, RepeatsOfAWeightedCaseUseUpNoCaseNumbers) {
  // Weights 2.5, 1.75, 0 (not used), 2, 0.5: every case of the file is read.
  open("1,2.5\n2,1.75\n3,0\n4,2\n5,0.5\n");
  std::vector<Use> uses;
  EXPECT_EQ(read_all(uses), CASES_DONE);
  const std::vector<Use> want = {{1, 1, 1, 3}, {1, 1, 2, 3}, {1, 1, 3, 3}, {2, 2, 1, 1},
                                 {4, 4, 1, 2}, {4, 4, 2, 2}, {5, 5, 1, 1}};
  EXPECT_EQ(uses, want);
  EXPECT_FALSE(progress_box_open());
  // The data unit is rewound for the next pass.
  std::vector<Use> again;
  EXPECT_EQ(read_all(again), CASES_DONE);
  EXPECT_EQ(again, want);
}

TEST_F(WeightedCasesTest, WithoutWeightingEveryCaseIsUsedOnce) {
  open("1,2.5\n2,0\n3,4\n");
  WeightSpec.on = 0;
  std::vector<Use> uses;
  EXPECT_EQ(read_all(uses), CASES_DONE);
  EXPECT_EQ(uses, (std::vector<Use>{{1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 1, 1}}));
}

TEST_F(WeightedCasesTest, ADroppedCaseEndsItsRepeats) {
  open("1,3\n2,3\n3,1\n");
  std::vector<Use> uses;
  EXPECT_EQ(read_all(uses, 2), CASES_DONE);
  const std::vector<Use> want = {{1, 1, 1, 3}, {1, 1, 2, 3}, {1, 1, 3, 3}, {2, 2, 1, 3}, {3, 3, 1, 1}};
  EXPECT_EQ(uses, want);
}

TEST_F(WeightedCasesTest, TheBreakKeysArePolledBetweenRepeats) {
  // A billion repeats: the break asked for during the second ends the pass.
  open("1,1E9\n2,1\n");
  CaseVector vector;
  int64_t passes = 0;
  script({0x1579});
  const int result = read_weighted_cases(vector, [&](const CaseUse& use) {
    ++passes;
    if (use.pass == 2) console().keys.push(KEY_CTRL_C);
    return CASE_NEXT_USE;
  });
  EXPECT_EQ(result, CASES_FAILED);
  EXPECT_EQ(passes, 2);
  EXPECT_FALSE(progress_box_open());
}

TEST_F(WeightedCasesTest, AWeightWhoseCeilingHasNoCountIsRefused) {
  // 1E19 has no signed 64-bit count; 9E18 has.
  for (const char* w : {"1E19", "3E38"}) {
    SCOPED_TRACE(w);
    open(std::string("1,1\n2,") + w + "\n3,1\n");
    script({0x1C0D});
    std::string shown;
    backend().on_key_wait = [&shown](const Console& c) { shown = screen_row_text(c, 25); };
    std::vector<Use> uses;
    EXPECT_EQ(read_all(uses), CASES_WEIGHT_TOO_LARGE);
    EXPECT_EQ(shown.substr(0, 45), " Case weight too large to be counted: case 2 ");
    EXPECT_EQ(uses.size(), 1u);
    EXPECT_FALSE(progress_box_open());
    close_unit(UNIT_DATA);
  }
  WeightSpec.on = 1;
  WeightSpec.weight_double = 9.0E18;
  int64_t count = 0;
  EXPECT_TRUE(count_case_uses(count));
  EXPECT_EQ(count, int64_t{9000000000000000000});
}

TEST_F(WeightedCasesTest, MissingValuesAreTheCodeAnyNaNOrAbove1E15) {
  for (const char* options : {"", "--double"}) {
    SCOPED_TRACE(options);
    // -9999 is the code, "*" the all-ones marker.
    open("-9999,1\n*,1\n2E15,1\n-2E15,1\n1E15,1\n999999986991104,1\n12.5,1\n", options);
    WeightSpec.on = 0;
    const int s = std::string(options).empty() ? 4 : 8;
    const uint64_t code = missing_code_bits(records_.bytes[4], 1, s);
    CaseVector vector;
    std::vector<bool> missing;
    std::vector<double> values;
    read_weighted_cases(vector, [&](const CaseUse&) {
      double x = -1;
      missing.push_back(is_missing_case_value(vector, 1, code, MISSING_MAGNITUDE_SINGLE, x));
      values.push_back(x);
      return CASE_NEXT_USE;
    });
    // 1E15 lies above the bound in double precision and is the bound in single.
    EXPECT_EQ(missing, (std::vector<bool>{true, true, true, true, s == 8, false, false}));
    EXPECT_EQ(values[1], 0.0);
    EXPECT_EQ(values[6], 12.5);
    close_unit(UNIT_DATA);
  }
}

TEST(TakeSingleCaseValues, AllValuesAtOnceAreWhatTheTestOfEachFinds) {
  DataFileLayout.value_size = 4;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-1.0E4f, 1.0E4f);
  const float limit = static_cast<float>(MISSING_MAGNITUDE_SINGLE);
  const std::vector<uint32_t> patterns = {0xFFFFFFFFu,
                                          0x7FC00000u,
                                          0xFF800001u,  // the marker and other NaNs
                                          0x7F800000u,
                                          0xFF800000u,  // infinities
                                          std::bit_cast<uint32_t>(limit),
                                          std::bit_cast<uint32_t>(std::nextafter(limit, 1.0E30f)),
                                          std::bit_cast<uint32_t>(-std::nextafter(limit, 1.0E30f)),
                                          0u,
                                          0x80000000u};
  const float mark = -3.36E+38f;
  int none_missing = 0;
  // Lengths around the four lanes; the first variable anywhere.
  for (const int n : {1, 3, 4, 5, 8, 13, 300}) {
    for (const int first : {1, 2, 7}) {
      SCOPED_TRACE(std::to_string(n) + " from " + std::to_string(first));
      CaseVector vector;
      std::vector<uint32_t> codes(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const float x = value(rng);
        const unsigned pick = rng() % 16;
        // Codes: a whole number, the value itself, a NaN pattern or 0.
        codes[static_cast<size_t>(i)] = pick == 0   ? std::bit_cast<uint32_t>(x)
                                        : pick == 1 ? 0xFFFFFFFFu
                                        : pick == 2 ? 0u
                                                    : std::bit_cast<uint32_t>(-9999.0f);
        const uint32_t bits =
            pick >= 6 ? std::bit_cast<uint32_t>(x) : patterns[static_cast<size_t>(rng() % patterns.size())];
        set_u32(vector.bytes.data(), static_cast<size_t>(CASE_NUMBER_SLOT_BYTES + (first - 1 + i) * 4), bits);
      }
      std::vector<float> values(static_cast<size_t>(n), 1.5f);
      const bool any = take_single_case_values(vector, first, codes, MISSING_MAGNITUDE_SINGLE, mark, values);
      bool any_one_by_one = false;
      for (int i = 0; i < n; ++i) {
        double x = 0.0;
        const bool missing = is_missing_case_value(vector, first + i, codes[static_cast<size_t>(i)],
                                                   MISSING_MAGNITUDE_SINGLE, x);
        any_one_by_one = any_one_by_one || missing;
        const float want = missing ? mark : static_cast<float>(x);
        EXPECT_EQ(std::bit_cast<uint32_t>(values[static_cast<size_t>(i)]), std::bit_cast<uint32_t>(want))
            << "variable " << first + i;
      }
      EXPECT_EQ(any, any_one_by_one);
      none_missing += any ? 0 : 1;
    }
  }
  EXPECT_GT(none_missing, 0);
}

}  // namespace
}  // namespace qex
