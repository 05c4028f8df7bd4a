/*
 * Turns each hook call into a short string and appends it to one list, so a test can compare the
 * order and arguments of what the status procedures did. Constructing the object installs it as
 * the hooks and destroying it installs null, so it must outlive the calls under test. Answers
 * about cancelling and edits come from maps that the test fills beforehand.
 */
#pragma once
// EngineUiHooks that record every call, for headless tests of the status procedures.

#include <map>
#include <string>
#include <vector>

#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/engine_ui_hooks.h"

namespace tolvan {

class RecordingUiHooks : public EngineUiHooks {
 public:
  RecordingUiHooks() { SetEngineUiHooks(this); }
  ~RecordingUiHooks() override { SetEngineUiHooks(nullptr); }

  void PumpPaintEvents() override { Note("paint"); }
  void ShowStatusText(const std::string& utf8) override { Note("status:" + utf8); }
  intptr_t CreateProgressWindow(const std::string& title, int low, int high, bool withCancel) override {
    Note("create:" + title + ":" + std::to_string(low) + ".." + std::to_string(high) + (withCancel ? ":cancel" : ""));
    return nextWindow++;
  }
  bool IsProgressCancelled(intptr_t window) override {
    Note("cancelled?" + std::to_string(window));
    // operator[] adds false for a window the test never set, so an unknown window counts as not
    // cancelled.
    return cancelled[window];
  }
  void SetProgressPosition(intptr_t window, int percent) override {
    Note("pos" + std::to_string(window) + ":" + std::to_string(percent));
  }
  void SetProgressLine3(intptr_t window, const std::string& utf8) override {
    Note("line3-" + std::to_string(window) + ":" + utf8);
  }
  void PumpEditKeyEvents(intptr_t edit) override { Note("keys" + std::to_string(edit)); }
  bool IsEditModified(intptr_t edit) override {
    Note("modified?" + std::to_string(edit));
    return modified[edit];
  }
  std::string TakeEditText(intptr_t edit) override {
    Note("take" + std::to_string(edit));
    // Clearing the flag makes the next IsEditModified false until the test sets it again; the text
    // stays available.
    modified[edit] = false;
    return editTexts[edit];
  }

  std::vector<std::string> calls;
  std::map<intptr_t, bool> cancelled;
  std::map<intptr_t, bool> modified;
  std::map<intptr_t, std::string> editTexts;
  intptr_t nextWindow = 500;
  bool everOutsideStatusProcedure = false;  // a hook ran while no status procedure was active

 private:
  void Note(std::string call) {
    // Once set, the flag stays set, so one check at the end covers the whole run.
    if (!InsideEngineStatusProcedure()) everOutsideStatusProcedure = true;
    calls.push_back(std::move(call));
  }
};

}  // namespace tolvan
