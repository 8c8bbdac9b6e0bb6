/*
 * Reserves one zeroed block of DOS memory for a module's arrays and the window pool, and keeps the
 * module's variable list. ModuleFrame is filled only after both the allocation and the address
 * lookup succeed, so a nonzero work_linear tells module_work_bytes that a block exists.
 */
#include "frame/module_frame.h"

#include <cstring>

#include "frame/dos_primitives.h"
#include "frame/window_stack.h"
#include "platform/arena.h"

namespace qex {

ModuleFrameRecord ModuleFrame;

int init_module_work_array(uint32_t bytes) {
  ModuleFrame.work_linear = 0;
  ModuleFrame.work_bytes = 0;
  // Rounded up to whole 16-byte paragraphs so that total / 16 loses nothing: 100 bytes become 112.
  const uint32_t module_part = (bytes + 15u) & ~15u;
  const uint32_t total = module_part + WINDOW_POOL_SIZE;
  DosError.code = 0;
  const uint32_t linear = alloc_dos_memory(static_cast<int32_t>(total / 16));
  if (linear == 0) {
    DosError.code = 0;
    return 1;
  }
  uint8_t* at = arena().resolve(linear, total);
  if (at == nullptr) return 1;
  std::memset(at, 0, total);
  ModuleFrame.work_linear = linear;
  ModuleFrame.work_bytes = module_part;
  init_window_pool(linear + total);
  return 0;
}

uint8_t* module_work_bytes() {
  if (ModuleFrame.work_linear == 0) return nullptr;
  return arena().resolve(ModuleFrame.work_linear, ModuleFrame.work_bytes + WINDOW_POOL_SIZE);
}

void set_module_frame(PromptTables tables, ModuleVariableList list) {
  set_prompt_tables(tables);
  ModuleFrame.list = list;
}

void clear_variable_list() {
  const ModuleVariableList& list = ModuleFrame.list;
  // The redraw mark is touched only when the count was above zero.
  if (list.count == nullptr || *list.count <= 0) return;
  *list.count = 0;
  if (list.redraw_mark != nullptr) *list.redraw_mark = 1;
}

}  // namespace qex
