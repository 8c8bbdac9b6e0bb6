// The condition language: texts against their postfix code and constants, or
// their error code and the cursor position the editor gets.  Codes worked out
// by hand from the precedence rules (NOT before AND before OR, left to right).
#include "services/condition_compiler.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "frame/session.h"
#include "services/data_file.h"
#include "services/selection_condition.h"
#include "tests/services/labelled_files.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

struct Compiled {
  int16_t error = 0;
  int16_t position = 0;
  std::vector<int16_t> code;
  std::vector<double> constants;
};

Compiled compile(const std::string& text, int16_t variables) {
  SelectionConditionRecord r;
  r.text.assign(text);
  Compiled out;
  out.error = compile_condition_text(r, variables, out.position);
  if (out.error == 0) {
    out.code.assign(r.code.begin(), r.code.begin() + (r.code_length - 1));
    const int s = DataFileLayout.value_size;
    for (int k = 1; k <= r.constant_count - NO_CONDITION_CONSTANTS; ++k)
      out.constants.push_back(get_condition_constant(r, k, s));
  }
  return out;
}

struct CodeCase {
  const char* text;
  std::vector<int16_t> code;
  std::vector<double> constants;
};

const CodeCase kCodes[] = {
    {"V1=0 OR V1=1", {1, 1001, -1, 1, 1002, -1, -9}, {0, 1}},
    {"v1=0 or v1=1", {1, 1001, -1, 1, 1002, -1, -9}, {0, 1}},
    {"V1=0!V1=1", {1, 1001, -1, 1, 1002, -1, -9}, {0, 1}},
    {"NOT V1=1 AND V2=2", {1, 1001, -1, -7, 2, 1002, -1, -8}, {1, 2}},
    {"~V1=1&V2=2", {1, 1001, -1, -7, 2, 1002, -1, -8}, {1, 2}},
    {"(V1=1 OR V2=2) AND V3=3", {1, 1001, -1, 2, 1002, -1, -9, 3, 1003, -1, -8}, {1, 2, 3}},
    // AND before OR without brackets.
    {"V1=1 OR V2=2 AND V3=3", {1, 1001, -1, 2, 1002, -1, 3, 1003, -1, -8, -9}, {1, 2, 3}},
    // Equal precedence groups from the left.
    {"V1=1 OR V2=2 OR V3=3", {1, 1001, -1, 2, 1002, -1, -9, 3, 1003, -1, -9}, {1, 2, 3}},
    {"not v1=1 and v2=2 or v3=3", {1, 1001, -1, -7, 2, 1002, -1, -8, 3, 1003, -1, -9}, {1, 2, 3}},
    // Nested NOT.
    {"NOT NOT V1=1", {1, 1001, -1, -7, -7}, {1}},
    {"NOT (V1=1 AND NOT V2=2)", {1, 1001, -1, 2, 1002, -1, -7, -8, -7}, {1, 2}},
    {"V1=1 OR NOT V2=2 AND V3=3", {1, 1001, -1, 2, 1002, -1, -7, 3, 1003, -1, -8, -9}, {1, 2, 3}},
    // The six relations and their other spellings.
    {"V3 <> 2", {3, 1001, -4}, {2}},
    {"V3 >< 2", {3, 1001, -4}, {2}},
    {"V3 # 2", {3, 1001, -4}, {2}},
    {"v3#2", {3, 1001, -4}, {2}},
    {"V1<1", {1, 1001, -2}, {1}},
    {"V1>1", {1, 1001, -3}, {1}},
    {"V1<=1", {1, 1001, -5}, {1}},
    {"V1>=1", {1, 1001, -6}, {1}},
    {"V12=V1", {12, 1, -1}, {}},
    {"V0 > 100", {0, 1001, -3}, {100}},
    {"V0001=1", {1, 1001, -1}, {1}},
    // Numbers.
    {"V1=+3", {1, 1001, -1}, {3}},
    {"V1=-1.5", {1, 1001, -1}, {-1.5}},
    {"V1=7.", {1, 1001, -1}, {7}},
    {"V1=0.25", {1, 1001, -1}, {0.25}},
    {"-2<V1", {1001, 1, -2}, {-2}},
    {"V1=9999999999999999999999999999999", {1, 1001, -1}, {1e31}},  // 31 digits
    // Ten brackets are accepted.
    {"((((((((((V1=1))))))))))", {1, 1001, -1}, {1}},
    {"  V1 = 1  ", {1, 1001, -1}, {1}},
};

