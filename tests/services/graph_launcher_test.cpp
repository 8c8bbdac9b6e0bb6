/*
 * Checks how launch_graph_viewer picks, starts and stops the external graph programs, going by the
 * graph's state byte and the memory mode. The fixture links the program names to one fake
 * executable. A test writes a plan of the states and errors the fake is to leave, launches the
 * graph, then compares the fake's log, the captured error line and the final state. Log, plan
 * position and state outlast a launch, so a test that launches again resets the ones it depends
 * on. Several tests also compare free DOS memory or the launcher's block list before and after a
 * run.
 */
#include "services/graph_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/child_programs.h"
#include "frame/key_reader.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "frame/dos_primitives.h"
#include "platform/bytes.h"
#include "platform/dos_memory.h"
#include "services/graph_programs.h"
#include "services/graph_records.h"
#include "tests/services/cgi_kit_double.h"
#include "tests/services/test_graph.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/saved_environment.h"

namespace qex {
namespace {

// The first five names belong to the path that passes the graph from program to program; qscope_n
// is the single viewer that is started when the low memory path is taken.
constexpr const char* PROGRAMS[] = {"qxg_see", "qxg_lay", "qxg_util", "qxg_grhe", "qxg_err1", "qscope_n"};

// Tests start with a prepared graph, all programs installed and the high memory path chosen, and
// change only what their case needs.
class GraphLauncherTest : public test::HeadlessTest {
 protected:
  // The lib directory has to exist before install puts links into it, and the variables have to be
  // set before a launch, because the programs read them from the environment they are given.
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(mkdir(path("lib").c_str(), 0755), 0);
    for (const char* p : PROGRAMS) install(p);
    setenv("QEX_LIBEXEC", path("lib").c_str(), 1);
    // Only the system directories stay on PATH, so a program that a test removes from lib is not
    // found in some directory of the user's own.
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("FAKE_GRAPH_LOG", path("log").c_str(), 1);
    setenv("FAKE_GRAPH_PLAN", path("plan").c_str(), 1);
    unsetenv("CGIPATH");
    unsetenv("QXG_TEST");
    unsetenv("BADNAME");
    reset_graph_launcher();
    // High mode fixes the path whatever memory is free; in auto mode the amount left by earlier
    // allocations would decide which programs run.
    SystemOptions.memory_mode = MEMORY_MODE_HIGH;
    set_cgi_kit(&kit_);
    // Row 25 is noted at each wait for a key, so one message means one wait. A test that expects a
    // message must script a key for it, or the wait throws ScriptExhausted.
    backend().on_key_wait = [this](const Console& c) { messages_.push_back(screen_row_text(c, 25)); };
    make_graph();
  }
  void TearDown() override {
    // The launcher holds a plain pointer to kit_, a member of this fixture, so it is cleared
    // before the fixture is destroyed.
    set_cgi_kit(nullptr);
    HeadlessTest::TearDown();
  }
  // symlink fails on a name that exists, so a name can be installed again only after uninstall.
  // The first word of a log line tells which link was started.
  void install(const std::string& name) {
    ASSERT_EQ(symlink(FAKE_GRAPH_PROGRAM, path("lib/" + name).c_str()), 0);
  }
  void uninstall(const std::string& name) { std::remove(path("lib/" + name).c_str()); }
  // A plan line holds the program name, the state it leaves ("-" for none), its result, and
  // optionally an error number and an environment string: "qxg_util - 1 650" fails with error 650.
  // Writing a new plan does not rewind it; for that a test removes plan.step.
  void plan(const std::string& lines) { write_file("plan", lines); }
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file("log"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The program names of the log, in order.
  std::vector<std::string> programs_run() const {
    std::vector<std::string> names;
    // A line without a blank makes find return npos, and substr then takes the whole line as the
    // name.
    for (const std::string& l : log()) names.push_back(l.substr(0, l.find(' ')));
    return names;
  }
  // A graph of one series of three points, as a builder leaves it.
  void make_graph() {
    // The points are (1,1), (2,4) and (3,9). The in-use count is set by hand because set_point
    // writes through the block and not through the series.
    state_ = test::make_test_graph("Means of the clusters", "mean", "variable");
    ASSERT_NE(state_.bytes(), nullptr);
    for (int i = 1; i <= 3; ++i) graph_point_block(1).set_point(i, float(i), float(i * i));
    graph_series(1).set_points_in_use(3);
  }
  std::string address_text() const {
    char buf[16];
    // Segment and offset are written in hex without leading zeros. The longest text, ffff:ffff,
    // needs ten bytes with its NUL.
    std::snprintf(buf, sizeof buf, "%x:%x", state_.address().segment(), state_.address().offset());
    return buf;
  }

  test::CgiKitDouble kit_;
  GraphViewerState state_;
  std::vector<std::string> messages_;
  // Constructed with the fixture, so before SetUp changes the variables. A test that sets a
  // further variable should add its name here.
  test::SavedEnvironment env_{"QEX_LIBEXEC", "PATH", "FAKE_GRAPH_LOG", "FAKE_GRAPH_PLAN", "FAKE_GRAPH_COPY",
                              "CGIPATH", "QXG_TEST", "BADNAME"};
};

// A program finds the state that the plan line before it left: qxg_util leaves 1, which starts
// qxg_see with state=1; that leaves 9, which starts qxg_lay. The exception is 22, left by
// qxg_grhe: the launcher acts on it itself, and the next program sees state=10. State 4 ends the
// loop.
TEST_F(GraphLauncherTest, TheStateTableChoosesEachProgramUntilTheGraphIsFinished) {
  plan("qxg_util 1 0\nqxg_see 9 0\nqxg_lay 13 0\nqxg_grhe 22 0\nqxg_lay 28 0\nqxg_see 4 0\n");
  const uint16_t free_before = dos_largest_free_paragraphs();
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  const std::vector<std::string> lines = log();
  ASSERT_EQ(lines.size(), 6u) << read_file("log");
  // The blanks on both sides make the whole argument match, so 12:3 would not be found inside
  // 12:34.
  const std::string arg = " " + address_text() + " ";
  const char* expected[] = {"qxg_util" , "qxg_see", "qxg_lay", "qxg_grhe", "qxg_lay", "qxg_see"};
  const char* states[] = {"state=3", "state=1", "state=9", "state=13", "state=10", "state=28"};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), expected[i]);
    EXPECT_NE(lines[i].find(arg), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(states[i]), std::string::npos) << lines[i];
  }
  // State 22 gave the series fresh buffers of 15 unset points...
  EXPECT_NE(lines[4].find("series1=15"), std::string::npos) << lines[4];
  // ... which the end of the run freed, with every other block of the run.
  EXPECT_TRUE(GraphLauncher.own_blocks.empty());
  EXPECT_EQ(dos_largest_free_paragraphs(), free_before);
  // The run had hung buffers of its own on the series. They are freed by now, so the chain must
  // lead to the static block again or it would point into released memory.
  EXPECT_EQ(graph_series(1).point_chain(), graph_point_block(1).address());
  EXPECT_EQ(state_.state(), GRAPH_STATE_FINISHED);
  EXPECT_TRUE(state_.work_buffer().is_null());
}

