// The lag module's start-up: what it sets up for the rest of the program.
#include "modules/lag/lag_module.h"

#include <gtest/gtest.h>

#include "frame/module_frame.h"
#include "frame/session.h"
#include "services/graph_records.h"
#include "services/show_graph.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

int g_launches = 0;

class LagModuleTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    g_launches = 0;
    set_graph_launch_function([](GraphViewerState) {
      ++g_launches;
      return 0;
    });
    set_graph_data_area(0);
  }
  void TearDown() override {
    set_graph_launch_function(nullptr);
    HeadlessTest::TearDown();
  }
};

// A graph of a results table (the sheet's g) goes through show_graph, which
// lends the start of the WorkArray to the graph programs.
TEST_F(LagModuleTest, AGraphOfAResultsTableIsShown) {
  ASSERT_EQ(init_lag_module(), 0);
  EXPECT_EQ(CurrentModule.number, MODULE_LAG);
  EXPECT_EQ(graph_data_area(), ModuleFrame.work_linear);
  EXPECT_GE(ModuleFrame.work_bytes, static_cast<uint32_t>(GRAPH_DATA_AREA_SIZE));
  EXPECT_EQ(show_graph(), 0);
  EXPECT_EQ(g_launches, 1);
}

}  // namespace
}  // namespace qex
