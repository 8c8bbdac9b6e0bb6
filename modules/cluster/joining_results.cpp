/*
 * Lets the user look through the finished joining: a summary screen, a menu of outputs, and the
 * chosen output, repeated until Esc. show_joining_results is the entry; it fills the shared
 * JoiningResults record, completes the distance matrix, prints a report head when a report is
 * being written, and then loops. The value an output returns decides whether the summary is drawn
 * again or the menu follows at once. In batch mode the menu is skipped and a fixed series of three
 * outputs runs. The matrix has to be completed before the outputs run, because the distance table
 * reads both of its halves.
 */
#include "modules/cluster/joining_results.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "modules/cluster/amalgamation_schedule.h"
#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/work_array.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/report_headings.h"

namespace qex {

JoiningResultsRecord JoiningResults;

namespace {

// These numbers are the positions of the items in results_menu, since the item number the menu
// yields goes straight to run_option. Moving or inserting an item means changing both, along with
// MENU_ITEMS and RESULTS_GRID.
constexpr int OPTION_TREE = 1;
constexpr int OPTION_SCHEDULE = 2;
constexpr int OPTION_SCHEDULE_GRAPH = 3;
constexpr int OPTION_DISTANCES = 4;
constexpr int OPTION_STATISTICS = 5;
constexpr int OPTION_SAVE = 6;
constexpr int MENU_ITEMS = 6;
constexpr int PROMPT_ROW = 12;
constexpr int MENU_ARROW_ROW = 16;
constexpr int FILE_LINE_ROW = 23;

constexpr std::string_view MENU_PROMPT = " Select output (t, a, g, d, s) or <esc> ";

const std::vector<uint8_t>& results_menu() {
  static const std::vector<uint8_t> menu = build_menu_template(
      16, 1,
      {{6,
        {"t - hierarchical Tree", "a - Amalgamation schedule", "g - Graph of amalgamation schedule",
         "d - Distance matrix", "c - desCriptive statistics", "s - Save distance matrix"}}});
  return menu;
}

constexpr std::array<uint8_t, MENU_ITEMS> RESULTS_GRID = {1, 2, 3, 4, 5, 6};

bool cases_joined() {
  return ClusterChoice.objects == OBJECTS_CASES;
}

std::string_view objects_text() {
  return cases_joined() ? "Joining of cases" : "Joining of variables";
}

// Any mode other than casewise deletion is reported as substitution by means.
std::string_view missing_data_text() {
  return ClusterSpec.missing_data_mode == MISSING_CASEWISE ? "Missing data were casewise deleted"
                                                           : "Missing data were substituted by means";
}

// The engine changed only the upper triangle; the lower one still holds the
// distances, and from here on both halves show them.
void make_distances_symmetric(int32_t n) {
  // Each element (i, j) with j <= i is copied onto (j, i), so the lower triangle is the source:
  // with n = 3, (3, 1) replaces (1, 3). The bits move as they stand, without conversion, and the
  // diagonal is copied onto itself.
  const int d = distance_array();
  if (ArrayStoreControl.in_memory != 0) {
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= i; ++j)
        put_element_bits(get_element_bits(WA_DISTANCES, i, j, n, d), WA_DISTANCES, j, i, n, d);
    return;
  }
  // In the store the lower triangle goes through a packed list in another
  // array first: reading rows and writing columns of one array would move its
  // window at almost every element.  A store that holds the whole matrix in
  // memory (the member lists are no longer needed) copies it in place.
  show_analysis_status(6, 72, " Preparing Results ", true);
  // A null pointer means the matrix cannot be reached as one block, and the packed list below is
  // used instead.
  if (uint8_t* matrix = real_elements_for_updating(WA_DISTANCES, 1, n * n, d); matrix != nullptr) {
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= i; ++j)
        std::memcpy(matrix + (static_cast<size_t>(j - 1) * n + i - 1) * 4,
                    matrix + (static_cast<size_t>(i - 1) * n + j - 1) * 4, 4);
    return;
  }
  // The list is filled row by row: (1, 1) goes to position 1, (2, 1) to 2, (2, 2) to 3, (3, 1) to
  // 4, up to n(n + 1) / 2 in all. It overwrites the member lists, so they cannot be read after
  // this.
  const int list = member_list_array();
  int32_t p = 0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= i; ++j)
      put_element_bits(get_element_bits(WA_DISTANCES, i, j, n, d), WA_MEMBER_LISTS, ++p, 1, 1, list);
  // Both passes must walk i and j in the same order, because the running position is the only link
  // between a list entry and its element.
  p = 0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= i; ++j)
      put_element_bits(get_element_bits(WA_MEMBER_LISTS, ++p, 1, 1, list), WA_DISTANCES, j, i, n, d);
}

void print_text(int column, std::string_view text) {
  put_print_text(column, static_cast<int>(text.size()), text);
}