// An empty plan lets one program run and then the graph ends, so the log holds just the program
// that the start state chose. States 0, 4, 17 and 31 start nothing, and the launch still returns
// 0.
TEST_F(GraphLauncherTest, TheStartStateDecidesTheFirstProgram) {
  const struct {
    uint8_t start;
    const char* first;  // "" none
  } cases[] = {{GRAPH_STATE_UNSET, "qxg_util"}, {30, "qxg_util"}, {25, "qxg_util"}, {2, "qxg_see"},
               {11, "qxg_lay"},              {16, "qxg_grhe"}, {0, ""},          {17, ""},
               {31, ""},                      {4, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.start));
    std::remove(path("log").c_str());
    plan("");
    std::remove(path("plan.step").c_str());
    // The same graph serves all the cases; only its state, the log and the plan position are set
    // back.
    state_.set_state(c.start);
    EXPECT_EQ(launch_graph_viewer(state_), 0);
    const auto names = programs_run();
    if (*c.first == 0) {
      EXPECT_TRUE(names.empty());
    } else {
      ASSERT_EQ(names.size(), 1u);
      EXPECT_EQ(names[0], c.first);
    }
  }
}

// The error number decides the state in which qxg_err1 starts: 650 gives 23, while 5 gives 9. When
// the error program is missing or fails itself, the message still carries the text of the first
// error, not that of the second failure.
TEST_F(GraphLauncherTest, ErrorsGoToTheErrorProgramOrEndTheGraphWithTheirText) {
  struct Case {
    const char* what;
    std::string plan;
    std::vector<std::string> missing;
    std::vector<std::string> programs;
    std::string message;  // "" none
  };
  const std::vector<Case> cases = {
      {"own error 650 leads to the error program in state 23", "qxg_util - 1 650\nqxg_err1 4 0\n", {},
       {"qxg_util", "qxg_err1"}, ""},
      {"own error 5 leads to it in state 9", "qxg_util - 1 5\nqxg_err1 4 0\n", {}, {"qxg_util", "qxg_err1"}, ""},
      {"a missing program ends the graph", "", {"qxg_util"}, {}, " QEX:QUILLSCOPE ERROR: File not found"},
      {"a missing error program as well", "qxg_util - 1 5\n", {"qxg_err1"}, {"qxg_util"},
       " QEX:QUILLSCOPE ERROR: Insufficient DOS work space"},
      {"an error program that fails", "qxg_util - 1 5\nqxg_err1 - 1\n", {}, {"qxg_util", "qxg_err1"},
       " QEX:QUILLSCOPE ERROR: Insufficient DOS work space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path("log").c_str());
    std::remove(path("plan.step").c_str());
    plan(c.plan);
    for (const std::string& m : c.missing) uninstall(m);
    messages_.clear();
    // A key is scripted only where a message is due. An unexpected message would find no key and
    // end the test with an exception.
    if (!c.message.empty()) script({'x'});
    // The case before left the graph finished, so it is made ready to start again.
    state_.set_state(GRAPH_STATE_PREPARED);
    EXPECT_EQ(launch_graph_viewer(state_), 0);
    EXPECT_EQ(programs_run(), c.programs) << read_file("log");
    if (c.programs.size() == 2) {
      const std::string err_line = log()[1];
      // The plan text itself tells which pair to look for: a plan that contains 650 expects state
      // 23, the others state 9.
      EXPECT_NE(err_line.find(c.plan.find("650") != std::string::npos ? "state=23 err=650" : "state=9 err=5"),
                std::string::npos)
          << err_line;
    }
    if (c.message.empty()) {
      EXPECT_TRUE(messages_.empty());
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].substr(0, c.message.size()), c.message);
    }
    EXPECT_EQ(state_.state(), GRAPH_STATE_FINISHED);
    // The links go back in place because the next case counts on a full set of programs.
    for (const std::string& m : c.missing) install(m);
  }
}

