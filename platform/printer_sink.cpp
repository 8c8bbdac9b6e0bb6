/*
 * Carries characters from BIOS-style print calls and from the prn device to a file, a device or a
 * spooler process. A printer number selects a slot in a shared table, filled from the environment
 * on first use, and the sink there opens its output only at the first status read or character.
 * Characters then go out one at a time on a non-blocking descriptor, with a poll bounding each
 * wait. A failure stays in the sink until status reads have reported and cleared it, so a caller
 * must ask for the status before printing again. Handles of prn only mark a claim; closing one
 * ends the jobs of every sink in the table.
 */
#include "platform/printer_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/dos_files.h"

extern char** environ;

namespace qex {
namespace {

// How long the end of a job waits for the spooler to finish its input.
constexpr int SPOOLER_WAIT_MS = 10000;

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&ts, nullptr);
}

bool is_executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A spooler named without a directory is looked for along the absolute
// entries of PATH only: never in the current directory.
std::string resolve_program(const std::string& name) {
  // A name with a slash is used as given, without the checks made on PATH candidates.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH entry conventionally means the current directory, so it is skipped like a
    // relative one: with ":bin:/usr/bin" only /usr/bin is searched.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = std::string(dir) + "/" + name;
    if (is_executable_file(candidate)) return candidate;
  }
  return std::string();
}

class NoPrinter : public PrinterSink {
 public:
  uint8_t status() override { return PRINTER_TIME_OUT; }
  uint8_t print_char(uint8_t) override { return PRINTER_TIME_OUT; }
};

// One job at a time: fd_ is -1 between jobs, pid_ is positive only while a spooler is attached,
// and socket_ selects send over write. failed_ blocks printing, and failure_seen_ tells whether a
// caller has already been given the error.
class ConfiguredPrinter : public PrinterSink {
 public:
  ConfiguredPrinter(PrinterConfig config, int timeout_ms)
      : config_(std::move(config)), timeout_ms_(timeout_ms) {}
  ~ConfiguredPrinter() override { end_job(); }

  uint8_t status() override {
    if (config_.kind == PrinterConfig::NONE) return PRINTER_TIME_OUT;
    if (failed_) {
      // The failure is seen once; the status read after it (the user asked
      // for another try) starts a new job.
      if (!failure_seen_) {
        failure_seen_ = true;
        return PRINTER_IO_ERROR;
      }
      // Drops the broken job's descriptor first; with fd_ back at -1 the test below opens a new
      // one.
      end_job();
      failed_ = false;
    }
    if (fd_ < 0 && !start_job()) return PRINTER_IO_ERROR;
    pollfd p{fd_, POLLOUT, 0};
    int rc = ::poll(&p, 1, 0);
    // An error or hang-up on the socket means the spooler's end is gone. This call reports it
    // itself, so it counts as seen and the next status read starts afresh.
    if (rc == 1 && (p.revents & (POLLERR | POLLHUP)) && socket_) {
      fail();
      failure_seen_ = true;
      return PRINTER_IO_ERROR;
    }
    return rc == 1 && (p.revents & POLLOUT) ? PRINTER_HEALTHY : PRINTER_TIME_OUT;
  }

  uint8_t print_char(uint8_t ch) override {
    if (config_.kind == PrinterConfig::NONE) return PRINTER_TIME_OUT;
    // Printing never restarts a failed job; only status() clears the flag.
    if (failed_) return PRINTER_IO_ERROR;
    if (fd_ < 0 && !start_job()) return PRINTER_IO_ERROR;
    for (;;) {
      // MSG_NOSIGNAL turns a vanished spooler into an EPIPE error instead of SIGPIPE. It works
      // only on sockets, hence the plain write for a path.
      ssize_t n = socket_ ? ::send(fd_, &ch, 1, MSG_NOSIGNAL) : ::write(fd_, &ch, 1);
      if (n == 1) return PRINTER_HEALTHY;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd_, POLLOUT, 0};
        int rc;
        // An interrupted poll starts again with the full timeout.
        do rc = ::poll(&p, 1, timeout_ms_);
        while (rc < 0 && errno == EINTR);
        if (rc == 1 && (p.revents & POLLOUT)) continue;
        // A time-out leaves the job open and failed_ unset, so the same character can be offered
        // again.
        if (rc == 0) return PRINTER_TIME_OUT;
      }
      fail();
      return PRINTER_IO_ERROR;
    }
  }

  void end_job() override {
    // Closing comes before the wait because it is what gives the spooler its end of input; waiting
    // first would stall on a spooler still reading.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      // The spooler has its whole input now; give it time to take the job.
      for (int waited = 0;; waited += 10) {
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        // Leaves the loop once the child is reaped, or when waitpid fails for a reason other than
        // an interruption, such as no such child.
        if (r == pid_ || (r < 0 && errno != EINTR)) break;
        if (waited >= SPOOLER_WAIT_MS) break;
        sleep_ms(10);
      }
    }
    pid_ = -1;
    socket_ = false;
  }

 private:
  // Leaves the descriptor open; end_job() closes it when the next job starts or the printer is
  // released.
  void fail() {
    failed_ = true;
    failure_seen_ = false;
  }

  bool start_job() {
    bool ok = config_.kind == PrinterConfig::PATH ? open_path() : start_spooler();
    if (!ok) {
      // The caller returns the error at once, so it is marked seen and the next status read tries
      // to start again.
      failed_ = true;
      failure_seen_ = true;
    }
    return ok;
  }

  bool open_path() {
    // O_NONBLOCK lets print_char() apply its own timeout to a slow device. A file created here is
    // readable and writable by its owner only.
    fd_ =
        ::open(config_.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0600);
    return fd_ >= 0;
  }

  bool start_spooler() {
    if (config_.argv.empty()) return false;
    std::string program = resolve_program(config_.argv[0]);
    if (program.empty()) return false;
    int sv[2];
    // A socket rather than a pipe: a spooler that stops reading must give a
    // write error, never the signal a broken pipe raises.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not inherit close-on-exec, so the spooler keeps descriptor 0
    // while both original socket ends close in it. Had it kept sv[0], it would never see the end
    // of its input.
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    // The pointers refer to the strings in config_, which outlive the spawn call. The first
    // argument stays as configured, even when the program was found through PATH.
    for (auto& a : config_.argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sv[1]);
    if (rc != 0) {
      ::close(sv[0]);
      return false;
    }
    ::shutdown(sv[0], SHUT_RD);
    int flags = ::fcntl(sv[0], F_GETFL);
    // Only this end becomes non-blocking; the spooler still reads its input with ordinary blocking
    // calls.
    if (flags >= 0) ::fcntl(sv[0], F_SETFL, flags | O_NONBLOCK);
    fd_ = sv[0];
    pid_ = pid;
    socket_ = true;
    return true;
  }

  PrinterConfig config_;
  int timeout_ms_;
  int fd_ = -1;
  pid_t pid_ = -1;
  bool socket_ = false;
  bool failed_ = false;
  bool failure_seen_ = false;
};

