// Printed result tables, as golden text in the ASCII frame set on a disk
// output file.  The sheet prints them with its auto-print option (the whole
// table in blocks of columns that fit the 79-column page); the column layout
// of each case is worked out in its comment.
#include "services/table_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/line_buffer.h"
#include "tests/services/sheet_fixture.h"
#include "tests/support/report_lines.h"

namespace qex::test {
namespace {

const std::string kBlankLine = std::string(79, ' ') + "\r\n";

using test::lines_of;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class TablePrinterTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    console_->date_time = DosDateTime{4, 1991, 3, 7, 9, 5, 2, 0};
    Session.page_heading.assign("QEX/3:  CLUSTER ANALYSIS");
    Session.page_heading_length = 24;
    Session.job_header_line().assign("ANNUAL SURVEY 1991");
    Session.report_style = 2;
    open_disk_output("report.txt");
  }
  void print(SheetTableData& t, SheetCall c) {
    c.options = static_cast<uint16_t>(c.options | SHEET_AUTO_PRINT);
    show(t, c);
  }
  std::string report() const { return read_file("report.txt"); }
};

// Two cells of 10 under a 20-character title widen to 11: left border 12,
// 12 columns per table column, right border 12 + max(23, 24) = 36, title from
// column 14, cell texts from column 14 (12 + (11 - 8) / 2 + 1).
TEST_F(TablePrinterTest, ATableThatFitsTheRestOfThePageFollowsOnIt) {
  put_print_text(1, 14, "Results so far");
  print_line();
  SheetTableData t(3, 2);
  t.set(1, 1, 1.5);
  t.set(2, 1, -2.25);
  t.set(3, 1, 100);
  t.set(1, 2, 0.001234);
  t.set(2, 2, 0);
  t.set(3, 2, 12345.678);
  t.title(1, "Cluster means");
  t.title(2, "second line");
  print(t, SheetCall{});
  EXPECT_EQ(report(), "Results so far\r\n" + kBlankLine +
                          "+----------+-----------------------+\r\n"
                          "| qex/3:   | Cluster means         |\r\n"
                          "| cluster  | second line           |\r\n"
                          "| analysis |                       |\r\n"
                          "+----------+-----------+-----------+\r\n"
                          "|          | COL1      | COL2      |\r\n"
                          "|          | var1      | var2      |\r\n"
                          "+----------+-----------+-----------+\r\n"
                          "| ROW1     |   1.5000  |      .00  |\r\n"
                          "| ROW2     |  -2.2500  |     0.00  |\r\n"
                          "| ROW3     | 100.0000  | 12345.68  |\r\n"
                          "+----------+-----------+-----------+\r\n" +
                          kBlankLine);
  EXPECT_EQ(PrintLayout.page_number, 1);
}

// 100 rows print in blocks of (60 - 15) / 10 x 10 = 40 rows; 100 rows never fit
// the rest of a page, so every block starts a new one with its own title box.
TEST_F(TablePrinterTest, AHundredRowsOnSixtyLinePagesPrintInBlocksOfForty) {
  SheetTableData t(100, 2);
  for (int r = 1; r <= 100; ++r) t.set(r, 1, r);
  print(t, SheetCall{});
  const std::string out = report();
  const std::string heading =
      "QEX/3:  CLUSTER ANALYSIS" + std::string(26, ' ') + "03-07-91  09:05:02   PAGE   1";
  // The first break of the run starts no new sheet (CR LF); the later ones use the pair.
  ASSERT_EQ(out.substr(0, 4 + heading.size()), "\r\n\r\n" + heading);
  EXPECT_EQ(count_of(out, "\f"), 2u);
  EXPECT_EQ(count_of(out, "+----------+-----------------------+\r\n"), 3u);  // a title box per block
  for (int page = 1; page <= 3; ++page)
    EXPECT_EQ(count_of(out, "PAGE   " + std::to_string(page) + "\r\n"), 1u) << page;

  const size_t first_break = out.find('\f'), second_break = out.find('\f', first_break + 1);
  EXPECT_LT(out.find("| ROW40 "), first_break);
  EXPECT_GT(out.find("| ROW41 "), first_break);
  EXPECT_LT(out.find("| ROW80 "), second_break);
  EXPECT_GT(out.find("| ROW81 "), second_break);
  // Each block ends with its bottom rule right after its last row.
  for (const char* last : {"ROW40", "ROW80", "ROW100"}) {
    const size_t at = out.find("| " + std::string(last));
    const size_t next = out.find("\r\n", at) + 2;
    EXPECT_EQ(out.compare(next, 36, "+----------+-----------+-----------+"), 0) << last;
  }
  // No page holds more than 60 lines.
  size_t start = 0;
  for (size_t cut : {first_break, second_break, out.size()}) {
    EXPECT_LE(lines_of(out.substr(start, cut - start)).size(), 60u);
    start = cut + 1;
  }
  EXPECT_EQ(PrintLayout.page_number, 4);
  EXPECT_EQ(PrintLayout.lines_on_page, 4 + 9 + 20 + 1 + 1);
}

