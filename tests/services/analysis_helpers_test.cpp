// The analysis helpers that compute or fill: packed sizes, the pair distance,
// the work markers, short plot series, case names and the fixed-layout number
// output.
#include "services/analysis_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/bytes.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/file_units.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/work_markers.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/raw_data_in_use.h"

namespace qex {
namespace {

using test::padded;

constexpr uint16_t KEY_ENTER = 0x1C0D;

TEST(PackedArrays, SizesIndicesAndFillers) {
  struct Size {
    int n;
    int32_t with_diagonal;
    int32_t pairs;
  };
  // 300 objects: 45150 cells, more than a 16-bit count holds.
  for (const Size& c : {Size{-1, 0, 0}, Size{0, 0, 0}, Size{1, 1, 0}, Size{4, 10, 6}, Size{180, 16290, 16110},
                        Size{300, 45150, 44850}}) {
    EXPECT_EQ(count_tri_cells_diag(c.n), c.with_diagonal) << c.n;
    EXPECT_EQ(count_tri_cells(c.n), c.pairs) << c.n;
  }
  EXPECT_EQ(get_matrix_index(1, 1, 7), 1);
  EXPECT_EQ(get_matrix_index(2, 3, 5), 8);
  EXPECT_EQ(get_matrix_index(300, 300, 300), 90000);

  std::array<uint8_t, 8> bytes{};
  bytes.fill(0xAB);
  zero_bytes(bytes, 5);
  EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0xAB, 0xAB, 0xAB}));
  zero_bytes(bytes, 99);  // never past the array
  EXPECT_EQ(bytes, (std::array<uint8_t, 8>{}));

  // Only the low byte of each word is set.
  std::array<int16_t, 3> words{0x1234, -1, 0x5600};
  set_word_flags(words, 2);
  EXPECT_EQ(words, (std::array<int16_t, 3>{0x1201, static_cast<int16_t>(0xFF01), 0x5600}));
}

// Two cases of six coordinates; 99999.0 marks a coordinate without a value.
// Pairs used: (1,3) d=2, (4,4) d=0, (7,2) d=5, (0,1) d=1; 3 and 4 are left out.
constexpr std::array<float, 6> kX = {1, 4, 99999.0f, 2, 7, 0};
constexpr std::array<float, 6> kY = {3, 4, 5, 99999.0f, 2, 1};

