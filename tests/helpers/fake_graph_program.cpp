// A graph program for the launcher's tests: installed under the graph
// programs' names, it does what a plan file tells it, step by step, and logs
// what it was given.
//
// FAKE_GRAPH_LOG: a line per start: "NAME ARG state=S err=E series1=N env=..."
// FAKE_GRAPH_PLAN: a line per start: "NAME NEW_STATE EXIT [ERROR [SLOT3]]";
// NEW_STATE "-" leaves the state; the step reached is kept in PLAN.step.  With
// no plan line left the program sets state 4 and ends with 0; a start whose
// name differs from the plan's logs "unexpected" and sets state 4.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/arena.h"
#include "platform/bytes.h"

namespace {

constexpr uint32_t STATE = 92, ERROR_CODE = 94, ENVIRONMENT = 112, SERIES_SLOTS = 264;

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argv[0];
  if (size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  const std::string arg = argc > 1 ? argv[1] : "";
  qex::Arena& arena = qex::arena();
  unsigned seg = 0, off = 0;
  uint8_t* state = nullptr;
  if (arena.attach(3) && std::sscanf(arg.c_str(), "%x:%x", &seg, &off) == 2) {
    state = arena.resolve(seg * 16 + off, 312);
  }
  std::ostringstream line;
  line << name;
  for (int i = 1; i < argc; ++i) line << ' ' << argv[i];
  // A plot file given by name: its size, and a copy for the test to read.
  if (argc > 2) {
    std::ifstream plot(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(plot)), std::istreambuf_iterator<char>());
    line << " file=" << bytes.size();
    if (const std::string copy = env_or("FAKE_GRAPH_COPY", ""); !copy.empty()) {
      std::ofstream(copy, std::ios::binary) << bytes;
    }
  }
  if (state != nullptr) {
    line << " state=" << int(state[STATE]) << " err=" << qex::get_i16(state, ERROR_CODE);
    const uint8_t* series = arena.resolve(qex::FarPtr::from_word(qex::get_u32(state, SERIES_SLOTS)).linear(), 118);
    if (series != nullptr) line << " series1=" << qex::get_i16(series, 30);
  } else {
    line << " no-state";
  }
  line << " env=" << env_or("ORIENTATION", "-") << ',' << env_or("METAOUTPUT", "-") << ','
       << env_or("QXG_TEST", "-") << ',' << env_or("BADNAME", "-");
  const std::string plan_name = env_or("FAKE_GRAPH_PLAN", "");
  std::vector<std::string> plan;
  if (!plan_name.empty()) {
    std::ifstream in(plan_name);
    for (std::string l; std::getline(in, l);) plan.push_back(l);
  }
  int step = 0;
  std::ifstream(plan_name + ".step") >> step;
  std::ofstream(plan_name + ".step", std::ios::trunc) << step + 1;

  int exit_code = 0;
  int new_state = 4;  // -1: left as it is
  if (step < int(plan.size())) {
    std::istringstream p(plan[size_t(step)]);
    std::string expected, slot3, state_text;
    int error = -1;
    p >> expected >> state_text >> exit_code >> error >> slot3;
    new_state = state_text == "-" ? -1 : std::atoi(state_text.c_str());
    if (expected != name) {
      line << " unexpected";
      new_state = 4;
      exit_code = 99;
    } else if (state != nullptr) {
      if (error >= 0) qex::set_i16(state, ERROR_CODE, int16_t(error));
      if (!slot3.empty()) {
        const uint8_t* table = arena.resolve(qex::FarPtr::from_word(qex::get_u32(state, ENVIRONMENT)).linear(), 24);
        uint8_t* slot = table ? arena.resolve(qex::FarPtr::from_word(qex::get_u32(table, 8)).linear(), 24) : nullptr;
        if (slot != nullptr) {
          std::memset(slot, 0, 24);
          std::memcpy(slot, slot3.data(), std::min<size_t>(slot3.size(), 23));
        }
      }
    }
  }
  if (state != nullptr && new_state >= 0) state[STATE] = uint8_t(new_state);
  if (const std::string log = env_or("FAKE_GRAPH_LOG", ""); !log.empty()) {
    std::ofstream(log, std::ios::app) << line.str() << '\n';
  }
  return exit_code;
}
