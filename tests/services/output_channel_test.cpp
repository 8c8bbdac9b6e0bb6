// The output channel: the print line, pages and their headings, the printer
// and disk destinations with their dialogs, and the user stop.
#include <string>
#include <utility>

#include "frame/dos_primitives.h"
#include "frame/settings_file.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "tests/services/output_fixture.h"

namespace qex::test {
namespace {

std::string blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// Gives each test the same clock, heading, job header and report style, so expected pages can be
// written out as literal text. Tests that need another setting change it after this set-up.
class OutputChannelTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // 7 March 1991, 09:05:02. The headings show it as 03-07-91 and 09:05:02.
    console_->date_time = DosDateTime{4, 1991, 3, 7, 9, 5, 2, 0};
    Session.page_heading.assign("QEX/3:  CLUSTER ANALYSIS");
    // The length is held apart from the text and must agree with it: "QEX/3:  CLUSTER ANALYSIS"
    // has 24 characters.
    Session.page_heading_length = 24;
    Session.job_header_line().assign("ANNUAL SURVEY 1991");
    // Style 2 prints page headings. Style 1 is the brief style, whose page breaks carry none.
    Session.report_style = 2;
    select_print_charset();
  }
  // Writes from column 1 without clearing the line first, so text that a test has already placed
  // further right goes out with it.
  void line(const std::string& text) {
    put_print_text(1, static_cast<int>(text.size()), text);
    print_line();
  }
};

// ---- Pages ----

struct HeadingCase {
  int16_t width;
  // Bits that add up: 1 drops the date, 2 drops the time, and 4 centres the 79-column job line in
  // the page. At width 132 that gives (132 - 79) / 2 = 26 leading blanks; at width 79 it makes no
  // difference.
  int16_t options;
  std::string heading;  // page 1
  std::string title;
};

class HeadingTest : public OutputChannelTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(HeadingTest, PageBreakSendsHeadingAndTitleInThePageWidth) {
  const HeadingCase& c = GetParam();
  PrintLayout.page_width = c.width;
  Session.page_heading_options = c.options;
  open_disk_output("pages.txt");
  // Any text beyond the heading makes the page count as used. At LINES_AFTER_HEADING the break
  // below would be skipped.
  PrintLayout.lines_on_page = 12;
  output_page_break();
  // The first break of a run on page 1 starts no new sheet: CR LF, not CR FF.
  const std::string first = "\r\n\r\n" + c.heading + "\r\n" + c.title + "\r\n\r\n";
  EXPECT_EQ(read_file("pages.txt"), first);
  // The counter holds the number for the next heading, so it is already 2 once page 1 has been
  // headed.
  EXPECT_EQ(PrintLayout.page_number, 2);
  EXPECT_EQ(PrintLayout.lines_on_page, LINES_AFTER_HEADING);

  // A page that holds only its heading gets no further break.
  output_page_break();
  EXPECT_EQ(read_file("pages.txt"), first);

  PrintLayout.lines_on_page = 30;
  output_page_break();
  std::string heading2 = c.heading;
  // The page number is right-aligned at the end of the heading, so replacing the last three
  // columns turns page 1 into page 2.
  heading2.replace(static_cast<size_t>(c.width - 3), 3, "  2");
  EXPECT_EQ(read_file("pages.txt"), first + "\r\f\r\n" + heading2 + "\r\n" + c.title + "\r\n\r\n");
  // The recorded position must match the bytes in the file, line ends and form feeds included,
  // because a later program continues writing from it.
  EXPECT_EQ(FileUnits.position(UNIT_OUTPUT_FILE), static_cast<int32_t>(read_file("pages.txt").size()));
}

const std::string kName = "QEX/3:  CLUSTER ANALYSIS";
const std::string kJob = "ANNUAL SURVEY 1991";