// The head of the joining report.
void print_joining_header() {
  show_analysis_status(6, 72, " Printing ", true);
  print_data_file_info();
  skip_print_lines(1);
  print_text(19, "HIERARCHICAL CLUSTERING (JOINING) RESULTS");
  print_line();
  skip_print_lines(1);

  int16_t length = 0;
  // The column is set anew before every number, so none depends on where the previous one ended.
  int16_t column = 27;
  print_text(6, "Number of variables:  ");
  emit_int_fmt(ClusterSpec.selected_variable_count, 3, length, column, FMT_LINE);
  print_line();
  print_text(6, "Number of cases: ");
  column = 22;
  emit_long_field(ClusterSpec.object_count, 6, length, column, FMT_LINE);
  print_line();
  print_text(6, objects_text());
  print_line();
  print_text(6, missing_data_text());
  print_line();
  print_text(6, "Amalgamation (joining) rule is: ");
  print_text(38, amalgamation_rule_name(ClusterChoice.amalgamation_rule));
  print_line();
  print_text(6, "Distance metric is: ");
  print_text(26, distance_measure_name(ClusterChoice.distance_measure));
  if (ClusterChoice.distance_measure == MEASURE_POWER) {
    // The x and y are place holders: the text starts in column 63, which puts x in column 65 and y
    // in column 72, where the two exponents are written over them.
    print_text(63, "p=x    r=y");
    column = 65;
    emit_int_fmt(power_exponent_p(), 1, length, column, FMT_LINE);
    column = 72;
    emit_int_fmt(power_exponent_r(), 1, length, column, FMT_LINE);
  }
  print_line();
  skip_print_lines(1);
}

// The value follows its label directly: "Number of cases: " has 17 characters, so its value starts
// in column 27.
void write_label_and_value(int row, std::string_view label, std::string_view value) {
  set_attr_normal();
  write_text_at(row, 10, static_cast<int>(label.size()), label);
  set_attr_bright();
  write_text_at(row, 10 + static_cast<int>(label.size()), static_cast<int>(value.size()), value);
  set_attr_normal();
}

void draw_results_screen() {
  JoiningResultsRecord& r = JoiningResults;
  set_attr_normal();
  clear_result_names();
  Session.matrix_type_texts[0].assign("");
  Session.matrix_type_texts[2].assign("");

  reset_screen();
  draw_sectioned_window(1, 1, 80, 22, 2, 9, FRAME_SINGLE);
  show_scroll_arrows(MENU_ARROW_ROW, 1, 1);

  set_attr_normal();
  write_text_at(2, 6, 15, "Joining Results");
  write_label_and_value(5, "Number of variables: ", std::to_string(ClusterSpec.selected_variable_count));
  write_label_and_value(6, "Number of cases: ", std::to_string(ClusterSpec.object_count));
  write_text_at(7, 10, static_cast<int>(objects_text().size()), objects_text());
  write_text_at(8, 10, static_cast<int>(missing_data_text().size()), missing_data_text());
  write_label_and_value(10, "Distance metric is: ", distance_measure_name(ClusterChoice.distance_measure));
  if (ClusterChoice.distance_measure == MEASURE_POWER) {
    show_power_parameters(10, 63, power_exponent_p(), power_exponent_r());
    blank_columns_at(10, 63, 2);
    blank_columns_at(10, 71, 2);
  }
  write_label_and_value(
      9, "Amalgamation (joining) rule is: ", amalgamation_rule_name(ClusterChoice.amalgamation_rule));

  const bool matrix = ClusterSpec.input_kind == INPUT_MATRIX;
  // This has to come before the file line and the save proposal below, as both take their name
  // from Session.input_file_name.
  if (matrix) Session.input_file_name = Session.matrix_file_name;
  const FixedText<80>& header = matrix ? Session.matrix_file_header : Session.data_file_header;
  show_file_header_line(FILE_LINE_ROW, matrix ? "MATRIX   " : "RAW DATA ", Session.input_file_name.view(),
                        header.view());

  r.save_name = Session.input_file_name;
  r.save_header.assign(header.view().substr(0, HEADER_TEXT_SHOWN));
}

// Hands back what the output returned, which show_joining_results uses as its next step; an
// unknown number leads to the menu.
int run_option(int option) {
  switch (option) {
    case OPTION_TREE:
      return show_joining_tree();
    case OPTION_SCHEDULE:
      return show_amalgamation_schedule();
    case OPTION_SCHEDULE_GRAPH:
      return show_schedule_graph();
    case OPTION_DISTANCES:
      return show_distance_matrix();
    case OPTION_STATISTICS:
      return show_object_statistics();
    case OPTION_SAVE:
      return save_distance_matrix();
    default:
      return RESULTS_MENU;
  }
}

