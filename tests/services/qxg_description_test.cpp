// The stand-in graph programs' reading of a graph: from the module's memory
// (every pointer and count checked) and from the simple viewer's plot file.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_memory.h"
#include "services/graph_programs.h"
#include "services/graph_records.h"
#include "tests/services/test_graph.h"
#include "tests/support/headless_fixture.h"
#include "tools/qxg/graph_description.h"
#include "tools/qxg/graph_plot.h"
#include "tools/qxg/plot_file_reader.h"

namespace qex {
namespace {

class QxgDescriptionTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    make_graph();
  }
  void make_graph() {
    state_ = test::make_test_graph("Distances", "distance", "step");
    ASSERT_NE(state_.bytes(), nullptr);
    for (int i = 1; i <= 3; ++i) graph_point_block(1).set_point(i, float(i), float(2 * i));
    graph_point_block(1).set_point_missing(2);
    graph_series(1).set_points_in_use(3);
    graph_series(1).set_first_name("Linkage");
  }
  bool read(std::string& why) { return qxg::read_graph_description(arena(), state_.linear(), g_, why); }

  GraphViewerState state_;
  qxg::GraphDescription g_;
};

TEST_F(QxgDescriptionTest, ABuildersGraphIsReadWithItsPresentPoints) {
  std::string why;
  ASSERT_TRUE(read(why)) << why;
  EXPECT_EQ(g_.titles[0], "Distances");
  EXPECT_EQ(g_.titles[5], "step");
  EXPECT_EQ(g_.titles[7], "distance");
  ASSERT_EQ(g_.series.size(), 10u);
  EXPECT_EQ(g_.series[0].name, "Linkage");
  const std::vector<std::array<float, 2>> expected = {{1, 2}, {3, 6}};
  EXPECT_EQ(g_.series[0].points, expected);
  EXPECT_TRUE(g_.series[1].points.empty());
}

// The histogram's legend name of the marks at two standard deviations takes
// all 11 bytes of a series name, with no NUL.
TEST_F(QxgDescriptionTest, ANameThatFillsItsFieldIsReadWhole) {
  graph_series(1).set_first_name("\xF1" "2 Std.Dev.");
  std::string why;
  ASSERT_TRUE(read(why)) << why;
  EXPECT_EQ(g_.series[0].name, "\xF1" "2 Std.Dev.");
}

// The legend tells the lines apart by both names of a series, as the graph of
// means names its lines "Cluster " / "No. 1" and so on.
TEST_F(QxgDescriptionTest, TheLegendNameHoldsBothNamesOfTheSeries) {
  struct Case {
    std::string_view first, second, shown;
  };
  for (const Case& c : {Case{"Cluster", "No. 2", "Cluster No. 2"}, Case{"Linkage", "Distance", "Linkage Distance"},
                        Case{"", "Normal", "Normal"}, Case{"Expected", "", "Expected"}}) {
    graph_series(1).set_first_name(c.first);
    graph_series(1).set_second_name(c.second);
    std::string why;
    ASSERT_TRUE(read(why)) << why;
    EXPECT_EQ(g_.series[0].name, c.shown) << c.first << "/" << c.second;
  }
}

TEST_F(QxgDescriptionTest, EveryDamagedPointerOrCountIsRefused) {
  const std::vector<std::pair<const char*, std::function<void()>>> damages = {
      {"not a graph state", [&] { state_.set_kind(0); }},
      {"more series than slots", [&] { state_.set_series_count(11); }},
      {"title slot beyond memory", [&] { state_.set_title_slot(3, FarPtr::from_seg_off(0xFFFF, 0xFFF0)); }},
      {"title slot in the null page", [&] { state_.set_title_slot(3, FarPtr::from_seg_off(0, 0x10)); }},
      {"title not ended", [&] {
         GraphTitleSlot slot = graph_title_slot(2);
         std::fill(slot.bytes() + 9, slot.bytes() + 90, uint8_t('x'));
       }},
      {"options missing", [&] { state_.set_options(FarPtr()); }},
      {"series header beyond memory", [&] { state_.set_series_slot(4, FarPtr::from_linear(arena().size() - 10)); }},
      {"block count beyond its capacity", [&] { graph_point_block(2).set_count(11); }},
      {"negative count", [&] { graph_point_block(2).set_count(-1); }},
      {"chain counts differ from the stored count", [&] { graph_series(3).set_stored_points(9); }},
      {"chain that loops", [&] { graph_point_block(5).set_next(graph_point_block(5).address()); }},
      {"chain into nowhere", [&] { graph_point_block(6).set_next(FarPtr::from_seg_off(0xFFFF, 0xFFFF)); }},
  };
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    make_graph();
    damage();
    std::string why;
    EXPECT_FALSE(read(why));
    EXPECT_FALSE(why.empty());
  }
}

