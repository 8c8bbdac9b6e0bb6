#include "frame/help_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/console.h"
#include "services/file_units.h"
#include "tests/frame/key_test_support.h"

namespace qex {
namespace {

using test::k;
using test::K_ENTER;
using test::K_ESC;

constexpr uint16_t K_PGUP = 0x4900, K_PGDN = 0x5100, K_F8 = 0x4200, K_F7 = 0x4100;
uint16_t k_f(int n) {
  return static_cast<uint16_t>((0x3A + n) << 8);
}

const std::string BLANK_ROW(80, ' ');

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// A general help file of whole pages: line l of page p reads "G p.l", each
// line 80 characters and CR LF, 24 lines a page.
std::string general_help(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i)
    s += padded("G " + std::to_string(i / 24 + 1) + "." + std::to_string(i % 24 + 1)) + "\r\n";
  return s;
}

// A module help file: page p is "HELP p" followed by lines "M p.l".
std::string module_help(const std::vector<int>& lines_per_page) {
  std::string s;
  for (size_t p = 0; p < lines_per_page.size(); ++p) {
    s += "HELP " + std::to_string(p + 1) + "\r\n";
    for (int l = 2; l <= lines_per_page[p]; ++l)
      s += "M " + std::to_string(p + 1) + "." + std::to_string(l) + "\r\n";
  }
  return s;
}

class HelpViewerTest : public test::KeyReaderTest {
 protected:
  void SetUp() override {
    KeyReaderTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
    CurrentModule.number = MODULE_CLUSTER;
    const char* path = std::getenv("PATH");
    had_path_ = path != nullptr;
    if (had_path_) saved_path_ = path;
    // No help file of the machine's may answer for a missing one.
    setenv("PATH", "", 1);
  }
  void TearDown() override {
    if (had_path_)
      setenv("PATH", saved_path_.c_str(), 1);
    else
      unsetenv("PATH");
    KeyReaderTest::TearDown();
  }

  // The whole screen's cells, with a pattern of every character and colour
  // painted first, so that a restore that misses a cell shows.
  std::vector<uint8_t> paint_screen() {
    std::vector<uint8_t> bytes(25 * 160);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    console().cells.write_bytes(0, bytes);
    return bytes;
  }
  std::vector<uint8_t> screen_bytes() const {
    std::vector<uint8_t> bytes(25 * 160);
    console().cells.read_bytes(0, bytes);
    return bytes;
  }

  // Runs the viewer to its return; the keys must end it.
  void run(int16_t selector, std::initializer_list<uint16_t> keys) {
    script(keys);
    ASSERT_NO_THROW(show_help(selector)) << dump();
    EXPECT_TRUE(backend().script.empty());
  }
  // Row r, 80 columns, as the screen stood while the viewer waited for key i.
  std::string row(size_t wait, int r) const { return padded(row_at_wait(wait, r)); }
  // The screen's rows 1 to 24 at that wait, without trailing blank rows.
  std::vector<std::string> page_rows(size_t wait) const {
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) rows.push_back(row(wait, r));
    while (!rows.empty() && rows.back() == BLANK_ROW) rows.pop_back();
    for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
    return rows;
  }
  // The last wait: the one for the key that ended the viewer.
  size_t last_wait() const { return screens_.size() - 1; }

  bool had_path_ = false;
  std::string saved_path_;
};

TEST_F(HelpViewerTest, GeneralHelpPagesByFunctionKeysAndPaging) {
  write_file("QEX.HLP", general_help(6 * 24));
  struct Case {
    std::initializer_list<uint16_t> keys;
    int page;
  };
  const Case cases[] = {
      {{}, 1},
      {{k_f(3)}, 3},
      {{k_f(6), K_PGDN}, 6},  // the last page stays
      {{K_PGUP}, 1},          // so does the first
      {{k_f(2), K_PGDN, K_PGDN}, 4},
      {{k_f(4), K_PGUP}, 3},
      {{k('3'), K_F7, k_f(1)}, 1},  // digits and F7 mean nothing here
      {{k_f(5), k('2')}, 5},
  };
  for (const Case& c : cases) {
    screens_.clear();
    script(c.keys);
    run(0, {K_ESC});
    const std::string p = std::to_string(c.page);
    EXPECT_EQ(row(last_wait(), 1), padded("G " + p + ".1")) << "page " << p;
    EXPECT_EQ(row(last_wait(), 24), padded("G " + p + ".24")) << "page " << p;
  }
  EXPECT_EQ(row(last_wait(), 25), std::string(GENERAL_HELP_HINT.substr(0, 80)));
}

