// Condition files: a condition written by qex_mkdata loaded and compiled
// against the data file in use, stored again byte for byte as the
// hand-assembled fixture has it, and the stored records that are refused.
#include "services/condition_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "frame/session.h"
#include "platform/headless_console.h"
#include "services/condition_compiler.h"
#include "services/data_file.h"
#include "services/file_kind_table.h"
#include "services/file_units.h"
#include "services/selection_condition.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/services/labelled_files.h"

namespace qex {
namespace {

using test::hex;
using test::padded;

// Where the parts of the fixture's body lie.
constexpr size_t BODY = 512;
// The body opens with a 10-byte head that puts the constant count at byte 4 and the code length at
// byte 6, both 16-bit with the low byte first. The count is 1001 plus the number of constants and
// the length is one more than the number of code words.
constexpr size_t COUNT_AT = BODY + 4;
constexpr size_t LENGTH_AT = BODY + 6;
// Holds only for a file with one 4-byte constant, which lies between the 10-byte head and the
// code: 10 + 4 = 14.
constexpr size_t CODE_AT = BODY + 14;
// Three code words of two bytes follow byte 14, so the text starts at 20. Another number of
// constants or words, or 8-byte values, would move it.
constexpr size_t TEXT_AT = BODY + 20;

// Loads and saves go through the real file routines and the global SelectionCondition, so a test
// must open its data file before it loads a condition.
class ConditionFile : public test::LabelledFileTest {
 protected:
  void SetUp() override {
    LabelledFileTest::SetUp();
    // Row 25 is kept at every wait for a key, so an empty messages_ also shows that a load asked
    // nothing.
    backend().on_key_wait = [this](const Console& c) { messages_.push_back(screen_row_text(c, 25)); };
  }

  // The data file of the fixture: 3 cases of 2 single-precision variables.
  void open_two_variables() {
    write_file("data.qex", test::raw_two_variables());
    open_raw("data.qex");
  }

  // Gives -1 if the file does not open, otherwise the answer of load_condition: 0 for a condition
  // taken into force, 1 for a refused one. The unit is closed after a refusal too, so the next
  // load can use it again.
  int load(const std::string& name) {
    std::array<uint8_t, INFO_RECORD_SIZE> info{};
    std::array<uint8_t, HEADER_TEXT_SIZE> header{};
    HeaderRecordBuffers records{};
    records[0] = info;
    records[1] = header;
    std::array<int16_t, 10> directory{};
    int32_t cases = 0;
    int16_t variables = 0, extension = 0, count = 2;
    if (open_data_file(0, 20, 2, UNIT_CONDITION_FILE, KIND_SELECTION, cases, variables, padded(name, 41),
                       extension, count, directory, records) != 0)
      return -1;
    const int r = load_condition(UNIT_CONDITION_FILE);
    close_unit(UNIT_CONDITION_FILE);
    return r;
  }

  // Saves the condition in force; the key that the saved message waits for is typed.
  int save(const std::string& name, const std::string& header) {
    script({test::KEY_ENTER});
    return write_kind_file(UNIT_CONDITION_FILE, FILE_KIND_CONDITION, FixedText<40>(name),
                           FixedText<80>(header));
  }

  // The code words in use, without the unused rest of the array. The stored length is one too
  // high, so it must be at least 1; length 4 gives three words and length 1 gives none.
  static std::vector<int16_t> code() {
    const SelectionConditionRecord& c = SelectionCondition;
    return {c.code.begin(), c.code.begin() + (c.code_length - 1)};
  }

