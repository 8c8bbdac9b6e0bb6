/*
 * Puts progress texts and failure messages of the cluster analyses on the screen. Progress goes
 * through show_status_at, while the two failure reports beep first and then show their message.
 */
#include "modules/cluster/cluster_status.h"

#include <algorithm>
#include <span>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace qex {

namespace {

constexpr int MESSAGE_INTERNAL_ERROR = 11;

}  // namespace

void show_analysis_status(int column, int blank_count, std::string_view text, bool dots) {
  show_status_at(Session.panel_cursor_row, column, blank_count, text, dots);
}

void show_status_at(int row, int column, int blank_count, std::string_view text, bool dots) {
  // Blanking first keeps the tail of a longer earlier text from showing behind a shorter one.
  blank_columns_at(row, column, blank_count);
  set_attr_highlight();
  write_text_at(row, column, static_cast<int>(text.size()), text);
  if (dots) show_busy_dots();
  set_attr_normal();
}

void show_scratch_space_failure() {
  beep_times(1);
  show_error_and_wait(SCRATCH_SPACE_TEXT, static_cast<int>(SCRATCH_SPACE_TEXT.size()));
}

bool report_access_fault() {
  // The flag is only read here, not cleared, so a second call reports the same fault again.
  if (ArrayStoreControl.access_fault == 0) return false;
  beep_times(1);
  show_numbered_message(MESSAGE_INTERNAL_ERROR);
  return true;
}

}  // namespace qex
