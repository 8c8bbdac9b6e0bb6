/*
 * Stands in for the graphics driver manager by tracking the driver's state. Loading leads to
 * waiting for memory, giving memory to the memory-given state, and taking it back to loaded;
 * unloading is accepted from each of these. A call made in the wrong state changes nothing but the
 * last status.
 */
#include "services/cgi_kit.h"

#include <unistd.h>

#include <cstdlib>

namespace qex {

namespace {

// The stand-in's own error statuses (driver in the wrong state for the call).
constexpr uint16_t CGI_BAD_STATE = 62510;

// An empty directory is left without a slash, so the file is then looked for in the current
// directory.
bool readable_config(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return ::access((dir + "cgi.cfg").c_str(), R_OK) == 0;
}

CgiKit* g_kit = nullptr;

}  // namespace

int CgiKitStandIn::query(GraphicsDriverRequest& request) {
  request.driver_state = state_;
  request.size_required = state_ == DRIVER_NOT_LOADED ? 0 : memory_need;
  return 0;
}

int CgiKitStandIn::load(GraphicsDriverRequest& request) {
  if (state_ != DRIVER_NOT_LOADED) return fail(CGI_BAD_STATE);
  const char* cgipath = std::getenv("CGIPATH");
  // A directory already looked up takes precedence, and CGIPATH is then not consulted.
  if (request.config_set) {
    if (!readable_config(request.config_directory)) return fail(CGI_CONFIG_MISSING);
  } else if (cgipath != nullptr && !readable_config(cgipath)) {
    return fail(CGI_CONFIG_MISSING);
  }
  state_ = memory_need > 0 ? DRIVER_WAITING_FOR_MEMORY : DRIVER_LOADED_BY_RUN;
  request.driver_state = state_;
  request.size_required = memory_need;
  return 0;
}

int CgiKitStandIn::unload(GraphicsDriverRequest& request) {
  if (state_ == DRIVER_NOT_LOADED) return fail(CGI_BAD_STATE);
  state_ = DRIVER_NOT_LOADED;
  request.driver_state = state_;
  return 0;
}

int CgiKitStandIn::give_memory(FarPtr block, uint32_t size, uint32_t& size_taken) {
  // The size question is answered in any state, even before loading.
  if (block.is_null() && size == 0) {
    size_taken = memory_need;
    return 0;
  }
  if (state_ != DRIVER_WAITING_FOR_MEMORY || size < memory_need) return fail(CGI_BAD_STATE);
  size_taken = memory_need;
  state_ = DRIVER_MEMORY_GIVEN;
  return 0;
}

int CgiKitStandIn::take_memory_back() {
  if (state_ != DRIVER_MEMORY_GIVEN) return fail(CGI_BAD_STATE);
  // The driver does not wait for memory again; a new block needs an unload and a load first.
  state_ = DRIVER_LOADED_BY_RUN;
  return 0;
}

CgiKit& cgi_kit() {
  static CgiKitStandIn stand_in;
  return g_kit != nullptr ? *g_kit : stand_in;
}

// Only the pointer is kept, so the installed kit must outlive its use.
void set_cgi_kit(CgiKit* kit) { g_kit = kit; }

}  // namespace qex
