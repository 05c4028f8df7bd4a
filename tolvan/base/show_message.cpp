#include "tolvan/base/show_message.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

std::atomic<int> g_pendingFatal{0};  // 0: none (fatal statuses are 1 to 98)

// Texts that report a result rather than a fault, shown with the information icon where the
// other plain texts get the exclamation mark: spectra added to a library or already in the
// Spec List, only the first structure exported.
constexpr unsigned kInformationIds[] = {505, 506, 703, 970, 971};

bool IsInformation(unsigned id) {
  return std::find(std::begin(kInformationIds), std::end(kInformationIds), id) != std::end(kInformationIds);
}

}  // namespace

MessageKind ClassifyMessage(unsigned id) {
  if (id >= 4001 && id <= 4198) return MessageKind::Error;
  if (id >= 4201 && id <= 4298) return MessageKind::Warning;
  if (id >= 4301 && id <= 4398) return MessageKind::Fatal;
  return MessageKind::Plain;
}

MessageBoxRequest ComposeMessage(unsigned id, std::span<const FormatArg> args, std::vector<std::string>& problems) {
  MessageBoxRequest box;
  box.id = id;
  box.caption = std::string(AppString(kStringAppTitle));

  const std::optional<std::string_view> text = FindAppString(id);
  if (!text) {
    // The identifier stands in for the values that came with the call.
    const FormatArg idArg[] = {FormatArg(id)};
    box.text = FormatPrintf(AppString(kStringUnknownError), idArg).text;
    box.kind = MessageKind::Plain;
    box.icon = MessageIcon::Exclamation;
    return box;
  }

  FormattedText formatted = FormatPrintf(*text, args);
  for (std::string& p : formatted.problems) problems.push_back("string " + std::to_string(id) + ": " + std::move(p));

  box.kind = ClassifyMessage(id);
  switch (box.kind) {
    case MessageKind::Error:
      box.text = std::string(AppString(kStringErrorPrefix)) + formatted.text;
      break;
    case MessageKind::Warning:
      box.text = std::string(AppString(kStringWarningPrefix)) + formatted.text;
      box.icon = MessageIcon::Information;
      break;
    case MessageKind::Fatal:
      box.text = std::string(AppString(kStringErrorPrefix)) + formatted.text + std::string(AppString(kStringFatalSuffix));
      box.exitCode = static_cast<int>(id - kFatalMessageBase);
      break;
    case MessageKind::Plain:
      box.text = std::move(formatted.text);
      if (IsInformation(id)) box.icon = MessageIcon::Information;
      break;
  }
  return box;
}

MessageResult ShowMessageArgs(unsigned id, std::span<const FormatArg> args) {
  std::vector<std::string> problems;
  const MessageBoxRequest box = ComposeMessage(id, args, problems);
  MessageSink& sink = CurrentMessageSink();
  for (const std::string& p : problems) sink.LogProblem(p);

  MessageResult result;
  if (box.kind == MessageKind::Fatal) {
    result = {true, box.exitCode};
    int none = 0;
    g_pendingFatal.compare_exchange_strong(none, box.exitCode);
  }
  sink.Show(box);
  return result;
}

std::optional<int> PendingFatalExit() {
  const int code = g_pendingFatal.load();
  return code == 0 ? std::nullopt : std::optional<int>(code);
}

void ClearPendingFatalExit() { g_pendingFatal.store(0); }

int ProgramExitStatus(int normalStatus) { return PendingFatalExit().value_or(normalStatus); }

}  // namespace tolvan
