// A minimal progress box: it keeps the count and the break-key guard, and draws
// nothing yet.
#include "frame/progress_box.h"

#include "frame/key_reader.h"
#include "frame/session.h"

namespace qex {

ProgressStateRecord ProgressState;

void reset_progress_box() {
  ProgressState = ProgressStateRecord{};
}

void open_progress_box(int32_t total) {
  ProgressState.total = total;
  ProgressState.threshold = 0;
  ProgressState.open = 1;
  InterruptGuard.on = 0;
}

void update_progress(int32_t current) {
  if (!ProgressState.open || current < ProgressState.total) return;
  ProgressState = ProgressStateRecord{};
  InterruptGuard.on = 1;
}

void close_progress_box() {
  if (ProgressState.open) update_progress(ProgressState.total);
}

void open_progress_for_cases() {
  open_progress_box(Session.case_count);
}

}  // namespace qex
