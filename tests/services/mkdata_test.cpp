// qex_mkdata against the hand-assembled fixtures and against the system's own
// writer, and the sample files it makes at build time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/session.h"
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/mkdata_tool.h"

namespace qex {
namespace {

using test::hex;
using test::padded;

// The tests compare whole files byte for byte, so padding and unused bytes must match too.
// FileUnits and DataFileLayout are shared globals that a test driving the system's writer sets up
// itself.
class MkdataTest : public test::HeadlessTest {
 protected:
  // Runs the built tool in the test's directory; its exit status.
  int mkdata(const std::string& arguments, const std::string& output = "/dev/null") {
    return test::run_mkdata(arguments, output);
  }

  // Writes the header through the system's writer and the rest through the
  // unit writer, at the positions of the new file's layout.
  void write_at(int32_t position, const std::string& bytes) {
    // The unit writer takes its position and byte count from FileUnits, so both are set first. A
    // failed ASSERT leaves only this helper; the calling test runs on.
    FileUnits.position(UNIT_GRAPH_DATA) = position;
    FileUnits.byte_count = static_cast<int32_t>(bytes.size());
    std::vector<uint8_t> b(bytes.begin(), bytes.end());
    ASSERT_EQ(write_unit_checked(UNIT_GRAPH_DATA, b), 0);
  }

