/*
 * Shows a prepared graph description through child programs: launch_graph_viewer chooses by memory
 * mode between one plain viewer fed with a plot file and a chain of graph programs. Both paths lay
 * texts, page layout and metafile slots into one DOS block, and init_run_fields puts far pointers
 * to them into the state, so the block must exist first. In the chain the state number picks the
 * next program, and each program gets the state's address as its argument. Failures travel as
 * GraphError or as exit results and become a new state number. The GraphLauncher record carries
 * blocks, driver request and counters between these steps.
 */
#include "services/graph_launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "frame/child_programs.h"
#include "frame/input_boxes.h"
#include "frame/prompts.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "services/graph_programs.h"
#include "services/graph_records.h"

namespace qex {

// The buffers block in this record stays allocated from run to run, while the segments in
// own_blocks belong to a single run and are freed when it ends.
GraphLauncherRecord GraphLauncher;

namespace {

// Where the launcher's buffers lie in its block.
constexpr uint32_t PATH_AT = 0;
constexpr uint32_t LAYOUT_AT = PATH_AT + GRAPH_PATH_BUFFER_BYTES;
// A fixed offset, unlike its neighbours: the path buffer and the page layout together have to fit
// in these 40 bytes, or the layout would run into the pointer table.
constexpr uint32_t TABLE_AT = 40;  // five far pointers and the null one
// With five slots the table takes 4 * 6 = 24 bytes, so the first slot starts at 40 + 24 = 64.
constexpr uint32_t SLOTS_AT = TABLE_AT + 4 * (METAFILE_SLOTS + 1);
// The slots differ in length and lie back to back, so a slot's offset is the sum of the lengths
// before it: slot 1 is at SLOTS_AT, slot 3 at SLOTS_AT plus the first two lengths.
constexpr uint32_t slot_at(int i) {  // i = 1..5
  uint32_t at = SLOTS_AT;
  for (int k = 1; k < i; ++k) at += METAFILE_SLOT_BYTES[k - 1];
  return at;
}
constexpr uint32_t TITLES_AT = slot_at(METAFILE_SLOTS) + METAFILE_SLOT_BYTES[METAFILE_SLOTS - 1];
constexpr uint32_t LABELS_AT = TITLES_AT + GRAPH_STATE_TITLE_TEXTS * GRAPH_TITLE_TEXT_BYTES;
constexpr uint32_t BUFFERS_BYTES = LABELS_AT + GRAPH_STATE_LABEL_TEXTS * GRAPH_LABEL_TEXT_BYTES;

constexpr std::string_view ORIENTATION_PREFIX = "ORIENTATION=";
constexpr std::string_view METAOUTPUT_PREFIX = "METAOUTPUT=";

// A DOS segment counts 16-byte paragraphs, so segment 0x2000 lies at linear 0x20000.
uint32_t buffers_linear() { return uint32_t{GraphLauncher.buffers} * PARAGRAPH_BYTES; }

// Gives an empty span when the arena cannot resolve the range; callers that may run without a
// block test for that.
std::span<uint8_t> buffer_bytes(uint32_t at, uint32_t n) {
  uint8_t* p = arena().resolve(buffers_linear() + at, n);
  return p == nullptr ? std::span<uint8_t>() : std::span<uint8_t>(p, n);
}

// A text into a buffer of n bytes: as much as fits before a closing NUL.
void put_buffer_text(uint32_t at, uint32_t n, std::string_view text) {
  std::span<uint8_t> b = buffer_bytes(at, n);
  if (b.empty()) return;
  // Clearing first supplies the closing NUL, because the copy below stops at n - 1 bytes, and it
  // removes the tail of a longer earlier text.
  std::fill(b.begin(), b.end(), uint8_t{0});
  std::copy_n(text.begin(), std::min<size_t>(text.size(), n - 1), b.begin());
}

// The text of a buffer up to its NUL (never beyond the buffer), trailing blanks cut.
std::string buffer_text(uint32_t at, uint32_t n) {
  std::span<uint8_t> b = buffer_bytes(at, n);
  std::string text;
  for (uint8_t c : b) {
    if (c == 0) break;
    text += static_cast<char>(c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Rounds up to whole paragraphs, so 17 bytes take 2. The segment is recorded in own_blocks, from
// which finish_graph_run, or the guard after an exception, frees it.
bool own_allocate(uint32_t bytes, uint16_t& segment) {
  uint16_t err = 0;
  segment = dos_allocate((bytes + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES, err);
  if (segment == 0) return false;
  GraphLauncher.own_blocks.push_back(segment);
  return true;
}

// The segment is taken by value because finish_graph_run passes the last element of own_blocks,
// which the erase here destroys.
void own_free(uint16_t segment) {
  auto& blocks = GraphLauncher.own_blocks;
  auto it = std::find(blocks.begin(), blocks.end(), segment);
  if (it == blocks.end()) return;  // not ours: never freed here
  uint16_t err = 0;
  dos_free(segment, err);
  blocks.erase(it);
}

// Matches the start address of a block; a pointer into its middle does not count as own.
bool is_own_block(uint32_t linear) {
  for (uint16_t s : GraphLauncher.own_blocks) {
    if (uint32_t{s} * PARAGRAPH_BYTES == linear) return true;
  }
  return false;
}

// The launcher's buffers with their start texts for a run.
bool open_run_buffers() {
  if (!init_graph_launcher()) return false;
  std::span<uint8_t> all = buffer_bytes(0, BUFFERS_BYTES);
  // The zeros double as content: the sixth table entry stays a null pointer and ends the list, and
  // slots 3 to 5 start as empty texts.
  std::fill(all.begin(), all.end(), uint8_t{0});
  std::span<uint8_t> layout = buffer_bytes(LAYOUT_AT, GRAPH_PAGE_LAYOUT_BYTES);
  std::copy(GraphLauncher.page_layout.begin(), GraphLauncher.page_layout.end(), layout.begin());
  std::span<uint8_t> table = buffer_bytes(TABLE_AT, 4 * (METAFILE_SLOTS + 1));
  for (int i = 1; i <= METAFILE_SLOTS; ++i) {
    // Entry i - 1 points at slot i, so the table holds addresses within this same block and is
    // rebuilt for each run.
    set_u32(table.data(), 4 * uint32_t(i - 1), FarPtr::from_linear(buffers_linear() + slot_at(i)).word());
  }
  // The blank pads "portrait" to the nine letters of "landscape", so both settings have the same
  // length.
  put_buffer_text(slot_at(1), METAFILE_SLOT_BYTES[0], "ORIENTATION=portrait ");
  put_buffer_text(slot_at(2), METAFILE_SLOT_BYTES[1], GraphLauncher.metafile_slot);
  return true;
}

// What outlives the run goes back to the launcher's record.
void close_run_buffers() {
  // The block itself is kept for the next run; what is saved is the layout and the metafile name.
  if (GraphLauncher.buffers == 0) return;
  std::span<uint8_t> layout = buffer_bytes(LAYOUT_AT, GRAPH_PAGE_LAYOUT_BYTES);
  if (!layout.empty()) std::copy(layout.begin(), layout.end(), GraphLauncher.page_layout.begin());
  std::string slot2 = buffer_text(slot_at(2), METAFILE_SLOT_BYTES[1]);
  // A slot that lost its prefix during the run is ignored, and the name from before the run stays.
  if (slot2.starts_with(METAOUTPUT_PREFIX)) GraphLauncher.metafile_slot = slot2;
}

void set_launcher_start_values() {
  GraphLauncher.metafile_slot = "METAOUTPUT=meta0000.cgm" + std::string(10, ' ');
  // 0, 0, then 0.0, 5.0, 100.0, 100.0.
  GraphLauncher.page_layout.fill(0);
  // The floats follow two leading bytes and so sit unaligned at 2, 6, 10 and 14, ending at byte
  // 18. Byte 0 stays 0, which run_see_program reads as portrait.
  set_f32(GraphLauncher.page_layout.data(), 2, 0.0f);
  set_f32(GraphLauncher.page_layout.data(), 6, 5.0f);
  set_f32(GraphLauncher.page_layout.data(), 10, 100.0f);
  set_f32(GraphLauncher.page_layout.data(), 14, 100.0f);
}

FarPtr buffer_pointer(uint32_t at) { return FarPtr::from_linear(buffers_linear() + at); }

// Start-of-run fields common to both paths.
void init_run_fields(GraphViewerState state, bool full_system) {
  state.set_error_code(0);
  state.set_byte(viewer_state::RESERVED, 0);
  state.set_kind(GRAPH_KIND);
  state.set_titles_in_use(0);
  state.set_labels_in_use(0);
  state.set_byte(viewer_state::RUN_BYTE_128, 0);
  state.set_byte(viewer_state::RUN_BYTE_147, 0);
  state.set_entry_count(0);
  state.set_byte(viewer_state::PLOT_BYTE_134, 10);
  state.set_byte(viewer_state::RUN_BYTE_136, 39);
  state.set_byte(viewer_state::RUN_BYTE_137, 82);
  state.set_byte(viewer_state::START_MARK_A, 0xFF);
  state.set_byte(viewer_state::START_MARK_B, 0xFF);
  // Mode 7 is the monochrome text mode; get_video_mode reports 3 for the rest.
  state.set_colour_display(get_video_mode() == 7 ? 0 : 1);
  state.set_byte(viewer_state::PLOT_BYTE_129, 4);
  state.set_page_layout(buffer_pointer(LAYOUT_AT));
  if (full_system) {
    std::span<uint8_t> layout = buffer_bytes(LAYOUT_AT, GRAPH_PAGE_LAYOUT_BYTES);
    // Overwrites the saved layout that open_run_buffers has just copied in, so the full system
    // starts from all one bits, while the simple viewer keeps the saved values.
    std::fill(layout.begin(), layout.end(), uint8_t{0xFF});
  }
  state.set_path_text(buffer_pointer(PATH_AT));
  state.set_metafile_environment(buffer_pointer(TABLE_AT));
  for (int k = 1; k < GRAPH_SERIES_COUNT; ++k) graph_series(k).clear_extras();
  for (int w = 0; w < 3; ++w) state.set_word(viewer_state::RUN_WORDS + 2 * uint32_t(w), 0);
  for (int b = 0; b < 3; ++b) state.set_byte(viewer_state::RUN_BYTES + uint32_t(b), uint8_t(b));
  for (int i = 1; i <= GRAPH_STATE_TITLE_TEXTS; ++i) {
    // Texts are numbered from 1, hence i - 1: title 1 lies at TITLES_AT itself.
    state.set_title_text(i, buffer_pointer(TITLES_AT + GRAPH_TITLE_TEXT_BYTES * uint32_t(i - 1)));
  }
  for (int i = 1; i <= GRAPH_STATE_LABEL_TEXTS; ++i) {
    state.set_label_text(i, buffer_pointer(LABELS_AT + GRAPH_LABEL_TEXT_BYTES * uint32_t(i - 1)));
  }
}

// The "%x:%x" text of the state's address.
std::string state_address_text(GraphViewerState state) {
  const FarPtr p = state.address();
  char text[16];
  // Hexadecimal without leading zeros: segment 0x1234 with offset 0x10 gives "1234:10". Two 16-bit
  // parts need at most nine characters.
  std::snprintf(text, sizeof text, "%x:%x", p.segment(), p.offset());
  return text;
}

// One graph program with the state's address; its outcome.
ChildRun run_graph_program(GraphViewerState state, std::string_view name,
                           std::span<const std::string> environment = {}) {
  // The error program is counted here too, so a run that keeps failing also reaches
  // GRAPH_PROGRAM_LIMIT.
  ++GraphLauncher.programs_run;
  const std::string arg = state_address_text(state);
  return start_child_program(name, std::span<const std::string>(&arg, 1), environment);
}

// What a program's end means for the run (the last step of every program).
void check_program_result(GraphViewerState state, const ChildRun& run) {
  // Not found and not started are told apart from exit result 1, where the program has left its
  // own error code in the state. With other results the state number stands as the program left it
  // and decides the next step.
  if (!run.found) {
    handle_graph_error(state, DOS_FILE_NOT_FOUND);
  } else if (run.result == -1) {
    handle_graph_error(state, run.spawn_error);
  } else if (run.result == 1) {
    handle_graph_error(state, state.error_code());
  }
}

// The metafile slot's name after "METAOUTPUT=", and the search for a free one.
void choose_metafile_name() {
  const uint32_t at = slot_at(2), n = METAFILE_SLOT_BYTES[1];
  std::string text = buffer_text(at, n);
  // The search below cuts the prefix off by its length, so the text must begin with it.
  if (!text.starts_with(METAOUTPUT_PREFIX)) text = std::string(METAOUTPUT_PREFIX) + "meta0000.cgm";
  int tests = 0;
  // The name already in the slot is tried first, then numbered ones. With the counter at 0 and
  // meta0000.cgm and meta0001.cgm taken, it tries 0000, 0001 and 0002, stops there and leaves the
  // counter at 3. The test count ends the loop when all numbers are in use.
  while (dos_file_exists(text.substr(METAOUTPUT_PREFIX.size())) && tests < METAFILE_NAMES) {
    char name[24];
    std::snprintf(name, sizeof name, "meta%04d.cgm", GraphLauncher.metafile_counter);
    text = std::string(METAOUTPUT_PREFIX) + name;
    // The counter lives in the record, so a later search goes on from here and wraps to 0 after
    // the last number.
    GraphLauncher.metafile_counter = (GraphLauncher.metafile_counter + 1) % METAFILE_NAMES;
    ++tests;
  }
  // All names taken: the last name written is overwritten.
  put_buffer_text(at, n, text + std::string(10, ' '));
}

}  // namespace

void reset_graph_launcher() {
  GraphLauncher = GraphLauncherRecord{};
  set_launcher_start_values();
}

// Can be called repeatedly. An empty metafile_slot marks a record without start values, and an
// existing block is reused. The block comes straight from dos_allocate, not own_allocate, so the
// end of a run does not free it.
bool init_graph_launcher() {
  if (GraphLauncher.metafile_slot.empty()) set_launcher_start_values();
  if (GraphLauncher.buffers != 0) return true;
  uint16_t err = 0;
  GraphLauncher.buffers = dos_allocate((BUFFERS_BYTES + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES, err);
  return GraphLauncher.buffers != 0;
}

// Derived from the video segment in use, not from a mode query.
int get_video_mode() { return video_segment() == VIDEO_SEGMENT_MONO ? 7 : 3; }

// Accepts NAME=value with a name of capitals, digits and underscores, and then just two fixed
// names or the QXG_ prefix. "ORIENTATION=portrait" passes; "PATH=x" and "=x" do not.
bool allowed_graph_environment(std::string_view entry) {
  const size_t eq = entry.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const std::string_view name = entry.substr(0, eq);
  for (char c : name) {
    if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  for (char c : entry) {
    // The cast keeps characters from 128 up from comparing as negative, so they pass while control
    // characters are refused.
    if (static_cast<uint8_t>(c) < ' ') return false;
  }
  return name == "ORIENTATION" || name == "METAOUTPUT" || name.starts_with("QXG_");
}

// Reads the slots back from the block, so texts changed there by a program go through the same
// filter. buffer_text has already cut the padding blanks.
std::vector<std::string> metafile_environment_strings() {
  std::vector<std::string> env;
  if (GraphLauncher.buffers == 0) return env;
  for (int i = 1; i <= METAFILE_SLOTS; ++i) {
    std::string text = buffer_text(slot_at(i), METAFILE_SLOT_BYTES[i - 1]);
    if (!text.empty() && allowed_graph_environment(text)) env.push_back(std::move(text));
  }
  return env;
}

namespace {

// A run left by an exception (a key script that ran out, in the tests) gives
// back what it holds, so that no block of it outlives the run.
class GraphRunGuard {
 public:
  GraphRunGuard() : exceptions_(std::uncaught_exceptions()) {}
  ~GraphRunGuard() {
    // A count equal to the one at construction means a normal return, where the run has done its
    // own cleanup. A higher count means that an exception is leaving the scope.
    if (std::uncaught_exceptions() == exceptions_) return;
    uint16_t err = 0;
    // Frees directly instead of through own_free, which would erase from the vector being walked.
    for (uint16_t seg : GraphLauncher.own_blocks) dos_free(seg, err);
    GraphLauncher.own_blocks.clear();
    GraphLauncher.driver_block = 0;
    GraphLauncher.memory_given = false;
    GraphLauncher.request.block = FarPtr();
    close_run_buffers();
  }
  GraphRunGuard(const GraphRunGuard&) = delete;
  GraphRunGuard& operator=(const GraphRunGuard&) = delete;

 private:
  int exceptions_;
};

}  // namespace

// Returns 1 for a state without memory behind it; an unknown memory mode returns 0 with nothing
// run.
int launch_graph_viewer(GraphViewerState state) {
  if (state.bytes() == nullptr) return 1;
  GraphRunGuard guard;
  switch (SystemOptions.memory_mode) {
    case MEMORY_MODE_AUTO:
      // Automatic mode takes the full system when enough memory is free and otherwise falls back
      // to the simple viewer.
      return check_free_memory(FULL_GRAPH_SYSTEM_MEMORY) ? init_graph_state(state) : run_simple_viewer(state);
    case MEMORY_MODE_LOW: return run_simple_viewer(state);
    case MEMORY_MODE_HIGH: return init_graph_state(state);
    default: return 0;
  }
}

// Failures are reported on the screen and the result is still 0, so a caller cannot tell them from
// success.
int run_simple_viewer(GraphViewerState state) {
  if (!open_run_buffers()) {
    show_viewer_error(" load impossible ");
    return 0;
  }
  init_run_fields(state, false);
  // The default profile is written just when the probe does not find one. A failed write is
  // reported, and the load is tried all the same.
  if (probe_file_exists(GraphConfigFile) != 1 && write_default_graph_config() != 0) {
    show_viewer_error(" profile create ");
  }
  if (load_graph_config(GraphConfigFile, state) != 0) show_viewer_error(" profiler load ");
  put_buffer_text(PATH_AT, GRAPH_PATH_BUFFER_BYTES, PlotFile);
  uint16_t err = 0;
  if (write_plot_file(state) != 0) {
    // A partial plot file is never shown: it goes, and so does the viewer.
    dos_delete(PlotFile, err);
    show_viewer_error(" load impossible ");
    close_run_buffers();
    return 0;
  }
  set_swap_path();
  std::string mode;
  switch (get_viewer_mode()) {
    case VIEWER_MODE_SCREEN: mode = "/7"; break;
    case VIEWER_MODE_PRINTER: mode = "/8"; break;
    case VIEWER_MODE_DISK: mode = "/9"; break;
    // An unlisted mode leaves the text empty, and the viewer then gets an empty second argument.
    default: break;
  }
  const std::string args[] = {std::string(PlotFile), mode};
  const ChildRun run = start_swapped_child_program(PLOT_VIEWER_PROGRAM, args);
  if (run.result == -1 || !run.found) show_viewer_error(" load impossible ");
  // The plot file is the viewer's input, so it may go only after the child has returned.
  dos_delete(PlotFile, err);
  close_run_buffers();
  return 0;
}

int init_graph_state(GraphViewerState state) {
  if (!open_run_buffers()) return 1;
  init_run_fields(state, true);
  state.set_byte(viewer_state::RUN_BYTE_89, 0);
  put_buffer_text(PATH_AT, GRAPH_PATH_BUFFER_BYTES, " ");
  const int result = run_graph_programs(state);
  // The saving of layout and metafile name comes after finish_graph_run, which every return of
  // run_graph_programs has passed through.
  close_run_buffers();
  return result;
}

// Acts as a state machine: after setup, each round runs the program that belongs to the state
// number, and that program's changes to the state select the next round. A number without a case
// ends the run with 0; a failed setup returns 1.
int run_graph_programs(GraphViewerState state) {
  GraphLauncher.programs_run = 0;
  try {
    prepare_graphics_driver(state);
    uint16_t seg = 0;
    if (!own_allocate(GRAPH_WORK_BUFFER_BYTES, seg)) raise_graph_error(state, -2);
    state.set_work_buffer(FarPtr::from_seg_off(seg, 0));
    state.set_work_buffer_size(GRAPH_WORK_BUFFER_BYTES);
    // A state that already has a number keeps it, including the finished state that
    // prepare_graphics_driver sets when the configuration lookup is given up.
    if (state.state() == GRAPH_STATE_UNSET) state.set_state(GRAPH_STATE_PREPARED);
  } catch (const GraphError&) {
    try {
      // The thrown code is not passed on, because raise_graph_error has already stored it in the
      // state; -1 merely selects the error program.
      handle_graph_error(state, -1);
    } catch (const GraphError&) {
    }
    finish_graph_run(state);
    return 1;
  }
  for (;;) {
    if (GraphLauncher.programs_run >= GRAPH_PROGRAM_LIMIT) break;
    try {
      switch (const uint8_t s = state.state(); s) {
        case 1: case 2: case 28:
          run_see_program(state);
          break;
        case 3: case 5: case 6: case 7: case 8: case 12: case 19: case 20: case 23: case 25: case 29: case 30:
          run_util_program(state);
          break;
        case 9: case 10: case 11:
          run_lay_program(state);
          break;
        case 22:
          // State 22 is state 10 with fresh buffers: the blocks are replaced and the number
          // changed before the program starts, since it reads the state itself.
          reset_series_buffers(state);
          state.set_state(10);
          run_lay_program(state);
          break;
        case 13: case 14: case 15: case 16:
          run_grhe_program(state);
          break;
        default:
          finish_graph_run(state);
          return 0;
      }
    } catch (const GraphError&) {
      try {
        handle_graph_error(state, -1);
      } catch (const GraphError&) {
        state.set_state(GRAPH_STATE_FINISHED);
      }
    }
  }
  // Reached when the program limit stops the loop, with the state still naming a further program.
  state.set_state(GRAPH_STATE_FINISHED);
  finish_graph_run(state);
  return 0;
}

// The order matters: both slots are written before the environment is collected from them, and the
// driver has its memory before the program starts.
void run_see_program(GraphViewerState state) {
  std::span<uint8_t> layout = buffer_bytes(LAYOUT_AT, GRAPH_PAGE_LAYOUT_BYTES);
  const bool landscape = !layout.empty() && layout[0] == 1;
  put_buffer_text(slot_at(1), METAFILE_SLOT_BYTES[0],
                  std::string(ORIENTATION_PREFIX) + (landscape ? "landscape" : "portrait "));
  choose_metafile_name();
  const std::vector<std::string> env = metafile_environment_strings();

  GraphicsDriverRequest& req = GraphLauncher.request;
  if (cgi_kit().query(req) != 0) raise_graph_error(state, cgi_kit().last_status());
  bool allocated_here = false;
  // The block is already set when prepare_graphics_driver lent the graph data area; then nothing
  // is allocated and the driver stays until finish_graph_run.
  if (req.size_required > 0 && req.block.is_null()) {
    uint16_t seg = 0;
    if (!own_allocate(req.size_required, seg)) raise_graph_error(state, -2);
    // Remembered apart from the request so that release_graphics_driver can free it even when
    // req.block has changed.
    GraphLauncher.driver_block = seg;
    req.block = FarPtr::from_seg_off(seg, 0);
    allocated_here = true;
  }
  if (req.driver_state == DRIVER_NOT_LOADED) {
    req.size_given = req.size_required;
    if (cgi_kit().load(req) != 0) raise_graph_error(state, cgi_kit().last_status());
  } else if (req.driver_state == DRIVER_WAITING_FOR_MEMORY) {
    uint32_t taken = 0;
    if (cgi_kit().give_memory(req.block, req.size_required, taken) != 0) {
      raise_graph_error(state, cgi_kit().last_status());
    }
    GraphLauncher.memory_given = true;
  }
  const ChildRun run = run_graph_program(state, GRAPH_SEE_PROGRAM, env);
  // Releasing comes before the result check, which may start the error program and then has this
  // memory available again.
  if (allocated_here) release_graphics_driver();
  check_program_result(state, run);
}

void run_lay_program(GraphViewerState state) { check_program_result(state, run_graph_program(state, GRAPH_LAY_PROGRAM)); }
void run_util_program(GraphViewerState state) { check_program_result(state, run_graph_program(state, GRAPH_UTIL_PROGRAM)); }
void run_grhe_program(GraphViewerState state) { check_program_result(state, run_graph_program(state, GRAPH_HELP_PROGRAM)); }

// Codes 2, 7, 8 and 12 show a message and end the run. For others a follow-up state is set and the
// error program started: 650 gives state 23, -1 gives state 9.
void handle_graph_error(GraphViewerState state, int code) {
  switch (code) {
    case 2: show_viewer_error("File not found"); state.set_state(GRAPH_STATE_FINISHED); return;
    case 7: show_viewer_error("Too big environment"); state.set_state(GRAPH_STATE_FINISHED); return;
    case 8: show_viewer_error("Not executable file"); state.set_state(GRAPH_STATE_FINISHED); return;
    case 12: show_viewer_error("Not enough memory"); state.set_state(GRAPH_STATE_FINISHED); return;
    default: break;
  }
  state.set_state(code >= 600 && code <= 699 ? 23 : 9);
  const ChildRun run = run_graph_program(state, GRAPH_ERROR_PROGRAM);
  // The error program's outcome is judged here and not by check_program_result, which would call
  // this function again.
  if (!run.found || run.result != 0) {
    show_viewer_error("Insufficient DOS work space");
    state.set_state(GRAPH_STATE_FINISHED);
  }
}

// The code is stored in the state first, as the handlers that catch the exception read it from
// there.
void raise_graph_error(GraphViewerState state, int code) {
  state.set_error_code(static_cast<int16_t>(code));
  throw GraphError{code};
}

// Gives each series a block of its own for this run. These segments are in own_blocks, so the
// point chains set here are valid until finish_graph_run turns them back.
void reset_series_buffers(GraphViewerState state) {
  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) {
    // Only a slot of the module's own series table is written, whatever the
    // programs left in the pointer.
    SeriesHeader header = graph_series(k);
    if (state.series_slot(k).linear() != header.linear()) state.set_series_slot(k, header.address());
    uint16_t seg = 0;
    if (!own_allocate(SERIES_BUFFER_BYTES, seg)) raise_graph_error(state, 2);
    const uint32_t linear = uint32_t{seg} * PARAGRAPH_BYTES;
    uint8_t* bytes = arena().resolve(linear, SERIES_BUFFER_BYTES);
    // All one bits is the missing value, so every point starts as not drawn. The fill must precede
    // the header fields below, which lie in the same bytes.
    std::fill(bytes, bytes + SERIES_BUFFER_BYTES, uint8_t{0xFF});
    SeriesPointBlock block(bytes, linear);
    block.set_next(FarPtr());
    block.set_count(SERIES_BUFFER_POINTS);
    block.set_capacity(SERIES_BUFFER_POINTS);
    header.set_point_chain(FarPtr::from_seg_off(seg, 0));
    header.set_stored_points(SERIES_BUFFER_POINTS);
    header.set_second_capacity(0);
  }
}

// Learns how much memory the driver wants and lends it the graph data area if that suffices.
// Otherwise req.block stays null and run_see_program allocates a block.
void prepare_graphics_driver(GraphViewerState state) {
  GraphicsDriverRequest& req = GraphLauncher.request;
  req.config_set = false;
  req.config_directory.clear();
  req.block = FarPtr();
  req.size_given = 0;
  if (cgi_kit().query(req) != 0) raise_graph_error(state, cgi_kit().last_status());
  if (req.driver_state == DRIVER_NOT_LOADED) {
    // Repeats while the configuration is not found and the lookup supplies a new directory. A
    // refused load leaves the loop without an error, and other statuses raise one.
    while (cgi_kit().load(req) != 0) {
      const uint16_t status = cgi_kit().last_status();
      if (status == CGI_LOAD_REFUSED) break;
      if (status != CGI_CONFIG_MISSING) raise_graph_error(state, status);
      if (CgiConfigLookup() == 0) {
        state.set_state(GRAPH_STATE_FINISHED);
        return;
      }
    }
  }
  if (req.driver_state == DRIVER_WAITING_FOR_MEMORY) {
    uint32_t need = 0;
    // A null block of size 0 serves as a question: the call reports the needed size in the last
    // argument.
    if (cgi_kit().give_memory(FarPtr(), 0, need) != 0) raise_graph_error(state, cgi_kit().last_status());
    req.size_required = need;
  }
  // The graph data area serves as the driver's memory when it is big enough
  // (and really lies in the arena).
  const uint32_t area_size = state.data_area_size();
  const bool area_usable =
      !state.data_area().is_null() && arena().resolve(state.data_area(), area_size) != nullptr;
  // With 20000 bytes required, an area of 32000 is lent and one of 16000 is not.
  if (req.size_required > 0 && area_usable && req.size_required <= area_size) {
    req.size_given = req.size_required;
    req.block = state.data_area();
    if (req.driver_state == DRIVER_NOT_LOADED) {
      if (cgi_kit().load(req) != 0) raise_graph_error(state, cgi_kit().last_status());
    } else if (req.driver_state == DRIVER_WAITING_FOR_MEMORY) {
      uint32_t taken = 0;
      if (cgi_kit().give_memory(req.block, req.size_given, taken) != 0) {
        raise_graph_error(state, cgi_kit().last_status());
      }
      GraphLauncher.memory_given = true;
    }
  }
}

// Undoes one stage per call, depending on the state the query reports: memory is taken back or the
// driver unloaded. The allocated block is freed last, when the driver has been told to let go of
// it.
void release_graphics_driver() {
  GraphicsDriverRequest& req = GraphLauncher.request;
  req.size_given = 0;
  if (cgi_kit().query(req) == 0) {
    if (req.driver_state == DRIVER_MEMORY_GIVEN) {
      if (GraphLauncher.memory_given) cgi_kit().take_memory_back();
    } else if (req.driver_state == DRIVER_LOADED_BY_RUN) {
      cgi_kit().unload(req);
    }
  }
  GraphLauncher.memory_given = false;
  if (GraphLauncher.driver_block != 0) {
    // Clearing the pointer makes the next run_see_program allocate again instead of using a freed
    // block.
    if (req.block == FarPtr::from_seg_off(GraphLauncher.driver_block, 0)) req.block = FarPtr();
    own_free(GraphLauncher.driver_block);
    GraphLauncher.driver_block = 0;
  }
}

void finish_graph_run(GraphViewerState state) {
  release_graphics_driver();
  // The driver may have been left loaded with its memory back: unload it too.
  release_graphics_driver();
  GraphLauncher.request.block = FarPtr();
  // The series that still point at buffers of this run go back to their own blocks.
  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) {
    SeriesHeader header = graph_series(k);
    // This has to happen while own_blocks is still filled, since is_own_block looks there; after
    // the frees the series would keep pointers to released memory.
    if (is_own_block(header.point_chain().linear())) {
      SeriesPointBlock block = graph_point_block(k);
      header.set_point_chain(block.address());
      header.set_stored_points(block.count());
    }
  }
  state.set_work_buffer(FarPtr());
  while (!GraphLauncher.own_blocks.empty()) own_free(GraphLauncher.own_blocks.back());
}

// Returns 1 with the directory stored in the request once cgi.cfg can be opened there, and 0 when
// the path dialog returns nonzero.
int CgiConfigLookup() {
  std::array<uint8_t, 80> path{};
  if (const char* env = std::getenv("CGIPATH"); env != nullptr) {
    // Copies at most 79 characters, so the last byte of the zeroed buffer remains the closing NUL
    // that the string below relies on.
    std::copy_n(env, std::min<size_t>(std::strlen(env), path.size() - 1), path.begin());
  }
  for (;;) {
    std::string dir(reinterpret_cast<const char*>(path.data()));
    while (!dir.empty() && dir.back() == ' ') dir.pop_back();
    if (!dir.empty()) {
      std::string cfg = dir;
      // A separator is added just when needed: "C:\CGI" becomes "C:\CGI/cgi.cfg".
      if (cfg.back() != '/' && cfg.back() != '\\') cfg += '/';
      cfg += "cgi.cfg";
      uint16_t err = 0;
      const int h = dos_open(cfg, DOS_OPEN_READ, err);
      if (dos_get_attributes(dir, err) >= 0 && h >= 0) {
        dos_close(h, err);
        GraphLauncher.request.config_directory = dir;
        GraphLauncher.request.config_set = true;
        return 1;
      }
      if (h >= 0) dos_close(h, err);
    }
    // The dialog works on the same buffer, so the next round tests what was entered. An empty
    // CGIPATH leads straight here.
    if (ask_graphics_config_path(std::span<uint8_t>(path.data(), path.size())) != 0) return 0;
  }
}

}  // namespace qex
