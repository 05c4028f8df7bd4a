#pragma once
// What the engine's status procedures may touch while the engine works: the event pump, the
// main frame's status text, progress windows and the names edit. The program installs one
// implementation at start-up; tests install a recording one. Nothing here may start another
// engine command.

#include <cstdint>
#include <string>

namespace tolvan {

class EngineUiHooks {
 public:
  virtual ~EngineUiHooks() = default;

  // Dispatches the pending paint events, so that windows repaint during long engine work.
  virtual void PumpPaintEvents() = 0;
  // Shows a status text in the main frame; does nothing when there is no main frame.
  virtual void ShowStatusText(const std::string& utf8) = 0;

  // Progress windows, named by the handle a request carries in `userValue` (0 = none).
  virtual intptr_t CreateProgressWindow(const std::string& title, int rangeLow, int rangeHigh,
                                        bool withCancel) = 0;
  virtual bool IsProgressCancelled(intptr_t window) = 0;
  virtual void SetProgressPosition(intptr_t window, int percent) = 0;
  virtual void SetProgressLine3(intptr_t window, const std::string& utf8) = 0;
  // Closes a progress window made by CreateProgressWindow (a status procedure's own window,
  // once the command is over).
  virtual void CloseProgressWindow(intptr_t) {}
  // Any of the window's three text lines (1..3); line 3 is SetProgressLine3.
  virtual void SetProgressLine(intptr_t window, int line, const std::string& utf8) {
    if (line == 3) SetProgressLine3(window, utf8);
  }

  // The names edit of the names list: dispatches its queued key events so that typing goes
  // on while the engine reads, and tells whether its contents were modified.
  virtual void PumpEditKeyEvents(intptr_t edit) = 0;
  virtual bool IsEditModified(intptr_t edit) = 0;
  // The edit's current text (UTF-8), clearing its modified flag: the text a names fetch
  // starts again with after the user typed.
  virtual std::string TakeEditText(intptr_t edit) = 0;
};

// Installs the hooks (not owned; null removes them). Without hooks the status procedures
// answer "go on" and show nothing.
void SetEngineUiHooks(EngineUiHooks* hooks);
EngineUiHooks* GetEngineUiHooks();
// Shows a status text in the main frame through the installed hooks; nothing without them.
void ShowEngineStatusText(const std::string& utf8);

}  // namespace tolvan
