/*
 * Starts other programs as child processes, hands them the terminal and the shared arena, waits
 * for them and reports how they ended. The named-program functions pass through start_with_spawn,
 * which finds the program, settles the kind of spawn and builds argv and environment;
 * run_dos_command goes straight to the shell. Both paths hold a ChildTerminal while spawn_and_wait
 * runs. ChildProgramState carries the swap list, the last spawn kind and the last spawn error
 * between calls.
 */
#include "frame/child_programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "frame/dos_paths.h"
#include "frame/key_reader.h"
#include "frame/program_search.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/dos_memory.h"
#include "services/graph_programs.h"

extern char** environ;

namespace qex {

ChildProgramStateRecord ChildProgramState;

namespace {

// The descriptor on which every child finds the arena.
constexpr int CHILD_ARENA_FD = 3;

// The run time's numbers for a spawn that did not start its program.
int spawn_error_number(int error) {
  // The value comes from posix_spawn, which returns the error instead of setting errno. ENOEXEC
  // and EACCES share 8, so a caller cannot tell a bad format from a refused permission.
  switch (error) {
    case ENOENT: return 2;
    case E2BIG: return 7;
    case ENOEXEC:
    case EACCES: return 8;
    case ENOMEM: return 12;
    default: return error;
  }
}

// An entry without '=' is its own name: find gives npos and substr then keeps the whole string.
std::string_view env_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The module's environment with the child's own strings over it.
std::vector<std::string> child_environment(std::span<const std::string> extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || env_name(x) == env_name(entry);
    // An inherited entry is dropped when the child brings its own of the same name, so a name
    // never has both values. With A=1 and B=2 inherited and A=3 extra, the child gets B=2, A=3.
    if (!replaced) env.emplace_back(entry);
  }
  for (const std::string& x : extra) env.push_back(x);
  return env;
}

// The terminal goes to the child and comes back, the break trap is off while
// the child runs, and the module ignores the break signals the child gets.
class ChildTerminal {
 public:
  ChildTerminal() {
    Console& c = console();
    if (c.has_backend()) {
      // Flush while the console still owns the terminal, or pending cells would not be shown
      // before the child takes over.
      c.flush();
      c.backend().suspend(c);
    }
    // The trap's state must be read before it is removed, since the destructor reinstalls only a
    // trap that was there.
    trap_was_installed_ = break_trap_installed();
    remove_break_trap();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~ChildTerminal() {
    // The destructor undoes the constructor's steps: signal actions first, then the trap, and the
    // console last.
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
    if (trap_was_installed_) install_break_trap();
    Console& c = console();
    if (c.has_backend()) c.backend().resume(c);
  }
  // A copy would restore the signals and resume the console twice.
  ChildTerminal(const ChildTerminal&) = delete;
  ChildTerminal& operator=(const ChildTerminal&) = delete;

 private:
  bool trap_was_installed_ = false;
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// Starts the program at `path` with argv and waits for it.  The result is its
// exit code, or -1 (then spawn_error is set when it never started).
int spawn_and_wait(const std::string& path, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env, int& spawn_error) {
  std::vector<char*> args;
  // The pointers borrow from argv and env, which must stay unchanged until posix_spawn returns;
  // the null at the end of each list is what marks its length.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The arena's memfd is close-on-exec; a dup2 onto descriptor 3 hands it over.
  // When it already is descriptor 3 a copy elsewhere goes through dup2 instead,
  // since dup2 onto itself would keep the close-on-exec flag.
  int arena_copy = -1;
  if (arena().ready()) {
    int from = arena().fd();
    if (from == CHILD_ARENA_FD) {
      // The copy lands on descriptor 10 or higher, clear of 3, and is close-on-exec itself, so the
      // child keeps only the one on 3.
      arena_copy = ::fcntl(from, F_DUPFD_CLOEXEC, 10);
      from = arena_copy;
    }
    if (from >= 0) posix_spawn_file_actions_adddup2(&actions, from, CHILD_ARENA_FD);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so without this reset the child would inherit
  // ChildTerminal's SIG_IGN and Ctrl+C would not stop it.
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // The default set and the empty mask take effect only with these flags.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (arena_copy >= 0) ::close(arena_copy);
  if (rc != 0) {
    spawn_error = spawn_error_number(rc);
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal handled by the module can interrupt the wait while the child still runs, so only
    // other errors end it.
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by a signal also gives -1, but spawn_error stays as the caller set it.
  return -1;
}

}  // namespace

int check_free_memory(int32_t bytes) {
  const int64_t free_bytes = int64_t{dos_largest_free_paragraphs()} * PARAGRAPH_BYTES;
  // Exactly the requested size is not enough; the product is taken in 64 bits so that it cannot
  // overflow.
  return free_bytes > bytes ? 1 : 0;
}

void set_swap_path() {
  if (Session.work_file_location != 2) return;
  std::string list;
  for (char c : Session.work_directory.view()) {
    // The directory ends at its first blank or control byte: "/tmp" followed by padding gives the
    // list "/tmp;.". The cast keeps bytes above 127 from comparing as negative.
    if (static_cast<uint8_t>(c) <= ' ') break;
    list += c;
  }
  ChildProgramState.swap_list = list + ";.";
}

int get_viewer_mode() {
  // The output mode counts only while a macro is replayed; otherwise the viewer shows on the
  // screen.
  if (MacroState.replaying == 0) return VIEWER_MODE_SCREEN;
  if (Session.output_mode == 2) return VIEWER_MODE_DISK;
  if (Session.output_mode == 3) return VIEWER_MODE_PRINTER;
  return VIEWER_MODE_SCREEN;
}

namespace {

// The start itself; `forced` is the spawn a caller always wants, NONE to let
// the memory mode choose.
ChildRun start_with_spawn(std::string_view name, std::span<const std::string> arguments,
                          std::span<const std::string> extra_environment, SpawnKind forced) {
  ChildRun run;
  ChildProgramState.last_spawn = SpawnKind::NONE;
  std::string full_name;
  if (find_child_program(name, full_name) == 0) {
    // The result 1 can also be a child's own exit code; found and spawn_error tell the two apart.
    run.result = 1;
    run.spawn_error = 2;
    ChildProgramState.last_spawn_error = 2;
    return run;
  }
  run.found = true;
  SpawnKind kind = forced;
  if (kind == SpawnKind::NONE) {
    switch (SystemOptions.memory_mode) {
      case MEMORY_MODE_AUTO:
        kind = check_free_memory(CHILD_FREE_MEMORY_THRESHOLD) ? SpawnKind::PLAIN : SpawnKind::SWAPPING;
        break;
      case MEMORY_MODE_LOW: kind = SpawnKind::SWAPPING; break;
      case MEMORY_MODE_HIGH: kind = SpawnKind::PLAIN; break;
      default:
        // An unknown memory mode starts nothing, and last_spawn stays NONE.
        run.result = -1;
        return run;
    }
  }
  // Both kinds start the program in the same way below; swapping differs in refreshing the swap
  // list and in the kind recorded.
  if (kind == SpawnKind::SWAPPING) set_swap_path();
  ChildProgramState.last_spawn = kind;

  std::vector<std::string> argv{full_name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::vector<std::string> env = child_environment(extra_environment);
  // Taken only once the program is found and its strings are built, so the early returns above
  // leave the terminal alone.
  ChildTerminal terminal;
  int spawn_error = 0;
  run.result = spawn_and_wait(full_name, argv, env, spawn_error);
  run.spawn_error = spawn_error;
  ChildProgramState.last_spawn_error = spawn_error;
  return run;
}

}  // namespace

ChildRun start_child_program(std::string_view name, std::span<const std::string> arguments,
                             std::span<const std::string> extra_environment) {
  return start_with_spawn(name, arguments, extra_environment, SpawnKind::NONE);
}

ChildRun start_swapped_child_program(std::string_view name, std::span<const std::string> arguments) {
  return start_with_spawn(name, arguments, {}, SpawnKind::SWAPPING);
}

int run_child_program(std::string_view name, std::string_view argument) {
  const std::string arg(argument);
  return start_child_program(name, std::span<const std::string>(&arg, 1)).result;
}

int run_dos_command(std::span<const uint8_t> record) {
  std::string text;
  if (!record.empty() && record[0] >= 4) {
    // Byte 0 counts the whole record with its 4 leading bytes, so 10 means 6 characters of text
    // from offset 4. The record's real size caps the count, and a count below 4 leaves the command
    // empty.
    const size_t length = std::min<size_t>(record[0] - 4u, record.size() > 4 ? record.size() - 4 : 0);
    text.assign(reinterpret_cast<const char*>(record.data()) + 4, length);
  }
  set_swap_path();
  std::string shell = "/bin/sh";
  // SHELL is used only when it is an absolute path to an executable; otherwise /bin/sh runs the
  // command.
  if (const char* s = std::getenv("SHELL"); s != nullptr && s[0] == '/' && ::access(s, X_OK) == 0) shell = s;
  const std::vector<std::string> argv{shell, "-c", text};
  ChildTerminal terminal;
  int spawn_error = 0;
  const int result = spawn_and_wait(shell, argv, child_environment({}), spawn_error);
  ChildProgramState.last_spawn_error = spawn_error;
  return result;
}

std::string get_upper_extension(std::string_view path) {
  const size_t slash = path.find_last_of("/\\:");
  // Directories are cut off first, so a dot in one is not taken for the extension: "a.b/c" gives
  // an empty result and "a.b/c.sel" gives "SEL".
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = last.rfind('.');
  std::string ext;
  if (dot == std::string_view::npos) return ext;
  for (char c : last.substr(dot + 1)) ext += static_cast<char>(upcase_char(static_cast<uint8_t>(c)));
  return ext;
}

std::string_view file_viewer_program(std::string_view file_name) {
  const std::string ext = get_upper_extension(file_name.substr(0, static_cast<size_t>(trimmed_length(file_name))));
  if (ext == "QEX") return "QEX_QDAT.EXE";
  if (ext == "SEL") return "QEX_SV.EXE";
  return "QEX_TV.EXE";
}

int run_file_viewer(std::string_view file_name) {
  // At most 41 characters of the name are used, and the trim follows the cut so that it applies to
  // what is left.
  std::string_view name = file_name.substr(0, std::min<size_t>(41, file_name.size()));
  name = name.substr(0, static_cast<size_t>(trimmed_length(name)));
  return run_child_program(file_viewer_program(name), name);
}

int run_graph_viewer() {
  const std::string marker(GRAPH_VIEWER_MARKER);
  const ChildRun run = start_swapped_child_program(GRAPH_VIEWER_PROGRAM, std::span<const std::string>(&marker, 1));
  // Only a viewer that was not found brings the message; the result is then 1.
  if (!run.found) show_viewer_error("qscope.exe not found");
  return run.result;
}

void call_graph_program() {
  push_screen_window(1, 1, 80, console().rows);
  draw_filled_box(15, 20, 22, 3, 1);
  set_attr_window();
  write_text_at(16, 21, 20, " Loading Quillscope ");
  set_attr_normal();
  // Nothing here flushes the loading box; ChildTerminal does so just before the viewer starts. The
  // pop afterwards must match the push above.
  run_graph_viewer();
  pop_screen_window();
}

std::string prefix_qex_directory(std::string_view name) {
  const char* dir = std::getenv("QEX");
  // A directory of more than 30 characters is ignored as if QEX were not set, and the name comes
  // back bare.
  if (dir == nullptr || std::string_view(dir).size() > 30) return std::string(name);
  std::string out(dir);
  // A separator is added only where none ends the directory: "/qex" and "/qex/" both give "/qex/A"
  // for "A".
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
  return out.append(name);
}

}  // namespace qex
