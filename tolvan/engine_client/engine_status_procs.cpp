/*
 * Turns the engine's status records into calls on the installed EngineUiHooks and, for cancel
 * queries, into a 0 or 1 in `reply`. A callback ignores a null record, raises a depth count
 * through StatusScope, fetches the hooks anew and acts on the record's kind. The depth count, the
 * structure index window and the count of shown work texts are unsynchronised file-level
 * variables, so the callbacks and EngineStatusTextScope belong on one thread. With no hooks
 * installed, texts are dropped and cancel queries answer 0.
 */
#include "tolvan/engine_client/engine_status_procs.h"

#include <cstring>
#include <string>

#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

namespace {

// A count rather than a flag: if one callback runs inside another, the inner one's return leaves
// InsideEngineStatusProcedure true until the outer one ends.
int g_statusDepth = 0;
// Kept between reports because StructureIndexCallback takes no window from the record; 0 makes the
// next report create one.
intptr_t g_structureIndexWindow = 0;
// Never reset, only compared for equality with a snapshot; being unsigned, it may wrap around.
unsigned g_workTextsShown = 0;  // status texts of engine work shown so far

// Not copyable, because a copy would lower the count without having raised it.
class StatusScope {
 public:
  StatusScope() { ++g_statusDepth; }
  ~StatusScope() { --g_statusDepth; }
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;
};

// The message text, never read past its field.
std::string MessageBytes(const EngineStatus& status) {
  // The search stops at the field's size, so a text that fills the field without a closing zero is
  // taken whole.
  const void* end = std::memchr(status.text, 0, sizeof status.text);
  const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - status.text) : sizeof status.text;
  return std::string(status.text, n);
}

std::string MessageText(const EngineStatus& status) {
  return AppCodePageToUnicode(status.text, sizeof status.text);
}

void ShowStatus(EngineUiHooks* hooks, const std::string& utf8) {
  if (hooks != nullptr) hooks->ShowStatusText(utf8);
}

// A text of the engine's work, which EngineStatusTextScope clears when the work is over.
void ShowWorkStatus(EngineUiHooks* hooks, const std::string& utf8) {
  ShowStatus(hooks, utf8);
  ++g_workTextsShown;
}

int32_t CancelState(EngineUiHooks* hooks, intptr_t window) {
  return hooks != nullptr && window != 0 && hooks->IsProgressCancelled(window) ? 1 : 0;
}

// Progress window with status texts: shared by ProgressEngineCallback and
// HomologSearchCallback.
void AnswerWithProgressWindow(EngineStatus& status) {
  EngineUiHooks* hooks = GetEngineUiHooks();
  const intptr_t window = status.userValue;
  status.reply = 0;
  switch (status.kind) {
    case kEngineStatusText:
      ShowWorkStatus(hooks, MessageText(status));
      break;
    case kEngineStatusCancelQuery:
      status.reply = CancelState(hooks, window);
      break;
    case kEngineStatusPercent:
      if (hooks != nullptr && window != 0) hooks->SetProgressPosition(window, status.percent);
      break;
    default:
      break;
  }
}

}  // namespace

void DefaultEngineCallback(EngineStatus* status) {
  if (status == nullptr) return;
  StatusScope scope;
  EngineUiHooks* hooks = GetEngineUiHooks();
  if (hooks != nullptr) hooks->PumpPaintEvents();
  status->reply = 0;
  if (status->kind == kEngineStatusText) ShowWorkStatus(hooks, MessageText(*status));
}

void ProgressEngineCallback(EngineStatus* status) {
  if (status == nullptr) return;
  StatusScope scope;
  AnswerWithProgressWindow(*status);
}

void HomologSearchCallback(EngineStatus* status) {
  if (status == nullptr) return;
  StatusScope scope;
  AnswerWithProgressWindow(*status);
}

void StructureIndexCallback(EngineStatus* status) {
  if (status == nullptr) return;
  StatusScope scope;
  EngineUiHooks* hooks = GetEngineUiHooks();
  // Without hooks the window stays 0, and a later report tries again.
  if (g_structureIndexWindow == 0 && hooks != nullptr) {
    g_structureIndexWindow = hooks->CreateProgressWindow(kStructureIndexProgressTitle, 0, 100, true);
  }
  const intptr_t window = g_structureIndexWindow;
  status->reply = 0;
  switch (status->kind) {
    case kEngineStatusText: {
      ShowWorkStatus(hooks, MessageText(*status));
      if (hooks != nullptr && window != 0) {
        // The cut is made on the engine's bytes before conversion: "ABC 12" shows "ABC", and a
        // text without a blank is shown whole.
        const std::string bytes = MessageBytes(*status);
        hooks->SetProgressLine3(window, AppCodePageToUnicode(bytes.substr(0, bytes.find(' ')).c_str()));
      }
      break;
    }
    case kEngineStatusCancelQuery:
      status->reply = CancelState(hooks, window);
      break;
    case kEngineStatusPercent:
      if (hooks != nullptr && window != 0) hooks->SetProgressPosition(window, status->percent);
      break;
    default:
      break;
  }
}

void NameListCallback(EngineStatus* status) {
  if (status == nullptr) return;
  StatusScope scope;
  EngineUiHooks* hooks = GetEngineUiHooks();
  const intptr_t edit = status->userValue;
  if (hooks != nullptr && edit != 0) hooks->PumpEditKeyEvents(edit);
  switch (status->kind) {
    case kEngineStatusText: {
      // The first eight characters are the engine's prefix; a shorter text shows nothing.
      const std::string bytes = MessageBytes(*status);
      // A text of 12 bytes shows its last 4. ShowStatus is called directly so that the work text
      // count stays put and EngineStatusTextScope does not clear this text.
      ShowStatus(hooks, bytes.size() > 8 ? AppCodePageToUnicode(bytes.c_str() + 8) : std::string());
      break;
    }
    case kEngineStatusCancelQuery:
      status->reply = hooks != nullptr && edit != 0 && hooks->IsEditModified(edit) ? 1 : 0;
      break;
    default:
      break;
  }
}

void ProgressTextEngineCallback(EngineStatus* status) {
  if (status == nullptr) return;
  StatusScope scope;
  EngineUiHooks* hooks = GetEngineUiHooks();
  const intptr_t window = status->userValue;
  status->reply = 0;
  if (hooks == nullptr || window == 0) return;
  hooks->SetProgressPosition(window, status->percent);
  if (status->kind == kEngineStatusCancelQuery) {
    status->reply = CancelState(hooks, window);
  } else if (status->kind == kEngineStatusText) {
    hooks->SetProgressLine3(window, MessageText(*status));
  }
}

intptr_t StructureIndexProgressWindow() { return g_structureIndexWindow; }
void ForgetStructureIndexProgressWindow() { g_structureIndexWindow = 0; }

bool InsideEngineStatusProcedure() { return g_statusDepth > 0; }

// With 3 texts shown before and 2 during the scope, the destructor finds 5 against 3 and clears;
// with equal counts it leaves the status text alone.
EngineStatusTextScope::EngineStatusTextScope() : shownBefore_(g_workTextsShown) {}

EngineStatusTextScope::~EngineStatusTextScope() {
  if (keep_ || g_workTextsShown == shownBefore_) return;
  if (EngineUiHooks* hooks = GetEngineUiHooks()) hooks->ShowStatusText({});
}

}  // namespace tolvan
