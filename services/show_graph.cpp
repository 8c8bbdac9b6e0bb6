/*
 * Runs the graph viewer and brings the program's data back afterwards. The viewer is given the
 * graph data area, whose contents are first written to a work file and read back when it returns;
 * a failed save stops the launch, and a failed restore turns the result into an error. While a
 * macro is replayed with output switched on, the graph goes to the output instead of the screen,
 * and for the printer page breaks and the counters in PrintLayout are handled around the launch.
 */
#include "services/show_graph.h"

#include <algorithm>
#include <array>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "platform/arena.h"
#include "services/analysis_helpers.h"
#include "services/file_units.h"
#include "services/graph_launcher.h"
#include "services/graph_records.h"
#include "services/line_buffer.h"
#include "services/output_channel.h"

namespace qex {

namespace {

constexpr int MESSAGE_GRAPH_AREA_LOST = 11;
constexpr int16_t OUTPUT_OFF = 1;
constexpr int16_t OUTPUT_DISK = 2;
constexpr int16_t OUTPUT_PRINTER = 3;
constexpr uint8_t CR = 13, LF = 10;

// While this is null, show_graph calls launch_graph_viewer.
GraphLaunchFunction g_launch = nullptr;

// Empty when there is no area or its address does not resolve; saving and restoring both treat
// that as a failure.
std::span<uint8_t> graph_area_bytes() {
  const uint32_t linear = graph_data_area();
  uint8_t* p = linear == 0 ? nullptr : arena().resolve(linear, GRAPH_DATA_AREA_SIZE);
  return p == nullptr ? std::span<uint8_t>() : std::span<uint8_t>(p, GRAPH_DATA_AREA_SIZE);
}

int send_two_bytes(uint8_t a, uint8_t b) {
  const std::array<uint8_t, 2> pair = {a, b};
  FileUnits.byte_count = 2;
  return send_to_output(pair);
}

// Low byte first: a page_break of 0x0C0D yields 0x0D for i = 0 and 0x0C for i = 1.
uint8_t page_break_byte(int i) {
  return static_cast<uint8_t>((PrintLayout.page_break >> (8 * i)) & 0xFF);
}

}  // namespace

void set_graph_launch_function(GraphLaunchFunction launch) {
  g_launch = launch;
}

int save_graph_data_area() {
  const std::span<uint8_t> area = graph_area_bytes();
  if (area.empty()) return 1;
  if (create_work_file(UNIT_GRAPH_DATA, GRAPH_DATA_AREA_SIZE) != 0) return 1;
  FileUnits.position(UNIT_GRAPH_DATA) = 0;
  FileUnits.byte_count = GRAPH_DATA_AREA_SIZE;
  return write_unit_checked(UNIT_GRAPH_DATA, area) == 0 ? 0 : 1;
}

int restore_graph_data_area() {
  const std::span<uint8_t> area = graph_area_bytes();
  FileUnits.position(UNIT_GRAPH_DATA) = 0;
  FileUnits.byte_count = GRAPH_DATA_AREA_SIZE;
  if (area.empty() || read_unit_block(UNIT_GRAPH_DATA, area) != 0) {
    show_numbered_message(MESSAGE_GRAPH_AREA_LOST);
    return 1;
  }
  close_unit(UNIT_GRAPH_DATA);
  auto& name = WorkFileNames[UNIT_GRAPH_DATA - 1];
  if (!name.blank()) delete_dos_file(name.view());
  name.assign("");
  // Clears any error left by closing or deleting the work file, since the data are already back by
  // then.
  DosError.code = 0;
  return 0;
}

void eject_page_before_graph() {
  if (PrintLayout.lines_on_page < 6 || Session.output_mode == OUTPUT_OFF) return;
  // Page 1 gets only a line end, later pages the page break.
  const bool failed = PrintLayout.page_number == 1
                          ? send_two_bytes(CR, LF) != 0
                          : send_two_bytes(page_break_byte(0), page_break_byte(1)) != 0;
  if (failed) PrintLayout.lines_on_page = 0;
}

void start_page_after_graph() {
  if (Session.output_mode == OUTPUT_OFF) return;
  if (send_two_bytes(page_break_byte(0), page_break_byte(1)) != 0) return;
  if (Session.report_style > 1) {
    clear_print_line();
    send_page_heading_line();
    fill_print_line(std::clamp<int>(PrintLayout.page_width, 1, LINE_COLUMNS));
    send_print_line();
    clear_print_line();
    write_line_end();
  } else {
    write_line_end();
    write_line_end();
  }
  // Page numbers run from 1 to 999 and start again: 999 % 999 + 1 is 1.
  PrintLayout.page_number = static_cast<int16_t>(PrintLayout.page_number % 999 + 1);
  PrintLayout.lines_on_page = LINES_AFTER_HEADING;
}

int show_graph() {
  const GraphViewerState state = graph_viewer_state();
  if (state.bytes() == nullptr) return 1;
  state.set_data_area(FarPtr::from_linear(graph_data_area()));
  state.set_data_area_size(GRAPH_DATA_AREA_SIZE);
  graph_options().copy_axes_to_opposites();
  // Has to succeed before the launch, because the work file is what the area is restored from.
  if (save_graph_data_area() != 0) return 1;

  flush_key_input();
  state.set_output_mode(GRAPH_OUTPUT_SCREEN);
  const bool batch_output = MacroState.replaying != 0 && Session.output_mode > OUTPUT_OFF;
  if (batch_output) {
    state.set_state(GRAPH_STATE_BATCH_OUTPUT);
    state.set_output_mode(GRAPH_OUTPUT_PRINTER);
    if (Session.output_mode == OUTPUT_DISK) state.set_output_mode(GRAPH_OUTPUT_DISK);
    if (Session.output_mode == OUTPUT_PRINTER) eject_page_before_graph();
  }
  int result = g_launch != nullptr ? g_launch(state) : launch_graph_viewer(state);
  if (batch_output && Session.output_mode == OUTPUT_PRINTER) start_page_after_graph();
  // The module's data are in the area only when it was read back; otherwise
  // the caller must not go on with its results.
  if (restore_graph_data_area() != 0) result = 1;
  flush_key_input();
  return result;
}

}  // namespace qex
