/*
 * Runs a program search against real files laid out in a test directory and checks which one wins.
 * For each table row the loop clears the old files, plants new ones, builds PATH, calls
 * find_program_on_path once and compares its result and output string. PATH belongs to the whole
 * process, so the fixture saves it first and puts it back afterwards. The planted scripts would
 * create a file named ran, which shows whether the search started one.
 */
#include "frame/program_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

class ProgramSearchTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    const char* path = std::getenv("PATH");
    // An unset PATH and an empty one are different states, so this flag is kept beside the text
    // and lets TearDown unset the variable again.
    had_path_ = path != nullptr;
    if (had_path_) saved_path_ = path;
    for (const char* d : {"a", "b", "c"}) ASSERT_EQ(mkdir(this->path(d).c_str(), 0755), 0);
  }
  void TearDown() override {
    if (had_path_)
      setenv("PATH", saved_path_.c_str(), 1);
    else
      unsetenv("PATH");
    HeadlessTest::TearDown();
  }
  // A program that would leave a mark if anything ran it.
  void put_program(const std::string& name) {
    write_file(name, "#!/bin/sh\ntouch " + path("ran") + "\n");
    ASSERT_EQ(chmod(path(name).c_str(), 0755), 0);
  }

  bool had_path_ = false;
  std::string saved_path_;
};

TEST_F(ProgramSearchTest, CurrentDirectoryFirstThenPathInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // relative to the test directory
    std::string path;                // entries relative to the test directory; "-" unset
    std::string name;
    std::string found;  // relative to the test directory; empty: not found
  };
  // A hit on PATH comes back as the directory joined to the name as asked for, so TOOL.HLP finds
  // tool.hlp but is returned in capitals. Trailing blanks are dropped, and a name of blanks alone
  // finds nothing even though tool exists.
  const std::vector<Case> cases = {
      {"current directory first", {"tool", "a/tool"}, "a", "tool", "tool"},
      {"first PATH entry that has it", {"b/tool", "c/tool"}, "a:b:c", "tool", "b/tool"},
      {"later entry", {"c/tool"}, "a:b:c", "tool", "c/tool"},
      {"empty entries skipped", {"c/tool"}, "::c:", "tool", "c/tool"},
      {"a directory of the name is no file", {"b/tool"}, "a:b", "tool", "b/tool"},
      {"case of the letters", {"b/tool.hlp"}, "a:b", "TOOL.HLP", "b/TOOL.HLP"},
      {"padded name", {"b/tool"}, "b", "tool     ", "b/tool"},
      {"not found", {"a/other"}, "a:b", "tool", ""},
      {"no PATH", {"a/tool"}, "-", "tool", ""},
      {"empty name", {"tool"}, "a", "   ", ""},
  };
  for (const Case& c : cases) {
    for (const char* f : {"tool", "a/tool", "b/tool", "c/tool", "b/tool.hlp", "a/other"})
      std::remove(path(f).c_str());
    // An earlier row may have left a directory here, and a later row needs to write a file of that
    // name.
    rmdir(path("a/tool").c_str());
    for (const std::string& f : c.files) put_program(f);
    if (std::string(c.what) == "a directory of the name is no file") {
      ASSERT_EQ(mkdir(path("a/tool").c_str(), 0755), 0);
    }
    if (c.path == "-") {
      unsetenv("PATH");
    } else {
      std::string entries;
      size_t from = 0;
      // The <= gives a trailing colon its empty last entry: "::c:" is cut into "", "", "c" and "",
      // and only c gets the test directory in front.
      while (from <= c.path.size()) {
        const size_t colon = std::min(c.path.find(':', from), c.path.size());
        const std::string dir = c.path.substr(from, colon - from);
        if (from > 0) entries += ':';
        if (!dir.empty()) entries += path(dir);
        from = colon + 1;
      }
      setenv("PATH", entries.c_str(), 1);
    }
    // A failed search must leave the caller's string alone, which this marker shows.
    std::string full = "untouched";
    const int result = find_program_on_path(c.name, full);
    if (c.found.empty()) {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_EQ(full, "untouched") << c.what;
    } else {
      EXPECT_EQ(result, 1) << c.what;
      EXPECT_EQ(full, c.found == "tool" ? "tool" : path(c.found)) << c.what;
    }
    EXPECT_FALSE(exists("ran")) << c.what << ": the search ran a program";
  }
}

}  // namespace
}  // namespace qex