  static std::vector<uint8_t> bytes_of(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
  }
};

TEST_F(MkdataTest, MakesTheHandAssembledFixtures) {
  write_file("a.csv", "HEIGHT,WEIGHT\n1.5,2\n100,\n*,-0.5\n");
  ASSERT_EQ(mkdata("raw --header 'Two variables' a.csv a.qex"), 0) << read_file("mkdata.err");
  EXPECT_EQ(read_file("a.qex"), test::raw_two_variables());

  write_file("b.csv",
             "case,REGION=Region of residence,SATISF=Satisfaction with service\n"
             "North,1,2\n"
             "South,*,1\n");
  write_file("b_labels.csv", "variable,value,label,long label\nSATISF,1,low,Low or absent\nSATISF,2,high\n");
  ASSERT_EQ(mkdata("raw --double --case-names --case-name-length 6 --labels b_labels.csv "
                   "--header 'Labelled double' b.csv b.qex"),
            0)
      << read_file("mkdata.err");
  // The four bytes before each long label are not interpreted: the tool writes zeros.
  std::string expected = test::raw_labelled_double();
  // The value labels start at 250 and take 4 + 8 + 2 bytes each, so two of them end at 278, where
  // the long labels begin. The replacement has equal length, so later bytes stay in place.
  expected.replace(278, 4, std::string(4, '\0'));
  EXPECT_EQ(read_file("b.qex"), expected);

  write_file("c.csv",
             "VOCAB,READING,ARITH\n1\n0.5,4\n-0.25,0.75,1.5\n"
             "mean,10,20,0.5\nsd,2,4,1.5\nsource,1,2,4\n");
  // Each row adds one value, which gives the lower triangle; the rows named mean, sd and source
  // hold figures per variable, not matrix rows.
  ASSERT_EQ(mkdata("matrix --type 1 --cases 25 --header 'Three tests' c.csv c.qex"), 0)
      << read_file("mkdata.err");
  EXPECT_EQ(read_file("c.qex"), test::matrix_three());

  // A condition from its text: not compiled yet ("?"), no constants, no code.
  ASSERT_EQ(mkdata("condition --cases 3 --variables 2 --header 'Tall ones' 'V1 = 5' c.s"), 0);
  // Only the 512-byte header comes from the fixture, whose condition is compiled. The tool stores
  // the text alone, padded to 152 bytes, so the rest is built here.
  std::string condition = test::condition_v1_is_5().substr(0, 512);
  condition += hex("00 00 01 3F  E9 03  01 00  00 00") + padded("V1 = 5", 152);
  EXPECT_EQ(read_file("c.s"), condition);
  // The data file's counts and value size can be taken from the file itself.
  ASSERT_EQ(mkdata("condition --data a.qex --header 'Tall ones' 'V1 = 5' c2.s"), 0);
  EXPECT_EQ(read_file("c2.s"), condition);
}

// The system's writer makes the reference: create_data_file writes the header, then write_at puts
// names, labels and cases at the positions of the layout.
TEST_F(MkdataTest, SameBytesAsTheSystemWriter) {
  // Three single-precision variables with case names, long names, value labels
  // (Q2 uses those of Q1), a long label, missing codes and both missing forms.
  write_file("d.csv",
             "name,Q1=I like my work,Q2,AGE_YEARS_OLD\n"
             "Ann,1,2,30\n"
             "Bob,,3,41\n"
             "Cy,4,*,\n");
  write_file("d_labels.csv", "Q1,1,no,Not at all\nQ1,4,yes\nQ2,=Q1\n");
  ASSERT_EQ(
      mkdata("raw --case-names --missing 9,9,-1 --format 4.0 --labels d_labels.csv --header Survey d.csv "
             "tool.qex"),
      0)
      << read_file("mkdata.err");

  const int16_t v = 3;
  // The layout is global and may hold earlier figures, so it is cleared. The area sizes must be in
  // it before compute_header_layout, which is passed only the variable count.
  DataFileLayout = DataFileLayoutRecord{};
  DataFileLayout.value_size = 4;
  DataFileLayout.case_name_length = 3;
  // An entry is a 2-byte variable number, a length byte and the text. AGE_YEARS_OLD has 13
  // characters and the names record holds 8, so it gets an entry too; Q2 needs none. The sizes are
  // 17 + 16 = 33 bytes.
  const std::string long_names = hex("01 00 0E") + "I like my work" + hex("03 00 0D") + "AGE_YEARS_OLD";
  std::string value_labels;
  // The last field is the long label's offset in its own area, or -1 for none. An entry is 4 + 8 +
  // 2 = 14 bytes, so the two take 28.
  value_labels += test::le32(0x3F800000) + padded("no", 8) + test::le16(0);    // 1.0
  value_labels += test::le32(0x40800000) + padded("yes", 8) + test::le16(-1);  // 4.0
  const std::string long_labels = hex("00 00 00 00 0A") + "Not at all";
  DataFileLayout.long_name_size = static_cast<int16_t>(long_names.size());
  DataFileLayout.value_label_size = static_cast<int32_t>(value_labels.size());
  DataFileLayout.long_label_size = static_cast<int32_t>(long_labels.size());
  compute_header_layout(v);

  std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> records;
  records[0].assign(INFO_RECORD_SIZE, 0);
  records[1] = bytes_of(padded("Survey", 80));
  records[2] = bytes_of(padded("Q1", 8) + padded("Q2", 8) + padded("AGE_YEAR", 8));
  records[3] = bytes_of(hex("04 00 04 00 04 00"));
  records[4].assign(12, 0);
  set_f32(records[4].data(), 0, 9.0f);
  set_f32(records[4].data(), 4, 9.0f);
  set_f32(records[4].data(), 8, -1.0f);
  // Q1 has two labels. The -1 for Q2 is the negated number of the variable whose labels it shares,
  // and 0 means none.
  records[5] = bytes_of(test::le16(2) + test::le16(-1) + test::le16(0));
  // Starts in the value label area: Q2 repeats the 0 of Q1, and the third variable starts after
  // Q1's 28 bytes.
  records[6] = bytes_of(test::le32(0) + test::le32(0) + test::le32(28));
  // Long label starts have one entry more than there are variables. Q1 owns bytes 0 to 14, so the
  // later starts and the closing end are all 15.
  records[7] = bytes_of(test::le32(0) + test::le32(15) + test::le32(15) + test::le32(15));
  HeaderRecordBuffers spans;
  for (size_t i = 0; i < records.size(); ++i) spans[i] = records[i];
  int16_t count = 0, status = 0;
  std::array<int16_t, 10> dir{};
  ASSERT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_RAW_DATA, 3, v, padded("writer.qex", 41), "", 0, 4, count,
                             dir, spans, status),
            0);
  EXPECT_EQ(count, 8);
  const DataFileLayoutRecord l = DataFileLayout;
  write_at(l.long_name_start, long_names);
  write_at(l.value_label_start, value_labels);
  write_at(l.long_label_start, long_labels);
  auto real = [](float f) {
    std::array<uint8_t, 4> b{};
    set_f32(b.data(), 0, f);
    return std::string(b.begin(), b.end());
  };
  // An empty field becomes the variable's missing code, so Bob's Q1 is 9 and Cy's age is -1, while
  // * becomes the FF FF FF FF missing value. Names are padded to 3 bytes, the longest given.
  std::string cases = "Ann" + real(1) + real(2) + real(30);
  cases += "Bob" + real(9) + real(3) + real(41);
  cases += "Cy " + real(4) + hex("FF FF FF FF") + real(-1);
  write_at(l.data_start, cases);
  close_unit(UNIT_GRAPH_DATA);
  EXPECT_EQ(read_file("writer.qex"), read_file("tool.qex"));

