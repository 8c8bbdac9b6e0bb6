#pragma once
// The main program of qex_lag: the frame set up, then the start panel, the
// data pass and the results, one after the other, until the user leaves the
// panel.
namespace qex {

[[noreturn]] void run_lag_module();

}  // namespace qex
