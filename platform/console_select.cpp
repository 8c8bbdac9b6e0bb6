/*
 * Installs the console backend from environment variables: the headless one, with its optional key
 * script, screen output path and row count, or else the terminal. The other variables are read
 * only in the headless case.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/console.h"
#include "platform/headless_console.h"

namespace qex {

namespace {

// An empty file also gives no bytes, so ok tells it from a failure; after a read error the bytes
// so far come back with ok false.
std::vector<uint8_t> read_whole_file(const char* path, bool& ok) {
  std::vector<uint8_t> bytes;
  ok = false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return bytes;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  ok = true;
  return bytes;
}

}  // namespace

void init_console_from_environment() {
  Console& c = console();
  if (c.has_backend()) return;
  const char* kind = std::getenv("QEX_CONSOLE");
  if (kind && std::strcmp(kind, "headless") == 0) {
    auto backend = std::make_unique<HeadlessBackend>();
    backend->program_mode = true;
    if (const char* out = std::getenv("QEX_SCREEN_OUT")) backend->screen_out_path = out;
    if (const char* keys = std::getenv("QEX_KEYS")) {
      bool ok = false;
      std::vector<uint8_t> bytes = read_whole_file(keys, ok);
      if (!ok) {
        std::fprintf(stderr, "qex: cannot read the key script %s\n", keys);
        // No backend is installed yet, and _Exit runs no destructors.
        std::_Exit(3);
      }
      for (uint16_t w : key_words_from_macro_bytes(bytes)) backend->script.push_back(w);
    }
    if (const char* rows = std::getenv("QEX_ROWS")) {
      int r = std::atoi(rows);
      // Text that atoi turns into 0 fails this range too and leaves the backend's own row count.
      if (r >= 25 && r <= 200) backend->rows_available = r;
    }
    c.set_backend(std::move(backend));
    return;
  }
  c.set_backend(make_tty_backend());
}

}  // namespace qex
