#pragma once
// ShowMessage: reports an error, warning or fatal error by string identifier, with
// printf-style values for the text's placeholders.
//
//   4001-4198  "Error: " + text, exclamation icon
//   4201-4298  "Warning: " + text, information icon
//   4301-4398  "Error: " + text + "\nThis is the fatal error, now terminating."; the
//              program ends with status id - 4300 once its top level regains control
//   other ids  the text alone, exclamation icon
//
// A fatal message never ends the process here: ShowMessage returns, the caller finishes
// its path, and the program's top level turns the pending fatal status into its exit
// (ProgramExitStatus; the Qt sink also stops the event loop with that status).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tolvan/base/message_sink.h"
#include "tolvan/base/printf_format.h"

namespace tolvan {

inline constexpr unsigned kFatalMessageBase = 4300;

struct MessageResult {
  bool fatal = false;
  int exitCode = 0;  // id - 4300 for a fatal message
};

MessageKind ClassifyMessage(unsigned id);

// The box ShowMessage would show; format problems are appended to `problems`.
MessageBoxRequest ComposeMessage(unsigned id, std::span<const FormatArg> args, std::vector<std::string>& problems);

MessageResult ShowMessageArgs(unsigned id, std::span<const FormatArg> args);

template <class... Args>
MessageResult ShowMessage(unsigned id, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};  // the extra one keeps the array non-empty
  return ShowMessageArgs(id, std::span<const FormatArg>(list, sizeof...(Args)));
}

// The exit status of the first fatal message shown since start (or the last clear).
std::optional<int> PendingFatalExit();
void ClearPendingFatalExit();

// What the program's top level returns: the pending fatal status when there is one,
// else `normalStatus`.
int ProgramExitStatus(int normalStatus);

}  // namespace tolvan
