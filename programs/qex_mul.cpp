// The qex_mul module program.
#include "frame/prompts.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/window_stack.h"
#include "platform/arena.h"

int main() {
  qex::set_module_identity({qex::MODULE_SCALING, "qex/3:  multidimscaling", "QEX/3:  MULTIDIMSCALING",
                            "QEX/3:   MULTIDIMENSIONAL SCALING", "[qex/3:  multidimensional scaling]"});
  qex::CurrentModule.number = qex::MODULE_SCALING;
  qex::init_arena();
  qex::init_program();
  // This program takes its window pool from DOS: the largest free block, at
  // most 1300 paragraphs, and ends when it gets less.
  if (qex::alloc_window_pool(1300) < 1300u * 16u) {
    qex::show_numbered_message(8);
    qex::exit_program(qex::MODULE_SCALING);
  }
  qex::exit_program(qex::MODULE_SCALING);
}
