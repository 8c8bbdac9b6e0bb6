#pragma once
// The hand-off of a graph to the package's graph programs: the state loop over
// the full graph system, the simple viewer with its profile and plot file, and
// their error box.  launch_graph_viewer (graph_launcher.h) chooses the path.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/cgi_kit.h"
#include "services/graph_viewer_state.h"

namespace qex {

// The programs of the full system and the simple viewer.
inline constexpr std::string_view GRAPH_SEE_PROGRAM = "qxg_see.exe";
inline constexpr std::string_view GRAPH_LAY_PROGRAM = "qxg_lay.exe";
inline constexpr std::string_view GRAPH_UTIL_PROGRAM = "qxg_util.exe";
inline constexpr std::string_view GRAPH_HELP_PROGRAM = "qxg_grhe.exe";
inline constexpr std::string_view GRAPH_ERROR_PROGRAM = "qxg_err1.exe";
inline constexpr std::string_view PLOT_VIEWER_PROGRAM = "qscope_n.exe";
inline constexpr std::string_view GraphConfigFile = "config.gra";
inline constexpr std::string_view PlotFile = "LASTPLOT.QXG";

// The full system needs more than this much free DOS memory.
inline constexpr int32_t FULL_GRAPH_SYSTEM_MEMORY = 150000;
inline constexpr uint16_t GRAPH_WORK_BUFFER_BYTES = 2048;
// A run that has started this many graph programs ends: no graph needs as
// many, and a pair of programs that keep handing the graph to each other must
// not hold the module for ever.
inline constexpr int GRAPH_PROGRAM_LIMIT = 200;
// The metafile names meta0000.cgm to meta9999.cgm.
inline constexpr int METAFILE_NAMES = 10000;

inline constexpr uint32_t GRAPH_PAGE_LAYOUT_BYTES = 18;
inline constexpr uint32_t GRAPH_PATH_BUFFER_BYTES = 22;
inline constexpr int METAFILE_SLOTS = 5;
inline constexpr uint32_t METAFILE_SLOT_BYTES[METAFILE_SLOTS] = {22, 34, 24, 24, 24};
inline constexpr uint32_t GRAPH_TITLE_TEXT_BYTES = 62;
inline constexpr uint32_t GRAPH_LABEL_TEXT_BYTES = 46;
inline constexpr uint32_t DEFAULT_GRAPH_CONFIG_BYTES = 440;
// Series point buffers of the layout program's state 22.
inline constexpr uint32_t SERIES_BUFFER_BYTES = 128;
inline constexpr int16_t SERIES_BUFFER_POINTS = 15;

// Results of the profile and plot file routines.
inline constexpr int PLOT_CREATE_FAILED = 600;
inline constexpr int PLOT_WRITE_FAILED = 601;
inline constexpr int PROFILE_OPEN_FAILED = 602;
inline constexpr int PROFILE_SHORT = 603;
inline constexpr int PROFILE_WRONG = 604;

// What the launcher keeps from call to call, and the blocks of one run.
struct GraphLauncherRecord {
  int metafile_counter = 0;
  // The text of metafile slot 2, kept between graphs.
  std::string metafile_slot;
  // The GraphPageLayout, kept between graphs (the simple viewer leaves it).
  std::array<uint8_t, GRAPH_PAGE_LAYOUT_BYTES> page_layout{};
  bool memory_given = false;
  uint16_t driver_block = 0;  // a block allocated for the driver, 0 none
  GraphicsDriverRequest request;
  // The segment of the launcher's buffers in the arena (path, page layout,
  // environment table and slots, title and label texts), placed once for the
  // program's life (the module's work storage takes the DOS memory that is
  // left, so a graph cannot count on finding any); 0 before.
  uint16_t buffers = 0;
  // Every DOS block this run allocated (work buffer, series point buffers);
  // the run frees these and nothing else.
  std::vector<uint16_t> own_blocks;
  int programs_run = 0;
};
extern GraphLauncherRecord GraphLauncher;
// Start values; the buffers are forgotten with the DOS memory they were in.
void reset_graph_launcher();
// Places the buffers (once, at program start with the graph records); false
// when DOS memory has no room for them.
bool init_graph_launcher();

// Raised by raise_graph_error: the step in progress is abandoned.
struct GraphError {
  int code;
};

int run_simple_viewer(GraphViewerState state);
int init_graph_state(GraphViewerState state);
int run_graph_programs(GraphViewerState state);
void run_see_program(GraphViewerState state);
void run_lay_program(GraphViewerState state);
void run_util_program(GraphViewerState state);
void run_grhe_program(GraphViewerState state);
void handle_graph_error(GraphViewerState state, int code);
[[noreturn]] void raise_graph_error(GraphViewerState state, int code);
void reset_series_buffers(GraphViewerState state);
void prepare_graphics_driver(GraphViewerState state);
void release_graphics_driver();
void finish_graph_run(GraphViewerState state);
int CgiConfigLookup();
int get_video_mode();
int probe_file_exists(std::string_view name);
int write_default_graph_config();
int load_graph_config(std::string_view name, GraphViewerState state);
int write_plot_file(GraphViewerState state);
// The environment strings of the metafile table that may go to the next
// graph program: NAME=VALUE with NAME ORIENTATION, METAOUTPUT or QXG_...
std::vector<std::string> metafile_environment_strings();
bool allowed_graph_environment(std::string_view entry);

// The 440 bytes of the default profile.
std::array<uint8_t, DEFAULT_GRAPH_CONFIG_BYTES> default_graph_config();

// One beep and " QEX:QUILLSCOPE ERROR: " followed by the text on the bottom
// line, until a key is pressed.
void show_viewer_error(std::string_view text);

}  // namespace qex
