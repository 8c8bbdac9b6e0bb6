#pragma once
// The four points at which the shared libraries call back into the module
// program.  Every program defines them.
#include <cstdint>

namespace qex {

void hook_table_printed();
// 1 failed, otherwise done.
int16_t hook_save_module_file(int unit);
int16_t hook_read_module_file(int unit);
void hook_temp_condition_loaded();

}  // namespace qex