// Cells of 5 (number width 4) print 6 columns each, so no rules separate
// them and the last rule stands one column further: left border 10, right
// border 10 + 8 x 6 + 1 = 59.  Title at ((6 x 8 - 12 - 3) / 2 + 8 + 4 = 28.
TEST_F(TablePrinterTest, CellsOfSixColumnsOrFewerHaveNoRulesBetweenThem) {
  SheetTableData t(2, 8, false, 4, 4, 6);
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 8; ++c) t.set(r, c, r * c);
  t.title(1, "Narrow cells");
  SheetCall c;
  c.cell_width = 5;
  c.label_width = 8;
  c.title_width = 12;
  c.columns_wanted = 10;
  print(t, c);
  EXPECT_EQ(report(), kBlankLine +
                          "+--------+------------------------------------------------+\r\n"
                          "| qex/3: |                 Narrow cells                   |\r\n"
                          "| cluster|                                                |\r\n"
                          "| analysi|                                                |\r\n"
                          "+--------+------------------------------------------------+\r\n"
                          "|        |COL1  COL2  COL3  COL4  COL5  COL6  COL7  COL8  |\r\n"
                          "|        |var1  var2  var3  var4  var5  var6  var7  var8  |\r\n"
                          "+--------+------------------------------------------------+\r\n"
                          "| ROW1   |1.00  2.00  3.00  4.00   5.0   6.0   7.0   8.0  |\r\n"
                          "| ROW2   |2.00  4.00  6.00  8.00  10.0  12.0  14.0  16.0  |\r\n"
                          "+--------+------------------------------------------------+\r\n" +
                          kBlankLine);
}

// Eight columns of 11 on a 79-column page: blocks of (79 - 12) / 11 = 6 and 2.
// The first ends at 12 + 66 = 78; the last, narrower one keeps the title box
// as wide as its title (12 + 38 + 3 = 53), the title moved to column 14, and
// its table ends at 12 + 22 = 34.
TEST_F(TablePrinterTest, ALastNarrowerBlockKeepsItsTitleBoxWideEnough) {
  SheetTableData t(1, 8);
  for (int c = 1; c <= 8; ++c) t.set(1, c, c);
  t.title(1, "Distances between the final cluster centres");
  SheetCall c;
  c.title_width = 38;
  print(t, c);
  EXPECT_EQ(report(),
            kBlankLine +
                "+----------+-----------------------------------------------------------------+\r\n"
                "| qex/3:   |             Distances between the final cluster ce              |\r\n"
                "| cluster  |                                                                 |\r\n"
                "| analysis |                                                                 |\r\n"
                "+----------+----------+----------+----------+----------+----------+----------+\r\n"
                "|          | COL1     | COL2     | COL3     | COL4     | COL5     | COL6     |\r\n"
                "|          | var1     | var2     | var3     | var4     | var5     | var6     |\r\n"
                "+----------+----------+----------+----------+----------+----------+----------+\r\n"
                "| ROW1     | 1.000000 | 2.000000 | 3.000000 | 4.000000 | 5.000000 | 6.000000 |\r\n"
                "+----------+----------+----------+----------+----------+----------+----------+\r\n" +
                kBlankLine + kBlankLine +
                "+----------+----------------------------------------+\r\n"
                "| qex/3:   | Distances between the final cluster ce |\r\n"
                "| cluster  |                                        |\r\n"
                "| analysis |                                        |\r\n"
                "+----------+----------+----------+------------------+\r\n"
                "|          | COL7     | COL8     |\r\n"
                "|          | var7     | var8     |\r\n"
                "+----------+----------+----------+\r\n"
                "| ROW1     | 7.000000 | 8.000000 |\r\n"
                "+----------+----------+----------+\r\n" +
                kBlankLine);
}

