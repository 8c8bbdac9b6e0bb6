// Long names and value labels read from files made by qex_mkdata, some of them
// altered byte by byte where the tool would refuse to write them.
#include "services/value_labels.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/services/labelled_files.h"

namespace qex {
namespace {

using test::padded;

// A 1 "one" (long "First"), 2 "two"; B uses the labels of A; C has none;
// D 5 "five" (long "Fifth").  Value-label blocks: A at 0, D at 28; long-label
// blocks: A at 0, D at 10.
const std::string kData = "A,B,C,D\n1,2,3,5\n2,1,3,5\n";
const std::string kLabels = "A,1,one,First\nA,2,two\nB,=A\nD,5,five,Fifth\n";

class ValueLabels : public test::LabelledFileTest {
 protected:
  void open_labelled(int32_t buffer_size = 1000) {
    make_raw("lab", kData, kLabels);
    open_raw("lab.qex");
    buffer_ = far_buffer(1000);
    ASSERT_EQ(open_labels(handle(), 4, counts_, offsets_, buffer_, buffer_size), 0);
  }

  struct Entry {
    float code = 0;
    std::string label;
    int16_t length = 0;
    int16_t long_offset = 0;
  };
  static Entry entry(int i) {
    Entry e;
    FixedText<8> label;
    EXPECT_EQ(get_label_entry(i, e.code, label, e.length, e.long_offset), 0);
    e.label = label.str();
    return e;
  }

