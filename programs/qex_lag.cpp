// The qex_lag module program.
#include "frame/module_frame.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "platform/arena.h"

int main() {
  qex::set_module_identity({qex::MODULE_LAG, "qex/3:  distrib.lags", "QEX/3:  DISTRIB.LAGS",
                            "QEX/3:  DISTRIBUTED LAGS", "[qex/3: distributed lags]"});
  qex::CurrentModule.number = qex::MODULE_LAG;
  // The window pool lies at the top of the module's work storage.
  qex::init_arena();
  const bool storage = qex::init_module_work_array(0) == 0;
  qex::init_program();
  if (!storage) qex::fatal_system_error(8);
  qex::exit_program(qex::MODULE_LAG);
}
