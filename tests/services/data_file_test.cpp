/*
 * Writes hand-built package files to disk, opens them through the data file routines and compares
 * the header records, layouts, positions and screen texts with values worked out from the format.
 * The fixture's open helper passes the result of each call back in an Opened and the record bytes
 * in a shared Records, while the routines also leave their state in the globals FileUnits,
 * DataFileLayout and Session. Refusals are run twice: once with no key queued, so that the wait
 * throws ScriptExhausted with the text still on the screen, and once with keys, to see the result
 * and the closed unit. Other tests create files, compare them byte for byte, and check
 * overwriting, abandoning and the line printed for a saved file. Transfers need FileUnits.position
 * and byte_count to be right beforehand.
 */
#include "services/data_file.h"
#include "services/output_channel.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "platform/headless_console.h"
#include "services/file_units.h"
#include "services/line_buffer.h"
#include "services/matrix_file.h"
#include "services/number_format.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

using test::hex;
using test::padded;

// Queued with `script` to answer a waiting message. A message that finds the script empty throws
// ScriptExhausted instead, and several tests rely on that.
constexpr uint16_t ENTER = 0x1C0D;

// Header record buffers as large as any file of the tests needs.
struct Records {
  // Index 0 holds record 1, the info record; index 1 the header text; index 2 the names.
  std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> bytes;
  std::array<int16_t, 10> directory{};
  Records() {
    // The longest records take 8 bytes per variable, as names and double-precision codes do. The
    // fill 0xEE makes a buffer that was never written recognisable.
    for (auto& b : bytes) b.assign(8 * MAX_FILE_VARIABLES + 8, 0xEE);
  }
  // The spans are views of this object's vectors, not copies, so the object must outlive the call
  // that fills them.
  HeaderRecordBuffers spans() {
    HeaderRecordBuffers s;
    for (size_t i = 0; i < bytes.size(); ++i) s[i] = bytes[i];
    return s;
  }
  // Records are counted from 1 as in the file's directory, and `length` must not exceed the
  // buffer.
  std::string record(int i, int length) const {
    return std::string(bytes[static_cast<size_t>(i - 1)].begin(),
                       bytes[static_cast<size_t>(i - 1)].begin() + length);
  }
};

// The starting values of -1 show when a call left an output unset. `record_count` goes in as well:
// 0 asks for all records, and the number in the file comes back.
struct Opened {
  int result = -1;
  int32_t cases = -1;
  int16_t variables = -1;
  int16_t extension_pos = -1;
  int16_t record_count = 0;
};

class DataFileTest : public test::HeadlessTest {
 protected:
  // The screen roles must be set before a test compares attributes with them.
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
  }

  // The name is padded to 41 characters. Messages start at column 2 of `row`, with the second line
  // on the row below, which is why the tests read rows 20 and 21.
  Opened open(const std::string& name, int32_t kind, int unit = UNIT_DATA, uint8_t header_only = 0,
              int16_t records_wanted = 0, int row = 20) {
    Opened o;
    o.record_count = records_wanted;
    o.result = open_data_file(header_only, row, 2, unit, kind, o.cases, o.variables, padded(name, 41),
                              o.extension_pos, o.record_count, records_.directory, records_.spans());
    return o;
  }

  // The refusal texts, read while the routine waits for its key.
  std::pair<std::string, std::string> refusal_lines(const std::string& name, int32_t kind) {
    // The script must be empty here. The exception leaves the routine in the middle of its wait,
    // before it clears the two rows, so the text can still be read in the handler.
    try {
      open(name, kind);
    } catch (const ScriptExhausted&) {
      return {text_at(20, 2, 78), text_at(21, 2, 78)};
    }
    ADD_FAILURE() << "no key wait";
    return {};
  }

  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  Records records_;
};

// The expected values are written out by hand instead of being computed by the code under test.
// `bytes` is a function, so each use starts from an unchanged file.
struct FixtureCase {
  const char* label;
  std::string (*bytes)();
  int32_t kind;
  int32_t cases;
  int16_t variables;
  int16_t record_count;
  int32_t data_start;
  int16_t value_size;
};

// The first entry has to stay raw data, because the name table test takes it by index. Label
// tables raise the record count of raw data from 5 to 8.
const FixtureCase kFixtures[] = {
    {"raw, two variables", test::raw_two_variables, KIND_RAW_DATA, 3, 2, 5, 512, 4},
    {"raw, labels, double", test::raw_labelled_double, KIND_RAW_DATA, 2, 2, 8, 512, 8},
    {"matrix", test::matrix_three, KIND_MATRIX, 25, 3, 6, 512, 4},
    {"condition", test::condition_v1_is_5, KIND_SELECTION, 3, 2, 2, 512, 4},
};