TEST_F(QxgDescriptionTest, PointsFarOutsideAFixedScaleAreCutAtTheEdge) {
  graph_options().set_vertical(AxisScale{SCALE_FIXED, 0.0f, 1.0f, 0.5f});
  graph_point_block(1).set_point(3, 3.0f, 9e14f);
  graph_series(1).set_type(SERIES_LINE);
  std::string why;
  ASSERT_TRUE(read(why)) << why;
  EXPECT_TRUE(g_.vertical.fixed);
  const auto lines = qxg::draw_graph(g_, 80, 25, true, false);
  EXPECT_LE(lines.size(), 25u);
  EXPECT_NE(qxg::graph_svg(g_).find("</svg>"), std::string::npos);
}

// Limits and steps are single precision: the tick between -0.1 and 0.1 is
// labelled 0, not a few units off it.
TEST_F(QxgDescriptionTest, TheTickMeantToBeZeroIsLabelledZero) {
  graph_options().set_vertical(AxisScale{SCALE_FIXED, -0.3f, 0.9f, 0.1f});
  std::string why;
  ASSERT_TRUE(read(why)) << why;
  std::string all;
  for (const auto& l : qxg::draw_graph(g_, 80, 25, false, false)) all += l + "\n";
  EXPECT_EQ(all.find("e-0"), std::string::npos) << all;
  EXPECT_NE(all.find("   0|"), std::string::npos) << all;
}

TEST_F(QxgDescriptionTest, TheAddressTextIsExactlySegmentColonOffset) {
  uint32_t linear = 0;
  EXPECT_TRUE(qxg::parse_state_address("1a2b:c", linear));
  EXPECT_EQ(linear, 0x1a2bu * 16 + 0xc);
  for (const char* bad : {"", "12", "1:2:3", "10000:0", "1:2 ", "x:y", "-1:0"}) {
    EXPECT_FALSE(qxg::parse_state_address(bad, linear)) << bad;
  }
}

TEST_F(QxgDescriptionTest, ThePlotFileOfTheModuleReadsBackAsTheSameGraph) {
  uint16_t err = 0;
  const uint16_t layout = dos_allocate(2, err);
  state_.set_page_layout(FarPtr::from_seg_off(layout, 0));
  ASSERT_EQ(write_plot_file(state_), 0);
  qxg::GraphDescription from_file;
  std::string why;
  ASSERT_TRUE(qxg::read_plot_file(path("LASTPLOT.QXG"), from_file, why)) << why;
  ASSERT_TRUE(read(why));
  EXPECT_EQ(from_file.titles, g_.titles);
  ASSERT_EQ(from_file.series.size(), g_.series.size());
  for (size_t i = 0; i < g_.series.size(); ++i) EXPECT_EQ(from_file.series[i].points, g_.series[i].points);
}

