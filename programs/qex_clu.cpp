// The qex_clu module program.
#include "frame/session.h"
#include "modules/cluster/cluster_module.h"

// Sets the cluster identity, then runs the module; if that call returns, the exit status is 0.
int main() {
  qex::set_module_identity({qex::MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                            "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
  qex::run_cluster_module();
}
