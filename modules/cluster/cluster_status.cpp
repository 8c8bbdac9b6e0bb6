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
  if (dots) show_busy_dots_here();
  set_attr_normal();
}

void show_busy_dots_here() {
  const uint8_t attr = get_text_attr();
  set_attr_value(set_blink_bit(attr));
  put_text(4, "... ");
  set_attr_value(attr);
}

void show_error_text_and_wait(std::string_view text) {
  save_bottom_bar();
  const int row = get_row_from_bottom(0);
  set_attr_message();
  const int n = static_cast<int>(std::min<size_t>(text.size(), 80));
  write_text_at(row, 1, n, text);
  flush_key_input();
  if (n < 80) write_text_at(row, n + 1, 80 - n, "  Press any key...");
  set_attr_normal();
  wait_for_key();
  restore_bottom_bar();
}

void tidy_start_panel() {
  for (int row = 5; row <= 14; ++row) blank_columns_at(row, 5, 5);
  blank_columns_at(Session.panel_cursor_row, 5, 74);
  clear_rows(18, 8);
  const auto& style = FrameStyles[FRAME_DOUBLE - 1];
  set_attr_frame();
  draw_horizontal_line(0xCC, style[1], 0xB9, 17, 1, 80);
  set_attr_normal();
}

void read_object_case_name(int32_t case_number, FixedText<20>& name) {
  name.assign("");
  const int length = DataFileLayout.case_name_length;
  if (length <= 0 || case_number < 1 || case_number > Session.case_count) return;
  const int n = std::min(length, 20);
  const int unit = Session.data_unit;
  const int handle = is_bad_unit(unit) ? -1 : FileUnits.handle(unit);
  const int32_t position = case_record_position(DataFileLayout, Session.variable_count, case_number);
  std::string bytes(static_cast<size_t>(n), ' ');
  DosError.code = 0;
  const int32_t got = handle > 0
                          ? read_file_bytes(handle, position,
                                            std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()))
                          : 0;
  if (got != n || DosError.code != 0) {
    DosError.code = 0;
    report_read_error();
    rewind_data_unit();
    return;
  }
  name.assign(bytes);
}

}  // namespace qex
