// Report headings: the input-file block, the selection and weight block with
// the formula of the standard deviations, and the three layouts of the
// variable list, as they arrive in a disk output file.
#include "services/report_headings.h"

#include <array>
#include <string>
#include <vector>

#include "frame/session.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/line_buffer.h"
#include "services/selection_condition.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/services/output_fixture.h"

namespace qex::test {
namespace {

// Fills the shared session, layout, selection and weight records, runs the printing routines into
// a disk file and compares its bytes with text put together by small builders. The fixture first
// fixes the clock, titles, character set and style, then opens the output, so page headings do not
// vary between runs. Variable lists come from made-up arrays or from a labelled file, which has to
// be opened before its record buffers can be printed. Report style and the label flags of the open
// file choose the list layout. Full lines are 79 columns wide, and the padding counts below rest
// on that.
const std::string kCrLf = "\r\n";

std::string blanks(size_t n) {
  return std::string(n, ' ');
}

std::string dashes(size_t n) {
  return std::string(n, '-');
}

// The page heading of the output test fixture on a page 79 wide: the first
// break of a run starts no new sheet.
std::string page_heading(int page) {
  // The number is right-aligned in four columns, so it may have at most four digits; the unsigned
  // subtraction below would wrap beyond that. The first line adds up as 24 + 26 + 8 + 2 + 8 + 3 +
  // 4 + 4 = 79.
  const std::string number = std::to_string(page);
  return (page == 1 ? kCrLf : std::string("\r\f")) + kCrLf + "QEX/3:  CLUSTER ANALYSIS" + blanks(26) +
         "03-07-91" + blanks(2) + "09:05:02" + blanks(3) + "PAGE" + blanks(4 - number.size()) + number +
         kCrLf + "ANNUAL SURVEY 1991" + blanks(61) + kCrLf + kCrLf;
}

std::string line(const std::string& text) {
  return text + kCrLf;
}

// Views the characters without copying them, so the string has to outlive the call that gets the
// span.
std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class ReportHeadingsTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    console_->date_time = DosDateTime{4, 1991, 3, 7, 9, 5, 2, 0};
    Session.page_heading.assign("QEX/3:  CLUSTER ANALYSIS");
    // Has to match the title above, which is 24 characters long.
    Session.page_heading_length = 24;
    Session.job_header_line().assign("ANNUAL SURVEY 1991");
    // Style 2 gives the compact grid, so the grid tests need not set a style themselves.
    Session.report_style = 2;
    PrintLayout.print_charset = PRINT_CHARSET_ASCII;
    select_print_charset();
    // The record is global; clearing it keeps a condition set by one test out of the next.
    SelectionCondition = SelectionConditionRecord{};
    open_disk_output("report.txt");
  }
  // Reads the whole file from its start, so text printed by earlier calls in the same test is
  // included.
  std::string report() const { return read_file("report.txt"); }

  // n single-precision variables VAR1.. with the missing code -9999, except
  // variable 3 with 0.5.
  void make_variables(int n) {
    numbers_.clear();
    names_.clear();
    missing_.clear();
    for (int v = 1; v <= n; ++v) {
      numbers_.push_back(static_cast<int16_t>(v));
      names_ += padded("VAR" + std::to_string(v), 8);
      missing_ += v == 3 ? hex("00 00 00 3F") : hex("00 3C 1C C6");
    }
  }
  void print_list(int n) {
    print_variable_list(static_cast<int16_t>(n), numbers_, bytes_of(names_), bytes_of(missing_));
  }