TEST_F(DataFileTest, OpensEachKindAtItsDataStartWithItsRecords) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.label);
    const std::string file = c.bytes();
    write_file("fixture.qex", file);
    Records fresh;
    // Puts back the 0xEE fill, so that bytes of the previous fixture cannot pass for records of
    // this one.
    records_ = fresh;
    const Opened o = open("fixture.qex", c.kind);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.cases, c.cases);
    EXPECT_EQ(o.variables, c.variables);
    EXPECT_EQ(o.record_count, c.record_count);
    EXPECT_EQ(o.extension_pos, 9);  // "fixture.qex": trimmed length - 2
    // Each record is what lies at its place in the file.
    size_t at = PREAMBLE_SIZE + 2 * static_cast<size_t>(c.record_count);
    // In the first fixture the records begin at 24 + 2 x 5 = 34. Their lengths 20, 80, 16, 4 and 8
    // lead to 162, where the header records end.
    for (int i = 1; i <= c.record_count; ++i) {
      const int16_t length = records_.directory[static_cast<size_t>(i - 1)];
      EXPECT_EQ(records_.record(i, length), file.substr(at, static_cast<size_t>(length))) << "record " << i;
      at += static_cast<size_t>(length);
    }
    // The start of the data is kept in three places that must agree: the current position, the
    // table indexed by unit less 1, and the unit's own layout.
    EXPECT_EQ(FileUnits.position(UNIT_DATA), c.data_start);
    EXPECT_EQ(FileUnits.data_starts[UNIT_DATA - 1], c.data_start);
    EXPECT_EQ(unit_layout(UNIT_DATA).data_start, c.data_start);
    EXPECT_EQ(unit_layout(UNIT_DATA).value_size, c.value_size);
    close_unit(UNIT_DATA);
  }
}

// F10 lists the names of the open raw-data file: the name table is registered
// when it lies where the variable window can read it.
TEST_F(DataFileTest, OpeningRawDataRegistersItsNameTableForTheReview) {
  const FixtureCase& raw = kFixtures[0];
  ASSERT_EQ(raw.kind, KIND_RAW_DATA);
  write_file("fixture.qex", raw.bytes());
  constexpr uint32_t NAMES_AT = 0x30000;
  HeaderRecordBuffers spans = records_.spans();
  // Only the name record, index 2, is moved into the arena; the other records stay in the vectors.
  // The 128 bytes are ample for two names of 8.
  spans[2] = std::span<uint8_t>(arena().resolve(NAMES_AT, 8 * 16), 8 * 16);
  Opened o;
  ASSERT_EQ(open_data_file(0, 20, 2, UNIT_DATA, KIND_RAW_DATA, o.cases, o.variables, padded("fixture.qex", 41),
                           o.extension_pos, o.record_count, records_.directory, spans),
            0);
  EXPECT_EQ(OptionFlags.variable_names, NAMES_AT);
  EXPECT_EQ(OptionFlags.option(OPTION_NAME_REVIEW) & 1, 1);
  close_unit(UNIT_DATA);

  // A table in the program's own memory cannot be reached: nothing is registered.
  ASSERT_EQ(open("fixture.qex", KIND_RAW_DATA).result, 0);
  // The address from the first open must be gone, or the review would list names from a table no
  // longer in use.
  EXPECT_EQ(OptionFlags.variable_names, 0u);
  close_unit(UNIT_DATA);
}

// The preamble and 8 directory entries end at 40; records of 20, 80, 16, 4 and 16 bytes lead to
// 176, where the label tables begin. Their 4 + 8 + 12 bytes end at 200, and the areas of 50, 28
// and 18 bytes follow without gaps.
TEST_F(DataFileTest, RawLayoutOfTheLabelledFile) {
  write_file("b.qex", test::raw_labelled_double());
  ASSERT_EQ(open("b.qex", KIND_RAW_DATA).result, 0);
  const DataFileLayoutRecord& l = DataFileLayout;
  EXPECT_EQ(l.has_long_names, 1);
  EXPECT_EQ(l.has_value_labels, 1);
  EXPECT_EQ(l.has_long_labels, 1);
  EXPECT_EQ(l.has_case_names, 1);
  EXPECT_EQ(l.double_precision, 1);
  EXPECT_EQ(l.label_tables_offset, 176);
  EXPECT_EQ(l.long_name_start, 200);
  EXPECT_EQ(l.value_label_start, 250);
  EXPECT_EQ(l.long_label_start, 278);
  EXPECT_EQ(l.data_start, 512);
  EXPECT_EQ(l.long_name_size, 50);
  EXPECT_EQ(l.value_label_size, 28);
  EXPECT_EQ(l.long_label_size, 18);
  EXPECT_EQ(l.case_name_length, 6);
  EXPECT_EQ(l.value_size, 8);
  // A case takes 6 bytes of name and two values of 8, so the second case starts at 512 + 22 = 534.
  EXPECT_EQ(case_record_length(l, 2), 22);
  EXPECT_EQ(case_record_position(l, 2, 2), 534);
  EXPECT_EQ(unit_layout(UNIT_DATA).long_label_start, 278);
}

