#include "modules/lag/lag_module.h"

#include <algorithm>
#include <cstdint>

#include "frame/module_frame.h"
#include "frame/option_flags.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/window_stack.h"
#include "modules/lag/lag_data_pass.h"
#include "modules/lag/lag_panel.h"
#include "modules/lag/lag_results.h"
#include "platform/arena.h"
#include "services/analysis_helpers.h"
#include "services/graph_records.h"
#include "services/show_graph.h"
#include "services/output_channel.h"

namespace qex {

namespace {

// The system error of a program that cannot have its work storage.
constexpr int16_t NO_WORK_STORAGE_ERROR = 8;

}  // namespace

int init_lag_module() {
  HelpSelector.page = 2;
  CurrentModule.number = MODULE_LAG;
  Session.data_unit = 3;
  // The work storage holds the list entry's pool with the window pool at its
  // top; the panel's tables of file header records lie beside it.  Its start
  // is the graph data area, so it is never smaller than that.
  init_arena();
  const uint32_t bytes = std::max(lag_work_bytes(), static_cast<uint32_t>(GRAPH_DATA_AREA_SIZE));
  const bool storage = init_module_work_array(bytes) == 0 && init_lag_panel() == 0;
  if (storage) set_graph_data_area(ModuleFrame.work_linear);
  set_option_flags(MODULE_OPTION_MASK);
  set_graph_defaults();
  return storage ? 0 : 1;
}

void run_lag_module() {
  const bool storage = init_lag_module() == 0;
  init_program();
  if (!storage) fatal_system_error(NO_WORK_STORAGE_ERROR);
  select_print_charset();
  LagPanel.redraw[LAG_REDRAW_ORDER] = 1;

  for (;;) {
    if (show_lag_panel() == 1) break;
    if (read_lag_data() == 1) continue;
    estimate_lag_model();
  }
  exit_program(MODULE_LAG);
}

}  // namespace qex
