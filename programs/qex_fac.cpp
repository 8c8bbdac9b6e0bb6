// The qex_fac module program.
#include "frame/prompts.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/window_stack.h"
#include "platform/arena.h"

int main() {
  qex::set_module_identity({qex::MODULE_FACTOR, "qex/3:  factor  analysis", "QEX/3:  FACTOR  ANALYSIS",
                            "QEX/3:  FACTOR ANALYSIS", "[qex/3: factor analysis]"});
  qex::CurrentModule.number = qex::MODULE_FACTOR;
  qex::init_arena();
  qex::init_program();
  // This program takes its window pool from DOS: the largest free block, at
  // most 1300 paragraphs, and ends when it gets less.
  if (qex::alloc_window_pool(1300) < 1300u * 16u) {
    qex::show_numbered_message(8);
    qex::exit_program(qex::MODULE_FACTOR);
  }
  qex::exit_program(qex::MODULE_FACTOR);
}