TEST(PairDistance, EachMeasureAgainstHandValues) {
  struct Case {
    const char* label;
    float p;
    int n;
    int step;
    double expected;
  };
  const Case cases[] = {
      {"root mean square", 2.0f, 6, 1, std::sqrt(30.0 / 4.0)},      // (4+0+25+1)/4
      {"mean absolute", 1.0f, 6, 1, 8.0 / 4.0},                     // (2+0+5+1)/4
      {"power 3", 3.0f, 6, 1, 3.223652863633457},                   // cube root of (8+0+125+1)/4
      {"power 1/2", 0.5f, 6, 1, 1.351569900005158},                 // ((sqrt2+0+sqrt5+1)/4)^2
      {"differing pairs", 0.0f, 6, 1, 3.0},                         // d = 2, 5, 1
      {"share beyond 1.5", -1.5f, 6, 1, 2.0 / 4.0},                 // d = 2, 5
      {"share beyond 2 (not at 2)", -2.0f, 6, 1, 1.0 / 4.0},        // d = 5 only
      {"every second element", 2.0f, 6, 2, std::sqrt(29.0 / 2.0)},  // elements 1, 3 (left out), 5
      {"up to n only", 1.0f, 4, 2, 2.0},                            // elements 1 and 3
      {"step below 1 taken as 1", 1.0f, 6, 0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const float d = compute_pair_distance(c.p, kX, kY, c.n, c.step);
    EXPECT_NEAR(d, c.expected, 1e-6 * std::max(1.0, c.expected));
  }

  // One pair differing by 3 among 4 valid pairs: sqrt(9/4).
  const std::array<float, 5> x = {1, 2, 3, 4, 99999.0f};
  const std::array<float, 5> y = {1, 5, 3, 4, 8};
  EXPECT_FLOAT_EQ(compute_pair_distance(2.0f, x, y, 5, 1), 1.5f);
  // Every pair left out, and no elements at all: 0 for every measure.
  const std::array<float, 3> gone = {99999.0f, 99999.0f, 99999.0f};
  for (float p : {2.0f, 0.0f, -1.0f}) {
    EXPECT_EQ(compute_pair_distance(p, gone, kY, 3, 1), 0.0f) << p;
    EXPECT_EQ(compute_pair_distance(p, kX, kY, 0, 1), 0.0f) << p;
  }
}

TEST(MissingMarkers, BothWorkMarkersBecomeTheMissingPattern) {
  // A 3 x 2 matrix stored by columns with leading dimension 4: element 4 of
  // each column lies outside the matrix and keeps its marker.
  const float near = std::nextafter(CORRELATION_MISSING, 0.0f);
  std::vector<float> m = {
      CORRELATION_MISSING, 1.5f, near, VALUE_NOT_SHOWN, 0.0f, VALUE_NOT_SHOWN, -8.88E-35f,
      CORRELATION_MISSING};
  replace_missing_markers(m, 4, 3, 2);
  const std::vector<uint32_t> expected = {0xFFFFFFFFu,
                                          std::bit_cast<uint32_t>(1.5f),
                                          std::bit_cast<uint32_t>(near),
                                          std::bit_cast<uint32_t>(VALUE_NOT_SHOWN),
                                          0x00000000u,
                                          0xFFFFFFFFu,
                                          std::bit_cast<uint32_t>(-8.88E-35f),
                                          std::bit_cast<uint32_t>(CORRELATION_MISSING)};
  for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(std::bit_cast<uint32_t>(m[i]), expected[i]) << i;

  // The 32-bit patterns of the two markers, as computation code stores them.
  EXPECT_EQ(std::bit_cast<uint32_t>(CORRELATION_MISSING), 0x853CDB52u);
  EXPECT_EQ(std::bit_cast<uint32_t>(VALUE_NOT_SHOWN), 0x855476BCu);
  // The 64-bit copy is the widened float, not the double nearest -8.88E-36.
  EXPECT_EQ(std::bit_cast<uint64_t>(CORRELATION_MISSING_WIDE), 0xB8A79B6A40000000ull);
  EXPECT_NE(CORRELATION_MISSING_WIDE, -8.88E-36);
}

// A point block: next pointer, count, capacity, then (x, y) pairs.
std::vector<uint8_t> point_block(int count, int stored) {
  std::vector<uint8_t> b(PLOT_BLOCK_HEAD_BYTES + static_cast<size_t>(stored) * PLOT_POINT_BYTES);
  set_u32(b.data(), 0, 0x12345678u);
  set_i16(b.data(), 4, static_cast<int16_t>(count));
  set_i16(b.data(), 6, static_cast<int16_t>(stored));
  for (int k = 0; k < stored; ++k) {
    set_f32(b.data(), 8 + 8 * static_cast<size_t>(k), static_cast<float>(k + 1));
    set_f32(b.data(), 12 + 8 * static_cast<size_t>(k), 0.5f * static_cast<float>(k + 1));
  }
  return b;
}

TEST(PlotSeries, ShortSeriesArePaddedToTenPoints) {
  std::vector<uint8_t> series = point_block(3, 3);
  const std::vector<uint8_t> before = series;
  std::array<uint8_t, PLOT_BLOCK_BYTES> buffer{};
  const std::span<uint8_t> out = pad_plot_series(series, buffer);
  ASSERT_EQ(out.data(), buffer.data());
  ASSERT_EQ(out.size(), PLOT_BLOCK_BYTES);
  EXPECT_EQ(get_u32(buffer.data(), 0), 0x12345678u);
  EXPECT_EQ(get_i16(buffer.data(), 4), 10);
  EXPECT_EQ(get_i16(buffer.data(), 6), 10);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(get_f32(buffer.data(), 8 + 8 * k), static_cast<float>(k + 1));
    EXPECT_EQ(get_f32(buffer.data(), 12 + 8 * k), 0.5f * static_cast<float>(k + 1));
  }
  // Points 4 to 10: x and y all bits set.
  for (size_t k = 3; k < 10; ++k) {
    EXPECT_EQ(get_u32(buffer.data(), 8 + 8 * k), 0xFFFFFFFFu) << k;
    EXPECT_EQ(get_u32(buffer.data(), 12 + 8 * k), 0xFFFFFFFFu) << k;
  }
  // The caller's block still says what it holds, so padding it again gives the same.
  EXPECT_EQ(series, before);
  std::array<uint8_t, PLOT_BLOCK_BYTES> again{};
  pad_plot_series(series, again);
  EXPECT_EQ(again, buffer);

  // A block that claims more points than it holds gives only the points it has.
  std::vector<uint8_t> claims = point_block(2, 1);
  pad_plot_series(claims, again);
  EXPECT_EQ(get_f32(again.data(), 8), 1.0f);
  EXPECT_EQ(get_u32(again.data(), 16), 0xFFFFFFFFu);
}