TEST_F(GraphLauncherTest, AProgramThatCannotBeStartedShowsTheSpawnsError) {
  // The link goes first, since writing to the name would follow it and overwrite the fake program
  // that all the names share.
  uninstall("qxg_util");
  // The literal is split after \x7f because the E of ELF is a hex digit and would be taken into
  // the escape. The length 13 is 1 + 3 + 2 + 7 bytes: enough to look like an ELF file, not enough
  // to be one.
  write_file("lib/qxg_util", std::string("\x7f" "ELF\x02\x01garbage", 13));
  // With the execute bit set, the start gets past the permission check and fails on the contents.
  ASSERT_EQ(chmod(path("lib/qxg_util").c_str(), 0755), 0);
  script({'x'});
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].substr(0, 42), " QEX:QUILLSCOPE ERROR: Not executable file");
  EXPECT_TRUE(programs_run().empty());
}

// The launch never reaches its normal end here, so the blocks have to be released while the
// exception unwinds the stack.
TEST_F(GraphLauncherTest, ARunLeftByAnExceptionGivesItsBlocksBack) {
  uninstall("qxg_util");
  const uint16_t free_before = dos_largest_free_paragraphs();
  // The error message waits for a key that the script does not have.
  EXPECT_THROW(launch_graph_viewer(state_), ScriptExhausted);
  EXPECT_EQ(dos_largest_free_paragraphs(), free_before);
  EXPECT_TRUE(GraphLauncher.own_blocks.empty());
}

