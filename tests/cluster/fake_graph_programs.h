#pragma once
// The graph programs replaced by a fake that counts the graphs handed to it,
// with the graph records and a graph data area set up as the module's start
// leaves them (before an analysis takes the free memory).  Undone on leaving.
#include <gtest/gtest.h>

#include "frame/dos_primitives.h"
#include "services/graph_records.h"
#include "services/show_graph.h"

namespace qex::test {

class FakeGraphPrograms {
 public:
  FakeGraphPrograms() {
    graphs = 0;
    set_graph_launch_function([](GraphViewerState) {
      ++graphs;
      return 0;
    });
    EXPECT_TRUE(init_graph_records());
    set_graph_data_area(alloc_dos_memory(GRAPH_DATA_AREA_SIZE / 16 + 1));
  }
  ~FakeGraphPrograms() { set_graph_launch_function(nullptr); }
  FakeGraphPrograms(const FakeGraphPrograms&) = delete;
  FakeGraphPrograms& operator=(const FakeGraphPrograms&) = delete;

  static inline int graphs = 0;
};

}  // namespace qex::test