TEST_F(DataFileTest, LayoutFormulas) {
  DataFileLayoutRecord l;
  l.value_size = 4;
  // Each variable costs 8 bytes of name, 2 of format and one missing code. The fixed part is 134:
  // 24 of preamble, 10 of directory, 20 of info and 80 of header text.
  compute_header_layout(l, 5);
  EXPECT_EQ(l.long_name_start, 134 + 70);
  EXPECT_EQ(l.data_start, 512);
  EXPECT_EQ(l.double_precision, 0);

  l.value_size = 8;
  l.case_name_length = 3;
  l.long_name_size = 1000;
  // With 8-byte values the header records end at 18 x 5 + 134 = 224. The long names reach 1224,
  // and the data start at the next multiple of 512, which is 1536.
  compute_header_layout(l, 5);
  EXPECT_EQ(l.long_name_start, 224);
  EXPECT_EQ(l.value_label_start, 1224);
  EXPECT_EQ(l.data_start, 1536);
  EXPECT_EQ(l.has_case_names, 1);

  // Value labels add the count and offset tables, long labels their offset table.
  l = DataFileLayoutRecord{};
  l.value_size = 4;
  l.value_label_size = 14;
  // Two more directory entries move the tables by 4 bytes. The tables add 2 x 10 for counts and 4
  // x 10 for offsets, which makes 64 in all.
  compute_header_layout(l, 10);
  EXPECT_EQ(l.label_tables_offset, 140 + 134 + 4);
  EXPECT_EQ(l.long_name_start, 140 + 134 + 64);
  l.long_label_size = 6;
  // The long labels need one more directory entry of 2 bytes and a table of 11 offsets, 44 bytes,
  // which gives the 46.
  compute_header_layout(l, 10);
  EXPECT_EQ(l.label_tables_offset, 140 + 134 + 6);
  EXPECT_EQ(l.long_name_start, 140 + 134 + 64 + 46);
  EXPECT_EQ(l.long_label_start, l.long_name_start + 14);

  // The info record round trip keeps bytes 16-19.
  std::array<uint8_t, INFO_RECORD_SIZE> info{};
  // Set before the layout is stored, to show that storing it leaves this field of the info record
  // alone.
  set_i16(info.data(), INFO_MATRIX_TYPE, 3);
  l.case_name_length = 8;
  layout_to_info(l, 10, info);
  EXPECT_EQ(get_i32(info.data(), INFO_VALUE_LABEL_SIZE), 14);
  EXPECT_EQ(get_i32(info.data(), INFO_LONG_LABEL_SIZE), 6);
  EXPECT_EQ(get_i32(info.data(), INFO_CASE_NAME_LENGTH), 8);
  EXPECT_EQ(get_i16(info.data(), INFO_MATRIX_TYPE), 3);
  DataFileLayoutRecord back;
  // The info record does not hold the value size, and the header length depends on it, so it has
  // to be set before the layout is rebuilt.
  back.value_size = 4;
  layout_from_info(back, info, 10);
  EXPECT_EQ(back.data_start, l.data_start);
  EXPECT_EQ(back.long_name_start, l.long_name_start);
}

TEST_F(DataFileTest, DirectoriesOfNewFiles) {
  struct Case {
    int32_t kind;
    int32_t value_labels, long_labels;
    std::vector<int16_t> expected;
  };
  // For three variables, names take 24 bytes, formats 6 and missing codes 12. Value labels add
  // counts of 6 and offsets of 12, long labels four offsets of 4 bytes. A matrix has source
  // numbers of 6 and means of 12 instead.
  const Case cases[] = {
      {KIND_RAW_DATA, 0, 0, {20, 80, 24, 6, 12}},
      {KIND_RAW_DATA, 14, 0, {20, 80, 24, 6, 12, 6, 12}},
      {KIND_RAW_DATA, 14, 9, {20, 80, 24, 6, 12, 6, 12, 16}},
      {KIND_MATRIX, 0, 0, {20, 80, 24, 6, 6, 12}},
      {KIND_SELECTION, 0, 0, {20, 80}},
      {KIND_TRANSFORMATION, 0, 0, {20, 80}},
  };
  for (const Case& c : cases) {
    DataFileLayoutRecord l;
    l.value_label_size = c.value_labels;
    l.long_label_size = c.long_labels;
    // The sizes alone are not enough: the layout is computed before the directory is derived from
    // it.
    compute_header_layout(l, 3);
    std::array<int16_t, 9> dir{};
    int16_t count = 0;
    list_header_records(l, c.kind, 3, 4, count, dir);
    ASSERT_EQ(count, static_cast<int16_t>(c.expected.size()));
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), dir.begin())) << c.kind;
  }
  // Any other kind: four entries, the count left alone.
  std::array<int16_t, 9> dir{};
  // 77 is a value the routine would not produce, so it shows that the count was not written.
  int16_t count = 77;
  list_header_records(-1, 3, 4, count, dir);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(dir[2], 24);
  EXPECT_EQ(dir[3], 6);
}