// The key to act on is passed through LastKey.code, so callers set it first. The position, item
// and exit code live in JoiningResults, which keeps the menu's place between calls.
void run_results_menu(uint8_t draw_only, uint8_t navigation) {
  JoiningResultsRecord& r = JoiningResults;
  uint32_t marks = 0;
  run_menu(MENU_SINGLE, draw_only, navigation, LastKey.code, r.menu_row, r.menu_col, MENU_ITEMS, 1, 1,
           results_menu(), RESULTS_GRID, marks, r.item, r.exit_code);
}

// The menu until an option is chosen: its number, or 0 after Esc.
int choose_option() {
  // Each key is first given to the menu, and its effect is judged at the top of the next pass. The
  // first call only draws, and draw_only = 1 keeps that pass from taking an item as chosen.
  JoiningResultsRecord& r = JoiningResults;
  r.option = 0;
  r.draw_only = 1;
  run_results_menu(r.draw_only, r.navigation);
  for (;;) {
    // Only an ordinary key can choose here: after a navigation key the flag is still 1, so the
    // item may change without being run.
    if (r.navigation == 0 && r.draw_only == 0 && r.exit_code == MENU_STAY) r.option = r.item;
    r.draw_only = 0;
    blank_columns_at(PROMPT_ROW, 6, 72);
    set_attr_highlight();
    write_text_at(PROMPT_ROW, 6, static_cast<int>(MENU_PROMPT.size()), MENU_PROMPT);
    set_attr_normal();
    if (r.option != 0) return r.option;

    show_scroll_arrows(MENU_ARROW_ROW, 1, 1);
    int16_t code = 0;
    const int kind = read_key_code(code);
    set_attr_frame();
    hide_scroll_arrows_single(MENU_ARROW_ROW, 1, 1);
    set_attr_normal();
    if (kind == 1) {
      clear_rows(FILE_LINE_ROW, 2);
      r.navigation = 1;
      LastKey.code = code;
      run_results_menu(0, r.navigation);
      continue;
    }
    r.navigation = 0;
    if (kind == 2) return 0;
    // A blank or Enter (13) takes the current item directly, without another call of the menu.
    if (code == ' ' || code == 13) return r.item;
    // Letters are matched in lower case, so "D" reaches the menu as "d".
    LastKey.code = downcase_char(static_cast<uint8_t>(code));
    run_results_menu(0, r.navigation);
  }
}

}  // namespace

int16_t show_joining_results(int16_t pass1, int16_t pass2) {
  (void)pass1;
  (void)pass2;
  JoiningResultsRecord& r = JoiningResults;
  const bool cases = cases_joined();
  const int16_t name_length = DataFileLayout.case_name_length;
  // A name length outside the range turns case names off, and objects are then labelled by case
  // number.
  r.case_names = cases && name_length >= 1 && name_length <= MAX_CASE_NAME_LENGTH ? 1 : 0;
  r.batch = ClusterChoice.printing == PRINTING_BATCH && Session.output_mode > 1 ? 1 : 0;
  r.batch_counter = 0;
  // Must equal the length of the series array below, which is indexed by the batch counter.
  r.batch_count = 3;
  r.report = Session.output_mode > 1 && Session.report_style > 1 ? 1 : 0;
  r.item = 1;
  r.menu_row = 1;
  r.menu_col = 1;
  r.navigation = 0;
  // Cleared so that the first menu call does not see a key left from earlier work.
  LastKey.code = 0;
  r.tree_top = 1;
  // Objects and values swap roles with the choice: 120 cases on 5 variables give 120 objects of 5
  // values when cases are joined, and 5 objects of 120 values when variables are.
  r.objects = cases ? ClusterSpec.object_count : ClusterSpec.selected_variable_count;
  r.values = cases ? ClusterSpec.selected_variable_count : ClusterSpec.object_count;

  // Runs once, ahead of both the batch series and the menu.
  make_distances_symmetric(r.objects);
  if (r.report != 0) print_joining_header();

  r.batch_running = 0;
  int next = RESULTS_SCREEN;
  for (;;) {
    if (next == RESULTS_SCREEN) {
      draw_results_screen();
      if (r.batch != 0) {
        r.batch_running = 1;
        // The counter goes up before the test: passes 1 to 3 run the tree, the schedule and the
        // distances, and pass 4 returns after drawing the screen once more. batch_running stays 1
        // throughout, which makes the tables print themselves and skips the question between
        // segments.
        ++r.batch_counter;
        if (r.batch_counter > r.batch_count) return 0;
        static constexpr int series[] = {OPTION_TREE, OPTION_SCHEDULE, OPTION_DISTANCES};
        run_option(series[r.batch_counter - 1]);
        // A batch series never shows the menu.
        next = RESULTS_SCREEN;
        continue;
      }
    }
    const int option = choose_option();
    if (option == 0) return 0;
    // Removes the file line, and any message on the row below it, before the output starts.
    clear_rows(FILE_LINE_ROW, 2);
    next = run_option(option);
  }
}

}  // namespace qex
