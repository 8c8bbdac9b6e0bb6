#pragma once
// Graph tests run the builders with the graph programs replaced by a fake
// that notes each hand-off; a graph data area is lent as a module would.
#include <gtest/gtest.h>

#include <string>

#include "frame/dos_primitives.h"
#include "services/graph_records.h"
#include "services/show_graph.h"
#include "tests/support/headless_fixture.h"

namespace qex::test {

struct GraphHandOffs {
  static inline int count = 0;
  static inline int result = 0;
  static int launch(GraphViewerState) {
    ++count;
    return result;
  }
};

class GraphTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    GraphHandOffs::count = 0;
    GraphHandOffs::result = 0;
    set_graph_launch_function(&GraphHandOffs::launch);
    const uint32_t area = alloc_dos_memory(GRAPH_DATA_AREA_SIZE / 16 + 1);
    ASSERT_NE(area, 0u);
    set_graph_data_area(area);
    ASSERT_TRUE(init_graph_records());
  }
  void TearDown() override {
    set_graph_launch_function(nullptr);
    HeadlessTest::TearDown();
  }

  // A point block of n points in the arena (room for at least 10).
  SeriesPointBlock make_block(int n) {
    const int room = std::max(n, 10);
    const uint32_t at = alloc_dos_memory(static_cast<int32_t>(SeriesPointBlock::bytes_for(room) / 16 + 1));
    const SeriesPointBlock block = point_block_at(at, room);
    block.reset(static_cast<int16_t>(room));
    block.set_count(static_cast<int16_t>(n));
    return block;
  }

  // Every series the state points at: its chain's block counts add up to its
  // stored-point count, and no more points are in use than stored.
  static void expect_series_consistent() {
    const GraphViewerState state = graph_viewer_state();
    for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) {
      const FarPtr p = state.series_slot(k);
      ASSERT_EQ(p, graph_series(k).address()) << "series " << k;
      const SeriesHeader s = graph_series(k);
      int sum = 0, blocks = 0;
      for (FarPtr b = s.point_chain(); !b.is_null() && blocks < 100; ++blocks) {
        const SeriesPointBlock block = point_block_at(b.linear(), 0);
        ASSERT_TRUE(block.valid()) << "series " << k;
        const int count = block.count();
        ASSERT_TRUE(point_block_at(b.linear(), count).valid()) << "series " << k;
        sum += count;
        b = block.next();
      }
      EXPECT_EQ(sum, s.stored_points()) << "series " << k;
      EXPECT_LE(s.points_in_use(), s.stored_points()) << "series " << k;
    }
  }

  static std::string title_text(int slot) { return std::string(graph_title_slot(slot).text()); }
};

}  // namespace qex::test
