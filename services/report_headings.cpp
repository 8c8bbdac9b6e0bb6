/*
 * Builds each row in one shared print line: frame characters, fixed-column texts and numbers go in
 * first, then print_line sends it out. Fields of varying length pass their position on through
 * FieldFormat.column, and page breaks are decided from PrintLayout.lines_on_page before a row or
 * block is started. The variable list has three layouts: a compact grid, a box with one row per
 * variable, and the same box with label rows below each variable. The two box layouts first load
 * the long names into memory, and the labelled one also opens the label tables, so most read
 * errors show up before the box is begun.
 */
#include "services/report_headings.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/selection_condition.h"
#include "services/value_labels.h"

namespace qex {

namespace {

constexpr std::string_view SELECTION_HEAD = "CASE SELECTION CONDITION: ";
// The name columns follow from the lengths of their heads: SELECTION_HEAD has 26 characters, so
// the name starts at 27. WEIGHT_HEAD has 17, which leaves one blank before column 19. Changing a
// head text means changing its column too.
constexpr int SELECTION_NAME_COLUMN = 27;
constexpr std::string_view WEIGHT_HEAD = "Cases weighted by";
constexpr int WEIGHT_NAME_COLUMN = 19;
constexpr std::string_view MATRIX_HEAD = "main input data file is matrix file:";
constexpr int MATRIX_NAME_COLUMN = 40;
constexpr std::string_view DATA_HEAD = "data file: ";
constexpr int DATA_NAME_COLUMN = 12;
// The widest count line: "[ ", 7 digits, " cases with ", 3 digits, " variables ]".
constexpr int COUNT_LINE_WIDTH = 36;
constexpr int COUNT_LINE_GAP = 3;
constexpr std::string_view SD_FORMULA = "SD = SQRT (SUM (d**2)/";
constexpr int SD_DIVISOR_COLUMN = 23;
constexpr int TEXT_SHOWN = 79;
constexpr int BOX_WIDTH = 79;

// The one-variable-a-line rows.
constexpr int VAR_WORD_COLUMN = 3;
constexpr int VAR_NUMBER_COLUMN = 7;
constexpr int VAR_NAME_COLUMN = 10;
constexpr int LABELLED_VAR_WORD_COLUMN = 2;
constexpr int LABELLED_NUMBER_COLUMN = 8;
constexpr int LABELLED_NAME_COLUMN = 11;
constexpr int LONG_NAME_COLUMN = 23;
constexpr int MD_COLUMN = 65;
constexpr int MD_VALUE_COLUMN = 69;
constexpr int LABEL_CODE_COLUMN = 17;
constexpr int LABEL_COLUMN = 27;
constexpr int LONG_LABEL_COLUMN = 38;

// Missing-data codes: no decimals unless the value lies below 1.
constexpr uint8_t MD_FLAGS = FMT_LINE | FMT_FILL_DECIMALS;

uint8_t frame_char(int n) {
  return PrintFrameChars.bytes[static_cast<size_t>(n)];
}

void put_frame_char(int column, int n) {
  fill_print_columns(column, 1, frame_char(n));
}

void put_text(int column, std::string_view text) {
  put_print_text(column, static_cast<int>(text.size()), text);
}

int page_width() {
  return PrintLayout.page_width;
}

// Whether n more rows and the rule that closes the box still fit on the page
// (its last line is the one before the page length).
bool rows_fit(int n) {
  // The extra 1 is the closing rule. With a page length of 60 and 57 lines used, two rows still
  // fit (57 + 2 + 1 = 60) but three do not.
  return PrintLayout.lines_on_page + n + 1 <= PrintLayout.page_length;
}

// Whether n rows fit a page of their own, below its heading and the box top.
bool rows_fit_a_page(int n) {
  return LINES_AFTER_HEADING + 1 + n + 1 <= PrintLayout.page_length;
}

int value_size() {
  return DataFileLayout.value_size == 8 ? 8 : 4;
}

// Variable numbers count from 1, so variable 2 starts one name size into the table. A number
// outside the table gives eight blanks, which keeps the columns after the name in place.
std::string_view name_of(std::span<const uint8_t> names, int v) {
  const size_t at = static_cast<size_t>(v - 1) * VARIABLE_NAME_SIZE;
  if (v < 1 || at + VARIABLE_NAME_SIZE > names.size()) return "        ";
  return {reinterpret_cast<const char*>(names.data()) + at, VARIABLE_NAME_SIZE};
}

// The missing-data code of variable v into the print line at the running column.
void emit_missing_code(std::span<const uint8_t> missing, int v, int width) {
  const int s = value_size();
  const size_t at = static_cast<size_t>(v - 1) * static_cast<size_t>(s);
  if (v < 1 || at + static_cast<size_t>(s) > missing.size()) {
    // Without a code in the table the field is skipped, not printed, so that text appended
    // afterwards, such as the closing bracket in the grid, still lands in its column.
    FieldFormat.column = static_cast<int16_t>(FieldFormat.column + width);
    return;
  }
  emit_data_value_fmt(missing.data() + at, s == 8 ? 1 : 0, width, 0, FieldFormat.length_out,
                      FieldFormat.column, MD_FLAGS);
}

void emit_number_at(int column, int value) {
  FieldFormat.column = static_cast<int16_t>(column);
  emit_int_fmt(static_cast<int16_t>(value), 3, FieldFormat.length_out, FieldFormat.column, FMT_LINE);
}

void print_text_line(std::string_view text, int n) {
  put_print_text(1, n, text);
  print_line();
}

// The long names of the data file in use, read once into memory with the
// place of each variable's name.
struct LongNameIndex {
  // The views returned by of() point into this buffer, so they hold only as long as the index
  // lives and area is not reassigned.
  std::vector<uint8_t> area;
  std::vector<std::pair<int, int>> names;  // per variable: offset and length, length 0 none

