/*
 * Sets up the module and drives its rounds from start panel to results. A round shows the panel,
 * reads the data and then alternates between the model definition and the analysis until the user
 * goes back. Leaving the panel ends the loop, after which the memory is freed and the program
 * exits.
 */
#include "modules/canonical/canonical_module.h"

#include "frame/dos_primitives.h"
#include "frame/module_frame.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "modules/canonical/canonical_analysis.h"
#include "modules/canonical/canonical_data.h"
#include "modules/canonical/canonical_model.h"
#include "modules/canonical/canonical_results.h"
#include "modules/canonical/canonical_panel.h"
#include "modules/canonical/canonical_plots.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/reliability/reliability_spec.h"
#include "platform/arena.h"
#include "services/graph_records.h"
#include "services/output_channel.h"

namespace qex {

// Both steps are called through this table, and run_canonical_round tests each slot before using
// it.
CanonicalStepsRecord CanonicalSteps{run_canonical_analysis, show_canonical_results};

namespace {

constexpr int16_t NO_WORK_STORAGE_ERROR = 8;

}  // namespace

int init_canonical_module() {
  CurrentModule.number = MODULE_CANONICAL;
  Session.data_unit = 3;
  Session.sd_divisor = SD_DIVISOR_N_MINUS_1;
  init_arena();
  // The review's sheets and the two-list dialog take their name tables from
  // the start of the work storage, the plots their points after them; the
  // start of the work storage is lent to the graph programs.
  if (init_module_work_array(canonical_work_bytes()) != 0) return 1;
  set_graph_data_area(ModuleFrame.work_linear);
  set_graph_defaults();
  CanonicalResultSlots.root_plot = plot_roots_of_model;
  CanonicalResultSlots.variable_plot = plot_variables_of_model;
  if (init_canonical_panel() != 0) return 1;
  HelpSelector.page = 2;
  set_option_flags(MODULE_OPTION_MASK);
  return 0;
}

// Returning 0 leads to a new round at the start panel, also when reading the data failed. Only
// leaving the panel gives 1.
int run_canonical_round() {
  if (show_canonical_panel() == 1) return 1;
  if (Session.output_mode != 1) print_canonical_settings();
  if (read_canonical_data() == 1) return 0;
  for (;;) {
    if (define_canonical_model() == 1) return 0;
    int16_t status = ANALYSIS_OK;
    if (CanonicalSteps.analysis == nullptr) {
      show_numbered_message(MESSAGE_NOT_AVAILABLE);
      continue;
    }
    CanonicalSteps.analysis(status);
    if (CanonicalSteps.results == nullptr) {
      show_numbered_message(MESSAGE_NOT_AVAILABLE);
      continue;
    }
    // The results step is called whatever the status, so it has to deal with failed analyses too.
    CanonicalSteps.results(status);
  }
}

void run_canonical_module() {
  // The outcome is kept until init_program has run, and a failure is reported only then.
  const bool storage = init_canonical_module() == 0;
  init_program();
  if (!storage) fatal_system_error(NO_WORK_STORAGE_ERROR);
  select_print_charset();
  while (run_canonical_round() == 0) {
  }
  free_all_far_blocks();
  exit_program(MODULE_CANONICAL);
}

}  // namespace qex
