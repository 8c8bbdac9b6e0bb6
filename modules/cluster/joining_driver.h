#pragma once
// The driver of hierarchical clustering (joining): it places the tables, gets
// an n x n distance matrix by one of three roads (variables from raw data,
// cases from raw data, a stored matrix), joins the objects, and hands the
// tables to the joining results.  Every outcome ends on the screen: failures
// with the message of their analysis status.
#include <cstdint>
#include <string_view>

namespace qex {

// The file unit on which the start panel leaves an input matrix open.
inline constexpr int MATRIX_INPUT_UNIT = 4;

inline constexpr std::string_view SCRATCH_SPACE_TEXT = " Not enough scratch (memory+disk) space. ";

void run_joining(int16_t pass1, int16_t pass2);

// The message of the analysis status on rows 24 and 25 (both blanked first),
// after one beep unless the status is 4 (a break, shown as nothing).
void show_joining_status_message(int16_t status);
// The joining status texts (empty for a status without one).
std::string_view joining_status_text(int16_t status);

}  // namespace qex