TEST_F(DataFileTest, AbsentRecordsDoNotLowerTheDataStart) {
  // Counting the -200 would give 332 and a start at 512, inside the header.
  const std::array<int16_t, 4> dir = {20, 80, 400, -200};
  // 24 + 8 + 500 = 532: the data begin at 1024 whatever the absent record says.
  EXPECT_EQ(align_header_size(dir, 4), 1024);
  const std::array<int16_t, 2> two = {20, 80};
  // 24 + 4 + 100 = 128, and with a third entry of length zero 130; both are rounded up to 512.
  EXPECT_EQ(align_header_size(two, 2), 512);
  const std::array<int16_t, 3> zero = {20, 80, 0};
  EXPECT_EQ(align_header_size(zero, 3), 512);
}

// Writes a fixture back through the writer: the header from the records read,
// the areas and the body copied from the fixture at the places the new
// layout gives.
TEST_F(DataFileTest, WritesEachFixtureBackByteForByte) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.label);
    const std::string file = c.bytes();
    write_file("in.qex", file);
    Records fresh;
    records_ = fresh;
    const Opened o = open("in.qex", c.kind);
    ASSERT_EQ(o.result, 0);
    close_unit(UNIT_DATA);

    int16_t count = 0;  // the directory comes from the kind and the layout
    std::array<int16_t, 10> dir{};
    // `status` carries the permission in and the outcome back, so it is set again on each round.
    // From the second round on, "out.qex" already exists and could not be written without it.
    int16_t status = OVERWRITE_EXISTING;
    ASSERT_EQ(create_data_file(UNIT_GRAPH_DATA, c.kind, o.cases, o.variables, padded("out.qex", 41), "", 0,
                               c.value_size, count, dir, records_.spans(), status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, o.record_count);
    EXPECT_EQ(FileUnits.position(UNIT_GRAPH_DATA), c.data_start);
    EXPECT_EQ(FileUnits.data_starts[UNIT_GRAPH_DATA - 1], c.data_start);

    auto copy_at = [&](int32_t position, size_t from, size_t length) {
      // The position and the length of a transfer are globals that the writer reads, so both are
      // set just before the call.
      FileUnits.position(UNIT_GRAPH_DATA) = position;
      FileUnits.byte_count = static_cast<int32_t>(length);
      std::vector<uint8_t> bytes(file.begin() + static_cast<ptrdiff_t>(from),
                                 file.begin() + static_cast<ptrdiff_t>(from + length));
      ASSERT_EQ(write_unit_checked(UNIT_GRAPH_DATA, bytes), 0);
    };
    if (c.kind == KIND_RAW_DATA && DataFileLayout.has_long_names) {
      const DataFileLayoutRecord& l = DataFileLayout;
      // The three areas lie one behind the other, so a single copy moves them: 50 + 28 + 18 = 96
      // bytes from position 200 in the labelled fixture.
      const size_t areas = static_cast<size_t>(l.long_name_size + l.value_label_size + l.long_label_size);
      copy_at(l.long_name_start, static_cast<size_t>(l.long_name_start), areas);
    }
    copy_at(c.data_start, static_cast<size_t>(c.data_start), file.size() - static_cast<size_t>(c.data_start));
    close_unit(UNIT_GRAPH_DATA);
    // The comparison waits for the close, because a file that replaces another gets its name only
    // then. It also covers the zero filler between the header and the data.
    EXPECT_EQ(read_file("out.qex"), file);
  }
}

TEST_F(DataFileTest, HeaderOnlyReadKeepsTheDataFileView) {
  write_file("b.qex", test::raw_labelled_double());
  write_file("m.qex", test::matrix_three());
  write_file("c.s", test::condition_v1_is_5());
  ASSERT_EQ(open("b.qex", KIND_RAW_DATA).result, 0);
  // A copy, not a reference: the later opens could otherwise change both sides of the comparison.
  const DataFileLayoutRecord before = DataFileLayout;
  const int32_t data_unit_start = FileUnits.data_starts[UNIT_DATA - 1];

  // A single-precision matrix on unit 4 and a condition file on unit 5 have
  // their own layouts; the data file's stays as it was.
  ASSERT_EQ(open("m.qex", KIND_MATRIX, UNIT_GRAPH_DATA).result, 0);
  EXPECT_EQ(unit_layout(UNIT_GRAPH_DATA).value_size, 4);
  Opened c = open("c.s", KIND_SELECTION, 5, 0, 2);
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(FileUnits.position(5), 512);
  EXPECT_EQ(unit_layout(5).value_size, 4);
  // All the fixtures start their data at 512, so an equal data start proves little. The value size
  // of 8 and the long labels at 278 are what tell this layout from those of the matrix and the
  // condition.
  EXPECT_EQ(DataFileLayout.value_size, 8);
  EXPECT_EQ(DataFileLayout.data_start, before.data_start);
  EXPECT_EQ(DataFileLayout.long_label_start, before.long_label_start);
  EXPECT_EQ(FileUnits.data_starts[UNIT_DATA - 1], data_unit_start);

  // A header-only read of the double file on unit 2 sets that unit's value
  // size and leaves the positions where the two records end.
  DataFileLayout.value_size = 4;
  // A marker value for unit 2, which a header-only read must not replace with a data start.
  FileUnits.data_starts[1] = 4444;
  const Opened h = open("b.qex", KIND_RAW_DATA, UNIT_ARRAY_STORE, 1);
  ASSERT_EQ(h.result, 0);
  EXPECT_EQ(unit_layout(UNIT_ARRAY_STORE).value_size, 8);
  EXPECT_EQ(DataFileLayout.value_size, 4);
  // The preamble of 24, eight directory entries and the records of 20 and 80 bytes end at 140;
  // nothing further has been read.
  EXPECT_EQ(FileUnits.position(UNIT_ARRAY_STORE), 24 + 16 + 100);
  EXPECT_EQ(FileUnits.data_starts[1], 4444);
}

