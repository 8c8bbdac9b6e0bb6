// A minimal program with a key loop for the terminal tests: the frame's start
// and exit around a loop that echoes typed characters on row 6 until Esc, so
// that keystroke macros can be recorded and replayed in a real terminal.
#include <string>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"

int main() {
  qex::set_module_identity({qex::MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                            "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
  qex::init_program();
  qex::set_attr_normal();
  qex::write_text_at(5, 1, 36, "key probe: type text, Esc to end   ");
  std::string typed;
  for (;;) {
    const uint8_t c = qex::read_key_with_macros();
    if (c == 0) {
      qex::read_key_with_macros();  // an extended key: its scan code
      continue;
    }
    if (c == 27) break;
    if (typed.size() < 70) typed += static_cast<char>(c);
    qex::write_text_at(6, 1, static_cast<int>(typed.size()) + 2, "[" + typed + "]");
  }
  qex::exit_program(qex::MODULE_CLUSTER);
}