TEST_F(HelpViewerTest, HintsSitOnTheLastRowInTheHighlightRole) {
  write_file("QEX.HLP", general_help(24));
  write_file("CLU.HLP", module_help({3}));
  run(1, {K_ENTER, K_ESC});
  EXPECT_EQ(row(0, 25), " CLU/HELP:  Type page number, <PgUp>, <PgDn>, <cr>-qex/help, F8-DOS, <esc>-exit ");
  EXPECT_EQ(row(1, 25), " QEX/HELP: F1,2,...6;  <PgUp>; <PgDn>;  <cr>-pgm/help;  F8-DOS;  <esc>-return   ");
  for (int col : {1, 40, 80}) EXPECT_EQ(attr_at(25, col), ScreenAttributes.roles[ROLE_HIGHLIGHT]);
}

TEST_F(HelpViewerTest, ModuleHelpOpensAtTheSelectorsPageAndTakesDigits) {
  write_file("CLU.HLP", module_help({4, 5, 6}));
  struct Case {
    int16_t selector;
    std::initializer_list<uint16_t> keys;
    int page;
  };
  const Case cases[] = {
      {1, {}, 1},
      {2, {}, 2},
      {9, {}, 3},   // beyond the page count: the last page
      {-3, {}, 1},  // below 2: page 1
      {1, {k('3')}, 3},
      {1, {k('2'), k('4'), k('0'), k_f(3)}, 2},  // no page 4 or 0; F-keys mean nothing here
      {1, {K_PGDN, K_PGDN, K_PGDN}, 3},
      {3, {K_PGUP, K_PGUP, K_PGUP}, 1},
  };
  for (const Case& c : cases) {
    screens_.clear();
    script(c.keys);
    run(c.selector, {K_ESC});
    const std::string p = std::to_string(c.page);
    EXPECT_EQ(row(last_wait(), 1), padded("HELP " + p)) << "selector " << c.selector << ", page " << p;
    EXPECT_EQ(row(last_wait(), 2), padded("M " + p + ".2"));
    EXPECT_EQ(page_rows(last_wait()).size(), static_cast<size_t>(c.page + 3));
  }
  EXPECT_EQ(HelpPageIndex.page_count, 3);
}

TEST_F(HelpViewerTest, ALineBeginningHelpStartsTheNextPage) {
  // "HELP" on the 7th line; a page of 24 lines ends without it.
  std::string text;
  for (int l = 1; l <= 6; ++l) text += "one " + std::to_string(l) + "\r\n";
  text += "HELPING the second page\r\n";
  for (int l = 2; l <= 25; ++l) text += "two " + std::to_string(l) + "\r\n";
  text += "HELP\r\nthree\r\n";
  write_file("CLU.HLP", text);
  run(1, {k('2'), k('3'), k('4'), K_ESC});

  const std::vector<std::string> one = {"one 1", "one 2", "one 3", "one 4", "one 5", "one 6"};
  EXPECT_EQ(page_rows(0), one);
  for (int r = 7; r <= 24; ++r) EXPECT_EQ(row(0, r), BLANK_ROW) << r;
  EXPECT_EQ(row(1, 1), padded("HELPING the second page"));
  EXPECT_EQ(row(1, 24), padded("two 24"));
  // The 24 lines filled page 2; its 25th line begins page 3, the later
  // "HELP" line page 4.
  EXPECT_EQ(page_rows(2), std::vector<std::string>{"two 25"});
  EXPECT_EQ(page_rows(3), (std::vector<std::string>{"HELP", "three"}));
  EXPECT_EQ(HelpPageIndex.page_count, 4);
}

TEST_F(HelpViewerTest, TheIndexStopsAtTenPagesAndColonShowsTheTenth) {
  write_file("CLU.HLP", module_help({3, 3, 3, 3, 3, 3, 3, 3, 3, 5, 3, 3}));
  run(1, {k(':'), k(';'), K_PGDN, k('9'), K_ESC});
  EXPECT_EQ(HelpPageIndex.page_count, MAX_HELP_PAGES);
  const std::vector<std::string> ten = {"HELP 10", "M 10.2", "M 10.3", "M 10.4", "M 10.5"};
  EXPECT_EQ(page_rows(1), ten);  // ":" is page 10, and it ends before page 11
  EXPECT_EQ(page_rows(2), ten);  // ";" would be 11
  EXPECT_EQ(page_rows(3), ten);  // PgDn stays on the last page
  EXPECT_EQ(row(4, 1), padded("HELP 9"));
}

