#pragma once
// The cluster start panel on the headless screen: the module's tables, the
// sample towns.qex in the test's directory, matrix files made by qex_mkdata,
// keys typed in the macro byte format and the screen kept at every key wait.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frame/session.h"
#include "modules/cluster/cluster_panel.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/support/mkdata_tool.h"

namespace qex::test {

// The screen as the user sees it while the program waits for a key: the
// characters as code-page bytes and the attributes, 80 a row.
struct PanelShot {
  std::vector<uint8_t> chars, attrs;
  std::string text(int r, int c, int n) const {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += static_cast<char>(chars.at(static_cast<size_t>((r - 1) * 80 + c - 1 + i)));
    return out;
  }
  uint8_t attr(int r, int c) const { return attrs.at(static_cast<size_t>((r - 1) * 80 + c - 1)); }
  bool holds(std::string_view s) const {
    for (int r = 1; r <= 25; ++r)
      if (text(r, 1, 80).find(s) != std::string::npos) return true;
    return false;
  }
};

inline PanelShot take_panel_shot(const Console& c) {
  PanelShot s;
  for (int r = 1; r <= 25; ++r)
    for (int col = 1; col <= 80; ++col) {
      s.chars.push_back(c.cells.char_at(r, col));
      s.attrs.push_back(c.cells.attr_at(r, col));
    }
  return s;
}

// Key bytes of the macro format: a character is its byte, an extended key 0
// and its scan code.
inline constexpr std::string_view F1 = std::string_view("\0\x3B", 2);
inline constexpr std::string_view F2 = std::string_view("\0\x3C", 2);
inline constexpr std::string_view F4 = std::string_view("\0\x3E", 2);
inline constexpr std::string_view PGUP = std::string_view("\0\x49", 2);
inline constexpr std::string_view ESC = "\x1B";

class PanelTest : public ClusterTest {
 protected:
  void SetUp() override {
    ClusterTest::SetUp();
    set_module_identity({MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                         "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
    ASSERT_EQ(init_cluster_panel(), 0);
    std::filesystem::copy_file(std::filesystem::path(QEX_BINARY_DIR) / "samples" / "towns.qex",
                               path("towns.qex"));
    Session.input_file_state = 1;
    Session.condition_file_state = 2;
    Session.output_mode = 1;
    Session.report_style = 1;
    backend().on_key_wait = [this](const Console& c) { shots_.push_back(take_panel_shot(c)); };
  }

  void keys(std::string_view macro) {
    const std::vector<uint8_t> bytes(macro.begin(), macro.end());
    for (uint16_t w : key_words_from_macro_bytes(bytes)) backend().script.push_back(w);
  }

  // Runs the built tool in the test's directory; its exit status.
  int mkdata(const std::string& arguments) {
    return test::run_mkdata(arguments);
  }
  // A 3 x 3 matrix file of the type, resting on 20 cases.
  void make_matrix(const std::string& name, int type) {
    write_file(name + ".csv", "ALPHA,BETA,GAMMA\n1\n0.5,1\n0.25,0.75,1\nmean,1.5,2.5,3.5\n");
    ASSERT_EQ(mkdata("matrix --type " + std::to_string(type) + " --cases 20 --header \"Three of type " +
                     std::to_string(type) + "\" " + name + ".csv " + name),
              0)
        << read_file("mkdata.err");
  }

  // The towns opened through the data block (F1) and the variables listed.
  void open_towns(std::string_view list = "2 3") {
    keys(F1);
    keys("towns.qex\r");
    if (!list.empty()) {
      keys("v");
      keys(list);
      keys("\r");
    }
  }

  const PanelShot& last_shot() const { return shots_.back(); }
  // The first key wait whose screen holds the text, or nullptr.
  const PanelShot* shot_with(std::string_view s) const {
    for (const PanelShot& shot : shots_)
      if (shot.holds(s)) return &shot;
    return nullptr;
  }
  std::string now(int r, int c, int n) const { return take_panel_shot(console()).text(r, c, n); }
  uint8_t role(int r) const { return ScreenAttributes.roles[static_cast<size_t>(r)]; }

  std::vector<PanelShot> shots_;
};

}  // namespace qex::test
