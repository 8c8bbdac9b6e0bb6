// show_graph lends the graph data area to the graph programs: saved to the
// work file of unit 4 before, read back after, with the graph programs
// replaced by a fake that scribbles over the area as the graphics driver may.
#include "services/show_graph.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/session.h"
#include "platform/arena.h"
#include "services/graph_records.h"
#include "tests/services/output_fixture.h"

namespace qex {
namespace {

// The last two fields are orders to the fake, set by a test before show_graph: what to return and
// whether to spoil the work file. The others record what the fake saw.
struct Seen {
  int calls = 0;
  bool work_file_held_area = false;
  uint8_t state = 0;
  int16_t output_mode = -1;
  FarPtr data_area;
  uint32_t data_area_size = 0;
  int result = 0;
  bool remove_work_file = false;
};
// The launcher is a plain function pointer and cannot carry test state, so fake and tests meet in
// this global. SetUp resets it.
Seen g_seen;

// Looks the address up on each call, so it follows set_graph_data_area.
uint8_t* area() {
  return arena().resolve(graph_data_area(), GRAPH_DATA_AREA_SIZE);
}

// The order matters: the work file is compared while the area still holds the caller's data, and
// only then is the area overwritten.
int fake_launch(GraphViewerState state) {
  ++g_seen.calls;
  g_seen.state = state.state();
  g_seen.output_mode = state.output_mode();
  g_seen.data_area = state.data_area();
  g_seen.data_area_size = state.data_area_size();
  std::string saved;
  if (FILE* f = std::fopen("~qex.4", "rb")) {
    saved.resize(GRAPH_DATA_AREA_SIZE);
    saved.resize(std::fread(saved.data(), 1, saved.size(), f));
    std::fclose(f);
  }
  // A file that is absent or short leaves saved smaller than the area; testing the size first
  // makes the flag false and keeps memcmp inside the string.
  g_seen.work_file_held_area = saved.size() == size_t(GRAPH_DATA_AREA_SIZE) &&
                               std::memcmp(saved.data(), area(), GRAPH_DATA_AREA_SIZE) == 0;
  std::memset(area(), 0xEE, GRAPH_DATA_AREA_SIZE);
  // The file is cut to 10 bytes, not deleted, so it can still be opened but no longer holds the
  // whole area.
  if (g_seen.remove_work_file) std::filesystem::resize_file("~qex.4", 10);
  return g_seen.result;
}

class ShowGraphTest : public test::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    g_seen = Seen{};
    // The division drops a remainder, so one paragraph is added: 95000 bytes are 5937 paragraphs
    // and 8 bytes over.
    const uint32_t linear = alloc_dos_memory(GRAPH_DATA_AREA_SIZE / 16 + 1);
    ASSERT_NE(linear, 0u);
    set_graph_data_area(linear);
    // The bytes run 3, 10, 17 and so on, wrapping at 256. Neighbours differ, so neither the fake's
    // 0xEE fill nor a copy shifted by a few bytes can pass for the original.
    for (int i = 0; i < GRAPH_DATA_AREA_SIZE; ++i) area()[i] = uint8_t(i * 7 + 3);
    std::memcpy(before_.data(), area(), before_.size());
    set_graph_launch_function(&fake_launch);
    Session.output_mode = 1;
    begin_graph();
  }
  void TearDown() override {
    // Takes the fake out again so that it does not stay installed for tests of other fixtures.
    set_graph_launch_function(nullptr);
    OutputTest::TearDown();
  }
  // Also true when the area was never touched, so it proves a restore only where the fake has run.
  bool area_unchanged() const { return std::memcmp(before_.data(), area(), before_.size()) == 0; }

  std::array<uint8_t, GRAPH_DATA_AREA_SIZE> before_{};
};

