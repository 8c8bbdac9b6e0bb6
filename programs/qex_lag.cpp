// The qex_lag module program.
#include "frame/session.h"
#include "modules/lag/lag_module.h"

// Sets the lag module's number and four titles, two of them abbreviated, before running it.
int main() {
  qex::set_module_identity({qex::MODULE_LAG, "qex/3:  distrib.lags", "QEX/3:  DISTRIB.LAGS",
                            "QEX/3:  DISTRIBUTED LAGS", "[qex/3: distributed lags]"});
  qex::run_lag_module();
}