  // A double-precision dissimilarity matrix, given square.
  write_file("m.csv", "A,B,C,D\n0,3,4,5\n3,0,5,6\n4,5,0,7\n5,6,7,0\nmean,1,2,3,4\n");
  ASSERT_EQ(mkdata("matrix --type 4 --double --cases 9 --header Distances m.csv tool_m.qex"), 0)
      << read_file("mkdata.err");
  // Clearing drops the label records of the first file and the storage that the spans view, so the
  // spans must be bound again before the second header is written.
  records = {};
  records[0].assign(INFO_RECORD_SIZE, 0);
  set_i16(records[0].data(), INFO_MATRIX_TYPE, MATRIX_DISSIMILARITY);
  records[1] = bytes_of(padded("Distances", 80));
  records[2] = bytes_of(padded("A", 8) + padded("B", 8) + padded("C", 8) + padded("D", 8));
  records[3] = bytes_of(hex("06 03 06 03 06 03 06 03"));
  records[4] = bytes_of(test::le16(1) + test::le16(2) + test::le16(3) + test::le16(4));
  records[5].assign(32, 0);
  for (int i = 0; i < 4; ++i) set_f64(records[5].data(), static_cast<size_t>(8 * i), i + 1.0);
  for (size_t i = 0; i < records.size(); ++i) spans[i] = records[i];
  count = 0;
  status = OVERWRITE_EXISTING;
  ASSERT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 9, 4, padded("writer_m.qex", 41), "", 0, 8, count,
                             dir, spans, status),
            0);
  const double d[4][4] = {{0, 3, 4, 5}, {3, 0, 5, 6}, {4, 5, 0, 7}, {5, 6, 7, 0}};
  std::string body;
  // Only the lower triangle with the diagonal is stored, row by row: 0; 3, 0; 4, 5, 0; 5, 6, 7, 0.
  // That makes 10 doubles, 80 bytes, although the CSV gave 16 values.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) {
      std::array<uint8_t, 8> b{};
      set_f64(b.data(), 0, d[i][j]);
      body += std::string(b.begin(), b.end());
    }
  write_at(unit_layout(UNIT_GRAPH_DATA).data_start, body);
  close_unit(UNIT_GRAPH_DATA);
  EXPECT_EQ(read_file("writer_m.qex"), read_file("tool_m.qex"));
}

