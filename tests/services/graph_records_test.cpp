// The graph description records: start-up pattern, keep masks, series slots,
// titles and legends, compared with byte vectors written out from the record
// tables.
#include "services/graph_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

using Ranges = std::vector<std::pair<int, int>>;

// n bytes: `inside` within the ranges, `outside` elsewhere.
std::vector<uint8_t> pattern(int n, const Ranges& ranges, uint8_t inside, uint8_t outside) {
  std::vector<uint8_t> v(size_t(n), outside);
  // Both ends of a range count, so {22, 25} marks four bytes. Ranges are not checked against n and
  // must stay below it.
  for (auto [a, b] : ranges)
    for (int i = a; i <= b; ++i) v[size_t(i)] = inside;
  return v;
}

// Returns a copy, so later writes to the record do not change what is compared. The record must
// have at least n bytes.
std::vector<uint8_t> bytes_of(const uint8_t* p, int n) {
  return std::vector<uint8_t>(p, p + n);
}

// Adds no set-up of its own; a test that relies on the start pattern calls init_graph_records
// itself.
class GraphRecordsTest : public test::HeadlessTest {};

TEST_F(GraphRecordsTest, StartPatternMarksTheProfileBytesNotSet) {
  ASSERT_TRUE(init_graph_records());
  // Whole records are compared, so a stray write outside the marked ranges fails as well.
  EXPECT_EQ(bytes_of(graph_viewer_state().bytes(), 312), pattern(312, {{1, 1}, {22, 25}, {30, 33}}, 0xFF, 0));
  EXPECT_EQ(bytes_of(graph_options().bytes(), 234), pattern(234, {{0, 59}, {230, 233}}, 0xFF, 0));
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(bytes_of(graph_series(k).bytes(), 118), pattern(118, {{52, 55}, {67, 87}}, 0xFF, 0)) << k;
  for (int i = 1; i <= 11; ++i)
    EXPECT_EQ(bytes_of(graph_title_slot(i).bytes(), 90), pattern(90, {{2, 5}}, 0xFF, 0)) << i;
  const GraphDefaultsRecord d = graph_defaults();
  EXPECT_EQ((std::vector<int>{d.first, d.second, d.third}), (std::vector<int>{1, 10, 3}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(quick_graph_title().data()), 12), std::string(12, ' '));
}

TEST_F(GraphRecordsTest, RecordsLieInTheArenaOnParagraphs) {
  const GraphViewerState state = graph_viewer_state();
  ASSERT_NE(state.bytes(), nullptr);
  // The address and the host pointer must name the same bytes, since programs receive the one and
  // this code uses the other.
  EXPECT_EQ(arena().resolve(state.linear(), 320), state.bytes());
  EXPECT_EQ(state.linear() % 16, 0u);
  EXPECT_EQ(graph_options().linear() % 16, 0u);
  // A legend table uses 468 bytes, 29.25 paragraphs, and is rounded up to 30, hence the step of
  // 480. Series, point blocks and titles follow each other without a gap.
  EXPECT_EQ(graph_legend(2).linear() - graph_legend(1).linear(), 480u);
  EXPECT_EQ(graph_series(2).linear() - graph_series(1).linear(), 118u);
  EXPECT_EQ(graph_point_block(2).linear() - graph_point_block(1).linear(), 88u);
  EXPECT_EQ(graph_title_slot(2).linear() - graph_title_slot(1).linear(), 90u);
}