  // The labelled double-precision file open on the data unit.
  void open_labelled_file() {
    write_file("labels.QEX", raw_labelled_double());
    HeaderRecordBuffers spans;
    for (size_t i = 0; i < records_.size(); ++i) {
      records_[i].assign(64, 0);
      // The opened file's header records land in the fixture's own vectors, so they are still
      // there for printing after this local table of spans is gone.
      spans[i] = records_[i];
    }
    std::array<int16_t, 10> directory{};
    int32_t cases = 0;
    int16_t variables = 0, extension = 0, count = 0;
    // A failed open returns from this helper only, leaving the session fields and numbers_ below
    // unset.
    ASSERT_EQ(open_data_file(0, 20, 1, UNIT_DATA, KIND_RAW_DATA, cases, variables, padded("labels.QEX", 41),
                             extension, count, directory, spans),
              0);
    Session.data_unit = UNIT_DATA;
    Session.variable_count = variables;
    numbers_ = {1, 2};
  }
  void print_labelled_list() {
    // Two variables take 16 bytes in both buffers: 8 for each name and 8 for each missing code,
    // which is double precision here, not 4 bytes as in make_variables.
    print_variable_list(2, numbers_, std::span<const uint8_t>(records_[2].data(), 16),
                        std::span<const uint8_t>(records_[4].data(), 16));
  }

  std::vector<int16_t> numbers_;
  std::string names_, missing_;
  std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> records_;
};

// ---- The compact grid ----

const std::string kGridRule = "+" + dashes(25) + "+" + dashes(25) + "+" + dashes(25) + "+";

// An entry is 4 + 1 + 8 + 2 + 8 + 2 = 25 characters plus its right border, provided md is 8
// characters wide.
std::string grid_entry(int v, const std::string& md) {
  std::string number = std::to_string(v);
  return blanks(4 - number.size()) + number + " " + padded("VAR" + number, 8) + " (" + md + ") |";
}

// Unused places in a line of three are filled with blanks but keep their borders: grid_line(4, 2)
// gives variables 4 and 5 and one empty cell.
std::string grid_line(int first, int count) {
  std::string s = "|";
  for (int v = first; v < first + count; ++v) s += grid_entry(v, v == 3 ? ".5000000" : "  -9999.");
  for (int e = count; e < 3; ++e) s += blanks(25) + "|";
  return line(s);
}

TEST_F(ReportHeadingsTest, FiveVariablesFillTwoLinesOfThreeEntries) {
  make_variables(5);
  print_list(5);
  EXPECT_EQ(report(), line(kGridRule) + grid_line(1, 3) + grid_line(4, 2) + line(kGridRule) + kCrLf);
  // Three entries of 26 columns and the left border: 3 * 26 + 1 = 79.
  EXPECT_EQ(PrintLayout.right_border_column, 79);
}

TEST_F(ReportHeadingsTest, AGridLongerThanThePageContinuesOnTheNextPage) {
  make_variables(17);
  // The line count starts at 1; the top rule and five grid lines bring it to 7, which is 9 - 2.
  // Those lines hold 15 variables, leaving 16 and 17 for the next page.
  PrintLayout.page_length = 9;
  print_list(17);
  // Five lines reach the page length minus 2: the grid is closed, the page
  // broken, and the grid opened again for the last line.
  std::string expected = line(kGridRule);
  for (int v = 1; v <= 13; v += 3) expected += grid_line(v, 3);
  expected +=
      line(kGridRule) + page_heading(1) + line(kGridRule) + grid_line(16, 2) + line(kGridRule) + kCrLf;
  EXPECT_EQ(report(), expected);
}

TEST_F(ReportHeadingsTest, GridRulesUseTheFrameCharactersOfTheIbmSet) {
  PrintLayout.print_charset = PRINT_CHARSET_IBM;
  // The set has to be selected again after the change, because SetUp has already selected the
  // ASCII one.
  select_print_charset();
  print_var_grid_rule(VAR_GRID_TOP, 26, 2);
  print_var_grid_rule(VAR_GRID_BOTTOM, 26, 2);
  // A column width of 26 counts its border or junction, leaving 25 line characters.
  const std::string h(25, '\xC4');
  EXPECT_EQ(report(), "\xDA" + h + "\xC2" + h + "\xBF\r\n" + "\xC0" + h + "\xC1" + h + "\xD9\r\n");
}

TEST_F(ReportHeadingsTest, NoVariablesPrintNothing) {
  make_variables(0);
  for (int style = 1; style <= 4; ++style) {
    Session.report_style = static_cast<int16_t>(style);
    print_list(0);
  }
  // Checked once after all four styles, since the file collects the output of every pass.
  EXPECT_EQ(report(), "");
  EXPECT_EQ(PrintLayout.lines_on_page, 1);
}

// ---- One variable a line ----