TEST(PlotSeries, TenPointsOrMoreAreUsedAsTheyAre) {
  for (int n : {10, 14}) {
    std::vector<uint8_t> series = point_block(n, n);
    std::array<uint8_t, PLOT_BLOCK_BYTES> buffer{};
    const std::span<uint8_t> out = pad_plot_series(series, buffer);
    EXPECT_EQ(out.data(), series.data()) << n;
    EXPECT_EQ(out.size(), series.size()) << n;
    EXPECT_EQ(buffer, (std::array<uint8_t, PLOT_BLOCK_BYTES>{})) << n;
  }
}

class PrintFieldsTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    LineBuffer.blank();
  }
  static std::string line(int first, int n) { return std::string(LineBuffer.text(first, n)); }
};

TEST_F(PrintFieldsTest, AutomaticDecimalsKeepEightSignificantDigits) {
  struct Case {
    float value;
    int decimals;
  };
  const Case cases[] = {
      {0.5f, 7},     {0.05f, 8},  {0.005f, 9}, {123.456f, 5}, {0.0f, 7},    {1000.0f, 4},
      {99999.0f, 3}, {1.0E9f, 0}, {-1.5f, 6},  {-0.05f, 6},   {-100.0f, 4}, {-123.456f, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(auto_decimals(c.value), c.decimals) << c.value;
  // The missing-data pattern is written as its fill, whatever the decimals.
  EXPECT_EQ(auto_decimals(std::bit_cast<float>(MISSING_SINGLE_BITS)), 7);
}

TEST_F(PrintFieldsTest, AutomaticDecimalsInThePrintLine) {
  struct Case {
    float value;
    int width;
    int column;
    const char* text;
  };
  const Case cases[] = {
      {123.456f, 10, 5, " 123.45600"},  // 5 decimals: 8 significant digits
      {0.5f, 8, 20, ".5000000"},       {0.05f, 10, 30, " .05000000"},
      {-12.25f, 10, 45, " -12.25000"}, {0.0f, 8, 60, "0.000000"},  // 7 decimals asked, 6 fit beside the 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int16_t column = static_cast<int16_t>(c.column);
    LineBuffer.put(c.column + c.width, "|");
    EXPECT_EQ(put_print_real_auto(c.value, c.width, column, FMT_LINE), c.width);
    EXPECT_EQ(line(c.column, c.width + 1), std::string(c.text) + "|");
    EXPECT_EQ(column, c.column + c.width);
  }
  EXPECT_EQ(line(1, 4), "    ");
}

TEST_F(PrintFieldsTest, RealsIntegersAndTheirColumns) {
  int16_t length = 0, column = 10;
  EXPECT_EQ(put_print_real(3.14159f, 8, 2, length, column, FMT_LINE), 8);
  EXPECT_EQ(line(10, 8), "    3.14");
  EXPECT_EQ(column, 18);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(FieldFormat.width, 8);
  EXPECT_EQ(FieldFormat.decimals, 2);
  // A single-precision missing code is widened with its code: code 2 fills with dots.
  column = 30;
  put_print_real(std::bit_cast<float>(0xFFFFFFFEu), 6, 2, length, column, FMT_LINE);
  EXPECT_EQ(line(30, 6), "......");

  EXPECT_EQ(put_print_int(40, 4, 17), 4);
  EXPECT_EQ(put_print_int(44, 6, -305), 6);
  EXPECT_EQ(line(40, 10), "  17  -305");

  length = 0;
  column = 60;
  EXPECT_EQ(put_print_double_fmt(2.0 / 3.0, 9, 6, length, column, FMT_LINE), 9);
  EXPECT_EQ(line(60, 9), "  .666667");  // no 0 before the point
  EXPECT_EQ(column, 69);
}

// The not-computed marker as a 64-bit value is the widened 32-bit marker; it is
// printed as the missing value, while the double nearest -8.88E-36 is a number.
TEST_F(PrintFieldsTest, DoublesInTwelveColumnsAndTheNotComputedMarker) {
  EXPECT_EQ(put_print_double(0.25, 1), 12);
  EXPECT_EQ(put_print_double(static_cast<double>(CORRELATION_MISSING), 13), 12);
  EXPECT_EQ(put_print_double(-8.88E-36, 25), 12);
  EXPECT_EQ(line(1, 36), "  .250000000     --      -.000000000");

  // Below column 1 the value goes to the screen at the current position.
  LineBuffer.blank();
  set_text_pos(3, 10);
  set_attr_bright();
  EXPECT_EQ(put_print_double(1.5, 0), 12);
  EXPECT_EQ(text_at(3, 10, 12), " 1.500000000");
  EXPECT_EQ(attr_at(3, 10), 0x79);
  EXPECT_EQ(line(1, 20), std::string(20, ' '));
}

TEST_F(PrintFieldsTest, UnweightedCountInTheLineAndOnTheScreen) {
  int16_t column = 34;
  LineBuffer.put(60, "xxxxxx");
  put_unweighted_count(1234.0, column);
  EXPECT_EQ(line(34, 31), "      (before weighting: 1234)x");
  EXPECT_EQ(column, 63);

  write_text_at(5, 1, 45, std::string(45, '#'));
  set_attr_normal();
  set_text_pos(5, 3);
  show_unweighted_count(56.0);
  EXPECT_EQ(text_at(5, 1, 32), "##      (before weighting: 56)##");
  EXPECT_EQ(attr_at(5, 27), 0x70);
  EXPECT_EQ(attr_at(5, 28), 0x79);
  EXPECT_EQ(attr_at(5, 29), 0x79);
  EXPECT_EQ(attr_at(5, 30), 0x70);
}

class CaseNameTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
  }

  // Opens the file as the raw data in use, rewound to its first case.
  void use_file(const std::string& bytes) {
    write_file("names.qex", bytes);
    ASSERT_EQ(test::open_raw_data_in_use("names.qex", records_), 0);
  }

  static std::string name_of(int32_t n) {
    FixedText<MAX_CASE_NAME_LENGTH> name("stale text here");
    read_case_name(n, name);
    return name.str();
  }

  test::HeaderRecordStore records_;
};

