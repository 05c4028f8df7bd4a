/*
 * Builds the messages that a later start sends to the running program, and turns received messages
 * into calls on a HandOverTarget. DispatchHandOver picks the call by the message name and, for
 * hand-over requests, by wParam. It returns false without calling the target when name, request or
 * data do not fit.
 */
#include "tolvan/shell/hand_over.h"

#include <locale>
#include <sstream>

namespace tolvan {

namespace {

platform::InstanceMessage HandOverMessage(HandOverRequest request, int32_t lParam, std::string data = {}) {
  return platform::InstanceMessage{std::string(kHandOverMessage), request, lParam, std::move(data)};
}

}  // namespace

std::vector<platform::InstanceMessage> BuildHandOver(const CommandLine& line) {
  std::vector<platform::InstanceMessage> messages;
  // Has to come before the activate message, since the target goes by the start flags when it
  // decides whether to run the automation.
  messages.push_back(HandOverMessage(kHandOverStartFlags, line.startFlags));
  // Also a weight below 1: the running program answers it, so the caller does not wait forever.
  if (line.molecularWeightAsked) messages.push_back(HandOverMessage(kHandOverMolecularWeight, line.molecularWeight));
  messages.push_back(HandOverMessage(kHandOverActivate, 0));
  // A path over 4095 bytes is left out, while the other messages still go.
  if (!line.molPath.empty() && line.molPath.size() <= kMaxHandOverPath) {
    messages.push_back(HandOverMessage(kHandOverStructureFile, 0, line.molPath));
  }
  return messages;
}

platform::InstanceMessage MakeArchiveMessage(int32_t spectrumNumber) {
  // A negative number survives the trip: -1 travels as 4294967295, and DispatchHandOver casts it
  // back.
  return platform::InstanceMessage{std::string(kArchiveMessage), static_cast<uint32_t>(spectrumNumber), 0, {}};
}

platform::InstanceMessage MakeRegistryNumbersMessage(std::string_view text) {
  std::string data(text);
  data.push_back('\0');
  return platform::InstanceMessage{std::string(kCopyDataMessage), 0, 0, std::move(data)};
}

std::optional<std::vector<int32_t>> ParseRegistryNumbers(std::string_view data) {
  if (data.empty() || data.back() != '\0') return std::nullopt;
  // Text after the first 0 byte is ignored. "50 60 x 7" gives 50 and 60, and a number too large
  // for int32_t ends the reading as well. A lone 0 byte gives an empty list, which is still
  // delivered to the target.
  std::istringstream in(std::string(data.substr(0, data.find('\0'))));
  in.imbue(std::locale::classic());
  std::vector<int32_t> numbers;
  int32_t number = 0;
  while (in >> number) numbers.push_back(number);
  return numbers;
}

bool DispatchHandOver(const platform::InstanceMessage& message, HandOverTarget& target) {
  if (message.name == kHandOverMessage) {
    switch (message.wParam) {
      case kHandOverStartFlags: target.ReplaceStartFlags(message.lParam); return true;
      case kHandOverStructureFile:
        if (message.data.empty()) return false;
        target.LoadStructureFile(message.data);
        return true;
      case kHandOverActivate: target.ActivateOrRunAutomation(); return true;
      case kHandOverMolecularWeight: target.RunMolecularWeightRequest(message.lParam); return true;
      default: return false;
    }
  }
  if (message.name == kArchiveMessage) {
    target.ShowArchiveSpectrum(static_cast<int32_t>(message.wParam));
    return true;
  }
  if (message.name == kCopyDataMessage) {
    auto numbers = ParseRegistryNumbers(message.data);
    if (!numbers) return false;
    target.ReceiveRegistryNumbers(std::move(*numbers));
    return true;
  }
  return false;
}

}  // namespace tolvan
