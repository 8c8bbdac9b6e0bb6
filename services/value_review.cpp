/*
 * Collects the distinct values of one variable from the data file, joins them with their labels
 * and lets the user pick one from a scrolling window. Values are read into the caller's buffer,
 * sorted and stripped of duplicates, as often as the room freed that way allows. Label slots are
 * then placed right behind the last value kept, so the value count also fixes where the slots lie.
 * ValueReview remembers the buffer, count and list position, which lets a later call with the keep
 * flag skip the reading. A choice is passed on through LineBuffer, with a key whose bits tell what
 * was found.
 */
#include "services/value_review.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "frame/far_memory.h"
#include "frame/key_reader.h"
#include "frame/menu_cursor.h"
#include "frame/progress_box.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/bytes.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/value_labels.h"

namespace qex {

ValueReviewRecord ValueReview;

void reset_value_review() {
  ValueReview = ValueReviewRecord{};
}

namespace {

// More probes than this cannot happen in a sorted area; it means the area was
// overwritten under the review.
constexpr int MAX_PROBES = 25;
constexpr int16_t PROBE_FAULT = 25;

constexpr int LIST_INNER = REVIEW_LIST_WIDTH - 2;
// Columns count from 1. The long-label record is read to LINE_VALUE as it stands in the file,
// which puts its length byte, at offset 4, in column 13 and its text in column 14.
constexpr int LINE_LABEL = 1;
constexpr int LINE_VALUE = 9;
constexpr int LINE_LONG_LENGTH = 13;
constexpr int LINE_LONG_TEXT = 14;

float value_at(std::span<const uint8_t> area, int32_t i) {
  return get_f32(area, static_cast<size_t>(i - 1) * REVIEW_VALUE_BYTES);
}

void set_value_at(std::span<uint8_t> area, int32_t i, float v) {
  set_f32(area, static_cast<size_t>(i - 1) * REVIEW_VALUE_BYTES, v);
}

// The slots start behind count values, so count must be the one the labels were stored with. For
// 100 values, slot 3 begins at byte 400 + 20 = 420.
size_t slot_of(int32_t count, int32_t i) {
  return static_cast<size_t>(count) * REVIEW_VALUE_BYTES + static_cast<size_t>(i - 1) * REVIEW_SLOT_BYTES;
}

std::string_view slot_label(std::span<const uint8_t> area, int32_t count, int32_t i) {
  return {reinterpret_cast<const char*>(area.data()) + slot_of(count, i), LABEL_TEXT_SIZE};
}

int data_handle() {
  return is_bad_unit(Session.data_unit) ? -1 : FileUnits.handle(Session.data_unit);
}

// Restores what the review changed around it.
struct ReviewFrame {
  // Member initializers run before the constructor body, so the old row is saved before the body
  // replaces it.
  int16_t cursor_row = Session.panel_cursor_row;
  ReviewFrame() { Session.panel_cursor_row = REVIEW_PROGRESS_ROW; }
  ~ReviewFrame() {
    Session.panel_cursor_row = cursor_row;
    set_attr_normal();
  }
};

void show_memory_short_once(std::string_view name) {
  if (ValueReview.memory_shown) return;
  ValueReview.memory_shown = 1;
  report_review_memory_short(name);
}

// Reads the variable's values into the area, sorted and without duplicates.
// The count of distinct values, 0 when none was read (the message is shown),
// -1 on a read error or an interruption.
int32_t read_review_values(int16_t variable, std::string_view name, std::span<uint8_t> area,
                           std::span<uint8_t> vector) {
  const DataFileLayoutRecord& l = DataFileLayout;
  const int32_t s = l.value_size;
  const int32_t cases = Session.case_count;
  const bool condition = Session.condition_file_state == 3;
  const int handle = data_handle();
  // Whole values only; a remainder of fewer than 4 bytes stays unused.
  const int32_t capacity = static_cast<int32_t>(area.size()) / REVIEW_VALUE_BYTES;
  // The case vector has 8 bytes ahead of its values: variable 3 with 8-byte values is at byte 8 +
  // 2 * 8 = 24.
  const size_t in_vector = 8 + static_cast<size_t>(variable - 1) * static_cast<size_t>(s);
  const int32_t record = case_record_length(l, Session.variable_count);
  // Without a condition only this variable's bytes are read. position points to them in the first
  // case and moves on by one record length per case.
  int32_t position = l.data_start + l.case_name_length + (variable - 1) * s;
  int32_t n = 0;
  int32_t next = 1;
  // Ends the read from inside the loop. The progress box must be closed, and after a conditional
  // read the data unit is rewound for its next user.
  auto finish = [&](int32_t result) {
    close_progress_box();
    if (condition) rewind_data_unit();
    return result;
  };
  if (condition) rewind_data_unit();
  open_progress_for_cases();
  for (;;) {
    while (next <= cases && n < capacity) {
      std::array<uint8_t, 8> slot{};
      if (condition) {
        if (vector.size() < in_vector + static_cast<size_t>(s)) return finish(-1);
        CaseVector case_vector;
        // next moves on before the result is tested, so a case left out with result 1 is not asked
        // for again.
        const int r = read_next_case(next++, case_vector);
        if (r == 2) return finish(-1);
        if (r == 1) continue;
        std::copy_n(case_vector.bytes.begin() + static_cast<std::ptrdiff_t>(in_vector), s, slot.begin());
      } else {
        if (read_unit_at(handle, position, std::span(slot).first(static_cast<size_t>(s))) != 0)
          return finish(-1);
        update_progress(next++);
        position += record;
      }
      // 8-byte values are narrowed to 32 bits here. Two that differ only beyond that precision
      // become one value in the list.
      set_value_at(area, ++n, s == 8 ? static_cast<float>(get_f64(slot.data(), 0)) : get_f32(slot.data(), 0));
    }
    // Reached when there are no cases or the condition let none through. Later rounds cannot get
    // here, because at least one distinct value is kept from the first.
    if (n == 0) {
      beep_times(1);
      show_numbered_message(24);
      finish(0);
      return 0;
    }
    // Duplicates can only be removed once equal values are neighbours, so the sort comes first.
    // New values are appended behind the distinct ones, and the whole run is sorted again. Take an
    // area of 4000 bytes: 1000 values fill it, and if 300 are distinct, 2800 bytes are free and
    // reading goes on. With 975 distinct, exactly 100 bytes are free, which is not more than the
    // resume room, and reading stops.
    shell_sort_values(area, n);
    n = remove_duplicate_values(area, n);
    // Go on behind the distinct values while they leave room.
    if (next <= cases && static_cast<int32_t>(area.size()) - n * REVIEW_VALUE_BYTES > REVIEW_RESUME_ROOM)
      continue;
    close_progress_box();
    break;
  }
  // Cases left over mean the list is incomplete, and the user is told so.
  if (next <= cases) show_memory_short_once(name);
  if (condition) rewind_data_unit();
  return n;
}

// Puts the variable's labels into the slots behind the values; the count of
// values kept (the slots may leave room for fewer), -1 on a read error.
int32_t read_review_labels(int16_t variable, std::string_view name, std::span<uint8_t> area, int32_t n) {
  const DataFileLayoutRecord& l = DataFileLayout;
  const int handle = data_handle();
  const int16_t variables = Session.variable_count;
  int16_t k = 0;
  if (read_label_count(handle, variable, k) != 0) return -1;
  // Without labels the record stays unlabelled and all values are kept, since no room is needed
  // for slots.
  if (k <= 0) return n;
  const int32_t room = static_cast<int32_t>(area.size());
  // A labelled value takes 4 + 10 = 14 bytes. An area of 4000 bytes holds 285 of them, so 300
  // values are cut to 285. As they are sorted, those at the upper end are lost, and the slots may
  // overwrite them.
  if (int64_t{n} * (REVIEW_VALUE_BYTES + REVIEW_SLOT_BYTES) > room) {
    show_memory_short_once(name);
    n = room / (REVIEW_VALUE_BYTES + REVIEW_SLOT_BYTES);
  }
  // Each slot starts out blank with long offset -1, which is what a value without a label entry
  // keeps.
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = slot_of(n, i);
    std::fill_n(area.begin() + static_cast<std::ptrdiff_t>(at), LABEL_TEXT_SIZE, ' ');
    set_i16(area, at + LABEL_TEXT_SIZE, -1);
  }
  int32_t offset = 0;
  int32_t long_entry = -1;
  if (read_label_offset(handle, variable, variables, offset) != 0) return -1;
  if (read_long_label_entry(handle, variable, variables, long_entry) != 0) return -1;
  // The offset comes from the file, so the whole block of k entries is checked before one is read.
  if (!in_value_label_area(offset, int64_t{k} * VALUE_LABEL_ENTRY_SIZE)) {
    report_read_error();
    return -1;
  }
  for (int16_t e = 0; e < k; ++e) {
    std::array<uint8_t, VALUE_LABEL_ENTRY_SIZE> entry{};
    if (read_unit_at(handle, l.value_label_start + offset + e * VALUE_LABEL_ENTRY_SIZE, entry) != 0)
      return -1;
    const int32_t i = find_value_index(area, n, get_f32(entry.data(), ENTRY_CODE));
    // A label for a code that occurs in none of the listed values is dropped. If a code has
    // several entries, the last one stays.
    if (i == 0) continue;
    const size_t at = slot_of(n, i);
    std::copy_n(entry.begin() + ENTRY_LABEL, LABEL_TEXT_SIZE, area.begin() + static_cast<std::ptrdiff_t>(at));
    set_i16(area, at + LABEL_TEXT_SIZE, get_i16(entry.data(), ENTRY_LONG_OFFSET));
  }
  ValueReview.labelled = 1;
  ValueReview.long_table_entry = long_entry;
  return n;
}

void draw_value_row(std::span<const uint8_t> area, int32_t i, int row, int left, bool current) {
  const ValueReviewRecord& r = ValueReview;
  if (current)
    set_attr_window_inverse();
  else
    set_attr_window();
  // The row is blanked before the range test, so rows beyond the last value come out empty.
  write_text_at(row, left + 1, LIST_INNER, "");
  if (i < 1 || i > r.count) return;
  set_text_pos(row, left + 2);
  int16_t length = 0, column = 1;
  emit_double_fmt(widen_single_value(value_at(area, i)), 9, 3, length, column, FMT_SCREEN);
  if (r.labelled) {
    write_text_at(row, left + 11, 3, "");
    write_text_at(row, left + 14, LABEL_TEXT_SIZE, slot_label(area, r.count, i));
  }
}

// The chosen value into the print line; the result key.
uint8_t hand_over_value(std::span<const uint8_t> area, int32_t i) {
  const ValueReviewRecord& r = ValueReview;
  const DataFileLayoutRecord& l = DataFileLayout;
  LineBuffer.put(LINE_LABEL, r.labelled ? slot_label(area, r.count, i) : std::string_view("        "));
  const int16_t long_offset = r.labelled ? get_i16(area, slot_of(r.count, i) + LABEL_TEXT_SIZE) : -1;
  // 0 means no long label and stays so unless a record is loaded below.
  LineBuffer.col(LINE_LONG_LENGTH) = 0;
  // A long label at offset 0 of the long-label area (the first variable that
  // has long labels) is a long label like any other.
  if (l.has_long_labels) {
    // Both offsets come from the file: the record must begin inside the area.
    const auto n = static_cast<int32_t>(long_label_record_length(r.long_table_entry, long_offset));
    // The value and length byte take 5 bytes, so a record is used only if at least one byte of
    // text follows them.
    if (n > LINE_LONG_TEXT - LINE_VALUE) {
      const int32_t at = r.long_table_entry + long_offset;
      std::span<uint8_t> record = LineBuffer.columns(LINE_VALUE, LONG_LABEL_RECORD_SIZE);
      // Blanks go in first because the record may be cut short by the end of the area, leaving the
      // last columns unread.
      std::fill(record.begin(), record.end(), ' ');
      if (read_unit_at(data_handle(), l.long_label_start + at, record.first(static_cast<size_t>(n))) != 0)
        return REVIEW_ESCAPED;
      // Text behind the stated length is blanked: with length 12 the blanks begin in column 26.
      const int16_t length = clamp_long_length(LineBuffer.col(LINE_LONG_LENGTH));
      LineBuffer.col(LINE_LONG_LENGTH) = static_cast<uint8_t>(length);
      std::span<uint8_t> text = LineBuffer.columns(LINE_LONG_TEXT + length, MAX_LONG_TEXT_LENGTH - length);
      std::fill(text.begin(), text.end(), ' ');
    }
  }
  // Must follow the long-label read, which has put the record's first four bytes into these same
  // columns.
  set_f32(LineBuffer.columns(LINE_VALUE, REVIEW_VALUE_BYTES).data(), 0, value_at(area, i));
  // The key is a sum of bits: 1 for a plain value, 3 with a label, 7 with a long label as well.
  uint8_t key = REVIEW_CHOSEN;
  if (LineBuffer.text(LINE_LABEL, LABEL_TEXT_SIZE) != "        ") key |= REVIEW_HAS_LABEL;
  if (LineBuffer.col(LINE_LONG_LENGTH) != 0) key |= REVIEW_HAS_LONG_LABEL;
  return key;
}

}  // namespace

