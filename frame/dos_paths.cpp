/*
 * Normalises and checks directory text, and takes over the break signals for as long as the trap
 * is installed. A directory name is copied into a local buffer, its slashes are turned and its
 * attributes looked up, and the caller's text is rewritten only when everything fits. The trap
 * functions share one flag and two saved signal actions, so a repeated install or remove does
 * nothing.
 */
#include "frame/dos_paths.h"

#include <csignal>

#include <algorithm>
#include <array>
#include <string>

#include "platform/dos_files.h"

namespace qex {

namespace {

bool g_trap_installed = false;
volatile std::sig_atomic_t g_break_flag = 0;
struct sigaction g_saved_int {};
struct sigaction g_saved_quit {};

// Only records the break, so the signal never ends the program; the break keys
// themselves are read from the keyboard buffer.
void break_key_handler(int) { g_break_flag = 1; }

}  // namespace

// Blanks and NULs inside the text stay: "AB C  " gives 4, and a text of blanks gives 0.
int trimmed_length(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return static_cast<int>(n);
}

bool file_exists(std::string_view path) { return dos_file_exists(path); }

int check_directory(std::span<char> text) {
  std::array<char, 41> buf{};
  size_t n = 0;
  while (n < text.size() && n < 40 && text[n] != ' ' && text[n] != '\0') {
    buf[n] = text[n] == '\\' ? '/' : text[n];
    ++n;
  }
  if (n == 0) return 1;
  // Drive letters do not exist here: "X:" or "X:\" names nothing.
  if (n >= 2 && buf[1] == ':' && (n == 2 || (n == 3 && buf[2] == '/'))) return 1;
  std::string path(buf.data(), n);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  uint16_t err = 0;
  int attr = dos_get_attributes(path, err);
  if (attr < 0 || !(attr & DOS_ATTR_DIRECTORY)) return 1;
  if (path != "/") path += '/';
  // The added slash can make a 40-character name 41 long; it is then refused while the caller's
  // text is still untouched.
  if (path.size() > std::min<size_t>(40, text.size())) return 1;
  std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(40, text.size())), '\0');
  std::copy(path.begin(), path.end(), text.begin());
  return 0;
}

void install_break_trap() {
  if (g_trap_installed) return;
  // SA_RESTART is not set, so a blocking system call interrupted by the signal may return early
  // with EINTR.
  struct sigaction sa {};
  sa.sa_handler = break_key_handler;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &g_saved_int);
  sigaction(SIGQUIT, &sa, &g_saved_quit);
  g_trap_installed = true;
}

void remove_break_trap() {
  if (!g_trap_installed) return;
  sigaction(SIGINT, &g_saved_int, nullptr);
  sigaction(SIGQUIT, &g_saved_quit, nullptr);
  g_trap_installed = false;
}

bool break_trap_installed() { return g_trap_installed; }

}  // namespace qex
