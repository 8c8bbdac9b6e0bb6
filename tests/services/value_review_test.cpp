// The value review: distinct values read from the data file, sorted, with
// their labels, as a pick list; reading that resumes behind the distinct values
// and reading that cannot.
#include "services/value_review.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/case_weight.h"
#include "services/line_buffer.h"
#include "tests/services/labelled_files.h"

namespace qex {
namespace {

using test::KEY_DOWN;
using test::KEY_END;
using test::KEY_ENTER;
using test::KEY_ESC;
using test::padded;

// X: 3 1 3 2 with labels 1 "one", 2 "two" (long label "Second", the only one,
// so at offset 0 of the long-label area), 3 "three"; Y uses the labels of X;
// ZERO is a weight that skips every case.
const std::string kData = "X,Y,ZERO\n3,2,0\n1,2,0\n3,1,0\n2,1,0\n";
const std::string kLabels = "X,1,one\nX,2,two,Second\nX,3,three\nY,=X\n";

std::string many_cases() {
  std::string rows = "N,W\n";  // N 1..40, W cycles through 1..4
  for (int i = 1; i <= 40; ++i) rows += std::to_string(i) + "," + std::to_string(i % 4 + 1) + "\n";
  return rows;
}

constexpr int TOP = 5;
constexpr int LEFT = 55;

class ValueReviewTest : public test::LabelledFileTest {
 protected:
  void SetUp() override {
    LabelledFileTest::SetUp();
    buffer_ = far_buffer(17408);
  }
  void open_review_file() {
    make_raw("rev", kData, kLabels);
    open_raw("rev.qex");
  }
  uint8_t review(int16_t variable, uint8_t keep = 0, int32_t area = 15000) {
    const std::string name =
        padded(std::string(names().begin() + 8 * (variable - 1), names().begin() + 8 * variable), 8);
    uint8_t key = 0;
    review_variable_values(1, keep, variable, name, buffer_, area, TOP, LEFT, 18, key);
    return key;
  }
  // Value row k of the list, from the column of the value.
  std::string row(int k) const { return text_at(TOP + 1 + k, LEFT + 2, 20); }
  std::vector<float> values() const {
    std::vector<float> v;
    const std::span<uint8_t> area = set_arg_to_linear(buffer_, 4 * static_cast<uint32_t>(ValueReview.count));
    for (int32_t i = 0; i < ValueReview.count; ++i) v.push_back(get_f32(area, 4 * static_cast<size_t>(i)));
    return v;
  }