// An empty slot means the environment has not been consulted for that number since the start or
// the last reset.
std::array<std::unique_ptr<PrinterSink>, PRINTER_COUNT> g_sinks;
std::vector<int> g_device_handles;

PrinterConfig config_from_environment(int number) {
  std::string name = "QEX_PRINTER";
  // Printer 0 uses the bare name; number 2 gives QEX_PRINTER2. A single digit is enough because
  // printer_sink() has checked the range.
  if (number > 0) name += static_cast<char>('0' + number);
  const char* value = std::getenv(name.c_str());
  return printer_config_from_text(value ? value : "");
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

PrinterConfig printer_config_from_text(std::string_view text) {
  PrinterConfig config;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return config;
  // A path keeps its inner blanks, since only the spooler form is split.
  if (text.front() != '|') {
    config.kind = PrinterConfig::PATH;
    config.path.assign(text);
    return config;
  }
  text.remove_prefix(1);
  // Runs of blanks give empty words, which are dropped: "|lp  -d office" becomes lp, -d, office.
  // There is no quoting, so an argument cannot contain a blank.
  while (!text.empty()) {
    size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    if (!word.empty()) config.argv.emplace_back(word);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  // A bar with nothing after it leaves the kind at NONE, the same as an empty text.
  if (!config.argv.empty()) config.kind = PrinterConfig::COMMAND;
  return config;
}

std::unique_ptr<PrinterSink> make_configured_printer(PrinterConfig config, int timeout_ms) {
  return std::make_unique<ConfiguredPrinter>(std::move(config), timeout_ms);
}

// The reference is good only until that slot is replaced or reset.
PrinterSink& printer_sink(int number) {
  static NoPrinter none;
  if (number < 0 || number >= PRINTER_COUNT) return none;
  auto& sink = g_sinks[static_cast<size_t>(number)];
  if (!sink) sink = make_configured_printer(config_from_environment(number));
  return *sink;
}

// The old sink is destroyed here, which for a configured printer ends its job. Installing a null
// pointer makes the next use read the environment.
void install_printer_sink(int number, std::unique_ptr<PrinterSink> sink) {
  if (number < 0 || number >= PRINTER_COUNT) return;
  g_sinks[static_cast<size_t>(number)] = std::move(sink);
}

void reset_printer_sinks() {
  for (auto& sink : g_sinks) sink.reset();
}

void end_printer_jobs() {
  for (auto& sink : g_sinks)
    if (sink) sink->end_job();
}

uint8_t bios_print_char(int printer, uint8_t ch) {
  return printer_sink(printer).print_char(ch);
}
uint8_t bios_printer_status(int printer) {
  return printer_sink(printer).status();
}

bool is_printer_device_name(std::string_view host_path) {
  size_t slash = host_path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? host_path : host_path.substr(slash + 1);
  // Only a whole last component counts: "/tmp/PRN:" matches, while "prn.txt" does not.
  if (!base.empty() && base.back() == ':') base.remove_suffix(1);
  return base.size() == 3 && ascii_lower(base[0]) == 'p' && ascii_lower(base[1]) == 'r' &&
         ascii_lower(base[2]) == 'n';
}

int open_printer_device(uint16_t& err) {
  // The handle only claims the printer: a descriptor of the null device keeps
  // the number unique while it is open.
  int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    err = dos_error_from_errno(errno);
    return -1;
  }
  g_device_handles.push_back(fd);
  return fd;
}

bool is_printer_device(int handle) {
  return handle >= 0 &&
         std::find(g_device_handles.begin(), g_device_handles.end(), handle) != g_device_handles.end();
}

int32_t write_printer_device(std::span<const uint8_t> bytes) {
  int32_t sent = 0;
  for (uint8_t b : bytes) {
    uint8_t st = bios_print_char(0, b);
    // The healthy answer, 90h, has none of these bits. The refused character is not counted: if
    // the third of five fails, the result is 2.
    if (st & (PRINTER_TIME_OUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER)) break;
    ++sent;
  }
  return sent;
}

void close_printer_device(int handle) {
  auto it = std::find(g_device_handles.begin(), g_device_handles.end(), handle);
  // An unknown handle is left alone: it is neither closed nor allowed to end a job.
  if (it == g_device_handles.end()) return;
  g_device_handles.erase(it);
  ::close(handle);
  end_printer_jobs();
}

}  // namespace qex
