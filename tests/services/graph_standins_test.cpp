// The module's graph hand-off with the real stand-in graph programs, run
// without a terminal as in a batch run to a disk file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/session.h"
#include "platform/dos_memory.h"
#include "services/cgi_kit.h"
#include "services/graph_launcher.h"
#include "services/graph_programs.h"
#include "services/graph_records.h"
#include "tests/services/test_graph.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/saved_environment.h"

namespace qex {
namespace {

class GraphStandInsTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    setenv("QEX_LIBEXEC", QXG_PROGRAM_DIR, 1);
    setenv("QEX_CONSOLE", "headless", 1);
    unsetenv("METAOUTPUT");
    unsetenv("CGIPATH");
    set_cgi_kit(nullptr);
    reset_graph_launcher();
    SystemOptions.memory_mode = MEMORY_MODE_HIGH;
    state_ = test::make_test_graph("Plot of means <all clusters>", "mean", "variable");
    ASSERT_NE(state_.bytes(), nullptr);
    for (int i = 1; i <= 4; ++i) graph_point_block(1).set_point(i, float(i), float(10 - i));
    SeriesHeader s = graph_series(1);
    s.set_points_in_use(4);
    s.set_type(SERIES_LINE);
    s.set_first_name("Cluster1");
    // The graph data area, lent to the graphics driver while the programs run.
    uint16_t err = 0;
    area_ = dos_allocate(95000 / 16 + 1, err);
    ASSERT_NE(area_, 0);
    uint8_t* bytes = arena().resolve(uint32_t(area_) * 16, 95000);
    for (uint32_t i = 0; i < 95000; ++i) bytes[i] = uint8_t(i * 7 + 3);
    work_.assign(bytes, bytes + 95000);
    state_.set_data_area(FarPtr::from_seg_off(area_, 0));
    state_.set_data_area_size(95000);
    state_.set_output_mode(GRAPH_OUTPUT_DISK);
  }
  bool work_array_unchanged() const {
    const uint8_t* bytes = arena().resolve(uint32_t(area_) * 16, 95000);
    return std::equal(work_.begin(), work_.end(), bytes);
  }

  GraphViewerState state_;
  uint16_t area_ = 0;
  std::vector<uint8_t> work_;
  test::SavedEnvironment env_{"QEX_LIBEXEC", "QEX_CONSOLE", "METAOUTPUT", "CGIPATH"};
};

TEST_F(GraphStandInsTest, TheFullSystemWritesTheGraphAsAnSvgMetafile) {
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_EQ(state_.state(), GRAPH_STATE_FINISHED);
  EXPECT_EQ(GraphLauncher.programs_run, 2);  // qxg_util, then qxg_see
  const std::string svg = read_file("meta0000.cgm");
  ASSERT_FALSE(svg.empty());
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Plot of means &lt;all clusters&gt;"), std::string::npos);
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find("Cluster1"), std::string::npos);
  EXPECT_TRUE(work_array_unchanged());
  // The next graph takes the next name.
  state_.set_state(GRAPH_STATE_PREPARED);
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_TRUE(exists("meta0001.cgm"));
}

TEST_F(GraphStandInsTest, ADamagedDescriptionEndsInTheErrorProgram) {
  // A chain whose block claims more points than it holds.
  graph_point_block(1).set_count(11);
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_EQ(state_.state(), GRAPH_STATE_FINISHED);
  EXPECT_EQ(GraphLauncher.programs_run, 2);  // qxg_util, then qxg_err1
  EXPECT_EQ(state_.error_code(), 650);
  EXPECT_FALSE(exists("meta0000.cgm"));
  EXPECT_TRUE(work_array_unchanged());
}

TEST_F(GraphStandInsTest, TheSimpleViewerShowsThePlotFile) {
  SystemOptions.memory_mode = MEMORY_MODE_LOW;
  // The viewer takes the first free metafile name: an earlier graph stays.
  write_file("meta0000.cgm", "earlier");
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_EQ(read_file("meta0000.cgm"), "earlier");
  const std::string svg = read_file("meta0001.cgm");
  EXPECT_NE(svg.find("<polyline"), std::string::npos) << svg;
  EXPECT_FALSE(exists("LASTPLOT.QXG"));
  EXPECT_TRUE(exists("config.gra"));
}

}  // namespace
}  // namespace qex