TEST_F(GraphLauncherTest, ProgramsThatKeepHandingTheGraphOnAreStopped) {
  std::string lines;
  // State 1 always leads to qxg_see and state 3 back to qxg_util, an endless exchange. One more
  // line is added below, so a run of exactly GRAPH_PROGRAM_LIMIT programs shows that the limit
  // ended it and not the end of the plan.
  for (int i = 0; i < GRAPH_PROGRAM_LIMIT; ++i) lines += i % 2 == 0 ? "qxg_util 1 0\n" : "qxg_see 3 0\n";
  lines += "qxg_util 1 0\n";
  plan(lines);
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_EQ(programs_run().size(), size_t(GRAPH_PROGRAM_LIMIT));
  EXPECT_EQ(state_.state(), GRAPH_STATE_FINISHED);
  EXPECT_TRUE(GraphLauncher.own_blocks.empty());
}

TEST_F(GraphLauncherTest, TheSeeProgramGetsTheFirstFreeMetafileNameAndOnlyAllowedStrings) {
  write_file("meta0000.cgm", "x");
  write_file("meta0001.cgm", "x");
  // The layout program leaves a string of its own, and one that no graph program may set.
  plan("qxg_util 1 0 -1 QXG_TEST=left\nqxg_see 4 0\n");
  // This value is set in the module's own environment and reaches the program by inheritance,
  // unlike QXG_TEST, which the launcher passes on from one graph program to the next.
  setenv("BADNAME", "module", 1);
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  const auto lines = log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("env=portrait,meta0002.cgm,left,module"), std::string::npos) << lines[1];
  // Names 0 and 1 were taken and 2 was handed out, so the next search starts at 3.
  EXPECT_EQ(GraphLauncher.metafile_counter, 3);
  // The strings went to that program alone, never into the module's environment.
  EXPECT_EQ(std::getenv("QXG_TEST"), nullptr);
  EXPECT_EQ(std::getenv("METAOUTPUT"), nullptr);

  // The next graph starts from the name and counter that the last one left.
  write_file("meta0002.cgm", "x");
  std::remove(path("log").c_str());
  std::remove(path("plan.step").c_str());
  plan("qxg_util 1 0\nqxg_see 4 0\n");
  state_.set_state(GRAPH_STATE_PREPARED);
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  // The dash in third place shows that the QXG_TEST string of the first graph did not carry over
  // to the second.
  EXPECT_NE(log()[1].find("env=portrait,meta0003.cgm,-"), std::string::npos) << log()[1];
}

TEST_F(GraphLauncherTest, OnlyAllowedEnvironmentStringsPass) {
  // ORIENTATION, METAOUTPUT and names that begin with QXG_ in capitals pass. An entry is refused
  // when it has no equals sign, no name, a lower case prefix or, as in the last one, a control
  // character in its value.
  const std::pair<const char*, bool> cases[] = {
      {"ORIENTATION=landscape", true}, {"METAOUTPUT=meta0001.cgm", true}, {"QXG_COLOURS=16", true},
      {"LD_PRELOAD=/tmp/x.so", false},  {"PATH=/tmp", false},              {"QXG_X", false},
      {"=value", false},                {"qxg_low=1", false},              {"QXG_A=b\x1b[2J", false}};
  for (const auto& [entry, ok] : cases) EXPECT_EQ(allowed_graph_environment(entry), ok) << entry;
}

