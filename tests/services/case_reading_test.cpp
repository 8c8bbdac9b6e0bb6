#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "platform/headless_console.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/raw_data_in_use.h"

namespace qex {
namespace {

using test::hex;
using test::padded;

constexpr uint16_t KEY_Y = 0x1559;
constexpr uint16_t KEY_N = 0x314E;
constexpr uint16_t KEY_ENTER = 0x1C0D;

// A raw-data file of the variables X and W without labels, assembled from the
// byte tables of the format; `data` is the case records in hex.
std::string raw_file(int value_size, int name_length, int cases, std::string_view data) {
  const int v = 2;
  std::string f = hex("51 45 58 20  6C D9 FF FF");  // "QEX ", raw data
  f += test::le32(cases) + test::le32(v) + test::le32(value_size) + test::le32(5);
  f += test::le16(20) + test::le16(80) + test::le16(8 * v) + test::le16(2 * v) +
       test::le16(static_cast<int16_t>(value_size * v));
  f += test::le32(0) + test::le32(0) + test::le32(0) + test::le32(name_length) + test::le32(0);
  f += padded("Weights", 80);
  f += padded("X", 8) + padded("W", 8);
  f += hex("06 03 06 03");
  f += std::string(static_cast<size_t>(value_size * v), '\0');  // missing-data codes 0
  f = test::zeros_to(f, 512);
  return f + hex(data);
}

// One case of the weight files: X (the case number), the weight W as it lies
// in the file, what the reader must answer, and the weight it must leave.
struct WeightCase {
  const char* label;
  const char* x;
  const char* w;
  int result;
  double weight;  // when used
};

const WeightCase kSingleWeights[] = {
    {"1.0", "00 00 80 3F", "00 00 80 3F", CASE_USE, 1.0},
    {"0.0", "00 00 00 40", "00 00 00 00", CASE_SKIP, 0},
    {"-1.0", "00 00 40 40", "00 00 80 BF", CASE_SKIP, 0},
    {"marker", "00 00 80 40", "FF FF FF FF", CASE_SKIP, 0},
    {"missing code 2", "00 00 A0 40", "FE FF FF FF", CASE_SKIP, 0},
    {"-0.0", "00 00 C0 40", "00 00 00 80", CASE_SKIP, 0},
    {"0.25", "00 00 E0 40", "00 00 80 3E", CASE_USE, 0.25},
    {"2.5", "00 00 00 41", "00 00 20 40", CASE_USE, 2.5},
};

const WeightCase kDoubleWeights[] = {
    {"1.0", "00 00 00 00 00 00 F0 3F", "00 00 00 00 00 00 F0 3F", CASE_USE, 1.0},
    {"0.0", "00 00 00 00 00 00 00 40", "00 00 00 00 00 00 00 00", CASE_SKIP, 0},
    {"-1.0", "00 00 00 00 00 00 08 40", "00 00 00 00 00 00 F0 BF", CASE_SKIP, 0},
    {"marker", "00 00 00 00 00 00 10 40", "FF FF FF FF FF FF FF FF", CASE_SKIP, 0},
    {"missing code 2", "00 00 00 00 00 00 14 40", "FE FF FF FF FF FF FF FF", CASE_SKIP, 0},
    {"-0.0", "00 00 00 00 00 00 18 40", "00 00 00 00 00 00 00 80", CASE_SKIP, 0},
    {"0.25", "00 00 00 00 00 00 1C 40", "00 00 00 00 00 00 D0 3F", CASE_USE, 0.25},
    {"2.5", "00 00 00 00 00 00 20 40", "00 00 00 00 00 00 04 40", CASE_USE, 2.5},
    // 1E-50 is above 0 in double precision but 0 in single, where the test is made.
    {"1E-50", "00 00 00 00 00 00 22 40", "1F B8 D4 4A 7A EE 8D 35", CASE_SKIP, 0},
};

template <size_t N>
std::string case_records(const WeightCase (&cases)[N]) {
  std::string data;
  for (const WeightCase& c : cases) data += std::string(c.x) + " " + c.w + " ";
  return data;
}

class CaseReadingTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
  }

  // Opens the file as the raw data in use, rewound to its first case.
  void use_file(const std::string& bytes) {
    write_file("cases.qex", bytes);
    ASSERT_EQ(test::open_raw_data_in_use("cases.qex", records_), 0);
  }

  void weight_on(int16_t variable) {
    WeightSpec.on = 1;
    WeightSpec.variable = variable;
  }

  test::HeaderRecordStore records_;
  CaseVector vector_;
};