// Rule rows print as rules; one that comes with at most three rows left in
// a block of 40 starts the next block instead (and is not printed itself).
TEST_F(TablePrinterTest, RuleRowsPrintAsRulesAndMayStartABlock) {
  SheetTableData t(45, 1);
  const std::string rule(1, static_cast<char>(SHEET_RULE_CHAR));
  t.row_name(3, rule);
  t.row_name(38, rule);
  for (int r = 1; r <= 45; ++r) t.set_text(r, 1, "   " + std::to_string(r));
  t.set_text(5, 1, "--");
  SheetCall c;
  c.options = SHEET_RULE_ROWS | SHEET_CALLER_TEXTS;
  Session.report_style = 1;
  print(t, c);
  const std::string out = report();
  // One column of 11 under a title of 20: cells widen to 22, the right border
  // at 12 + 23 = 35, the texts from 12 + 7 + 1 = 20.
  EXPECT_NE(out.find("|----------|" + std::string(10, ' ') + "3" + std::string(11, ' ') + "|\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("| ROW5     |" + std::string(22, '-') + "|\r\n"), std::string::npos);
  EXPECT_EQ(count_of(out, "| qex/3:   |"), 2u);
  EXPECT_EQ(out.find("      38 "), std::string::npos);
  const size_t row37 = out.find("| ROW37 ");
  EXPECT_EQ(out.compare(out.find("\r\n", row37) + 2, 35, "+----------+----------------------+"), 0);
  EXPECT_NE(out.find("| ROW39 "), std::string::npos);
}

// Row marks from the module's colour function, point rows, case columns and
// the matrix-type texts over the row labels (the choice byte picks the first).
TEST_F(TablePrinterTest, RowMarksPointsCasesAndMatrixTypeTexts) {
  SheetTableData t(2, 2);
  t.set(1, 1, 1);
  t.set(2, 2, 2);
  static uint8_t (*colour)(int16_t, int16_t, int16_t, int16_t) = [](int16_t r, int16_t col, int16_t,
                                                                    int16_t) {
    return r == 2 && col == 1 ? static_cast<uint8_t>(0x4E) : ScreenAttributes.roles[ROLE_NORMAL];
  };
  PrintLayout.row_label_flag = 1;
  PrintLayout.column_label_flag = 1;
  TableNumberOffsets.row_offset = 10;
  TableNumberOffsets.column_offset = 100;
  Session.matrix_type_texts[0].assign("objects");
  Session.heading_text_choice = 1;
  SheetCall c;
  c.options = SHEET_CELL_COLOURS;
  c.colour = colour;
  c.table_kind = 2;
  print(t, c);
  const std::vector<std::string> lines = lines_of(report());
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[6], "| objects  |    CASE   |    CASE   |");
  EXPECT_EQ(lines[7], "| mode     |     101   |     102   |");
  EXPECT_EQ(lines[9], "| POINT 11 | 1.000000  | 0.000000  |");
  EXPECT_EQ(lines[10], "|*POINT 12 | 0.000000  | 2.000000  |");
}

// The rule kinds' corners and tees, in the IBM set: a left border at 4, two
// columns of 8, the title box's right border at 20 where the table ends too.
TEST_F(TablePrinterTest, RuleKindsUseTheirCornersAndTeesInTheIbmSet) {
  PrintLayout.print_charset = PRINT_CHARSET_IBM;
  select_print_charset();
  PrintLayout.left_border = 4;
  PrintLayout.cell_width = 8;
  PrintLayout.right_border_column = 20;
  print_table_rule(RULE_TITLE_TOP, 0);
  print_table_rule(RULE_TITLE_BOTTOM, -2);
  print_table_rule(RULE_HEADINGS_BOTTOM, 2);
  print_table_rule(RULE_BLOCK_BOTTOM, 2);
  auto rule = [](std::initializer_list<std::pair<int, char>> marks) {
    std::string s(20, '\xC4');
    for (auto [col, ch] : marks) s[static_cast<size_t>(col - 1)] = ch;
    return s + "\r\n";
  };
  EXPECT_EQ(report(), rule({{1, '\xDA'}, {4, '\xC2'}, {20, '\xBF'}}) +
                          rule({{1, '\xC3'}, {4, '\xC5'}, {12, '\xC2'}, {20, '\xB4'}}) +
                          rule({{1, '\xC3'}, {4, '\xC5'}, {12, '\xC5'}, {20, '\xB4'}}) +
                          rule({{1, '\xC0'}, {4, '\xC1'}, {12, '\xC1'}, {20, '\xD9'}}));
}

}  // namespace
}  // namespace qex::test
