// Items a and g of the joining results: the amalgamation schedule (one table
// up to 50 objects, blocks of 2500 / N rows above, "MORE?" between them) and
// the graph of the linkage distances across the steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/joining_results.h"
#include "services/graph_records.h"
#include "services/show_graph.h"
#include "tests/cluster/fake_graph_programs.h"
#include "tests/cluster/joining_results_fixture.h"

namespace qex {
namespace {

// Each test feeds scripted keys to the joining results, then checks what a key wait showed in the
// shared results buffer or what reached the graph records.
class ScheduleTest : public test::JoiningResultsTest {
 protected:
  void SetUp() override {
    JoiningResultsTest::SetUp();
    graph_programs_ = std::make_unique<test::FakeGraphPrograms>();
  }
  void TearDown() override {
    graph_programs_.reset();
    JoiningResultsTest::TearDown();
  }
  std::unique_ptr<test::FakeGraphPrograms> graph_programs_;
  // Cases on the diagonal at the given positions, joined by single linkage
  // over city-block distances: each step's linkage distance is twice the gap
  // it closes.
  void use_positions(const std::vector<double>& x) {
    // Both coordinates equal the position, so a gap counts once per coordinate: 0, 5 and 12 join
    // at 10 and then at 14.
    test::RawDataSpec spec;
    for (double v : x) spec.cases.push_back({v, v});
    use_data(spec);
    ClusterChoice.distance_measure = MEASURE_CITY_BLOCK;
    ClusterChoice.amalgamation_rule = RULE_SINGLE;
    ClusterChoice.objects = OBJECTS_CASES;
  }
  // Takes exactly 8 bytes, since the texts are packed at a fixed width with no terminator between
  // them; padding blanks stay in the result.
  static std::string text8(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 8); }
  // Rows and columns count from 1 and the table lies column by column, leading being the rows set
  // aside for each column. With leading 50, row 2 of column 3 starts at byte 8 * (2 * 50 + 1) =
  // 808.
  static std::string cell(int r, int k, int leading) {
    return text8(ClusterResultsBuffer.cell_texts.data() + 8 * ((k - 1) * leading + r - 1));
  }
  static std::string row_label(int r) { return text8(ClusterResultsBuffer.row_labels.data() + 8 * (r - 1)); }
  static std::string heading(int line, int k) {
    return text8((line == 1 ? ClusterResultsBuffer.headings1 : ClusterResultsBuffer.headings2).data() +
                 8 * (k - 1));
  }
};

TEST_F(ScheduleTest, ThreeObjectsGiveTwoRows) {
  use_positions({0, 5, 12});
  struct Seen {
    std::string label, first, second, heading1, heading2a, heading2b, title, label2, third;
  };
  std::vector<Seen> seen;
  // Runs at each wait for a key and copies the texts out, because a later screen may refill the
  // shared buffer.
  keys_backend().on_key_wait = [&](const Console&) {
    const auto& t = ClusterResultsBuffer.titles;
    seen.push_back({row_label(1), cell(1, 1, 50), cell(1, 2, 50), heading(1, 1), heading(2, 1), heading(2, 2),
                    std::string(t.begin(), t.begin() + 21), row_label(2), cell(2, 3, 50)});
  };
  keys({test::letter('a'), test::KEY_ESC_WORD, test::KEY_ESC_WORD});
  EXPECT_NO_THROW(run_joining(66, 0));
  ASSERT_EQ(seen.size(), 3u);  // the menu, the schedule, the menu
  const Seen& s = seen[1];
  EXPECT_EQ(s.title, "Amalgamation Schedule");
  EXPECT_EQ(s.label, "10.00000");
  EXPECT_EQ(s.first, "C:1     ");
  EXPECT_EQ(s.second, "C:2     ");
  EXPECT_EQ(s.heading1, "Obj. No.");
  EXPECT_EQ(s.heading2a, "   1    ");
  EXPECT_EQ(s.heading2b, "   2    ");
  // The gap from 5 to 12 is 7, so step 2 lies at 14; its row lists the third object in column 3.
  EXPECT_EQ(s.label2, "14.00000");
  EXPECT_EQ(s.third, "C:3     ");
}

// With 51 objects a block holds 2500 / 51 = 49 rows, rounded down, so the 50 steps leave a single
// row for the second block.
TEST_F(ScheduleTest, FiftyOneObjectsComeInBlocksOf49AndStartAgainAfterTheLast) {
  // Gaps 2, 3, ..., 51: step s closes the gap s + 1, at the distance 2 s + 2.
  std::vector<double> x;
  // The gaps grow strictly, so the objects join in file order and no tie can change which step a
  // row shows.
  for (int i = 1; i <= 51; ++i) x.push_back(i * (i + 1) / 2.0);
  use_positions(x);
  std::vector<std::string> labels, last_rows;
  keys_backend().on_key_wait = [&](const Console& c) {
    labels.push_back(row_label(1));
    last_rows.push_back(screen_row_text(c, 25).substr(0, 6));
  };
  // Each Esc leaves a block for the question; y shows the next block, or the first again after the
  // last, and n returns to the menu. The eight waits are the menu, three pairs of block and
  // question, and the menu again.
  keys({test::letter('a'), test::KEY_ESC_WORD, test::letter('y'), test::KEY_ESC_WORD, test::letter('y'),
        test::KEY_ESC_WORD, test::letter('n'), test::KEY_ESC_WORD});
  EXPECT_NO_THROW(run_joining(66, 0));
  ASSERT_EQ(labels.size(), 8u);
  // The viewer's waits: block 1 (steps 1-49), block 2 (step 50), block 1 again.
  EXPECT_EQ(labels[1], "4.000000");
  EXPECT_EQ(labels[3], "102.0000");
  EXPECT_EQ(labels[5], "4.000000");
  EXPECT_EQ(last_rows[2], "MORE? ");
  EXPECT_EQ(last_rows[4], "MORE? ");
  EXPECT_EQ(last_rows[6], "MORE? ");
}

TEST_F(ScheduleTest, TheGraphHasAPointPerStep) {
  use_positions({0, 5, 12});
  keys({test::letter('g'), test::KEY_ESC_WORD});
  EXPECT_NO_THROW(run_joining(66, 0));
  EXPECT_EQ(test::FakeGraphPrograms::graphs, 1);
  const SeriesHeader s = graph_series(1);
  EXPECT_EQ(s.type(), SERIES_STEP);
  EXPECT_EQ(s.first_name(), "Linkage");
  EXPECT_EQ(s.second_name(), "Distance");
  // The series stores ten points though there are only two steps; point 3, the first without a
  // step, must be marked missing.
  EXPECT_EQ(s.stored_points(), 10);
  const SeriesPointBlock points = point_block_at(s.point_chain().linear(), 10);
  ASSERT_TRUE(points.valid());
  EXPECT_EQ((std::vector<float>{points.x(1), points.y(1), points.x(2), points.y(2)}),
            (std::vector<float>{1, 10, 2, 14}));
  EXPECT_TRUE(points.point_missing(3));
  EXPECT_EQ(graph_title_slot(1).text(), "Plot of Linkage Distances across Steps");
  EXPECT_EQ(graph_title_slot(8).text(), "Linkage Distance");
  EXPECT_EQ(graph_title_slot(6).text(), "Step");
  EXPECT_EQ(graph_legend(2).key(1), 0xFFFFFFFFu);  // no text ticks
}

TEST_F(ScheduleTest, AConstantScheduleHasItsRangeWidened) {
  // Both gaps are 1, so both steps lie at 2, and an axis drawn from smallest to largest value
  // would have no length.
  use_positions({0, 1, 2});
  keys({test::letter('g'), test::KEY_ESC_WORD});
  EXPECT_NO_THROW(run_joining(66, 0));
  const AxisScale v = graph_options().vertical();
  EXPECT_LT(v.minimum, 2);
  EXPECT_GT(v.maximum, 2);
  EXPECT_GT(v.step, 0);
}

}  // namespace
}  // namespace qex
