// The function-key menu (F9): its items offered by the option flags, the
// output mode and report style it cycles, the job header it edits, the help
// and the review it opens; the macro review (Ctrl+End) and the command record.
#include "frame/function_key_menu.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frame/child_programs.h"
#include "frame/dos_primitives.h"
#include "frame/help_viewer.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "services/file_units.h"
#include "tests/frame/key_test_support.h"

namespace qex::test {
namespace {

using ::testing::HasSubstr;

constexpr uint16_t K_SPACE = 0x3920, K_DOWN = 0x5000;
uint16_t k_f(int n) {
  return static_cast<uint16_t>((0x3A + n) << 8);
}
constexpr uint32_t NAME_TABLE = 0x20000;
const std::string NOT_AVAILABLE = " This option not available now ";

class FunctionKeyMenuTest : public KeyReaderTest {
 protected:
  void SetUp() override {
    KeyReaderTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
    CurrentModule.number = MODULE_CLUSTER;
    set_option_flags(MODULE_OPTION_MASK);
    Session.output_mode = 2;
    Session.report_style = 1;
  }
  // The menu from F9 to its close; the keys must close it.
  void run(std::initializer_list<uint16_t> keys) {
    script(keys);
    ASSERT_NO_THROW(run_function_key_menu()) << dump();
    EXPECT_TRUE(backend().script.empty());
  }
  std::string row(size_t wait, int r, int col = 1, int n = 80) const {
    // Rows are UTF-8: columns are counted in characters.
    const std::string s = row_at_wait(wait, r);
    std::string out;
    int c = 1;
    for (size_t i = 0; i < s.size();) {
      size_t len = 1;
      const auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0xF0)
        len = 4;
      else if (b >= 0xE0)
        len = 3;
      else if (b >= 0xC0)
        len = 2;
      if (c >= col && c < col + n) out += s.substr(i, len);
      i += len;
      ++c;
    }
    return out;
  }
  // The output mode and report style shown beside their items while the menu waited for key i.
  std::string output_shown(size_t i) const { return row(i, 4, 64, 8); }
  std::string style_shown(size_t i) const { return row(i, 5, 70, 7); }
  std::string last_row(size_t i) const { return row_at_wait(i, 25); }
};

TEST_F(FunctionKeyMenuTest, TheWindowShowsTheItemsAndTheReminders) {
  run({K_ESC});
  EXPECT_EQ(row(0, 2, 50, 18), "F1  - Quick Editor");
  EXPECT_EQ(row(0, 9, 50, 23), "F10 - review data specs");
  EXPECT_THAT(row_at_wait(0, 10), HasSubstr("├────────── M O U S E ─────────┤"));
  EXPECT_THAT(row_at_wait(0, 16), HasSubstr(" M A C R O S "));
  EXPECT_THAT(row_at_wait(0, 20), HasSubstr(" S T O P "));
  EXPECT_THAT(row_at_wait(0, 21), HasSubstr("<Ctrl>C, <Ctrl+Break> - stop"));
  EXPECT_THAT(row_at_wait(0, 24), HasSubstr(" <cr>/<esc> "));
  EXPECT_EQ(output_shown(0), " DISK   ");
  EXPECT_EQ(style_shown(0), " BRIEF ");
  // The menu is gone and may open again.
  EXPECT_EQ(text_at(2, 50, 18), std::string(18, ' '));
  EXPECT_EQ(OptionFlags.option(OPTION_FUNCTION_KEY_MENU), OPTION_OFFERED);
}

// Three presses of F4 (or F4 and the space bar twice) go round from DISK to
// DISK; closing with the mode unchanged opens nothing.
TEST_F(FunctionKeyMenuTest, OutputModeGoesRoundAndBackToDiskOpeningNothing) {
  for (const auto& keys : {std::vector<uint16_t>{k_f(4), k_f(4), k_f(4), K_ESC},
                           std::vector<uint16_t>{k_f(4), K_SPACE, K_SPACE, K_ENTER}}) {
    screens_.clear();
    for (uint16_t w : keys) backend().script.push_back(w);
    ASSERT_NO_THROW(run_function_key_menu()) << dump();
    ASSERT_EQ(screens_.size(), 4u);
    EXPECT_EQ(output_shown(1), " PRINTER");
    EXPECT_EQ(output_shown(2), " OFF    ");
    EXPECT_EQ(style_shown(2), "  OFF  ");
    EXPECT_EQ(output_shown(3), " DISK   ");
    EXPECT_EQ(Session.output_mode, 2);
    EXPECT_LE(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
    EXPECT_LE(FileUnits.handle(UNIT_PRINTER), 0);
  }
}

TEST_F(FunctionKeyMenuTest, ReportStyleGoesRoundAndIsRefusedWithOutputOff) {
  run({k_f(5), k_f(5), k_f(5), k_f(5), K_ESC});
  EXPECT_EQ(style_shown(1), " SHORT ");
  EXPECT_EQ(style_shown(2), " MEDIUM");
  EXPECT_EQ(style_shown(3), " LONG  ");
  EXPECT_EQ(style_shown(4), " BRIEF ");
  EXPECT_EQ(Session.report_style, 1);

  Session.output_mode = 1;
  const int beeps = backend().beeps;
  run({k_f(5), K_ESC});
  EXPECT_EQ(Session.report_style, 1);
  EXPECT_GT(backend().beeps, beeps);
}

// Each item is offered only with its option; an item not offered answers
// with message 9.  Help follows the help selector while the menu is open.
TEST_F(FunctionKeyMenuTest, AnItemWithoutItsOptionAnswersMessageNine) {
  struct Case {
    int item;
    int fkey;
  };
  const std::vector<Case> cases = {{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 8}, {8, 10}};
  for (const Case& c : cases) {
    set_option_flags(MODULE_OPTION_MASK);
    OptionFlags.option(FUNCTION_KEY_MENU_OPTIONS[static_cast<size_t>(c.item - 1)]) = OPTION_WITHDRAWN;
    screens_.clear();
    run({k_f(c.fkey), K_ESC, K_ESC});
    EXPECT_THAT(last_row(1), HasSubstr(NOT_AVAILABLE)) << "item " << c.item;
    EXPECT_EQ(output_shown(2), " DISK   ") << "item " << c.item;
  }
  set_option_flags(MODULE_OPTION_MASK);
  HelpSelector.page = -1;
  screens_.clear();
  run({k_f(9), K_ESC, K_ESC});
  EXPECT_THAT(last_row(1), HasSubstr(NOT_AVAILABLE));
}

// The data-file review is offered while a file's names are registered; it
// runs with its option at 0 and leaves it offered.
TEST_F(FunctionKeyMenuTest, ReviewOfDataSpecsListsTheVariables) {
  std::memcpy(arena().resolve(NAME_TABLE, 16), "AGE     INCOME  ", 16);
  Session.variable_count = 2;
  OptionFlags.variable_names = NAME_TABLE;
  enable_review_key();
  run({k_f(10), K_ESC, K_ESC});
  EXPECT_EQ(row(1, 2, 28, 24), "V A R I A B L E  L I S T");
  EXPECT_THAT(row_at_wait(1, 5), HasSubstr("AGE"));
  EXPECT_EQ(OptionFlags.option(OPTION_NAME_REVIEW), OPTION_OFFERED);
}

TEST_F(FunctionKeyMenuTest, HelpOpensTheModuleHelpAndEscReturnsToTheMenu) {
  write_file("CLU.HLP", "HELP cluster page one\r\nsecond line\r\n");
  HelpSelector.page = 2;
  run({k_f(9), K_ESC, K_ESC});
  EXPECT_EQ(row(1, 1, 1, 21), "HELP cluster page one");
  EXPECT_EQ(row(2, 2, 50, 18), "F1  - Quick Editor");
}

// The job header is edited in the header box, kept at once and written to
// the settings file's first line.
TEST_F(FunctionKeyMenuTest, JobHeaderEditRoundTrip) {
  Session.job_header_line().assign("Old heading");
  std::vector<uint16_t> keys = {k_f(6)};
  for (char c : std::string("Towns 1990")) keys.push_back(k(c));
  keys.push_back(K_ENTER);
  keys.push_back(K_ESC);
  for (uint16_t w : keys) backend().script.push_back(w);
  ASSERT_NO_THROW(run_function_key_menu()) << dump();
  EXPECT_THAT(row_at_wait(1, 21), HasSubstr(" Enter job header"));
  EXPECT_THAT(row_at_wait(1, 22), HasSubstr("Old heading"));
  EXPECT_EQ(Session.job_header_line().trimmed(), "Towns 1990");

  // Esc in the box keeps the header.
  run({k_f(6), k('x'), K_ESC, K_ESC});
  EXPECT_EQ(Session.job_header_line().trimmed(), "Towns 1990");

  write_settings_file();
  EXPECT_EQ(read_file("conf_qex").substr(0, 12), "Towns 1990  ");
  Session.job_header_line().assign("");
  init_program();
  EXPECT_EQ(Session.job_header_line().trimmed(), "Towns 1990");
}

TEST_F(FunctionKeyMenuTest, ArrowsMoveAndOnlyTheSpaceBarOrAFunctionKeyActs) {
  run({K_DOWN, K_DOWN, K_ENTER});
  EXPECT_EQ(Session.output_mode, 2);
  // A changed mode opens its channel when the menu closes: the printer is
  // asked for (and refused here, which turns the output off).
  screens_.clear();
  run({K_DOWN, K_DOWN, K_SPACE, K_ESC, k('n')});
  EXPECT_EQ(output_shown(3), " PRINTER");
  EXPECT_THAT(last_row(4), HasSubstr(" Is printer ok?"));
  EXPECT_EQ(Session.output_mode, 1);
}

// ---- The tools that start child programs ----

// Stand-in viewers that note their name and argument list, in the package's
// own program folder.
class MenuChildTest : public FunctionKeyMenuTest {
 protected:
  void SetUp() override {
    FunctionKeyMenuTest::SetUp();
    for (const char* n : {"QEX_LIBEXEC", "PATH"}) {
      const char* v = std::getenv(n);
      saved_.emplace_back(n, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
    }
    ASSERT_EQ(mkdir(path("lib").c_str(), 0755), 0);
    setenv("QEX_LIBEXEC", path("lib").c_str(), 1);
    setenv("PATH", "/usr/bin:/bin", 1);
    for (const char* viewer : {"qex_qdat", "qex_sv", "qex_tv", "qscope"}) {
      const std::string where = std::string("lib/") + viewer;
      write_file(where, std::string("#!/bin/sh\nprintf '%s|' ") + viewer + " \"$@\" >> viewed.txt\n");
      ASSERT_EQ(chmod(path(where).c_str(), 0755), 0);
    }
  }
  void TearDown() override {
    for (const auto& [n, v] : saved_) {
      if (v)
        setenv(n.c_str(), v->c_str(), 1);
      else
        unsetenv(n.c_str());
    }
    FunctionKeyMenuTest::TearDown();
  }
  void type(std::vector<uint16_t>& keys, const std::string& text) {
    for (char c : text) keys.push_back(k(c));
  }
  void run_keys(const std::vector<uint16_t>& keys) {
    for (uint16_t w : keys) backend().script.push_back(w);
    ASSERT_NO_THROW(run_function_key_menu()) << dump();
    EXPECT_TRUE(backend().script.empty());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The viewer goes by the name's extension: data files to the data dump,
// condition files to the condition dump, anything else to the text pager; the
// name is its one argument, whatever characters it holds.
TEST_F(MenuChildTest, TheViewerIsChosenByTheExtension) {
  std::vector<uint16_t> keys;
  for (const char* name : {"towns.qex", "big.SEL", "notes.txt", "readme", "a b;rm x.txt"}) {
    keys.push_back(k_f(1));
    type(keys, name);  // the first key replaces the offered name
    keys.push_back(K_ENTER);
  }
  keys.push_back(K_ESC);
  run_keys(keys);
  EXPECT_EQ(read_file("viewed.txt"),
            "qex_qdat|towns.qex|qex_sv|big.SEL|qex_tv|notes.txt|qex_tv|readme|qex_tv|a b;rm x.txt|");
  // The prompt window offered the data-file pattern.
  EXPECT_EQ(row(1, 2, 37, 25), " Enter file name to view ");
  EXPECT_EQ(row(1, 4, 51, 28), " F1-expand global file name ");
}

TEST_F(MenuChildTest, AViewerThatCannotBeStartedIsReported) {
  ASSERT_EQ(unlink(path("lib/qex_qdat").c_str()), 0);
  Session.input_file_state = INPUT_OPEN;
  Session.input_file_name.assign("towns.qex");
  screens_.clear();
  run_keys({k_f(1), K_ENTER, K_ESC, K_ESC});
  EXPECT_EQ(row(1, 3, 37, 9), "towns.qex");  // the open data file is offered
  EXPECT_THAT(last_row(2), HasSubstr(" QEX: VIEWER cannot be loaded"));
  EXPECT_FALSE(exists("viewed.txt"));
}

// F8 runs the typed text as one command of the shell and comes back to the
// menu, the screen as it was.
TEST_F(MenuChildTest, DosCommandRunsAndTheMenuComesBack) {
  std::vector<uint16_t> keys = {k_f(8)};
  type(keys, "echo \"$((6*7))\" > answer.txt");
  keys.push_back(K_ENTER);
  keys.push_back(k(' '));
  keys.push_back(K_ESC);
  screens_.clear();
  run_keys(keys);
  EXPECT_EQ(read_file("answer.txt"), "42\n");
  EXPECT_EQ(row(1, 25, 1, 21), "     Type DOS command");
  const size_t any_key = screens_.size() - 2;
  EXPECT_EQ(row(any_key, 25, 1, 15), " press any key ");
  EXPECT_EQ(row(any_key + 1, 2, 50, 18), "F1  - Quick Editor");
}

TEST_F(MenuChildTest, EscAtTheDosPromptRunsNothing) {
  screens_.clear();
  run_keys({k_f(8), k('x'), K_ESC, K_ESC});
  EXPECT_EQ(row(3, 2, 50, 18), "F1  - Quick Editor");
}

// F3 starts the graph viewer, telling it a package program called it.
TEST_F(MenuChildTest, TheGraphItemStartsTheGraphViewer) {
  run_keys({k_f(3), K_ESC});
  EXPECT_EQ(read_file("viewed.txt"), "qscope|" + std::string(GRAPH_VIEWER_MARKER) + "|");
}

// The space bar on a listed name shows it: the directory part and the name.
TEST_F(MenuChildTest, TheSpaceBarInThePickerShowsTheFile) {
  ASSERT_EQ(mkdir(path("d").c_str(), 0755), 0);
  write_file("d/towns.qex", "x");
  std::array<char, 40> field{};
  field.fill(' ');
  const std::string pattern = "d/*.qex";
  std::copy(pattern.begin(), pattern.end(), field.begin());
  int16_t end = 1;
  OptionFlags.field_under_edit = field;
  OptionFlags.file_name_marker = &end;
  script({k(' '), K_ESC});
  EXPECT_EQ(pick_file_from_list(), 2);
  OptionFlags.file_name_marker = nullptr;
  OptionFlags.field_under_edit = {};
  EXPECT_EQ(read_file("viewed.txt"), "qex_qdat|d/towns.qex|");
}

// ---- The macro review ----

class MacroReviewTest : public FunctionKeyMenuTest {};

TEST_F(MacroReviewTest, DefinedMacrosShowTheirBytesAndMissingOnesSayNotDefined) {
  write_file("qexAlt01.mac", "abc");
  // 63 + 76 + 10 bytes: three rows.
  std::string long_macro(63, 'x');
  long_macro += std::string(76, 'y') + std::string(10, 'z');
  write_file("qexAlt02.mac", long_macro);
  OptionFlags.option(OPTION_MACRO_REVIEW) = OPTION_OFFERED;
  script({K_ESC});
  ASSERT_NO_THROW(review_macros()) << dump();
  EXPECT_EQ(row(0, 1, 37, 8), " MACROS ");
  EXPECT_EQ(row(0, 4, 3, 15), "<Alt> F1  = abc");
  EXPECT_EQ(row(0, 5, 3, 12), "<Alt> F2  = ");
  EXPECT_THAT(row_at_wait(0, 6), HasSubstr(std::string(76, 'y')));
  EXPECT_EQ(row(0, 7, 3, 10), std::string(10, 'z'));
  EXPECT_THAT(row_at_wait(0, 8), HasSubstr("<Alt> F3  = ▄▄▄ not defined ▄▄▄"));
  EXPECT_THAT(row_at_wait(0, 15), HasSubstr("<Alt> F10 = ▄▄▄ not defined ▄▄▄"));
  EXPECT_EQ(row(0, 25, 1, 15), " press any key ");
  EXPECT_EQ(text_at(4, 3, 15), std::string(15, ' '));
}

TEST_F(MacroReviewTest, ALongListingPausesWithMore) {
  // Macro 1 fills rows 4 to 23 and more: 63 + 20 * 76 bytes.
  write_file("qexAlt01.mac", std::string(63 + 20 * 76, 'm'));
  script({K_ESC, K_ESC});
  ASSERT_NO_THROW(review_macros()) << dump();
  EXPECT_EQ(row(0, 25, 1, 6), " More ");
  EXPECT_EQ(row(0, 23, 3, 5), "mmmmm");
  // The page goes on from row 4 over the old one, a rule under each newest
  // line: macros 2 to 10 on rows 5 to 13, the rule below them.
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─";
  EXPECT_EQ(row(1, 4, 3, 5), "mmmmm");
  EXPECT_EQ(row(1, 13, 3, 10), "<Alt> F10 ");
  EXPECT_EQ(row(1, 14, 3, 76), rule);
  EXPECT_EQ(row(1, 15, 3, 5), "mmmmm");  // the old page below
}

TEST(DosCommandRecord, LengthByteIsTextEndPlusThree) {
  const std::string typed = "dir /w";
  std::vector<uint8_t> text(typed.begin(), typed.end());
  text.resize(75, ' ');
  const DosCommandRecord r = build_dos_command(text, 7);
  EXPECT_EQ(r[0], 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 1), 9), "/c dir /w");
  EXPECT_EQ(build_dos_command(text, 1)[0], 4);
}

}  // namespace
}  // namespace qex::test
