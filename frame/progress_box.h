#pragma once
// The progress box shown while data are read.
#include <cstdint>

namespace qex {

struct ProgressStateRecord {
  int32_t total = -1;
  int32_t threshold = -1;
  uint8_t open = 0;
};
extern ProgressStateRecord ProgressState;

void open_progress_box(int32_t total);
void update_progress(int32_t current);
void close_progress_box();
// A box over the cases of the open data file.
void open_progress_for_cases();

void reset_progress_box();

}  // namespace qex
