/*
 * Small shell scripts in the test directory stand in for the real child programs while the search,
 * the spawn and the reported results are checked. The fixture points QEX_LIBEXEC and PATH at
 * subdirectories there, so the place where a script is written decides whether the search finds it
 * and which one wins. A script shows what it was given by writing it to a file, which the test
 * reads once the call has returned with the exit code. The chosen spawn and the last error are
 * read from the global ChildProgramState.
 */
#include "frame/child_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/program_search.h"
#include "frame/session.h"
#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/window_stack.h"
#include "platform/dos_memory.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/saved_environment.h"

namespace qex {
namespace {

// Gives each test empty lib, bin and rel directories and a fresh search environment. Tests then
// differ only in the scripts they put there.
class ChildProgramsTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    for (const char* d : {"lib", "bin", "rel"}) ASSERT_EQ(mkdir(path(d).c_str(), 0755), 0);
    setenv("QEX_LIBEXEC", path("lib").c_str(), 1);
    // The entry rel is relative on purpose, for the cases that must not find it. The system
    // directories stay in the path because the scripts call touch.
    setenv("PATH", (path("bin") + ":rel:/usr/bin:/bin").c_str(), 1);
    // The record is global, so a spawn kind or error left by an earlier test would otherwise be
    // read as this test's result.
    ChildProgramState = ChildProgramStateRecord{};
  }
  // A shell script child at `where` (relative to the test directory).
  void uninstall_viewer() { std::remove(path("lib/qscope").c_str()); }
  // A mode without execute bits, such as 0644, makes a file that exists but cannot be run.
  void put_script(const std::string& where, const std::string& body, mode_t mode = 0755) {
    write_file(where, "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(chmod(path(where).c_str(), mode), 0);
  }

  // These are the variables that SetUp and the tests change. A test that sets another one should
  // add it here, since setenv acts on the whole process.
  test::SavedEnvironment env_{"QEX_LIBEXEC", "PATH", "SHELL", "QEX", "QXG_TEST"};
};

TEST_F(ChildProgramsTest, ProgramsAreFoundInTheirOwnPlacesOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // executables, relative to the test directory
    std::string name;
    std::string found;  // relative to the test directory; empty: not found
  };
  const std::vector<Case> cases = {
      {"the package's directory before PATH", {"lib/tool", "bin/tool"}, "tool", "lib/tool"},
      {"an absolute PATH entry", {"bin/tool"}, "tool", "bin/tool"},
      {"never the current directory", {"tool"}, "tool", ""},
      {"never a relative PATH entry", {"rel/tool"}, "tool", ""},
      {"DOS name lower-cased without .exe", {"bin/qex_tv"}, "QEX_TV.EXE", "bin/qex_tv"},
      {"lower-cased with .exe", {"bin/qex_tv.exe"}, "QEX_TV.EXE", "bin/qex_tv.exe"},
      {"the name as given first", {"lib/Tool", "lib/tool"}, "Tool", "lib/Tool"},
      {"a name with a directory is not searched", {"lib/tool"}, "lib/tool", ""},
      {"padded name", {"lib/tool"}, "tool    ", "lib/tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : c.files) put_script(f, "exit 0");
    // A failed search must leave the output string alone, which only a value set beforehand can
    // show.
    std::string full = "untouched";
    const int found = find_child_program(c.name, full);
    if (c.found.empty()) {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(full, "untouched");
    } else {
      EXPECT_EQ(found, 1);
      EXPECT_EQ(full, path(c.found));
    }
    // Without this, lib/tool from the first case would still be there in the second and win over
    // the expected bin/tool.
    for (const std::string& f : c.files) std::remove(path(f).c_str());
  }
}

TEST_F(ChildProgramsTest, TheDirectoryOfTheRunningProgramComesFirst) {
  const std::string dir = installation_directory();
  ASSERT_FALSE(dir.empty());
  // The directory of the running program is shared by parallel test runs, so the process id keeps
  // their probe files apart.
  const std::string name = "qex_probe_" + std::to_string(getpid());
  const std::string beside = dir + "/" + name;
  { std::ofstream(beside) << "#!/bin/sh\nexit 0\n"; }
  ASSERT_EQ(chmod(beside.c_str(), 0755), 0);
  put_script("lib/" + name, "exit 0");
  put_script("bin/" + name, "exit 0");
  std::string full;
  const int found = find_child_program(name, full);
  std::remove(beside.c_str());
  EXPECT_EQ(found, 1);
  EXPECT_EQ(full, beside);
}

TEST_F(ChildProgramsTest, AFileThatCannotRunIsNoProgram) {
  // The unusable file lies in the place searched first: the search has to go on to bin instead of
  // stopping there.
  put_script("lib/tool", "exit 0", 0644);
  put_script("bin/tool", "exit 0");
  std::string full;
  ASSERT_EQ(find_child_program("tool", full), 1);
  EXPECT_EQ(full, path("bin/tool"));
  // A directory of the name is passed over too.
  ASSERT_EQ(mkdir(path("lib/qxg_nodir").c_str(), 0755), 0);
  EXPECT_EQ(find_child_program("qxg_nodir", full), 0);
}

TEST_F(ChildProgramsTest, ARelativeLibexecIsIgnored) {
  put_script("lib/tool", "exit 0");
  // lib/tool exists below the test directory, so it would be found if the relative value were
  // resolved against the current directory.
  setenv("QEX_LIBEXEC", "lib", 1);
  std::string full;
  EXPECT_EQ(find_child_program("tool", full), 0);
}

TEST_F(ChildProgramsTest, TheArgumentIsOneArgvElementAndTheReturnCodeComesBack) {
  // The script writes its own path, the argument count and the first argument, one per line. A
  // count of 1 shows that the blanks did not split the argument.
  put_script("lib/tool", "printf '%s\\n' \"$0\" \"$#\" \"$1\" > " + path("args") + "\nexit 7");
  // If a shell read this text, the semicolon or the $( ) would create one of the two files checked
  // below.
  const std::string arg = "a b; touch " + path("injected") + " $(touch x)";
  EXPECT_EQ(run_child_program("TOOL.EXE", arg), 7);
  EXPECT_EQ(read_file("args"), path("lib/tool") + "\n1\n" + arg + "\n");
  EXPECT_FALSE(exists("injected"));
  EXPECT_FALSE(exists("x"));
}

TEST_F(ChildProgramsTest, NotFoundSignalsAndSpawnFailuresAreTold) {
  ChildRun run = start_child_program("missing", {});
  EXPECT_EQ(run.result, 1);
  // Result 1 could also be a child's own exit code; found tells the two apart.
  EXPECT_FALSE(run.found);
  EXPECT_EQ(run.spawn_error, 2);

  // The shell kills itself, so there is no exit code to hand back and the result is -1.
  put_script("lib/killed", "kill -9 $$");
  EXPECT_EQ(run_child_program("killed", ""), -1);

  // Executable bits on bytes that no system can run: the spawn itself fails.
  write_file("lib/garbage", std::string("\x7f" "ELF\x01\x01garbage", 13));
  ASSERT_EQ(chmod(path("lib/garbage").c_str(), 0755), 0);
  run = start_child_program("garbage", {});
  EXPECT_TRUE(run.found);
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.spawn_error, 8);
  EXPECT_EQ(ChildProgramState.last_spawn_error, 8);
}

