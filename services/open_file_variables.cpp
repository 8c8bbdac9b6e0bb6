/*
 * Answers questions about the open data file from the session, option and layout records, and
 * wraps the long-name search and the value review in simpler calls. Nothing is kept here, so each
 * answer reflects the records at the time of the call.
 */
#include "services/open_file_variables.h"

#include "frame/far_memory.h"
#include "frame/option_flags.h"
#include "frame/session.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/value_labels.h"
#include "services/value_review.h"

namespace qex {

std::span<const uint8_t> open_file_name_table() {
  if (OptionFlags.variable_names == 0 || Session.variable_count <= 0) return {};
  return set_arg_to_linear(OptionFlags.variable_names,
                           static_cast<uint32_t>(Session.variable_count) * VARIABLE_NAME_LENGTH);
}

bool raw_data_in_use() {
  return Session.input_file_state == 3;
}

bool open_file_has_long_names() {
  return DataFileLayout.has_long_names != 0;
}

// Any nonzero result of the search counts as no long name, and name is then assigned an empty
// text.
int find_open_file_long_name(int variable, FixedText<LONG_NAME_LENGTH>& name) {
  int16_t length = 0;
  FixedText<MAX_LONG_TEXT_LENGTH> text;
  const int r = find_long_name(FileUnits.handle(Session.data_unit), static_cast<int16_t>(variable), length, text);
  name.assign(r == 0 ? text.view() : std::string_view{});
  return r == 0 ? 0 : 1;
}

int review_open_file_values(int variable, std::string_view name, uint32_t buffer, int32_t area_size, int top,
                            int left, int max_height) {
  // Preset so that a review that stores no key reports no values.
  uint8_t result = REVIEW_NO_VALUES;
  review_variable_values(1, 0, static_cast<int16_t>(variable), name, buffer, area_size, top, left, max_height,
                         result);
  return result;
}

}  // namespace qex
