// The data block of the start panels on the headless screen: naming and
// opening a data file, the weight, the output modes and the case selection,
// the refusals without a data file, closing a file, a condition carried over
// from the previous program, and the keys that leave the block.
#include "frame/data_spec_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/report_headings.h"
#include "services/selection_condition.h"
#include "tests/services/labelled_files.h"

namespace qex::test {
namespace {

constexpr uint16_t KEY_F1 = 0x3B00, KEY_F2 = 0x3C00, KEY_F4 = 0x3E00, KEY_F8 = 0x4200;
constexpr uint16_t KEY_PGUP = 0x4900, KEY_SPACE = 0x3920, KEY_N = 0x316E;
constexpr int16_t SCAN_F2 = 60, SCAN_F4 = 62;
constexpr int ROW = 20;
constexpr std::string_view PANEL_LETTERS = "vidxmcnta";

// The screen as the user sees it while the program waits for a key: the
// characters as code-page bytes and the attributes, 80 a row.
struct Shot {
  std::vector<uint8_t> chars, attrs;
  std::string text(int r, int c, int n) const {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += static_cast<char>(chars.at(static_cast<size_t>((r - 1) * 80 + c - 1 + i)));
    return out;
  }
  uint8_t attr(int r, int c) const { return attrs.at(static_cast<size_t>((r - 1) * 80 + c - 1)); }
};

Shot take_shot(const Console& c) {
  Shot s;
  for (int r = 1; r <= 25; ++r)
    for (int col = 1; col <= 80; ++col) {
      s.chars.push_back(c.cells.char_at(r, col));
      s.attrs.push_back(c.cells.attr_at(r, col));
    }
  return s;
}

class DataSpecDialog : public LabelledFileTest {
 protected:
  void SetUp() override {
    LabelledFileTest::SetUp();
    const std::filesystem::path samples = std::filesystem::path(QEX_BINARY_DIR) / "samples";
    for (const char* f : {"towns.qex", "fitness.qex", "places.qex"})
      std::filesystem::copy_file(samples / f, path(f));
    ASSERT_EQ(mkdata("condition --data towns.qex --header \"Towns above 100 thousand\" \"V1 > 100\" towns.s"),
              0)
        << read_file("mkdata.err");

    // The module's record arrays, in the arena so that F10 can list the names.
    const uint32_t at = alloc_dos_memory((20 + 80 + 8 * 300 + 2 * 300 + 8 * 300) / 16 + 1);
    ASSERT_NE(at, 0u);
    uint32_t next = at;
    auto take = [&](uint32_t n) {
      std::span<uint8_t> s = set_arg_to_linear(next, n);
      next += n;
      return s;
    };
    arrays_.info = take(20);
    arrays_.header = take(80);
    arrays_.names = take(8 * 300);
    arrays_.formats = take(2 * 300);
    arrays_.missing = take(8 * 300);

    Session.input_file_state = 1;
    Session.condition_file_state = 1;
    Session.output_mode = 1;
    Session.panel_cursor_row = 16;
    backend().on_key_wait = [this](const Console& c) { shots_.push_back(take_shot(c)); };
  }

  void type(const std::string& text) {
    for (char c : text) backend().script.push_back(static_cast<uint8_t>(c));
  }
  int run(uint8_t direct_entry, uint8_t key_pending) {
    return edit_data_specs(ROW, direct_entry, key_pending, cursor_, arrays_, PANEL_LETTERS);
  }
  // Enters the block with F1 and names the file.
  int open_file(const std::string& name) {
    LastKey.code = SCAN_F1;
    type(name + "\r");
    return run(0, 1);
  }
  uint8_t role(int r) const { return ScreenAttributes.roles[static_cast<size_t>(r)]; }
  std::string now(int r, int c, int n) const { return take_shot(console()).text(r, c, n); }

