// The qex_rel module program.
#include "frame/session.h"
#include "modules/reliability/reliability_module.h"

// Hands the whole run to run_reliability_module once the module number and its four title
// spellings are set.
int main() {
  qex::set_module_identity({qex::MODULE_RELIABILITY, "qex/3:  reliability", "QEX/3:  RELIABILITY",
                            "QEX/3:  RELIABILITY ANALYSIS", "[qex/3: reliability analysis]"});
  qex::run_reliability_module();
}