// The blanks are sums of the omitted or stretched fields. For width 79: 24 + 26 + 8 + 2 + 8 + 3 +
// 4 + 4 = 79. At 132 columns the gap before PAGE grows from 3 to 56, and with options 3 the date
// and time columns stay in place as blanks.
INSTANTIATE_TEST_SUITE_P(
    Widths, HeadingTest,
    ::testing::Values(
        HeadingCase{79, 0,
                    kName + blanks(26) + "03-07-91" + blanks(2) + "09:05:02" + blanks(3) + "PAGE" + "   1",
                    kJob + blanks(61)},
        HeadingCase{79, 4,
                    kName + blanks(26) + "03-07-91" + blanks(2) + "09:05:02" + blanks(3) + "PAGE" + "   1",
                    kJob + blanks(61)},
        HeadingCase{132, 4,
                    kName + blanks(26) + "03-07-91" + blanks(2) + "09:05:02" + blanks(56) + "PAGE" + "   1",
                    blanks(26) + kJob + blanks(61) + blanks(27)},
        HeadingCase{132, 0,
                    kName + blanks(26) + "03-07-91" + blanks(2) + "09:05:02" + blanks(56) + "PAGE" + "   1",
                    kJob + blanks(61) + blanks(53)},
        // Options 1 and 2 leave the date and the time out.
        HeadingCase{132, 3, kName + blanks(26 + 8 + 2 + 8 + 56) + "PAGE" + "   1", kJob + blanks(61 + 53)}),
    [](const ::testing::TestParamInfo<HeadingCase>& info) {
      // A test name may hold only letters and digits here, and must be unique, so a new case needs
      // its own pair of width and options.
      return "Width" + std::to_string(info.param.width) + "Options" + std::to_string(info.param.options);
    });

TEST_F(OutputChannelTest, LinesAreCountedIntoPages) {
  Session.report_style = 1;
  PrintLayout.page_length = 60;
  open_disk_output("count.txt");
  PrintLayout.lines_on_page = 1;
  std::string expected;
  for (int k = 1; k <= 115; ++k) {
    line("L" + std::to_string(k));
    // The line that fills the page ends in the page break (brief style: no heading).
    expected += "L" + std::to_string(k) + (k == 59 || k == 115 ? "\r\f\r\n\r\n\r\n\r\n" : "\r\n");
  }
  EXPECT_EQ(read_file("count.txt"), expected);
  EXPECT_EQ(PrintLayout.page_number, 3);
  EXPECT_EQ(PrintLayout.lines_on_page, LINES_AFTER_HEADING);
  EXPECT_EQ(FileUnits.position(UNIT_OUTPUT_FILE), static_cast<int32_t>(expected.size()));
}

// The number has three digits in the heading, so the counter goes back to 1 after 999 and never
// reaches 1000.
TEST_F(OutputChannelTest, PageNineHundredNinetyNineIsFollowedByPageOne) {
  open_disk_output("last.txt");
  PrintLayout.page_number = 999;
  PrintLayout.lines_on_page = 20;
  output_page_break();
  const std::string file = read_file("last.txt");
  EXPECT_NE(file.find("PAGE 999\r\n"), std::string::npos);
  EXPECT_EQ(PrintLayout.page_number, 1);
}

// Mode 1 means output is off. The file stays open, yet each call passes without writing, and
// send_print_line returns 0, so report code need not ask about the mode. Line and page counts
// stand still too.
TEST_F(OutputChannelTest, NothingGoesOutWhileOutputIsOff) {
  open_disk_output("off.txt");
  Session.output_mode = 1;
  PrintLayout.lines_on_page = 7;
  put_print_text(1, 4, "text");
  EXPECT_EQ(send_print_line(), 0);
  write_line_end();
  output_page_break();
  EXPECT_EQ(read_file("off.txt"), "");
  EXPECT_EQ(PrintLayout.lines_on_page, 7);
  EXPECT_EQ(PrintLayout.page_number, 1);
}

// ---- The print line ----

TEST_F(OutputChannelTest, BlankLineGoesOutInThePageWidth) {
  for (int16_t width : {int16_t{79}, int16_t{132}}) {
    SCOPED_TRACE(width);
    PrintLayout.page_width = width;
    open_disk_output("blank.txt");
    PrintLayout.lines_on_page = 1;
    clear_print_line();
    ASSERT_EQ(send_print_line(), 0);
    // A blank line is the exception to the trimming of trailing blanks: it goes out as 79 or 132
    // blanks before its CR LF. The second round also relies on the opening to start the file
    // empty.
    EXPECT_EQ(read_file("blank.txt"), blanks(width) + "\r\n");
  }
}