// `change` damages a valid raw file in place, so a refusal can be traced to that one change.
// `second_line` is the text expected on row 21.
struct Refused {
  const char* label;
  void (*change)(std::string&);
  const char* second_line;
};

// The two blanks before "file." belong to the text and are compared as they stand.
constexpr const char* NOT_STANDARD = "is not a RAW data file; it is not a standard QEX  file.";

// Offsets in the raw fixture: kind at 4, variables at 12, value size at 16, directory count at 20.
// The directory starts at 24, so 28 and 32 are its third and fifth entries, and the info record
// begins at 34.
const Refused kRefusals[] = {
    {"signature", [](std::string& f) { f[3] = '!'; }, NOT_STANDARD},
    {"wrong kind", [](std::string& f) { f = test::condition_v1_is_5(); },
     "is not a RAW data file; it is a   SELECT cond.  file."},
    {"unknown kind", [](std::string& f) { test::poke32(f, 4, -1234); }, NOT_STANDARD},
    {"kind near the largest number", [](std::string& f) { test::poke32(f, 4, 0x7FFFFFF0); }, NOT_STANDARD},
    {"matrix where raw data expected", [](std::string& f) { f = test::matrix_three(); },
     "is not a RAW data file; it is a   M A T R I X   file."},
    {"too many variables", [](std::string& f) { test::poke32(f, 12, 301); },
     "has too many variables -     301"},
    // The header records go into fixed buffers: their lengths must be the ones
    // the kind, the number of variables and the value size give.
    {"name record too long", [](std::string& f) { test::poke16(f, 28, 17); }, NOT_STANDARD},
    {"missing codes too long", [](std::string& f) { test::poke16(f, 32, 3000); }, NOT_STANDARD},
    {"info record too long", [](std::string& f) { test::poke16(f, 24, 400); }, NOT_STANDARD},
    {"directory of six for raw data", [](std::string& f) { test::poke32(f, 20, 6); }, NOT_STANDARD},
    {"directory of 40", [](std::string& f) { test::poke32(f, 20, 40); }, NOT_STANDARD},
    {"negative directory count", [](std::string& f) { test::poke32(f, 20, -3); }, NOT_STANDARD},
    {"value size 6", [](std::string& f) { test::poke32(f, 16, 6); }, NOT_STANDARD},
    {"value size 8 with records for 4", [](std::string& f) { test::poke32(f, 16, 8); }, NOT_STANDARD},
    {"case names of 21", [](std::string& f) { test::poke32(f, 34 + 12, 21); }, NOT_STANDARD},
    {"negative case-name length", [](std::string& f) { test::poke32(f, 34 + 12, -2); }, NOT_STANDARD},
    {"negative value-label area", [](std::string& f) { test::poke32(f, 34 + 4, -600); }, NOT_STANDARD},
    // The areas would end beyond a 32-bit file position.
    {"long-label area of 2 GB", [](std::string& f) { test::poke32(f, 34 + 8, 0x7FFFFFFF); }, NOT_STANDARD},
    // Value labels announced by the info record but no label tables.
    {"labels without their tables", [](std::string& f) { test::poke32(f, 34 + 4, 14); }, NOT_STANDARD},
};

TEST_F(DataFileTest, RefusalsShowTheirTextAndCloseTheUnit) {
  for (const Refused& r : kRefusals) {
    SCOPED_TRACE(r.label);
    std::string file = test::raw_two_variables();
    r.change(file);
    write_file("bad.qex", file);
    // This pass runs before a key is queued; it collects the text but ends inside the wait, so the
    // result and the closing are checked by a second open.
    const auto [first, second] = refusal_lines("bad.qex", KIND_RAW_DATA);
    EXPECT_EQ(trimmed(first), "File bad.qex");
    EXPECT_EQ(trimmed(second), r.second_line);
    // The text starts at column 2 and "File " takes five places, so column 7 is the first letter
    // of the highlighted name.
    EXPECT_EQ(attr_at(20, 7), ScreenAttributes.roles[ROLE_HIGHLIGHT]);

    script({ENTER});
    // The first pass may already have beeped, so the count is taken here and one more is expected.
    const int beeps = backend().beeps;
    EXPECT_EQ(open("bad.qex", KIND_RAW_DATA).result, 2);
    EXPECT_EQ(FileUnits.handle(UNIT_DATA), -1);
    EXPECT_EQ(backend().beeps, beeps + 1);
    EXPECT_EQ(trimmed(text_at(21, 1, 80)), "");  // cleared again
  }
}