TEST_F(ChildProgramsTest, TheChildGetsTheArenaOnDescriptorThreeAndItsOwnEnvironment) {
  // Exit code 9 reports a descriptor 3 that is closed or not open both ways, so the result 0 below
  // covers the arena as well as the environment.
  put_script("lib/tool", "[ -r /dev/fd/3 ] && [ -w /dev/fd/3 ] || exit 9\n"
                         "printf '%s' \"$QXG_TEST\" > " + path("env") + "\nexit 0");
  setenv("QXG_TEST", "module", 1);
  const std::vector<std::string> env{"QXG_TEST=child"};
  EXPECT_EQ(start_child_program("tool", {}, env).result, 0);
  EXPECT_EQ(read_file("env"), "child");
  // The module's own environment is unchanged.
  EXPECT_STREQ(std::getenv("QXG_TEST"), "module");
}

TEST_F(ChildProgramsTest, TheMemoryModeChoosesTheSpawn) {
  put_script("lib/tool", "touch " + path("ran"));
  struct Case {
    int16_t mode;
    uint32_t free_bytes;  // DOS memory made available
    SpawnKind kind;
    int result;
  };
  // In automatic mode the free memory decides, with the limit between 120000 and 130000 bytes. The
  // low mode swaps even with 500000 free, the high mode spawns plainly even with 60000, and the
  // unknown mode 3 starts nothing.
  const Case cases[] = {
      {MEMORY_MODE_AUTO, 130000, SpawnKind::PLAIN, 0},     {MEMORY_MODE_AUTO, 120000, SpawnKind::SWAPPING, 0},
      {MEMORY_MODE_LOW, 500000, SpawnKind::SWAPPING, 0},   {MEMORY_MODE_HIGH, 60000, SpawnKind::PLAIN, 0},
      {3, 500000, SpawnKind::NONE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.free_bytes);
    reset_dos_memory(ARENA_RESERVED_BYTES + c.free_bytes + 16);
    SystemOptions.memory_mode = c.mode;
    // A file left by the case before would make the last case look as if its child had run.
    std::remove(path("ran").c_str());
    EXPECT_EQ(run_child_program("tool", ""), c.result);
    EXPECT_EQ(ChildProgramState.last_spawn, c.kind);
    EXPECT_EQ(exists("ran"), c.kind != SpawnKind::NONE);
  }
  reset_dos_memory();
  // Exactly the threshold free gives the swapping spawn.
  EXPECT_EQ(check_free_memory(int32_t(dos_largest_free_paragraphs()) * 16), 0);
  // The comparison is strict: one byte less than the free memory is enough to pass. A paragraph is
  // 16 bytes, hence the factor.
  EXPECT_EQ(check_free_memory(int32_t(dos_largest_free_paragraphs()) * 16 - 1), 1);
}

