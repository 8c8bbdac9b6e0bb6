// The qex_lag module program.
#include "frame/session.h"
#include "frame/settings_file.h"

int main() {
  qex::set_module_identity({qex::MODULE_LAG, "qex/3:  distrib.lags", "QEX/3:  DISTRIB.LAGS", "QEX/3:  DISTRIBUTED LAGS", "[qex/3: distributed lags]"});
  qex::init_program();
  qex::exit_program(qex::MODULE_LAG);
}