  std::vector<std::string> messages_;
};

TEST_F(ConditionFile, AToolMadeConditionIsCompiledOnLoadAndStoredAsTheFixture) {
  open_two_variables();
  ASSERT_EQ(mkdata("condition --data data.qex --header 'Tall ones' 'V1 = 5' made.s"), 0)
      << read_file("mkdata.err");
  // Set beforehand so that the 0 expected below can only come from the load.
  SelectionCondition.unsaved = 1;
  ASSERT_EQ(load("made.s"), 0);
  // Marked "?" in the file, it goes into force compiled.
  EXPECT_EQ(code(), (std::vector<int16_t>{1, 1001, -1}));
  EXPECT_EQ(SelectionCondition.constant_count, 1002);
  EXPECT_EQ(get_condition_constant(SelectionCondition, 1, 4), 5.0);
  EXPECT_EQ(SelectionCondition.verified_mark, ' ');
  EXPECT_EQ(SelectionCondition.include, 1);
  EXPECT_EQ(SelectionCondition.unsaved, 0);
  EXPECT_TRUE(messages_.empty());

  mark_condition_changed();
  ASSERT_EQ(save("saved.s", "Tall ones"), 0);
  EXPECT_EQ(read_file("saved.s"), test::condition_v1_is_5());
  EXPECT_EQ(SelectionCondition.unsaved, 0);
  EXPECT_EQ(Session.condition_file_name.trimmed(), "saved.s");
  EXPECT_EQ(Session.condition_file_header.trimmed(), "Tall ones");  // the file in use now
  ASSERT_EQ(messages_.size(), 1u);
  // The fixed words take 21 characters and the padded name 40, together 61.
  EXPECT_EQ(messages_[0].substr(0, 61), "\"SELECT\" is SAVED as " + padded("saved.s", 40));
}

TEST_F(ConditionFile, StoreAndLoadKeepTheConditionInDoublePrecision) {
  make_raw("dbl", "X,Y\n1,0.3\n2,0.5\n", "", "--double");
  open_raw("dbl.qex");
  // Compiles to 2, 1001, -6, 0, 1002, -2, -8: seven words, so the code length is 8, and two
  // constants make the count 1003, which is EB 03 in the file.
  SelectionCondition.text.assign("V2 >= 0.3 AND V0 < 3");
  SelectionCondition.include = 0;
  int16_t position = 0;
  ASSERT_EQ(compile_condition_text(SelectionCondition, 2, position), 0);
  const SelectionConditionRecord stored = SelectionCondition;
  ASSERT_EQ(save("dbl.s", "Double"), 0);
  const std::string bytes = read_file("dbl.s");
  // Two 8-byte constants and seven code words behind the head.
  ASSERT_EQ(bytes.size(), BODY + 10 + 16 + 14 + 152);
  EXPECT_EQ(bytes.substr(BODY, 10), hex("00 00 00 20  EB 03  08 00  00 00"));
  EXPECT_EQ(bytes.substr(BODY + 10, 8), hex("33 33 33 33 33 33 D3 3F"));  // 0.3

  // Emptied first, so that whatever matches the stored copy below was read from the file.
  SelectionCondition = SelectionConditionRecord{};
  ASSERT_EQ(load("dbl.s"), 0);
  EXPECT_EQ(SelectionCondition.include, 0);
  EXPECT_EQ(SelectionCondition.code, stored.code);
  EXPECT_EQ(SelectionCondition.constants, stored.constants);
  EXPECT_EQ(SelectionCondition.code_length, 8);
  EXPECT_EQ(SelectionCondition.text, stored.text);
}

TEST_F(ConditionFile, ALabelInAStoredTextIsLookedUpInTheDataFile) {
  make_raw("lab", "SEX,ANSWER\n1,1\n", "variable,value,label\nANSWER,1,Yes\nANSWER,2,No\n");
  open_raw("lab.qex");
  ASSERT_EQ(mkdata("condition --data lab.qex \"V2='No'\" lab.s"), 0) << read_file("mkdata.err");
  // The file keeps the label as text; the load finds ANSWER's code for "No", which is 2.
  ASSERT_EQ(load("lab.s"), 0);
  EXPECT_EQ(get_condition_constant(SelectionCondition, 1, 4), 2.0);
}

TEST_F(ConditionFile, StoredCodeIsNeverTakenOnTrust) {
  open_two_variables();
  // Code that would read variable 9 and constant 40: the text decides.
  std::string f = test::condition_v1_is_5();
  // The first code word is the variable, the second the constant: 1040 is 1001 + 39, the 40th.
  test::poke16(f, CODE_AT, 9);
  test::poke16(f, CODE_AT + 2, 1040);
  write_file("forged.s", f);
  ASSERT_EQ(load("forged.s"), 0);
  EXPECT_EQ(code(), (std::vector<int16_t>{1, 1001, -1}));

  // A blank text without code is the empty condition: every case is used.
  write_file("empty.s", f.substr(0, BODY) + hex("00 00 01 20  E9 03  01 00  00 00") + padded("", 152));
  ASSERT_EQ(load("empty.s"), 0);
  EXPECT_EQ(SelectionCondition.code_length, 1);
  EXPECT_EQ(SelectionCondition.constant_count, 1001);
  // An answer of 0 means that the case is used; without code the zero bytes of the case play no
  // part.
  EXPECT_EQ(evaluate_condition(std::vector<uint8_t>(16, 0)), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ConditionFile, RecordsThatAreRefused) {
  open_two_variables();
  std::string doubled;
  {
    // The same condition in a double-precision condition file.
    make_raw("dbl", "X,Y\n1,2\n", "", "--double");
    ASSERT_EQ(mkdata("condition --data dbl.qex 'V1 = 5' dbl.s"), 0);
    doubled = read_file("dbl.s");
  }
  struct Refusal {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Takes the file by value, so each row changes one count in a fresh copy and leaves the fixture
  // as it was.
  auto with = [](std::string f, size_t at, int16_t v) {
    test::poke16(f, at, v);
    return f;
  };
  const std::string f = test::condition_v1_is_5();
  // The table keeps pointers into this string, so it must outlive the loop over the refusals.
  const std::string bad_counts = " Condition refused: bad constant or code count ";
  // The counts lie just outside their limits: 1078 means 77 double constants where 76 fit, 1000 is
  // below the 1001 of no constants, length 153 means 152 words where 151 fit, and 0 is below the 1
  // of empty code. The text rows keep the valid head and code and replace only the text, so the
  // refusal comes from compiling it. A blank text is refused here because the length still says
  // three words.
  const Refusal refusals[] = {
      {"constant count 1153", with(f, COUNT_AT, 1153), bad_counts.c_str()},
      {"77 double constants", with(doubled, COUNT_AT, 1001 + 77), bad_counts.c_str()},
      {"constant count 1000", with(f, COUNT_AT, 1000), bad_counts.c_str()},
      {"code length 153", with(f, LENGTH_AT, 153), bad_counts.c_str()},
      {"code length 0", with(f, LENGTH_AT, 0), bad_counts.c_str()},
      {"a variable the file lacks", f.substr(0, TEXT_AT) + padded("V1 = 5 OR V3 = 1", 152),
       " Condition refused: Variable number out of range "},
      {"a label the variable lacks", f.substr(0, TEXT_AT) + padded("V1 = 'Yes'", 152),
       " Condition refused: Unrecognizable value "},
      {"a text that does not compile", f.substr(0, TEXT_AT) + padded("V1 = 5)", 152),
       " Condition refused: Too many rigth brackets "},
      {"code without text", f.substr(0, TEXT_AT) + padded("", 152), " Condition refused: code without text "},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    // The condition in force stays as it was.
    SelectionCondition = SelectionConditionRecord{};
    // Differs from the condition in the refused files, so a partly loaded record would show in the
    // comparisons.
    SelectionCondition.text.assign("V2 = 1");
    int16_t position = 0;
    ASSERT_EQ(compile_condition_text(SelectionCondition, 2, position), 0);
    // A successful load clears this flag, so finding it still 1 shows that the refusal left it
    // alone.
    SelectionCondition.unsaved = 1;
    const SelectionConditionRecord before = SelectionCondition;

    write_file("refused.s", r.bytes);
    messages_.clear();
    // Answers the wait of the refusal message; the key must be queued before the load.
    script({test::KEY_ENTER});
    // Exactly 1, since -1 would mean that the file never opened and its record was not examined.
    EXPECT_EQ(load("refused.s"), 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].substr(0, std::string(r.message).size()), r.message);
    EXPECT_EQ(SelectionCondition.text, before.text);
    EXPECT_EQ(SelectionCondition.code, before.code);
    EXPECT_EQ(SelectionCondition.code_length, before.code_length);
    EXPECT_EQ(SelectionCondition.unsaved, 1);
  }
  // One beep for each refusal, counted over the whole loop.
  EXPECT_EQ(backend().beeps, static_cast<int>(std::size(refusals)));
}

}  // namespace
}  // namespace qex
