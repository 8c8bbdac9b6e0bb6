/*
 * Runs the cluster program from set-up to exit. After the storage, windows and graph defaults are
 * prepared, a loop shows the panel, prints the report header and calls the driver of the chosen
 * method, until the panel returns 1. Panel, header and drivers pass no arguments for the analysis:
 * they share ClusterSpec, ClusterChoice and the work arrays. The drivers are reached through a
 * table indexed by method number, so a method can be left empty and is then answered with a
 * message.
 */
#include "modules/cluster/cluster_module.h"

#include <algorithm>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_panel.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/kmeans_driver.h"
#include "modules/cluster/two_way_joining.h"
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/graph_records.h"
#include "services/output_channel.h"
#include "services/report_headings.h"

namespace qex {

// The order is that of the method numbers: the driver of method m stands at index m - 1.
ClusterDriverTableRecord ClusterDrivers{{run_kmeans, run_joining_from_panel, run_two_way_joining}};

namespace {

constexpr int16_t MAX_REPORT_STYLE_WITHOUT_HEADER = 1;
// The system error of a program that cannot have its work storage.
constexpr int16_t NO_WORK_STORAGE_ERROR = 8;

void print_text(int column, std::string_view text) {
  put_print_text(column, static_cast<int>(text.size()), text);
}

void print_blank_line() {
  skip_print_lines(1);
}

// A method without its analysis: said on the message rows, as the drivers
// report their own ends.
void report_missing_driver(int16_t method) {
  set_text_pos(24, 1);
  blank_rows_here(2);
  const std::string_view text =
      method == METHOD_TWO_WAY ? TEXT_TWO_WAY_NOT_AVAILABLE : TEXT_KMEANS_NOT_AVAILABLE;
  beep_times(1);
  show_error_and_wait(text, static_cast<int>(text.size()));
}

}  // namespace

// Gives the joining the argument-free form that the driver table requires.
void run_joining_from_panel() {
  run_joining(66, 0);
}

void run_cluster_driver(int16_t method) {
  // Brings any number into 1 to 3 before it is used as an index.
  const int16_t slot = method == METHOD_JOINING || method == METHOD_TWO_WAY ? method : METHOD_KMEANS;
  const ClusterDriver driver = ClusterDrivers.drivers[static_cast<size_t>(slot - 1)];
  if (driver == nullptr) {
    report_missing_driver(slot);
    return;
  }
  driver();
}

void print_cluster_header() {
  // The caller need not check the report style; this test decides on its own whether anything is
  // printed.
  if (Session.output_mode < 2 || Session.report_style <= MAX_REPORT_STYLE_WITHOUT_HEADER) return;
  const bool raw_data = Session.input_file_state == INPUT_OPEN;
  print_input_files(ClusterSpec.input_kind, ClusterSpec.input_case_count, ClusterSpec.input_variable_count);
  print_blank_line();
  if (raw_data) {
    clear_print_line();
    print_text(1, "VARIABLE  LIST and missing data values:");
    print_line();
    print_blank_line();
    const int16_t n = std::clamp<int16_t>(ClusterSpec.selected_variable_count, 0, MAX_FILE_VARIABLES);
    // The selected numbers are read one by one from the work array, counted from 1, into the
    // contiguous list that the printing routine takes.
    std::vector<int16_t> numbers;
    for (int16_t i = 1; i <= n; ++i) numbers.push_back(WA_SELECTED_VARIABLES.get(i));
    print_variable_list(n, numbers, ClusterPanelArrays.data.names, ClusterPanelArrays.data.missing);
    print_blank_line();
  }
  print_selection_and_weight();
  if (raw_data) {
    clear_print_line();
    print_text(1, "missing data");
    print_text(
        14, ClusterSpec.missing_data_mode == MISSING_CASEWISE ? "casewise deleted" : "substituted by means");
    print_line();
    print_blank_line();
  }
  clear_print_line();
  const bool variables = ClusterChoice.objects == OBJECTS_VARIABLES;
  switch (ClusterSpec.method) {
    case METHOD_JOINING:
      print_text(1, "Hierarchical clustering (joining) of ");
      // The first text is 37 characters long, so this continues it in column 38. "cases" is padded
      // to the 9 characters of "variables"; the k-means texts join in the same way at column 20.
      print_text(38, variables ? "variables" : "cases    ");
      break;
    case METHOD_TWO_WAY:
      print_text(1, "Block clustering of cases and variables");
      break;
    default:
      print_text(1, "K-means clustering ");
      print_text(20, variables ? "of variables" : "of cases    ");
      break;
  }
  print_line();
  print_blank_line();
}

void run_cluster_module() {
  CurrentModule.number = MODULE_CLUSTER;
  HelpSelector.page = 2;
  Session.data_unit = 3;
  // The work storage holds the analysis tables with the window pool at its
  // top; the panel's tables of file header records lie beside it.
  init_arena();
  // The panel tables are tried only if the work array was obtained. A failure is just remembered
  // here and ends the program after init_program has run.
  const bool storage = init_cluster_work_array() == 0 && init_cluster_panel() == 0;
  // The pool starts where the work array ends, so the array must exist first.
  if (storage) init_window_pool(work_array_end());
  // The start of the work storage is lent to the graph programs.
  set_graph_data_area(work_array_linear());
  set_graph_defaults();
  set_power_exponents(2, 2);
  PrintLayout.page_number = 1;
  init_program();
  if (!storage) fatal_system_error(NO_WORK_STORAGE_ERROR);
  select_print_charset();

  for (;;) {
    // Set again before the driver as well, so that both the panel and the analysis begin with the
    // module's own flags.
    set_option_flags(MODULE_OPTION_MASK);
    // Releases the scratch store before the panel comes back, so no analysis starts with the
    // previous one's.
    free_scratch_store();
    if (show_cluster_panel() == 1) break;
    if (Session.output_mode != 1) print_cluster_header();
    set_option_flags(MODULE_OPTION_MASK);
    run_cluster_driver(ClusterSpec.method);
  }
  free_all_far_blocks();
  exit_program(MODULE_CLUSTER);
}

}  // namespace qex