TEST_F(MkdataTest, DumpListsTheFields) {
  write_file("b.qex", test::raw_labelled_double());
  ASSERT_EQ(mkdata("dump b.qex", "dump.txt"), 0);
  const std::string dump = read_file("dump.txt");
  // The positions add up: record 8 holds three 4-byte starts, 188 + 12 = 200; the long name of
  // REGION takes 3 + 19, giving 222; that of V2 takes 3 + 25, giving 250. A case is a 6-byte name
  // and two doubles, so the second lies at 512 + 22 = 534.
  for (const char* line : {
           "  @4  kind -9876 (raw data)\n",
           "  record 8: 12 bytes @188\n",
           "  long-label area size 18\n",
           "  @222 V2 \"Satisfaction with service\"\n",
           "    @250 1 \"low     \" long @278 \"Low or absent\"\n",
           "  @278 [01020304] \"Low or absent\"\n",
           "data start 512, case record 22 bytes\n",
           "  case 2 @534 \"South \" MISSING 1\n",
       })
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\nin\n" << dump;

  write_file("c.qex", test::matrix_three());
  ASSERT_EQ(mkdata("dump c.qex", "dump_m.txt"), 0);
  EXPECT_NE(read_file("dump_m.txt").find("  row 3: -0.25 0.75 1.5\n"), std::string::npos);
  write_file("d.s", test::condition_v1_is_5());
  ASSERT_EQ(mkdata("dump d.s", "dump_s.txt"), 0);
  EXPECT_NE(read_file("dump_s.txt").find(" code: V1 C1 =\n"), std::string::npos) << read_file("dump_s.txt");

  // A file cut short is listed as far as it goes.
  write_file("short.qex", test::raw_labelled_double().substr(0, 520));
  // The cut at 520 falls inside the first case, which needs bytes 512 to 533, so the header can be
  // listed but no case, and the status is 1.
  EXPECT_EQ(mkdata("dump short.qex", "dump_short.txt"), 1);
  EXPECT_NE(read_file("dump_short.txt").find("case 1 (22 bytes at 512) lies past the end"),
            std::string::npos);
}