TEST_F(ChildProgramsTest, TheSwapListIsTheWorkDirectoryAndTheCurrentOne) {
  Session.work_directory.assign("abcdef    ");
  Session.work_file_location = 1;
  set_swap_path();
  EXPECT_EQ(ChildProgramState.swap_list, "");
  Session.work_file_location = 2;
  set_swap_path();
  // The blanks that pad the directory name are dropped before the separator.
  EXPECT_EQ(ChildProgramState.swap_list, "abcdef;.");
}

TEST_F(ChildProgramsTest, TheDosCommandIsOneShellArgument) {
  // Builds the 80-byte command record: a count byte, then the text, then blanks. The count
  // includes one blank after the text, so "touch right" becomes "/c touch right" of 14 characters
  // with a count of 15. The text may have at most 75 characters, or the counted bytes run past the
  // record.
  auto record = [](const std::string& text) {
    std::vector<uint8_t> r(80, ' ');
    const std::string head = "/c " + text;
    r[0] = uint8_t(head.size() + 1);
    for (size_t i = 0; i < head.size(); ++i) r[i + 1] = uint8_t(head[i]);
    return r;
  };
  setenv("SHELL", "/bin/sh", 1);
  // Here the shell does interpret the text: the redirection, the semicolon and the exit code all
  // take effect.
  EXPECT_EQ(run_dos_command(record("echo hi > out; exit 3")), 3);
  EXPECT_EQ(read_file("out"), "hi\n");
  // A SHELL that is no absolute path is not trusted: /bin/sh runs the text.
  put_script("rel/sh", "touch " + path("wrong"));
  setenv("SHELL", "rel/sh", 1);
  EXPECT_EQ(run_dos_command(record("touch right")), 0);
  EXPECT_TRUE(exists("right"));
  EXPECT_FALSE(exists("wrong"));
}

