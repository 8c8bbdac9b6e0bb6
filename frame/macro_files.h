#pragma once
// The files behind the key reader's macros: the recording in "qexterm.mac",
// the saved macros "qexAltNN.mac" with their backups "qexAltNN.~ac", and the
// macro or command file being replayed on file unit 9.
#include <cstdint>
#include <string>

namespace qex {

// "qexAlt" + two digits (01 to 10) + extension (".mac" or ".~ac").
std::string macro_file_name(int number, std::string_view extension);
// The two digits of a macro number.
std::string macro_digits(int number);

// 0 when recording started; otherwise the failure was shown.
int start_macro_recording();
// Recording ends and the recorded macro waits to be saved or abandoned.
void end_macro_recording();
// Writes one recorded byte while recording; a failure ends the recording
// (message, partial file deleted) and gives 1.
int record_macro_byte(uint8_t byte);
// Writes a byte at the recording's position without moving past it (the
// blank over an erased comment character); 1 on failure, as above.
int overwrite_macro_byte(uint8_t byte);
void abandon_recorded_macro();
// 0 when the recording was saved as macro number n; 1 when it still waits.
int save_recorded_macro(int number);

// 0 when macro number n is being replayed; otherwise the failure was shown.
int start_macro_replay(int number);
// The next byte of the replayed file; 1 at its end or on a read error.
int read_macro_byte(uint8_t& byte);

}  // namespace qex
