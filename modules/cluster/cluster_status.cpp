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
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace qex {

void show_analysis_status(int column, int blank_count, std::string_view text, bool dots) {
  const int row = Session.panel_cursor_row;
  blank_columns_at(row, column, blank_count);
  set_attr_highlight();
  write_text_at(row, column, static_cast<int>(text.size()), text);
  if (dots) show_busy_dots();
  set_attr_normal();
}

}  // namespace qex
