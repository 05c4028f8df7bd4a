#pragma once
// What the printed report of a hit list or of the Spec List holds (profile section
// "REPORT"): what each spectrum shows, and which hits are printed.

#include <cstdint>

#include "platform/profile.h"
#include "tolvan/printing/report_print_job.h"

namespace tolvan {

struct ReportSettings : ReportContent {
  bool firstHitsOnly = true;
  int32_t firstHitsNumber = 3;  // 0..1000
  bool includeUnknown = false;  // print the search spectrum too

  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;
  bool operator==(const ReportSettings&) const = default;
};

}  // namespace tolvan
