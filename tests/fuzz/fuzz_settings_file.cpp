// Arbitrary bytes as the settings file conf_qex: the start-up reads it (and
// reopens the output file and the command file it names, reads the command
// file's start record), then the settings are written back as at exit.  The
// files it names must not change, and what is written back must be a whole
// settings file of 81-byte lines.
//
// The output and macro lines (7 and 8) name files that a module goes on to
// write; the target keeps their names inside its own directory by turning the
// path separators in those two lines into underscores.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/settings_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/services/data_file_fixtures.h"

namespace {

using namespace qex;

// The files the settings of the seeds name: the input data file, the disk
// output file and the command file (a start record with report style 2 and a
// job header "ABC", then the keys "x" and Enter).
void write_named_files() {
  fuzz::write_file("data.qex", test::raw_two_variables());
  fuzz::write_file("out.txt", std::string_view("report so far\r\n"));
  fuzz::write_file("cmd.mac", std::string_view("\xFF\x05\x02\x03"
                                               "ABCx\r",
                                               9));
  fuzz::write_file("qexAlt01.mac", std::string_view("ab"));
}

// Lines 7 and 8 lie at bytes 486 to 647.
void keep_names_inside(std::vector<uint8_t>& bytes) {
  const size_t from = 6 * SETTINGS_LINE_LENGTH;
  const size_t to = std::min(bytes.size(), 8 * static_cast<size_t>(SETTINGS_LINE_LENGTH));
  for (size_t i = from; i < to; ++i)
    if (bytes[i] == '/' || bytes[i] == '\\') bytes[i] = '_';
}

void check_written_settings() {
  bool ok = false;
  const std::string written = fuzz::read_file(SETTINGS_FILE_NAME, ok);
  if (!ok) fuzz::fault("no settings file was written");
  const size_t lines = written.size() / SETTINGS_LINE_LENGTH;
  if (written.size() % SETTINGS_LINE_LENGTH != 0 || lines < 6 || lines > 8)
    fuzz::fault("the settings file written is not 6 to 8 whole lines");
  for (size_t l = 0; l < lines; ++l) {
    const std::string_view line =
        std::string_view(written).substr(l * SETTINGS_LINE_LENGTH, SETTINGS_LINE_LENGTH);
    if (line.substr(79) != "\r\n") fuzz::fault("a settings line does not end in CR LF");
    if (line.substr(0, 79).find('\0') != std::string_view::npos) fuzz::fault("a settings line holds a NUL");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_input();
  write_named_files();
  std::vector<uint8_t> settings(data, data + size);
  keep_names_inside(settings);
  fuzz::write_file(SETTINGS_FILE_NAME, settings);
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();

  // Start-up draws nothing that waits; the answers are there should it.
  fuzz::script_answers(4);
  fuzz::run_reader([] { init_program(); });
  fuzz::script_answers(4);
  fuzz::run_reader([] { write_settings_file(); });
  check_written_settings();

  fuzz::expect_files_kept(before, {SETTINGS_FILE_NAME}, {});
  fuzz::finish_input();
  return 0;
}
