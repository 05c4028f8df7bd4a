#pragma once
// Program-wide settings kept in the profile: the main window's placement, the profile's
// identification, the start-up library warning, the web permissions, the printed report's
// options and the five remembered file-dialog records.

#include <cstdint>
#include <string>

#include "platform/profile.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/printing/report_settings.h"
#include "tolvan/views/window_placement.h"

namespace tolvan {

// Answers to the data-sending permission question.
enum WebPermission : int32_t { kWebAskEachTime = 0, kWebAlwaysAllow = 1, kWebNeverSend = 2 };

struct AppSettings {
  WindowPlacement mainPlacement;
  std::string program;         // identifies the profile; a saved configuration must say "Tolvan"
  std::string version;         // carried through unchanged
  std::string wrongLibraries;  // libraries that failed at the last start, each followed by "|"
  int32_t activeFrame = 0;     // position of the active document window when saved
  int32_t activeShow = 0;      // its show state (3 maximised)
  bool displayWarning = false; // show the library warning again
  int32_t webPermission = kWebAskEachTime;
  int32_t webZovPermission = kWebAskEachTime;
  std::string onlineServiceServer;  // the online service's web server ("http://host"); empty: none

  ReportSettings report;
  CImpExp substructureExport;
  CImpExp substructureImport;
  CImpExp structureImport;
  CImpExpSpect exportSpectra;
  CImpExpSpect importSpectra;

  // Every value is replaced: missing keys take their defaults, out-of-range permissions 0.
  void Load(const platform::Profile& profile, int32_t captionHeight = kDefaultCaptionHeight);
  // False when some key could not be written.
  bool Save(platform::Profile& profile) const;
  bool operator==(const AppSettings&) const = default;
};

}  // namespace tolvan
