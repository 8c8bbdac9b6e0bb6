/*
 * Turns a finished k-means solution into the tables and the graph the user picks from a menu, or
 * into a fixed series of printed tables in a batch run. show_kmeans_results first has
 * compute_cluster_statistics walk the objects once, leaving cluster counts and object distances in
 * KMeansWork and the means and deviations in arrays 3 and 4 of table_of's numbering by name. The
 * tables read those results, so that pass must come before them. Each table refills the shared
 * ClusterResultsBuffer and session texts and then goes through show_table, so one table's contents
 * last only until the next is built.
 */
#include "modules/cluster/kmeans_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/value_entry.h"
#include "frame/video.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_members_save.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/line_graph.h"
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/axis_scaling.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/f_distribution.h"
#include "services/graph_records.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/results_sheet.h"

namespace qex {

KMeansWorkRecord KMeansWork;
// show_kmeans_results resets the whole record on entry. Within one visit it remembers the menu
// position, the cluster last asked for and the progress of a batch run.
KMeansResultsStateRecord KMeansResultsState;

namespace {

// Each number both picks the table in table_of and travels with it to the element accessors, so a
// number and its table must stay paired.
constexpr int DATA_ARRAY = 1;
constexpr int CENTRE_ARRAY = 2;
constexpr int MEAN_ARRAY = KMEANS_MEAN_ARRAY;
constexpr int DEVIATION_ARRAY = KMEANS_DEVIATION_ARRAY;
constexpr int STATUS_ROW = 12;
// The means table holds at most this many cells.
constexpr int32_t MEANS_TABLE_CELLS = 2500;
constexpr int MENU_ROW = 16;

// choose_item returns these values directly as the menu position 1 to 6, and 0 stays free for Esc.
// A change of order here must be matched in the menu texts.
enum Item { ITEM_ANOVA = 1, ITEM_MEANS, ITEM_GRAPH, ITEM_STATISTICS, ITEM_MEMBERS, ITEM_SAVE };

// What the tables share: who the objects and dimensions are.
struct Layout {
  bool cases = true;  // cases clustered
  // Clustered cases are the objects and the variables the dimensions; when variables are clustered
  // the two change places.
  int32_t objects = 0;
  int32_t dimensions = 0;
  int16_t k = 0;
  // The number of selected variables in either mode, so it equals the objects or the dimensions
  // depending on what was clustered.
  int16_t variables = 0;
};

Layout current_layout() {
  Layout l;
  l.cases = ClusterChoice.objects == OBJECTS_CASES;
  l.objects = KMeansSolution.objects;
  l.dimensions = KMeansSolution.dimensions;
  l.k = KMeansSolution.clusters;
  l.variables = ClusterSpec.selected_variable_count;
  return l;
}

// Longer text is cut as well as shorter text filled: "abcd" at n = 3 gives "abc". Callers rely on
// the exact length when they join such pieces.
std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// A number too wide for the field comes back whole, never cut: 7 in width 4 gives three blanks and
// "7", while 12345 in width 4 keeps its five digits.
std::string right_justified(int32_t value, size_t width) {
  std::string s = std::to_string(value);
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The middle text of the three is left as it was.
void set_matrix_type_texts(std::string_view first, std::string_view third) {
  Session.matrix_type_texts[0].assign(first);
  Session.matrix_type_texts[2].assign(third);
}

// Any number other than the first three arrays gives the deviations table, so a new array needs
// its own case here.
const WorkTable& table_of(int array) {
  switch (array) {
    case DATA_ARRAY:
      return WA_DATA1;
    case CENTRE_ARRAY:
      return WA_DATA2;
    case MEAN_ARRAY:
      return WA_CLUSTER_MEANS;
    default:
      return WA_CLUSTER_DEVIATIONS;
  }
}

// i and j count from 1, and d is the full row length of the array. It must stay l.dimensions even
// where a table shows only the first few dimensions, or the wrong element would be addressed.
float element(int array, int32_t i, int32_t j, int32_t d) {
  return get_real_element(table_of(array), i, j, d, array);
}

void put_element(float value, int array, int32_t i, int32_t j, int32_t d) {
  put_real_element(value, table_of(array), i, j, d, array);
}

// i is the position in the sorted order of the solution, not a case or variable number; the result
// counts clusters from 1.
int16_t cluster_of(int32_t i) {
  return KMeansSolution.ic1[static_cast<size_t>(i - 1)];
}

// Rows 24 and 25 blanked.
void clear_message_rows() {
  set_text_pos(24, 1);
  blank_rows_here(2);
}

void show_status(std::string_view text, bool dots) {
  show_status_at(STATUS_ROW, 6, 72, text, dots);
}

// Row labels of the tables whose rows are dimensions, for the first `rows`
// dimensions (into labels blanked before); the label text length and width
// come back.
void label_dimension_rows(const Layout& l, int32_t rows, int16_t& label_length, int16_t& label_width) {
  // Case names serve as labels only when cases are the dimensions, the name length is in range and
  // the rows do not exceed the limit for names. If one condition fails, every row gets its "C:"
  // case number instead.
  const bool names = !l.cases && DataFileLayout.has_case_names != 0 && DataFileLayout.case_name_length >= 1 &&
                     DataFileLayout.case_name_length <= MAX_CASE_NAME_LENGTH && rows <= MAX_CASE_NAME_ROWS;
  if (l.cases)
    set_matrix_type_texts("", "Variable");
  else
    set_matrix_type_texts("Case    ", "Number  ");
  label_length = names ? RESULT_LABEL_LENGTH : RESULT_HEADING_LENGTH;
  label_width = static_cast<int16_t>(names ? DataFileLayout.case_name_length + 2 : 10);
  for (int32_t j = 1; j <= rows; ++j) {
    if (l.cases) {
      // Two lookups: dimension j gives the number of the selected variable, and that number gives
      // the name.
      const int16_t v = WA_SELECTED_VARIABLES.get(j);
      set_result_row_label(j, label_length, WA_VARIABLE_NAMES.get(v).view());
    } else if (names) {
      FixedText<MAX_CASE_NAME_LENGTH> name;
      read_case_name(WA_CASE_NUMBERS.get(j), name);
      set_result_row_label(j, label_length, name.view());
    } else {
      set_result_row_label(j, label_length, "C:" + std::to_string(WA_CASE_NUMBERS.get(j)));
    }
  }
}

// Hands the table of the results area to the viewer (printed at once in a
// batch run).
void show_table(int32_t leading, int32_t second, int32_t rows, int32_t columns, int16_t columns_wanted,
                int16_t label_width, int16_t title_length, int16_t label_length, uint16_t options) {
  if (KMeansResultsState.batch != 0) options |= SHEET_AUTO_PRINT;
  int16_t key = 0;
  show_result_table(leading, second, rows, columns, columns_wanted, label_width, title_length, label_length,
                    options, key);
}

// An object's values taken into the running means and deviations of its
// cluster, whose rows come as runs of memory: the element loop's operations
// in its order.
void add_object_to_cluster_rows(const uint8_t* object, uint8_t* means, uint8_t* deviations, float count,
                                int32_t d) {
  // count must already include this object. The moments are taken into locals, updated there and
  // written back, so each element of both rows is read and stored exactly once per object.
  for (int32_t j = 1; j <= d; ++j) {
    const float x = run_element(object, j);
    float s = run_element(means, j);
    float q = run_element(deviations, j);
    add_to_running_moments(x, count, s, q);
    set_run_element(means, j, s);
    set_run_element(deviations, j, q);
  }
}

// The first pass: the store's arrays for the results, the cluster counts, the
// running means and deviations, every object's distance from its centre.
// Rows that lie in memory are worked in place, the others element by element
// (a paged store).  1 when the store cannot hold the arrays.
int compute_cluster_statistics(const Layout& l) {
  KMeansWorkRecord& w = KMeansWork;
  const int32_t d = l.dimensions;
  // Only a store outside memory needs its arrays defined. With 100 objects, 5 dimensions and 3
  // clusters the sizes asked for are 500 values of data and 15 each for centres, means and
  // deviations.
  if (ArrayStoreControl.in_memory == 0 &&
      define_store_arrays({l.objects * d, d * l.k, d * l.k, d * l.k, 0, 0, 0, 0, 0}) == 1) {
    show_scratch_space_failure();
    return 1;
  }
  // The counts grow by one per object below, so what an earlier visit left must go first.
  w.counts.fill(0.0f);
  const int32_t cells = int32_t{l.k} * d;
  // The deviations are asked for only after the means were granted as one run, so a non-null
  // all_deviations proves that both are there. Otherwise both arrays are cleared element by
  // element.
  uint8_t* all_means =
      cells > 0 ? real_elements_for_writing(table_of(MEAN_ARRAY), 1, cells, MEAN_ARRAY) : nullptr;
  uint8_t* all_deviations =
      all_means != nullptr ? real_elements_for_writing(table_of(DEVIATION_ARRAY), 1, cells, DEVIATION_ARRAY)
                           : nullptr;
  if (all_deviations != nullptr) {
    // 0.0 has every bit zero.
    std::memset(all_means, 0, static_cast<size_t>(cells) * 4);
    std::memset(all_deviations, 0, static_cast<size_t>(cells) * 4);
  } else {
    for (int16_t g = 1; g <= l.k; ++g)
      for (int32_t j = 1; j <= d; ++j) {
        put_element(0.0f, MEAN_ARRAY, g, j, d);
        put_element(0.0f, DEVIATION_ARRAY, g, j, d);
      }
  }
  // It keeps the addresses of waiting rows and of their result slots, so the rows must stay put
  // until the batch is worked.
  RowDifferences distances(d);
  for (int32_t i = 1; i <= l.objects; ++i) {
    w.distances[static_cast<size_t>(i - 1)] = 0.0f;
    const int16_t g = cluster_of(i);
    // The count is raised before the object enters the moments, which need the number of objects
    // including this one. It is a reference, so the final counts stay in KMeansWork for the
    // tables.
    float& count = w.counts[static_cast<size_t>(g - 1)];
    count += 1.0f;
    // Each row is requested only if the one before it was granted. A null anywhere carries through
    // to deviations, which is why the single test below answers for all four rows.
    const uint8_t* object = real_row_for_reading(table_of(DATA_ARRAY), i, d, DATA_ARRAY);
    const uint8_t* centre =
        object != nullptr ? real_row_for_reading(table_of(CENTRE_ARRAY), g, d, CENTRE_ARRAY) : nullptr;
    uint8_t* means =
        centre != nullptr ? real_row_for_updating(table_of(MEAN_ARRAY), g, d, MEAN_ARRAY) : nullptr;
    uint8_t* deviations =
        means != nullptr ? real_row_for_updating(table_of(DEVIATION_ARRAY), g, d, DEVIATION_ARRAY) : nullptr;
    if (deviations != nullptr) {
      add_object_to_cluster_rows(object, means, deviations, count, d);
      distances.add(object, centre, w.distances[static_cast<size_t>(i - 1)]);
    } else {
      // The element accessors may move the windows of the rows waiting.
      distances.flush();
      // The values are copied to object_values and centre_values on the way, because the distance
      // is worked from whole rows after the moments have been updated one element at a time.
      for (int32_t j = 1; j <= d; ++j) {
        const float x = element(DATA_ARRAY, i, j, d);
        w.object_values[static_cast<size_t>(j - 1)] = x;
        w.centre_values[static_cast<size_t>(j - 1)] = element(CENTRE_ARRAY, g, j, d);
        float s = element(MEAN_ARRAY, g, j, d);
        float q = element(DEVIATION_ARRAY, g, j, d);
        add_to_running_moments(x, count, s, q);
        put_element(s, MEAN_ARRAY, g, j, d);
        put_element(q, DEVIATION_ARRAY, g, j, d);
      }
      w.distances[static_cast<size_t>(i - 1)] =
          root_mean_square_difference(w.object_values, w.centre_values, d);
    }
  }
  // Up to three pairs can still be waiting: with 10 objects all in memory, two batches of four are
  // done and two pairs remain. Without this call their distances would stay 0.0, and the rows
  // requested next could move the ones they point to.
  distances.flush();
  // Until here the deviations array holds running sums; from here on it holds deviations with the
  // count as divisor. A sum of 8 over 4 objects becomes the root of 2, about 1.414.
  // show_cluster_statistics depends on this form, so the step must run exactly once.
  for (int16_t g = 1; g <= l.k; ++g) {
    const float count = w.counts[static_cast<size_t>(g - 1)];
    if (uint8_t* row = real_row_for_updating(table_of(DEVIATION_ARRAY), g, d, DEVIATION_ARRAY);
        row != nullptr) {
      for (int32_t j = 1; j <= d; ++j) set_run_element(row, j, std::sqrt(run_element(row, j) / count));
      continue;
    }
    for (int32_t j = 1; j <= d; ++j) {
      const float q = element(DEVIATION_ARRAY, g, j, d);
      put_element(std::sqrt(q / count), DEVIATION_ARRAY, g, j, d);
    }
  }
  return 0;
}

std::string_view clustering_kind_text(const Layout& l) {
  return l.cases ? "K-means clustering of cases" : "K-means clustering of variables";
}

std::string_view missing_data_text() {
  return ClusterSpec.missing_data_mode == MISSING_CASEWISE ? "Missing data were casewise deleted"
                                                           : "Missing data were substituted by means";
}

void print_text_line(int column, std::string_view text) {
  clear_print_line();
  put_print_text(column, static_cast<int>(text.size()), text);
  print_line();
}

// The value is placed after the text and may overwrite part of it, which is how a placeholder
// inside the text gets filled.
void print_count_line(int column, std::string_view text, int32_t value, int width, int value_column) {
  clear_print_line();
  put_print_text(column, static_cast<int>(text.size()), text);
  int16_t length = 0;
  int16_t at = static_cast<int16_t>(value_column);
  emit_long_field(value, width, length, at, FMT_LINE);
  print_line();
}

void print_results_header(const Layout& l, int16_t iterations) {
  show_analysis_status(6, 72, " Printing ... ", false);
  print_data_file_info();
  skip_print_lines(1);
  print_text_line(26, "K-MEANS CLUSTERING RESULTS");
  skip_print_lines(1);
  print_count_line(6, "Number of variables:  ", l.variables, 3, 27);
  print_count_line(6, "Number of cases: ", ClusterSpec.object_count, 6, 22);
  skip_print_lines(1);
  print_text_line(6, clustering_kind_text(l));
  print_text_line(6, missing_data_text());
  print_count_line(6, "Number of clusters:  ", l.k, 3, 26);
  // The text starts in column 6 and "xxx" is its 29th to 31st character, so the number belongs in
  // columns 34 to 36. A change of wording moves that column.
  print_count_line(6, "Solution was obtained after xxx iterations", iterations, 3, 34);
  skip_print_lines(1);
}

// A number left-justified in the bright colour at the current position.
void show_left_number(int32_t value, size_t width) {
  set_attr_bright();
  const std::string text = padded(std::to_string(value), width);
  put_text(static_cast<int>(text.size()), text);
  set_attr_normal();
}

void draw_results_screen(const Layout& l, int16_t iterations) {
  // These texts live in the session, so those of the last table would otherwise carry over to this
  // screen.
  set_matrix_type_texts("", "");
  reset_screen();
  draw_sectioned_window(1, 1, 80, 23, 10, 1, 2);
  show_file_header_line(24, "RAW DATA ", Session.input_file_name.view(), Session.data_file_header.view());
  set_attr_normal();
  write_text_at(2, 6, static_cast<int>(KMEANS_RESULTS_TITLE.size()), KMEANS_RESULTS_TITLE);
  write_text_at(5, 10, 21, "Number of variables: ");
  // The number goes to the current position, so it must follow directly after the text that it
  // completes.
  show_left_number(l.variables, 3);
  write_text_at(6, 10, 17, "Number of cases: ");
  show_left_number(ClusterSpec.object_count, 6);
  const std::string_view kind = clustering_kind_text(l);
  write_text_at(7, 10, static_cast<int>(kind.size()), kind);
  const std::string_view missing = missing_data_text();
  write_text_at(8, 10, static_cast<int>(missing.size()), missing);
  write_text_at(9, 10, 20, "Number of clusters: ");
  show_left_number(l.k, 3);
  write_text_at(10, 10, 28, "Solution was obtained after ");
  show_left_number(iterations, 3);
  put_text(11, " iterations");
}

// Item a.
void show_analysis_of_variance(const Layout& l) {
  // Too many dimensions do not stop the item: after the message the table goes on with the first
  // MAX_ANOVA_ROWS of them.
  if (l.dimensions > MAX_ANOVA_ROWS) {
    beep_times(1);
    show_error_and_wait(KMEANS_ANOVA_LIMIT_TEXT, static_cast<int>(KMEANS_ANOVA_LIMIT_TEXT.size()));
  }
  const int32_t n = std::min(l.dimensions, MAX_ANOVA_ROWS);
  show_status(" Computing Sums of Squares ", true);
  // With 10 objects in 2 clusters these are 1 and 8.
  const float df1 = static_cast<float>(l.k - 1);
  const float df2 = static_cast<float>(l.objects - l.k);
  for (int32_t j = 1; j <= n; ++j) {
    // The between sum weighs each centre's squared distance from the overall mean by the cluster
    // size, and the within sum is what remains of the total. Centres 3 and 8 with 4 and 6 objects
    // about a mean of 6 give 4*9 + 6*4 = 60; a total of 100 leaves 40 within.
    const float mean = WA_SUM_MEANS.get(j);
    float bss = 0.0f;
    for (int16_t g = 1; g <= l.k; ++g) {
      const float dev = element(CENTRE_ARRAY, g, j, l.dimensions) - mean;
      bss += static_cast<float>(KMeansSolution.nc[static_cast<size_t>(g - 1)]) * dev * dev;
    }
    const float wss = WA_SUM_SQUARES.get(j) - bss;
    set_result_cell(j, 1, n, bss);
    set_result_cell(j, 2, n, df1);
    set_result_cell(j, 3, n, wss);
    set_result_cell(j, 4, n, df2);
    // F needs a positive within sum and at least one degree of freedom below it. With as many
    // clusters as objects, or nothing left within, F and p are marked missing. Otherwise 60 and 40
    // on 1 and 8 degrees give (60/1) / (40/8) = 12.
    if (wss > 0.0f && l.objects - l.k > 0) {
      const float f = (bss / df1) / (wss / df2);
      set_result_cell(j, 5, n, f);
      set_result_cell(j, 6, n, compute_f_pvalue(f, df1, df2));
    } else {
      set_result_cell_bits(j, 5, n, MISSING_SINGLE_BITS);
      set_result_cell_bits(j, 6, n, MISSING_SINGLE_BITS);
    }
  }
  clear_result_names();
  int16_t label_length = 0, label_width = 0;
  label_dimension_rows(l, n, label_length, label_width);
  static constexpr std::array<std::string_view, 6> LINE1 = {"Between ", "        ", " Within ",
                                                            "        ", "        ", "signif. "};
  static constexpr std::array<std::string_view, 6> LINE2 = {"  SS    ", "  df    ", "  SS    ",
                                                            "  df    ", "  F     ", "  p     "};
  for (int c = 1; c <= 6; ++c) {
    set_result_heading(1, c, LINE1[static_cast<size_t>(c - 1)]);
    set_result_heading(2, c, LINE2[static_cast<size_t>(c - 1)]);
  }
  // The degrees of freedom are whole numbers.
  ClusterResultsBuffer.format_codes[1] = -8;
  // Indexes 1 and 3 are table columns 2 and 4. This is the one table here handed over with
  // SHEET_COLUMN_FORMATS.
  ClusterResultsBuffer.format_codes[3] = -8;
  set_result_title(1, "Analysis of Variance");
  // Case names make wide row labels, so fewer columns are asked for beside them.
  const int16_t columns_wanted = label_length == RESULT_LABEL_LENGTH ? 4 : 6;
  show_table(n, 6, n, 6, columns_wanted, label_width, 20, label_length, SHEET_COLUMN_FORMATS);
}

// "Cluster contains " with the count and the objects' word after it.
std::string contains_text(const Layout& l, int32_t count) {
  // A count of 12 gives "Cluster contains   12  cases": the number fills four places, and the word
  // brings its own blank besides the one added here.
  std::string s = "Cluster contains " + right_justified(count, 4);
  return s + " " + (l.cases ? " cases" : " variables");
}

// Item d: the table of cluster g.
void show_cluster_statistics(const Layout& l, int32_t g) {
  show_status(" Computing descriptive stats ", true);
  const int32_t d = l.dimensions;
  // The count comes from the first pass and decides which divisor the values below can have.
  const float n = KMeansWork.counts[static_cast<size_t>(g - 1)];
  for (int32_t j = 1; j <= d; ++j) {
    const float s = element(DEVIATION_ARRAY, g, j, d);
    set_result_cell(j, 1, d, element(MEAN_ARRAY, g, j, d));
    // The stored deviation has divisor n and is rescaled here to n - 1. With n = 5 and s = 2 the
    // deviation becomes 2 * sqrt(5/4), about 2.236, and the variance 5 * 4 / 4 = 5. A single
    // member keeps its stored value, since n - 1 would be zero.
    set_result_cell(j, 2, d, n > 1.0f ? s * std::sqrt(n / (n - 1.0f)) : s);
    set_result_cell(j, 3, d, n > 1.0f ? n * s * s / (n - 1.0f) : s * s);
  }
  clear_result_names();
  set_result_heading(1, 2, "Standard");
  set_result_heading(2, 1, "  Mean  ");
  set_result_heading(2, 2, "Deviatn.");
  set_result_heading(2, 3, "Variance");
  int16_t label_length = 0, label_width = 0;
  label_dimension_rows(l, d, label_length, label_width);
  set_result_title(1, "Descriptive Statistics for Cluster " + std::to_string(g));
  set_result_title(2, contains_text(l, static_cast<int32_t>(n)));
  show_table(d, 3, d, 3, 6, label_width, 38, label_length, 0);
}

// Item m: the table of cluster g; false when it has too many members to list.
bool show_cluster_members(const Layout& l, int32_t g) {
  KMeansWorkRecord& w = KMeansWork;
  ClusterResultsBufferRecord& b = ClusterResultsBuffer;
  show_status(" Computing distances ", true);
  set_matrix_type_texts("", "");
  clear_result_names();
  const bool names = DataFileLayout.has_case_names != 0;
  int32_t m = 0;
  for (int32_t i = 1; i <= l.objects; ++i) {
    if (cluster_of(i) != g) continue;
    // The limit is checked before the member is stored, so the arrays are never written past their
    // last listed member, and nothing of the table has been shown when the function gives up.
    if (++m > MAX_LISTED_MEMBERS) {
      beep_times(1);
      show_error_and_wait(KMEANS_MEMBER_LIMIT_TEXT, static_cast<int>(KMEANS_MEMBER_LIMIT_TEXT.size()));
      return false;
    }
    const int32_t number = KMeansSolution.object_numbers[static_cast<size_t>(i - 1)];
    w.member_numbers[static_cast<size_t>(m - 1)] = number;
    if (l.cases && names) {
      FixedText<MAX_CASE_NAME_LENGTH> name;
      read_case_name(number, name);
      // The two heading lines take characters 1 to 8 and 9 to 16 of the name; the rest is not
      // shown.
      set_result_heading(1, m, name.view().substr(0, 8));
      set_result_heading(2, m, name.view().substr(8, 8));
    } else if (l.cases) {
      set_result_heading(1, m, "Case No.");
      set_result_heading(2, m, "C:" + std::to_string(number));
    } else {
      set_result_heading(1, m, "Variable");
      // When variables are clustered the object number is a position among the selected variables,
      // so it passes through the selection before the name is looked up.
      set_result_heading(2, m, WA_VARIABLE_NAMES.get(WA_SELECTED_VARIABLES.get(number)).view());
    }
    // Each member is a column of two cells: the distance, and a zero below it. Only the first row
    // is handed on for display, but the leading size of 2 must match in the sort and in
    // show_table.
    set_result_cell(1, m, 2, w.distances[static_cast<size_t>(i - 1)]);
    set_result_cell(2, m, 2, 0.0f);
  }
  // The members were gathered in the solution's sorted order and are put in order of their numbers
  // here. This has to follow the filling of all headings and cells, which the sort moves together,
  // and the second heading line is passed before the first.
  sort_cluster_members(static_cast<int16_t>(m), w.member_numbers, b.headings2, b.headings1, b.values);
  set_result_title(1, "Members of Cluster Number " + std::to_string(g));
  set_result_title(2, "and Distances from Respective Cluster Center");
  set_result_title(3, contains_text(l, static_cast<int32_t>(w.counts[static_cast<size_t>(g - 1)])));
  set_result_row_label(1, RESULT_HEADING_LENGTH, "Distance");
  show_table(2, MAX_LISTED_MEMBERS, 1, m, 6, 10, 44, RESULT_HEADING_LENGTH, 0);
  return true;
}

// Asks for the cluster of item d (row 19) or m (row 20); false after Esc.
bool ask_cluster_number(const Layout& l, Item item) {
  const bool stats = item == ITEM_STATISTICS;
  const int row = stats ? 19 : 20;
  blank_columns_at(STATUS_ROW, 6, 72);
  write_text_at(row, stats ? 49 : 47, 25, "; view stats for cluster ");
  // A batch run starts at cluster 1 without asking; run_cluster_item then steps through the
  // others.
  if (KMeansResultsState.batch != 0) {
    KMeansResultsState.cluster = 1;
    return true;
  }
  for (;;) {
    int16_t cursor = 1, text_end = 3;
    float real = 0.0f;
    // The cluster remembered from the last use is offered as the default, for either of the two
    // items.
    int16_t value = static_cast<int16_t>(KMeansResultsState.cluster);
    if (enter_integer_value(row, stats ? 74 : 72, 3, cursor, text_end, 0, 1, STATUS_ROW, 6, STATUS_ROW, 50, 0,
                            real, value) != 0) {
      // The prompt is wiped because the screen is not redrawn after Esc. For the statistics it
      // starts in column 49 and its field ends in 76, so 30 columns from 48 cover both.
      blank_columns_at(row, stats ? 48 : 46, stats ? 30 : 32);
      return false;
    }
    // A number outside 1 to k brings up the permitted range, and the question is asked again with
    // 1 as the default.
    if (value >= 1 && value <= l.k) {
      KMeansResultsState.cluster = value;
      return true;
    }
    clear_message_rows();
    write_text_at(24, 1, 15, "min = 1, max = ");
    put_text(2, right_justified(l.k, 2));
    beep_times(1);
    KMeansResultsState.cluster = 1;
  }
}

// Items d and m: one cluster after the other until the user stops (in batch
// printing every cluster once).  False when the menu is to be shown again
// without redrawing the screen.
bool run_cluster_item(const Layout& l, Item item) {
  KMeansResultsStateRecord& st = KMeansResultsState;
  // Esc at the question leaves the menu screen standing, so this is the one way out that asks for
  // no redraw.
  if (!ask_cluster_number(l, item)) return false;
  for (;;) {
    const int32_t g = st.cluster;
    if (item == ITEM_STATISTICS)
      show_cluster_statistics(l, g);
    else if (!show_cluster_members(l, g))
      return true;
    const int last = get_row_from_bottom(0);
    blank_columns_at(last, 1, 80);
    if (st.batch != 0) {
      // batch_cluster counts the clusters already printed. With k = 3 the third raises it to 3 and
      // ends the item, and it goes back to 0 so that the next item starts its own count.
      if (++st.batch_cluster >= l.k) {
        st.batch_cluster = 0;
        return true;
      }
    } else {
      set_attr_highlight();
      write_text_at(last, 1, 7, " More? ");
      set_attr_normal();
      // A zero answer goes on to the next cluster; anything else ends the item.
      if (read_yes_no() != 0) return true;
    }
    // The cluster after the last is the first again: with k = 3 the order is 1, 2, 3, 1. The
    // stored number also becomes the default of the next question.
    st.cluster = g % l.k + 1;
    reset_screen();
  }
}

// The heading of cluster g: "No. " and the number left-justified in 3 columns.
std::string cluster_heading(int32_t g) {
  return padded("No. " + std::to_string(g), RESULT_HEADING_LENGTH);
}

// These are the means the first pass worked out from the objects, not the centres in array 2.
float cluster_mean(const Layout& l, int32_t g, int32_t j) {
  return element(MEAN_ARRAY, g, j, l.dimensions);
}

// Item e, first table: the mean of every cluster on every dimension.
void show_cluster_means_table(const Layout& l) {
  show_status(" Computing cluster means... ", false);
  clear_result_names();
  for (int16_t g = 1; g <= l.k; ++g) {
    set_result_heading(1, g, "Cluster ");
    set_result_heading(2, g, cluster_heading(g));
  }
  // The cells are shared out among the clusters: 50 clusters leave room for 50 dimensions, 3
  // clusters for 833. The lower bound of 1 keeps the division from meeting a zero.
  int32_t n = MEANS_TABLE_CELLS / std::max<int16_t>(l.k, 1);
  if (n < l.dimensions) {
    // The line buffer serves as scratch space for the message. For n = 50 the digits stand in
    // columns 17 and 18 and the rest in 20 to 45, hence the length of 43 plus the digits. It is
    // cleared again afterwards so that the message does not end up in printed output.
    clear_print_line();
    put_print_text(1, 16, " Only the first ");
    const std::string digits = std::to_string(n);
    put_print_text(17, static_cast<int>(digits.size()), digits);
    put_print_text(18 + static_cast<int>(digits.size()), 26, "dimensions will be shown. ");
    const auto line = LineBuffer.columns(1, 43 + static_cast<int>(digits.size()));
    const std::string text(reinterpret_cast<const char*>(line.data()), line.size());
    clear_print_line();
    beep_times(1);
    show_error_and_wait(text, static_cast<int>(text.size()));
  }
  // The cut comes after the message, which has to name the limit itself.
  n = std::min(n, l.dimensions);
  int16_t label_length = 0, label_width = 0;
  label_dimension_rows(l, n, label_length, label_width);
  for (int16_t g = 1; g <= l.k; ++g)
    for (int32_t j = 1; j <= n; ++j) set_result_cell(j, g, n, cluster_mean(l, g, j));
  set_result_title(1, "Cluster Means");
  show_table(n, l.k, n, l.k, 6, label_width, 13, label_length, 0);
}

// Item e, second table: the distances between the cluster means below the
// diagonal, their squares above it, over every dimension.
void show_cluster_distances_table(const Layout& l) {
  reset_screen();
  set_attr_highlight();
  write_text_at(10, 20, 27, " Computing Distance Matrix ");
  show_busy_dots();
  set_attr_normal();
  clear_result_names();
  // The cells are laid out for the full 50 by 50 whatever k is, so every set_result_cell and the
  // sizes given to show_table must use this leading size. Only k rows and columns are shown.
  constexpr int32_t ROWS = MAX_KMEANS_CLUSTERS;
  for (int16_t g = 1; g <= l.k; ++g) {
    set_result_heading(2, g, cluster_heading(g));
    set_result_row_label(g, RESULT_HEADING_LENGTH, cluster_heading(g));
    set_result_cell(g, g, ROWS, 0.0f);
    // Each pair is worked once and fills two cells. Differences of 3 and 4 put 25 above the
    // diagonal and 5 below it. The sum is not divided by the number of dimensions, unlike the root
    // mean square distances in the members table.
    for (int16_t h = 1; h < g; ++h) {
      float sum = 0.0f;
      for (int32_t j = 1; j <= l.dimensions; ++j) {
        const float d = cluster_mean(l, g, j) - cluster_mean(l, h, j);
        sum += d * d;
      }
      set_result_cell(h, g, ROWS, sum);
      set_result_cell(g, h, ROWS, std::sqrt(sum));
    }
  }
  set_result_title(1, "Euclidean Distances between Clusters");
  set_result_title(2, "Distances below diagonal");
  set_result_title(3, "Squared distances above diagonal");
  set_matrix_type_texts("Cluster ", "Number  ");
  show_table(ROWS, ROWS, l.k, l.k, 6, 10, 36, RESULT_HEADING_LENGTH, 0);
}

// Item g: one line per cluster (the first 10) across the dimensions.
void show_cluster_means_graph(const Layout& l) {
  show_status(" Preparing graph ", true);
  const int16_t p = static_cast<int16_t>(std::min<int32_t>(l.dimensions, INT16_MAX));
  // As many clusters as the point area holds lines of P points, at most 10.
  int16_t s = std::min<int16_t>(l.k, LINE_GRAPH_MAX_SERIES);
  while (s > 0 && line_series_bytes(s, p) > GRAPH_POINT_AREA_BYTES) --s;
  const uint32_t series = graph_point_area();
  // No point area, or no series that fits into it, both end in a null pointer and the memory
  // warning instead of a graph.
  uint8_t* data = series == 0 || s == 0 ? nullptr : arena().resolve(series, line_series_bytes(s, p));
  if (data == nullptr) {
    warn_if_no_memory(true);
    return;
  }
  const bool names = !l.cases && DataFileLayout.has_case_names != 0 && DataFileLayout.case_name_length >= 1;
  // One element more than the points, so that labels can be indexed from 1 like the dimensions.
  std::vector<std::string> point_labels(size_t(p) + 1);
  float ymin = 1.0E32f, ymax = -1.0E32f, ystep = 0.0f;
  for (int32_t j = 1; j <= p; ++j) {
    std::string label;
    if (l.cases) {
      label = padded(std::string(WA_VARIABLE_NAMES.get(WA_SELECTED_VARIABLES.get(j)).view().substr(0, 8)), 9);
    } else if (names) {
      FixedText<MAX_CASE_NAME_LENGTH> name;
      read_case_name(WA_CASE_NUMBERS.get(j), name);
      label = padded(std::string(name.view().substr(0, 9)), 9);
    } else {
      label = padded(std::to_string(WA_CASE_NUMBERS.get(j)), 9);
    }
    point_labels[size_t(j)] = label;
    for (int16_t g = 1; g <= s; ++g) {
      const float y = cluster_mean(l, g, j);
      // A point is two four-byte reals, x then y, and the points begin 8 bytes into their series:
      // the third point lies 8 + 16 = 24 bytes from the start. The size check above relies on
      // line_series_bytes for the same layout.
      const uint32_t at = line_series_offset(g, p) + 8 + 8 * uint32_t(j - 1);
      set_f32(data, at, float(j));
      set_f32(data, at + 4, y);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
  }
  fit_axis_range(ymin, ymax, ystep, 20, 8);
  std::string names1, names2;
  // The names are joined without separators, so each must fill its fixed width; a shorter piece
  // would shift all the names after it.
  for (int16_t g = 1; g <= s; ++g) {
    names1 += "Cluster ";
    names2 += cluster_heading(g);
  }
  std::array<uint8_t, 3 * SHEET_TITLE_LENGTH> titles;
  titles.fill(' ');
  const std::string_view title = "Plot of Means for Each Cluster";
  std::copy(title.begin(), title.end(), titles.begin());
  // The step keeps the axis to at most 10 labels. Ten points give a step of 1 and 10 labels, 11
  // points a step of 2 and 5 labels, 25 points a step of 3 and 8 labels.
  const int32_t t = p / 11 + 1;
  std::string tick_labels;
  std::vector<float> tick_positions;
  for (int32_t x = t; x <= p; x += t) {
    // Labels and positions are appended in step, so the n-th eight-character piece belongs to the
    // n-th position.
    tick_labels += point_labels[size_t(x)].substr(0, 8);
    tick_positions.push_back(float(x));
  }
  LineGraphTexts texts;
  texts.x_title = l.cases ? "Variables" : "Cases";
  texts.x_length = l.cases ? 9 : 5;
  texts.y_title = "";
  texts.y_length = 0;
  texts.titles = titles;
  texts.names1 = names1;
  texts.names2 = names2;
  show_line_graph(series, p, s, tick_labels, tick_positions, static_cast<int16_t>(tick_positions.size()),
                  ymin, ymax, ystep, texts, 1);
}

// The menu until a choice (1 to 6) or Esc (0).
int choose_item(const std::vector<uint8_t>& menu, const std::vector<uint8_t>& grid) {
  // Opens the menu on the item used last and then feeds it one key at a time. The position is
  // written back to the state after each move, so it survives the redraw that follows most items.
  KMeansResultsStateRecord& st = KMeansResultsState;
  int row = st.menu_item, col = 1, exit_code = 0;
  uint8_t item = static_cast<uint8_t>(st.menu_item);
  uint32_t marks = 0;
  int16_t key = 0;
  show_scroll_arrows(MENU_ROW, 1, 1);
  run_menu(MENU_SINGLE, 1, 0, key, row, col, 6, 1, 1, menu, grid, marks, item, exit_code);
  show_status(KMEANS_MENU_STATUS, false);
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    if (kind == 2) return 0;
    // Keys of this kind only move the highlight, and any old message on the bottom rows goes with
    // the move.
    if (kind == 1) {
      clear_message_rows();
      key = code;
      run_menu(MENU_SINGLE, 0, 1, key, row, col, 6, 1, 1, menu, grid, marks, item, exit_code);
      st.menu_item = item;
      continue;
    }
    // Blank or Enter takes the highlighted item.
    if (code == ' ' || code == 13) return item;
    // Capitals are folded to small letters before the menu sees them, so "M" and "m" choose alike.
    // A letter the menu accepts chooses at once, and one it does not know leaves the loop waiting.
    key = code >= 'A' && code <= 'Z' ? static_cast<int16_t>(code + ('a' - 'A')) : code;
    run_menu(MENU_SINGLE, 0, 0, key, row, col, 6, 1, 1, menu, grid, marks, item, exit_code);
    if (exit_code != MENU_NOT_MINE) {
      st.menu_item = item;
      return item;
    }
  }
}

// Shell's sort of the first m members by number; swap_cells(a, b) exchanges
// the distances of members a and b in the caller's table of `table_columns`
// two-real columns.
template <typename SwapCells>
void sort_members(int16_t m, std::span<int32_t> numbers, std::span<uint8_t> headings2,
                  std::span<uint8_t> headings1, size_t table_columns, SwapCells swap_cells) {
  // The count is held to the shortest of the spans, so no exchange can reach outside any of them;
  // fewer than two members need no sorting.
  const int32_t count = std::min<int32_t>({m, static_cast<int32_t>(numbers.size()),
                                           static_cast<int32_t>(headings1.size() / RESULT_HEADING_LENGTH),
                                           static_cast<int32_t>(headings2.size() / RESULT_HEADING_LENGTH),
                                           static_cast<int32_t>(table_columns)});
  if (count < 2) return;
  // Number, distance and both heading lines move as one, or a distance would appear under another
  // member's name. a and b count from 1.
  auto exchange = [&](int32_t a, int32_t b) {
    std::swap(numbers[static_cast<size_t>(a - 1)], numbers[static_cast<size_t>(b - 1)]);
    swap_cells(a, b);
    for (auto* h : {&headings1, &headings2})
      std::swap_ranges(h->begin() + (a - 1) * RESULT_HEADING_LENGTH, h->begin() + a * RESULT_HEADING_LENGTH,
                       h->begin() + (b - 1) * RESULT_HEADING_LENGTH);
  };
  // The factor turns the natural logarithm into base 2, and the small addition keeps exact powers
  // of two from rounding down. Ten members give 3 passes with gaps 5, 2 and 1; the last gap has to
  // be 1 for the order to be complete.
  const int passes = static_cast<int>(std::log(static_cast<double>(count)) * 1.4426950 + 0.00001);
  int32_t gap = count;
  for (int p = 0; p < passes; ++p) {
    gap /= 2;
    for (int32_t i = 1; i <= count - gap; ++i) {
      // A smaller number sinks back by whole gaps until the one before it is no larger or the
      // front is reached. Equal numbers are not exchanged.
      for (int32_t j = i; j > 0;) {
        const int32_t l = j + gap;
        if (!(numbers[static_cast<size_t>(l - 1)] < numbers[static_cast<size_t>(j - 1)])) break;
        exchange(j, l);
        j -= gap;
      }
    }
  }
}

}  // namespace

// The distance of member a is the first of its two reals, at index 2(a - 1): member 3 has index 4.
// The second real stays where it is.
void sort_cluster_members(int16_t m, std::span<int32_t> numbers, std::span<uint8_t> headings2,
                          std::span<uint8_t> headings1, std::span<float> table) {
  sort_members(m, numbers, headings2, headings1, table.size() / 2, [&](int32_t a, int32_t b) {
    std::swap(table[static_cast<size_t>(2 * (a - 1))], table[static_cast<size_t>(2 * (b - 1))]);
  });
}

// The same sort on a table held as bytes: a member takes 8 bytes, and only the first 4, its
// distance, are exchanged. Member 3 starts at byte 16.
void sort_cluster_members(int16_t m, std::span<int32_t> numbers, std::span<uint8_t> headings2,
                          std::span<uint8_t> headings1, std::span<uint8_t> table) {
  sort_members(m, numbers, headings2, headings1, table.size() / 8, [&](int32_t a, int32_t b) {
    const auto at = [&](int32_t t) { return table.begin() + 8 * (t - 1); };
    std::swap_ranges(at(a), at(a) + 4, at(b));
  });
}

// Returns 1 when the store has no room for the statistics, and 0 after Esc or at the end of the
// batch series. The state is reset before the batch flag is set, and the flag before the first
// table, since show_table and the cluster items read it.
int16_t show_kmeans_results(int16_t iterations) {
  KMeansResultsStateRecord& st = KMeansResultsState;
  st = KMeansResultsStateRecord{};
  const Layout l = current_layout();
  show_analysis_status(6, 72, " Preparing output ", true);
  // Batch printing needs an open output as well as the user's choice; without one the menu is
  // shown as usual.
  st.batch = ClusterChoice.printing == PRINTING_BATCH && output_on();
  if (compute_cluster_statistics(l) != 0) return 1;
  if (output_on() && Session.report_style >= 2) print_results_header(l, iterations);

  const std::vector<uint8_t> menu =
      build_menu_template(MENU_ROW, 1,
                          {{6,
                            {KMEANS_MENU_ITEMS[0], KMEANS_MENU_ITEMS[1], KMEANS_MENU_ITEMS[2],
                             KMEANS_MENU_ITEMS[3], KMEANS_MENU_ITEMS[4], KMEANS_MENU_ITEMS[5]}}});
  int grid_rows = 0, grid_cols = 0;
  const std::vector<uint8_t> grid = build_menu_grid(menu, grid_rows, grid_cols);

  bool redraw = true;
  for (;;) {
    // Counted before use, so the first pass is 1 and picks the first entry of the series; the
    // fifth pass finds nothing left and returns.
    if (st.batch != 0) ++st.batch_pass;
    if (redraw) draw_results_screen(l, iterations);
    redraw = true;
    int choice = 0;
    if (st.batch != 0) {
      // The graph and the saving of members are left out of the batch series and are reached only
      // from the menu.
      static constexpr std::array<int, 4> SERIES = {ITEM_ANOVA, ITEM_MEANS, ITEM_STATISTICS, ITEM_MEMBERS};
      if (st.batch_pass > static_cast<int16_t>(SERIES.size())) return 0;
      choice = SERIES[static_cast<size_t>(st.batch_pass - 1)];
    } else {
      choice = choose_item(menu, grid);
      if (choice == 0) return 0;
    }
    clear_to_bottom(24);
    switch (choice) {
      case ITEM_ANOVA:
        show_analysis_of_variance(l);
        break;
      case ITEM_STATISTICS:
      case ITEM_MEMBERS:
        // Only the two cluster items can leave the menu screen untouched; the flag is set to true
        // again on every round, so the other items always get a fresh screen.
        redraw = run_cluster_item(l, static_cast<Item>(choice));
        break;
      case ITEM_SAVE:
        save_cluster_members();
        break;
      case ITEM_MEANS:
        show_cluster_means_table(l);
        show_cluster_distances_table(l);
        break;
      case ITEM_GRAPH:
        show_cluster_means_graph(l);
        break;
      default:
        break;
    }
  }
}

}  // namespace qex