TEST_F(GraphLauncherTest, TheMetafileSearchEndsWhenEveryNameIsTaken) {
  for (int i = 0; i < METAFILE_NAMES; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "meta%04d.cgm", i);
    std::ofstream(path(name)) << "x";
  }
  // The search tries 42 up to 9999, goes on from 0 and tests 41 last, which leaves the counter at
  // 42 again.
  GraphLauncher.metafile_counter = 42;
  plan("qxg_util 1 0\nqxg_see 4 0\n");
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  ASSERT_EQ(log().size(), 2u);
  // After 10000 tests the counter is back where it began, and the last name
  // written is the one overwritten.
  EXPECT_NE(log()[1].find("meta0041.cgm"), std::string::npos) << log()[1];
  EXPECT_EQ(GraphLauncher.metafile_counter, 42);
}

TEST_F(GraphLauncherTest, AGraphNeedsNoDosMemoryBeyondWhatTheProgramPlacedAtStart) {
  // The module's work storage has taken all that was left.
  uint16_t err = 0;
  while (dos_largest_free_paragraphs() > 0) dos_allocate(dos_largest_free_paragraphs(), err);
  // With no paragraph free, auto mode turns to the single viewer. That path must then work without
  // allocating, or a message would appear.
  SystemOptions.memory_mode = MEMORY_MODE_AUTO;
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_EQ(programs_run(), std::vector<std::string>{"qscope_n"});
  // The streamed messages_[0] is evaluated only when the check fails, that is, when the list has
  // an element.
  EXPECT_TRUE(messages_.empty()) << messages_[0];
}

// Auto mode takes the program chain with 400000 bytes free and the single viewer with 150000. Low
// and high mode ignore the amount, and a mode that is none of these, such as 3, starts nothing.
TEST_F(GraphLauncherTest, TheMemoryModeChoosesThePath) {
  const struct {
    int16_t mode;
    uint32_t free_bytes;
    const char* first;
  } cases[] = {{MEMORY_MODE_AUTO, 400000, "qxg_util"}, {MEMORY_MODE_AUTO, 150000, "qscope_n"},
               {MEMORY_MODE_LOW, 400000, "qscope_n"},  {MEMORY_MODE_HIGH, 140000, "qxg_util"},
               {3, 400000, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.free_bytes);
    std::remove(path("log").c_str());
    std::remove(path("plan.step").c_str());
    plan("");
    // Resetting the memory invalidates the records and state_, so the records are reset next and
    // the graph is built anew before anything is measured.
    reset_dos_memory();
    reset_graph_records();
    make_graph();
    // What stays free after the graph records and the launcher's buffers.
    uint16_t err = 0;
    const uint32_t have = uint32_t(dos_largest_free_paragraphs()) * 16;
    // The difference must exceed one paragraph, or the unsigned size below would come out as zero
    // or wrap round.
    ASSERT_GT(have, c.free_bytes + 16);
    // The block's own header takes one paragraph more than is asked for, hence the - 1. With
    // 600000 bytes free and 400000 wanted, 12499 paragraphs are asked for; block and header take
    // 200000 bytes and exactly 400000 remain.
    ASSERT_NE(dos_allocate((have - c.free_bytes) / 16 - 1, err), 0);
    ASSERT_LE(uint32_t(dos_largest_free_paragraphs()) * 16, c.free_bytes);
    SystemOptions.memory_mode = c.mode;
    EXPECT_EQ(launch_graph_viewer(state_), 0);
    const auto names = programs_run();
    if (*c.first == 0) {
      EXPECT_TRUE(names.empty());
    } else {
      ASSERT_FALSE(names.empty());
      EXPECT_EQ(names[0], c.first);
    }
  }
}

