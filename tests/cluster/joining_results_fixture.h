#pragma once
// The joining results on a headless console with a report on a disk file:
// output on unit 6, the ASCII print character set, a frozen clock, and a
// console that can slip a break key in while the program writes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/session.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/joining_driver.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "tests/cluster/cluster_files.h"
#include "tests/cluster/cluster_fixture.h"

namespace qex::test {

inline constexpr uint16_t KEY_ESC_WORD = 0x011B;
inline constexpr uint16_t KEY_ENTER_WORD = 0x1C0D;
inline constexpr uint16_t KEY_Y_WORD = 0x1579;
inline constexpr uint16_t KEY_N_WORD = 0x316E;
inline constexpr uint16_t KEY_UP_WORD = 0x4800, KEY_DOWN_WORD = 0x5000;
inline constexpr uint16_t KEY_PGUP_WORD = 0x4900, KEY_PGDN_WORD = 0x5100;
inline constexpr uint16_t KEY_HOME_WORD = 0x4700, KEY_END_WORD = 0x4F00;

inline uint16_t letter(char c) {
  return static_cast<uint16_t>(static_cast<uint8_t>(c));
}

// Once armed, the n-th look at an empty keyboard finds Ctrl-C there, and the
// keys to follow are scripted then.
class BreakingBackend : public HeadlessBackend {
 public:
  int break_in = 0;  // looks to go; 0 disarmed
  std::vector<uint16_t> after_break;
  bool progress_open_at_break = false;

  void poll_input(Console& c, int timeout_ms) override {
    if (timeout_ms == 0 && c.keys.empty() && break_in > 0 && --break_in == 0) {
      progress_open_at_break = progress_box_open();
      c.keys.push(KEY_CTRL_C);
      for (uint16_t k : after_break) script.push_back(k);
    }
    HeadlessBackend::poll_input(c, timeout_ms);
  }
};

class JoiningResultsTest : public ClusterTest {
 protected:
  void SetUp() override {
    ClusterTest::SetUp();
    auto b = std::make_unique<BreakingBackend>();
    backend_ = b.get();
    console().set_backend(std::move(b));
    backend_->date_time = DosDateTime{4, 1991, 3, 7, 9, 5, 2, 0};
    set_module_identity({MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                         "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
    Session.long_screen_rows = 25;
    Session.output_mode = 1;
    Session.report_style = 2;
    Session.job_header_line().assign("ANNUAL SURVEY 1991");
    PrintLayout.print_charset = PRINT_CHARSET_ASCII;
    select_print_charset();
  }

  BreakingBackend& keys_backend() { return *backend_; }
  void keys(std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) backend_->script.push_back(w);
  }
  void type(const std::string& text) {
    for (char c : text) backend_->script.push_back(letter(c));
  }
  // Every screen as the user saw it at a wait for a key.
  void watch_screens() {
    backend_->on_key_wait = [this](const Console& c) { screens.push_back(screen_text(c)); };
  }
  std::vector<std::string> screens;
  bool shown(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string row_of(const std::string& screen, int row) {
    size_t start = 0;
    for (int r = 1; r < row; ++r) start = screen.find('\n', start) + 1;
    return screen.substr(start, screen.find('\n', start) - start);
  }

  // Reports go to report.txt on unit 6.
  void open_disk_output() {
    Session.output_mode = 2;
    PrintLayout.output_unit = UNIT_OUTPUT_FILE;
    create_unit_file(UNIT_OUTPUT_FILE, "report.txt");
    ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
    Session.page_heading.assign("QEX/3:  CLUSTER ANALYSIS");
    Session.page_heading_length = 24;
  }
  std::string report() { return read_file("report.txt"); }

  // A raw-data file in use, its name and header in the session.
  void use_data(const RawDataSpec& spec, const std::string& name = "data.qex") {
    write_bytes(path(name), raw_data_file(spec));
    use_raw_data(name);
    Session.input_file_name.assign(name);
    Session.data_file_header.assign("Cluster test data");
    ClusterSpec.method = METHOD_JOINING;
  }
  // A matrix file in use, with every variable chosen.
  void use_matrix_file(const MatrixSpec& spec, const std::string& name = "dist.qex") {
    write_bytes(path(name), matrix_file(spec));
    std::vector<int16_t> all;
    for (size_t i = 1; i <= spec.matrix.size(); ++i) all.push_back(static_cast<int16_t>(i));
    use_matrix(name, all);
    Session.matrix_file_name.assign(name);
    Session.matrix_file_header.assign("Cluster test matrix");
    ClusterSpec.method = METHOD_JOINING;
  }

 private:
  BreakingBackend* backend_ = nullptr;
};

}  // namespace qex::test
