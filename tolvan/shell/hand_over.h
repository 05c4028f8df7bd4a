#pragma once
// Requests that reach the running Tolvan from a later start of the program and from other
// programs, as messages with a name, two numbers and their own data:
//
//   "WM_TOLVAN_MESSAGE"  wParam 1: replace the start flags (lParam)
//                        wParam 2: load the structure file whose path is the data
//                        wParam 3: come to the front, or run the automation request
//                        wParam 4: run the molecular-weight request (lParam)
//   "Tolvan Archive"     show library spectrum number wParam
//   "MessageForTolvan"   registry numbers as single-byte text ending with a 0 byte
//
// A later start hands over (1, flags), then (4, weight) when a weight was asked for,
// (3, 0), and (2, path) when a path was given, as one batch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_message.h"
#include "tolvan/base/command_line.h"

namespace tolvan {

inline constexpr std::string_view kMainWindowClass = "Tolvan 2.0";
inline constexpr std::string_view kHandOverMessage = "WM_TOLVAN_MESSAGE";
inline constexpr std::string_view kArchiveMessage = "Tolvan Archive";
inline constexpr std::string_view kCopyDataMessage = "MessageForTolvan";

enum HandOverRequest : uint32_t {
  kHandOverStartFlags = 1,
  kHandOverStructureFile = 2,
  kHandOverActivate = 3,
  kHandOverMolecularWeight = 4,
};

// Longest structure-file path handed over, in bytes (the system's path limit).
inline constexpr size_t kMaxHandOverPath = 4095;

std::vector<platform::InstanceMessage> BuildHandOver(const CommandLine& line);
platform::InstanceMessage MakeArchiveMessage(int32_t spectrumNumber);
// `text` gets its terminating 0 byte here.
platform::InstanceMessage MakeRegistryNumbersMessage(std::string_view text);

// The numbers of registry-number data: whitespace-separated decimal integers, read up to
// the first item that is not one. nullopt (refused) when the data does not end with a 0 byte.
std::optional<std::vector<int32_t>> ParseRegistryNumbers(std::string_view data);

// What the running program does with each request.
class HandOverTarget {
 public:
  virtual ~HandOverTarget() = default;
  // The start flags become `flags`; the hit log and the reset of the library-search
  // options then follow them (HitLogForStartFlags, StartFlagsResetSearchOptions).
  virtual void ReplaceStartFlags(int32_t flags) = 0;
  virtual void LoadStructureFile(const std::string& path) = 0;
  // Runs the automation request when the start flags ask for one, else restores the main
  // window when minimised and brings it to the front (a later start cannot raise another
  // process's window here, so the running program does it itself).
  virtual void ActivateOrRunAutomation() = 0;
  virtual void RunMolecularWeightRequest(int32_t molecularWeight) = 0;
  virtual void ShowArchiveSpectrum(int32_t spectrumNumber) = 0;
  virtual void ReceiveRegistryNumbers(std::vector<int32_t> numbers) = 0;
};

// Acts on one message. False when the message is not one of these (or is refused) and
// nothing was done.
bool DispatchHandOver(const platform::InstanceMessage& message, HandOverTarget& target);

}  // namespace tolvan