const std::string kBoxRule = "+" + dashes(77) + "+";

TEST_F(ReportHeadingsTest, StyleThreeListsTheLongNames) {
  open_labelled_file();
  Session.report_style = 3;
  print_labelled_list();
  EXPECT_EQ(report(),
            line(kBoxRule) +
                line("| var.  1: REGION     Region of residence" + blanks(23) + "MD:    -9999. |") +
                line("| var.  2: SATISF     Satisfaction with service" + blanks(17) + "MD:    -9999. |") +
                line(kBoxRule) + kCrLf);
}

// Style 4 gives the number one column more and the name one less than style 3, so the long name
// still begins in the same column.
const std::string kRegionRow = "| var.   1: REGION    Region of residence" + blanks(23) + "MD:    -9999. |";
const std::string kSatisfRow =
    "| var.   2: SATISF    Satisfaction with service" + blanks(17) + "MD:    -9999. |";
// Only the second variable has value labels, so these rows follow its line. The second value has
// no long label and is filled up with blanks.
const std::string kLowRow = "|" + blanks(15) + "1.000000  low        Low or absent" + blanks(28) + "|";
const std::string kHighRow = "|" + blanks(15) + "2.000000  high" + blanks(48) + "|";

TEST_F(ReportHeadingsTest, StyleFourListsTheValueLabelsWithTheirLongLabels) {
  open_labelled_file();
  Session.report_style = 4;
  print_labelled_list();
  EXPECT_EQ(report(), line(kBoxRule) + line(kRegionRow) + line(kSatisfRow) + line(kLowRow) + line(kHighRow) +
                          line(kBoxRule) + kCrLf);
}

TEST_F(ReportHeadingsTest, AVariableAndItsLabelsStayOnOnePage) {
  open_labelled_file();
  Session.report_style = 4;
  // The box top and the first variable fit; the second with its two labels
  // and the closing rule would pass the page length of 60.
  PrintLayout.lines_on_page = 55;
  print_labelled_list();
  EXPECT_EQ(report(), line(kBoxRule) + line(kRegionRow) + line(kBoxRule) + page_heading(1) + line(kBoxRule) +
                          line(kSatisfRow) + line(kLowRow) + line(kHighRow) + line(kBoxRule) + kCrLf);
}

struct LayoutCase {
  int16_t style;
  uint8_t long_names, value_labels, long_labels;
  std::string second_line;  // how the first variable's line begins
};

// Style 2 keeps the grid whatever labels exist, and styles 3 and 4 fall back to it when the file
// has none. Style 4 shows value labels in the cases with long labels, and one plain line a
// variable when there are only long names.
TEST_F(ReportHeadingsTest, TheLayoutFollowsTheReportStyleAndTheLabelsOfTheFile) {
  const std::string grid = "|   1 REGION   (";
  const std::string per_line = "| var.  1: REGION     ";
  const std::string labelled = "| var.   1: REGION    ";
  const LayoutCase cases[] = {
      {2, 1, 1, 1, grid}, {3, 0, 0, 0, grid},     {3, 1, 0, 0, per_line}, {3, 0, 1, 0, per_line},
      {4, 0, 0, 0, grid}, {4, 1, 0, 0, per_line}, {4, 0, 0, 1, labelled}, {4, 1, 1, 1, labelled},
  };
  open_labelled_file();
  const DataFileLayoutRecord opened = DataFileLayout;
  for (const LayoutCase& c : cases) {
    // Each pass starts from the layout as opened, so nothing changed in one case carries over to
    // the next.
    DataFileLayout = opened;
    DataFileLayout.has_long_names = c.long_names;
    DataFileLayout.has_value_labels = c.value_labels;
    DataFileLayout.has_long_labels = c.long_labels;
    Session.report_style = c.style;
    // All cases print into the same file; the size before printing marks where this list begins.
    const size_t before = report().size();
    print_labelled_list();
    const std::string printed = report().substr(before);
    // Skips the top rule, which does not tell the two one-line layouts apart.
    const size_t second = printed.find(kCrLf) + 2;
    EXPECT_EQ(printed.substr(second, c.second_line.size()), c.second_line)
        << "style " << c.style << " names " << int{c.long_names} << " labels " << int{c.value_labels}
        << int{c.long_labels};
  }
}

