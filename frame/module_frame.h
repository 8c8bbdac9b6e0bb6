#pragma once
// What every module program sets up around itself: its WorkArray (one block
// of DOS memory in the arena, zeroed, with the window pool in its top 16640
// bytes), its own tables of numbered messages and questions, and the variable
// list of its start panel that clear_variable_list drops.
#include <cstdint>

#include "frame/prompts.h"

namespace qex {

// The running module's selected-variable count and the redraw mark of the
// panel field that shows it.
struct ModuleVariableList {
  int16_t* count = nullptr;
  uint8_t* redraw_mark = nullptr;
};

struct ModuleFrameRecord {
  uint32_t work_linear = 0;  // 0 before the WorkArray is set up
  uint32_t work_bytes = 0;   // the module's own part, below the window pool
  ModuleVariableList list;
};
extern ModuleFrameRecord ModuleFrame;

// Takes a WorkArray of `bytes` for the module's arrays plus the window pool,
// all bytes zero, and sets the window pool at its top.  0 done, 1 no memory
// (nothing taken; the caller ends the program once the frame is up).
int init_module_work_array(uint32_t bytes);
// The module's part of the WorkArray; nullptr before it is set up.
uint8_t* module_work_bytes();

// The program's numbered messages and questions, and its variable list.
void set_module_frame(PromptTables tables, ModuleVariableList list);

// When the running module has variables selected: none now, and its panel's
// variables field is redrawn.
void clear_variable_list();

}  // namespace qex