TEST_F(ChildProgramsTest, ViewersByExtension) {
  // Letter case and trailing blanks do not matter, and a dot in a directory name is no extension.
  // Anything but the two known extensions goes to the text viewer.
  const std::pair<const char*, const char*> cases[] = {
      {"study.qex", "QEX_QDAT.EXE"}, {"DATA/STUDY.QEX   ", "QEX_QDAT.EXE"}, {"keep.sel", "QEX_SV.EXE"},
      {"notes.txt", "QEX_TV.EXE"},   {"noext", "QEX_TV.EXE"},               {"dir.qex/file", "QEX_TV.EXE"},
  };
  for (const auto& [name, viewer] : cases) EXPECT_EQ(file_viewer_program(name), viewer) << name;
  put_script("bin/qex_sv", "printf '%s' \"$1\" > " + path("viewed"));
  // The padding must be gone from the argument, as the script writes it out unchanged.
  EXPECT_EQ(run_file_viewer("keep.sel" + std::string(32, ' ')), 0);
  EXPECT_EQ(read_file("viewed"), "keep.sel");
}

TEST_F(ChildProgramsTest, ViewerModeFollowsAReplaysOutput) {
  const struct {
    uint8_t replaying;
    int16_t output;
    // The output mode counts only during a replay: output 2 gives the screen without one and the
    // disk with one.
    int mode;
  } cases[] = {{0, 2, VIEWER_MODE_SCREEN}, {1, 1, VIEWER_MODE_SCREEN}, {1, 2, VIEWER_MODE_DISK},
               {1, 3, VIEWER_MODE_PRINTER}};
  for (const auto& c : cases) {
    MacroState.replaying = c.replaying;
    Session.output_mode = c.output;
    EXPECT_EQ(get_viewer_mode(), c.mode);
  }
}

TEST_F(ChildProgramsTest, PathHelpers) {
  EXPECT_EQ(get_upper_extension("dir.x/name.sel"), "SEL");
  EXPECT_EQ(get_upper_extension("name"), "");
  unsetenv("QEX");
  EXPECT_EQ(prefix_qex_directory("QEX.HLP"), "QEX.HLP");
  setenv("QEX", "/opt/qex", 1);
  EXPECT_EQ(prefix_qex_directory("QEX.HLP"), "/opt/qex/QEX.HLP");
  // A value of 31 characters is not used as a prefix, and the bare name comes back as if QEX were
  // unset.
  setenv("QEX", std::string(31, 'd').c_str(), 1);
  EXPECT_EQ(prefix_qex_directory("QEX.HLP"), "QEX.HLP");
}

TEST_F(ChildProgramsTest, AMissingGraphViewerIsReported) {
  std::string shown;
  // The message waits for a key, so the row is copied at that moment; the scripted x then lets the
  // call return.
  backend().on_key_wait = [&](const Console& c) { shown = screen_row_text(c, 25); };
  script({'x'});
  EXPECT_EQ(run_graph_viewer(), 1);
  EXPECT_EQ(shown.substr(0, 43), " QEX:QUILLSCOPE ERROR: qscope.exe not found");
  EXPECT_EQ(backend().beeps, 1);
}

TEST_F(ChildProgramsTest, TheGraphToolShowsItsBoxWhileTheViewerRunsAndPutsTheScreenBack) {
  // The pool size is in bytes but the allocation takes paragraphs of 16.
  set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
  write_text_at(16, 1, 14, "the old screen");
  put_script("lib/qscope", "printf '%s' \"$1\" > " + path("marker"));
  call_graph_program();
  EXPECT_EQ(read_file("marker"), std::string(GRAPH_VIEWER_MARKER));
  EXPECT_EQ(text_at(16, 1, 14), "the old screen");
  // The box is on the screen while the viewer runs: a missing viewer's
  // message is shown over it.
  uninstall_viewer();
  std::string shown;
  // The 22 columns are the two frame characters, two blanks and the 18 characters of the text.
  backend().on_key_wait = [&](const Console& c) { shown = screen_row_text(c, 16, 20, 22); };
  script({'x'});
  call_graph_program();
  EXPECT_EQ(shown, "\u2502 Loading Quillscope \u2502");
  EXPECT_EQ(text_at(16, 1, 14), "the old screen");
}

}  // namespace
}  // namespace qex