  DataSpecArrays arrays_;
  DataSpecCursor cursor_;
  std::vector<Shot> shots_;
};

TEST_F(DataSpecDialog, OpenWeightOutputModesAndLoadedCondition) {
  // First entry: the hint above the block; F1 asks for the file's name.
  script({KEY_F1});
  type("towns.qex\r");
  EXPECT_EQ(run(0, 0), 1);
  ASSERT_EQ(shots_.size(), 11u);
  const Shot& entry = shots_[0];
  EXPECT_EQ(entry.text(19, 50, 30), " PgUp; F9-help/options; <esc> ");
  EXPECT_EQ(entry.attr(19, 50), role(ROLE_HIGHLIGHT));
  EXPECT_EQ(entry.text(18, 50, 30), std::string(30, '\xCD'));
  EXPECT_EQ(entry.attr(18, 50), role(ROLE_FRAME));
  EXPECT_EQ(entry.text(20, 3, 22), "F1 - data file: NONAME");
  EXPECT_EQ(entry.attr(20, 3), role(ROLE_HIGHLIGHT));  // the current item
  EXPECT_EQ(entry.attr(20, 19), role(ROLE_BRIGHT));
  EXPECT_EQ(entry.text(21, 3, 21), "F2 - weight:  OFF    ");
  EXPECT_EQ(entry.text(21, 34, 18), "F4 - printer:  OFF");
  EXPECT_EQ(entry.text(21, 60, 17), "F8 - select:  off");

  // The name is edited in the file line, its prompt below it.
  const Shot& naming = shots_[1];
  EXPECT_EQ(naming.text(21, 19, 20), "Enter DATA file name");
  EXPECT_EQ(naming.text(20, 19, 6), "noname");
  EXPECT_EQ(naming.text(25, 1, 56), " Enter (global) file name (or press <F1> to select file)");

  // Opened: the block is left at once, framed, with PgUp as the last key.
  EXPECT_EQ(LastKey.code, SCAN_PGUP);
  EXPECT_EQ(Session.input_file_state, 3);
  EXPECT_EQ(Session.condition_file_state, 2);
  EXPECT_EQ(Session.variable_count, 5);
  EXPECT_EQ(Session.case_count, 15);
  EXPECT_EQ(now(20, 19, 10), "towns.qex ");
  EXPECT_EQ(now(23, 1, 35), "header of  DATA    file: towns.qex ");
  EXPECT_EQ(now(23, 65, 16), "    15c *   5v/N");
  EXPECT_EQ(now(24, 1, 52), "Fifteen towns: size, income, work, green space, age ");
  EXPECT_EQ(now(19, 1, 3), "\xC9\xCD\xCD");
  EXPECT_EQ(now(22, 80, 1), "\xBC");
  EXPECT_EQ(attr_at(20, 3), role(ROLE_HOTKEY));  // no cursor once left
  EXPECT_EQ(attr_at(20, 6), role(ROLE_NORMAL));
  EXPECT_NE(OptionFlags.variable_names, 0u);  // F10 lists the file's names

  // Back into the block with F2: the weight variable is asked for.
  shots_.clear();
  LastKey.code = SCAN_F2;
  type("2\r");
  script({KEY_F4, KEY_F4, KEY_F4, KEY_F8});
  type("l\r");
  script({test::KEY_ESC});
  EXPECT_EQ(run(0, 1), 0);
  ASSERT_EQ(shots_.size(), 9u);
  EXPECT_EQ(shots_[0].text(24, 1, 23), " Enter variable number ");
  EXPECT_EQ(shots_[2].text(21, 17, 8), "INCOME  ");
  EXPECT_EQ(shots_[2].attr(21, 17), role(ROLE_BRIGHT));
  // F4 goes round DISK, ON and OFF.
  EXPECT_EQ(shots_[3].text(21, 48, 6), " DISK ");
  EXPECT_EQ(shots_[4].text(21, 48, 6), " ON   ");
  EXPECT_EQ(shots_[5].text(21, 48, 6), " OFF  ");
  // F8 switches the selection on and offers to edit or load a condition.
  EXPECT_EQ(shots_[6].text(23, 1, 17), " CASE SELECTION: ");
  EXPECT_EQ(shots_[7].text(23, 7, 31), "CASE SELECT CONDITION file name");
  EXPECT_EQ(shots_[7].text(23, 40, 7), "towns.s");
  // Loaded: the condition file's extension in the field, its header below.
  const Shot& loaded = shots_[8];
  EXPECT_EQ(loaded.text(21, 73, 4), " s  ");
  EXPECT_EQ(loaded.attr(21, 74), role(ROLE_BRIGHT));
  EXPECT_EQ(loaded.text(23, 1, 33), "header of \"SELECT\" file: towns.s ");
  EXPECT_EQ(loaded.text(24, 1, 25), "Towns above 100 thousand ");
  EXPECT_EQ(loaded.text(21, 17, 8), "INCOME  ");

  EXPECT_EQ(LastKey.code, 27);
  EXPECT_EQ(WeightSpec.on, 1);
  EXPECT_EQ(WeightSpec.variable, 2);
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(Session.condition_file_state, 3);
  EXPECT_EQ(Session.selection_active, 1);
  EXPECT_EQ(SelectionCondition.text.trimmed(), "V1 > 100");
  EXPECT_EQ(SelectionCondition.code_length, 4);
  EXPECT_EQ(Session.condition_file_name.trimmed(), "towns.s");
}

TEST_F(DataSpecDialog, WeightAndSelectionNeedADataFile) {
  for (uint16_t key : {KEY_F2, KEY_F8}) {
    shots_.clear();
    const int beeps = backend().beeps;
    script({key, test::KEY_ENTER, test::KEY_ESC});
    EXPECT_EQ(run(0, 0), 0);
    ASSERT_EQ(shots_.size(), 3u);
    EXPECT_EQ(shots_[1].text(25, 1, 27), " First select a data file  ");
    EXPECT_GT(backend().beeps, beeps);
    EXPECT_EQ(WeightSpec.on, 0);
    EXPECT_EQ(Session.condition_file_state, 1);
    EXPECT_EQ(shots_[2].text(21, 17, 3), "OFF");
  }
}

TEST_F(DataSpecDialog, F1ClosesTheFileAndOffersToSaveTheSelection) {
  ASSERT_EQ(open_file("towns.qex"), 1);
  WeightSpec.on = 1;
  Session.condition_file_state = 3;
  Session.selection_active = 1;
  SelectionCondition.unsaved = 1;
  shots_.clear();
  LastKey.code = SCAN_F1;
  script({KEY_N, test::KEY_ESC, test::KEY_ESC});
  EXPECT_EQ(run(0, 1), 1);
  ASSERT_EQ(shots_.size(), 3u);
  EXPECT_EQ(shots_[0].text(25, 1, 52), " Do you want to save the selection conditions? (Y/N)");
  EXPECT_EQ(shots_[1].text(21, 19, 20), "Enter DATA file name");
  EXPECT_EQ(shots_[2].text(20, 19, 7), "NONAME ");
  EXPECT_EQ(shots_[2].text(23, 1, 20), std::string(20, ' '));  // the old header line is gone
  EXPECT_EQ(Session.input_file_state, 1);
  EXPECT_EQ(FileUnits.handle(UNIT_DATA), -1);
  EXPECT_EQ(WeightSpec.on, 0);
  EXPECT_EQ(Session.condition_file_state, 2);
  EXPECT_EQ(Session.selection_active, 0);
  EXPECT_EQ(OptionFlags.option(OPTION_NAME_REVIEW) & 1, 0);
}

TEST_F(DataSpecDialog, AFileThatCannotBeOpenedLeavesNoFileNamed) {
  LastKey.code = SCAN_F1;
  type("absent.qex\r");
  script({test::KEY_ENTER, test::KEY_ESC});  // the refusal's key wait, then out
  EXPECT_EQ(run(0, 1), 0);
  ASSERT_GE(shots_.size(), 2u);
  EXPECT_EQ(shots_[shots_.size() - 2].text(23, 1, 16), " File absent.qex");
  EXPECT_EQ(Session.input_file_state, 1);
  EXPECT_EQ(now(20, 19, 7), "NONAME ");
  EXPECT_EQ(LastKey.code, 27);
}

TEST_F(DataSpecDialog, AConditionCarriedOverIsLoadedOnceTheDataFileIsOpen) {
  // As the panel finds the settings of the previous program: a data file and
  // a condition file to be used.
  Session.input_file_name.assign("towns.qex");
  Session.input_file_state = 2;
  Session.condition_file_name.assign("towns.s");
  Session.condition_file_state = 3;
  WeightSpec.on = 1;
  WeightSpec.variable = 5;
  EXPECT_EQ(run(0, 0), 1);  // no key is read
  EXPECT_TRUE(shots_.empty());
  EXPECT_EQ(LastKey.code, SCAN_PGUP);
  EXPECT_EQ(Session.selection_active, 1);
  EXPECT_EQ(SelectionCondition.code_length, 4);
  EXPECT_EQ(now(21, 73, 4), " s  ");
  EXPECT_EQ(now(23, 1, 33), "header of \"SELECT\" file: towns.s ");
  // The carried weight variable is shown by its name in this file.
  EXPECT_EQ(now(21, 17, 8), "AGE     ");
}

TEST_F(DataSpecDialog, AMissingWeightVariableSwitchesWeightingOff) {
  Session.input_file_name.assign("towns.qex");
  Session.input_file_state = 2;
  WeightSpec.on = 1;
  WeightSpec.variable = 6;
  EXPECT_EQ(run(0, 0), 1);
  EXPECT_EQ(WeightSpec.on, 0);
  EXPECT_EQ(now(21, 17, 8), "OFF     ");
}

TEST_F(DataSpecDialog, AMatrixInputShowsNoHeaderLineAndNoWeight) {
  Session.request_word = MATRIX_REQUEST_MARK;
  Session.input_file_name.assign("places.qex");
  Session.input_file_state = 2;
  LastKey.code = 0;
  EXPECT_EQ(run(0, 0), 1);
  EXPECT_EQ(LastKey.code, 0);
  EXPECT_EQ(Session.input_file_state, 3);
  EXPECT_EQ(now(20, 19, 11), "places.qex ");
  EXPECT_EQ(now(23, 1, 80), std::string(80, ' '));
  // F2 is no key of the block with a matrix: it is passed over.
  shots_.clear();
  LastKey.code = SCAN_F2;
  script({test::KEY_ESC});
  EXPECT_EQ(run(0, 1), 0);
  EXPECT_EQ(WeightSpec.on, 0);
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(shots_[0].text(24, 1, 23), std::string(23, ' '));
}

struct LeaveCase {
  std::vector<uint16_t> keys;
  int16_t last_key;
  int waits;
};

TEST_F(DataSpecDialog, KeysThatLeaveTheBlock) {
  const LeaveCase cases[] = {
      {{KEY_PGUP}, SCAN_PGUP, 1},
      {{test::KEY_UP}, SCAN_UP, 1},                                // on the first item
      {{test::KEY_DOWN, test::KEY_UP, test::KEY_UP}, SCAN_UP, 3},  // up to it, then out
      {{test::KEY_ENTER}, 13, 1},
      {{0x1071 /* q */, 0x2F56 /* V */}, 'v', 2},  // a panel letter, case folded; others are ignored
  };
  for (const LeaveCase& c : cases) {
    shots_.clear();
    cursor_ = DataSpecCursor{};
    for (uint16_t k : c.keys) backend().script.push_back(k);
    EXPECT_EQ(run(0, 0), 0);
    EXPECT_EQ(LastKey.code, c.last_key) << c.keys.size();
    EXPECT_EQ(static_cast<int>(shots_.size()), c.waits);
    EXPECT_TRUE(backend().script.empty());
  }
}

TEST_F(DataSpecDialog, SpaceRepeatsTheCurrentItemAndDirectEntryAsksForAName) {
  // F4 then Space: the output mode moves on twice.
  LastKey.code = SCAN_F4;
  script({KEY_SPACE, test::KEY_ESC});
  run(0, 1);
  EXPECT_EQ(Session.output_mode, 3);
  EXPECT_EQ(now(21, 48, 6), " ON   ");

  // Direct entry goes to the file name at once, whatever the cursor was on.
  shots_.clear();
  type("fitness\r");
  EXPECT_EQ(run(1, 0), 1);
  EXPECT_EQ(shots_[0].text(21, 19, 20), "Enter DATA file name");
  EXPECT_EQ(Session.input_file_name.trimmed(), "fitness.QEX");
  EXPECT_EQ(now(23, 65, 16), "    30c *   6v/E");
}

TEST_F(DataSpecDialog, PeekValueSizeReadsThePreambleAndLeavesTheUnitClosed) {
  const struct {
    const char* file;
    int result;
    int16_t size;
  } cases[] = {{"towns.qex", 0, 4}, {"fitness.qex", 0, 8}, {"absent.qex", 1, 0}};
  for (const auto& c : cases) {
    Session.input_file_name.assign(c.file);
    int16_t size = 0;
    EXPECT_EQ(peek_value_size(size), c.result) << c.file;
    EXPECT_EQ(size, c.size) << c.file;
    EXPECT_LE(FileUnits.handle(UNIT_DATA), 0) << c.file;
  }
}

}  // namespace
}  // namespace qex::test
