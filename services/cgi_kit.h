#pragma once
// The graphics kit's driver manager as the graph hand-off sees it: a driver
// that is loaded for the graph programs, given memory, and released after
// them.  The kit itself is not part of this system; the default kit is an
// in-process stand-in that keeps the driver's states, and tests put a
// scripted kit in its place.
#include <cstdint>
#include <string>

#include "platform/arena.h"

namespace qex {

// Driver states the module acts on.
inline constexpr uint16_t DRIVER_NOT_LOADED = 0;
inline constexpr uint16_t DRIVER_WAITING_FOR_MEMORY = 2;
inline constexpr uint16_t DRIVER_MEMORY_GIVEN = 3;
inline constexpr uint16_t DRIVER_LOADED_BY_RUN = 5;
// Kit statuses the module acts on.
inline constexpr uint16_t CGI_LOAD_REFUSED = 62502;
inline constexpr uint16_t CGI_CONFIG_MISSING = 62505;

// The request block of the driver manager calls.
struct GraphicsDriverRequest {
  uint16_t driver_state = 0;
  // The directory of the kit's configuration file, once the lookup found one.
  std::string config_directory;
  bool config_set = false;
  FarPtr block;             // the memory given to the driver
  uint32_t size_given = 0;
  uint32_t size_required = 0;
};

class CgiKit {
 public:
  virtual ~CgiKit() = default;
  // The driver manager: 0 on success, else the last status tells why.
  virtual int query(GraphicsDriverRequest& request) = 0;
  virtual int load(GraphicsDriverRequest& request) = 0;
  virtual int unload(GraphicsDriverRequest& request) = 0;
  // With a null block and size 0, stores the size the driver requires.
  virtual int give_memory(FarPtr block, uint32_t size, uint32_t& size_taken) = 0;
  virtual int take_memory_back() = 0;
  virtual uint16_t last_status() const = 0;
};

// The stand-in kit: loading needs no configuration unless CGIPATH is set, and
// then (or when a directory was looked up) a readable cgi.cfg in it.  The driver
// asks for `memory_need` bytes before it can run.
class CgiKitStandIn : public CgiKit {
 public:
  uint32_t memory_need = 65536;

  int query(GraphicsDriverRequest& request) override;
  int load(GraphicsDriverRequest& request) override;
  int unload(GraphicsDriverRequest& request) override;
  int give_memory(FarPtr block, uint32_t size, uint32_t& size_taken) override;
  int take_memory_back() override;
  uint16_t last_status() const override { return status_; }

 private:
  int fail(uint16_t status) {
    status_ = status;
    return -1;
  }
  uint16_t state_ = DRIVER_NOT_LOADED;
  uint16_t status_ = 0;
};

// The kit in use (the stand-in unless a test installed another); nullptr puts
// the stand-in back.
CgiKit& cgi_kit();
void set_cgi_kit(CgiKit* kit);

}  // namespace qex
