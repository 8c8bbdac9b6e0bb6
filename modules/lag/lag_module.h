#pragma once
// The main program of qex_lag: the frame set up, then the start panel, the
// data pass and the results, one after the other, until the user leaves the
// panel.
namespace qex {

// The program's storage: the WorkArray (its start lent to the graph programs
// while a graph is shown), the panel's tables, the graph defaults and the
// option flags.  0 done, 1 no memory.
int init_lag_module();

[[noreturn]] void run_lag_module();

}  // namespace qex
