// The qex_can module program.
#include "frame/session.h"
#include "modules/canonical/canonical_module.h"

// Sets the canonical module's number and titles first, so they are in place when
// run_canonical_module starts.
int main() {
  qex::set_module_identity({qex::MODULE_CANONICAL, "qex/3:  canonicalanalysis", "QEX/3:  CANONICALANALYSIS",
                            "QEX/3: CANONICAL ANALYSIS", "[qex/3: canonical analysis]"});
  qex::run_canonical_module();
}