TEST_F(CaseReadingTest, WeightsDecideWhichCasesAreUsed) {
  struct Precision {
    int value_size;
    std::span<const WeightCase> cases;
    std::string data;
  };
  const Precision precisions[] = {
      {4, kSingleWeights, case_records(kSingleWeights)},
      {8, kDoubleWeights, case_records(kDoubleWeights)},
  };
  for (const Precision& p : precisions) {
    SCOPED_TRACE(p.value_size);
    use_file(raw_file(p.value_size, 0, static_cast<int>(p.cases.size()), p.data));
    weight_on(2);
    int32_t k = 0;
    for (const WeightCase& c : p.cases) {
      SCOPED_TRACE(c.label);
      ++k;
      DosError.code = 7;
      EXPECT_EQ(read_next_case(k, vector_), c.result);
      // Every case is read, used or not, and the unit moves on by one record.
      EXPECT_EQ(FileUnits.position(UNIT_DATA), 512 + k * 2 * p.value_size);
      EXPECT_EQ(get_variable_value(vector_, 1), static_cast<double>(k));
      if (c.result == CASE_SKIP) {
        EXPECT_EQ(DosError.code, 0);
      }
      if (c.result == CASE_USE) {
        EXPECT_EQ(WeightSpec.weight_double, c.weight);
        EXPECT_EQ(WeightSpec.weight_single, static_cast<float>(c.weight));
      }
    }
    close_unit(UNIT_DATA);
  }
}