  std::string_view of(int v) const {
    if (v < 1 || static_cast<size_t>(v) > names.size()) return {};
    const auto [at, n] = names[static_cast<size_t>(v - 1)];
    return {reinterpret_cast<const char*>(area.data()) + at, static_cast<size_t>(n)};
  }
};

// false after a read error (reported).
bool load_long_names(LongNameIndex& index) {
  // Every variable starts with length 0, so a file without long names succeeds here and of() then
  // returns empty texts.
  index.names.assign(static_cast<size_t>(std::max<int16_t>(Session.variable_count, 0)), {0, 0});
  const int size = DataFileLayout.long_name_size;
  if (!DataFileLayout.has_long_names || size <= 0) return true;
  index.area.assign(static_cast<size_t>(size), 0);
  // The DOS error code is cleared before the read, and again after a failure before reporting it.
  // A missing file handle and a short read are both treated as a read error.
  DosError.code = 0;
  const int16_t handle = FileUnits.handle(Session.data_unit);
  if (handle <= 0 || read_file_bytes(handle, DataFileLayout.long_name_start, index.area) != size) {
    DosError.code = 0;
    report_read_error();
    return false;
  }
  // Records: the variable (16 bits), a length byte, the characters.
  for (int at = 0; at + 3 <= size;) {
    const int v = get_i16(index.area, static_cast<size_t>(at));
    // The length is capped by the longest name allowed and by the bytes left in the area, so a
    // name never reaches past the buffer.
    const int n =
        std::min<int>({index.area[static_cast<size_t>(at + 2)], MAX_LONG_NAME_LENGTH, size - at - 3});
    // Numbers outside the variable range are passed over. When a variable occurs twice, the first
    // record with a non-empty name wins.
    if (v >= 1 && static_cast<size_t>(v) <= index.names.size() &&
        index.names[static_cast<size_t>(v - 1)].second == 0)
      index.names[static_cast<size_t>(v - 1)] = {at + 3, n};
    // The step uses the stored length byte, not the capped n; otherwise the walk would lose the
    // record boundaries after a shortened name. A record at 0 with length 20 has its name at 3 to
    // 22, and the next record starts at 23.
    at += index.area[static_cast<size_t>(at + 2)] + 3;
  }
  return true;
}

void print_compact_grid(int count, std::span<const int16_t> numbers, std::span<const uint8_t> names,
                        std::span<const uint8_t> missing) {
  // Neighbouring entries share a border, so a line takes 26 columns per entry plus one. A page
  // width of 79 gives 81 / 26 = 3 entries; a shorter list narrows the grid to its own count, and
  // the lower bound of 1 keeps the divisions below valid.
  const int per_line = std::max(1, std::min(count, (page_width() + 2) / VAR_GRID_ENTRY_WIDTH));
  PrintLayout.right_border_column = static_cast<int16_t>(VAR_GRID_ENTRY_WIDTH * per_line + 1);
  // Rounds up without an extra line for a full last row: 7 variables at 3 per line give 6 / 3 + 1
  // = 3 lines, and 6 give 5 / 3 + 1 = 2.
  const int lines = (count - 1) / per_line + 1;
  print_var_grid_rule(VAR_GRID_TOP, VAR_GRID_ENTRY_WIDTH, per_line);
  int next = 0;
  for (int line = 1; line <= lines; ++line) {
    clear_print_line();
    put_frame_char(1, PRINT_FRAME_VERTICAL);
    for (int e = 0; e < per_line; ++e) {
      // The first entry starts at column 3: three columns for the number, a blank, the name, and
      // the code in brackets end at column 25, before the border at 27. On the last line unused
      // entries stay blank but still get their border.
      const int start = VAR_GRID_ENTRY_WIDTH * e + 3;
      if (next < count) {
        const int v = numbers[static_cast<size_t>(next++)];
        emit_number_at(start, v);
        append_print_text(" ", 1);
        append_print_text(name_of(names, v), VARIABLE_NAME_SIZE);
        append_print_text(" (", 2);
        emit_missing_code(missing, v, 8);
        append_print_text(")", 1);
      }
      put_frame_char(VAR_GRID_ENTRY_WIDTH * (e + 1) + 1, PRINT_FRAME_VERTICAL);
    }
    print_line();
    // Breaks while there is still room for the bottom rule, and only if more lines follow, so that
    // no empty grid is opened on a new page.
    if (line < lines && PrintLayout.lines_on_page >= PrintLayout.page_length - 2) {
      print_var_grid_rule(VAR_GRID_BOTTOM, VAR_GRID_ENTRY_WIDTH, per_line);
      output_page_break();
      print_var_grid_rule(VAR_GRID_TOP, VAR_GRID_ENTRY_WIDTH, per_line);
    }
  }
  print_var_grid_rule(VAR_GRID_BOTTOM, VAR_GRID_ENTRY_WIDTH, per_line);
}

// The row of one variable: its number, name, long name and missing-data code
// inside the box.
void print_variable_row(bool labelled, int v, std::span<const uint8_t> names,
                        std::span<const uint8_t> missing, const LongNameIndex& long_names) {
  clear_print_line();
  put_frame_char(1, PRINT_FRAME_VERTICAL);
  if (labelled) {
    put_text(LABELLED_VAR_WORD_COLUMN, " var. ");
    emit_number_at(LABELLED_NUMBER_COLUMN, v);
    put_text(LABELLED_NAME_COLUMN, ": ");
    put_text(LABELLED_NAME_COLUMN + 2, name_of(names, v));
  } else {
    put_text(VAR_WORD_COLUMN, "var.");
    emit_number_at(VAR_NUMBER_COLUMN, v);
    put_text(VAR_NAME_COLUMN, ": ");
    put_text(VAR_NAME_COLUMN + 2, name_of(names, v));
  }
  put_text(LONG_NAME_COLUMN, long_names.of(v));
  put_text(MD_COLUMN, "MD: ");
  FieldFormat.column = MD_VALUE_COLUMN;
  emit_missing_code(missing, v, 9);
  put_frame_char(BOX_WIDTH, PRINT_FRAME_VERTICAL);
  print_line();
}

void break_box() {
  print_var_box_rule(VAR_BOX_BOTTOM);
  output_page_break();
  print_var_box_rule(VAR_BOX_TOP);
}

void print_long_name_list(int count, std::span<const int16_t> numbers, std::span<const uint8_t> names,
                          std::span<const uint8_t> missing) {
  LongNameIndex long_names;
  // The names are loaded before the top rule is printed, so a read error leaves no half-drawn box.
  if (!load_long_names(long_names)) return;
  if (!rows_fit(2)) output_page_break();
  print_var_box_rule(VAR_BOX_TOP);
  for (int i = 0; i < count; ++i) {
    // The first row needs no test, because its place was checked together with the top rule.
    if (i > 0 && !rows_fit(1)) break_box();
    print_variable_row(false, numbers[static_cast<size_t>(i)], names, missing, long_names);
  }
  print_var_box_rule(VAR_BOX_BOTTOM);
}

// The label tables of the data file in use and a far buffer for the label
// blocks, given back when the list is done.
struct LabelTables {
  std::vector<int16_t> counts;
  std::vector<int32_t> offsets;
  std::vector<uint8_t> long_offsets;
  uint32_t buffer = 0;
  // The far memory is released on every way out of the list, early returns included. Pass this
  // struct by reference: a copy would run the release a second time.
  ~LabelTables() {
    if (buffer != 0) free_far_blocks(true);
  }
};

bool open_label_tables(LabelTables& t, int16_t handle) {
  const auto v = static_cast<size_t>(std::max<int16_t>(Session.variable_count, 0));
  t.counts.assign(v, 0);
  t.offsets.assign(v, 0);
  // The buffer holds at least one label entry, even when the file states a size of 0, and at most
  // 65520 bytes.
  const int32_t size = std::clamp<int32_t>(DataFileLayout.value_label_size, VALUE_LABEL_ENTRY_SIZE, 0xFFF0);
  uint32_t buffer = 0;
  if (alloc_far_block(size, buffer) != 0) return false;
  // Ownership passes to t right after the allocation, so the destructor also frees the buffer when
  // one of the later steps fails.
  t.buffer = buffer;
  if (open_labels(handle, static_cast<int16_t>(v), t.counts, t.offsets, buffer, size) != 0) return false;
  if (DataFileLayout.has_long_labels) {
    t.long_offsets.assign(4 * v + 4, 0);
    // The long label offsets come after 6 bytes per variable, the size of one 16-bit count and one
    // 32-bit offset. With 10 variables, 44 bytes are read from 60 bytes past the start of the
    // tables.
    const int32_t at = DataFileLayout.label_tables_offset + static_cast<int32_t>(6 * v);
    DosError.code = 0;
    if (read_file_bytes(handle, at, t.long_offsets) != static_cast<int32_t>(t.long_offsets.size())) {
      DosError.code = 0;
      report_read_error();
      return false;
    }
  }
  return true;
}

// Prints label i, counted from 1, of the label block that find_label_block made current, so no
// other block may be looked up between that call and the last label row. variable is the number
// that call left in its argument, and it selects the long label offset.
void print_label_row(const LabelTables& t, int16_t handle, int16_t variable, int i) {
  float code = 0.0f;
  FixedText<8> label;
  int16_t label_length = 0, long_offset = -1;
  get_label_entry(i, code, label, label_length, long_offset);
  clear_print_line();
  put_frame_char(1, PRINT_FRAME_VERTICAL);
  FieldFormat.column = LABEL_CODE_COLUMN;
  emit_double_fmt(widen_single_value(code), 8, 7, FieldFormat.length_out, FieldFormat.column, FMT_LINE);
  put_text(LABEL_COLUMN, label.view());
  const size_t entry = static_cast<size_t>(variable - 1) * 4;
  if (!t.long_offsets.empty() && entry + 4 <= t.long_offsets.size()) {
    FixedText<40> text;
    int16_t length = 0;
    // The long label is optional: on any result other than 0 its column stays blank and the row is
    // printed with the short label alone.
    if (find_long_label(handle, get_i32(t.long_offsets, entry), long_offset, length, text) == 0)
      put_text(LONG_LABEL_COLUMN, text.view());
  }
  put_frame_char(BOX_WIDTH, PRINT_FRAME_VERTICAL);
  print_line();
}

}  // namespace

void print_var_box_rule(int kind) {
  const bool top = kind == VAR_BOX_TOP;
  clear_print_line();
  fill_print_columns(1, BOX_WIDTH, frame_char(PRINT_FRAME_HORIZONTAL));
  put_frame_char(1, top ? PRINT_FRAME_TOP_LEFT : PRINT_FRAME_BOTTOM_LEFT);
  put_frame_char(BOX_WIDTH, top ? PRINT_FRAME_TOP_RIGHT : PRINT_FRAME_BOTTOM_RIGHT);
  print_line();
}

void print_var_grid_rule(int kind, int entry_width, int entries) {
  const bool top = kind == VAR_GRID_TOP;
  // Three entries of 26 columns give a rule of 79, with tees at columns 27 and 53 and corners at 1
  // and 79. The tees line up with the borders print_compact_grid draws.
  const int n = entries * entry_width + 1;
  clear_print_line();
  fill_print_columns(1, n, frame_char(PRINT_FRAME_HORIZONTAL));
  put_frame_char(1, top ? PRINT_FRAME_TOP_LEFT : PRINT_FRAME_BOTTOM_LEFT);
  for (int e = 1; e < entries; ++e)
    put_frame_char(e * entry_width + 1, top ? PRINT_FRAME_TOP_TEE : PRINT_FRAME_BOTTOM_TEE);
  put_frame_char(n, top ? PRINT_FRAME_TOP_RIGHT : PRINT_FRAME_BOTTOM_RIGHT);
  print_line();
}

void print_data_file_info() {
  output_page_break();
  skip_print_lines(1);
  clear_print_line();
  put_text(1, DATA_HEAD);
  int16_t column = DATA_NAME_COLUMN;
  put_trimmed_text(column, 40, Session.input_file_name.view());
  FieldFormat.column = static_cast<int16_t>(column + COUNT_LINE_GAP);
  // Moves the counts to a line of their own when the widest form would not fit. On a page of 79
  // columns, counts starting at 33 end within 69 and stay beside the name; starting at 48 they
  // would need 84 and go below it.
  if (FieldFormat.column + COUNT_LINE_WIDTH > page_width()) {
    print_line();
    FieldFormat.column = DATA_NAME_COLUMN;
  }
  print_count_line(Session.case_count, Session.variable_count);
  print_text_line(Session.data_file_header.view(), TEXT_SHOWN);
  skip_print_lines(1);
}

void print_input_files(int16_t input_kind, int32_t matrix_cases, int16_t matrix_variables) {
  // Only state 3 prints the data file block; any other state starts the page with the job header.
  // The matrix block below is added in either case.
  if (Session.input_file_state == 3) {
    print_data_file_info();
  } else {
    PrintLayout.right_border_column = BOX_WIDTH;
    output_page_break();
    print_text_line(Session.job_header_line().view(), TEXT_SHOWN);
  }
  skip_print_lines(1);
  if (input_kind != INPUT_KIND_MATRIX) return;
  clear_print_line();
  put_text(1, MATRIX_HEAD);
  put_print_text(MATRIX_NAME_COLUMN, 40, Session.matrix_file_name.view());
  print_line();
  // The counts stand under the name.
  FieldFormat.column = MATRIX_NAME_COLUMN;
  print_count_line(matrix_cases, matrix_variables);
  print_text_line(Session.matrix_file_header.view(), TEXT_SHOWN);
  skip_print_lines(1);
}

void print_selection_and_weight() {
  if (Session.selection_active) {
    clear_print_line();
    put_text(1, SELECTION_HEAD);
    // A condition typed in the editor and not stored has no file to name.
    if (SelectionCondition.unsaved == 0)
      put_print_text(SELECTION_NAME_COLUMN, 40, Session.condition_file_name.view());
    print_line();
    print_text_line(SelectionCondition.include ? " Include if:" : " Exclude if:", 12);
    const std::string_view text = SelectionCondition.text.view();
    // The condition is always printed as two rows, the second continuing where the first one ends.
    for (int part = 0; part < 2; ++part) {
      put_print_text(3, CONDITION_LINE_LENGTH, text.substr(static_cast<size_t>(part * CONDITION_LINE_LENGTH)));
      print_line();
    }
  }
  if (WeightSpec.on) {
    clear_print_line();
    put_text(1, WEIGHT_HEAD);
    put_weight_status(WEIGHT_NAME_COLUMN, 0, 1);
    print_line();
  }
}

void print_selection_weight_sd() {
  print_selection_and_weight();
  clear_print_line();
  put_text(1, SD_FORMULA);
  // Both endings also close the bracket opened after SQRT, giving "/(n-1))" or "/n)".
  put_text(SD_DIVISOR_COLUMN, Session.sd_divisor == SD_DIVISOR_N_MINUS_1 ? "(n-1))" : "n)");
  print_line();
}

void print_variable_list(int16_t count, std::span<const int16_t> numbers, std::span<const uint8_t> names,
                         std::span<const uint8_t> missing) {
  const int n = std::min<int>(count, static_cast<int>(numbers.size()));
  // An empty list has no grid to lay out.
  if (n <= 0) return;
  const bool long_names = DataFileLayout.has_long_names != 0;
  const bool labels = DataFileLayout.has_value_labels != 0 || DataFileLayout.has_long_labels != 0;
  // Style 4 shows labels if the file has any. Styles from 3 up otherwise use the one-row box when
  // the file has long names or labels, and everything else falls back to the grid. A style 4 file
  // with long names but no labels therefore gets the box without label rows.
  const int style = Session.report_style;
  if (style == 4 && labels)
    print_variable_labels(static_cast<int16_t>(n), numbers, names, missing);
  else if (style >= 3 && (long_names || labels))
    print_long_name_list(n, numbers, names, missing);
  else
    print_compact_grid(n, numbers, names, missing);
  skip_print_lines(1);
}

int print_variable_labels(int16_t count, std::span<const int16_t> numbers, std::span<const uint8_t> names,
                          std::span<const uint8_t> missing) {
  const int n = std::min<int>(count, static_cast<int>(numbers.size()));
  if (n <= 0) return 0;
  const int16_t handle = FileUnits.handle(Session.data_unit);
  LongNameIndex long_names;
  LabelTables tables;
  if (!load_long_names(long_names) || !open_label_tables(tables, handle)) return 1;

  // How many rows a variable takes: its own and one per label; -1 when its
  // labels cannot be read.
  auto rows_of = [&](int v, int16_t& labelled) {
    labelled = static_cast<int16_t>(v);
    const int found = find_label_block(labelled, tables.counts, tables.offsets);
    if (found == 2) return -1;
    return 1 + (found == 0 ? LabelAccess.current_count : 0);
  };

  int16_t labelled = 0;
  // The first variable is measured ahead of the loop because the page break has to be decided
  // before the top rule. The loop reuses this result for i = 0.
  int rows = rows_of(numbers[0], labelled);
  if (rows < 0) return 1;
  // The added row is the top rule. With a page length of 60 and 50 lines used, 12 rows need 50 +
  // 13 + 1 = 64 lines, so a new page is started if they fit one. A block too long for any page
  // starts here and is split between its label rows.
  if (!rows_fit(2) || (!rows_fit(rows + 1) && rows_fit_a_page(rows))) output_page_break();
  print_var_box_rule(VAR_BOX_TOP);
  for (int i = 0; i < n; ++i) {
    const int v = numbers[static_cast<size_t>(i)];
    if (i > 0) {
      rows = rows_of(v, labelled);
      if (rows < 0) {
        // The box is already open at this point, so it is closed before the list is abandoned.
        print_var_box_rule(VAR_BOX_BOTTOM);
        return 1;
      }
      // A variable's rows stay together when they fit a page at all.
      if (!rows_fit(rows) && (rows_fit_a_page(rows) || !rows_fit(1))) break_box();
    }
    print_variable_row(true, v, names, missing, long_names);
    for (int j = 1; j < rows; ++j) {
      if (!rows_fit(1)) break_box();
      print_label_row(tables, handle, labelled, j);
    }
  }
  print_var_box_rule(VAR_BOX_BOTTOM);
  return 0;
}

}  // namespace qex
