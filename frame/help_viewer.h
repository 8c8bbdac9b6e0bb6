#pragma once
// The help viewer: a full-screen pager over the package's general help file
// "QEX.HLP" and the running module's own help file.  Enter goes from one to
// the other, F8 runs a DOS command without leaving, Esc puts the screen back
// as it was.
//
// Both files are plain text, lines ended by CR LF, at most 80 characters of a
// line shown.  The general help has six fixed pages of 1968 bytes (24 lines
// of 80 characters with CR LF).  The module help ("CLU.HLP" for qex_clu: the
// last three letters of the program's name) has pages of up to 24 lines; a
// line beginning "HELP" starts a new page.
#include <array>
#include <cstdint>
#include <string_view>

namespace qex {

inline constexpr std::string_view GENERAL_HELP_FILE = "QEX.HLP";
inline constexpr int HELP_PAGE_BYTES = 1968;
inline constexpr int HELP_LINE_READ = 82;
inline constexpr int HELP_LINE_SHOWN = 80;
inline constexpr int HELP_PAGE_LINES = 24;
inline constexpr int GENERAL_HELP_PAGES = 6;
inline constexpr int MAX_HELP_PAGES = 10;
// The file unit the help files are read on.
inline constexpr int UNIT_HELP = 8;

inline constexpr std::string_view GENERAL_HELP_HINT =
    " QEX/HELP: F1,2,...6;  <PgUp>; <PgDn>;  <cr>-pgm/help;  F8-DOS;  <esc>-return    ";
// XXX stands for the module's three letters.
inline constexpr std::string_view MODULE_HELP_HINT =
    " XXX/HELP:  Type page number, <PgUp>, <PgDn>, <cr>-qex/help, F8-DOS, <esc>-exit ";
inline constexpr std::string_view HELP_NOT_FOUND = " Help file not found     ";

// Where each page of the module help begins (page 1 at 0) and how many pages
// it has; built the first time the module help is shown, kept to the end.
struct HelpPageIndexRecord {
  std::array<int32_t, MAX_HELP_PAGES> starts{};
  int16_t page_count = 0;  // 0: not built yet
};
extern HelpPageIndexRecord HelpPageIndex;

inline constexpr int16_t HELP_MODE_GENERAL = 0;
inline constexpr int16_t HELP_MODE_MODULE = 1;

struct HelpViewerRecord {
  int16_t mode = HELP_MODE_GENERAL;
  int16_t page = 1;
  int16_t page_count = GENERAL_HELP_PAGES;
  // Off while the module help is read through for its page index.
  uint8_t showing = 1;
};
extern HelpViewerRecord HelpViewer;

// selector (the help selector of the function-key menu): 0 the general help,
// any other value the module help at that page (page 1 below 2, the last page
// above the page count).  Returns on Esc, or when a help file is not found
// (" Help file not found     " is shown first); the screen is as it was.
void show_help(int16_t selector);
// True for LF and CR.
bool is_line_end(uint8_t ch);
void reset_help_viewer();

}  // namespace qex
