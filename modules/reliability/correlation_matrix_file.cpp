/*
 * Saves a correlation matrix with its means and standard deviations to a matrix file, and reads a
 * chosen part of such a file back. In the file, the lower triangle runs row by row with the
 * standard deviations in the diagonal, where the program's packed matrix has its own diagonal
 * cells; writing and reading convert between the two. Saving goes from the dialog through
 * write_correlation_matrix, which alters the shared value size for the duration of the write.
 * Reading expects the unit open and standing at the triangle, with the means record already read
 * by the caller.
 */
#include "modules/reliability/correlation_matrix_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "modules/reliability/reliability_panel.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_units.h"
#include "services/input_files.h"
#include "services/matrix_file.h"
#include "services/number_format.h"

namespace qex {

namespace {

constexpr int DIALOG_ROW = 17;
constexpr int MESSAGE_DO_NOT_OVERWRITE = 15;
constexpr std::string_view DESCRIPTION = "CORRELATIONS";
constexpr std::string_view PROMPT = "correlation MATRIX ";
constexpr std::string_view NOT_SAVED = "writing errors, matrix, IS NOT SAVED in ";
constexpr std::string_view SAVED = "matrix is SAVED as ";

// Turns a number counted from 1 into an array index, so i must be at least 1.
size_t at(int32_t i) {
  return static_cast<size_t>(i - 1);
}

// The header and the body; true when every byte was written (the file still
// open under its temporary name).
bool write_matrix_body(int unit, const FixedText<40>& name, const FixedText<80>& header,
                       const CorrelationMatrixContent& c) {
  const int32_t n = static_cast<int32_t>(c.variables.size());
  const size_t count = static_cast<size_t>(n);
  // All sizes are checked before the file is created, so wrong content is refused without writing
  // a byte. The number of cases must also fit in the 32 bits that the header call takes.
  if (n < 1 || n > MAX_FILE_VARIABLES || c.names.size() < VARIABLE_NAME_SIZE * count ||
      c.means.size() < count || c.deviations.size() < count ||
      c.matrix.size() < static_cast<size_t>(matrix_value_count(n)) || c.cases < 0 ||
      c.cases > std::numeric_limits<int32_t>::max())
    return false;

  if (create_matrix_file(unit, name.view(), MATRIX_CORRELATION, static_cast<int32_t>(c.cases),
                         std::span(reinterpret_cast<const uint8_t*>(header.chars.data()), header.chars.size()),
                         c.names.first(VARIABLE_NAME_SIZE * count), c.variables, c.means.first(count)) != 0)
    return false;

  // Row by row: the correlations left of the diagonal, then the standard
  // deviation in the diagonal position.
  int32_t k = 0;
  std::array<uint8_t, 8> value{};
  auto put = [&](double x) {
    set_f64(value.data(), 0, x);
    // The length is passed through shared state, so it is set again before each write.
    FileUnits.byte_count = 8;
    return write_unit_checked(unit, value) == 0;
  };
  for (int32_t i = 1; i <= n; ++i) {
    // Starting at 2 gives i - 1 correlations, none for the first row.
    for (int32_t j = 2; j <= i; ++j)
      if (!put(c.matrix[static_cast<size_t>(k++)])) return false;
    // Steps over the diagonal cell of the packed matrix, whose place in the file takes the
    // deviation. In row 3 the indexes 3 and 4 are written and 5 is skipped, so k stands at the
    // start of the next row.
    ++k;
    if (!put(c.deviations[at(i)])) return false;
  }
  return true;
}

void show_ending(std::string_view text, const FixedText<40>& name, int row) {
  set_attr_normal();
  write_text_at(row, 1, static_cast<int>(text.size()), text);
  put_text(40, name.view());
}

}  // namespace

int write_correlation_matrix(int unit, const FixedText<40>& name, const FixedText<80>& header,
                             const CorrelationMatrixContent& content) {
  const int16_t value_size = DataFileLayout.value_size;
  // The file is written in 8-byte values whatever the size of the data in use. The old size is put
  // back after success and failure alike, since the rest of the program reads the same record.
  DataFileLayout.value_size = 8;
  // Only a complete file takes its name.
  const bool saved = finish_replacing_unit(unit, write_matrix_body(unit, name, header, content));
  DataFileLayout.value_size = value_size;
  return saved ? 0 : 1;
}

void save_correlation_matrix(const CorrelationMatrixContent& content, bool matrix_input) {
  // The identities are collected before the dialog, because the matrix input and the new file
  // share RELIABILITY_MATRIX_UNIT. With matrix input both the data file and the matrix file are
  // protected.
  const std::vector<DosFileIdentity> inputs =
      matrix_input ? input_file_identities({Session.data_unit, RELIABILITY_MATRIX_UNIT},
                                           {Session.input_file_name.view(), Session.matrix_file_name.view()})
                   : input_file_identities({Session.data_unit}, {Session.input_file_name.view()});
  FixedText<40> name = matrix_input ? Session.matrix_file_name : Session.input_file_name;
  FixedText<80> header = matrix_input ? Session.matrix_file_header : Session.data_file_header;
  // Repeats until the user gives a name that is not an input file or leaves the dialog, in which
  // case nothing is written.
  for (;;) {
    set_text_pos(DIALOG_ROW, 1);
    if (ask_new_data_file(name, header, 'm', PROMPT, static_cast<int>(PROMPT.size()), RELIABILITY_MATRIX_UNIT) !=
        0)
      return;
    // Writing over a file the analysis reads would change the data in use.
    if (!is_input_file(name.view(), inputs)) break;
    beep_times(1);
    show_numbered_message(MESSAGE_DO_NOT_OVERWRITE);
  }

  if (write_correlation_matrix(RELIABILITY_MATRIX_UNIT, name, header, content) == 0) {
    // The saved file is recorded in the output only if output is open; the message on the screen
    // appears either way.
    if (is_output_open())
      report_saved_file(DESCRIPTION, static_cast<int16_t>(DESCRIPTION.size()), name.view(),
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(header.data()), header.size()));
    show_ending(SAVED, name, DIALOG_ROW + 1);
  } else {
    beep_times(1);
    clear_rows(DIALOG_ROW, 2);
    show_ending(NOT_SAVED, name, DIALOG_ROW);
  }
  wait_key_at(DIALOG_ROW + 2, 1);
  clear_rows(DIALOG_ROW + 1, 8);
}