// A plain < is false both ways when a NaN is involved, which would upset the sort and the binary
// search. With just one NaN, the number is the lesser; two NaNs compare by their bits.
bool review_value_less(float a, float b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (!na && !nb) return a < b;
  if (na != nb) return nb;
  return std::bit_cast<uint32_t>(a) < std::bit_cast<uint32_t>(b);
}

// The bit test is what lets equal NaNs match, as == never does. The == test in turn makes 0 and -0
// one value.
bool review_values_equal(float a, float b) {
  return a == b || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Sorts in place, so the caller's buffer needs no spare room. The gap is halved down to 1: for 10
// values it runs 5, 2, 1. The last pass is a plain insertion sort and guarantees the order.
void shell_sort_values(std::span<uint8_t> area, int32_t n) {
  for (int32_t gap = n / 2; gap >= 1; gap /= 2) {
    for (int32_t i = gap + 1; i <= n; ++i) {
      const float v = value_at(area, i);
      int32_t j = i;
      while (j > gap && review_value_less(v, value_at(area, j - gap))) {
        set_value_at(area, j, value_at(area, j - gap));
        j -= gap;
      }
      set_value_at(area, j, v);
    }
  }
}

// Needs sorted values, as each is compared only with the last one kept. 1 1 2 2 3 becomes 1 2 3
// with result 3; what lies behind the new count is left over.
int32_t remove_duplicate_values(std::span<uint8_t> area, int32_t n) {
  if (n < 1) return 0;
  int32_t kept = 1;
  for (int32_t i = 2; i <= n; ++i) {
    const float v = value_at(area, i);
    if (review_values_equal(v, value_at(area, kept))) continue;
    set_value_at(area, ++kept, v);
  }
  return kept;
}

// Binary search with high just past the last candidate; it ends when the middle repeats. Looking
// for 25 in 10 20 30 probes 20, 30 and 20 again, then gives 0. The area must be in the order of
// review_value_less.
int32_t find_value_index(std::span<const uint8_t> area, int32_t n, float code) {
  int32_t low = 1, high = n + 1, previous = 0;
  for (int probes = 1;; ++probes) {
    const int32_t middle = (low + high) / 2;
    if (middle == previous || middle < 1 || middle > n) return 0;
    if (probes > MAX_PROBES) fatal_system_error(PROBE_FAULT);
    previous = middle;
    const float v = value_at(area, middle);
    if (review_values_equal(code, v)) return middle;
    if (review_value_less(code, v))
      high = middle;
    else
      low = middle;
  }
}

void report_review_memory_short(std::string_view name) {
  std::string text(REVIEW_MEMORY_TEXT);
  // The name is cut or padded to its full width, so the message has the same length for every
  // variable.
  text += name.substr(0, std::min<size_t>(name.size(), VARIABLE_NAME_SIZE));
  text.resize(REVIEW_MEMORY_TEXT.size() + VARIABLE_NAME_SIZE, ' ');
  show_message_text(static_cast<int>(text.size()), text);
}

uint8_t show_value_pick_list(uint8_t selectable, uint8_t keep, int16_t variable, std::string_view name,
                             std::span<uint8_t> area, int top_row, int left_col, int max_height) {
  ValueReviewRecord& r = ValueReview;
  // Four rows go to the frame and spacing. 30 values with a maximum height of 20 show 16 at a
  // time; 3 values need a height of only 7.
  const int height = std::max(5, static_cast<int>(std::min<int32_t>(max_height, r.count + 4)));
  const int visible = height - 4;
  if (!keep || r.current < 1 || r.current > r.count) {
    r.current = 1;
    r.scrolled = 0;
  }
  // The same value stays current; the list scrolls as far as that needs.
  r.scrolled = std::clamp(r.scrolled, std::max(0, r.current - visible), r.current - 1);

  open_window(top_row, left_col, REVIEW_LIST_WIDTH, height, FRAME_SINGLE);
  set_attr_window();
  set_text_pos(top_row, left_col + 1);
  put_text(2, " V");
  int16_t length = 0, column = 1;
  emit_long_field(variable, 3, length, column, FMT_SCREEN);
  put_text(2, ": ");
  put_text(VARIABLE_NAME_SIZE, name);
  put_text(8, " values ");
  const int bottom = top_row + height - 1;
  if (selectable) write_text_at(bottom, left_col + 4, 13, " <cr>-select ");
  write_text_at(bottom, left_col + 17, 7, " <esc> ");

  auto draw_rows = [&] {
    for (int k = 1; k <= visible; ++k) {
      const int32_t i = r.scrolled + k;
      draw_value_row(area, i, top_row + 1 + k, left_col, i == r.current);
    }
  };
  draw_rows();
  uint8_t result = REVIEW_ESCAPED;
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    // Leaves with the result still at REVIEW_ESCAPED.
    if (kind == 2) break;
    if (kind == 0 && code == 13) {
      result = hand_over_value(area, r.current);
      break;
    }
    if (kind != 1) continue;
    // The menu cursor works with rows inside the window, the record with value numbers. With 4
    // values scrolled off, row 16 is value 20, and the sum below turns it back.
    int row = r.current - r.scrolled, col = 1;
    int row_offset = r.scrolled, col_offset = 0;
    if (move_menu_cursor(code, row, col, row_offset, col_offset, visible, 1, r.count, 1, 0) != 0)
      continue;
    r.scrolled = row_offset;
    r.current = row_offset + row;
    draw_rows();
  }
  pop_screen_window();
  return result;
}