TEST_F(OutputChannelTest, LinesLoseTrailingBlanksAndNuls) {
  open_disk_output("trim.txt");
  clear_print_line();
  // The explicit length 7 carries the text past its NUL, where a plain literal would end. The
  // inner NUL prints as a blank, while those at the end are dropped with the blanks.
  put_print_text(3, 7, std::string("ab\0cd  ", 7));
  line("x");
  EXPECT_EQ(read_file("trim.txt"), std::string("x ab cd\r\n"));
}

TEST_F(OutputChannelTest, AsciiPrintersGetPlainCharacters) {
  // Code-page line drawing and letters, as report code puts them into the line.
  const std::string drawn = "\xDA\xC4\xC2\xC4\xBF \xB3\xC5\xB3 \xC0\xCD\xC1\xCD\xD9 \x82\x9C\x84\xE1\xF8";
  struct Case {
    int16_t charset;
    std::string printed;
  };
  // For an ASCII printer corners and crossings become '+', both single and double rules '-', and
  // accented letters their plain form, as \x82 to 'e'. A character with no near letter still gets
  // one column, as \xF8 to '.', so the layout keeps its width. The IBM set passes the bytes on
  // unchanged.
  for (const Case& c : {Case{PRINT_CHARSET_ASCII, "+-+-+ |+| +-+-+ eLab."}, Case{PRINT_CHARSET_IBM, drawn}}) {
    SCOPED_TRACE(c.charset);
    PrintLayout.print_charset = c.charset;
    open_disk_output("frames.txt");
    line(drawn);
    EXPECT_EQ(read_file("frames.txt"), c.printed + "\r\n");
  }
}

TEST_F(OutputChannelTest, FrameCharactersFollowThePrintCharacterSet) {
  PrintLayout.print_charset = PRINT_CHARSET_IBM;
  select_print_charset();
  // Byte 0 is a flag, 1 for the IBM set and 0 for ASCII. The characters start at index 1, and both
  // sets keep the same order, so an index means the same part of a frame in either.
  EXPECT_EQ(PrintFrameChars.bytes[0], 1);
  const std::string ibm = "\xDA\xC3\xC0\xBF\xB4\xD9\xC2\xC1\xC5\xB3\xC4\xCD\xFE\x7F\xB2     ";
  EXPECT_EQ(std::string(PrintFrameChars.bytes.begin() + 1, PrintFrameChars.bytes.end()), ibm);

  PrintLayout.print_charset = PRINT_CHARSET_ASCII;
  select_print_charset();
  EXPECT_EQ(PrintFrameChars.bytes[0], 0);
  EXPECT_EQ(std::string(PrintFrameChars.bytes.begin() + 1, PrintFrameChars.bytes.end()),
            "+++++++++|-=*+#     ");

  // A frame line built from them prints as such on either set.
  open_disk_output("box.txt");
  clear_print_line();
  put_print_text(1, 1, std::string(1, static_cast<char>(PrintFrameChars.bytes[PRINT_FRAME_TOP_LEFT])));
  // The arguments are first column and count: 5 columns from 2 reach column 6, and the corner
  // follows in 7.
  fill_print_columns(2, 5, PrintFrameChars.bytes[PRINT_FRAME_HORIZONTAL]);
  put_print_text(7, 1, std::string(1, static_cast<char>(PrintFrameChars.bytes[PRINT_FRAME_TOP_RIGHT])));
  print_line();
  EXPECT_EQ(read_file("box.txt"), "+-----+\r\n");

  // An output unit that was never opened counts as closed from here on.
  PrintLayout.output_unit = UNIT_PRINTER;
  select_print_charset();
  EXPECT_EQ(FileUnits.handle(UNIT_PRINTER), -1);
}