  uint32_t buffer_ = 0;
  std::array<int16_t, 4> counts_{};
  std::array<int32_t, 4> offsets_{};
};

TEST_F(ValueLabels, LongNamesAreFoundByVariableAndCutAtFortyCharacters) {
  const std::string forty(40, 'L');
  make_raw("names", "A=Region of residence,B,C=" + forty + "\n1,2,3\n", "");
  open_raw("names.qex");
  int16_t length = 0;
  FixedText<40> text;
  EXPECT_EQ(find_long_name(handle(), 1, length, text), 0);
  EXPECT_EQ(text.view(), padded("Region of residence", 40));
  EXPECT_EQ(length, 19);
  // B has no record: the search runs to the end of the area, whose last record
  // ends exactly there.
  EXPECT_EQ(find_long_name(handle(), 2, length, text), 1);
  EXPECT_EQ(text.view(), std::string(40, ' '));
  EXPECT_EQ(length, 1);
  EXPECT_EQ(find_long_name(handle(), 3, length, text), 0);
  EXPECT_EQ(text.view(), forty);
  EXPECT_EQ(length, 40);

  // A length byte above 40 gives the 40 characters, never more.
  std::string bytes = read_file("names.qex");
  bytes[static_cast<size_t>(DataFileLayout.long_name_start + 3 + 19 + 2)] = 60;
  write_file("names.qex", bytes);
  EXPECT_EQ(find_long_name(handle(), 3, length, text), 0);
  EXPECT_EQ(length, 40);
  EXPECT_EQ(text.view(), forty);
}

TEST_F(ValueLabels, BlocksOfOwnAndSharedLabels) {
  open_labelled();
  EXPECT_EQ(counts_, (std::array<int16_t, 4>{2, -1, 0, 1}));
  EXPECT_EQ(offsets_, (std::array<int32_t, 4>{0, 0, 28, 28}));

  int16_t v = 1;
  ASSERT_EQ(find_label_block(v, counts_, offsets_), 0);
  EXPECT_EQ(LabelAccess.current_count, 2);
  Entry e = entry(1);
  EXPECT_EQ(e.code, 1.0f);
  EXPECT_EQ(e.label, "one     ");
  EXPECT_EQ(e.length, 3);
  EXPECT_EQ(e.long_offset, 0);
  e = entry(2);
  EXPECT_EQ(e.code, 2.0f);
  EXPECT_EQ(e.long_offset, -1);

  v = 2;  // uses the labels of A
  ASSERT_EQ(find_label_block(v, counts_, offsets_), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(entry(2).label, "two     ");

  v = 3;
  EXPECT_EQ(find_label_block(v, counts_, offsets_), 1);

  v = 4;
  ASSERT_EQ(find_label_block(v, counts_, offsets_), 0);
  EXPECT_EQ(entry(1).code, 5.0f);
  EXPECT_EQ(entry(1).label, "five    ");

  int16_t length = 0;
  FixedText<40> text;
  int32_t a_entry = -1, d_entry = -1;
  ASSERT_EQ(read_long_label_entry(handle(), 1, 4, a_entry), 0);
  ASSERT_EQ(read_long_label_entry(handle(), 4, 4, d_entry), 0);
  EXPECT_EQ(a_entry, 0);
  EXPECT_EQ(d_entry, 10);
  EXPECT_EQ(find_long_label(handle(), a_entry, 0, length, text), 0);
  EXPECT_EQ(text.view(), padded("First", 40));
  EXPECT_EQ(length, 5);
  EXPECT_EQ(find_long_label(handle(), d_entry, 0, length, text), 0);
  EXPECT_EQ(text.view(), padded("Fifth", 40));
  EXPECT_EQ(find_long_label(handle(), a_entry, -1, length, text), 1);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(text.view(), std::string(40, ' '));
}

TEST_F(ValueLabels, ASmallBufferReloadsAndABlockLargerThanItIsNoMemory) {
  open_labelled(28);  // A's block fits, A and D together do not
  EXPECT_EQ(LabelAccess.first_cached, 1);
  EXPECT_EQ(LabelAccess.cached_count, 1);
  int16_t v = 4;
  ASSERT_EQ(find_label_block(v, counts_, offsets_), 0);
  EXPECT_EQ(LabelAccess.first_cached, 4);
  EXPECT_EQ(entry(1).code, 5.0f);
  v = 1;
  ASSERT_EQ(find_label_block(v, counts_, offsets_), 0);
  EXPECT_EQ(LabelAccess.first_cached, 1);
  EXPECT_EQ(entry(2).code, 2.0f);

  // 20 bytes hold D's block (14) but not A's (28): A is no memory, not loaded.
  ASSERT_EQ(open_labels(handle(), 4, counts_, offsets_, buffer_, 20), 0);
  v = 1;
  EXPECT_EQ(find_label_block(v, counts_, offsets_), 2);
  v = 4;
  ASSERT_EQ(find_label_block(v, counts_, offsets_), 0);
  EXPECT_EQ(entry(1).label, "five    ");
}

TEST_F(ValueLabels, CodesAndLabelsBothWays) {
  make_raw("lab", kData, kLabels);
  open_raw("lab.qex");
  struct Case {
    int16_t variable;
    uint8_t direction;
    float code;
    const char* label;
    int result;
    float code_out;
    const char* label_out;
  };
  const Case cases[] = {
      {1, 0, 2.0f, "", 0, 2.0f, "two"},      {2, 0, 1.0f, "", 0, 1.0f, "one"},  // B: the labels of A
      {1, 0, 7.0f, "", 1, 7.0f, ""},         {3, 0, 3.0f, "", 1, 3.0f, ""},
      {4, 1, 0.0f, "five", 0, 5.0f, "five"}, {4, 1, 0.0f, "FIVE", 1, 0.0f, "FIVE"},  // exact case only
      {2, 1, 0.0f, "two", 0, 2.0f, "two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variable) + " " + c.label);
    float code = c.code;
    FixedText<8> label(c.label);
    EXPECT_EQ(find_value_label(code, label, c.variable, c.direction), c.result);
    EXPECT_EQ(code, c.code_out);
    EXPECT_EQ(label.view(), padded(c.label_out, 8));
    for (uint32_t slot : FarBlockTable.slots) EXPECT_EQ(slot, 0u);
  }
}

TEST_F(ValueLabels, ABadSharedReferenceIsNoLabels) {
  make_raw("lab", kData, kLabels);
  open_raw("lab.qex");
  const std::string good = read_file("lab.qex");
  // B's count (and D's) replaced: B refers to itself, outside the file, to a
  // variable without labels, or B and D refer to each other.
  const std::array<std::array<int16_t, 2>, 6> cases = {{
      {-2, 1},
      {-5, 1},
      {-32768, 1},
      {-3, 1},
      {-4, -2},
      {0, 1},
  }};
  const uint32_t buffer = far_buffer(1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c[0]) + " " + std::to_string(c[1]));
    write_file("lab.qex", good);
    poke_label_count("lab.qex", 2, c[0]);
    poke_label_count("lab.qex", 4, c[1]);
    std::array<int16_t, 4> counts{};
    std::array<int32_t, 4> offsets{};
    ASSERT_EQ(open_labels(handle(), 4, counts, offsets, buffer, 1000), 0);
    int16_t v = 2;
    EXPECT_EQ(find_label_block(v, counts, offsets), 1);
    if (c[1] < 0) {
      v = 4;
      EXPECT_EQ(find_label_block(v, counts, offsets), 1);
    }
    float code = 1.0f;
    FixedText<8> label;
    EXPECT_EQ(find_value_label(code, label, 2, 0), 1);
    EXPECT_TRUE(label.blank());
  }
}

// Offsets from the file that put a block outside the value-label area (42
// bytes here), or a long label beyond any 32-bit position, are read as a
// failed read: message 5, never a read of other bytes or a wrapped position.
TEST_F(ValueLabels, ABlockOutsideTheLabelAreaIsAReadError) {
  make_raw("lab", kData, kLabels);
  open_raw("lab.qex");
  const std::string good = read_file("lab.qex");
  const size_t d_offset = static_cast<size_t>(DataFileLayout.label_tables_offset + 2 * 4 + 4 * 3);
  const uint32_t buffer = far_buffer(1000);
  for (int32_t wild : {30, -14, 0x7FFFFFF0, -0x7FFFFFFF - 1}) {
    SCOPED_TRACE(wild);
    std::string bytes = good;
    test::poke32(bytes, d_offset, wild);
    write_file("lab.qex", bytes);
    std::array<int16_t, 4> counts{};
    std::array<int32_t, 4> offsets{};
    ASSERT_EQ(open_labels(handle(), 4, counts, offsets, buffer, 1000), 0);
    int16_t v = 1;
    EXPECT_EQ(find_label_block(v, counts, offsets), 0);  // A's block is sound
    script({test::KEY_ENTER});
    const int beeps = backend().beeps;
    v = 4;
    EXPECT_EQ(find_label_block(v, counts, offsets), 2);
    EXPECT_EQ(backend().beeps, beeps + 1);
    script({test::KEY_ENTER});
    float code = 5.0f;
    FixedText<8> label;
    EXPECT_EQ(find_value_label(code, label, 4, CODE_TO_LABEL), 2);
  }
  // The first labelled variable's block outside the area: no labels can be opened.
  std::string bytes = good;
  test::poke32(bytes, d_offset - 12, 0x7FFFFFF0);
  write_file("lab.qex", bytes);
  script({test::KEY_ENTER});
  std::array<int16_t, 4> counts{};
  std::array<int32_t, 4> offsets{};
  EXPECT_EQ(open_labels(handle(), 4, counts, offsets, buffer, 1000), 1);

  int16_t length = 0;
  FixedText<40> text;
  EXPECT_EQ(find_long_label(handle(), 0x7FFFFFFF, 10, length, text), 1);
  EXPECT_EQ(length, 1);
}

TEST_F(ValueLabels, AFileWithoutValueLabelsAnswersEveryLookupWithNone) {
  write_file("plain.qex", test::raw_two_variables());
  open_raw("plain.qex");
  for (int16_t v : {1, 2}) {
    float code = 1.5f;
    FixedText<8> label;
    EXPECT_EQ(find_value_label(code, label, v, 0), 1);
    EXPECT_EQ(find_value_label(code, label, v, 1), 1);
  }
}

TEST_F(ValueLabels, FarReadsOfAnySize) {
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  write_file("big.bin", bytes);
  const int h = open_dos_file(path("big.bin"));
  ASSERT_GE(h, 0);
  const uint32_t at = far_buffer(70000);
  ASSERT_EQ(read_far_chunks(h, at, 5, 69990), 0);
  const std::span<uint8_t> read = set_arg_to_linear(at, 69990);
  EXPECT_EQ(std::string(read.begin(), read.end()), bytes.substr(5, 69990));
  close_dos_file(h);
}

}  // namespace
}  // namespace qex
