#pragma once
// Child programs: the package's viewers and graph programs and the command
// processor, started while the module waits; and the small path helpers used
// around them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qex {

// Above this many free bytes a child gets the plain spawn, else the swapping one.
inline constexpr int32_t CHILD_FREE_MEMORY_THRESHOLD = 128000;

inline constexpr int VIEWER_MODE_SCREEN = 1;
inline constexpr int VIEWER_MODE_PRINTER = 2;
inline constexpr int VIEWER_MODE_DISK = 3;

// The marker argument that tells the graph viewer a package program called it.
inline constexpr std::string_view GRAPH_VIEWER_MARKER = "/QEX3";
inline constexpr std::string_view GRAPH_VIEWER_PROGRAM = "QSCOPE.EXE";

enum class SpawnKind : uint8_t { NONE, PLAIN, SWAPPING };

// What the last start of a child left behind.  Plain and swapping spawns are
// one call here; the choice is kept because the programs' memory rules make it.
struct ChildProgramStateRecord {
  SpawnKind last_spawn = SpawnKind::NONE;
  // The run time's error number of the last spawn that could not start its
  // program (2 not found, 7 environment too big, 8 not executable, 12 no
  // memory; another system error as its own number), 0 after a start.
  int last_spawn_error = 0;
  // The swap location list of the swapping spawn ("" when it keeps its default).
  std::string swap_list;
};
extern ChildProgramStateRecord ChildProgramState;

// The full outcome of one start: the child's return code (-1 when it could not
// be started or was ended by a signal), whether the program was found at all,
// and the spawn's error number when it was not started.
struct ChildRun {
  int result = 0;
  bool found = false;
  int spawn_error = 0;
};

// Finds the program (find_child_program), gives the terminal back, starts it
// with the arguments as its argv (never through a shell) and the arena as
// descriptor 3, waits, and takes the terminal again.  extra_environment holds
// NAME=VALUE strings that this child alone receives, over the module's own.
// The memory mode picks the spawn; a mode other than 0, 1 or 2 starts nothing
// (result -1).  A program not found gives result 1 and found false.
ChildRun start_child_program(std::string_view name, std::span<const std::string> arguments,
                             std::span<const std::string> extra_environment = {});
// The same with the swapping spawn whatever the memory mode (the viewers that
// are documented to go out that way).
ChildRun start_swapped_child_program(std::string_view name, std::span<const std::string> arguments);
// The child's return code, 1 when the program is not found, -1 when it cannot
// be started (or ended by a signal).
int run_child_program(std::string_view name, std::string_view argument);

// 1 when the largest free DOS block is larger than `bytes`, else 0.
int check_free_memory(int32_t bytes);
// The swap location list: with the work-file location 2, the work directory
// (to its first blank or control character), ";" and "."; else none.
void set_swap_path();
// The viewer mode: screen, or where a replay sends its output.
int get_viewer_mode();

// Runs the command text of a length-prefixed record (a length byte, "/c ",
// then the text: record length minus 4 characters from the fifth byte) as
// one argument of "$SHELL -c" ($SHELL only when it is an absolute path to an
// executable, else /bin/sh).  Returns the processor's result (-1 when it
// could not be started or was ended by a signal).
int run_dos_command(std::span<const uint8_t> record);
// The viewer of a file by its extension: QEX the data file dump, SEL the
// condition file dump, anything else the text pager.
std::string_view file_viewer_program(std::string_view file_name);
// Runs that viewer on the name (40 characters, trailing blanks cut).
int run_file_viewer(std::string_view file_name);
// Starts the interactive graph viewer; a missing viewer is reported in the
// graph error box ("qscope.exe not found").  Returns run_child_program's result.
int run_graph_viewer();
// The function-key menu's graph tool: the viewer under a " Loading Quillscope " box.
void call_graph_program();

// The path's extension (after the last dot of its last component) in upper case.
std::string get_upper_extension(std::string_view path);
// The directory named by QEX (when at most 30 characters; a "/" added where
// missing) followed by the name, or the name alone.
std::string prefix_qex_directory(std::string_view name);

}  // namespace qex
