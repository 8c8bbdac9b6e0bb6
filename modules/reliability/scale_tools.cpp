/*
 * Three interactive screens each take an entry, compute a result from the alpha passed in and show
 * it. Each draws its fixed text once and then loops: it blanks its fields, reads the entry,
 * computes through a formula of scale_statistics.h, stores the result in ScaleTools and hands
 * question_block a lambda that prints it. question_block decides whether the loop goes on, and
 * runs the lambda only when the tool marks the result as printable. The lambdas capture the
 * entries but read the result from ScaleTools, so both must belong to the same round.
 */
#include "modules/reliability/scale_tools.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/value_entry.h"
#include "frame/video.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/scale_statistics.h"
#include "services/analysis_helpers.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/work_markers.h"

namespace qex {

namespace {

constexpr uint8_t RULE = 0xC4;
constexpr uint8_t ALPHA = 0xE0;
// Wide enough for either text: HINT has 11 characters and PRINTING 14, so a rule of this length
// wipes whichever was written last.
constexpr int HINT_LENGTH = 15;
constexpr std::string_view HINT = " p - print ";
constexpr std::string_view PRINTING = " printing ... ";
// How-many results of this many items or more are not shown, and only
// results below PRINTABLE_ITEMS are printed.
constexpr double SHOWN_ITEMS = 99999.0;
// A count below this rounds to at most 10000, so its upper end fits the int16_t that the print
// line casts it to.
constexpr double PRINTABLE_ITEMS = 10000.0;

// The results stay from one computation to the next, and from call to call.
struct ScaleToolsRecord {
  double what_if_alpha = 0.0;
  double items_to_add = 0.0;
  float corrected = 0.0f;
};
// After an Esc the previous result is still in here, so printing has to depend on the tool's
// computed flag and not on a value being present.
ScaleToolsRecord ScaleTools;

void write_at(int row, int column, std::string_view text) {
  write_text_at(row, column, static_cast<int>(text.size()), text);
}

void text_at(int column, std::string_view text) {
  put_print_text(column, static_cast<int>(text.size()), text);
}

// height is also the hint row that each tool gives question_block (10, 12 and 13), so the print
// hint lies on the bottom line of the frame. The loops do not redraw the frame; they blank and
// refill single fields.
void start_tool(int height, std::initializer_list<std::pair<int, std::string_view>> lines) {
  reset_screen();
  set_attr_frame();
  draw_frame(1, 1, 80, height, 1);
  set_attr_normal();
  for (const auto& [row, text] : lines) write_at(row, 3, text);
}

// Puts the frame's line back where a hint or notice was written over it.
void fill_rule(int row, int column, int n) {
  set_attr_frame();
  set_text_pos(row, column);
  fill_char_attr(n, RULE, ScreenAttributes.roles[3]);
  set_attr_normal();
}

// A beep and the refusal on a row of its own.
void refuse(int row, std::string_view text) {
  set_attr_normal();
  // The character takes column 1 and the text starts in column 2, so each text begins with a blank
  // and reads on from the character.
  write_char_at(row, 1, ALPHA);
  write_at(row, 2, text);
  beep_times(1);
}

// The page check, one blank line; the tool's lines follow.
void start_printing(int margin, bool data_file_page, int blank_lines) {
  // With a page_length of 60 and a margin of 3, 57 lines on the page still pass and 58 start a new
  // one. The blank_lines are skipped only after such a break, the single line below in both cases.
  if (PrintLayout.page_length - margin < PrintLayout.lines_on_page) {
    if (data_file_page)
      print_data_file_info();
    else
      output_page_break();
    skip_print_lines(blank_lines);
  }
  skip_print_lines(1);
}

// The " MORE? " block: 1 leave, 0 a new entry; p prints when printable.
template <class Print>
int question_block(int first_row, int width, int hint_row, Print print, bool printable) {
  // Each pass draws the whole block again, because any answer of 2 comes back here. A p while
  // output is off or printable is false simply asks again.
  for (;;) {
    blank_columns_at(first_row, 3, width);
    blank_columns_at(first_row + 1, 3, width);
    fill_rule(hint_row, 3, HINT_LENGTH);
    if (output_on()) {
      set_attr_highlight();
      write_at(hint_row, 3, HINT);
      set_attr_normal();
    }
    set_attr_highlight();
    write_at(first_row + 1, 3, " MORE? ");
    set_attr_normal();
    int16_t key = 0;
    // read_more_answer sets no position of its own, so it has to follow the " MORE? " text
    // directly.
    const int16_t answer = read_more_answer(key);
    if (answer == 1) {
      set_attr_normal();
      return 1;
    }
    if (answer == 0) return 0;
    if ((key == 'p' || key == 'P') && output_on() && printable) {
      set_attr_highlight();
      write_at(hint_row, 3, PRINTING);
      set_attr_normal();
      // ScaleTools is not changed by printing, so another p prints the same result again. The next
      // pass wipes the PRINTING notice.
      print();
    }
  }
}

void bright_text(int row, int column, std::string_view text) {
  set_attr_bright();
  write_at(row, column, text);
  set_attr_normal();
}

void bright_real(int row, int column, float value) {
  set_attr_bright();
  set_text_pos(row, column);
  int16_t length = 0, at = static_cast<int16_t>(column);
  put_print_real(value, 6, 5, length, at, FMT_SCREEN);
  set_attr_normal();
}

void print_real_at(int column, float value) {
  int16_t length = 0, at = static_cast<int16_t>(column);
  put_print_real(value, 6, 5, length, at, FMT_LINE);
}

}  // namespace

int16_t read_more_answer(int16_t& key) {
  put_text(2, " (");
  set_attr_hotkey();
  put_text(1, "y");
  set_attr_normal();
  put_text(1, "/");
  set_attr_hotkey();
  put_text(1, "n");
  set_attr_normal();
  put_text(2, ") ");
  key = read_key_with_macros();
  if (key == 0) {
    // An extended key arrives as 0 followed by a second code. That code is read away here, or it
    // would be taken as the answer to the next question.
    read_key_with_macros();
    return 2;
  }
  if (key == 'Y' || key == 'y' || key == 13) return 0;
  if (key == 'N' || key == 'n' || key == 27) return 1;
  return 2;
}

void what_if_more_items(double& alpha) {
  const int n = ReliabilitySpec.item_count;
  start_tool(10, {{2, "This option estimates the reliability of the scale if a particular number"},
                  {3, "of items is added.  It is assumed that the intercorrelations among the new"},
                  {4, "items is equivalent to that of the old items."},
                  {6, "Number of new items: xxxx              Resultant a:"}});
  write_char_at(6, 52, ALPHA);
  for (;;) {
    int16_t k = 0;
    blank_columns_at(6, 24, 6);
    blank_columns_at(6, 55, 12);
    int16_t cursor = 1, text_end = 6;
    float unused = 0.0f;
    bool computed = false;
    if (enter_integer_value(6, 24, 6, cursor, text_end, 0, 0, 0, 0, 7, 3, VALUE_FORMAT_INTEGER, unused, k) != 0) {
      bright_text(6, 55, " ----- ");
    } else {
      ScaleTools.what_if_alpha = what_if_alpha(alpha, n, k);
      set_attr_bright();
      set_text_pos(6, 55);
      put_print_double(ScaleTools.what_if_alpha, 0);
      set_attr_normal();
      computed = true;
    }
    // After an Esc nothing was computed for the k shown: nothing is printed.
    const auto print = [k]() {
      start_printing(3, true, 3);
      clear_print_line();
      // The x's hold the place of the number: the text starts in column 3, so xxxx falls on column
      // 6, where k is put. The blank in "Cronbach s" falls on column 36 and takes the apostrophe,
      // and the text ends in column 53, just before the alpha at 54.
      text_at(3, "If xxxx items were added Cronbach s alpha would be ");
      text_at(36, "'");
      put_print_int(6, 4, k);
      put_print_double(ScaleTools.what_if_alpha, 54);
      print_line();
      skip_print_lines(2);
    };
    if (question_block(7, 70, 10, print, computed) == 1) return;
    // Eleven columns are enough, since only HINT can stand here: question_block has already drawn
    // the rule over PRINTING before it asks again.
    fill_rule(10, 3, 11);
  }
}

void how_many_more_items(double& alpha) {
  const int n = ReliabilitySpec.item_count;
  start_tool(12, {{2, "This option will estimate the number of items that is required to obtain"},
                  {3, "a particular reliability (given the reliability of the current scale)."},
                  {4, "It is assumed that the intercorrelations among the new items is equivalent"},
                  {5, "to that of the old items."},
                  {7, "Current Reliability:"},
                  {8, "Desired Reliability:                 Add        items to scale"}});
  if (std::fabs(alpha) < 1.0) {
    set_attr_bright();
    set_text_pos(7, 25);
    int16_t length = 0, at = 25;
    put_print_double_fmt(alpha, 6, 5, length, at, FMT_SCREEN);
    set_attr_normal();
  } else {
    bright_text(7, 25, " >1.0 ");
  }
  for (;;) {
    float rho = 0.0f;
    blank_columns_at(8, 25, 10);
    blank_columns_at(8, 45, 5);
    int16_t cursor = 1, text_end = 1;
    bool computed = false;
    if (enter_real_value(8, 25, 6, cursor, text_end, 0, 0, 0, 9, 3, rho) == 0) {
      // Row 13 lies below the 12-row frame and may still hold the refusal of an earlier entry.
      blank_columns_at(13, 1, 79);
      // Both ends are excluded: 0.0 and 1.0 are refused like values beyond them. A refusal goes
      // straight back to the entry, without the " MORE? " question.
      if (rho <= 0.0f) {
        refuse(13, " must be GREATER THAN 0.0");
        continue;
      }
      if (rho >= 1.0f) {
        refuse(13, " must be LESS THAN 1.0   ");
        continue;
      }
      ScaleTools.items_to_add = how_many_items(alpha, n, rho);
      // Written as a negated comparison so that a NaN, which compares false with everything, is
      // refused as well.
      if (!(ScaleTools.items_to_add < SHOWN_ITEMS)) {
        bright_text(8, 45, "-----");
        refuse(13, " add OVER 30000 ITEMS    ");
        continue;
      }
      // The largest count let through fits the 5 columns blanked at 45: 99998.6 is rounded to
      // 99999.
      char text[16];
      // A result rounded up to 0 from below is 0, not -0.
      std::snprintf(text, sizeof text, "%5.0f", std::round(ScaleTools.items_to_add) + 0.0);
      bright_text(8, 45, text);
      // A count can be shown and still not be printable: 12000 appears on the screen, but p does
      // nothing for it.
      computed = ScaleTools.items_to_add < PRINTABLE_ITEMS;
    }
    const auto print = [rho]() {
      start_printing(3, false, 3);
      clear_print_line();
      // The text starts in column 3, which puts xxxxxx on column 34 for rho and xxxx on column 45
      // for the count. Moving or rewording it means changing both columns.
      text_at(3, "In order to attain an alpha of xxxxxx add xxxx items");
      print_real_at(34, rho);
      put_print_int(45, 4, static_cast<int16_t>(std::round(ScaleTools.items_to_add)));
      print_line();
      skip_print_lines(2);
    };
    if (question_block(9, 70, 12, print, computed) == 1) return;
    // Clears the question, which takes 14 columns with its (y/n), before the next entry.
    blank_columns_at(10, 3, 15);
  }
}

void attenuation_correction(double& alpha) {
  start_tool(13, {{2, "This routine will estimate the correlation, corrected for attenuation,"},
                  {3, "between the current scale and another measure.  First enter the correlation"},
                  {4, "between the current scale and the other measure, then enter the reliability"},
                  {5, "of the other measure."},
                  {7, "Correlation between current scale and other measure: "},
                  {8, "                       Reliability of other measure: "},
                  {9, "              Correlation corrected for attenuation: "}});
  auto range_text = [](float rc) -> std::string_view { return rc < -1.0f ? "r<-1.0" : "r >1.0"; };
  for (;;) {
    float r = 0.0f, other = 0.0f;
    blank_columns_at(9, 56, 20);
    int16_t cursor = 1, text_end = 1;
    bool computed = false;
    bool escaped = enter_real_value(7, 56, 6, cursor, text_end, 0, 0, 0, 10, 3, r) != 0;
    if (!escaped) {
      blank_columns_at(14, 1, 79);
      // Exactly 1 and -1 are accepted. A refused value starts the round over with r at 0, which is
      // what the field is set to show.
      if (std::fabs(r) > 1.0f) {
        write_at(14, 1, "correlation must be LESS THAN 1.0 and GREATER THAN -1.0");
        write_at(7, 56, " 0.000");
        beep_times(1);
        continue;
      }
      // Only the second entry is repeated after a refusal; the correlation already accepted is
      // kept.
      for (;;) {
        cursor = 1, text_end = 1;
        if (enter_real_value(8, 56, 6, cursor, text_end, 0, 0, 0, 10, 3, other) != 0) {
          // The break leaves the inner loop only, so the flag carries the Esc to the code below.
          escaped = true;
          break;
        }
        blank_columns_at(14, 1, 79);
        if (other > 0.0f && other <= 1.0f) break;
        refuse(14, " must be GREATER THAN 0.0 and LESS THAN 1.0    ");
      }
    }
    // An Esc at either entry clears both entries and the result, and computed stays false, so p
    // prints nothing.
    if (escaped) {
      for (int row = 7; row <= 9; ++row) blank_columns_at(row, 56, 6);
    } else {
      ScaleTools.corrected = attenuation_corrected(r, alpha, other);
      const float rc = ScaleTools.corrected;
      // A result outside -1 to 1 is replaced by a text, for example "r >1.0" for 1.2 and "r<-1.0"
      // for -1.2. It still counts as computed, and the print lambda makes the same choice.
      if (rc >= -1.0f && rc <= 1.0f)
        bright_real(9, 56, rc);
      else
        bright_text(9, 56, range_text(rc));
      computed = true;
    }
    const auto print = [r, other, &range_text]() {
      start_printing(10, false, 1);
      clear_print_line();
      text_at(3, "Correlation between other test and current scale:");
      print_real_at(54, r);
      print_line();
      clear_print_line();
      text_at(15, "Reliability of other test or measure:");
      print_real_at(54, other);
      print_line();
      clear_print_line();
      text_at(14, "Correlation corrected for attenuation:");
      const float rc = ScaleTools.corrected;
      if (rc >= -1.0f && rc <= 1.0f)
        print_real_at(54, rc);
      else
        text_at(54, range_text(rc));
      print_line();
      // One empty line, then the two blank lines of every tool.
      skip_print_lines(3);
    };
    if (question_block(10, 76, 13, print, computed) == 1) return;
    fill_rule(13, 3, 16);
    // Removes the question from row 11, the row after the first_row of 10 given to question_block.
    blank_columns_at(11, 3, 16);
  }
}

}  // namespace qex
