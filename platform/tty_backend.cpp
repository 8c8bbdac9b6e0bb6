// The console on a real terminal: raw termios on stdin, VT output on stdout.
// Whatever way the process ends, the terminal is handed back the way it was.
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "platform/console.h"

namespace qex {

namespace {

// Terminal modes we switch on, and the sequences that switch them off again.
// The keyboard protocols are pushed so that Ctrl+Enter, Ctrl+Backspace and
// Alt+F-keys arrive unambiguously; terminals that do not know them ignore them.
constexpr char KEY_PROTOCOLS_ON[] = "\x1b[>1u\x1b[>4;1m";
constexpr char MOUSE_ON[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// Everything back to the terminal's defaults.  The kitty pop sits between a
// cursor save and restore: a terminal that mistakes it for "restore cursor"
// must not move the cursor the shell prompt will appear at.
constexpr char RESET_MODES[] =
    "\x1b" "7\x1b[<u\x1b" "8"
    "\x1b[>4;0m"
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
    "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h";

// What a signal handler needs to give the terminal back.  Written before any
// handler is installed, read there without locks or allocation.
struct SavedTerminal {
  termios original{};
  bool have_original = false;
};
SavedTerminal g_saved;
// The terminal is in our state (raw mode and/or our modes) and needs restoring.
std::atomic<bool> g_active{false};
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;

constexpr int FATAL_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGSEGV, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS};
struct sigaction g_previous_action[NSIG];
std::terminate_handler g_previous_terminate = nullptr;

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return;
    } else {
      return;  // the terminal is gone: nothing more to tell it
    }
  }
}

void write_all(int fd, const std::string& s) { write_all(fd, s.data(), s.size()); }

// Async-signal-safe: write() and tcsetattr() only.  Idempotent: the first
// caller takes the flag, every later one finds nothing to do.
void restore_terminal(int optional_actions) {
  if (!g_active.exchange(false)) return;
  write_all(STDOUT_FILENO, RESET_MODES, sizeof RESET_MODES - 1);
  if (g_saved.have_original) ::tcsetattr(STDIN_FILENO, optional_actions, &g_saved.original);
}

void on_fatal_signal(int sig) {
  int saved_errno = errno;
  // TCSANOW: a signal handler must not wait for output that may never drain.
  restore_terminal(TCSANOW);
  // Hand the signal on to whatever would have had it: the default action
  // (terminate, core) or a handler installed before ours.  It is blocked until
  // this handler returns, then delivered.
  ::sigaction(sig, &g_previous_action[sig], nullptr);
  ::raise(sig);
  errno = saved_errno;
}

void on_resize_signal(int) { g_resized = 1; }
void on_continue_signal(int) { g_continued = 1; }

void on_terminate() {
  restore_terminal(TCSADRAIN);
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void restore_at_exit();

void install_handlers_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : FATAL_SIGNALS) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // An ignored signal stays ignored (nohup, a parent's choice).
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    g_previous_action[sig] = old;
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(sig, &sa, nullptr);
  }
  // SA_RESTART: the rest of the program's reads and writes must not see EINTR
  // for a resize; poll() is interrupted regardless, which wakes a key wait.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_resize_signal;
  ::sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = on_continue_signal;
  ::sigaction(SIGCONT, &sa, nullptr);
  g_previous_terminate = std::set_terminate(on_terminate);
  std::atexit(restore_at_exit);
}

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

bool contains_ci(const char* text, const char* word) {
  size_t n = std::strlen(word);
  for (const char* p = text; *p; ++p) {
    if (strncasecmp(p, word, n) == 0) return true;
  }
  return false;
}

// The locale's character set as the C library would choose it: the first of
// LC_ALL, LC_CTYPE, LANG that is set.  Read from the environment so that the
// process locale (number formatting, character classes) stays "C".
bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return contains_ci(v, "UTF-8") || contains_ci(v, "utf8");
  }
  return false;
}

RenderOptions options_from_environment() {
  RenderOptions o;
  o.utf8 = locale_is_utf8();
  o.truecolor = env_is("COLORTERM", "truecolor") || env_is("COLORTERM", "24bit");
  const char* mono = std::getenv("QEX_MONOCHROME");
  o.monochrome = mono && mono[0] == '1';
  return o;
}

int64_t monotonic_now_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TtyBackend;
TtyBackend* g_backend = nullptr;

class TtyBackend final : public ConsoleBackend {
 public:
  TtyBackend() : renderer_(options_from_environment()) {
    in_tty_ = ::isatty(STDIN_FILENO) == 1;
    out_tty_ = ::isatty(STDOUT_FILENO) == 1;
    if (in_tty_ && !g_active.load() && ::tcgetattr(STDIN_FILENO, &g_saved.original) == 0) {
      g_saved.have_original = true;
    }
    KeyDecoderOptions decoder_options;
    decoder_options.verase_is_ctrl_h = g_saved.have_original && g_saved.original.c_cc[VERASE] == 0x08;
    const char* macro_keys = std::getenv("QEX_MACRO_KEYS");
    decoder_options.ctrl_fkeys_as_alt = macro_keys && std::string_view(macro_keys) == "ctrl";
    decoder_ = KeyDecoder(decoder_options);
    const char* mouse = std::getenv("QEX_MOUSE");
    mouse_wanted_ = in_tty_ && out_tty_ && !(mouse && std::strcmp(mouse, "0") == 0);
    read_size();
    install_handlers_once();
    g_backend = this;
    take_terminal();
  }

