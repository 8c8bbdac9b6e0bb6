#pragma once
// The pager of the package's data viewers (qex_tv, qex_qdat, qex_sv): lines
// of text shown a screen at a time on the frame's console, moved with the
// paging keys until Esc.  A viewer runs as a program of its own: it starts
// its console, shows its lines and ends; it reads and writes no settings.
// Started by a module in a headless run (the module's memory on descriptor
// 3), it shows its first page and ends at once: the keys are the module's.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qex::viewer {

// Longest file a viewer reads; what lies behind is noted on the last line.
inline constexpr size_t VIEWER_MAX_BYTES = 4u << 20;
inline constexpr size_t TAB_WIDTH = 8;

// True when a module started the viewer (its memory on descriptor 3); asked
// first, before the viewer has memory of its own.
bool started_by_module();
// The console (terminal or headless), colours and the screen rows.
void start_viewer();
// Shows the lines, 24 to a screen, with the program's name, the file's name
// and the keys on the last row, until Esc (or a break key).
void show_pages(std::string_view program, std::string_view file_name, const std::vector<std::string>& lines);
// " File not found on specified disk " and a key, for a file that cannot be read.
void show_read_failure();
// Clears the screen and ends the program with the code.
[[noreturn]] void end_viewer(int code);

// The file's bytes (at most VIEWER_MAX_BYTES); false when it cannot be read.
bool read_viewed_file(std::string_view name, std::vector<uint8_t>& bytes, bool& cut);
// Text lines: a line ends at CR LF, CR or LF; tabs go to the next multiple of
// 8 columns; a line longer than the screen goes on in the next line.
std::vector<std::string> split_text_lines(std::span<const uint8_t> bytes);

}  // namespace qex::viewer
