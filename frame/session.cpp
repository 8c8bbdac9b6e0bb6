/*
 * Holds the global records of a running session and puts them back to their start values. The
 * module's identity is kept apart from them, so a reset can wipe the titles and then derive them
 * again from the stored copy. A program may therefore set its identity before a reset and still
 * have it afterwards.
 */
#include "frame/session.h"

namespace qex {

CurrentModuleRecord CurrentModule;
SessionSettings Session;
DataPathsRecord DataPaths;
ConsoleStateRecord ConsoleState;
float SoundSetting = 1.0f;
SystemOptionsRecord SystemOptions;
ModuleMenuRecord ModuleMenu;

// The package's module table; only the entries of this system's programs are filled.
const std::array<FixedText<MODULE_PROGRAM_NAME_LENGTH>, MODULE_PROGRAM_COUNT> ModuleProgramNames = [] {
  std::array<FixedText<MODULE_PROGRAM_NAME_LENGTH>, MODULE_PROGRAM_COUNT> t{};
  // The index is the module number less one: MODULE_LAG is 10 and stands in t[9].
  t[9].assign("qex_lag");
  t[10].assign("qex_fac");
  t[11].assign("qex_clu");
  t[12].assign("qex_can");
  t[13].assign("qex_mul");
  t[14].assign("qex_rel");
  return t;
}();

namespace {
// Holds views, not copies, so the title texts must stay alive for as long as a reset may read
// them.
ModuleIdentity g_identity{0, "", "", "", ""};
}

void set_module_identity(const ModuleIdentity& id) {
  g_identity = id;
  CurrentModule.number = id.number;
  Session.lower_title.assign(id.lower_title);
  Session.upper_title.assign(id.upper_title);
  Session.page_heading.assign(id.page_heading);
  Session.page_heading_length = static_cast<int16_t>(id.page_heading.size());
  Session.screen_title.assign(id.screen_title);
  Session.screen_title_length = static_cast<int16_t>(id.screen_title.size());
  // The words of the printed and shown table headings: the package's name
  // from the lower-case title, then the module's name in two halves.
  Session.title_words[0].assign(Session.lower_title.view().substr(0, 8));
  // From "QEX/3:  CLUSTER ANALYSIS" these cuts give "CLUSTER " and "ANALYSIS", so titles must keep
  // the module name starting at the ninth character.
  Session.title_words[1].assign(Session.upper_title.view().substr(8, 8));
  Session.title_words[2].assign(Session.upper_title.view().substr(16, 8));
}

std::string_view lower_module_name() { return Session.lower_title.view().substr(8, 8); }
std::string_view upper_module_name() { return Session.upper_title.view().substr(8, 8); }

void reset_session_records() {
  Session = SessionSettings{};
  Session.input_file_name.assign("noname");
  Session.last_saved_file_name.assign("noname");
  Session.matrix_type_texts = {FixedText<64>("standard"), FixedText<64>("crossprd"), FixedText<64>("mode")};
  DataPaths = DataPathsRecord{};
  DataPaths.data_directory.fill('\0');
  DataPaths.database_file.fill('\0');
  ConsoleState = ConsoleStateRecord{};
  SoundSetting = 1.0f;
  SystemOptions = SystemOptionsRecord{};
  ModuleMenu = ModuleMenuRecord{};
  // This has to follow the assignment of a fresh Session, which cleared the titles and their
  // lengths.
  set_module_identity(g_identity);
}

}  // namespace qex