// The dump ends with the verdict of the system's own reader: a file it
// accepts says so; a damaged one is still listed in full, then the reader's
// refusal and the field behind it, with status 1.
TEST_F(MkdataTest, DumpEndsWithTheSystemReadersVerdict) {
  write_file("good.qex", test::raw_two_variables());
  ASSERT_EQ(mkdata("dump good.qex", "good.txt"), 0);
  const std::string good = read_file("good.txt");
  // The verdict line is 41 characters with its newline, so comparing the tail proves that nothing
  // follows it.
  EXPECT_EQ(good.substr(good.size() - 41), "verdict of the system's reader: accepted\n");

  struct Case {
    size_t offset;
    std::string bytes;
    const char* field;
  };
  // The byte strings carry an explicit length because a plain literal would end at its zero byte.
  // The entry with no cases must stay last: the check after the loop reads the bad.txt it leaves.
  const std::vector<Case> cases = {
      // The names record claims 19 bytes for two variables.
      {28, std::string("\x13\x00", 2),
       "field @28 directory record 3: 19 bytes, 16 expected for 2 variables\n"},
      {0, "QEY ", "field @0 signature: not \"QEX \"\n"},
      {16, std::string("\x06\x00", 2), "field @16 bytes per value 6: neither 4 nor 8\n"},
      {20, std::string("\x06\x00", 2), "field @20 directory entries 6: 5 expected\n"},
      {8, std::string("\x00\x00", 2), "field @8 cases 0: no cases\n"},
  };
  for (const Case& c : cases) {
    std::string bytes = test::raw_two_variables();
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    write_file("bad.qex", bytes);
    EXPECT_EQ(mkdata("dump bad.qex", "bad.txt"), 1) << c.field;
    const std::string dump = read_file("bad.txt");
    // Listed in full all the same.
    if (c.offset == 28) {
      // This damage leaves the counts, value size and data start intact, so the third case must
      // still be found at 512 + 2 x 8 = 528.
      EXPECT_NE(dump.find("  case 3 @528 MISSING -0.5\n"), std::string::npos) << dump;
    }
    EXPECT_NE(dump.find("verdict of the system's reader: refused\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(c.field), std::string::npos) << dump;
  }
  // The reader's own words.
  EXPECT_NE(read_file("bad.txt").find("\n  Empty file\n"), std::string::npos) << read_file("bad.txt");
  std::string bytes = test::raw_two_variables();
  bytes.replace(28, 2, std::string("\x13\x00", 2));
  write_file("bad.qex", bytes);
  mkdata("dump bad.qex", "bad.txt");
  EXPECT_NE(read_file("bad.txt").find(
                "\n  File bad.qex\n  is not a RAW data file; it is not a standard QEX  file.\n"),
            std::string::npos)
      << read_file("bad.txt");
}

TEST_F(MkdataTest, BadInputLeavesNoFile) {
  const struct {
    const char* csv;
    const char* options;
  } cases[] = {
      {"A,B\n1,2\n3\n", "raw"},                      // a short row
      {"A,B\n1,x\n", "raw"},                         // not a number
      {"TOOLONGNAME=x,B\n1,2\n", "raw"},             // short name of 11
      {"A,B\n1\n2,3\n", "matrix"},                   // no --type
      {"A,B\n1,9\n2,3\n", "matrix --type 4"},        // not symmetric
      {"A,B\n1\n2,3\nsd,1,2\n", "matrix --type 4"},  // sd for a distance matrix
  };
  // The short name limit of 8 is enforced where a long name follows the =; a bare AGE_YEARS_OLD is
  // shortened instead in the writer test. A mean row is accepted there with --type 4, while sd is
  // refused here.
  for (const auto& c : cases) {
    write_file("bad.csv", c.csv);
    EXPECT_EQ(mkdata(std::string(c.options) + " bad.csv out.qex"), 1) << c.csv;
    EXPECT_FALSE(exists("out.qex")) << c.csv;
  }
  // bad.csv is still there, so the loop below has at least one name to test and cannot pass by
  // default.
  EXPECT_EQ(std::filesystem::directory_iterator(dir_) != std::filesystem::directory_iterator(), true);
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().rfind(".qex_mkdata", 0), std::string::npos);
}

// Every sample made at build time opens as what it is.
TEST_F(MkdataTest, SamplesOpen) {
  const std::filesystem::path samples = std::filesystem::path(QEX_BINARY_DIR) / "samples";
  ASSERT_TRUE(std::filesystem::is_directory(samples));
  int opened = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    // Opened under a short name: file names are limited to 40 characters.
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    std::filesystem::copy_file(entry.path(), path(name));
    const std::string bytes = read_file(name).substr(0, 8);
    if (bytes.size() < 8 || bytes.substr(0, 4) != "QEX ") continue;
    const int32_t kind = get_i32(reinterpret_cast<const uint8_t*>(bytes.data()), 4);
    std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> records;
    for (auto& r : records) r.assign(8 * MAX_FILE_VARIABLES + 8, 0);
    HeaderRecordBuffers spans;
    for (size_t i = 0; i < records.size(); ++i) spans[i] = records[i];
    std::array<int16_t, 10> dir{};
    int32_t cases = 0;
    int16_t variables = 0, ext = 0, count = 0;
    EXPECT_EQ(
        open_data_file(0, 20, 2, UNIT_DATA, kind, cases, variables, padded(name, 41), ext, count, dir, spans),
        0)
        << name;
    if (kind == KIND_MATRIX) {
      EXPECT_TRUE(is_known_matrix_type(matrix_type_of(records[0]))) << name;
    }
    close_unit(UNIT_DATA);
    ++opened;
  }
  // Without this count the test would pass when the directory is empty or holds nothing with the
  // signature.
  EXPECT_GE(opened, 8);
}

}  // namespace
}  // namespace qex