TEST_F(GraphRecordsTest, ClearGraphStateKeepsOnlyTheMaskedBytes) {
  ASSERT_TRUE(init_graph_records());
  // 0xA5 is neither the 0 of a cleared byte nor the 0xFF of an unset one, so a surviving byte
  // cannot be mistaken for either. The fill runs past the records to catch clearing that goes too
  // far.
  std::memset(graph_viewer_state().bytes(), 0xA5, 320);
  std::memset(graph_options().bytes(), 0xA5, 240);
  std::memset(current_series().bytes(), 0xA5, 128);
  clear_graph_state();

  // Bytes 312 to 319 survive for another reason than the rest: the record ends at 312, and the
  // remainder of its last paragraph is not touched.
  std::vector<uint8_t> state = pattern(320, {{1, 1}, {22, 25}, {30, 33}, {89, 89}, {312, 319}}, 0xA5, 0);
  EXPECT_EQ(bytes_of(graph_viewer_state().bytes(), 320), state);
  const Ranges kept_options = {{0, 6},   {8, 11},  {14, 25}, {28, 34},   {36, 39},
                               {42, 48}, {50, 53}, {56, 59}, {231, 233}, {234, 239}};
  EXPECT_EQ(bytes_of(graph_options().bytes(), 240), pattern(240, kept_options, 0xA5, 0));
  std::vector<uint8_t> current = pattern(118, {{52, 54}, {67, 74}, {76, 78}, {80, 86}}, 0xA5, 0);
  // Byte 27 is not kept but set to 10 again after the clearing.
  current[27] = 10;
  EXPECT_EQ(bytes_of(current_series().bytes(), 118), current);
}

// Byte 89 is 2 * 32 + 25, so it is bit 25 of word 2, 0x02000000. In the series mask, bytes 75 and
// 79 are left out, which makes the gaps in 0x77F8.
TEST_F(GraphRecordsTest, MasksAreWordsOfBits) {
  // Byte i survives when bit i mod 32 of word i div 32 is set.
  // State: bytes 1, 22-25, 30-31 in word 0, 32-33 in word 1, 89 in word 2.
  EXPECT_EQ(VIEWER_STATE_KEEP_MASK, (KeepMask{0xC3C00002u, 0x3u, 0x02000000u}));
  // CurrentSeries: 52-54 and 67-74, 76-78, 80-86.
  EXPECT_EQ(CURRENT_SERIES_KEEP_MASK, (KeepMask{0, 0x00700000u, 0x007F77F8u}));
}

TEST_F(GraphRecordsTest, InitGraphSeriesPointsTheSlotAtItsStaticBlock) {
  ASSERT_TRUE(init_graph_records());
  init_graph_series(3);
  const SeriesPointBlock block = graph_point_block(3);
  // The block is 8 bytes of header and ten points of 8 bytes. The points stay all ones, which
  // marks them unset; in the header only the two low bytes at 4 and 6 hold the 10.
  std::vector<uint8_t> expected_block(88, 0xFF);
  std::fill_n(expected_block.begin(), 8, 0);
  expected_block[4] = 10;
  expected_block[6] = 10;
  EXPECT_EQ(bytes_of(block.bytes(), 88), expected_block);

  std::vector<uint8_t> header = pattern(118, {{52, 54}, {67, 74}, {76, 78}, {80, 86}}, 0xFF, 0);
  header[27] = 10;
  header[30] = 10;
  header[32] = 10;
  set_u32(header.data(), 34, block.address().word());
  EXPECT_EQ(bytes_of(graph_series(3).bytes(), 118), header);
  EXPECT_EQ(graph_viewer_state().series_slot(3), graph_series(3).address());
  // Slot k lies at 264 + 4 * (k - 1), so series 3 is found 8 bytes on.
  EXPECT_EQ(get_u32(graph_viewer_state().bytes(), 264 + 8), graph_series(3).address().word());
  EXPECT_TRUE(graph_viewer_state().series_slot(2).is_null());
}

TEST_F(GraphRecordsTest, BeginGraphShowsTheBoxAndPreparesTheState) {
  begin_graph();
  EXPECT_EQ(text_at(4, 5, 17), " Preparing GRAPH ");
  const GraphViewerState state = graph_viewer_state();
  EXPECT_EQ(state.bytes()[124], 10);
  EXPECT_EQ(state.bytes()[92], 3);
}

std::string title_line(const std::string& s) {
  // Short titles are filled with blanks and longer ones would be cut. The description takes three
  // such lines end to end and finds them by the width of 62 alone.
  std::string t = s;
  t.resize(62, ' ');
  return t;
}

