#pragma once
// The status procedures that answer the engine while it works (EngineStatus: kind 0 a
// message text, 1 a cancel query, 4 a percentage; other kinds are ignored). Each writes
// `reply` = 0 unless it asks to cancel (NameListCallback writes it only for cancel queries).
// They run inside an engine call, so they only pump events, show texts and read cancel
// states through the installed EngineUiHooks; they never start an engine command.

#include <cstdint>

#include "common/engine_interface.h"

namespace tolvan {

// Main-frame status text for messages; never cancels. The default of every request.
void DefaultEngineCallback(EngineStatus* status);
// `userValue` = progress window (or 0): status text, the window's cancel state, its position.
void ProgressEngineCallback(EngineStatus* status);
// Keeps its own progress window ("Updating structures indexes", 0..100, with cancel), made on
// the first report; messages also go to its line 3 cut at the first blank.
void StructureIndexCallback(EngineStatus* status);
// `userValue` = names edit: keeps typing alive; cancels when the edit was modified; shows
// messages from their ninth character on.
void NameListCallback(EngineStatus* status);
// `userValue` = progress window: every report moves the bar; messages go to line 3.
void ProgressTextEngineCallback(EngineStatus* status);
// As ProgressEngineCallback; for the homolog search, which passes records of the same layout.
void HomologSearchCallback(EngineStatus* status);

inline constexpr const char* kStructureIndexProgressTitle = "Updating structures indexes";

// The progress window StructureIndexCallback made (0 when none). The caller closes it after
// the command and then calls ForgetStructureIndexProgressWindow.
intptr_t StructureIndexProgressWindow();
void ForgetStructureIndexProgressWindow();

// True while a status procedure runs. The client's engine call refuses to run then, so that a
// status procedure can never re-enter the engine.
bool InsideEngineStatusProcedure();

// The main frame's status text of one piece of engine work ("Opening library ...", "... structures
// scanned", "Writing the exact mass index"): when a status procedure showed one while the scope
// lasted, the scope's end clears it, unless Keep() was called because the text is the reason of
// a refusal that the user should still read. The texts of the names window's typing are not
// work: that window clears them itself.
class EngineStatusTextScope {
 public:
  EngineStatusTextScope();
  ~EngineStatusTextScope();
  EngineStatusTextScope(const EngineStatusTextScope&) = delete;
  EngineStatusTextScope& operator=(const EngineStatusTextScope&) = delete;
  void Keep() { keep_ = true; }

 private:
  unsigned shownBefore_;
  bool keep_ = false;
};

}  // namespace tolvan