TEST_F(CaseReadingTest, SingleWeightsWidenKeepingTheirMissingCode) {
  use_file(raw_file(4, 0, 8, case_records(kSingleWeights)));
  weight_on(2);
  for (int32_t k = 1; k <= 5; ++k) read_next_case(k, vector_);
  // Case 5 holds missing code 2: its double weight is the 64-bit pattern of code 2.
  EXPECT_EQ(std::bit_cast<uint64_t>(WeightSpec.weight_double), 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(std::bit_cast<uint32_t>(WeightSpec.weight_single), 0xFFFFFFFEu);
}

TEST_F(CaseReadingTest, WithoutWeightingEveryCaseIsUsed) {
  use_file(raw_file(4, 0, 8, case_records(kSingleWeights)));
  // A weight left behind by an earlier run does not count while weighting is off.
  WeightSpec.weight_single = 0.0f;
  for (int32_t k = 1; k <= 8; ++k) EXPECT_EQ(read_next_case(k, vector_), CASE_USE) << k;
}

TEST_F(CaseReadingTest, ElementOffsetsInBothPrecisions) {
  struct Offsets {
    int16_t value_size;
    int element_of_v3;
    int v3_offset;  // byte position from 1
    int case_number_element;
  };
  // Single precision: variable 3 is element 5, bytes 17-20; double: element 4, bytes 25-32.
  for (const Offsets& o : {Offsets{4, 5, 17, 2}, Offsets{8, 4, 25, 1}}) {
    SCOPED_TRACE(o.value_size);
    DataFileLayout.value_size = o.value_size;
    EXPECT_EQ(get_value_offset(1), 1);
    EXPECT_EQ(get_value_offset(2), 1 + o.value_size);
    EXPECT_EQ(get_variable_element(3), o.element_of_v3);
    EXPECT_EQ(get_value_offset(get_variable_element(3)), o.v3_offset);
    EXPECT_EQ(get_value_offset(get_variable_element(1)), 9);
    EXPECT_EQ(get_case_number_element(), o.case_number_element);
    EXPECT_EQ(get_variable_element(0), o.case_number_element);

    // Variable 3 holds 0.5 where the layout puts it.
    CaseVector v;
    const std::string half = o.value_size == 4 ? hex("00 00 00 3F") : hex("00 00 00 00 00 00 E0 3F");
    std::memcpy(v.bytes.data() + o.v3_offset - 1, half.data(), half.size());
    EXPECT_EQ(get_variable_value(v, 3), 0.5);
    std::array<uint8_t, 8> out{};
    fetch_case_value(out, v, o.element_of_v3);
    EXPECT_EQ(std::string(out.begin(), out.begin() + o.value_size), half);

    // Copied to variable 1 of another vector, stored back as variable 2 of the first.
    CaseVector w;
    copy_case_value(v, get_variable_element(3), w, get_variable_element(1));
    EXPECT_EQ(get_variable_value(w, 1), 0.5);
    store_variable_value(out, v, 2);
    EXPECT_EQ(get_variable_value(v, 2), 0.5);

    // An element past the end of the vector is neither read nor written.
    const int past = CASE_VECTOR_BYTES / o.value_size + 1;
    const CaseVector before = v;
    store_case_value(out, v, past);
    EXPECT_EQ(v.bytes, before.bytes);
    std::array<uint8_t, 8> untouched{1, 2, 3, 4, 5, 6, 7, 8};
    fetch_case_value(untouched, v, past);
    EXPECT_EQ(untouched, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  }
}

TEST_F(CaseReadingTest, SingleValuesWidenWithTheirCodes) {
  DataFileLayout.value_size = 4;
  CaseVector v;
  set_u32(v.bytes.data(), 8, 0xFFFFFFFFu);   // variable 1: the marker
  set_u32(v.bytes.data(), 12, 0xFFFFFFFDu);  // variable 2: code 3
  EXPECT_EQ(std::bit_cast<uint64_t>(get_variable_value(v, 1)), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(std::bit_cast<uint64_t>(get_variable_value(v, 2)), 0xFFFFFFFFFFFFFFFDull);
}

TEST_F(CaseReadingTest, MissingDataValueHoldsBothMarkers) {
  EXPECT_EQ(std::string(MissingDataValue.bytes.begin(), MissingDataValue.bytes.end()),
            hex("FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00"));
  const auto single = MissingDataValue.marker(4);
  const auto dbl = MissingDataValue.marker(8);
  EXPECT_EQ(single.data(), MissingDataValue.bytes.data() + 4);
  EXPECT_EQ(single.size(), 4u);
  EXPECT_EQ(dbl.data(), MissingDataValue.bytes.data());
  EXPECT_EQ(dbl.size(), 8u);
  EXPECT_EQ(std::bit_cast<uint32_t>(MissingDataValue.single_value()), MISSING_SINGLE_BITS);
  EXPECT_EQ(std::bit_cast<uint64_t>(MissingDataValue.double_value()), MISSING_DOUBLE_BITS);
}

TEST_F(CaseReadingTest, CaseNamesGoToThePrintLineAndTheValuesFollowThem) {
  // Names of 6 characters before two double values: records of 22 bytes from 512.
  use_file(test::raw_labelled_double());
  LineBuffer.blank();
  FieldFormat.column = 3;
  ASSERT_EQ(read_next_case(1, vector_), CASE_USE);
  EXPECT_EQ(LineBuffer.text(3, 6), "North ");
  EXPECT_EQ(LineBuffer.col(2), ' ');
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 534);
  EXPECT_EQ(get_variable_value(vector_, 1), 1.0);
  EXPECT_EQ(get_variable_value(vector_, 2), 2.0);

  FieldFormat.column = 10;
  ASSERT_EQ(read_next_case(2, vector_), CASE_USE);
  EXPECT_EQ(LineBuffer.text(10, 6), "South ");
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 556);
  EXPECT_EQ(std::bit_cast<uint64_t>(get_variable_value(vector_, 1)), MISSING_DOUBLE_BITS);
  EXPECT_EQ(get_variable_value(vector_, 2), 1.0);
}

TEST_F(CaseReadingTest, CaseNumberSlotWhileASelectionIsInForce) {
  struct Slot {
    int value_size;
    std::string data;
    std::string slot_after;  // the 8 bytes of the slot after case 2 is read
  };
  const Slot slots[] = {
      {4, case_records(kSingleWeights), hex("EE EE EE EE  00 00 00 40")},
      {8, case_records(kDoubleWeights), hex("00 00 00 00 00 00 00 40")},
  };
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.value_size);
    use_file(raw_file(s.value_size, 0, 8, s.data));
    vector_.bytes.fill(0xEE);
    Session.selection_active = 0;
    ASSERT_EQ(read_next_case(1, vector_), CASE_USE);
    // Without a condition the slot keeps whatever it held.
    EXPECT_EQ(std::string(vector_.bytes.begin(), vector_.bytes.begin() + 8), std::string(8, '\xEE'));

    Session.selection_active = 1;
    ASSERT_EQ(read_next_case(2, vector_), CASE_USE);
    EXPECT_EQ(std::string(vector_.bytes.begin(), vector_.bytes.begin() + 8), s.slot_after);
    // The case number is V0: the element right before variable 1.
    EXPECT_EQ(get_case_element(vector_, get_case_number_element()), 2.0);
    EXPECT_EQ(get_case_element(vector_, get_variable_element(1) - 1), 2.0);
    EXPECT_EQ(get_variable_value(vector_, 1), 2.0);
    // Seen from the case number, as the condition sees the case: V0, then V1 and V2.
    const std::span<const uint8_t> seen = view_from_case_number(vector_);
    EXPECT_EQ(get_case_element(seen, 1), 2.0);
    EXPECT_EQ(get_case_element(seen, 2), 2.0);
    EXPECT_EQ(get_case_element(seen, 3), 0.0);  // the weight of case 2
    close_unit(UNIT_DATA);
  }
}

