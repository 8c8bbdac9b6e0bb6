#pragma once
// The cluster module's tables as a test or benchmark starts them: the array
// store and its control emptied, the module's records reset, WorkArray taken
// and the window pool at its top.  Extended memory is off unless a size is
// given, so that the store's paging through DOS memory and the scratch file is
// what the tests exercise.  0 done, 1 no memory for WorkArray.
#include "frame/window_stack.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/work_array.h"
#include "platform/extended_memory.h"

namespace qex::test {

inline int init_cluster_tables(uint32_t extended_memory_bytes = 0) {
  reset_array_store();
  reset_extended_memory(extended_memory_bytes);
  reset_array_store_control();
  reset_cluster_records();
  if (init_cluster_work_array() != 0) return 1;
  init_window_pool(work_array_end());
  return 0;
}

}  // namespace qex::test
