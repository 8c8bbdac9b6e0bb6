// The qex_fac module program.
#include "frame/session.h"
#include "frame/settings_file.h"

int main() {
  qex::set_module_identity({qex::MODULE_FACTOR, "qex/3:  factor  analysis", "QEX/3:  FACTOR  ANALYSIS", "QEX/3:  FACTOR ANALYSIS", "[qex/3: factor analysis]"});
  qex::init_program();
  qex::exit_program(qex::MODULE_FACTOR);
}
