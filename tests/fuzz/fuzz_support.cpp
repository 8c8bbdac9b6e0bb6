/*
 * Gives each fuzz input the same starting state and checks afterwards what it left behind.
 * start_input calls start_process, whose work is done once, then rebuilds the console and program
 * state, so a result depends on the input and not on the one before it. The file helpers take bare
 * names, which works because the process has changed into g_dir. finish_input compares the
 * descriptor count with the one start_input took last, so the two calls belong in pairs around the
 * code under test. LLVMFuzzerInitialize has to fix relative paths before that change of directory.
 */
#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "services/file_units.h"

namespace qex::fuzz {

namespace {

std::string g_dir;
// Not owned: the console holds the backend, and each start_input replaces it. The script functions
// write through this pointer, so they need a start_input first.
HeadlessBackend* g_backend = nullptr;
int g_descriptors_at_start = 0;

// Runs at exit, so removal errors go into ec instead of being thrown. A failed check ends in
// abort, which skips exit handlers and leaves the directory in place.
void remove_directory() {
  if (g_dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

// The count includes "." and ".." and the descriptor opendir itself uses. That surplus is the same
// in every call, so only the difference between two counts has a meaning.
int open_descriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

// Removes the entries but keeps the directory, since it is the current directory of the process.
void empty_directory() {
  for (const auto& entry : std::filesystem::directory_iterator(g_dir)) {
    std::error_code ec;
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

void fault(std::string_view what) {
  // The precision bounds the output because a string_view need not end in a zero byte.
  std::fprintf(stderr, "\nfuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void start_process() {
  // A directory name that is set marks the process as started, so later calls return here.
  if (!g_dir.empty()) return;
  std::string templ = (std::filesystem::temp_directory_path() / "qex_fuzz_XXXXXX").string();
  // mkdtemp replaces the X's in place, so templ holds the real name only after this call.
  if (::mkdtemp(templ.data()) == nullptr) fault("no temporary directory");
  g_dir = templ;
  if (::chdir(g_dir.c_str()) != 0) fault("cannot enter the temporary directory");
  std::atexit(remove_directory);
  if (!init_arena()) fault("no arena");
  set_exit_throws(true);
}

void start_input() {
  start_process();
  empty_directory();
  Console& c = console();
  c.keys.drain();
  c.cells = CellBuffer{};
  c.cursor = CursorState{};
  c.mouse = MouseInput{};
  c.rows = 25;
  c.shift_flags = 0;
  auto backend = std::make_unique<HeadlessBackend>();
  // Taken before the move, which leaves backend empty; the object itself stays where it is.
  g_backend = backend.get();
  c.set_backend(std::move(backend));
  reset_program_state();
  set_module_identity({MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                       "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
  set_default_attributes(false);
  Session.screen_rows = 25;
  // The size is passed in units of 16 bytes, and a result of 0 counts as failure.
  const uint32_t pool = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
  if (pool == 0) fault("no window pool");
  set_window_pool(pool);
  // Counted last, so descriptors that the setup holds open are not blamed on the input.
  g_descriptors_at_start = open_descriptors();
}

void script_keys(std::initializer_list<uint16_t> keys) {
  for (uint16_t k : keys) g_backend->script.push_back(k);
}

void script_answers(int n) {
  // Esc comes first: n = 3 queues Esc, Enter, Esc.
  for (int i = 0; i < n; ++i) g_backend->script.push_back(i % 2 == 0 ? KEY_ESC : KEY_ENTER);
}

void write_file(std::string_view name, std::span<const uint8_t> bytes) {
  const std::string path(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fault("cannot write an input file");
  size_t done = 0;
  // write may take only part of the bytes, so done advances by what was accepted. Empty input
  // skips the loop and leaves an empty file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fault("cannot write an input file");
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void write_file(std::string_view name, std::string_view bytes) {
  write_file(name, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// ok tells an empty file from one that cannot be read, as both return an empty string.
std::string read_file(std::string_view name, bool& ok) {
  ok = false;
  const std::string path(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A failure midway drops what was already read, so no caller sees part of a file.
    if (n < 0) {
      ::close(fd);
      return {};
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  ok = true;
  return out;
}

// Looks at the top level only. A folder or other special entry gets a fixed text as its content,
// so it still shows up by name in a comparison.
DirectorySnapshot snapshot_directory() {
  DirectorySnapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(g_dir)) {
    const std::string name = entry.path().filename().string();
    bool ok = false;
    std::string bytes = entry.is_regular_file() ? read_file(name, ok) : std::string("<not a file>");
    files[name] = std::move(bytes);
  }
  return files;
}

void expect_files_kept(const DirectorySnapshot& before, std::initializer_list<std::string_view> may_change,
                       std::initializer_list<std::string_view> may_appear) {
  auto listed = [](std::initializer_list<std::string_view> names, const std::string& name) {
    for (std::string_view n : names)
      if (n == name) return true;
    return false;
  };
  const DirectorySnapshot after = snapshot_directory();
  for (const auto& [name, bytes] : before) {
    if (listed(may_change, name)) continue;
    const auto it = after.find(name);
    if (it == after.end()) fault("a file was removed: " + name);
    if (it->second != bytes) fault("a file was changed: " + name);
  }
  // A name in may_change is also accepted when it is new, so it need not be repeated in
  // may_appear.
  for (const auto& [name, bytes] : after)
    if (before.find(name) == before.end() && !listed(may_appear, name) && !listed(may_change, name))
      fault("a file was left behind: " + name);
}

void finish_input() {
  // Units still open hold descriptors, so they are closed before the count; what remains above the
  // start was opened outside them.
  for (int unit = 1; unit <= FILE_UNIT_COUNT; ++unit) close_unit(unit);
  if (open_descriptors() > g_descriptors_at_start) fault("a file descriptor was left open");
}

}  // namespace qex::fuzz

// The targets run in their own directory: libFuzzer's paths (corpus folders,
// inputs, the artifact prefix) are made absolute before the first input
// changes into it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Static because the fuzzer goes on using argv after this function has returned.
  static std::vector<std::string> kept;
  static std::vector<char*> args;
  kept.reserve(static_cast<size_t>(*argc));
  const std::filesystem::path here = std::filesystem::current_path();
  auto absolute = [&](std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    return (here / std::string(path)).string();
  };
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0) {
      // Started in /w, corpus becomes /w/corpus and -artifact_prefix=out/ becomes
      // -artifact_prefix=/w/out/. Other flags pass through unchanged, and so does an empty path.
      if (arg.empty() || arg[0] != '-') {
        arg = absolute(arg);
      } else {
        for (std::string_view flag :
             {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="})
          if (arg.rfind(flag, 0) == 0)
            arg = std::string(flag) + absolute(std::string_view(arg).substr(flag.size()));
      }
    }
    kept.push_back(std::move(arg));
  }
  // The pointers are taken once kept is complete, because moving a short string also moves its
  // characters.
  for (std::string& a : kept) args.push_back(a.data());
  args.push_back(nullptr);
  *argv = args.data();
  return 0;
}
