// The qex_mul module program.
#include "frame/session.h"
#include "frame/settings_file.h"

int main() {
  qex::set_module_identity({qex::MODULE_SCALING, "qex/3:  multidimscaling", "QEX/3:  MULTIDIMSCALING", "QEX/3:   MULTIDIMENSIONAL SCALING", "[qex/3:  multidimensional scaling]"});
  qex::init_program();
  qex::exit_program(qex::MODULE_SCALING);
}
