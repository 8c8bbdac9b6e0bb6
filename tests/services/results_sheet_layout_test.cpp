// The results sheet's layout: where its parts stand for tables of every
// shape, the decimals each column gets, and the sheet as drawn.  The expected
// numbers are worked out by hand from the layout rules (the comments show the
// sums).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "services/results_sheet.h"
#include "tests/services/sheet_fixture.h"

namespace qex::test {
namespace {

struct GeometryCase {
  const char* what;
  int label_width, cell_width, number_width, name_length, row_name_length, columns, title_width;
  int L, W, V, T, left, title_column, title_shown, narrow;
};

class SheetGeometryTest : public SheetTest {};

TEST_F(SheetGeometryTest, PartsStandWhereTheTableShapeLeavesThem) {
  const GeometryCase cases[] = {
      // 6 x 11 + 10 = 76 columns; title (66 - 38 - 3) / 2 + 14.
      {"six columns of 10", 10, 10, 8, 8, 8, 6, 38, 10, 10, 6, 38, 1, 26, 38, 0},
      // Six columns would take 6 x 11 + 12 = 78 columns, which leaves no room to
      // lower the title: five are shown, 5 x 11 + 12 = 67, left (77 - 67) / 2.
      {"label 12 and cells 10: the 78-column case", 12, 10, 8, 8, 8, 8, 20, 12, 10, 5, 20, 5, 32, 20, 0},
      // A label cell of 70 leaves no room for a cell: one is shown all the same;
      // the title (10 > 77 - 72) goes over the labels, in full, at (72 - 10) / 3 + 8.
      {"label wider than the screen", 70, 10, 8, 8, 8, 3, 10, 70, 10, 1, 5, 1, 28, 10, 0},
      // Two cells of 8 widen to (40 + 2) / 2 = 21 for the title: 2 x 22 + 10 = 54.
      {"cells widen for the title", 10, 8, 6, 6, 8, 2, 40, 10, 21, 2, 40, 11, 14, 40, 0},
      // 65 would widen the cells to 11 (82 columns): lowered to 63, where 65 / 6 = 10.
      {"title lowered until the cells fit", 10, 10, 8, 8, 8, 6, 65, 10, 10, 6, 63, 1, 14, 63, 0},
      // Ten cells of 5: (77 - 8) / 6 = 11 would fit, ten are wanted.
      {"narrow cells", 8, 5, 4, 4, 6, 12, 10, 8, 5, 10, 10, 4, 35, 10, 1},
      // Row names of 12 need a label cell of 14.
      {"row names widen the label cell", 4, 10, 8, 8, 12, 3, 10, 14, 10, 3, 10, 15, 28, 10, 0},
      // Column names of 12 need cells of 13: (77 - 10) / 14 = 4 of them.
      {"column names widen the cells", 10, 6, 8, 12, 8, 6, 20, 10, 13, 4, 20, 5, 30, 20, 0},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out_sheet(16, c.columns == 12 ? 10 : 6, c.label_width, c.cell_width, c.title_width, 20, c.columns,
                  c.row_name_length, c.number_width, c.name_length);
    const ResultsSheetRecord& s = ResultsSheet;
    EXPECT_EQ(s.label_width, c.L);
    EXPECT_EQ(s.cell_width, c.W);
    EXPECT_EQ(s.visible_cols, c.V);
    EXPECT_EQ(s.title_width, c.T);
    EXPECT_EQ(s.left_col, c.left);
    EXPECT_EQ(s.title_column, c.title_column);
    EXPECT_EQ(s.title_shown, c.title_shown);
    EXPECT_EQ(s.narrow, c.narrow);
    // The frame stays on the screen whenever one cell fits beside the labels.
    if (c.L + c.W + 3 <= 80) {
      EXPECT_LE(s.left_col + sheet_right_border() - 1, 80);
    }
  }
}

TEST_F(SheetGeometryTest, VisibleRowsFollowTheScreenRows) {
  struct Case {
    int wanted, rows, screen, visible, top;
  };
  const Case cases[] = {
      {16, 40, 25, 15, 1},                                         // screen rows - 10
      {16, 40, 50, 40, 1},                                         // 16 + 25 = 41 wanted, 40 fit
      {16, 100, 43, 33, 1},                                        // 43 - 10
      {16, 5, 25, 5, 6},                                           // a small table sits lower: 8 - 5 / 2
      {16, 1, 25, 1, 8},    {4, 40, 25, 4, 6}, {16, 0, 25, 1, 8},  // an empty table still has its one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows on " + std::to_string(c.screen));
    Session.screen_rows = static_cast<uint8_t>(c.screen);
    fit_sheet_rows(c.wanted, c.rows);
    EXPECT_EQ(ResultsSheet.visible_rows, c.visible);
    EXPECT_EQ(ResultsSheet.top_row, c.top);
  }
}

// ---- The number layout ----

struct NumberCase {
  const char* what;
  int width;
  bool doubles;
  std::vector<double> values;
  std::vector<std::string> texts;
};

TEST_F(SheetGeometryTest, EachColumnGetsTheDecimalsOfItsLargestValue) {
  const double missing = std::bit_cast<double>(MISSING_DOUBLE_BITS);
  const NumberCase cases[] = {
      // The magnitude is 12.345 (-1 counts as 10): 5 decimals fit in 8.
      {"largest value", 8, false, {12.345, 0.5, -1}, {"12.34500", "  .50000", "-1.00000"}},
      // -9.5 counts as 95: the decimals of 95 in 6, so the sign has its place.
      {"negative value", 6, false, {-9.5}, {"-9.500"}},
      {"zeros and missing values", 8, false, {0, missing}, {"    0.00", "   --   "}},
      {"zero in two columns", 2, false, {0}, {"0."}},
      {"integer part fills the width", 8, false, {1234567}, {"1234567."}},
      // No decimals fit: the formatter's exponent form (digits 1234568, e 9).
      {"too large", 8, false, {123456789}, {"123457E3"}},
      // 99.999 with 2 decimals would round to 100.00: one decimal, 100.0.
      {"rounding carries into the integer part", 5, false, {99.999}, {"100.0"}},
      // 64-bit cells: 14 digits, 10 decimals in 12.
      {"double precision", 12, true, {3.14159265358979}, {"3.1415926536"}},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    SheetTableData t(static_cast<int>(c.values.size()), 1, c.doubles, c.width);
    for (size_t r = 0; r < c.values.size(); ++r) {
      if (!c.doubles && std::isnan(c.values[r]))
        t.set_bits(static_cast<int>(r + 1), 1, MISSING_SINGLE_BITS);
      else
        t.set(static_cast<int>(r + 1), 1, c.values[r]);
    }
    lay_out_numbers(t.values, t.texts, t.codes, t.ld, t.rows, 1, c.width, c.doubles ? SHEET_DOUBLE_CELLS : 0);
    for (size_t r = 0; r < c.texts.size(); ++r)
      EXPECT_EQ(t.text(static_cast<int>(r + 1), 1), c.texts[r]) << r;
  }
}

TEST_F(SheetGeometryTest, AnEmptyColumnGetsTwoDecimalsOrFewerInNarrowCells) {
  EXPECT_EQ(column_decimals(0, 8), 2);
  EXPECT_EQ(column_decimals(0, 3), 2);
  EXPECT_EQ(column_decimals(0, 2), 1);
  EXPECT_EQ(column_decimals(0, 1), 0);
}

TEST_F(SheetGeometryTest, FormatCodesLimitDecimalsWriteWholeNumbersOrKeepTheCallersTexts) {
  SheetTableData t(3, 3);
  t.codes = {2, -3, -100};
  t.set(1, 1, 3.14159);
  t.set(1, 2, 12.6);
  t.set_bits(2, 2, 0xFFFFFFFCu);  // missing code 4: a rule
  t.set_bits(3, 2, MISSING_SINGLE_BITS);
  t.set(1, 3, 5.0);
  t.set_text(1, 3, "keep me");
  lay_out_numbers(t.values, t.texts, t.codes, t.ld, t.rows, t.columns, t.nw, SHEET_COLUMN_FORMATS);
  EXPECT_EQ(t.text(1, 1), "    3.14");
  EXPECT_EQ(t.text(1, 2), " 13     ");
  EXPECT_EQ(t.text(2, 2), "--------");
  EXPECT_EQ(t.text(3, 2), "--      ");
  EXPECT_EQ(t.text(1, 3), "keep me ");

  // Without the option the codes are not looked at.
  lay_out_numbers(t.values, t.texts, t.codes, t.ld, t.rows, t.columns, t.nw, 0);
  EXPECT_EQ(t.text(1, 1), "3.141590");
  EXPECT_EQ(t.text(1, 2), "12.60000");
  EXPECT_EQ(t.text(1, 3), "5.000000");
}

// ---- The sheet on the screen ----

class SheetScreenTest : public SheetTest {
 protected:
  // Three rows of two columns; 20-character title over two cells of 10: the
  // cells widen to (20 + 2) / 2 = 11, the sheet is 2 x 12 + 10 = 34 columns
  // from column (77 - 34) / 2 = 21, on rows 8 - 3 / 2 = 7 to 7 + 3 + 8 = 18.
  SheetTableData table{3, 2};
  void SetUp() override {
    SheetTest::SetUp();
    table.set(1, 1, 1.5);
    table.set(2, 1, -2.25);
    table.set(3, 1, 100);
    table.set(1, 2, 0.001234);
    table.set(2, 2, 0);
    table.set(3, 2, 12345.678);
    table.title(1, "Cluster means");
    table.title(2, "second line");
  }
};

TEST_F(SheetScreenTest, DrawsTheFramedTableCentredWithItsHints) {
  SheetCall c;
  script({KEY_ESC});
  show(table, c);
  const std::vector<std::string> expected = {
      "                    ╔══════════╦═══════════════════════╗                        ",
      "                    ║ qex/3:   ║ Cluster means         ║                        ",
      "                    ║ CLUSTER  ║ second line           ║                        ",
      "                    ║ ANALYSIS ║                       ║                        ",
      "                    ╠══════════╬═══════════╤═══════════╣                        ",
      "                    ║          ║ COL1      │ COL2      ║                        ",
      "                    ║          ║ var1      │ var2      ║                        ",
      "                    ╠══════════╬═══════════╪═══════════╣                        ",
      "                    ║ ROW1     ║   1.5000  │      .00  ║                        ",
      "                    ║ ROW2     ║  -2.2500  │     0.00  ║                        ",
      "                    ║ ROW3     ║ 100.0000  │ 12345.68  ║                        ",
      // The 41-character hint centred in 78 columns from column 2 + 37 / 2.
      "                    g-Graph  e-Edit  p-Print  s-Show  <esc>                     ",
      "                l-Lines:43/50 ←↑↓→ PgDn PgUp <←Ctrl> <Ctrl→> H E                ",
  };
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(row_at(0, static_cast<int>(7 + i)), expected[i]) << i;
  EXPECT_EQ(c.result, 1);
}

TEST_F(SheetScreenTest, ColoursMarkTheCurrentCellItsLabelAndItsHeadings) {
  SheetCall c;
  c.row = 2;
  c.column = 2;
  std::vector<uint8_t> attrs;
  console_->on_key_wait = [&](const Console&) {
    attrs = {attr_at(16, 46), attr_at(16, 34), attr_at(16, 23), attr_at(15, 23), attr_at(12, 46),
             attr_at(13, 46), attr_at(12, 34), attr_at(7, 21),  attr_at(16, 44), attr_at(18, 21)};
  };
  script({KEY_ESC});
  show(table, c);
  const uint8_t highlight = role_attr(ROLE_HIGHLIGHT), normal = role_attr(ROLE_NORMAL);
  const uint8_t frame = role_attr(ROLE_FRAME), hot = role_attr(ROLE_HOTKEY);
  EXPECT_EQ(attrs, (std::vector<uint8_t>{highlight, normal, highlight, normal, highlight, highlight, normal,
                                         frame, frame, hot}));
}

TEST_F(SheetScreenTest, TableKindPutsTheMatrixTypeTextsOverTheRowLabels) {
  Session.matrix_type_texts[0].assign("first");
  Session.matrix_type_texts[1].assign("objects");
  Session.matrix_type_texts[2].assign("cluster");
  for (int kind : {1, 2}) {
    SheetCall c;
    c.table_kind = static_cast<int16_t>(kind);
    script({KEY_ESC});
    show(table, c);
    EXPECT_EQ(text_at(12, 21, 12), kind == 1 ? "║ first    ║" : "║ objects  ║");
    EXPECT_EQ(text_at(13, 23, 8), "cluster ");
  }
}

TEST_F(SheetScreenTest, ScrollMarksShowWhereTheTableGoesOn) {
  SheetTableData big(30, 10);
  SheetCall c;
  c.row = 30;
  c.column = 10;
  std::vector<int> marks;
  console_->on_key_wait = [&](const Console&) {
    // Ten columns of 10 (8-column names): six shown, 6 x 11 + 10 = 76 from column 1.
    marks = {cell_char(6, 78), cell_char(7, 12), cell_char(7, 78), cell_char(23, 78)};
  };
  script({KEY_ESC});
  show(big, c);
  EXPECT_EQ(marks, (std::vector<int>{0x18, 0x1B, 0xBA, 0xBA}));  // up and left; nothing below or right

  c.row = 1;
  c.column = 1;
  script({KEY_ESC});
  show(big, c);
  EXPECT_EQ(marks, (std::vector<int>{0xBA, 0xBA, 0x1A, 0x19}));
}

TEST_F(SheetScreenTest, PointRowsAndCaseColumnsAreNumbered) {
  SheetTableData t(3, 2);
  PrintLayout.row_label_flag = 1;
  PrintLayout.column_label_flag = 1;
  TableNumberOffsets.row_offset = 996;
  TableNumberOffsets.column_offset = 40;
  SheetCall c;
  script({KEY_ESC});
  show(t, c);
  // The last point in view is 999: three places with leading zeros.
  EXPECT_EQ(text_at(15, 23, 8), "POINT997");
  EXPECT_EQ(text_at(17, 23, 8), "POINT999");
  EXPECT_EQ(text_at(12, 35, 6), "  CASE");
  EXPECT_EQ(text_at(13, 35, 6), "    41");
  // Esc clears the case labels of the print layout.
  EXPECT_EQ(PrintLayout.row_label_flag, 0);
  EXPECT_EQ(PrintLayout.column_label_flag, 0);

  // Beyond point 999 every row takes four places.
  TableNumberOffsets.row_offset = 997;
  PrintLayout.row_label_flag = 1;
  script({KEY_ESC});
  show(t, c);
  EXPECT_EQ(text_at(15, 23, 9), "POINT0998");
  EXPECT_EQ(text_at(17, 23, 9), "POINT1000");
}

}  // namespace
}  // namespace qex::test