struct ErrorCase {
  const char* text;
  int16_t error;
  int16_t position;
};

const ErrorCase kErrors[] = {
    {"V1==1", 11, 4},
    {"V1 1", 10, 4},
    {")V1=1", 7, 1},
    {"V1=1)", 8, 5},
    {"(V1=1", 9, 6},
    {"V1=1 V2=2", 9, 6},
    {"V1=1 AND", 7, 9},
    {"V1=", 11, 4},
    {"AND V1=1", 7, 1},
    {"(((((((((((V1=1)))))))))))", 6, 11},
    {"V1=$", 1, 4},
    {"V1=1 AN V2=2", 1, 8},
    {"V1=1 OT", 1, 7},
    {"NO V1=1", 1, 3},
    {"V1=.25", 3, 4},
    {"V1=-.5", 3, 5},
    {"V1=- 5", 3, 5},
    {"V 1=1", 4, 2},
    {"V=1", 4, 2},
    {"V13=1", 5, 3},
    {"V120=1", 5, 4},
    {"V1=''", 2, 5},
    {"V1='abcdefghi'", 1, 13},
    {"V1='abc", 1, 8},
    {"'Yes' = 'No'", 11, 9},
    {"'Yes' V2", 10, 7},
    {"'Yes' = V0", 5, 10},
    {"V0='Yes'", 5, 8},
    {"5='Yes'", 5, 7},
    {"V1=999999999999999999999999999999999", 2, 36},  // a 33rd digit
    {"", 7, 1},
};

class ConditionCompiler : public test::HeadlessTest {};

TEST_F(ConditionCompiler, TextsGiveTheirCodeAndConstants) {
  for (int s : {4, 8}) {
    DataFileLayout.value_size = static_cast<int16_t>(s);
    for (const CodeCase& c : kCodes) {
      SCOPED_TRACE(std::string(c.text) + " in value size " + std::to_string(s));
      const Compiled r = compile(c.text, 12);
      ASSERT_EQ(r.error, 0) << "at " << r.position;
      EXPECT_EQ(r.code, c.code);
      std::vector<double> expected = c.constants;
      if (s == 4)
        for (double& v : expected) v = static_cast<float>(v);
      EXPECT_EQ(r.constants, expected);
    }
  }
}

TEST_F(ConditionCompiler, ErrorsAndTheirCursorPositions) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.text);
    const Compiled r = compile(c.text, 12);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.position, c.position);
  }
  // A variable one above the number of variables, and the last one.
  EXPECT_EQ(compile("V3=1", 2).error, 5);
  EXPECT_EQ(compile("V2=1", 2).error, 0);
}

TEST_F(ConditionCompiler, ErrorTextsAreThirtyCharacters) {
  EXPECT_EQ(condition_error_text(8), "Too many rigth brackets       ");
  EXPECT_EQ(condition_error_text(9), "Logical operator or ) expected");
  for (int n = 1; n <= CONDITION_ERROR_COUNT; ++n) EXPECT_EQ(condition_error_text(n).size(), 30u) << n;
  EXPECT_TRUE(condition_error_text(0).empty());
}

TEST_F(ConditionCompiler, NumbersAreTheNearestValueOfTheirText) {
  // 0.3 built as 3 x 0.1 is one unit off in the last place; the text's
  // nearest double (and its single narrowing) is what files store.
  DataFileLayout.value_size = 8;
  EXPECT_EQ(std::bit_cast<uint64_t>(compile("V1=0.3", 1).constants.at(0)), 0x3FD3333333333333u);
  EXPECT_EQ(compile("V1=123.456", 1).constants.at(0), 123.456);
  DataFileLayout.value_size = 4;
  EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(compile("V1=0.3", 1).constants.at(0))), 0x3E99999Au);
}

