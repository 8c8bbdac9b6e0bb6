/*
 * Builds the six header records in local buffers sized by the number of sources, then hands them
 * to create_data_file and returns its result unchanged.
 */
#include "services/matrix_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "frame/text_helpers.h"

namespace qex {

int create_matrix_file(int unit, std::string_view name, int16_t type, int32_t cases, std::span<const uint8_t> header,
                       std::span<const uint8_t> names, std::span<const int16_t> sources,
                       std::span<const double> means) {
  const size_t count = sources.size();
  const int16_t n = static_cast<int16_t>(count);
  std::array<uint8_t, INFO_RECORD_SIZE> info{};
  std::vector<uint8_t> formats(2 * count);
  set_default_var_formats(n, formats, info);
  // Set after set_default_var_formats, which is also given the info record, so that the type word
  // is the last write to it here.
  set_i16(info.data(), INFO_MATRIX_TYPE, type);
  std::array<uint8_t, HEADER_TEXT_SIZE> text{};
  std::copy_n(header.begin(), std::min(header.size(), text.size()), text.begin());
  std::vector<uint8_t> name_table(VARIABLE_NAME_SIZE * count, ' ');
  std::copy_n(names.begin(), std::min(names.size(), name_table.size()), name_table.begin());
  std::vector<uint8_t> source_words(2 * count);
  std::vector<uint8_t> mean_values(8 * count);
  for (size_t i = 0; i < count; ++i) {
    set_i16(source_words.data(), 2 * i, sources[i]);
    // Variables beyond the end of means get 0.0, so an empty span is accepted.
    set_f64(mean_values.data(), 8 * i, i < means.size() ? means[i] : 0.0);
  }

  // Index k holds record k + 1, so MATRIX_SOURCE_RECORD (5) is records[4]; the buffers above must
  // stay alive until create_data_file returns.
  HeaderRecordBuffers records{};
  records[0] = info;
  records[1] = text;
  records[2] = name_table;
  records[3] = formats;
  records[4] = source_words;
  records[5] = mean_values;
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int16_t record_count = 0;
  int16_t status = OVERWRITE_EXISTING;
  return create_data_file(unit, KIND_MATRIX, cases, n, name, "", 0, 8, record_count, directory, records, status);
}

}  // namespace qex