TEST_F(CaseReadingTest, ReadingPastTheLastCaseIsAReadError) {
  use_file(raw_file(4, 0, 8, case_records(kSingleWeights)));
  for (int32_t k = 1; k <= 8; ++k) ASSERT_EQ(read_next_case(k, vector_), CASE_USE);
  const int32_t end = FileUnits.position(UNIT_DATA);
  try {
    read_next_case(9, vector_);
    ADD_FAILURE() << "no message";
  } catch (const ScriptExhausted&) {
    EXPECT_EQ(text_at(25, 1, 21), " Internal read error ");
  }
  EXPECT_EQ(backend().beeps, 1);

  FileUnits.position(UNIT_DATA) = end;
  Session.input_file_state = 3;
  script({KEY_ENTER});
  EXPECT_EQ(read_next_case(9, vector_), CASE_FAILED);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), end);
  EXPECT_EQ(DosError.code, 0);
  // The data file is examined again before its next use.
  EXPECT_EQ(Session.input_file_state, 1);
}

TEST_F(CaseReadingTest, CasesBeyondTheFirstBlockOfTheFileKeepTheirValues) {
  // More cases than one read of the file brings in: X is the case number.
  const int32_t cases = 5000;
  std::string data;
  for (int32_t k = 1; k <= cases; ++k) {
    const auto bits = std::bit_cast<uint32_t>(static_cast<float>(k));
    for (int b = 0; b < 4; ++b) data += static_cast<char>((bits >> (8 * b)) & 0xFF);
    data += std::string(3, '\0') + '\x3F';  // W = 0.5
  }
  use_file(raw_file(4, 0, cases, "") + data);
  for (int32_t k = 1; k <= cases; ++k) {
    ASSERT_EQ(read_next_case(k, vector_), CASE_USE) << k;
    ASSERT_EQ(get_variable_value(vector_.bytes, 1), k) << k;
  }
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 512 + 8 * cases);
}

TEST_F(CaseReadingTest, ANewPassSeesTheFileAsItIsNow) {
  use_file(raw_file(4, 0, 8, case_records(kSingleWeights)));
  ASSERT_EQ(read_next_case(1, vector_), CASE_USE);
  ASSERT_EQ(read_next_case(2, vector_), CASE_USE);
  {
    // Case 1's X becomes 9 in the open file.
    std::fstream f(path("cases.qex"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(512);
    f.write("\x00\x00\x10\x41", 4);
  }
  rewind_data_unit();
  ASSERT_EQ(read_next_case(1, vector_), CASE_USE);
  EXPECT_EQ(get_variable_value(vector_.bytes, 1), 9.0);
  ASSERT_EQ(read_next_case(2, vector_), CASE_USE);
  EXPECT_EQ(get_variable_value(vector_.bytes, 1), 2.0);
}

TEST_F(CaseReadingTest, ACaseNameCutShortIsAReadError) {
  // One case whose name is cut off by the end of the file.
  use_file(raw_file(4, 6, 1, "41 42 43"));
  script({KEY_ENTER});
  EXPECT_EQ(read_next_case(1, vector_), CASE_FAILED);
  EXPECT_EQ(Session.input_file_state, 1);
}

TEST_F(CaseReadingTest, TheBreakPollInterruptsBeforeTheCaseIsRead) {
  use_file(raw_file(4, 0, 8, case_records(kSingleWeights)));
  vector_.bytes.fill(0xEE);
  type_ahead({KEY_CTRL_BREAK});
  script({KEY_Y});
  EXPECT_EQ(read_next_case(1, vector_), CASE_FAILED);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 512);
  EXPECT_EQ(vector_.bytes[8], 0xEE);
  // An interruption is no read error: the file stays in use.
  EXPECT_EQ(Session.input_file_state, 3);

  // Answered No, the case is read after all.
  type_ahead({KEY_CTRL_C});
  script({KEY_N});
  EXPECT_EQ(read_next_case(1, vector_), CASE_USE);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 520);
  EXPECT_EQ(get_variable_value(vector_, 1), 1.0);
}

}  // namespace
}  // namespace qex
