#pragma once
// The names of the files in Tolvan's working folder through which calling programs hand
// requests over and read the answers back; every reader and writer of the automation road
// takes them from here. Files that callers write are found without regard to case.

#include <string_view>

namespace tolvan {

// Written by a calling program.
inline constexpr std::string_view kAutoImportFile = "AUTOIMP.MSD";    // names the locator file
inline constexpr std::string_view kThirdPartyFile = "THIRDPARTY.MSD"; // a program to start with the spectra

// Written here; a caller waits for the ready file of each pair and then reads the other.
inline constexpr std::string_view kResultFile = "SRCRESLT.TXT";  // the hits of each searched query
inline constexpr std::string_view kResultReadyFile = "SRCREADY.TXT";  // the count of searched queries
inline constexpr std::string_view kMwResultFile = "MWResult.txt";
inline constexpr std::string_view kMwReadyFile = "MWReady.txt";
// The hit log: every query's hits, appended run after run.
inline constexpr std::string_view kHitLogFile = "DUROVOR.TXT";

}  // namespace tolvan