TEST_F(HelpViewerTest, LineEndsAndLongLines) {
  const std::string x80(80, 'x'), x100(100, 'x');
  struct Case {
    std::string bytes;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "b"}},  // a second CR belongs to the same end
      {"a\n\nb", {"a", "b"}},  // so does a second LF
      {"a\n\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},  // an empty line between CR LF pairs
      {"a\r\r\rb", {"a", "", "b"}},
      {x100, {x80, std::string(20, 'x')}},  // 80 characters, then the rest
      {x80 + "\r\nb", {x80, "b"}},
      {x80 + "x\r\nb", {x80, "x", "b"}},  // the 81st character starts a line
      {x80 + "xyz" + x80 + "\r\n", {x80, "xyz" + std::string(77, 'x'), "xxx"}},
      // The lines of the file's last 82 bytes are shown too.
      {"only line, no end", {"only line, no end"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    reset_help_viewer();  // the index belongs to the file
    screens_.clear();
    write_file("CLU.HLP", c.bytes);
    run(1, {K_ESC});
    EXPECT_EQ(page_rows(0), c.rows) << "file " << testing::PrintToString(c.bytes);
  }
}

TEST_F(HelpViewerTest, GeneralHelpEndingEarlyLeavesTheRestBlank) {
  // 30 lines: page 2 has 6 of them, page 3 none.
  write_file("QEX.HLP", general_help(30));
  run(0, {K_PGDN, K_PGDN, K_ESC});
  EXPECT_EQ(row(1, 1), padded("G 2.1"));
  EXPECT_EQ(row(1, 6), padded("G 2.6"));
  for (int r = 7; r <= 24; ++r) EXPECT_EQ(row(1, r), BLANK_ROW) << r;
  EXPECT_TRUE(page_rows(2).empty());
  EXPECT_EQ(row(2, 25), std::string(GENERAL_HELP_HINT.substr(0, 80)));
}

TEST_F(HelpViewerTest, EnterGoesToTheOtherFileAtItsFirstPage) {
  write_file("QEX.HLP", general_help(6 * 24));
  write_file("CLU.HLP", module_help({3, 3, 3}));
  run(2, {k_f(3), K_ENTER, k_f(3), K_ENTER, K_ESC});
  EXPECT_EQ(row(0, 1), padded("HELP 2"));
  EXPECT_EQ(row(1, 1), padded("HELP 2"));  // F3 means nothing in the module help
  EXPECT_EQ(row(2, 1), padded("G 1.1"));
  EXPECT_EQ(row(3, 1), padded("G 3.1"));
  EXPECT_EQ(row(4, 1), padded("HELP 1"));  // back at page 1, not the selector's 2
}

TEST_F(HelpViewerTest, EnterWithoutAProgramKeepsTheGeneralHelp) {
  write_file("QEX.HLP", general_help(6 * 24));
  write_file("CLU.HLP", module_help({3}));
  run(0, {k_f(2), K_ENTER, k('x'), K_PGDN, K_ESC});
  // Waiting for the key that clears the message.
  EXPECT_EQ(row(2, 25).substr(0, 21), " No program selected ");
  EXPECT_EQ(row(2, 1), padded("G 2.1"));
  EXPECT_EQ(row(3, 25), std::string(GENERAL_HELP_HINT.substr(0, 80)));
  EXPECT_EQ(row(4, 1), padded("G 3.1"));
}

TEST_F(HelpViewerTest, AMissingHelpFileIsReportedAndTheScreenRestored) {
  struct Case {
    const char* what;
    bool general, module;
    int16_t selector;
    std::initializer_list<uint16_t> keys;  // up to the message
  };
  const Case cases[] = {
      {"no general help", false, true, 0, {}},
      {"no module help", true, false, 1, {}},
      {"no general help to go to", false, true, 1, {K_ENTER}},
  };
  for (const Case& c : cases) {
    reset_help_viewer();
    screens_.clear();
    std::remove(path("QEX.HLP").c_str());
    std::remove(path("CLU.HLP").c_str());
    if (c.general) write_file("QEX.HLP", general_help(24));
    if (c.module) write_file("CLU.HLP", module_help({3}));
    const std::vector<uint8_t> before = paint_screen();
    script(c.keys);
    run(c.selector, {k(' ')});
    const std::string message = row(last_wait(), 25);
    EXPECT_EQ(message.substr(0, 25), std::string(HELP_NOT_FOUND)) << c.what;
    EXPECT_NE(message.find("Press any key"), std::string::npos) << c.what;
    EXPECT_EQ(screen_bytes(), before) << c.what;
    EXPECT_LE(FileUnits.handle(UNIT_HELP), 0) << c.what;  // closed, or never opened
    EXPECT_EQ(DosError.code, 0) << c.what;
    EXPECT_EQ(WindowPool.depth, 1) << c.what;
  }
}

TEST_F(HelpViewerTest, EscRestoresTheScreenAndClosesTheFile) {
  write_file("CLU.HLP", module_help({3, 3}));
  const std::vector<uint8_t> before = paint_screen();
  run(1, {K_PGDN, K_ESC});
  EXPECT_EQ(row(1, 1), padded("HELP 2"));
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(FileUnits.handle(UNIT_HELP), -1);
  EXPECT_EQ(DosError.code, 0);
  EXPECT_EQ(WindowPool.depth, 1);
}

// F8 asks for a DOS command on a cleared screen, runs it, waits for a key
// and shows the page again; Esc at the prompt runs nothing.
TEST_F(HelpViewerTest, F8RunsADosCommandAndShowsThePageAgain) {
  write_file("CLU.HLP", module_help({3, 4}));
  std::vector<uint16_t> keys = {K_PGDN, K_F8};
  for (char c : std::string("echo ran > out.txt")) keys.push_back(k(c));
  keys.push_back(K_ENTER);
  keys.push_back(k(' '));
  keys.push_back(K_F8);
  keys.push_back(K_ESC);
  keys.push_back(K_ESC);
  script({});
  for (uint16_t w : keys) backend().script.push_back(w);
  ASSERT_NO_THROW(show_help(1)) << dump();
  EXPECT_EQ(row(2, 1), BLANK_ROW);
  EXPECT_EQ(row(2, 24).substr(0, 5), "   > ");
  EXPECT_EQ(row(2, 25).substr(0, 21), "     Type DOS command");
  EXPECT_EQ(read_file("out.txt"), "ran\n");
  EXPECT_EQ(row(21, 25).substr(0, 15), " press any key ");
  EXPECT_EQ(row(22, 1), padded("HELP 2"));
  EXPECT_EQ(row(22, 4), padded("M 2.4"));
  EXPECT_EQ(row(24, 1), padded("HELP 2"));
  EXPECT_EQ(WindowPool.depth, 1);
}

TEST_F(HelpViewerTest, HelpFilesAreFoundWhateverTheirCaseAndAlongPath) {
  ASSERT_EQ(mkdir(path("lib").c_str(), 0755), 0);
  write_file("lib/qex.hlp", general_help(24));
  write_file("clu.hlp", module_help({3}));
  setenv("PATH", ("/nonexistent:" + path("lib")).c_str(), 1);
  run(1, {K_ENTER, K_ESC});
  EXPECT_EQ(row(0, 1), padded("HELP 1"));
  EXPECT_EQ(row(1, 1), padded("G 1.1"));
}

TEST_F(HelpViewerTest, TheIndexIsKeptForTheRestOfTheProgram) {
  write_file("CLU.HLP", module_help({3, 3}));
  run(1, {K_ESC});
  write_file("CLU.HLP", module_help({3, 3, 3}));
  run(1, {k('3'), K_ESC});
  EXPECT_EQ(HelpPageIndex.page_count, 2);
  EXPECT_EQ(row(2, 1), padded("HELP 1"));  // there is no page 3 for the viewer
}

// The help files that the build puts beside the samples.
std::string source_file(const std::string& name) {
  std::ifstream f(std::string(QEX_SOURCE_DIR) + "/samples/help/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST_F(HelpViewerTest, TheShippedGeneralHelpHasSixWholePages) {
  const std::string text = source_file("qex.hlp");
  ASSERT_EQ(text.size(), static_cast<size_t>(GENERAL_HELP_PAGES * HELP_PAGE_BYTES));
  for (size_t at = 0; at < text.size(); at += 82) {
    EXPECT_EQ(text.substr(at + 80, 2), "\r\n") << "line at byte " << at;
    for (size_t i = at; i < at + 80; ++i) ASSERT_TRUE(text[i] >= ' ' && text[i] <= '~') << "byte " << i;
  }
  write_file("qex.hlp", text);
  run(0, {k_f(6), K_ESC});
  EXPECT_NE(row(0, 1).find("page 1 of 6"), std::string::npos);
  EXPECT_NE(row(1, 1).find("page 6 of 6"), std::string::npos);
}

TEST_F(HelpViewerTest, EachPageOfTheShippedClusterHelpBeginsWithItsHelpLine) {
  const std::string text = source_file("clu.hlp");
  ASSERT_FALSE(text.empty());
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_LE(end - start, 80u) << "line at byte " << start;
    for (size_t i = start; i < end; ++i) ASSERT_TRUE(text[i] >= ' ' && text[i] <= '~') << "byte " << i;
  }
  EXPECT_EQ(start, text.size()) << "the last line has no CR LF";
  write_file("clu.hlp", text);
  run(1, {k('2'), k('3'), k('4'), k('5'), K_ESC});
  EXPECT_EQ(HelpPageIndex.page_count, 5);
  for (size_t p = 0; p < 5; ++p)
    EXPECT_EQ(row(p, 1).substr(0, 7), "HELP " + std::to_string(p + 1) + " ") << "page " << p + 1;
}

}  // namespace
}  // namespace qex
