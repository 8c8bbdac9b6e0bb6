// The qex_rel module program.
#include "frame/session.h"
#include "frame/settings_file.h"

int main() {
  qex::set_module_identity({qex::MODULE_RELIABILITY, "qex/3:  reliability", "QEX/3:  RELIABILITY", "QEX/3:  RELIABILITY ANALYSIS", "[qex/3: reliability analysis]"});
  qex::init_program();
  qex::exit_program(qex::MODULE_RELIABILITY);
}