TEST_F(OutputChannelTest, TextRoutinesPlaceAndAdvance) {
  clear_print_line();
  int16_t column = 5;
  put_trimmed_text(column, 8, std::string("  ab\0  ", 7));
  // The leading blanks are dropped as well: "ab" lands in columns 5 and 6, which makes 7 the next
  // free column.
  EXPECT_EQ(column, 7);  // behind the text without its trailing blanks and NULs
  EXPECT_EQ(LineBuffer.text(1, 6), "    ab");
  // The append routines take no column; they share this one and move it on. "xyz" fills 10 to 12,
  // the trimmed "q" goes into 13, and 14 is left for the next piece.
  FieldFormat.column = 10;
  append_print_text("xyz", 3);
  append_trimmed_text(" q  ", 4);
  EXPECT_EQ(FieldFormat.column, 14);
  EXPECT_EQ(LineBuffer.text(10, 5), "xyzq ");
  fill_print_columns(126, 5, '*');  // stops at the end of the line
  EXPECT_EQ(LineBuffer.text(126, 2), "**");
}

TEST_F(OutputChannelTest, CountLine) {
  open_disk_output("count_line.txt");
  clear_print_line();
  FieldFormat.column = 1;
  print_count_line(150, 12);
  EXPECT_EQ(read_file("count_line.txt"), "[ 150 cases with 12 variables ]\r\n");
}

// ---- The printer ----

TEST_F(OutputChannelTest, PrinterIsClaimedAndNoFileIsMade) {
  // Mode 3 sends output to the printer, mode 2 to a disk file, and mode 1 turns it off.
  Session.output_mode = 3;
  keys({KEY_Y});
  open_output_channel();
  EXPECT_TRUE(prompted(" Is printer ok?"));
  EXPECT_EQ(PrintLayout.output_unit, UNIT_PRINTER);
  EXPECT_GT(FileUnits.handle(UNIT_PRINTER), 0);
  EXPECT_EQ(PrintLayout.lines_on_page, 1);
  line("HELLO");
  EXPECT_EQ(printer_->printed, "HELLO\r\n");
  // The name "prn" stands for the device. The unit gets a valid handle, but no file of that name
  // may appear in the directory.
  EXPECT_FALSE(exists("prn"));
  close_unit(UNIT_PRINTER);
  EXPECT_GE(printer_->jobs_ended, 1);
}

// A refusal is not an error: the channel falls back to mode 1, no unit is left open, and the job
// header is the same as before the question.
TEST_F(OutputChannelTest, RefusedPrinterTurnsOutputOffAndKeepsTheJobHeader) {
  Session.output_mode = 3;
  keys({KEY_N});
  open_output_channel();
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_LE(FileUnits.handle(UNIT_PRINTER), 0);
  EXPECT_EQ(Session.job_header_line().trimmed(), "ANNUAL SURVEY 1991");
}

TEST_F(OutputChannelTest, PrinterNotReadyIsAskedAndRetried) {
  Session.output_mode = 3;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  // Each bad status costs one question, so two of them need two Y answers and give exactly two
  // prompts before the line is printed.
  printer_->statuses = {PRINTER_TIME_OUT, PRINTER_OUT_OF_PAPER | PRINTER_SELECTED};
  keys({KEY_Y, KEY_Y});
  line("READY");
  EXPECT_EQ(console_->prompts.size(), 2u);
  EXPECT_TRUE(prompted(" Printer not ready. Try again? (Y/N)"));
  EXPECT_EQ(printer_->printed, "READY\r\n");
}

TEST_F(OutputChannelTest, PrinterThatStopsGoesOnWhereItStopped) {
  Session.output_mode = 3;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  // The printer takes "ABC" and then stops. After the retry, sending must go on at "D": starting
  // the line again would print the first three characters twice. The first status is good so that
  // sending begins at all.
  printer_->take_before_stop = 3;
  printer_->statuses = {PRINTER_HEALTHY, PRINTER_TIME_OUT};
  keys({KEY_Y});
  line("ABCDEFGH");
  EXPECT_TRUE(prompted(" Printer not ready. Try again? (Y/N)"));
  EXPECT_EQ(printer_->printed, "ABCDEFGH\r\n");
}

