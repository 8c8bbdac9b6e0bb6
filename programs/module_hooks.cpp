#include "frame/module_hooks.h"

namespace qex {

// None of this system's programs needs the library to call back into it.
void hook_table_printed() {}
int16_t hook_save_module_file(int) { return 0; }
int16_t hook_read_module_file(int) { return 0; }
void hook_temp_condition_loaded() {}

}  // namespace qex
