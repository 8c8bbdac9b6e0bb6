#pragma once
// Runs frame code in-process on the headless console, in a fresh temporary
// directory, from the records' start values.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless_console.h"

namespace qex::test {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HeadlessBackend& backend() { return *backend_; }
  // Keys typed when the program waits.
  void script(std::initializer_list<uint16_t> words);
  // Keys already waiting in the buffer (type-ahead).
  void type_ahead(std::initializer_list<uint16_t> words);
  std::string text_at(int row, int col, int length) const;
  uint8_t attr_at(int row, int col) const;
  std::string dump() const;
  // Paths inside the test's directory.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;

  std::string dir_;

 private:
  std::string old_cwd_;
  HeadlessBackend* backend_ = nullptr;
};

}  // namespace qex::test