TEST_F(GraphLauncherTest, TheDriverTakesTheGraphDataAreaWhenItIsLargeEnough) {
  uint16_t err = 0;
  // The division rounds down, so one paragraph is added: 5938 paragraphs are 95008 bytes, enough
  // for the 95000 stated below.
  const uint16_t area = dos_allocate(95000 / 16 + 1, err);
  ASSERT_NE(area, 0);
  state_.set_data_area(FarPtr::from_seg_off(area, 0));
  state_.set_data_area_size(95000);
  plan("qxg_util 1 0\nqxg_see 4 0\n");
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  // The kit is given the area by its linear address, segment times 16, together with the 50000
  // bytes it needs. The area is taken back before the driver is unloaded.
  const std::vector<std::string> expected = {"query", "load", "need", "give " + std::to_string(uint32_t(area) * 16) + " 50000",
                                             "query", "query", "take back", "query", "unload"};
  EXPECT_EQ(kit_.calls, expected);

  // A driver that needs more gets a block of its own for the see program,
  // released after it.
  kit_ = test::CgiKitDouble{};
  // 120000 bytes no longer fit in the area of 95000. The launcher's pointer to kit_ still holds,
  // because the assignment replaced the contents and not the object.
  kit_.memory_need = 120000;
  std::remove(path("plan.step").c_str());
  state_.set_state(GRAPH_STATE_PREPARED);
  const uint16_t free_before = dos_largest_free_paragraphs();
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_EQ(kit_.state, DRIVER_NOT_LOADED);
  EXPECT_EQ(dos_largest_free_paragraphs(), free_before);
  EXPECT_NE(std::find(kit_.calls.begin(), kit_.calls.end(), "unload"), kit_.calls.end());
}

TEST_F(GraphLauncherTest, DriverFailuresBeforeTheLoopEndTheRunWithTheErrorProgram) {
  kit_.query_status = 777;
  plan("qxg_err1 4 0\n");
  // A failure before the first program is started returns 1, whereas errors inside the program
  // loop return 0 and are reported on the way.
  EXPECT_EQ(launch_graph_viewer(state_), 1);
  const auto lines = log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("qxg_err1"), std::string::npos);
  EXPECT_NE(lines[0].find("state=9 err=777"), std::string::npos) << lines[0];
  EXPECT_TRUE(GraphLauncher.own_blocks.empty());

  // A load the kit refuses is not an error: the graph goes on without the driver.
  kit_ = test::CgiKitDouble{};
  kit_.load_failures = {CGI_LOAD_REFUSED};
  std::remove(path("log").c_str());
  std::remove(path("plan.step").c_str());
  plan("qxg_util 1 0\nqxg_see 4 0\n");
  state_.set_state(GRAPH_STATE_PREPARED);
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_EQ(programs_run(), (std::vector<std::string>{"qxg_util", "qxg_see"}));
}

TEST_F(GraphLauncherTest, AMissingKitConfigurationIsLookedUpAndAsked) {
  set_cgi_kit(nullptr);  // the stand-in kit
  ASSERT_EQ(mkdir(path("kit").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path("empty").c_str(), 0755), 0);
  write_file("kit/cgi.cfg", "driver\n");
  // The prompt opens a window, which needs the window pool.
  set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
  // CGIPATH names no readable cgi.cfg (here: the current directory's).
  setenv("CGIPATH", "", 1);
  // The prompt takes a directory that has the file.
  std::vector<uint16_t> typed;
  std::string answer = "kit";
  for (char ch : answer) typed.push_back(uint8_t(ch));
  typed.push_back(13);
  for (uint16_t k : typed) backend().script.push_back(k);
  std::string prompt;
  backend().on_key_wait = [&](const Console& c) {
    // Only the first wait is kept, when the prompt is on the screen and nothing has been typed
    // yet.
    if (prompt.empty()) prompt = screen_text(c);
  };
  plan("qxg_util 1 0\nqxg_see 4 0\n");
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  EXPECT_NE(prompt.find(" Enter path to CGI.CFG: "), std::string::npos) << prompt;
  EXPECT_EQ(programs_run(), (std::vector<std::string>{"qxg_util", "qxg_see"}));
  EXPECT_EQ(GraphLauncher.request.config_directory, answer);

  // Esc at the prompt gives the graph up before any program starts.
  std::remove(path("log").c_str());
  std::remove(path("plan.step").c_str());
  state_.set_state(GRAPH_STATE_PREPARED);
  backend().script.push_back(27);
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  // No program ran, so the prompt came up again even though the first graph had stored an answer.
  EXPECT_TRUE(programs_run().empty());
  EXPECT_EQ(state_.state(), GRAPH_STATE_FINISHED);
}