void review_variable_values(uint8_t selectable, uint8_t keep, int16_t variable, std::string_view name,
                            uint32_t buffer, int32_t area_size, int top_row, int left_col, int max_height,
                            uint8_t& result_key) {
  ReviewFrame frame;
  // Set ahead of the checks, so that each early return reports no values.
  result_key = REVIEW_NO_VALUES;
  ValueReviewRecord& r = ValueReview;
  const int32_t s = DataFileLayout.value_size;
  const std::span<uint8_t> area = set_arg_to_linear(buffer, static_cast<uint32_t>(std::max(area_size, 0)));
  // Values are read as 4 or 8 bytes; any other size is no file of this system.
  if (area.size() < static_cast<size_t>(REVIEW_VALUE_BYTES) || variable < 1 ||
      variable > Session.variable_count || (s != 4 && s != 8))
    return;
  // The values of the previous review are still in the buffer.
  const bool kept =
      keep && r.count > 0 && r.variable == variable && r.buffer == buffer && r.area_size == area_size;
  // The record is cleared before reading and again after a failure. A half-filled buffer can then
  // never pass for a kept review, because its count is 0.
  if (!kept) {
    r = ValueReviewRecord{};
    r.variable = variable;
    r.buffer = buffer;
    r.area_size = area_size;
    // The case vector lies directly behind the value area, so the caller's buffer must extend past
    // area_size.
    const std::span<uint8_t> vector = set_arg_to_linear(
        buffer + static_cast<uint32_t>(area_size), static_cast<uint32_t>(8 + Session.variable_count * s));
    const int32_t n = read_review_values(variable, name, area, vector);
    if (n <= 0) {
      r = ValueReviewRecord{};
      return;
    }
    r.count = n;
    if (DataFileLayout.has_value_labels) {
      const int32_t labelled = read_review_labels(variable, name, area, n);
      if (labelled < 0) {
        r = ValueReviewRecord{};
        return;
      }
      // May be lower than n when the slots took room from the values.
      r.count = labelled;
    }
  }
  r.memory_shown = 0;
  // Passes kept, not keep: the old list position only makes sense for the same values.
  result_key = show_value_pick_list(selectable, kept, variable, name, area, top_row, left_col, max_height);
}

}  // namespace qex
