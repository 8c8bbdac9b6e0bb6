// The qex_can module program.
#include "frame/module_frame.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "platform/arena.h"

int main() {
  qex::set_module_identity({qex::MODULE_CANONICAL, "qex/3:  canonicalanalysis", "QEX/3:  CANONICALANALYSIS",
                            "QEX/3: CANONICAL ANALYSIS", "[qex/3: canonical analysis]"});
  qex::CurrentModule.number = qex::MODULE_CANONICAL;
  // The window pool lies at the top of the module's work storage.
  qex::init_arena();
  const bool storage = qex::init_module_work_array(0) == 0;
  qex::init_program();
  if (!storage) qex::fatal_system_error(8);
  qex::exit_program(qex::MODULE_CANONICAL);
}
