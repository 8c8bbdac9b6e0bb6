/*
 * Shows the results of the two half scales side by side and lets the user print them or open a
 * sheet of item means for either half. compute_split_half redraws the result screen on each pass
 * of its loop, takes a choice from the keyboard or, in batch mode, from a step counter, and hands
 * the chosen half to show_half_sheet. The figures come from the shared records ScaleStatistics and
 * HalfListsAndCodes, which must be filled before the call; the two alphas arrive as arguments.
 * SheetRowMap is cleared on entry and again on return.
 */
#include "modules/reliability/split_half.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/reliability_reports.h"
#include "modules/reliability/reliability_results.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/scale_statistics.h"
#include "modules/reliability/sheet_graphs.h"
#include "services/analysis_helpers.h"
#include "services/work_markers.h"

namespace qex {

namespace {

constexpr int MENU_ROW = 21;
constexpr std::string_view NOTE_NOT_COVERED = "NOTE:  The two halves do not cover all items in the scale.";

void write_at(int row, int column, std::string_view text) {
  write_text_at(row, column, static_cast<int>(text.size()), text);
}

void bright_double(int row, int column, double value) {
  set_attr_bright();
  set_text_pos(row, column);
  put_print_double(value, 0);
  set_attr_normal();
}

void bright_count(int row, int column, int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d", value);
  set_attr_bright();
  write_at(row, column, text);
  set_attr_normal();
}

// Both texts end at column 78: 32 characters from column 47, or 16 from column 63. print_block
// passes the same start and length to its line, so the two have to change together.
void draw_hint() {
  set_attr_highlight();
  if (output_on())
    write_at(22, 47, " p-print         <esc>-previous ");
  else
    write_at(22, 63, "<esc> - previous");
  set_attr_normal();
}

void draw_split_half_screen(double alpha_1, double alpha_2, bool cover) {
  const ScaleStatisticsRecord& s = ScaleStatistics;
  reset_screen();
  draw_sectioned_window(1, 1, 80, 22, 2, 3, 1);
  set_attr_normal();
  write_at(2, 6, "Split-Half Reliability");
  write_at(5, 32, "First Half                 Second Half");
  write_at(7, 3, "Number of Items:");
  write_at(8, 3, "Mean:");
  write_at(9, 3, "Sum:");
  write_at(10, 3, "Standard Deviation:");
  write_at(11, 3, "Variance:");
  write_at(12, 3, "Cronbach s a:");
  // The label starts at column 3, so column 14 holds its letter a and column 11 the blank after
  // "Cronbach". These two writes replace them and must come after the label.
  write_char_at(12, 14, 0xE0);
  write_char_at(12, 11, '\'');
  write_at(14, 3, "Correlation between first and second half:");
  write_at(15, 7, "Correlation corrected for attenuation:");
  write_at(17, 22, "Split half reliability:");
  if (cover) write_at(18, 14, "Guttman split-half reliability:");
  bright_count(7, 35, HalfListsAndCodes.first_half_count);
  bright_count(7, 62, HalfListsAndCodes.second_half_count);
  // The order has to match the labels in rows 8 to 12, since the loop below puts entry k in row 8
  // + k.
  const double first[] = {s.half1_mean, s.half1_sum, s.half1_sd, s.half1_variance, alpha_1};
  const double second[] = {s.half2_mean, s.half2_sum, s.half2_sd, s.half2_variance, alpha_2};
  for (int k = 0; k < 5; ++k) {
    bright_double(8 + k, 31, first[k]);
    bright_double(8 + k, 58, second[k]);
  }
  const double r = s.half_correlation;
  bright_double(14, 47, r);
  bright_double(15, 47, corrected_half_correlation(r, alpha_1, alpha_2));
  bright_double(17, 47, spearman_brown(r));
  // Guttman's formula sets the variances of the halves against the variance of the whole scale, so
  // it has a meaning only when the halves together make up that scale.
  if (cover)
    bright_double(18, 47, guttman_split_half(s.scale_variance, s.half1_variance, s.half2_variance));
  else
    write_at(23, 1, NOTE_NOT_COVERED);
  set_attr_highlight();
  write_char_at(21, 1, 0x1A);
  write_char_at(22, 1, 0x1B);
  set_attr_normal();
}

void print_block(double& alpha_1, double& alpha_2) {
  draw_line_in_attr(0xCD, 0xCD, 0xCD, 22, 47, 32, ScreenAttributes.roles[3]);
  set_attr_highlight();
  write_at(22, 65, " printing ... ");
  set_attr_normal();
  print_split_half(alpha_1, alpha_2);
  draw_hint();
}

void show_half_sheet(int half, bool batch) {
  show_output_wait(22, 49, Session.output_mode);
  const int count = half == 1 ? HalfListsAndCodes.first_half_count : HalfListsAndCodes.second_half_count;
  const std::span<const int16_t> list = half == 1 ? std::span<const int16_t>(ReliabilityArrays.half1)
                                                  : std::span<const int16_t>(ReliabilityArrays.half2);
  // The item lists count from 1, so entry 0 is passed over. The clamp keeps a negative or too
  // large count from making a bad range.
  const std::vector<int16_t> positions(list.begin() + 1, list.begin() + 1 + std::clamp(count, 0, int{MAX_ITEMS}));
  SheetRowMap.row_offset = 0;
  // Names the half while its sheet is open; it goes back to 0 as soon as the sheet returns.
  SheetRowMap.row_list = static_cast<int16_t>(half);
  show_item_means_sheet(positions, "Means and Standard Deviations",
                        half == 1 ? "First Half of Scale" : "Second Half of Scale",
                        Session.sd_divisor == SD_DIVISOR_N_MINUS_1 ? "" : "Note: SD=sqrt(SS/N)", batch);
  SheetRowMap.row_list = 0;
}

}  // namespace

void compute_split_half(SheetGraphProc, double& alpha_1, double& alpha_2, bool batch) {
  SheetRowMap = SheetRowMapRecord{};
  LastKey.code = 0;
  // Halves of 5 and 4 items in a scale of 10 give 9 < 10: cover is false, and the note takes the
  // place of the Guttman line.
  const bool cover =
      HalfListsAndCodes.first_half_count + HalfListsAndCodes.second_half_count >= ReliabilitySpec.item_count;
  int step = 0;
  Session.matrix_type_texts[2].assign("variable");
  // The order of the two entries matters: the chosen item number is passed on as the number of the
  // half.
  const std::vector<uint8_t> menu = build_menu_template(
      MENU_ROW, 1, {{4, {"f-means & std. dev. First half"}}, {41, {"s-means & std. dev. second half"}}});
  int grid_rows = 0, grid_cols = 0;
  const std::vector<uint8_t> grid = build_menu_grid(menu, grid_rows, grid_cols);
  int row = 1, col = 1;
  uint8_t item = 1;
  uint32_t marks = 0;
  for (;;) {
    draw_split_half_screen(alpha_1, alpha_2, cover);
    int exit_code = 0;
    int16_t key = 0;
    run_menu(MENU_SINGLE, 1, 0, key, row, col, grid_rows, grid_cols, 0, menu, grid, marks, item, exit_code);
    draw_hint();
    int chosen = 0;
    if (batch) {
      // Step 1 prints the block, steps 2 and 3 choose halves 1 and 2, and step 4 ends the loop.
      // The screen is drawn again before each step.
      ++step;
      if (step == 1) {
        if (output_on()) print_block(alpha_1, alpha_2);
        continue;
      }
      if (step > 3) break;
      chosen = step - 1;
    } else {
      for (;;) {
        int16_t code = 0;
        const int kind = read_key_code(code);
        // Leaves chosen at 0, which ends the outer loop as well.
        if (kind == 2) break;
        if (kind == 1) {
          key = code;
          run_menu(MENU_SINGLE, 0, 1, key, row, col, grid_rows, grid_cols, 0, menu, grid, marks, item, exit_code);
          continue;
        }
        if (code == ' ' || code == 13) {
          chosen = item;
          break;
        }
        key = static_cast<int16_t>(downcase_char(static_cast<uint8_t>(code)));
        LastKey.code = key;
        if (key == 'p') {
          if (output_on()) print_block(alpha_1, alpha_2);
          continue;
        }
        run_menu(MENU_SINGLE, 0, 0, key, row, col, grid_rows, grid_cols, 0, menu, grid, marks, item, exit_code);
        // The menu took the key as its own, so the item it now stands on counts as chosen without
        // Enter.
        if (exit_code != MENU_NOT_MINE) {
          chosen = item;
          break;
        }
      }
      if (chosen == 0) break;
    }
    show_half_sheet(chosen, batch);
  }
  SheetRowMap = SheetRowMapRecord{};
}

}  // namespace qex