TEST_F(QxgDescriptionTest, AHandAssembledPlotFileIsRead) {
  std::ifstream f(std::string(QEX_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_graph_description/seed-two_series_plot_file",
                  std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1u);
  qxg::GraphDescription g;
  std::string why;
  ASSERT_TRUE(qxg::read_plot_bytes(std::span(bytes).subspan(1), g, why)) << why;
  EXPECT_EQ(g.titles[0], "Seed title");
  ASSERT_EQ(g.series.size(), 2u);
  EXPECT_EQ(g.series[1].points.size(), 3u);
  EXPECT_EQ(g.legend, std::vector<std::string>{"first"});
  // Cut anywhere, it is refused.
  for (size_t n = 0; n + 1 < bytes.size(); n += 97) {
    EXPECT_FALSE(qxg::read_plot_bytes(std::span(bytes).subspan(1, n), g, why)) << n;
  }
}

// Legend entries are keyed by the x value they label (the graph of means'
// variables, a histogram's categories): their names stand under the
// horizontal axis at those values, in place of the axis's numbers.
TEST_F(QxgDescriptionTest, LegendNamesLabelTheHorizontalAxisAtTheirKeys) {
  graph_options().set_horizontal({SCALE_FIXED, 0, 5, 1});
  add_graph_legend_entry(std::bit_cast<uint32_t>(1.0f), "INCOME  ");
  add_graph_legend_entry(std::bit_cast<uint32_t>(4.0f), "AGE     ");
  std::string why;
  ASSERT_TRUE(read(why)) << why;
  const auto lines = qxg::draw_graph(g_, 80, 25, false, false);
  std::string tick_row;
  for (const auto& l : lines)
    if (l.find("INCOME") != std::string::npos) tick_row = l;
  ASSERT_FALSE(tick_row.empty());
  EXPECT_LT(tick_row.find("INCOME"), tick_row.find("AGE"));
  EXPECT_EQ(tick_row.find_first_of("0123456789"), std::string::npos) << tick_row;
  // AGE is under x = 4: four fifths of the way along the plot.
  const double at = double(tick_row.find("AGE") + 1 - 11) / (80 - 11);
  EXPECT_NEAR(at, 0.8, 0.05) << tick_row;
  const std::string svg = qxg::graph_svg(g_);
  EXPECT_NE(svg.find(">INCOME</text>"), std::string::npos);
  EXPECT_NE(svg.find(">AGE</text>"), std::string::npos);
}

// The axis settings of the builders mark every series of a quick graph as
// barred (byte 89), lines and points too: the series type alone says bars.
TEST_F(QxgDescriptionTest, OnlyABarTypeDrawsBars) {
  struct Case {
    uint8_t type;
    bool bars;
  };
  for (const Case& c : {Case{SERIES_LINE, false}, Case{SERIES_POINTS, false}, Case{SERIES_STEP, false},
                        Case{SERIES_HISTOGRAM, true}, Case{SERIES_BARS_QUICK, true}, Case{SERIES_BARS, true}}) {
    graph_series(1).set_type(c.type);
    graph_series(1).set_bars(1);
    std::string why;
    ASSERT_TRUE(read(why)) << why;
    qxg::Range x, y;
    qxg::graph_ranges(g_, x, y);
    // Bars stand on 0; the points (1, 2) and (3, 6) alone start above it.
    EXPECT_EQ(y.minimum <= 0, c.bars) << int(c.type) << " " << y.minimum;
  }
}

TEST_F(QxgDescriptionTest, ThePictureIsBrailleOrPlainAscii) {
  // A title with terminal controls and PC characters in it.
  const std::string title = "\x1b]0;owned\x07 \xe1=\x01";
  std::copy(title.begin(), title.end(), graph_title_slot(2).bytes() + 9);
  graph_title_slot(2).bytes()[9 + title.size()] = 0;
  std::string why;
  ASSERT_TRUE(read(why));
  const auto braille = qxg::draw_graph(g_, 80, 25, true, true);
  const auto ascii = qxg::draw_graph(g_, 80, 25, false, false);
  std::string all_braille, all_ascii;
  for (const auto& l : braille) all_braille += l + "\n";
  for (const auto& l : ascii) all_ascii += l + "\n";
  EXPECT_NE(all_braille.find("\xe2\xa0"), std::string::npos);  // a Braille cell U+28xx
  EXPECT_NE(all_braille.find("\x1b["), std::string::npos);
  for (char c : all_ascii) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(all_ascii.find('\x1b'), std::string::npos);
  EXPECT_EQ(all_braille.find("\x1b]"), std::string::npos);
  EXPECT_EQ(all_braille.find('\x07'), std::string::npos);
  EXPECT_NE(all_braille.find("\u00df=\u263a"), std::string::npos);  // the PC's glyphs for E1h and 01h
  EXPECT_NE(all_ascii.find("Distances"), std::string::npos);
  EXPECT_NE(all_ascii.find('*'), std::string::npos);
  EXPECT_LE(ascii.size(), 25u);
  // No line is wider than the terminal (a wider one would wrap and scroll the title away).
  for (const auto& l : ascii) EXPECT_LE(l.size(), 80u) << l;
}

}  // namespace
}  // namespace qex
