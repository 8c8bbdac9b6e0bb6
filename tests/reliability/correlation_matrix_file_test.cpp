// The items' correlation matrix file: written field by field with the
// standard deviations in the diagonal, read back (also as a submatrix, also
// from a 4-byte file made by the data file tool), dumped by the tool, saved
// again unchanged; a failed write and the input file as target leave every
// file as it was; damaged sizes are read errors.
#include "modules/reliability/correlation_matrix_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/session.h"
#include "modules/reliability/reliability_panel.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "platform/key_decoder.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/mkdata_tool.h"
#include "tests/support/raw_data_in_use.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_Y = 0x1579;

// Three items with their statistics: variables 7, 2 and 9 of a data file.
struct Items {
  std::vector<int16_t> variables = {7, 2, 9};
  std::string names = "ANXIETY STRESS  SLEEP   ";
  std::vector<double> means = {3.25, 1.5, 10.125};
  std::vector<double> deviations = {1.1, 0.7, 2.3};
  std::vector<double> matrix = {1.0, 0.45, 1.0, -0.3, 0.6, 1.0};  // packed, 1.0 diagonal

  CorrelationMatrixContent content(int64_t cases = 57) const {
    CorrelationMatrixContent c;
    c.variables = variables;
    c.names = std::span(reinterpret_cast<const uint8_t*>(names.data()), names.size());
    c.means = means;
    c.deviations = deviations;
    c.matrix = matrix;
    c.cases = cases;
    return c;
  }
};

class CorrelationMatrixFileTest : public test::ReliabilityTest {
 protected:
  // Opens a matrix file on the matrix unit as the panel does; its variable
  // count, and record 6 in means_.
  int16_t open_matrix(const std::string& name) {
    HeaderRecordBuffers spans;
    for (size_t i = 0; i < store_.bytes.size(); ++i) {
      store_.bytes[i].assign(8 * MAX_FILE_VARIABLES + 80, 0);
      spans[i] = store_.bytes[i];
    }
    std::string field(name);
    field.resize(41, ' ');
    int32_t cases = 0;
    int16_t variables = 0, extension_pos = 0, record_count = 0;
    EXPECT_EQ(open_data_file(0, 20, 2, RELIABILITY_MATRIX_UNIT, KIND_MATRIX, cases, variables, field,
                             extension_pos, record_count, store_.directory, spans),
              0);
    cases_ = cases;
    return variables;
  }
  int read(int16_t variables, const std::vector<int16_t>& rows) {
    const size_t m = rows.size();
    means_.assign(m, -1);
    sds_.assign(m, -1);
    matrix_.assign(m * (m + 1) / 2, -1);
    return read_correlation_matrix(RELIABILITY_MATRIX_UNIT, variables, rows, store_.bytes[5], means_, sds_,
                                   matrix_);
  }
  double r(int i, int j) const { return matrix_[static_cast<size_t>(symmetric_element_number(i, j) - 1)]; }
  void type(const std::string& text) {
    for (char c : text) script({bios_word_for_char(static_cast<uint8_t>(c))});
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  test::HeaderRecordStore store_;
  int32_t cases_ = 0;
  std::vector<double> means_, sds_, matrix_;
};

TEST_F(CorrelationMatrixFileTest, TheFileHoldsTheStandardDeviationsInItsDiagonal) {
  const Items items;
  FixedText<80> header("Anxiety items");
  ASSERT_EQ(write_correlation_matrix(RELIABILITY_MATRIX_UNIT, FixedText<40>("items.m"), header, items.content()),
            0);
  const std::string f = read_file("items.m");
  const auto* b = reinterpret_cast<const uint8_t*>(f.data());
  ASSERT_EQ(f.size(), 512u + 6u * 8u);
  EXPECT_EQ(f.substr(0, 4), "QEX ");
  EXPECT_EQ(get_i32(b, 4), KIND_MATRIX);
  EXPECT_EQ(get_i32(b, 8), 57);  // N
  EXPECT_EQ(get_i32(b, 12), 3);
  EXPECT_EQ(get_i32(b, 16), 8);
  EXPECT_EQ(get_i32(b, 20), 6);
  const int16_t lengths[] = {20, 80, 24, 6, 6, 24};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(get_i16(b, 24 + 2 * k), lengths[k]);
  const size_t info = 36;
  for (size_t k = 0; k < 18; ++k) EXPECT_EQ(b[info + k], 0) << k;
  EXPECT_EQ(get_i16(b, info + 18), MATRIX_CORRELATION);
  EXPECT_EQ(f.substr(56, 13), "Anxiety items");
  EXPECT_EQ(f.substr(136, 24), items.names);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get_i16(b, 160 + 2 * i), 0x0306) << "format " << i;
    EXPECT_EQ(get_i16(b, 166 + 2 * i), items.variables[i]);
    EXPECT_EQ(get_f64(b, 172 + 8 * i), items.means[i]);
  }
  // Row by row: s1; r21 s2; r31 r32 s3.
  const double body[] = {1.1, 0.45, 0.7, -0.3, 0.6, 2.3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(get_f64(b, 512 + 8 * k), body[k]) << k;

  // The data file tool reads the same file.
  ASSERT_EQ(test::run_mkdata("dump items.m", "dump.txt"), 0);
  std::ifstream in(path("dump.txt"));
  const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(dump.find("(matrix type)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  V1 7\n  V2 2\n  V3 9\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  row 1: 1.1\n  row 2: 0.45 0.7\n  row 3: -0.3 0.6 2.3\n"), std::string::npos) << dump;
}

