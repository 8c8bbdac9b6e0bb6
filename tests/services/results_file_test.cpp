// The results file writer on damaged label tables: a label block outside its
// area is a failed read (status -1, an old file of the name whole, nothing
// left behind); a label reference that leads nowhere carries no labels.
#include "services/results_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/session.h"
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "tests/services/labelled_files.h"

namespace qex {
namespace {

class ResultsFileTest : public test::LabelledFileTest {
 protected:
  void SetUp() override {
    LabelledFileTest::SetUp();
    make_raw("in", "A,B,C\n1,2,3\n4,5,6\n", "B,1,one,One long\nB,2,two\nC,=B\n");
  }
  // out.qex from the chosen variables of in.qex and one new variable, with
  // its two cases; the writer's status.
  int16_t write(const std::vector<int16_t>& chosen) {
    open_raw("in.qex");
    ResultsFileTables tables;
    std::array<uint8_t, 8> code{};
    convert_to_file_precision(-9999.0f, code);
    set_results_variable(tables, MAX_FILE_VARIABLES, "NEW", 8, 0, std::span<const uint8_t>(code).first(4));
    std::array<uint8_t, HEADER_TEXT_SIZE> header{};
    header.fill(' ');
    save_restore_layout(0);
    int16_t status = 1, counted = 0;
    create_results_file(UNIT_DATA, static_cast<int16_t>(chosen.size()), chosen, records_.bytes[2],
                        records_.bytes[4], records_.bytes[3], counted, 4, "out.qex", 1, tables, status,
                        header, 2);
    if (status == 0) {
      const DataFileLayoutRecord& out = DataFileLayout;
      std::vector<uint8_t> record(static_cast<size_t>(4 * (chosen.size() + 1)), 0);
      FileUnits.position(4) = out.data_start;
      for (int c = 0; c < 2; ++c) {
        FileUnits.byte_count = static_cast<int32_t>(record.size());
        EXPECT_EQ(write_unit_checked(4, record), 0);
      }
      close_unit(4);
    }
    save_restore_layout(1);
    Session.variable_count = counted;
    close_unit(UNIT_DATA);
    return status;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ResultsFileTest, ABlockOutsideItsAreaIsAFailedReadAndLeavesTheOldFile) {
  open_raw("in.qex");
  poke_label_count("in.qex", 2, 50);  // B: 50 entries, the area holds two
  close_unit(UNIT_DATA);
  write_file("out.qex", "old contents");
  const std::vector<std::string> before = files();
  script({test::KEY_ENTER});  // the read error's message
  EXPECT_EQ(write({1, 2}), -1);
  EXPECT_EQ(read_file("out.qex"), "old contents");
  EXPECT_EQ(files(), before);
}

TEST_F(ResultsFileTest, AReferenceToItselfCarriesNoLabels) {
  open_raw("in.qex");
  poke_label_count("in.qex", 3, -3);
  close_unit(UNIT_DATA);
  EXPECT_EQ(write({2, 3}), 0);
  open_raw("out.qex");
  EXPECT_EQ(Session.variable_count, 3);
  std::array<int16_t, 3> counts{};
  std::vector<uint8_t> table(6);
  ASSERT_EQ(read_unit_at(handle(), DataFileLayout.label_tables_offset, table), 0);
  for (size_t i = 0; i < 3; ++i) counts[i] = get_i16(table.data(), 2 * i);
  EXPECT_EQ(counts, (std::array<int16_t, 3>{2, 0, 0}));
  EXPECT_EQ(DataFileLayout.value_label_size, 28);
  EXPECT_EQ(DataFileLayout.long_label_size, 13);  // "One long": 4 + 1 + 8
}

}  // namespace
}  // namespace qex
