// The stand-in for the package's graph programs: one executable under the
// names qxg_see, qxg_lay, qxg_util, qxg_grhe, qxg_err1 (the full graph system,
// started by the module one after another on its shared state), qscope_n (the
// simple viewer of a plot file) and qscope (the viewer of the graph tool).
//
// A protocol program maps the module's arena (descriptor 3), reads the graph
// description through the state whose address is its argument ("%x:%x"),
// checks it, does its step and sets the next state.  A damaged description is
// reported with exit code 1 and an error code, which sends the module to the
// error program; the error program always ends the graph.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/arena.h"
#include "platform/bytes.h"
#include "services/graph_viewer_state.h"
#include "tools/qxg/graph_description.h"
#include "tools/qxg/graph_plot.h"
#include "tools/qxg/plot_file_reader.h"

namespace {

// Error codes this stand-in leaves at offset 94 (the 600s lead to the error
// program with state 23).
constexpr int16_t ERROR_DAMAGED_DESCRIPTION = 650;
constexpr int16_t ERROR_METAFILE = 651;

constexpr uint8_t STATE_SEE = 1;
constexpr uint8_t STATE_FINISHED = 4;

bool headless() {
  const char* c = std::getenv("QEX_CONSOLE");
  return (c != nullptr && std::string_view(c) == "headless") || !::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO);
}

bool utf8_locale() {
  std::setlocale(LC_ALL, "");
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (std::string_view(cs) == "UTF-8" || std::string_view(cs) == "utf8");
}

std::string program_name(const char* argv0) {
  std::string name = argv0 != nullptr ? argv0 : "";
  if (size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  return name;
}

// Writes the SVG under the metafile name: a plain file name in the current
// directory, written to a temporary name beside it and renamed when complete,
// so that no half-written metafile and no link target is ever touched.
bool write_metafile(const std::string& svg, std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty() || name.find('/') != std::string::npos) return false;
  std::string temp = name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // A metafile is an ordinary file of the user's (mkstemp makes it private).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  size_t done = 0;
  while (done < svg.size()) {
    const ssize_t n = ::write(fd, svg.data() + done, svg.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool ok = ::close(fd) == 0 && done == svg.size() && ::rename(temp.c_str(), name.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The name the module chose (METAOUTPUT), else the first of meta0000.cgm to
// meta9999.cgm that is free, so that a viewer started without one never
// writes over an earlier graph.
std::string metafile_name() {
  if (const char* m = std::getenv("METAOUTPUT"); m != nullptr) return m;
  static std::string chosen;
  if (!chosen.empty()) return chosen;
  chosen = "meta0000.cgm";
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "meta%04d.cgm", i);
    struct stat st {};
    if (::lstat(name, &st) != 0) {
      chosen = name;
      break;
    }
  }
  return chosen;
}

class RawTerminal {
 public:
  RawTerminal() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG);
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ok_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    out("\x1b[?1049h\x1b[?25l");
  }
  ~RawTerminal() {
    out("\x1b[0m\x1b[?25h\x1b[?1049l");
    if (ok_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  static void out(std::string_view s) {
    while (!s.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
      if (n <= 0) return;
      s.remove_prefix(size_t(n));
    }
  }
  // A key: the character, 27 for Esc alone, 0 for another escape sequence.
  static int key() {
    unsigned char c = 0;
    if (::read(STDIN_FILENO, &c, 1) != 1) return 27;
    if (c != 27) return c;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 60) <= 0) return 27;
    unsigned char rest[32];
    while (::poll(&p, 1, 10) > 0 && ::read(STDIN_FILENO, rest, sizeof rest) > 0) {
    }
    return 0;
  }

 private:
  termios saved_{};
  bool ok_ = false;
};

void terminal_size(int& cols, int& rows) {
  winsize ws{};
  cols = 80;
  rows = 25;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  }
}