  ~TtyBackend() override {
    shutdown();
    if (g_backend == this) g_backend = nullptr;
  }

  void poll_input(Console& console, int timeout_ms) override {
    console.mouse.available = mouse_on_;
    if (timeout_ms == 0 && !decoder_.pending()) {
      // Long loops look at the keyboard for every element they handle: the
      // terminal is asked at most once a millisecond, which no typist outruns.
      const int64_t now = monotonic_now_ms();
      if (now == last_look_ms_) {
        if (take_resize()) draw(console);
        return;
      }
      last_look_ms_ = now;
    }
    const int64_t deadline = monotonic_now_ms() + (timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
      if (take_resize()) draw(console);
      int64_t now = monotonic_now_ms();
      bool delivered = false;
      if (decoder_.pending() && now >= escape_deadline_) {
        KeyEvents events;
        decoder_.timeout(events);
        delivered = deliver(console, events);
      }
      // How long to sleep: the caller's limit, shortened to the escape timeout
      // of a sequence under way (which a later call settles if this one ends
      // first, so a zero-timeout peek never sleeps).
      int wait = timeout_ms < 0 ? -1 : static_cast<int>(deadline > now ? deadline - now : 0);
      if (decoder_.pending()) {
        int esc = static_cast<int>(escape_deadline_ > now ? escape_deadline_ - now : 0);
        if (wait < 0 || esc < wait) wait = esc;
      }
      if (delivered) wait = 0;
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int r = ::poll(&p, 1, wait);
      if (r < 0 && errno != EINTR) hang_up();
      if (r > 0) delivered = read_input(console) || delivered;
      // -1 waits for a key word: mouse reports alone do not end it.
      if (timeout_ms < 0) {
        if (!console.keys.empty()) return;
        continue;
      }
      if (delivered || monotonic_now_ms() >= deadline) return;
    }
  }

  void present(Console& console) override {
    console.mouse.available = mouse_on_;
    take_resize();
    draw(console);
  }

  void beep() override { write_all(STDOUT_FILENO, "\a", 1); }

  int64_t monotonic_ms() override { return monotonic_now_ms(); }

