#pragma once
// The printers the programs reach through the BIOS printer services, and the
// DOS device "prn" that claims one.
//
// Each BIOS printer number has a PrinterSink.  A real one is configured from
// the environment: QEX_PRINTER for printer 0, QEX_PRINTER1 to QEX_PRINTER3 for
// the others.  The value is either a path (a printer device or a file, opened
// for appending) or "|" followed by a spooler's argument vector split at blanks
// (for example "|lp -d office"); the spooler is started without a shell and
// receives the printed characters on its standard input, so no printed text
// ever reaches a command line.  A printer without a configuration never
// answers (time-out).
//
// A print job starts with the first status read or character after the
// printer was released, and ends when the "prn" device is closed.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qex {

// Bits of the BIOS printer status byte.
inline constexpr uint8_t PRINTER_TIME_OUT = 0x01;
inline constexpr uint8_t PRINTER_IO_ERROR = 0x08;
inline constexpr uint8_t PRINTER_SELECTED = 0x10;
inline constexpr uint8_t PRINTER_OUT_OF_PAPER = 0x20;
inline constexpr uint8_t PRINTER_ACKNOWLEDGE = 0x40;
inline constexpr uint8_t PRINTER_NOT_BUSY = 0x80;
// What a healthy printer answers: selected and not busy.
inline constexpr uint8_t PRINTER_HEALTHY = PRINTER_NOT_BUSY | PRINTER_SELECTED;

inline constexpr int PRINTER_COUNT = 4;

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // The status byte, as the BIOS printer-status service gives it.
  virtual uint8_t status() = 0;
  // Prints one character and answers the status after it, as the BIOS
  // print-character service does; a status with a time-out or error bit means
  // the character was not taken.
  virtual uint8_t print_char(uint8_t ch) = 0;
  // The printer was released: the job under way ends (a spooler is told that
  // its input is complete and waited for).
  virtual void end_job() {}
};

struct PrinterConfig {
  enum Kind { NONE, PATH, COMMAND } kind = NONE;
  std::string path;
  std::vector<std::string> argv;
};
// The configuration a QEX_PRINTER value describes (an empty text: none).
PrinterConfig printer_config_from_text(std::string_view text);
// A printer on a device, a file or a spooler.  A character that cannot be
// written within timeout_ms is a time-out.
std::unique_ptr<PrinterSink> make_configured_printer(PrinterConfig config, int timeout_ms = 5000);

// The sink of a BIOS printer number (taken from the environment on first use);
// a number outside 0..3 answers with a time-out.
PrinterSink& printer_sink(int number);
// Replaces the sink of a printer number (tests install fakes this way).
void install_printer_sink(int number, std::unique_ptr<PrinterSink> sink);
// Ends every job and forgets every sink; the next use reads the environment again.
void reset_printer_sinks();
// Ends the jobs of every printer in use.
void end_printer_jobs();

// INT 17h function 0 and function 2.
uint8_t bios_print_char(int printer, uint8_t ch);
uint8_t bios_printer_status(int printer);

// The DOS device "prn": a name whose last component is "prn" (any case, an
// optional ":") names the printer, never a file.  Opening it gives a handle that
// claims the printer; what is written to the handle goes to printer 0, as DOS
// sends PRN to the first printer; closing it ends the print jobs.
bool is_printer_device_name(std::string_view host_path);
int open_printer_device(uint16_t& err);
bool is_printer_device(int handle);
// The count of characters the printer took (a short count when it stopped).
int32_t write_printer_device(std::span<const uint8_t> bytes);
void close_printer_device(int handle);

}  // namespace qex