  uint32_t buffer_ = 0;
};

TEST_F(ValueReviewTest, DistinctValuesSortedWithTheirLabels) {
  open_review_file();
  EXPECT_THROW(review(1), ScriptExhausted);
  EXPECT_EQ(text_at(TOP, LEFT + 1, 23), " V  1: X        values ");
  EXPECT_EQ(text_at(TOP + 6, LEFT + 4, 20), " <cr>-select  <esc> ");
  EXPECT_EQ(row(1), "    1.000   one     ");
  EXPECT_EQ(row(2), "    2.000   two     ");
  EXPECT_EQ(row(3), "    3.000   three   ");
  EXPECT_EQ(attr_at(TOP + 2, LEFT + 2), swap_attr_colors(ScreenAttributes.roles[ROLE_WINDOW]));
  EXPECT_EQ(attr_at(TOP + 3, LEFT + 2), ScreenAttributes.roles[ROLE_WINDOW]);
}

TEST_F(ValueReviewTest, TheChosenValueAndItsLabelsGoToThePrintLine) {
  open_review_file();
  Session.panel_cursor_row = 7;
  write_text_at(TOP + 2, LEFT + 2, 5, "under");

  // "two" with the long label at offset 0 of the long-label area.
  script({KEY_DOWN, KEY_ENTER});
  EXPECT_EQ(review(1), REVIEW_CHOSEN | REVIEW_HAS_LABEL | REVIEW_HAS_LONG_LABEL);
  EXPECT_EQ(LineBuffer.text(1, 8), "two     ");
  EXPECT_EQ(get_f32(LineBuffer.columns(9, 4).data(), 0), 2.0f);
  EXPECT_EQ(LineBuffer.col(13), 6);
  EXPECT_EQ(LineBuffer.text(14, 40), padded("Second", 40));
  EXPECT_EQ(text_at(TOP + 2, LEFT + 2, 5), "under");  // the window is closed
  EXPECT_EQ(Session.panel_cursor_row, 7);

  script({KEY_ENTER});
  EXPECT_EQ(review(1), REVIEW_CHOSEN | REVIEW_HAS_LABEL);
  EXPECT_EQ(LineBuffer.text(1, 8), "one     ");
  EXPECT_EQ(LineBuffer.col(13), 0);

  script({KEY_ESC});
  EXPECT_EQ(review(1), REVIEW_ESCAPED);
}

// The label offsets come from the file: a long-label block beyond any 32-bit
// position has no long label, and a value-label block outside its area is a
// failed read (message 5), not labels read from other bytes.
TEST_F(ValueReviewTest, OffsetsFromTheFileOutsideTheirAreas) {
  open_review_file();
  const std::string good = read_file("rev.qex");
  const size_t x_offset = static_cast<size_t>(DataFileLayout.label_tables_offset + 2 * 3);
  const size_t x_long_entry = static_cast<size_t>(DataFileLayout.label_tables_offset + 6 * 3);

  std::string bytes = good;
  test::poke32(bytes, x_long_entry, 0x7FFFFFFF);
  write_file("rev.qex", bytes);
  script({KEY_DOWN, KEY_ENTER});
  EXPECT_EQ(review(1), REVIEW_CHOSEN | REVIEW_HAS_LABEL);
  EXPECT_EQ(LineBuffer.text(1, 8), "two     ");
  EXPECT_EQ(LineBuffer.col(13), 0);

  for (int32_t wild : {-14, 30, 0x7FFFFFF0}) {
    SCOPED_TRACE(wild);
    bytes = good;
    test::poke32(bytes, x_offset, wild);
    write_file("rev.qex", bytes);
    const int beeps = backend().beeps;
    script({KEY_ENTER});
    EXPECT_EQ(review(1), REVIEW_NO_VALUES);
    EXPECT_EQ(backend().beeps, beeps + 1);
  }
}

TEST_F(ValueReviewTest, SharedLabelsAreListedWithout) {
  open_review_file();
  EXPECT_THROW(review(2), ScriptExhausted);
  EXPECT_EQ(row(1), "    1.000           ");
  EXPECT_EQ(row(2), "    2.000           ");
  script({KEY_ENTER});
  EXPECT_EQ(review(2), REVIEW_CHOSEN);
  EXPECT_EQ(LineBuffer.text(1, 8), "        ");
  EXPECT_EQ(LineBuffer.col(13), 0);
}

TEST_F(ValueReviewTest, LabelSlotsThatDoNotFitShortenTheList) {
  open_review_file();
  // 40 bytes hold the 3 values but not their 3 slots as well (42 bytes).
  script({KEY_ENTER, KEY_END, KEY_ENTER});
  EXPECT_EQ(review(1, 0, 40), REVIEW_CHOSEN | REVIEW_HAS_LABEL | REVIEW_HAS_LONG_LABEL);
  EXPECT_EQ(ValueReview.count, 2);
  EXPECT_EQ(LineBuffer.text(1, 8), "two     ");
}

TEST_F(ValueReviewTest, ALongListScrollsWithTheCursor) {
  make_raw("many", many_cases(), "");
  open_raw("many.qex");
  script({KEY_END});
  EXPECT_THROW(review(1), ScriptExhausted);
  EXPECT_EQ(row(1), "   27.000           ");
  EXPECT_EQ(row(14), "   40.000           ");
  EXPECT_EQ(attr_at(TOP + 1 + 14, LEFT + 2), swap_attr_colors(ScreenAttributes.roles[ROLE_WINDOW]));
}

TEST_F(ValueReviewTest, TheKeepFlagOpensThePreviousListWhereItWasLeft) {
  open_review_file();
  script({KEY_END, KEY_ESC});
  EXPECT_EQ(review(1), REVIEW_ESCAPED);
  script({KEY_ENTER});
  EXPECT_EQ(review(1, 1), REVIEW_CHOSEN | REVIEW_HAS_LABEL);
  EXPECT_EQ(LineBuffer.text(1, 8), "three   ");
}

TEST_F(ValueReviewTest, ReadingResumesBehindTheDistinctValuesWhileTheyLeaveRoom) {
  make_raw("many", many_cases(), "");
  open_raw("many.qex");
  struct Case {
    int16_t variable;
    int32_t area;
    int32_t count;
    bool message;
  };
  const Case cases[] = {
      {2, 144, 4, false},  // 36 values read, 4 distinct leave 128 bytes: the rest is read
      {2, 116, 4, true},   // 4 distinct leave exactly 100 bytes: no more reading
      {1, 120, 30, true},  // 30 distinct values fill the area
      {1, 160, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variable) + " " + std::to_string(c.area));
    if (c.message) script({KEY_ENTER});
    script({KEY_ESC});
    EXPECT_EQ(review(c.variable, 0, c.area), REVIEW_ESCAPED);
    EXPECT_EQ(ValueReview.count, c.count);
  }
  // The values read before the area filled: the first 30 cases.
  std::vector<float> first30;
  for (int i = 1; i <= 30; ++i) first30.push_back(static_cast<float>(i));
  script({KEY_ENTER, KEY_ESC});
  review(1, 0, 120);
  EXPECT_EQ(values(), first30);
}

TEST_F(ValueReviewTest, TheMemoryMessageNamesTheVariable) {
  make_raw("many", many_cases(), "");
  open_raw("many.qex");
  EXPECT_THROW(review(1, 0, 120), ScriptExhausted);
  EXPECT_EQ(text_at(25, 1, 70), "  Insufficient DOS work space to review ALL values of variableN       ");
}

TEST_F(ValueReviewTest, UnderASelectionTheCasesComeThroughTheCaseReader) {
  open_review_file();
  Session.condition_file_state = 3;
  FileUnits.position(UNIT_DATA) = 0;
  script({KEY_ESC});
  EXPECT_EQ(review(1), REVIEW_ESCAPED);
  EXPECT_EQ(values(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(FileUnits.position(UNIT_DATA), DataFileLayout.data_start);  // rewound when done

  // A weight of 0 skips every case.
  WeightSpec.on = 1;
  WeightSpec.variable = 3;
  EXPECT_THROW(review(1), ScriptExhausted);
  EXPECT_EQ(text_at(25, 1, 25), " NO CASES in this subset ");
  script({KEY_ENTER});
  EXPECT_EQ(review(1), REVIEW_NO_VALUES);
}

TEST_F(ValueReviewTest, DoublePrecisionCaseNamesAndALongLabelAtOffsetZero) {
  write_file("double.qex", test::raw_labelled_double());
  open_raw("double.qex");
  script({KEY_ENTER});
  EXPECT_EQ(review(2), REVIEW_CHOSEN | REVIEW_HAS_LABEL | REVIEW_HAS_LONG_LABEL);
  EXPECT_EQ(LineBuffer.text(1, 8), "low     ");
  EXPECT_EQ(get_f32(LineBuffer.columns(9, 4).data(), 0), 1.0f);
  EXPECT_EQ(LineBuffer.col(13), 13);
  EXPECT_EQ(LineBuffer.text(14, 40), padded("Low or absent", 40));

  // The missing-data marker is kept once, after the numbers.
  script({KEY_ESC});
  review(1);
  const std::vector<float> v = values();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(v[1]), 0xFFFFFFFFu);
}

TEST(ValueReviewSort, SortsAndDropsDuplicatesAsAnIndependentSortDoes) {
  const float marker = std::bit_cast<float>(0xFFFFFFFFu);
  std::vector<std::vector<float>> inputs = {
      {3, 1, 3, 2}, {5, -1, 0, -0.0f, 5, 2.5f}, {marker, 2, marker, 1}, {7}, {},
  };
  std::vector<float> many;
  uint32_t seed = 12345;
  for (int i = 0; i < 1000; ++i) {
    seed = seed * 1103515245u + 12345u;
    many.push_back(static_cast<float>((seed >> 16) % 200) / 4.0f - 25.0f);
  }
  inputs.push_back(many);
  for (const auto& in : inputs) {
    std::vector<uint8_t> area(4 * in.size() + 4);
    for (size_t i = 0; i < in.size(); ++i) set_f32(area.data(), 4 * i, in[i]);
    const int32_t n = static_cast<int32_t>(in.size());
    shell_sort_values(area, n);
    const int32_t kept = remove_duplicate_values(area, n);
    std::vector<float> expected = in;
    std::sort(expected.begin(), expected.end(), review_value_less);
    expected.erase(std::unique(expected.begin(), expected.end(), review_values_equal), expected.end());
    ASSERT_EQ(kept, static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < kept; ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(get_f32(area.data(), 4 * static_cast<size_t>(i))) ==
                        std::bit_cast<uint32_t>(expected[static_cast<size_t>(i)]) ||
                    get_f32(area.data(), 4 * static_cast<size_t>(i)) == expected[static_cast<size_t>(i)],
                true)
          << i;
      EXPECT_EQ(find_value_index(area, kept, expected[static_cast<size_t>(i)]), i + 1);
    }
    EXPECT_EQ(find_value_index(area, kept, 1000.0f), 0);
  }
  // The first hand case, by hand: 3 1 3 2 gives 1 2 3.
  std::vector<uint8_t> area(16);
  for (int i = 0; i < 4; ++i)
    set_f32(area.data(), 4 * static_cast<size_t>(i), std::array{3.f, 1.f, 3.f, 2.f}[i]);
  shell_sort_values(area, 4);
  ASSERT_EQ(remove_duplicate_values(area, 4), 3);
  EXPECT_EQ(get_f32(area.data(), 0), 1.0f);
  EXPECT_EQ(get_f32(area.data(), 4), 2.0f);
  EXPECT_EQ(get_f32(area.data(), 8), 3.0f);
}

}  // namespace
}  // namespace qex