// ---- The input files, the selection and the weight ----

TEST_F(ReportHeadingsTest, DataFileSelectionWeightAndTheFormulaOfTheDeviations) {
  Session.input_file_state = 3;
  Session.input_file_name.assign("STUDY.QEX");
  Session.case_count = 250;
  Session.variable_count = 14;
  Session.data_file_header.assign("Survey of 1991, second wave");
  Session.selection_active = 1;
  Session.condition_file_name.assign("TALL.s");
  SelectionCondition.include = 1;
  SelectionCondition.text.assign("V1 > 180 AND V2 < 90");
  WeightSpec.on = 1;
  WeightSpec.name.assign("WEIGHT");
  Session.sd_divisor = SD_DIVISOR_N_MINUS_1;
  // Raw data takes its counts from the session, 250 and 14, so the two zeros do not appear in the
  // output.
  print_input_files(INPUT_KIND_RAW_DATA, 0, 0);
  print_selection_weight_sd();
  EXPECT_EQ(report(), page_heading(1) + kCrLf +
                          line("data file: STUDY.QEX   [ 250 cases with 14 variables ]") +
                          line("Survey of 1991, second wave") + kCrLf + kCrLf +
                          line("CASE SELECTION CONDITION: TALL.s") + line(" Include if:") +
                          line("  V1 > 180 AND V2 < 90") + line(blanks(79)) +
                          line("Cases weighted by WEIGHT") + line("SD = SQRT (SUM (d**2)/(n-1))"));
}

TEST_F(ReportHeadingsTest, ALongNamePutsTheCountsOnTheirOwnLine) {
  // On one line this would need 11 + 37 + 3 + 36 = 87 columns, more than 79. The counts therefore
  // move down, indented by the 11 columns of "data file: ".
  Session.input_file_name.assign("surveys/nineteen-ninety-one/wave2.QEX");
  Session.case_count = 1234567;
  Session.variable_count = 300;
  print_data_file_info();
  EXPECT_EQ(report(), page_heading(1) + kCrLf + line("data file: surveys/nineteen-ninety-one/wave2.QEX") +
                          line(blanks(11) + "[ 1234567 cases with 300 variables ]") + line(blanks(79)) +
                          kCrLf);
}

TEST_F(ReportHeadingsTest, MatrixInputPrintsTheJobHeaderAndTheMatrixBlock) {
  Session.input_file_state = 2;  // named, not open: no data file block
  Session.matrix_file_name.assign("tests.QEX");
  Session.matrix_file_header.assign("Three tests");
  // A narrow border left by an earlier table; the last check expects printing to set it back to
  // 79.
  PrintLayout.right_border_column = 53;
  print_input_files(INPUT_KIND_MATRIX, 25, 3);
  EXPECT_EQ(report(), page_heading(1) + line("ANNUAL SURVEY 1991") + kCrLf +
                          line("main input data file is matrix file:   tests.QEX") +
                          line(blanks(39) + "[ 25 cases with 3 variables ]") + line("Three tests") + kCrLf);
  EXPECT_EQ(PrintLayout.right_border_column, 79);
}

TEST_F(ReportHeadingsTest, AConditionNotStoredInAFileIsPrintedWithoutAName) {
  Session.selection_active = 1;
  // The name stays set on purpose: the unsaved mark alone has to keep it out of the heading.
  Session.condition_file_name.assign("OLD.s");
  SelectionCondition.unsaved = 1;
  SelectionCondition.include = 0;
  // The text is 82 characters long and is cut after 76, so the remaining six go on a second line
  // with the same indent of two.
  SelectionCondition.text.assign(std::string(76, 'A') + "V9 = 1");
  Session.sd_divisor = SD_DIVISOR_N;
  print_selection_weight_sd();
  EXPECT_EQ(report(), line("CASE SELECTION CONDITION:") + line(" Exclude if:") +
                          line("  " + std::string(76, 'A')) + line("  V9 = 1") +
                          line("SD = SQRT (SUM (d**2)/n)"));
}

}  // namespace
}  // namespace qex::test
