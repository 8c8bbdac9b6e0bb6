// Arbitrary bytes as a stored matrix for the cluster module: opened as the
// panel's matrix input (the type rules and every size checked against the
// file), and when it is taken, the first variables chosen and joined from it,
// which reads the packed triangle through the module's matrix reader.  The
// matrix file itself must never change.
#include <algorithm>
#include <cstdint>

#include "frame/session.h"
#include "frame/window_stack.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_panel.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/work_array.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace qex;

constexpr std::string_view MATRIX_NAME = "m.qex";
// Few enough objects that a joining of any matrix ends quickly.
constexpr int16_t MAX_CHOSEN = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_input();
  reset_array_store();
  reset_array_store_control();
  reset_cluster_records();
  if (init_cluster_work_array() != 0 || init_cluster_panel() != 0)
    fuzz::fault("no work storage for the cluster tables");
  init_window_pool(work_array_end());
  Session.panel_cursor_row = 16;

  fuzz::write_file(MATRIX_NAME, std::span(data, size));
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();

  int opened = 1;
  fuzz::script_answers(4);
  fuzz::run_reader([&] { opened = open_matrix_file(MATRIX_NAME); });
  // The panel takes only the types it can join, as the matrix item does.
  const int16_t type = opened == 0 ? matrix_type_of(ClusterPanelArrays.matrix_info) : 0;
  if (opened == 0 && is_known_matrix_type(type) && type != MATRIX_SIMILARITY) {
    take_over_matrix_file(MATRIX_NAME);
    set_cluster_input_kind(INPUT_MATRIX);
    ClusterChoice.distance_measure = type == MATRIX_DISSIMILARITY ? MEASURE_FROM_MATRIX : MEASURE_ONE_MINUS_R;
    ClusterChoice.objects = OBJECTS_VARIABLES;
    const int16_t order = ClusterSpec.input_variable_count;
    if (order < 1) fuzz::fault("a matrix of no variables was taken as input");
    const int16_t chosen = std::min(order, MAX_CHOSEN);
    ClusterSpec.selected_variable_count = chosen;
    for (int16_t i = 1; i <= chosen; ++i) WA_SELECTED_VARIABLES.set(i, i);
    // The results menu and any message are left with the answers.
    fuzz::script_answers(8);
    fuzz::run_reader([] { run_joining(66, 0); });
  }
  free_scratch_store();
  close_unit(MATRIX_INPUT_UNIT);

  // The store's scratch file may be left for the next analysis.
  fuzz::expect_files_kept(before, {}, {"~qex.2"});
  fuzz::finish_input();
  return 0;
}
