#pragma once
// Raw-data files with value labels made by qex_mkdata, opened as the data
// file in use, with a window pool and far buffers for the routines under test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/support/headless_fixture.h"
#include "tests/support/raw_data_in_use.h"
#include "tests/support/mkdata_tool.h"

namespace qex::test {

inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_ESC = 0x011B;
inline constexpr uint16_t KEY_UP = 0x4800;
inline constexpr uint16_t KEY_DOWN = 0x5000;
inline constexpr uint16_t KEY_END = 0x4F00;
inline constexpr uint16_t KEY_F10 = 0x4400;

class LabelledFileTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    const uint32_t pool = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
    ASSERT_NE(pool, 0u);
    set_window_pool(pool);
  }

  // Runs the built tool in the test's directory; its exit status.
  int mkdata(const std::string& arguments) {
    return test::run_mkdata(arguments);
  }

  // Makes a raw-data file from CSV texts (labels may be empty).
  void make_raw(const std::string& name, const std::string& data, const std::string& labels,
                const std::string& options = "") {
    test::make_raw_with_mkdata(name, data, labels, options);
  }

  // Opens the file on the data unit as the file in use.
  void open_raw(const std::string& file) {
    ASSERT_EQ(test::open_raw_data_in_use(file, records_), 0);
  }

  int handle() const { return FileUnits.handle(UNIT_DATA); }

  // A far block of n bytes.
  uint32_t far_buffer(int32_t n) {
    uint32_t at = 0;
    EXPECT_EQ(alloc_far_block(n, at), 0);
    return at;
  }

  // The names table of the open file (record 3).
  std::span<const uint8_t> names() const { return records_.bytes[2]; }

  // The file's bytes with a label count replaced (variable v from 1).
  void poke_label_count(const std::string& file, int v, int16_t count) {
    std::string bytes = read_file(file);
    poke16(bytes, static_cast<size_t>(DataFileLayout.label_tables_offset + 2 * (v - 1)), count);
    write_file(file, bytes);
  }

  test::HeaderRecordStore records_;
};

}  // namespace qex::test
