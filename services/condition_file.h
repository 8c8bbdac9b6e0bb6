#pragma once
// Condition files: the SelectionCondition stored in the body of a package
// file of the selection kind, and the save dialog of condition and
// transformation files.
//
// The body (at the file's data start, 512) holds the ten bytes of the
// condition's head (flags, constant count, code length), its constants in the
// value size of the file, its code words and the 152 characters of its text.
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// The unit condition and transformation files are read and written on.
inline constexpr int UNIT_CONDITION_FILE = 1;
inline constexpr int CONDITION_HEAD_BYTES = 10;

// Reads a condition at the unit's position into the SelectionCondition.  The
// stored text is compiled again against the data file in use (its variables,
// labels and precision), so that nothing stored is taken on trust; a condition
// that does not compile, or whose counts do not fit the record, is refused
// with a message and the condition in force stays as it was.  A stored text
// that is blank, without code, is the empty condition.  0 loaded (the unsaved
// flag clear), 1 read error or refused.
int load_condition(int unit);

// The temporary condition file that other programs leave for this one.
inline constexpr std::string_view TEMP_SELECTION_FILE = "s567493.tmp";

// Writes the SelectionCondition at the unit's position.  0 stored (the
// unsaved flag cleared), 1 failed.
int store_condition(int unit);

// The save dialog of dialog kind 1 (condition) or 2 (transformations): asks
// for a name and a header text until the file is written or the user gives
// up.  0 saved, 1 abandoned.
int save_file_as(int unit, int kind);

// Writes the file of the kind under the name with the header text: the
// header, then the body (kind 1 the condition, kind 2 through the module);
// remembers the name, closes the file and says where it was saved.  0 saved,
// 1 not written (an old file of that name is left as it was).
int write_kind_file(int unit, int kind, const FixedText<40>& name, const FixedText<80>& header);

// Asks whether the selection condition is to be saved, and on yes runs the
// save dialog of condition files.
void offer_condition_save();
// The case selection settled as a start panel is left: with output on and
// no output file open a condition just typed stays named only; else with a
// selection active it is offered for saving; the selection stays active
// only while its condition is in use, and a typed one then counts as named.
void settle_selection_on_leave();

}  // namespace qex
