#include "modules/reliability/reliability_module.h"

#include "frame/dos_primitives.h"
#include "frame/module_frame.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "modules/reliability/item_analysis.h"
#include "modules/reliability/reliability_panel.h"
#include "modules/reliability/reliability_reports.h"
#include "modules/reliability/reliability_results.h"
#include "modules/reliability/reliability_spec.h"
#include "platform/arena.h"
#include "services/graph_records.h"
#include "services/output_channel.h"

namespace qex {

ReliabilityStepsRecord ReliabilitySteps{run_item_analysis, show_reliability_results};

namespace {

// The system error of a program that cannot have its work storage.
constexpr int16_t NO_WORK_STORAGE_ERROR = 8;

}  // namespace

int init_reliability_module() {
  CurrentModule.number = MODULE_RELIABILITY;
  Session.data_unit = 3;
  // Standard deviations are shown with the divisor N - 1 until the user
  // switches them.
  Session.sd_divisor = SD_DIVISOR_N_MINUS_1;
  init_arena();
  if (init_module_work_array(RELIABILITY_WORK_BYTES) != 0) return 1;
  // The start of the work storage is lent to the graph programs.
  set_graph_data_area(ModuleFrame.work_linear);
  if (init_reliability_panel() != 0) return 1;
  set_option_flags(MODULE_OPTION_MASK);
  set_graph_defaults();
  return 0;
}

int run_reliability_round() {
  if (show_reliability_panel() == 1) return 1;
  print_item_list_settings();
  if (ReliabilitySteps.item_analysis == nullptr) {
    show_numbered_message(MESSAGE_NOT_AVAILABLE);
    return 0;
  }
  if (ReliabilitySteps.item_analysis() == 1) return 0;
  if (ReliabilitySteps.results == nullptr) {
    show_numbered_message(MESSAGE_NOT_AVAILABLE);
    return 0;
  }
  ReliabilitySteps.results();
  return 0;
}

void run_reliability_module() {
  const bool storage = init_reliability_module() == 0;
  init_program();
  if (!storage) fatal_system_error(NO_WORK_STORAGE_ERROR);
  select_print_charset();
  while (run_reliability_round() == 0) {
  }
  free_all_far_blocks();
  exit_program(MODULE_RELIABILITY);
}

}  // namespace qex
