// The printers behind the BIOS printer services and the DOS device "prn".
#include "platform/printer_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/dos_files.h"

namespace qex {
namespace {

class PrinterSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes that run at the same time out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() / ("qex_printer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    // The device test uses relative names such as "prn" and "sub\Prn". A file made under one of
    // them by mistake lands in here, where the test looks for it.
    std::filesystem::current_path(dir_);
    reset_printer_sinks();
  }
  void TearDown() override {
    // The printers are shared by the whole process, so they are reset before the directory they
    // may print into is removed.
    reset_printer_sinks();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // A file that cannot be opened reads as an empty string.
  std::string slurp(const std::string& name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Stops at the first character that is not accepted and returns its status; an empty text counts
  // as healthy.
  static uint8_t print(PrinterSink& p, std::string_view text) {
    uint8_t status = PRINTER_HEALTHY;
    for (char c : text) {
      status = p.print_char(static_cast<uint8_t>(c));
      if (status != PRINTER_HEALTHY) break;
    }
    return status;
  }
  std::filesystem::path dir_, old_;
};

TEST_F(PrinterSinkTest, ConfigurationText) {
  struct Case {
    const char* text;
    PrinterConfig::Kind kind;
    std::vector<std::string> argv;
    std::string path;
  };
  // A leading bar makes the rest a command, split at runs of blanks into its arguments; text
  // without one is a path. Blank text, or a bar with nothing behind it, means no printer.
  for (const Case& c : {Case{"", PrinterConfig::NONE, {}, ""}, Case{"   ", PrinterConfig::NONE, {}, ""},
                        Case{"/dev/usb/lp0", PrinterConfig::PATH, {}, "/dev/usb/lp0"},
                        Case{"|lp -d  office ", PrinterConfig::COMMAND, {"lp", "-d", "office"}, ""},
                        Case{"|", PrinterConfig::NONE, {}, ""}}) {
    SCOPED_TRACE(c.text);
    PrinterConfig config = printer_config_from_text(c.text);
    EXPECT_EQ(config.kind, c.kind);
    EXPECT_EQ(config.argv, c.argv);
    EXPECT_EQ(config.path, c.path);
  }
}

TEST_F(PrinterSinkTest, UnconfiguredPrinterNeverAnswers) {
  auto p = make_configured_printer(PrinterConfig{});
  EXPECT_EQ(p->status(), PRINTER_TIME_OUT);
  EXPECT_EQ(p->print_char('x'), PRINTER_TIME_OUT);
  // A printer number that nothing was installed for answers like an unconfigured printer.
  EXPECT_EQ(bios_printer_status(7), PRINTER_TIME_OUT);
}

TEST_F(PrinterSinkTest, PathPrinterAppendsEachJob) {
  auto p = make_configured_printer(printer_config_from_text((dir_ / "paper").string()));
  EXPECT_EQ(p->status(), PRINTER_HEALTHY);
  EXPECT_EQ(print(*p, "one\r\n"), PRINTER_HEALTHY);
  p->end_job();
  // The first job has ended, so this opens the path a second time; the text must go behind the
  // first job and not replace it.
  EXPECT_EQ(print(*p, "two\r\n"), PRINTER_HEALTHY);
  p->end_job();
  EXPECT_EQ(slurp("paper"), "one\r\ntwo\r\n");
}

TEST_F(PrinterSinkTest, SpoolerGetsTheTextOnItsInputNeverOnItsCommandLine) {
  const std::string out = (dir_ / "spooled").string();
  auto p = make_configured_printer(printer_config_from_text("|tee " + out));
  // The text is full of characters that a shell would act on. They must arrive byte for byte,
  // including the form feed at the end.
  const std::string text = "total; rm -rf x $(id) `id` \"q\" 'q'\r\n\x0c";
  EXPECT_EQ(p->status(), PRINTER_HEALTHY);
  EXPECT_EQ(print(*p, text), PRINTER_HEALTHY);
  // The file is read right after this, so end_job may return only once the spooler has taken all
  // its input and finished writing.
  p->end_job();
  EXPECT_EQ(slurp("spooled"), text);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
}

TEST_F(PrinterSinkTest, SpoolerThatGoesAwayIsAnErrorSeenOnce) {
  // This spooler takes three characters and ends.
  auto p = make_configured_printer(printer_config_from_text("|head -c 3"));
  ASSERT_EQ(p->status(), PRINTER_HEALTHY);
  uint8_t status = PRINTER_HEALTHY;
  // The loss shows only after head has ended, and that takes an unknown time. The loop keeps
  // printing with 2 ms pauses, for about 4 seconds at most, until the status changes.
  for (int i = 0; i < 2000 && status == PRINTER_HEALTHY; ++i) {
    status = p->print_char('x');
    if (status == PRINTER_HEALTHY) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(status, PRINTER_IO_ERROR);
  // Further characters keep failing until status has reported the error. That one report clears
  // it, so the next call can start the command again.
  EXPECT_EQ(p->print_char('x'), PRINTER_IO_ERROR);
  EXPECT_EQ(p->status(), PRINTER_IO_ERROR);
  // The read after that (the user asked to try again) starts a new job.
  EXPECT_EQ(p->status(), PRINTER_HEALTHY);
}

TEST_F(PrinterSinkTest, MissingSpoolerIsAnError) {
  auto p = make_configured_printer(printer_config_from_text("|qex-no-such-spooler"));
  EXPECT_EQ(p->status(), PRINTER_IO_ERROR);
  EXPECT_EQ(p->print_char('x'), PRINTER_IO_ERROR);
  // Reading the status again does not help here: every new try fails to start the command.
  EXPECT_EQ(p->status(), PRINTER_IO_ERROR);
}

TEST_F(PrinterSinkTest, PrnIsTheDeviceAndNeverAFile) {
  install_printer_sink(0, make_configured_printer(printer_config_from_text((dir_ / "paper").string())));
  std::filesystem::create_directory(dir_ / "sub");
  uint16_t err = 0;
  // Case, a directory in front and a colon behind make no difference: each of these names means
  // the device.
  for (const char* name : {"prn", "PRN", "sub\\Prn", "prn:"}) {
    SCOPED_TRACE(name);
    for (int way = 0; way < 3; ++way) {
      int h = way == 0   ? dos_open(name, DOS_OPEN_READ_WRITE, err)
              : way == 1 ? dos_create(name, err)
                         : dos_create_nofollow(name, err);
      ASSERT_GE(h, 0);
      const uint8_t bytes[] = {'o', 'k'};
      // A printer has no positions, so the 1000 is ignored and the bytes simply follow those
      // printed before.
      EXPECT_EQ(dos_write_at(h, 1000, bytes, err), 2);
      EXPECT_TRUE(dos_close(h, err));
    }
  }
  // Four names opened in three ways, two characters each, make 24. No job is ended explicitly, so
  // closing the handle must be enough to get the text to the paper.
  EXPECT_EQ(slurp("paper"), "okokokokokokokokokokokok");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "prn"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PRN"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sub" / "Prn"));

  // Nothing becomes a file of that name another way either.
  std::string temp;
  err = 0;
  EXPECT_LT(dos_begin_replace("prn", temp, err), 0);
  EXPECT_EQ(err, DOS_ACCESS_DENIED);
  // The unnamed stream is closed at the end of this statement, so the file is there for the
  // rename. It gives the rename a valid source, which leaves the target's name as the cause of the
  // refusal.
  std::ofstream(dir_ / "a") << "a";
  err = 0;
  EXPECT_FALSE(dos_rename("a", "PRN", err));
  EXPECT_EQ(err, DOS_ACCESS_DENIED);
  err = 0;
  EXPECT_LT(dos_create_private("prn", err), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "prn"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PRN"));
}

TEST_F(PrinterSinkTest, EnvironmentConfiguresEachPrinterNumber) {
  const std::string paper = (dir_ / "lpt2").string();
  ::setenv("QEX_PRINTER1", paper.c_str(), 1);
  ::unsetenv("QEX_PRINTER");
  // SetUp reset the printers before the variables changed. Another reset makes sure that none set
  // up from the earlier values can answer.
  reset_printer_sinks();
  // QEX_PRINTER1 belongs to printer 1 alone; printer 0 has no setting and stays silent.
  EXPECT_EQ(bios_printer_status(0), PRINTER_TIME_OUT);
  EXPECT_EQ(bios_printer_status(1), PRINTER_HEALTHY);
  EXPECT_EQ(bios_print_char(1, 'Z'), PRINTER_HEALTHY);
  // Ends the job so that the character is in the file before it is read.
  end_printer_jobs();
  ::unsetenv("QEX_PRINTER1");
  EXPECT_EQ(slurp("lpt2"), "Z");
}

}  // namespace
}  // namespace qex
