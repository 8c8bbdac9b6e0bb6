#include "services/open_file_variables.h"

#include "frame/far_memory.h"
#include "frame/option_flags.h"
#include "frame/session.h"
#include "services/data_file.h"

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

// Stand-in until the long-name reader of the data file is joined here: no
// variable has a long name.
int find_open_file_long_name(int /*variable*/, FixedText<LONG_NAME_LENGTH>& name) {
  name.assign("");
  return 1;
}

// Stand-in until the value review is joined here: the variable shows no values.
int review_open_file_values(int /*variable*/, std::string_view /*name*/, uint32_t /*buffer*/,
                            int32_t /*area_size*/, int /*top*/, int /*left*/, int /*max_height*/) {
  return 254;
}

}  // namespace qex