TEST_F(GraphRecordsTest, InitGraphDescriptionFillsTitlesOptionsAndLegends) {
  ASSERT_TRUE(init_graph_records());
  const std::string titles = title_line("First") + title_line("") + title_line("Third title");
  init_graph_description({reinterpret_cast<const uint8_t*>(titles.data()), titles.size()}, "Vertical axis", 8,
                         "Horiz   ", 8);
  const GraphViewerState state = graph_viewer_state();
  for (int i = 1; i <= 11; ++i) {
    const GraphTitleSlot slot = graph_title_slot(i);
    // The title pointers are 4 bytes each from byte 26, so slot 11 is at 66.
    EXPECT_EQ(get_u32(state.bytes(), 26 + 4 * (i - 1)), slot.address().word()) << i;
    EXPECT_EQ(bytes_of(slot.bytes() + 6, 3), (std::vector<uint8_t>{1, 79, 0})) << i;
  }
  EXPECT_EQ(graph_title_slot(1).text(), "First");
  EXPECT_EQ(graph_title_slot(2).text(), "");
  EXPECT_EQ(graph_title_slot(3).text(), "Third title");
  EXPECT_EQ(graph_title_slot(6).text(), "Horiz");
  EXPECT_EQ(graph_title_slot(8).text(), "Vertical");  // the length given cuts it

  const uint8_t* o = graph_options().bytes();
  EXPECT_EQ(o[233], 2);
  EXPECT_EQ(o[230], 2);
  // Axes at 4, 18, 32, 46: display code at +3, style codes at +8, +9.
  EXPECT_EQ((std::vector<uint8_t>{o[7], o[12], o[13], o[21], o[26], o[27], o[35], o[40], o[41], o[49], o[54],
                                  o[55]}),
            (std::vector<uint8_t>{1, 2, 2, 1, 2, 2, 0, 2, 2, 0, 2, 2}));
  EXPECT_EQ(get_u32(o, 172), graph_legend(1).address().word());
  EXPECT_EQ(get_u32(o, 176), graph_legend(2).address().word());
  EXPECT_EQ(get_u32(o, 180), graph_legend(3).address().word());
  // There are four pointers but three tables: the second and the fourth both lead to table 2.
  EXPECT_EQ(get_u32(o, 184), graph_legend(2).address().word());
  EXPECT_EQ(get_u32(state.bytes(), 164), graph_options().address().word());
  EXPECT_EQ(get_u32(state.bytes(), 80),
            FarPtr::from_linear(arena().linear_of(graph_screen_colours().data(), 8)).word());

  // A table is 36 names of 9 bytes, 324 in all, followed by 36 keys of 4 bytes. A free name starts
  // with NUL and a free key is all ones.
  std::vector<uint8_t> legend;
  for (int i = 0; i < 36; ++i) legend.insert(legend.end(), {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
  legend.resize(468, 0xFF);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(bytes_of(graph_legend(t).bytes(), 468), legend) << t;
}

TEST_F(GraphRecordsTest, SetupGraphTextsLeavesTheOppositeAxes) {
  ASSERT_TRUE(init_graph_records());
  const std::string titles(186, ' ');
  uint8_t* o = graph_options().bytes();
  // 35 and 40 are the display and style codes of the axis at 32. init_graph_description writes 0
  // and 2 there, so a 7 that survives shows that this call left them alone.
  o[35] = 7;
  o[40] = 7;
  setup_graph_texts({reinterpret_cast<const uint8_t*>(titles.data()), titles.size()}, "", 0, "", 0);
  EXPECT_EQ(o[35], 7);
  EXPECT_EQ(o[40], 7);
  EXPECT_EQ(o[7], 1);
}

TEST_F(GraphRecordsTest, CopyGraphTextCases) {
  ASSERT_TRUE(init_graph_records());
  // Gives the slot a known text, so that "unchanged" can be told from "cleared".
  copy_graph_text("Previous", 8, 4);
  struct Case {
    std::string text;
    int length;
    std::string stored;
  } cases[] = {
      {std::string("\0abc", 4), 4, "Previous"},  // first byte NUL: slot unchanged
      {std::string(62, ' '), 62, "Previous"},    // all blank: unchanged
      {std::string(52, 'x') + std::string(10, ' '), 62, std::string(52, 'x')},
      {"Short  ", 7, "Short"},
  };
  // The cases build on each other: each starts with the text that the one before left in the slot.
  for (const Case& c : cases) {
    copy_graph_text(c.text, c.length, 4);
    EXPECT_EQ(graph_title_slot(4).text(), c.stored) << c.text;
  }
  // The text starts at byte 9, so "Short" ends at 14. The 52 characters of the case before were
  // longer, and without this NUL the title would read on into them.
  EXPECT_EQ(graph_title_slot(4).bytes()[9 + 5], 0);
}

TEST_F(GraphRecordsTest, LegendEntriesGoToTheSecondTableWithoutBlanks) {
  ASSERT_TRUE(init_graph_records());
  init_graph_description({}, "", 0, "", 0);
  add_graph_legend_entry(7, "a b c   ");
  const GraphLegend legend = graph_legend(2);
  // The blanks are squeezed out first, then a NUL closes the name in front of the padding that
  // remains.
  EXPECT_EQ(bytes_of(legend.entry(1).data(), 9),
            (std::vector<uint8_t>{'a', 'b', 'c', 0, ' ', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(legend.key(1), 7u);
  add_graph_legend_name(8, "d e");
  EXPECT_EQ(legend.name(2), "d e");
  EXPECT_EQ(graph_legend(1).key(1), 0xFFFFFFFFu);
  // Axis 2: display 2, line style 2, tick style 0 while the horizontal step is at most 1.
  const uint8_t* o = graph_options().bytes();
  EXPECT_EQ((std::vector<uint8_t>{o[21], o[26], o[27]}), (std::vector<uint8_t>{2, 2, 0}));
  set_f32(graph_options().bytes(), 84, 2.5f);
  add_graph_legend_entry(9, "x");
  EXPECT_EQ(o[27], 2);
}

TEST_F(GraphRecordsTest, ThirtySeventhLegendEntryIsNotStored) {
  ASSERT_TRUE(init_graph_records());
  init_graph_description({}, "", 0, "", 0);
  // The table has 36 entries. One more must be dropped without replacing the last, so entry 36
  // keeps its name and key, and 37 appears nowhere.
  for (int i = 1; i <= 37; ++i) add_graph_legend_entry(uint32_t(i), "n" + std::to_string(i));
  const GraphLegend legend = graph_legend(2);
  EXPECT_EQ(legend.name(36), "n36");
  EXPECT_EQ(legend.key(36), 36u);
  for (int i = 1; i <= 36; ++i) EXPECT_NE(legend.key(i), 37u);
}

TEST_F(GraphRecordsTest, KeysWithTheTopBitsSetCountAsFree) {
  ASSERT_TRUE(init_graph_records());
  init_graph_description({}, "", 0, "", 0);
  // This is not the all ones value that a reset writes, yet the entry still counts as free and the
  // next name goes into it.
  graph_legend(2).set_key(1, 0xFFFFFFF3u);
  add_graph_legend_entry(5, "five");
  EXPECT_EQ(graph_legend(2).key(1), 5u);
}

TEST(GraphSqueeze, RemovesBlanksAndCountsPlusOne) {
  std::string a = "a b c   ";
  // Three letters remain and 4 is returned, the position just behind them, counted from 1. A text
  // of blanks only therefore gives 1, not 0.
  EXPECT_EQ(squeeze_name_blanks(std::span<char, 8>(a.data(), 8)), 4);
  EXPECT_EQ(a, "abc     ");
  std::string b = "  xy z";
  EXPECT_EQ(squeeze_text_blanks(b, 6), 4);
  EXPECT_EQ(b, "xyz   ");
  std::string c(5, ' ');
  EXPECT_EQ(squeeze_text_blanks(c, 5), 1);
}

TEST(GraphEntries, ResetSetsAllOneBits) {
  // Four entries take 16 bytes; the last four are there to show that the reset stops after the
  // count given.
  std::vector<uint8_t> keys(20, 0);
  reset_graph_entries(keys, 4);
  EXPECT_EQ(keys, pattern(20, {{0, 15}}, 0xFF, 0));
}

}  // namespace
}  // namespace qex