TEST_F(OutputChannelTest, GivingUpTheBusyPrinterTurnsOutputOff) {
  Session.output_mode = 3;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  printer_->statuses = {PRINTER_IO_ERROR};
  keys({KEY_N});
  put_print_text(1, 4, "LOST");
  // Giving up returns 0 like a success. The change is visible only in the mode, the closed unit
  // with its handle -1, and the ended print job.
  EXPECT_EQ(send_print_line(), 0);
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(FileUnits.handle(UNIT_PRINTER), -1);
  EXPECT_EQ(printer_->printed, "");
  EXPECT_GE(printer_->jobs_ended, 1);
}

TEST_F(OutputChannelTest, PrinterNumberChoosesThePrinter) {
  auto second = std::make_unique<FakePrinter>();
  // The pointer is taken before the move, because ownership passes to the installed sink. It is
  // valid only as long as that sink stays in place.
  FakePrinter* lpt2 = second.get();
  install_printer_sink(1, std::move(second));
  // Printer numbers count from 0, so 1 selects the second sink.
  SystemOptions.printer_number = 1;
  Session.output_mode = 3;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  line("TWO");
  EXPECT_EQ(lpt2->printed, "TWO\r\n");
  EXPECT_EQ(printer_->printed, "");
}

// ---- The disk file ----

TEST_F(OutputChannelTest, DiskChannelAsksForTheFile) {
  Session.output_mode = 2;
  OutputStop.on = 1;
  PrintLayout.lines_on_page = 33;
  // The directory of the first name does not exist, so creating the file fails. The message waits
  // for ENTER, and the dialog is called a second time.
  FakeFileDialog::install({"nodir/x.txt", "report.txt"});
  keys({KEY_ENTER});
  open_output_channel();
  EXPECT_EQ(FakeFileDialog::calls, 2);
  EXPECT_TRUE(prompted(" Invalid file name"));
  EXPECT_EQ(PrintLayout.output_unit, UNIT_OUTPUT_FILE);
  EXPECT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  EXPECT_EQ(OutputChannel.file_name.trimmed(), "report.txt");
  EXPECT_EQ(OutputStop.on, 0);
  EXPECT_EQ(PrintLayout.lines_on_page, 1);
  // The job header is kept behind the print line while the file is chosen.
  const auto area = LineBuffer.second_area();
  // The area has 93 columns: the first 79 of the job header and 14 blanks.
  EXPECT_EQ(std::string(area.begin(), area.end()),
            std::string(Session.job_header_line().view().substr(0, 79)) + blanks(14));
  line("first");
  EXPECT_EQ(read_file("report.txt"), "first\r\n");
}

TEST_F(OutputChannelTest, EscapeFromTheFileDialogRestoresTheJobHeader) {
  Session.output_mode = 2;
  FakeFileDialog::install({""});
  // Simulates a dialog that overwrites the job header before the user leaves it. Only the copy
  // saved beforehand can bring the old text back.
  FakeFileDialog::header = "EDITED HEADER";
  open_output_channel();
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(Session.job_header_line().trimmed(), "ANNUAL SURVEY 1991");
}

TEST_F(OutputChannelTest, OutputFileNamedPrnIsThePrinter) {
  Session.output_mode = 2;
  // The device name is recognised in capitals too. The output stays in mode 2 on the file unit,
  // but the bytes go to the printer.
  FakeFileDialog::install({"PRN"});
  open_output_channel();
  ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  line("ON PAPER");
  EXPECT_EQ(printer_->printed, "ON PAPER\r\n");
  EXPECT_FALSE(exists("PRN"));
  EXPECT_FALSE(exists("prn"));
}