TEST_F(CorrelationMatrixFileTest, ReadingBackAndSavingAgainKeepsEveryValue) {
  const Items items;
  const FixedText<80> header("Anxiety items");
  ASSERT_EQ(write_correlation_matrix(RELIABILITY_MATRIX_UNIT, FixedText<40>("a.m"), header, items.content()), 0);
  const int16_t n = open_matrix("a.m");
  ASSERT_EQ(n, 3);
  EXPECT_EQ(cases_, 57);
  ASSERT_EQ(read(n, {1, 2, 3}), 0);
  EXPECT_EQ(means_, items.means);
  EXPECT_EQ(sds_, items.deviations);
  EXPECT_EQ(matrix_, items.matrix);
  EXPECT_EQ(FileUnits.handle(RELIABILITY_MATRIX_UNIT), -1);  // closed after reading

  Items again = items;
  again.means = means_;
  again.deviations = sds_;
  again.matrix = matrix_;
  ASSERT_EQ(write_correlation_matrix(RELIABILITY_MATRIX_UNIT, FixedText<40>("b.m"), header, again.content(cases_)),
            0);
  EXPECT_EQ(read_file("b.m"), read_file("a.m"));
}

TEST_F(CorrelationMatrixFileTest, ASubmatrixComesFromTheRowsTheItemsName) {
  // A 4-byte file of five variables made by the data file tool; the items
  // take rows 5 and 2, so their element (2, 1) is the file's (5, 2).
  std::ofstream(path("five.csv")) << "A,B,C,D,E\n"
                                     "1\n"
                                     "0.1,1\n"
                                     "0.2,0.3,1\n"
                                     "0.4,0.5,0.6,1\n"
                                     "0.7,0.8,0.9,0.15,1\n"
                                     "mean,1.5,2.5,3.5,4.5,5.1\n"
                                     "sd,0.11,0.22,0.33,0.44,0.55\n";
  ASSERT_EQ(test::run_mkdata("matrix --type 1 --cases 40 five.csv five.m"), 0);
  const int16_t n = open_matrix("five.m");
  ASSERT_EQ(n, 5);
  ASSERT_EQ(read(n, {5, 2}), 0);
  // Rounded to single precision, as the file holds them.
  EXPECT_EQ(means_, (std::vector<double>{5.1f, 2.5f}));
  EXPECT_EQ(sds_, (std::vector<double>{0.55f, 0.22f}));
  EXPECT_EQ(r(1, 1), 1.0);
  EXPECT_EQ(r(2, 2), 1.0);
  EXPECT_EQ(r(2, 1), static_cast<double>(0.8f));
}

