#include "services/value_review.h"

namespace qex {

// Until the case reader serves the review, no variable has values to show.
void review_variable_values(uint8_t, uint8_t, int16_t, std::string_view, uint32_t, uint32_t, int, int, int,
                            int8_t& result_key) {
  result_key = REVIEW_NO_VALUES;
}

}  // namespace qex
