#pragma once
// A graphics kit whose answers a test scripts: the driver state and memory need
// that the query reports, statuses of failing calls, and a log of every call.
#include <deque>
#include <string>
#include <vector>

#include "services/cgi_kit.h"

namespace qex::test {

class CgiKitDouble : public CgiKit {
 public:
  uint16_t state = DRIVER_NOT_LOADED;
  uint32_t memory_need = 50000;
  int query_status = 0;                // not 0: the query fails with it
  std::deque<uint16_t> load_failures;  // the statuses of the next loads that fail
  std::vector<std::string> calls;
  std::string config_seen;  // the configuration directory of the last load

  int query(GraphicsDriverRequest& r) override {
    calls.push_back("query");
    if (query_status != 0) return fail(uint16_t(query_status));
    r.driver_state = state;
    r.size_required = state == DRIVER_NOT_LOADED ? 0 : memory_need;
    return 0;
  }
  int load(GraphicsDriverRequest& r) override {
    calls.push_back("load");
    config_seen = r.config_set ? r.config_directory : "";
    if (!load_failures.empty()) {
      const uint16_t s = load_failures.front();
      load_failures.pop_front();
      return fail(s);
    }
    state = DRIVER_WAITING_FOR_MEMORY;
    r.driver_state = state;
    r.size_required = memory_need;
    return 0;
  }
  int unload(GraphicsDriverRequest& r) override {
    calls.push_back("unload");
    state = DRIVER_NOT_LOADED;
    r.driver_state = state;
    return 0;
  }
  int give_memory(FarPtr block, uint32_t size, uint32_t& taken) override {
    if (block.is_null() && size == 0) {
      calls.push_back("need");
      taken = memory_need;
      return 0;
    }
    calls.push_back("give " + std::to_string(block.linear()) + " " + std::to_string(size));
    taken = memory_need;
    state = DRIVER_MEMORY_GIVEN;
    return 0;
  }
  int take_memory_back() override {
    calls.push_back("take back");
    state = DRIVER_LOADED_BY_RUN;
    return 0;
  }
  uint16_t last_status() const override { return status_; }

 private:
  int fail(uint16_t s) {
    status_ = s;
    return -1;
  }
  uint16_t status_ = 0;
};

}  // namespace qex::test