TEST_F(OutputChannelTest, TheFileNameIsAskedOnTheLastRowWithoutTheDialog) {
  write_file("old.txt", "old");
  Session.output_mode = 2;
  // A key word has the scan code in its high byte and the character in its low byte: 0x186F is
  // 'o'. Answering N leads back to the name entry, so a second name follows in the same queue.
  keys({0x186F, 0x266C, 0x2064, 0x342E, 0x1474, 0x2D78, 0x1474, KEY_ENTER,  // "old.txt"
        KEY_N,                                                              // do not overwrite
        0x186F, 0x1675, 0x1474, KEY_ENTER});                                // "out"
  open_output_channel();
  EXPECT_TRUE(prompted(" Enter name of output for PRINTER"));
  EXPECT_TRUE(prompted(" OVERWRITE? (Y/N)"));
  EXPECT_EQ(read_file("old.txt"), "old");
  EXPECT_EQ(OutputChannel.file_name.trimmed(), "out");
  EXPECT_TRUE(exists("out"));
}

TEST_F(OutputChannelTest, FullDiskRedirectsToANewFile) {
  Session.output_mode = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  // /dev/full is a Linux device that opens normally and fails each write as if the disk had no
  // space left.
  open_unit_file(UNIT_OUTPUT_FILE, "/dev/full");
  ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  FakeFileDialog::install({"second.txt"});
  // ENTER acknowledges the write error and Y accepts the redirection. The line that failed is then
  // written to the new file, so nothing is lost from the report.
  keys({KEY_ENTER, KEY_Y});
  line("REPORT");
  EXPECT_TRUE(prompted(" Internal write error"));
  EXPECT_TRUE(prompted(" Disk output file full, redirect output to a NEW file? (Y/N)"));
  EXPECT_EQ(read_file("second.txt"), "REPORT\r\n");
  EXPECT_EQ(OutputChannel.file_name.trimmed(), "second.txt");
  EXPECT_EQ(Session.output_mode, 2);
}

TEST_F(OutputChannelTest, FullDiskWithoutRedirectTurnsOutputOff) {
  Session.output_mode = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  open_unit_file(UNIT_OUTPUT_FILE, "/dev/full");
  keys({KEY_ENTER, KEY_N, KEY_N});
  put_print_text(1, 6, "REPORT");
  // Unlike giving up a printer, a disk failure without redirection returns 1. Both questions are
  // answered N here, first the new file and then leaving the program, and output ends up off with
  // the unit closed.
  EXPECT_EQ(send_print_line(), 1);
  EXPECT_TRUE(prompted(" Do you want to exit this program? (Y/N)"));
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(FileUnits.handle(UNIT_OUTPUT_FILE), -1);
}

TEST_F(OutputChannelTest, FullDiskCanEndTheProgram) {
  Session.output_mode = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  open_unit_file(UNIT_OUTPUT_FILE, "/dev/full");
  keys({KEY_ENTER, KEY_N, KEY_Y});
  put_print_text(1, 6, "REPORT");
  // Leaving the program is an exception, so send_print_line does not return. The return word is
  // set before it is thrown.
  EXPECT_THROW(send_print_line(), ProgramExit);
  EXPECT_EQ(Session.return_word, RETURN_WORD_ABORTED);
}

TEST_F(OutputChannelTest, BreakBeforeAWriteTurnsOutputOff) {
  open_disk_output("stopped.txt");
  // The key is waiting before the write starts, and Y then confirms the stop. The check comes
  // before the first byte goes out, so the file stays empty.
  type_ahead({KEY_CTRL_C});
  keys({KEY_Y});
  put_print_text(1, 4, "text");
  EXPECT_EQ(send_print_line(), 0);
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(read_file("stopped.txt"), "");
}

TEST_F(OutputChannelTest, AskingForAnOutputDevice) {
  // Static, because the lambda below captures nothing and could not reach an ordinary local. The
  // assignment after it resets the count when the test is run repeatedly in one process.
  static int menus = 0;
  menus = 0;
  OutputDialogs.run_function_key_menu = [] {
    ++menus;
    Session.output_mode = 2;
  };
  Session.output_mode = 1;
  keys({KEY_ENTER});
  EXPECT_EQ(ensure_output_device(), 1);
  EXPECT_TRUE(prompted(" Set printer (or disk file)"));
  EXPECT_EQ(menus, 1);
  // The menu has set mode 2, so the second call finds a device, asks nothing and still returns 1.
  EXPECT_EQ(ensure_output_device(), 1);
  EXPECT_EQ(menus, 1);
}

