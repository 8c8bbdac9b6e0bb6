// qex_sv: shows a stored case-selection condition: its text and code.
#include "tools/viewers/package_viewer.h"

int main(int argc, char** argv) {
  return qex::viewer::view_package_file("QEX_SV", argc, argv);
}
