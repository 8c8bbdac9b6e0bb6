// The main program of qex_clu in-process: the analysis header on the output
// channel, the drivers by method (and the methods without one), and a whole
// run from the start panel through a joining of the towns to the exit.
#include "modules/cluster/cluster_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/session.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/kmeans_driver.h"
#include "modules/cluster/two_way_joining.h"
#include "modules/cluster/work_array.h"
#include "platform/headless_console.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "tests/cluster/panel_fixture.h"

namespace qex::test {
namespace {

class ClusterModuleTest : public PanelTest {
 protected:
  // Reports go to a disk file on unit 6, as an opened channel leaves it.
  void report_to(const std::string& name) {
    Session.output_mode = 2;
    PrintLayout.output_unit = UNIT_OUTPUT_FILE;
    create_unit_file(UNIT_OUTPUT_FILE, name);
    ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  }
  std::string report(const std::string& name) {
    close_unit(UNIT_OUTPUT_FILE);
    return read_file(name);
  }
};

TEST_F(ClusterModuleTest, HeaderOfAJoiningOfCasesFromRawData) {
  open_towns("2 3");
  keys("cd\r");
  ASSERT_EQ(show_cluster_panel(), 0);
  Session.report_style = 2;
  report_to("report.txt");
  print_cluster_header();
  const std::string text = report("report.txt");
  for (std::string_view line :
       {"data file: towns.qex", "Fifteen towns: size, income, work, green space, age",
        "VARIABLE  LIST and missing data values:", "  2 INCOME   (  -9999.)", "  3 UNEMPL   (  -9999.)",
        "missing data substituted by means", "Hierarchical clustering (joining) of cases"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The method line is the last thing printed, then one empty line.
  const size_t method = text.find("Hierarchical clustering (joining) of cases");
  EXPECT_EQ(text.substr(method + 42), "\r\n\r\n");

  // The briefest report style, or output off, prints nothing.
  Session.report_style = 1;
  report_to("brief.txt");
  print_cluster_header();
  EXPECT_EQ(report("brief.txt"), "");
}

TEST_F(ClusterModuleTest, HeaderOfAMatrixInputHasNoVariableListAndNoMissingData) {
  make_matrix("d.qex", 4);
  keys("id.qex\rv1-3\r\r");
  ASSERT_EQ(show_cluster_panel(), 0);
  Session.report_style = 3;
  report_to("report.txt");
  print_cluster_header();
  const std::string text = report("report.txt");
  EXPECT_NE(text.find("main input data file is matrix file:"), std::string::npos) << text;
  EXPECT_NE(text.find("Three of type 4"), std::string::npos) << text;
  EXPECT_NE(text.find("Hierarchical clustering (joining) of variables"), std::string::npos) << text;
  EXPECT_EQ(text.find("VARIABLE  LIST"), std::string::npos) << text;
  EXPECT_EQ(text.find("missing data"), std::string::npos) << text;
}

TEST_F(ClusterModuleTest, HeaderLinesOfKMeansAndTwoWayJoining) {
  struct Case {
    int16_t method, objects;
    std::string_view line;
  };
  for (const Case c : {Case{METHOD_KMEANS, OBJECTS_VARIABLES, "K-means clustering of variables"},
                       Case{METHOD_KMEANS, OBJECTS_CASES, "K-means clustering of cases\r\n"},
                       Case{METHOD_TWO_WAY, OBJECTS_CASES, "Block clustering of cases and variables\r\n"}}) {
    ClusterSpec.method = c.method;
    ClusterChoice.objects = c.objects;
    Session.report_style = 2;
    report_to("r.txt");
    print_cluster_header();
    const std::string text = report("r.txt");
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
}

int g_driver_calls = 0;
void count_driver_call() {
  ++g_driver_calls;
}

TEST_F(ClusterModuleTest, MethodsWithoutTheirDriverSaySoOnTheMessageRows) {
  const ClusterDriverTableRecord table = ClusterDrivers;
  ClusterDrivers.drivers[0] = nullptr;  // as if k-means and two-way joining were not built
  ClusterDrivers.drivers[2] = nullptr;
  for (int16_t method : {METHOD_KMEANS, METHOD_TWO_WAY}) {
    shots_.clear();
    keys("\r");
    run_cluster_driver(method);
    ASSERT_EQ(shots_.size(), 1u);
    const std::string_view text =
        method == METHOD_KMEANS ? TEXT_KMEANS_NOT_AVAILABLE : TEXT_TWO_WAY_NOT_AVAILABLE;
    EXPECT_EQ(shots_[0].text(25, 1, static_cast<int>(text.size())), text);
  }
  // A driver in the table is what the method runs; an unknown method is k-means.
  ClusterDrivers.drivers[0] = count_driver_call;
  g_driver_calls = 0;
  run_cluster_driver(METHOD_KMEANS);
  run_cluster_driver(0);
  EXPECT_EQ(g_driver_calls, 2);
  ClusterDrivers = table;
  EXPECT_EQ(ClusterDrivers.drivers[0], run_kmeans);
  EXPECT_EQ(ClusterDrivers.drivers[1], run_joining_from_panel);
  EXPECT_EQ(ClusterDrivers.drivers[2], run_two_way_joining);
}

// The whole program: the towns opened from the panel, INCOME and UNEMPL
// listed, cases joined by single linkage on Euclidean distances, then Esc.
TEST_F(ClusterModuleTest, AWholeRunJoinsTheTownsAndEndsWith211) {
  open_towns("2 3");
  keys("c\r");
  keys(ESC);
  keys(ESC);  // for a results browser that waits for its own Esc
  int code = -1;
  try {
    run_cluster_module();
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 211);
  EXPECT_EQ(Session.return_word, MODULE_CLUSTER);
  EXPECT_EQ(Session.analysis_status, STATUS_DONE);
  // Hollow has no unemployment rate: 14 of the 15 towns are joined.
  EXPECT_EQ(ClusterSpec.object_count, 14);
  EXPECT_EQ(WA_OBJECT_CASES.get(8), 9);
  // By hand: Irvington (29.4, 6.7) and Northam (29.4, 6.3) first, at 0.4;
  // Ashford (30.7, 8.0) and Carston (31.4, 7.4) at sqrt(0.49 + 0.36); Kelso
  // (29.3, 7.8) to Irvington at sqrt(0.01 + 1.21).
  EXPECT_NEAR(WA_SCHEDULE.get(1), 0.4, 1e-5);
  EXPECT_NEAR(WA_SCHEDULE.get(2), std::sqrt(0.85), 1e-5);
  EXPECT_NEAR(WA_SCHEDULE.get(3), std::sqrt(1.22), 1e-5);
  EXPECT_TRUE(exists("conf_qex"));
  EXPECT_EQ(read_file("conf_qex").size(), 6u * 81u);
}

}  // namespace
}  // namespace qex::test