TEST_F(OutputChannelTest, DiskOutputWithoutItsFileIsASystemError) {
  Session.output_mode = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  keys({KEY_ENTER});
  put_print_text(1, 4, "text");
  // Disk mode with an unopened unit is a broken state of the program, not a disk failure, so it
  // ends with system error 1 and offers no new file.
  EXPECT_THROW(send_print_line(), ProgramExit);
  EXPECT_TRUE(shown("QEX: system error no     1"));
}

TEST_F(OutputChannelTest, UnitsNeverOpenedDoNotReachTheStandardInput) {
  // Handle 0 marks a unit that was never opened.
  FileUnits.byte_count = 3;
  const uint8_t block[] = {'a', 'b', 'c'};
  keys({KEY_ENTER});
  // Handle 0 is also the standard input of the process. The write has to be refused before it gets
  // there: it returns 1 and the position stays at 0.
  EXPECT_EQ(write_unit_block(UNIT_GRAPH_DATA, block), 1);
  EXPECT_TRUE(prompted(" Internal write error"));
  EXPECT_EQ(FileUnits.position(UNIT_GRAPH_DATA), 0);
}

// A settings line as the settings file holds it: 79 columns, CR LF.
std::string settings_line(std::initializer_list<std::pair<int, std::string>> fields) {
  // Fields are given by columns counted from 1, as in the print line. A field must end by column
  // 79; a longer one would lengthen the line and shift the bytes of those after it.
  std::string text(79, ' ');
  for (const auto& [col, s] : fields) text.replace(static_cast<size_t>(col - 1), s.size(), s);
  return text + "\r\n";
}

TEST_F(OutputChannelTest, OutputContinuesWhereThePreviousProgramLeftIt) {
  // "old page" with its CR LF is 10 bytes, the position saved in the last settings line. Writing
  // resumes there and replaces "not yet", the part behind the saved position, while the first line
  // stays.
  write_file("report.txt", "old page\r\nnot yet\r\n");
  std::string words;
  for (int w : {1, 2, 1, 2, 0, 1, 0, 0, 0, 0, 555, 25, 0, 0}) {
    // Numbers stand right-aligned in fields of five columns. One with more than five digits would
    // make the blank count wrap around.
    std::string v = std::to_string(w);
    words += std::string(5 - v.size(), ' ') + v;
  }
  std::string page;
  for (int v : {79, 9, 3, 3085, 2, 60}) {
    std::string t = std::to_string(v);
    page += std::string(5 - t.size(), ' ') + t;
  }
  // The order of the lines matters, since they carry no names: the fifth holds the option words,
  // the sixth the page state from column 39, and the seventh the output file with its position
  // from column 41.
  write_file("conf_qex", settings_line({{1, "ANNUAL SURVEY 1991"}}) + settings_line({}) +
                             settings_line({{1, "noname"}}) + settings_line({}) +
                             settings_line({{1, words}}) + settings_line({{39, page}}) +
                             settings_line({{1, "report.txt"}, {41, "        10"}}));
  ASSERT_EQ(init_program(), 0);
  install_printer_sink(0, std::make_unique<FakePrinter>());
  EXPECT_EQ(Session.output_mode, 2);
  EXPECT_EQ(FileUnits.position(UNIT_OUTPUT_FILE), 10);
  EXPECT_EQ(PrintLayout.page_number, 3);
  open_output_channel();  // already open: asks nothing
  clear_print_line();     // start-up leaves the last settings line in the print line
  line("new lines");
  EXPECT_EQ(read_file("report.txt"), "old page\r\nnew lines\r\n");
  // The saved page state had 9 lines on the page, and the one line printed here makes it 10. The
  // count continues across programs and does not start again at 1.
  EXPECT_EQ(PrintLayout.lines_on_page, 10);
}

}  // namespace
}  // namespace qex::test