// Runs the same graph through the single viewer, which reads a plot file and a profile in place of
// the shared state.
class SimpleViewerTest : public GraphLauncherTest {
 protected:
  void SetUp() override {
    GraphLauncherTest::SetUp();
    SystemOptions.memory_mode = MEMORY_MODE_LOW;
    // The fake copies the plot file to this name, because the launcher has deleted LASTPLOT.QXG by
    // the time it returns.
    setenv("FAKE_GRAPH_COPY", path("seen.qxg").c_str(), 1);
  }
};

TEST_F(SimpleViewerTest, TheDefaultProfileIsMadeAndTheViewerGetsThePlotFile) {
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  const std::string profile = read_file("config.gra");
  // The size is the sum of its parts: 149 bytes up to the first series record, ten records of 29
  // bytes, and the closing '0'.
  ASSERT_EQ(profile.size(), 440u);
  // Magic, kind, the state's profile bytes, then title slot 1 and slot 6.
  EXPECT_EQ(profile.substr(0, 13), std::string("\x05\x05\x03\x03G\0\0\0\x01\0\0\x06\x04", 13));
  // Title entries start at byte 13 and are 7 bytes long, so slot 6 lies at 13 + 5 * 7 = 48. The
  // lengths are given because the texts contain NUL bytes.
  EXPECT_EQ(profile.substr(13, 7), std::string("\0\x03\x01\0\0\x06\x04", 7));
  EXPECT_EQ(profile.substr(13 + 5 * 7, 7), std::string("\0\x01\x01\0\0\x06\x04", 7));
  // The series records start after the count 10 at byte 148; series 2's record.
  EXPECT_EQ(uint8_t(profile[148]), 10);
  EXPECT_EQ(profile.substr(149 + 29, 29),
            std::string("\0\0\x06\0\0\x05\0\0\0\0\0\x06\x04\x01\x0c\0\0\x04\x0c\0\0\0\x0c\0\0\0\x01\0\0", 29));
  EXPECT_EQ(profile.back(), '0');

  const auto lines = log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 26), "qscope_n LASTPLOT.QXG /7 f");
  EXPECT_FALSE(exists("LASTPLOT.QXG"));
  const std::string plot = read_file("seen.qxg");
  ASSERT_GT(plot.size(), 5u);
  EXPECT_EQ(plot.substr(0, 5), "\x05\x04\x03\x06G");
  EXPECT_EQ(plot.back(), '0');
  // The profile filled the state's unset profile bytes.
  EXPECT_EQ(state_.byte(25), 1);
}

TEST_F(SimpleViewerTest, ADamagedProfileIsReportedAndTheViewerStillRuns) {
  // The fourth byte is 4 where the default profile has 3. The file must keep these bytes: a
  // default is written only when there is no profile, never over one that fails to load.
  write_file("config.gra", "\x05\x05\x03\x04G");
  script({'x'});
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].substr(0, 38), " QEX:QUILLSCOPE ERROR:  profiler load ");
  EXPECT_EQ(programs_run(), (std::vector<std::string>{"qscope_n"}));
  EXPECT_EQ(read_file("config.gra"), "\x05\x05\x03\x04G");
}

TEST_F(SimpleViewerTest, APlotFileThatCannotBeWrittenWholeStartsNoViewer) {
  // A point chain whose counts do not add up to the stored count.
  graph_series(2).set_stored_points(11);
  script({'x'});
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].substr(0, 40), " QEX:QUILLSCOPE ERROR:  load impossible ");
  EXPECT_TRUE(programs_run().empty());
  // What had been written before the mismatch was noticed must be gone as well.
  EXPECT_FALSE(exists("LASTPLOT.QXG"));
}

TEST_F(SimpleViewerTest, TheViewerModeGoesOnTheCommandLine) {
  // With both values set the switch is /9; the untouched session above gives /7.
  MacroState.replaying = 1;
  Session.output_mode = 2;
  EXPECT_EQ(launch_graph_viewer(state_), 0);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].substr(0, 24), "qscope_n LASTPLOT.QXG /9");
}

}  // namespace
}  // namespace qex