TEST_F(ConditionCompiler, LongTextsAreRefusedBeforeTheRecordOverflows) {
  // 148 NOTs and a comparison: 151 code words, the most a record holds.
  Compiled r = compile(std::string(148, '~') + "1=1", 1);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.code.size(), 151u);
  // One more (a 152-character text, as a file may hold) is refused.
  r = compile(std::string(149, '~') + "1=1", 1);
  EXPECT_EQ(r.error, CONDITION_TOO_LONG);

  // Constants beyond what the area holds in double precision (76).
  DataFileLayout.value_size = 8;
  std::string many;
  for (int i = 0; i < 80; ++i) many += "1 ";
  SelectionConditionRecord record;
  ConditionTokens list;
  int16_t error = 0, position = 1, counter = 0;
  EXPECT_EQ(tokenize_condition(error, 1, list, record, many, position, counter),
            CONDITION_TOO_MANY_CONSTANTS);
  EXPECT_EQ(position, 153);  // the 77th constant
  // The text of a condition cannot get there: "1-1-1..." fills 151 characters with 76 constants.
  std::string minus = "1";
  for (int i = 0; i < 75; ++i) minus += "-1";
  position = 1;
  EXPECT_EQ(tokenize_condition(error, 1, list, record, minus, position, counter), 0);
  EXPECT_EQ(counter, 1001 + 76);
}

TEST_F(ConditionCompiler, AFailedCompileLeavesTheRecordAsItWas) {
  SelectionConditionRecord r;
  r.text.assign("V1=5");
  int16_t position = 0;
  ASSERT_EQ(compile_condition_text(r, 2, position), 0);
  r.text.assign("V1=7 OR V3=1");
  EXPECT_EQ(compile_condition_text(r, 2, position), 5);
  EXPECT_EQ(r.code_length, 4);
  EXPECT_EQ(r.constant_count, 1002);
  EXPECT_EQ(get_condition_constant(r, 1, 4), 5.0);
}

// Labels are looked up in the value labels of the open data file.
class ConditionLabels : public test::LabelledFileTest {
 protected:
  void SetUp() override {
    LabelledFileTest::SetUp();
    make_raw("lab", "SEX,ANSWER,AGAIN\n1,1,2\n2,2,1\n",
             "variable,value,label\nSEX,1,male\nANSWER,1,Yes\nANSWER,2,No\nANSWER,3,YES\nANSWER,4,a b\n"
             "AGAIN,=ANSWER\n");
    open_raw("lab.qex");
  }
};

TEST_F(ConditionLabels, LabelsTranslateThroughTheirVariable) {
  const CodeCase cases[] = {
      {"V2='Yes'", {2, 1001, -1}, {1}},
      // Labels are taken as typed: the upper-case label is another code.
      {"V2='YES'", {2, 1001, -1}, {3}},
      {"v2 = 'No'", {2, 1001, -1}, {2}},
      {"V2='a b'", {2, 1001, -1}, {4}},
      // A label before its relation waits for the variable after it.
      {"'No'=V2", {1001, 2, -1}, {2}},
      {"'male' # V1 AND V2 > 'Yes'", {1001, 1, -4, 2, 1002, -3, -8}, {1, 1}},
      // Shared labels.
      {"V3='No'", {3, 1001, -1}, {2}},
      // After a relation the label belongs to the variable read last.
      {"V2=V1 OR 1='male'", {2, 1, -1, 1001, 1002, -1, -9}, {1, 1}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Compiled r = compile(c.text, 3);
    ASSERT_EQ(r.error, 0) << "at " << r.position;
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.constants, c.constants);
  }

  const ErrorCase errors[] = {
      {"V2='Maybe'", 1, 10},     // no such label: the cursor on the closing quote
      {"V2='yes'", 1, 8},        // not in this case
      {"V1='Yes'", 1, 8},        // a label of another variable
      {"'Maybe'=V2", 1, 7},      // a waiting label, at its closing quote
      {"'Yes' 'No'=V2", 11, 7},  // a second label while one waits
  };
  for (const ErrorCase& c : errors) {
    SCOPED_TRACE(c.text);
    const Compiled r = compile(c.text, 3);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.position, c.position);
  }
}

TEST_F(ConditionLabels, InADoublePrecisionFileTheCodeIsADouble) {
  make_raw("dbl", "X,Y\n1,0.5\n", "variable,value,label\nY,0.5,half\n", "--double");
  open_raw("dbl.qex");
  ASSERT_EQ(DataFileLayout.value_size, 8);
  const Compiled r = compile("V2='half'", 2);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.constants, std::vector<double>{0.5});
}

}  // namespace
}  // namespace qex