TEST_F(DataFileTest, NotFoundAndTheExpectedMatrixName) {
  auto [first, second] = refusal_lines("nothere.qex", KIND_RAW_DATA);
  EXPECT_EQ(trimmed(first), "File nothere.qex");
  EXPECT_EQ(trimmed(second), "was not found on specified disk.");

  // The DOS error of the failed open does not spoil the next open.
  write_file("raw.qex", test::raw_two_variables());
  std::tie(first, second) = refusal_lines("raw.qex", KIND_MATRIX);
  EXPECT_EQ(trimmed(second), "is not a M A T R I X  file; it is a   RAW data  file.");
}

// A program may refuse files of fewer variables than the package allows, with
// a text of its own; a file at the limit is accepted.
TEST_F(DataFileTest, CallerLimitOnVariables) {
  write_file("m.qex", test::matrix_three());
  // The leading blank counts: `trimmed` removes blanks at the end only, so the caller's text must
  // appear exactly as given.
  constexpr std::string_view own = " has too many variables; max. for matrices is 2.";
  auto open_limited = [&](int16_t limit) {
    Opened o;
    o.result = open_data_file(0, 20, 2, UNIT_GRAPH_DATA, KIND_MATRIX, o.cases, o.variables, padded("m.qex", 41),
                              o.extension_pos, o.record_count, records_.directory, records_.spans(), limit,
                              own);
    return o;
  };
  try {
    open_limited(2);
    ADD_FAILURE() << "no key wait";
  } catch (const ScriptExhausted&) {
    EXPECT_EQ(trimmed(text_at(21, 2, 78)), trimmed(std::string(own)));
  }
  script({ENTER});
  EXPECT_EQ(open_limited(2).result, 2);
  EXPECT_EQ(FileUnits.handle(UNIT_GRAPH_DATA), -1);
  // The matrix has three variables, so a limit of 3 is just met: the comparison is "more than",
  // not "at least".
  EXPECT_EQ(open_limited(3).result, 0);
  close_unit(UNIT_GRAPH_DATA);
}

TEST_F(DataFileTest, EmptyRawFileIsRefusedWithItsMessage) {
  std::string file = test::raw_two_variables();
  // Offset 8 of the preamble holds the number of cases.
  test::poke32(file, 8, 0);
  write_file("empty.qex", file);
  try {
    open("empty.qex", KIND_RAW_DATA);
    ADD_FAILURE() << "no message";
  } catch (const ScriptExhausted&) {
    EXPECT_EQ(text_at(25, 1, 12), " Empty file ");
  }
  // Two waits need a key: the "Empty file" message and the refusal after it.
  script({ENTER, ENTER});
  EXPECT_EQ(open("empty.qex", KIND_RAW_DATA).result, 2);
  EXPECT_EQ(FileUnits.handle(UNIT_DATA), -1);

  // Zero cases are accepted for a matrix, and for raw data whose info record
  // holds 3 or more at bytes 18-19.
  std::string matrix = test::matrix_three();
  test::poke32(matrix, 8, 0);
  write_file("m0.qex", matrix);
  EXPECT_EQ(open("m0.qex", KIND_MATRIX).result, 0);
  // 34 is where the info record starts in a file with five directory entries, 24 + 2 x 5.
  test::poke16(file, 34 + INFO_MATRIX_TYPE, 3);
  write_file("r0.qex", file);
  EXPECT_EQ(open("r0.qex", KIND_RAW_DATA).result, 0);
}

TEST_F(DataFileTest, ShortFileIsAReadError) {
  // The cut at 150 falls just behind the names, 34 + 20 + 80 + 16. Preamble and directory are
  // complete and valid, so the failure comes from reading the fourth record.
  write_file("short.qex", test::raw_two_variables().substr(0, 150));
  try {
    open("short.qex", KIND_RAW_DATA);
    ADD_FAILURE() << "no message";
  } catch (const ScriptExhausted&) {
    EXPECT_EQ(text_at(25, 1, 21), " Internal read error ");
  }
  script({ENTER, ENTER});
  EXPECT_EQ(open("short.qex", KIND_RAW_DATA).result, 2);
  EXPECT_EQ(FileUnits.handle(UNIT_DATA), -1);
  EXPECT_EQ(trimmed(text_at(21, 1, 80)), "");
}