// Case records of 6 + 16 bytes from 512: "North " at 512, "South " at 534.
TEST_F(CaseNameTest, EachCaseNameIsReadWhereItsCaseLies) {
  use_file(test::raw_labelled_double());
  ASSERT_EQ(DataFileLayout.case_name_length, 6);
  EXPECT_EQ(name_of(2), padded("South", 20));
  EXPECT_EQ(name_of(1), padded("North", 20));
  EXPECT_EQ(name_of(2), padded("South", 20));
  // Outside the file's cases the name is blank.
  for (int32_t n : {0, -1, 3}) EXPECT_EQ(name_of(n), std::string(20, ' ')) << n;

  // The names come from the case's own place: the cases are still read one
  // after the other from where the data unit stood.
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 512);
  CaseVector v;
  ASSERT_EQ(read_next_case(1, v), CASE_USE);
  EXPECT_EQ(get_variable_value(v, 2), 2.0);
  EXPECT_EQ(name_of(1), padded("North", 20));
  ASSERT_EQ(read_next_case(2, v), CASE_USE);
  EXPECT_EQ(get_variable_value(v, 2), 1.0);
}

TEST_F(CaseNameTest, WithoutCaseNamesTheNameIsBlank) {
  use_file(test::raw_two_variables());
  ASSERT_EQ(DataFileLayout.case_name_length, 0);
  EXPECT_EQ(name_of(1), std::string(20, ' '));
  EXPECT_EQ(backend().beeps, 0);
}

TEST_F(CaseNameTest, AShortReadIsReportedAndRewindsTheDataUnit) {
  // The header counts 2 cases; the file ends inside the second name.
  std::string bytes = test::raw_labelled_double();
  bytes.resize(512 + 22 + 3);
  use_file(bytes);
  FileUnits.position(UNIT_DATA) = 534;
  std::string shown;
  backend().on_key_wait = [&](const Console& c) { shown = screen_row_text(c, 25); };
  script({KEY_ENTER});
  EXPECT_EQ(name_of(2), std::string(20, ' '));
  EXPECT_NE(shown.find(" Internal read error "), std::string::npos) << shown;
  EXPECT_EQ(backend().beeps, 1);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 512);
  EXPECT_EQ(DosError.code, 0);
}

// A header that counts more cases than 32-bit positions reach: the last one is
// a failed read, never a read at a wrapped-around position.
TEST_F(CaseNameTest, ACaseBeyondAnyFilePositionIsAFailedRead) {
  std::string bytes = test::raw_labelled_double();
  test::poke32(bytes, 8, 0x7FFFFFFF);
  use_file(bytes);
  script({KEY_ENTER});
  EXPECT_EQ(name_of(0x7FFFFFFF), std::string(20, ' '));
  EXPECT_EQ(backend().beeps, 1);
  EXPECT_EQ(name_of(1), padded("North", 20));
}

}  // namespace
}  // namespace qex