TEST_F(CorrelationMatrixFileTest, AMatrixOfOneVariableHoldsOneValue) {
  Items one;
  one.variables = {4};
  one.names = "ITEM    ";
  one.means = {2.0};
  one.deviations = {0.75};
  one.matrix = {1.0};
  ASSERT_EQ(write_correlation_matrix(RELIABILITY_MATRIX_UNIT, FixedText<40>("one.m"), FixedText<80>(""),
                                     one.content(3)),
            0);
  const std::string f = read_file("one.m");
  ASSERT_EQ(f.size(), 520u);
  EXPECT_EQ(get_f64(reinterpret_cast<const uint8_t*>(f.data()), 512), 0.75);
  ASSERT_EQ(read(open_matrix("one.m"), {1}), 0);
  EXPECT_EQ(sds_, std::vector<double>{0.75});
  EXPECT_EQ(matrix_, std::vector<double>{1.0});
}

TEST_F(CorrelationMatrixFileTest, SizesTheFileDoesNotHoldAreReadErrors) {
  const Items items;
  ASSERT_EQ(write_correlation_matrix(RELIABILITY_MATRIX_UNIT, FixedText<40>("a.m"), FixedText<80>(""),
                                     items.content()),
            0);
  // A row past the file's variables; a data area cut short.
  script({KEY_ENTER});
  EXPECT_EQ(read(open_matrix("a.m"), {1, 4}), 1);
  EXPECT_EQ(FileUnits.handle(RELIABILITY_MATRIX_UNIT), -1);
  std::filesystem::resize_file(path("a.m"), 512 + 5 * 8);
  script({KEY_ENTER});
  EXPECT_EQ(read(open_matrix("a.m"), {1, 2}), 1);
  EXPECT_EQ(FileUnits.handle(RELIABILITY_MATRIX_UNIT), -1);
}

TEST_F(CorrelationMatrixFileTest, AFailedWriteLeavesTheOldFileOfTheNameWhole) {
  write_file("old.m", "old contents");
  const Items items;
  // The break at the first value of the body, confirmed.
  type_ahead({KEY_CTRL_C});
  script({KEY_Y});
  EXPECT_EQ(write_correlation_matrix(RELIABILITY_MATRIX_UNIT, FixedText<40>("old.m"), FixedText<80>(""),
                                     items.content()),
            1);
  EXPECT_EQ(read_file("old.m"), "old contents");
  EXPECT_EQ(files(), (std::set<std::string>{"old.m"}));
  // N beyond the header's 32 bits is not written either.
  EXPECT_EQ(write_correlation_matrix(RELIABILITY_MATRIX_UNIT, FixedText<40>("old.m"), FixedText<80>(""),
                                     items.content(int64_t{1} << 31)),
            1);
  EXPECT_EQ(read_file("old.m"), "old contents");
  EXPECT_EQ(files(), (std::set<std::string>{"old.m"}));
}

TEST_F(CorrelationMatrixFileTest, TheSaveRefusesTheInputFileAndTellsTheOutcome) {
  test::make_raw_with_mkdata("data", "X,Y\n1,2\n3,4\n", "");
  test::HeaderRecordStore records;
  ASSERT_EQ(test::open_raw_data_in_use("data.qex", records), 0);
  Session.input_file_name.assign("data.qex");
  const std::string before = read_file("data.qex");
  std::vector<std::string> bottoms, row18;
  backend().on_key_wait = [&](const Console& c) {
    bottoms.push_back(screen_row_text(c, 25));
    row18.push_back(screen_row_text(c, 18));
  };
  const Items items;
  // The input file by its name: refused after the overwrite question; then a
  // new name is saved.
  type("data.qex");
  script({KEY_ENTER, KEY_ENTER, KEY_Y, KEY_ENTER});
  type("items.m");
  script({KEY_ENTER, KEY_ENTER, KEY_ENTER});
  save_correlation_matrix(items.content(), false);
  int refusals = 0;
  for (const std::string& s : bottoms)
    if (s.find(" Do not overwrite ") != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(read_file("data.qex"), before);
  ASSERT_TRUE(exists("items.m"));
  bool told = false;
  for (const std::string& s : row18) told = told || s.rfind("matrix is SAVED as items.m", 0) == 0;
  EXPECT_TRUE(told);

  // Esc in the dialog writes nothing.
  script({KEY_ESC});
  save_correlation_matrix(items.content(), false);
  EXPECT_EQ(files(), (std::set<std::string>{"data.csv", "data.qex", "items.m", "mkdata.err"}));
}

}  // namespace
}  // namespace qex