TEST_F(DataFileTest, AcceptedEdges) {
  // A value size below 5 is read as 4.
  std::string file = test::raw_two_variables();
  test::poke32(file, 16, 2);
  write_file("two.qex", file);
  // The record lengths in the file are those for 4-byte values, so the file passes only if the
  // size has been corrected before the lengths are checked.
  ASSERT_EQ(open("two.qex", KIND_RAW_DATA).result, 0);
  EXPECT_EQ(DataFileLayout.value_size, 4);

  // Exactly 300 variables: records of 2400, 600 and 1200 bytes; data at 3584.
  std::string big =
      hex("51 45 58 20  6C D9 FF FF  01 00 00 00") + test::le32(300) + test::le32(4) + test::le32(5);
  // The limit of 300 variables gives the longest records allowed at this value size: 8, 2 and 4
  // bytes for each variable.
  big += test::le16(20) + test::le16(80) + test::le16(2400) + test::le16(600) + test::le16(1200);
  big += std::string(20, '\0') + padded("big", 80) + std::string(2400, 'N') + std::string(600, '\x06') +
         std::string(1200, '\0');
  // 4334 rounded up to a multiple of 512 is 9 x 512 = 4608. The one case follows with 300 values
  // of 4 bytes.
  big = test::zeros_to(big, 4608) + std::string(1200, '\0');
  write_file("big.qex", big);
  const Opened o = open("big.qex", KIND_RAW_DATA);
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.variables, 300);
  EXPECT_EQ(DataFileLayout.data_start, 4608);  // (4 + 10) x 300 + 134 = 4334
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 4608);
}

TEST_F(DataFileTest, RecordCountLimitsTheRecordsRead) {
  write_file("b.qex", test::raw_labelled_double());
  const Opened o = open("b.qex", KIND_RAW_DATA, UNIT_DATA, 0, 3);
  ASSERT_EQ(o.result, 0);
  // The count returned is that of the file, 8, not the 3 records that were asked for and read.
  EXPECT_EQ(o.record_count, 8);
  EXPECT_EQ(records_.record(3, 16), padded("REGION", 8) + padded("SATISF", 8));
  EXPECT_EQ(records_.bytes[3][0], 0xEE);  // record 4 not read
  // Skipping the remaining records does not change where the unit stands afterwards.
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 512);
}

TEST_F(DataFileTest, CaseNameIsReadAndSkipped) {
  write_file("b.qex", test::raw_labelled_double());
  ASSERT_EQ(open("b.qex", KIND_RAW_DATA).result, 0);
  // Moves to the second case, at 534, where the name comes before the values.
  FileUnits.position(UNIT_DATA) = case_record_position(DataFileLayout, 2, 2);
  FieldFormat.column = 5;
  ASSERT_EQ(read_case_name_field(UNIT_DATA), 0);
  // The name goes into the line buffer from the column set in the field format, and the position
  // moves on by its 6 bytes to the first value.
  EXPECT_EQ(LineBuffer.text(5, 6), "South ");
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 534 + 6);
  std::array<uint8_t, 16> values{};
  FileUnits.byte_count = 16;
  ASSERT_EQ(read_unit_block(UNIT_DATA, values), 0);
  // The first value of this case is the all-ones marker. It is compared as bits because such a
  // pattern is not a number in floating point and would not compare equal even to itself.
  EXPECT_EQ(get_u32(values.data(), 0), 0xFFFFFFFFu);
  EXPECT_EQ(get_f64(values.data(), 8), 1.0);
}

TEST_F(DataFileTest, CreateLeavesAnExistingFileAlone) {
  write_file("old.qex", "keep me");
  Records r;
  // A status of 0 gives no permission to overwrite. The call then returns 1 and sets the status to
  // 1, with the unit closed.
  int16_t count = 0, status = 0;
  std::array<int16_t, 10> dir{};
  EXPECT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 1, 3, padded("old.qex", 41), "", 0, 8, count, dir,
                             r.spans(), status),
            1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(read_file("old.qex"), "keep me");
  EXPECT_EQ(FileUnits.handle(UNIT_GRAPH_DATA), -1);
}

// An overwritten file keeps its old contents until the new one is complete
// and closed; a new file given up on the way leaves the old one whole.
TEST_F(DataFileTest, OverwriteTakesTheNameOnlyWhenTheNewFileIsClosed) {
  write_file("old.qex", "old contents");
  Records r;
  int16_t count = 0, status = OVERWRITE_EXISTING;
  std::array<int16_t, 10> dir{};
  ASSERT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 1, 3, padded("old.qex", 41), "", 0, 8, count, dir,
                             r.spans(), status),
            0);
  // The creation has succeeded and the new header is written, yet the name still leads to the old
  // contents.
  EXPECT_EQ(read_file("old.qex"), "old contents");
  abandon_unit(UNIT_GRAPH_DATA);
  EXPECT_EQ(read_file("old.qex"), "old contents");
  EXPECT_EQ(FileUnits.handle(UNIT_GRAPH_DATA), -1);

  // Both variables were changed by the first call. A count of 0 has the directory worked out
  // again, and the status must renew the permission.
  count = 0;
  status = OVERWRITE_EXISTING;
  ASSERT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 1, 3, padded("old.qex", 41), "", 0, 8, count, dir,
                             r.spans(), status),
            0);
  close_unit(UNIT_GRAPH_DATA);
  const std::string now = read_file("old.qex");
  // The kind is read from bytes 4 to 7, so the file must have at least 8 bytes before the next
  // check looks at them.
  ASSERT_GE(now.size(), 8u);
  EXPECT_EQ(get_i32(reinterpret_cast<const uint8_t*>(now.data()), 4), KIND_MATRIX);
  size_t entries = 0;
  // Counts whatever else lies in the test's directory; after both the abandoned and the completed
  // file, nothing but "old.qex" may be there.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) entries += e.path().filename() != "old.qex";
  EXPECT_EQ(entries, 0u) << "a temporary file was left behind";
}

