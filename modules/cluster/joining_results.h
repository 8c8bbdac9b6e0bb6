#pragma once
// The results browser of the joining: tree, amalgamation schedule and its
// graph, distance matrix, descriptive statistics and the saved matrix.
#include <array>
#include <cstdint>

#include "platform/fixed_text.h"

namespace qex {

// Called once after the tables are complete, with the two values the
// driver's caller passed (66 and 0 from the main program).  Returns 0.
int16_t show_joining_results(int16_t pass1, int16_t pass2);

// What an item of the results menu leads to when it ends.
inline constexpr int RESULTS_SCREEN = 0;  // the results screen drawn again, then the menu
inline constexpr int RESULTS_MENU = 1;    // the menu alone

inline constexpr int PRINT_FRAME_LINE_LENGTH = 79;
inline constexpr int PRINT_FRAME_TOP = 0;
inline constexpr int PRINT_FRAME_SEPARATOR = 1;
inline constexpr int PRINT_FRAME_BOTTOM = 2;
inline constexpr int PRINT_FRAME_EMPTY = 3;

// The browser's state, kept from its entry to its return.
struct JoiningResultsRecord {
  int32_t objects = 0;  // N, the objects joined
  int32_t values = 0;   // n, the values of each object
  int16_t tree_top = 1;
  // The results menu.
  int16_t option = 0;
  uint8_t item = 1;
  int menu_row = 1;
  int menu_col = 1;
  uint8_t draw_only = 0;
  uint8_t navigation = 0;
  int exit_code = 0;
  int16_t key_out = 0;  // the key that ended the results viewer
  // Cases are clustered and the data file has case names of 1 to 20 characters.
  uint8_t case_names = 0;
  // Printing of all results without the menu.
  uint8_t batch = 0;
  uint8_t batch_running = 0;
  int16_t batch_counter = 0;
  int16_t batch_count = 3;
  // A report is being written (output on, report style above 1).
  int16_t report = 0;
  // What the save dialog proposes: the input file's name and header text.
  FixedText<40> save_name;
  FixedText<80> save_header;
  // Top border, separator, bottom border and empty framed row of a printed
  // frame, in the print character set.
  std::array<std::array<uint8_t, PRINT_FRAME_LINE_LENGTH>, 4> frame_lines{};
};
extern JoiningResultsRecord JoiningResults;

// The items of the menu besides the tree; each returns RESULTS_SCREEN or RESULTS_MENU.
int show_joining_tree();
int show_distance_matrix();
int show_object_statistics();
int save_distance_matrix();

}  // namespace qex
