#pragma once
// The reliability module on the headless console, as its start panel and
// driver run: its work storage with the
// window pool, its records at their start values, the sample scale.qex in the
// test's directory, keys typed in the macro byte format and the screen kept
// at every key wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frame/module_frame.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/reliability/reliability_panel.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/two_list_entry.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/mkdata_tool.h"

namespace qex::test {

// The screen while the program waits for a key: 25 rows of code-page bytes.
struct RelShot {
  std::vector<std::string> rows;
  std::string text(int r, int c, int n) const {
    return rows.at(static_cast<size_t>(r - 1)).substr(static_cast<size_t>(c - 1), static_cast<size_t>(n));
  }
  bool holds(std::string_view s) const {
    for (const std::string& r : rows)
      if (r.find(s) != std::string::npos) return true;
    return false;
  }
};

inline constexpr std::string_view KEY_F1 = std::string_view("\0\x3B", 2);
inline constexpr std::string_view KEY_F2 = std::string_view("\0\x3C", 2);
inline constexpr std::string_view KEY_ESC = "\x1B";

class ReliabilityModuleTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    Session.output_mode = 1;
    Session.report_style = 1;
    Session.condition_file_state = 2;
    reset_reliability_records();
    TwoListLines = TwoListLinesRecord{};
    ASSERT_EQ(init_module_work_array(RELIABILITY_WORK_BYTES), 0);
    ASSERT_EQ(init_reliability_panel(), 0);
    std::filesystem::copy_file(std::filesystem::path(QEX_BINARY_DIR) / "samples" / "scale.qex",
                               path("scale.qex"));
    backend().on_key_wait = [this](const Console& c) {
      RelShot s;
      for (int r = 1; r <= 25; ++r) {
        std::string row;
        for (int col = 1; col <= 80; ++col) row += static_cast<char>(c.cells.char_at(r, col));
        s.rows.push_back(row);
      }
      shots_.push_back(s);
    };
  }

  void keys(std::string_view macro) {
    const std::vector<uint8_t> bytes(macro.begin(), macro.end());
    for (uint16_t w : key_words_from_macro_bytes(bytes)) backend().script.push_back(w);
  }
  // The sample named as the data file: the panel opens it when it draws.
  void name_scale_file() {
    Session.input_file_name.assign("scale.qex");
    Session.input_file_state = INPUT_NAMED;
  }
  // A 3 x 3 matrix file of the type on `cases` cases.
  void make_matrix(const std::string& name, int type, int cases = 20) {
    const std::string sd = type <= 2 ? "sd,2,3,4\n" : "";
    write_file(name + ".csv", "ALPHA,BETA,GAMMA\n1\n0.5,1\n0.25,0.75,1\nmean,1.5,2.5,3.5\n" + sd);
    ASSERT_EQ(run_mkdata("matrix --type " + std::to_string(type) + " --cases " + std::to_string(cases) +
                         " --header \"Three\" " + name + ".csv " + name),
              0)
        << read_file("mkdata.err");
  }
  bool shown(std::string_view s) const {
    for (const RelShot& shot : shots_)
      if (shot.holds(s)) return true;
    return false;
  }

  std::vector<RelShot> shots_;
};

}  // namespace qex::test
