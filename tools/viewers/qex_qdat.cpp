// qex_qdat: shows a data or matrix file: its header, variables and cases.
#include "tools/viewers/package_viewer.h"

int main(int argc, char** argv) {
  return qex::viewer::view_package_file("QEX_QDAT", argc, argv);
}