// rows lists the wanted variables by their number in the file, counted from 1, in the order the
// results shall have. The result is 0, or 1 with the unit closed. The output areas are filled only
// after the whole block is read, so a failure leaves them unchanged.
int read_correlation_matrix(int unit, int16_t file_variables, std::span<const int16_t> rows,
                            std::span<const uint8_t> means_record, std::span<double> means,
                            std::span<double> deviations, std::span<double> matrix) {
  const int32_t n = file_variables;
  const int32_t m = static_cast<int32_t>(rows.size());
  const int s = is_bad_unit(unit) ? 0 : unit_layout(unit).value_size;
  auto refuse = [unit]() {
    report_read_error();
    if (!is_bad_unit(unit)) close_unit(unit);
    return 1;
  };
  if (is_bad_unit(unit) || FileUnits.handle(unit) <= 0 || (s != 4 && s != 8) || n < 1 || n > MAX_FILE_VARIABLES ||
      m < 1 || means.size() < static_cast<size_t>(m) || deviations.size() < static_cast<size_t>(m) ||
      matrix.size() < static_cast<size_t>(matrix_value_count(m)) ||
      means_record.size() < static_cast<size_t>(n) * static_cast<size_t>(s))
    return refuse();
  for (const int16_t v : rows)
    if (v < 1 || v > n) return refuse();
  uint16_t err = 0;
  const int64_t length = dos_file_size(FileUnits.handle(unit), err);
  const int64_t bytes = int64_t{matrix_value_count(n)} * s;
  // The length is compared first, so a file that is too short is refused before memory is
  // reserved. Four variables in 8-byte values need 10 * 8 = 80 bytes from the current position.
  if (length < 0 || int64_t{FileUnits.position(unit)} + bytes > length) return refuse();

  // 1. The whole triangle in one block.
  std::vector<uint8_t> block(static_cast<size_t>(bytes));
  FileUnits.byte_count = static_cast<int32_t>(bytes);
  if (read_unit_block(unit, block) != 0) {
    close_unit(unit);
    return 1;
  }
  auto value = [s](std::span<const uint8_t> area, int32_t e) {
    const size_t offset = static_cast<size_t>(e - 1) * static_cast<size_t>(s);
    return s == 8 ? get_f64(area.data(), offset) : widen_single_value(get_f32(area.data(), offset));
  };

  // 2. The means; 3. the items' submatrix, row by row.
  for (int32_t i = 1; i <= m; ++i) means[at(i)] = value(means_record, rows[at(i)]);
  size_t k = 0;
  for (int32_t i = 1; i <= m; ++i)
    for (int32_t j = 1; j <= i; ++j) matrix[k++] = value(block, symmetric_element_number(rows[at(i)], rows[at(j)]));
  // 4. The standard deviations out of the diagonal.
  for (int32_t i = 1; i <= m; ++i) {
    const size_t d = static_cast<size_t>(packed_element_number(i, i) - 1);
    deviations[at(i)] = matrix[d];
    // The submatrix brought the deviations along in its diagonal; once they are copied, 1 makes it
    // a proper correlation matrix.
    matrix[d] = 1.0;
  }
  close_unit(unit);
  return 0;
}

}  // namespace qex