// Shows the graph until Esc; S saves it as the metafile.
void view_graph(const qxg::GraphDescription& g) {
  const bool unicode = utf8_locale();
  RawTerminal term;
  std::string note;
  for (;;) {
    int cols = 80, rows = 25;
    terminal_size(cols, rows);
    const auto lines = qxg::draw_graph(g, cols, rows - 1, unicode, true);
    std::string screen = "\x1b[0m\x1b[2J\x1b[H";
    for (size_t i = 0; i < lines.size() && int(i) < rows - 1; ++i) screen += lines[i] + "\x1b[0m\r\n";
    screen += "\x1b[" + std::to_string(rows) + ";1H\x1b[7m Esc: return   S: save " + metafile_name() + " " + note +
              "\x1b[0m";
    RawTerminal::out(screen);
    const int k = RawTerminal::key();
    if (k == 27 || k == 'q' || k == 'Q') return;
    if (k == 's' || k == 'S') note = write_metafile(qxg::graph_svg(g), metafile_name()) ? "- saved" : "- NOT saved";
  }
}

void show_message(const std::string& text) {
  if (headless()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  RawTerminal term;
  RawTerminal::out("\x1b[0m\x1b[2J\x1b[H\r\n  " + text + "\r\n\r\n  Press any key ...");
  RawTerminal::key();
}

int protocol_program(const std::string& name, int argc, char** argv) {
  uint32_t linear = 0;
  qex::Arena& arena = qex::arena();
  if (argc < 2 || !qxg::parse_state_address(argv[1], linear) || !arena.attach(3)) {
    std::fprintf(stderr, "%s: to be started by a QEX/3 program\n", name.c_str());
    return 1;
  }
  uint8_t* bytes = arena.resolve(linear, qex::GRAPH_VIEWER_STATE_BYTES);
  if (bytes == nullptr) return 1;
  const qex::GraphViewerState state(bytes, linear);
  if (name == "qxg_err1") {
    show_message("QEX:GRAPH error " + std::to_string(state.error_code()) + ": the graph cannot be shown");
    state.set_state(STATE_FINISHED);
    return 0;
  }
  qxg::GraphDescription g;
  std::string why;
  if (!qxg::read_graph_description(arena, linear, g, why)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    state.set_error_code(ERROR_DAMAGED_DESCRIPTION);
    return 1;
  }
  if (name == "qxg_util" || name == "qxg_lay" || name == "qxg_grhe") {
    state.set_state(STATE_SEE);
    return 0;
  }
  // qxg_see: the graph goes to the metafile when it is printed or saved (and
  // when there is no terminal to show it), else to the screen.
  const bool to_file = state.output_mode() != qex::GRAPH_OUTPUT_SCREEN || headless();
  if (to_file) {
    if (!write_metafile(qxg::graph_svg(g), metafile_name())) {
      state.set_error_code(ERROR_METAFILE);
      return 1;
    }
  } else {
    view_graph(g);
  }
  state.set_state(STATE_FINISHED);
  return 0;
}

// qscope_n FILE MODE: the plot file's graph on the screen (/7), or as the
// metafile (/8 printer, /9 disk file, or without a terminal).
int plot_viewer(int argc, char** argv) {
  if (argc < 2) return 1;
  qxg::GraphDescription g;
  std::string why;
  if (!qxg::read_plot_file(argv[1], g, why)) {
    show_message(std::string("QEX:GRAPH: ") + argv[1] + ": " + why);
    return 1;
  }
  const std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "/8" || mode == "/9" || headless()) return write_metafile(qxg::graph_svg(g), metafile_name()) ? 0 : 1;
  view_graph(g);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = program_name(argv[0]);
  if (name == "qxg_see" || name == "qxg_lay" || name == "qxg_util" || name == "qxg_grhe" || name == "qxg_err1") {
    return protocol_program(name, argc, argv);
  }
  if (name == "qscope_n") return plot_viewer(argc, argv);
  if (name == "qscope") {
    show_message("QEX:GRAPH viewer: no graph is waiting to be shown");
    return 0;
  }
  std::fprintf(stderr, "qxg: started under an unknown name (%s)\n", name.c_str());
  return 2;
}
