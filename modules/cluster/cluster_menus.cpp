/*
 * Builds and runs the start panel's item menu for k-means, joining and two-way joining. A template
 * holds the ten labels and a grid of the same ten cells says which of them the cursor may reach;
 * both depend on the method and on whether output is on, so they are built afresh for each call.
 * The panel calls show_method_menu, which picks the method from ClusterSpec and ends in the common
 * run_cluster_menu. The hot letters are taken from the same labels.
 */
#include "modules/cluster/cluster_menus.h"

#include <array>

#include "frame/menu_driver.h"
#include "modules/cluster/cluster_spec.h"

namespace qex {

namespace {

constexpr std::string_view EMPTY_SLOT = " ";
// Full width, so that it wipes out a longer item another method left on the row.
constexpr std::string_view BLANK_ITEM =
    "                                                                        ";
static_assert(BLANK_ITEM.size() == 72);

constexpr std::string_view ITEM_VARIABLES = "v - select Variables:";
constexpr std::string_view ITEM_INPUT = "i - Input (raw data/matrix):";
constexpr std::string_view ITEM_MISSING = "d - missing data Deletion (casewise/means):";
constexpr std::string_view ITEM_METHOD = "m - Method (joining/2-way joining/k-means):";
constexpr std::string_view ITEM_OBJECTS = "c - Cluster cases (rows) or variables (columns):";
constexpr std::string_view ITEM_THRESHOLD = "t - Threshold:";
constexpr std::string_view ITEM_CLUSTERS = "n - Number of clusters:";
constexpr std::string_view ITEM_ITERATIONS = "t - maximum number of iTerations:";
constexpr std::string_view ITEM_DISTANCE = "s - diStance measure:";
constexpr std::string_view ITEM_RULE = "a - Amalgamation (linkage) rule:";

// Items 8 to 10 of each method.
std::array<std::string_view, 3> method_items(int16_t method) {
  switch (method) {
    case METHOD_KMEANS:
      return {ITEM_OBJECTS, ITEM_CLUSTERS, ITEM_ITERATIONS};
    case METHOD_TWO_WAY:
      return {ITEM_THRESHOLD, BLANK_ITEM, BLANK_ITEM};
    default:
      return {ITEM_OBJECTS, ITEM_DISTANCE, ITEM_RULE};
  }
}

// The label doubles as the output switch: the printing cell is reachable only when it equals
// PRINTING_LABEL. The caller's cursor changes only when the menu was really run and ended with
// MENU_STAY; otherwise the result is 0.
int16_t run_cluster_menu(int16_t method, int16_t key, int16_t& cursor, std::string_view printing_label,
                         bool draw_only) {
  const std::vector<uint8_t> menu = cluster_menu_template(method, printing_label);
  const std::vector<uint8_t> grid = cluster_menu_grid(method, printing_label == PRINTING_LABEL);
  int row = 1, col = 1;
  // Turns the remembered item into its row, counted from 1: item 7 stands in cell 6 and gives row
  // 7. An item missing from the grid leaves row 1.
  for (size_t r = 0; r < grid.size(); ++r)
    if (grid[r] == cursor) row = static_cast<int>(r) + 1;
  uint8_t item = static_cast<uint8_t>(cursor);
  uint32_t marks = 0;
  int exit_code = MENU_STAY;
  run_menu(MENU_SINGLE, draw_only ? 1 : 0, 0, key, row, col, PANEL_ITEM_COUNT, 1, 0, menu, grid, marks, item,
           exit_code);
  if (draw_only || exit_code != MENU_STAY) return 0;
  cursor = item;
  return item;
}

}  // namespace

std::vector<uint8_t> cluster_menu_template(int16_t method, std::string_view printing_label) {
  const auto [eight, nine, ten] = method_items(method);
  return build_menu_template(PANEL_FIRST_ROW, 1,
                             {{PANEL_ITEM_COLUMN,
                               {ITEM_VARIABLES, EMPTY_SLOT, ITEM_INPUT, EMPTY_SLOT, ITEM_MISSING,
                                printing_label, ITEM_METHOD, eight, nine, ten}}});
}

// A cell holds its own item number, or 0 where the cursor must not stop. The order must match the
// ten labels of the template.
std::vector<uint8_t> cluster_menu_grid(int16_t method, bool output_on) {
  // Two-way joining has just the threshold as item 8; its items 9 and 10 are blank.
  const bool options = method != METHOD_TWO_WAY;
  return {1,
          0,
          3,
          0,
          5,
          static_cast<uint8_t>(output_on ? PANEL_ITEM_PRINTING : 0),
          7,
          8,
          static_cast<uint8_t>(options ? PANEL_ITEM_OPTION_1 : 0),
          static_cast<uint8_t>(options ? PANEL_ITEM_OPTION_2 : 0)};
}

int16_t show_kmeans_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only) {
  return run_cluster_menu(METHOD_KMEANS, key, cursor, printing_label, draw_only);
}

int16_t show_joining_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only) {
  return run_cluster_menu(METHOD_JOINING, key, cursor, printing_label, draw_only);
}

int16_t show_two_way_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only) {
  return run_cluster_menu(METHOD_TWO_WAY, key, cursor, printing_label, draw_only);
}

int16_t show_method_menu(int16_t key, int16_t& cursor, std::string_view printing_label, bool draw_only) {
  // A method number other than k-means or two-way gets the joining menu.
  switch (ClusterSpec.method) {
    case METHOD_KMEANS:
      return show_kmeans_menu(key, cursor, printing_label, draw_only);
    case METHOD_TWO_WAY:
      return show_two_way_menu(key, cursor, printing_label, draw_only);
    default:
      return show_joining_menu(key, cursor, printing_label, draw_only);
  }
}

// Relies on each label beginning with its hot letter; blank items add none. K-means gives
// "vidxmcnt", two-way joining "vidxmt", and joining "vidxmcsa", with "pr" added for the power
// distance.
std::string panel_hot_letters(int16_t method) {
  std::string letters = "vidxm";
  for (std::string_view item : method_items(method))
    if (item[0] != ' ') letters += item[0];
  // The exponents of the power distance are asked for by their letters.
  if (method == METHOD_JOINING && ClusterChoice.distance_measure == MEASURE_POWER) letters += "pr";
  return letters;
}

}  // namespace qex
