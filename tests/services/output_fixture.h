#pragma once
// The headless console of the output tests: it notes the last screen row at
// every wait for a key (the prompts and messages shown there), can slip a
// Ctrl-C into the keyboard buffer at a chosen look at it, and a fake printer.
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/session.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "platform/printer_sink.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "tests/support/headless_fixture.h"

namespace qex::test {

class PromptBackend : public HeadlessBackend {
 public:
  std::vector<std::string> prompts;  // the last row, trailing blanks cut, at each wait
  std::vector<std::string> screens;  // the whole screen at each wait
  int peeks = 0;
  int break_at_peek = 0;  // 1-based look at the keyboard that finds a Ctrl-C; 0 none

  void poll_input(Console& c, int timeout_ms) override {
    if (timeout_ms == 0 && c.keys.empty()) {
      if (++peeks == break_at_peek) c.keys.push(KEY_CTRL_C);
    } else if (c.keys.empty()) {
      std::string row = screen_row_text(c, c.rows);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      prompts.push_back(row);
      screens.push_back(screen_text(c));
    }
    HeadlessBackend::poll_input(c, timeout_ms);
  }
};

// A printer that takes everything, or stops once after a number of characters.
class FakePrinter : public PrinterSink {
 public:
  std::string printed;
  std::deque<uint8_t> statuses;  // answers of the next status reads, then healthy
  long take_before_stop = -1;    // characters taken before it stops once; -1 never
  uint8_t stop_status = PRINTER_TIME_OUT;
  int jobs_ended = 0;

  uint8_t status() override {
    if (statuses.empty()) return PRINTER_HEALTHY;
    uint8_t s = statuses.front();
    statuses.pop_front();
    return s;
  }
  uint8_t print_char(uint8_t ch) override {
    if (take_before_stop == 0) {
      take_before_stop = -1;
      return stop_status;
    }
    if (take_before_stop > 0) --take_before_stop;
    printed += static_cast<char>(ch);
    return PRINTER_HEALTHY;
  }
  void end_job() override { ++jobs_ended; }
};

class OutputTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    auto b = std::make_unique<PromptBackend>();
    console_ = b.get();
    console().set_backend(std::move(b));
    auto p = std::make_unique<FakePrinter>();
    printer_ = p.get();
    install_printer_sink(0, std::move(p));
    Session.screen_rows = 25;
  }

  void keys(std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) console_->script.push_back(w);
  }
  bool prompted(const std::string& text) const {
    for (const auto& p : console_->prompts)
      if (p.find(text) != std::string::npos) return true;
    return false;
  }
  bool shown(const std::string& text) const {
    for (const auto& s : console_->screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // Output to a disk file on unit 6, as an opened channel leaves it.
  void open_disk_output(const std::string& name) {
    Session.output_mode = 2;
    PrintLayout.output_unit = UNIT_OUTPUT_FILE;
    create_unit_file(UNIT_OUTPUT_FILE, name);
    ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  }

  PromptBackend* console_ = nullptr;
  FakePrinter* printer_ = nullptr;
};

inline constexpr uint16_t KEY_Y = 0x1579;
inline constexpr uint16_t KEY_N = 0x316E;
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_ESC = 0x011B;

// The output file dialog of the tests: answers with the next name of a list
// (an empty name is Esc) and may change the header it is given.
struct FakeFileDialog {
  static inline std::vector<std::string> names;
  static inline std::string header;
  static inline int calls = 0;
  static int ask(FixedText<40>& name, FixedText<80>& job) {
    ++calls;
    if (!header.empty()) job.assign(header);
    if (names.empty() || names.front().empty()) {
      if (!names.empty()) names.erase(names.begin());
      return 1;
    }
    name.assign(names.front());
    names.erase(names.begin());
    return 0;
  }
  static void install(std::vector<std::string> answers) {
    names = std::move(answers);
    header.clear();
    calls = 0;
    OutputDialogs.ask_output_file = &ask;
  }
};

}  // namespace qex::test
