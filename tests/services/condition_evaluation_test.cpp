// The compiled condition applied to the cases of a small file as the case
// reader reads them: V0, the six relations against the all-ones marker and an
// ordinary missing-data code, the logical words, include and exclude.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/session.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/condition_compiler.h"
#include "services/file_units.h"
#include "services/selection_condition.h"
#include "tests/services/labelled_files.h"

namespace qex {
namespace {

// Case 1: X 1, Y 5.  Case 2: X 2, Y the all-ones marker.  Case 3: X the
// marker, Y 2.  Case 4: X 4, Y empty, which is its missing-data code -9.
const std::string kCases = "X,Y\n1,5\n2,*\n*,2\n4,\n";

struct Selection {
  const char* text;
  uint8_t include;
  std::vector<int> used;  // the case numbers the reader delivers
};

// With an operand that is not a number "=", "<" and "<=" hold and the others
// do not; the code -9 is a plain number.
const Selection kSelections[] = {
    {"V1=2", 1, {2, 3}},
    {"V1<2", 1, {1, 3}},
    {"V1<=2", 1, {1, 2, 3}},
    {"V1>2", 1, {4}},
    {"V1>=2", 1, {2, 4}},
    {"V1#2", 1, {1, 4}},
    {"V1<>2", 1, {1, 4}},
    {"V2=-9", 1, {2, 4}},
    {"V2>-9", 1, {1, 3}},
    {"V1<V2", 1, {1, 2, 3}},
    {"V1>V2", 1, {4}},
    {"V0>2", 1, {3, 4}},
    {"V0=1 OR V0=4", 1, {1, 4}},
    {"NOT V1=2", 1, {1, 4}},
    {"NOT NOT V1=2", 1, {2, 3}},
    {"V1>=2 AND V0<4", 1, {2}},
    {"V0=1 OR V0=2 AND V1=4", 1, {1}},
    {"(V0=1 OR V0=2) AND V1<3", 1, {1, 2}},
    {"V1=2", 0, {1, 4}},
    {"V1>2", 0, {1, 2, 3}},
    {"V0>2", 0, {1, 2}},
};

class ConditionEvaluation : public test::LabelledFileTest {
 protected:
  std::vector<int> used_cases() {
    rewind_data_unit();
    std::vector<int> used;
    CaseVector vector;
    for (int k = 1; k <= 4; ++k) {
      const int r = read_next_case(k, vector);
      EXPECT_NE(r, CASE_FAILED);
      if (r == CASE_USE) used.push_back(k);
    }
    return used;
  }
};

TEST_F(ConditionEvaluation, EveryRelationWithMissingValuesIncludeAndExclude) {
  for (const char* precision : {"", "--double"}) {
    SCOPED_TRACE(precision);
    make_raw("cases", kCases, "", std::string("--missing -9 ") + precision);
    open_raw("cases.qex");
    Session.selection_active = 1;
    for (const Selection& s : kSelections) {
      SCOPED_TRACE(s.text);
      SelectionCondition.text.assign(s.text);
      int16_t position = 0;
      ASSERT_EQ(compile_condition_text(SelectionCondition, 2, position), 0);
      SelectionCondition.include = s.include;
      EXPECT_EQ(used_cases(), s.used);
    }
    close_unit(UNIT_DATA);
  }
}

TEST_F(ConditionEvaluation, AnEmptyConditionUsesEveryCase) {
  make_raw("cases", kCases, "", "--missing -9");
  open_raw("cases.qex");
  Session.selection_active = 1;
  for (uint8_t include : {1, 0}) {
    clear_condition_code(SelectionCondition);
    SelectionCondition.include = include;
    EXPECT_EQ(used_cases(), (std::vector<int>{1, 2, 3, 4}));
  }
}

TEST_F(ConditionEvaluation, TheComparisonRuleForNotANumber) {
  const double nan = MissingDataValue.double_value();
  struct Row {
    int16_t relation;
    bool with_nan;
    bool three_vs_five;
  };
  const Row rows[] = {
      {CODE_EQUAL, true, false},     {CODE_LESS, true, true},       {CODE_GREATER, false, false},
      {CODE_NOT_EQUAL, false, true}, {CODE_LESS_EQUAL, true, true}, {CODE_GREATER_EQUAL, false, false},
      {CODE_NOT, true, false},  // no relation: compared as "="
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.relation);
    EXPECT_EQ(compare_condition_values(nan, 5, r.relation), r.with_nan);
    EXPECT_EQ(compare_condition_values(5, nan, r.relation), r.with_nan);
    EXPECT_EQ(compare_condition_values(3, 5, r.relation), r.three_vs_five);
  }
}

}  // namespace
}  // namespace qex
