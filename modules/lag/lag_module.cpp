#include "modules/lag/lag_module.h"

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
#include "services/output_channel.h"

namespace qex {

namespace {

// The system error of a program that cannot have its work storage.
constexpr int16_t NO_WORK_STORAGE_ERROR = 8;

}  // namespace

void run_lag_module() {
  HelpSelector.page = 2;
  CurrentModule.number = MODULE_LAG;
  Session.data_unit = 3;
  // The work storage holds the list entry's pool with the window pool at its
  // top; the panel's tables of file header records lie beside it.
  init_arena();
  const bool storage = init_module_work_array(lag_work_bytes()) == 0 && init_lag_panel() == 0;
  set_option_flags(MODULE_OPTION_MASK);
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