  DosDateTime wall_clock() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    DosDateTime d;
    d.weekday = tm.tm_wday;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return d;
  }

  int available_rows() override {
    take_resize();
    return term_rows_ < 25 ? 25 : term_rows_;
  }

  void suspend(Console& console) override {
    present(console);
    give_terminal(TCSADRAIN);
  }

  void resume(Console& console) override {
    take_terminal();
    // Keys typed for the child, or at its end, are not ours.
    if (in_tty_) ::tcflush(STDIN_FILENO, TCIFLUSH);
    KeyEvents discarded;
    if (decoder_.pending()) decoder_.timeout(discarded);
    console.mouse.buttons = 0;
    read_size();
    renderer_.invalidate();
    notice_shown_ = false;
  }

  void keep_child_output(Console& console) override { renderer_.adopt(console.cells, console.rows); }
  void repaint_all(Console&) override { renderer_.invalidate(); }

  void shutdown() override {
    if (!g_active.load()) return;
    // A hidden cursor was parked off the screen: put the shell prompt on the
    // line below the last row, as DOS would have after the program.
    if (presented_ && cursor_hidden_) {
      std::string park = "\x1b[" + std::to_string(presented_rows_) + ";1H\r\n";
      write_all(STDOUT_FILENO, park);
    }
    give_terminal(TCSADRAIN);
  }

 private:
  // Raw mode and our terminal modes on (the keyboard protocols are pushed
  // here and popped in give_terminal, so the terminal's stack stays balanced).
  void take_terminal() {
    apply_raw_mode();
    std::string modes;
    if (in_tty_ && out_tty_) modes += KEY_PROTOCOLS_ON;
    mouse_on_ = mouse_wanted_;
    if (mouse_on_) modes += MOUSE_ON;
    if (g_saved.have_original || out_tty_) g_active.store(true);
    write_all(STDOUT_FILENO, modes);
  }

  void apply_raw_mode() {
    if (g_saved.have_original) {
      termios raw = g_saved.original;
      raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
      // No output processing: the renderer positions every run itself.
      raw.c_oflag &= ~OPOST;
      raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cflag &= ~(CSIZE | PARENB);
      raw.c_cflag |= CS8;
      // read() after poll() returns what is there; 0 only at end of input.
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    }
  }

  // The terminal as it was, for a child program or the end of the process.
  void give_terminal(int optional_actions) {
    mouse_on_ = false;
    restore_terminal(optional_actions);
  }

  void read_size() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 || ::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0) {
      size_known_ = ws.ws_row > 0 && ws.ws_col > 0;
      if (size_known_) {
        term_rows_ = ws.ws_row;
        term_cols_ = ws.ws_col;
      }
    }
  }

  // After SIGWINCH (or SIGCONT, when the shell may have reset the terminal
  // while the process was stopped): new size, full repaint.
  bool take_resize() {
    bool changed = false;
    if (g_continued) {
      g_continued = 0;
      if (g_active.load()) {
        apply_raw_mode();
        if (mouse_on_) write_all(STDOUT_FILENO, MOUSE_ON, sizeof MOUSE_ON - 1);
      }
      changed = true;
    }
    if (g_resized) {
      g_resized = 0;
      changed = true;
    }
    if (!changed) return false;
    read_size();
    renderer_.invalidate();
    notice_shown_ = false;
    return true;
  }

  void draw(Console& console) {
    if (size_known_ && (term_cols_ < SCREEN_COLUMNS || term_rows_ < console.rows)) {
      if (!notice_shown_) show_notice(console.rows);
      console.cells.clear_dirty();
      return;
    }
    notice_shown_ = false;
    std::string out = renderer_.render(console.cells, console.rows, console.cursor);
    write_all(STDOUT_FILENO, out);
    console.cells.clear_dirty();
    presented_ = true;
    presented_rows_ = console.rows;
    cursor_hidden_ = console.cursor.row < 1 || console.cursor.row > console.rows;
  }

  // Too small a terminal gets only this; the screen comes back when it grows.
  void show_notice(int rows) {
    std::string text = "QEX needs an 80 x " + std::to_string(rows) + " terminal";
    if (static_cast<int>(text.size()) > term_cols_) text.resize(static_cast<size_t>(term_cols_));
    int row = (term_rows_ + 1) / 2;
    int col = (term_cols_ - static_cast<int>(text.size())) / 2 + 1;
    std::string out = "\x1b[?7l\x1b[0m\x1b[?25l\x1b[2J\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
    out += text;
    write_all(STDOUT_FILENO, out);
    notice_shown_ = true;
    renderer_.invalidate();
  }

  // Reads what is waiting and hands it to the decoder; true when it delivered
  // an event.  End of input is the terminal going away.
  bool read_input(Console& console) {
    uint8_t buf[4096];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return false;
      hang_up();
    }
    if (n == 0) hang_up();
    KeyEvents events;
    decoder_.feed(std::span<const uint8_t>(buf, static_cast<size_t>(n)), events);
    if (decoder_.pending()) escape_deadline_ = monotonic_now_ms() + ESCAPE_TIMEOUT_MS;
    return deliver(console, events);
  }

  bool deliver(Console& console, const KeyEvents& events) {
    for (uint16_t word : events.keys) console.keys.push(word);
    for (int i = 0; i < events.scroll_lock_toggles; ++i) console.shift_flags ^= SHIFT_SCROLL_LOCK;
    for (const MouseReport& m : events.mouse) apply_mouse(console, m);
    return !events.keys.empty() || !events.mouse.empty() || events.scroll_lock_toggles > 0;
  }

  static void apply_mouse(Console& console, const MouseReport& m) {
    if (m.code & 64) return;  // wheel and extra buttons: the mouse driver had none
    int col = m.col < 1 ? 1 : (m.col > SCREEN_COLUMNS ? SCREEN_COLUMNS : m.col);
    int row = m.row < 1 ? 1 : (m.row > console.rows ? console.rows : m.row);
    MouseInput& mouse = console.mouse;
    int x = (col - 1) * 8, y = (row - 1) * 8;
    mouse.motion_x += x - mouse.x;
    mouse.motion_y += y - mouse.y;
    mouse.x = x;
    mouse.y = y;
    mouse.reported = true;
    if (m.code & 32) return;  // motion: the buttons stay as they are
    int bit = 0;
    switch (m.code & 3) {
      case 0: bit = 1; break;  // left
      case 1: bit = 4; break;  // middle
      case 2: bit = 2; break;  // right
      default: break;
    }
    if (m.release) {
      mouse.buttons &= bit ? ~bit : 0;
    } else {
      mouse.buttons |= bit;
    }
  }

  [[noreturn]] void hang_up() {
    shutdown();
    std::exit(1);
  }

  VtRenderer renderer_;
  KeyDecoder decoder_;
  bool in_tty_ = false;
  bool out_tty_ = false;
  bool mouse_wanted_ = false;
  bool mouse_on_ = false;
  bool size_known_ = false;
  int term_rows_ = 25;
  int term_cols_ = 80;
  bool notice_shown_ = false;
  int64_t escape_deadline_ = 0;
  int64_t last_look_ms_ = -1;  // when a look without waiting last asked the terminal
  bool presented_ = false;
  int presented_rows_ = 25;
  bool cursor_hidden_ = false;
};

void restore_at_exit() {
  if (g_backend) g_backend->shutdown();
  restore_terminal(TCSADRAIN);
}

}  // namespace

std::unique_ptr<ConsoleBackend> make_tty_backend() { return std::make_unique<TtyBackend>(); }

}  // namespace qex
