#pragma once
// The built qex_mkdata tool run from a test, in the test's directory (the
// headless fixture's temporary directory): test files made by the project's
// own writer, and its dump of files the system wrote.  The fixture's working
// directory is that temporary directory, so plain names lie in it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qex::test {

// Its exit status (-1 when it did not end normally); its standard output goes
// to `output`, its messages to mkdata.err.
inline int run_mkdata(const std::string& arguments, const std::string& output = "/dev/null") {
  const std::string command = std::string("'") + QEX_MKDATA + "' " + arguments + " >" + output + " 2>mkdata.err";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// NAME.qex made from a CSV text and a CSV text of value labels (may be empty),
// with further options of the tool's raw command.
inline void make_raw_with_mkdata(const std::string& name, const std::string& data, const std::string& labels,
                                 const std::string& options = "") {
  std::ofstream(name + ".csv", std::ios::binary) << data;
  std::string args = "raw " + options + " ";
  if (!labels.empty()) {
    std::ofstream(name + "_labels.csv", std::ios::binary) << labels;
    args += "--labels " + name + "_labels.csv ";
  }
  ASSERT_EQ(run_mkdata(args + name + ".csv " + name + ".qex"), 0)
      << std::string(std::istreambuf_iterator<char>(std::ifstream("mkdata.err").rdbuf()), {});
}

}  // namespace qex::test