TEST_F(ShowGraphTest, TheAreaIsSavedAroundTheGraphProgramsAndTheWorkFileGoes) {
  EXPECT_EQ(show_graph(), 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_TRUE(g_seen.work_file_held_area);
  EXPECT_TRUE(area_unchanged());
  EXPECT_FALSE(exists("~qex.4"));
  EXPECT_EQ(g_seen.data_area, FarPtr::from_linear(graph_data_area()));
  EXPECT_EQ(g_seen.data_area_size, 95000u);
  EXPECT_EQ(g_seen.output_mode, GRAPH_OUTPUT_SCREEN);
  EXPECT_EQ(g_seen.state, GRAPH_STATE_PREPARED);
}

// A launcher result other than 0 does not skip the read-back: the area is restored before the
// result is passed on.
TEST_F(ShowGraphTest, TheLaunchersResultIsReturned) {
  g_seen.result = 1;
  EXPECT_EQ(show_graph(), 1);
  EXPECT_TRUE(area_unchanged());
}

// Each block of four bytes lands 28 bytes further on, 12 to 40 and 26 to 54. The different high
// digits, 0x10 and 0x20, would show a swap of the two.
TEST_F(ShowGraphTest, AxesOneAndTwoAreCopiedToTheirOpposites) {
  uint8_t* o = graph_options().bytes();
  for (int i = 0; i < 4; ++i) {
    o[12 + i] = uint8_t(0x10 + i);
    o[26 + i] = uint8_t(0x20 + i);
  }
  show_graph();
  EXPECT_EQ(std::vector<uint8_t>(o + 40, o + 44), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
  EXPECT_EQ(std::vector<uint8_t>(o + 54, o + 58), (std::vector<uint8_t>{0x20, 0x21, 0x22, 0x23}));
}

// A directory of the same name keeps the work file from being created. With nothing saved the
// launcher must not run, as it may overwrite the area.
TEST_F(ShowGraphTest, AWorkFileThatCannotBeMadeShowsNothing) {
  ASSERT_TRUE(std::filesystem::create_directory(path("~qex.4")));
  keys({test::KEY_ESC});
  EXPECT_EQ(show_graph(), 1);
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_TRUE(area_unchanged());
}

// The fake itself returns 0 here, so the 1 comes from the failed read. Unlike after a good run,
// the work file stays on disk.
TEST_F(ShowGraphTest, AnAreaThatCannotBeReadBackIsAFailureAfterMessage11) {
  g_seen.remove_work_file = true;
  keys({test::KEY_ESC, test::KEY_ESC});
  EXPECT_EQ(show_graph(), 1);
  EXPECT_TRUE(prompted(" Internal QEX error "));
  EXPECT_TRUE(exists("~qex.4"));
}

TEST_F(ShowGraphTest, WithoutADataAreaNothingIsShown) {
  set_graph_data_area(0);
  EXPECT_EQ(show_graph(), 1);
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(ShowGraphTest, ABatchRunToADiskFileAsksForTheDiskOutputMode) {
  open_disk_output(path("report.txt"));
  // MacroState is global, so the flag is cleared right after the call; EXPECT_EQ carries on after
  // a mismatch, so the reset is still reached.
  MacroState.replaying = 1;
  EXPECT_EQ(show_graph(), 0);
  MacroState.replaying = 0;
  EXPECT_EQ(g_seen.state, GRAPH_STATE_BATCH_OUTPUT);
  EXPECT_EQ(g_seen.output_mode, GRAPH_OUTPUT_DISK);
}

TEST_F(ShowGraphTest, ABatchRunToThePrinterFramesTheGraphWithPages) {
  Session.output_mode = 3;
  Session.report_style = 1;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  PrintLayout.page_number = 2;
  // Twenty lines are above the six from which a page is ejected, which gives the first "\r\f" in
  // the expected output.
  PrintLayout.lines_on_page = 20;
  PrintLayout.page_break = PAGE_BREAK_CR_FF;
  MacroState.replaying = 1;
  EXPECT_EQ(show_graph(), 0);
  MacroState.replaying = 0;
  EXPECT_EQ(g_seen.state, GRAPH_STATE_BATCH_OUTPUT);
  EXPECT_EQ(g_seen.output_mode, GRAPH_OUTPUT_PRINTER);
  // The page before the graph is ejected; after it a new page starts with
  // two line ends (report style 1), page 3 with its heading counted.
  EXPECT_EQ(printer_->printed, "\r\f\r\f\r\n\r\n");
  // Two page breaks are printed but the number goes up by one, from 2 to 3.
  EXPECT_EQ(PrintLayout.page_number, 3);
  EXPECT_EQ(PrintLayout.lines_on_page, 4);
}

// Calls the eject step directly to test both sides of the limit. Five lines print nothing, so the
// text checked after the second call comes from six lines alone.
TEST_F(ShowGraphTest, NoEjectOnAPageWithFewerThanSixLines) {
  Session.output_mode = 3;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  PrintLayout.lines_on_page = 5;
  eject_page_before_graph();
  EXPECT_EQ(printer_->printed, "");
  PrintLayout.lines_on_page = 6;
  PrintLayout.page_number = 1;
  eject_page_before_graph();
  EXPECT_EQ(printer_->printed, "\r\n");
}

}  // namespace
}  // namespace qex