TEST_F(DataFileTest, CreatePrintsTheSavedLineWhenOutputIsOpen) {
  // The saved line is printed only while an output file is open and the report style allows it, so
  // both are arranged before the data file is created.
  Session.output_mode = 2;
  Session.report_style = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  PrintLayout.page_length = 60;
  create_unit_file(UNIT_OUTPUT_FILE, "report.txt");
  ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  ASSERT_TRUE(is_output_open());
  Records r;
  const std::string header = padded("distances of the towns", 80);
  // The second record is the header text. It goes into the data file and is also printed below the
  // saved line.
  std::copy(header.begin(), header.end(), r.bytes[1].begin());
  int16_t count = 0, status = OVERWRITE_EXISTING;
  std::array<int16_t, 10> dir{};
  // 15 is the length of "DISSIMILARITIES"; the padding behind it must not get into the printed
  // line.
  ASSERT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 5, 2, padded("dist.qex", 41),
                             padded("DISSIMILARITIES", 41), 15, 8, count, dir, r.spans(), status),
            0);
  close_unit(UNIT_GRAPH_DATA);
  // The report is closed before it is read back, so that its contents are complete on disk.
  close_unit(UNIT_OUTPUT_FILE);
  EXPECT_EQ(read_file("report.txt"), "DISSIMILARITIES saved in: dist.qex\r\ndistances of the towns\r\n\r\n");

  // Report style 1 prints nothing.
  Session.report_style = 1;
  create_unit_file(UNIT_OUTPUT_FILE, "quiet.txt");
  // "dist.qex" exists by now, so the permission is needed again; `count` and `dir` still hold the
  // directory of the first call.
  status = OVERWRITE_EXISTING;
  ASSERT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 5, 2, padded("dist.qex", 41),
                             padded("DISSIMILARITIES", 41), 15, 8, count, dir, r.spans(), status),
            0);
  close_unit(UNIT_GRAPH_DATA);
  close_unit(UNIT_OUTPUT_FILE);
  EXPECT_EQ(read_file("quiet.txt"), "");
}

TEST_F(DataFileTest, FailedCreateShowsTheWriteError) {
  Records r;
  int16_t count = 0, status = OVERWRITE_EXISTING;
  std::array<int16_t, 10> dir{};
  try {
    // The directory "nodir" does not exist, so the file cannot be created even with permission to
    // overwrite.
    create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 1, 3, padded("nodir/x.qex", 41), "", 0, 8, count, dir,
                     r.spans(), status);
    ADD_FAILURE() << "no message";
  } catch (const ScriptExhausted&) {
    EXPECT_EQ(text_at(25, 1, 22), " Internal write error ");
  }
  script({ENTER});
  status = OVERWRITE_EXISTING;
  EXPECT_EQ(create_data_file(UNIT_GRAPH_DATA, KIND_MATRIX, 1, 3, padded("nodir/x.qex", 41), "", 0, 8, count,
                             dir, r.spans(), status),
            1);
  // The return value is 1 as for an existing file; the status tells the two apart, 3 here against
  // 1 there.
  EXPECT_EQ(status, 3);
}

// Element (i, j) of the lower triangle has the number i(i - 1)/2 + j, counted from 1: (3, 2) gives
// 3 + 2 = 5, and three rows hold 6. The symmetric form swaps the indices first, so (2, 5) is
// looked up as (5, 2).
TEST_F(DataFileTest, MatrixElementsArePackedByRows) {
  EXPECT_EQ(matrix_value_count(3), 6);
  EXPECT_EQ(packed_element_number(1, 1), 1);
  EXPECT_EQ(packed_element_number(3, 2), 5);
  EXPECT_EQ(symmetric_element_number(2, 5), packed_element_number(5, 2));
  write_file("m.qex", test::matrix_three());
  ASSERT_EQ(open("m.qex", KIND_MATRIX).result, 0);
  EXPECT_EQ(matrix_type_of(records_.bytes[0]), MATRIX_CORRELATION);
  // Element (3, 2) is 0.75.
  std::array<uint8_t, 4> v{};
  // Element 5 lies four values behind the start of the data, at 512 + 4 x 4 = 528.
  FileUnits.position(UNIT_DATA) = matrix_element_position(unit_layout(UNIT_DATA), 3, 2);
  FileUnits.byte_count = 4;
  ASSERT_EQ(read_unit_block(UNIT_DATA, v), 0);
  // 0.75 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(get_f32(v.data(), 0), 0.75f);
}

}  // namespace
}  // namespace qex
