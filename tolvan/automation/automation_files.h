#pragma once
// The small text files through which other programs hand spectra to Tolvan and read the
// answers back, all in the working folder:
//
//   "AUTOIMP.MSD"     line 1: the path of a locator file (kept; it names the next one too)
//   locator file      line 1: spectra file path [ APPEND | OVERWRITE ]; then the caller's
//                     window handle as two decimal integers (high and low 16 bits).
//                     Deleted once read.
//   "THIRDPARTY.MSD"  line 1: a program and its arguments, started with the spectra path
//   "MWResult.txt"    the answer to a molecular-weight request, one line per compound
//   "MWReady.txt"     "MW=<weight>\t<count>" once the answer is complete
//   "SRCRESLT.TXT"    the hits of each query of a search run
//   "SRCREADY.TXT"    the number of queries that produced a result, once the run is over
//   "DUROVOR.TXT"     with the hit log on, every query's hits, appended run after run
//
// Files the callers write are found without regard to case; the files written here that a
// caller waits for appear whole (written to a temporary name and renamed).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/search_windows/library_search_driver.h"

inline constexpr std::string_view kAutoImportFile = "AUTOIMP.MSD";
inline constexpr std::string_view kThirdPartyFile = "THIRDPARTY.MSD";
inline constexpr std::string_view kMwResultFile = "MWResult.txt";
inline constexpr std::string_view kMwReadyFile = "MWReady.txt";

// Longest path taken from a request file, in bytes (the system's path limit).
inline constexpr size_t kMaxRequestPathBytes = 4095;

// How imported spectra meet the Spec List.
enum ImportMode : int32_t {
  kImportPrepend = 0,    // keep the list, new spectra in front ("APPEND")
  kImportOverwrite = 1,  // empty the list first ("OVERWRITE")
  kImportAsk = 2,        // not given: ask when the list is not empty
};

struct AutoImportRequest {
  std::string spectraPath;    // UTF-8; empty when there is nothing to import
  uint32_t callerWindow = 0;  // 0 when not given
  int32_t mode = kImportAsk;
};

// Reads the request that "AUTOIMP.MSD" points to and deletes its locator file (also when the
// spectra path in it is empty or unusable). nullopt when there is no request: no
// "AUTOIMP.MSD", or a locator file that is not there. A spectra path that is too long, or
// names no readable file, gives a request with an empty path.
std::optional<AutoImportRequest> ReadAutoImportRequest(const std::filesystem::path& workFolder);

// Splits a command line into a program and its arguments: blanks and tabs separate words,
// double quotes group (and are removed). Backslashes are plain characters.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The program named in "THIRDPARTY.MSD" with its arguments and `spectraPath` as one more
// argument; nullopt when the file is missing, unreadable or names no program.
std::optional<std::vector<std::string>> ReadThirdPartyCommand(const std::filesystem::path& workFolder,
                                                              const std::string& spectraPath);

// The answer to a molecular-weight request: "MWResult.txt" holds `resultLines` (file bytes),
// then "MWReady.txt" gets its line. Both old files are removed first, so a caller never
// pairs a new ready file with an old result. False when a file could not be written.
bool WriteMwRequestFiles(const std::filesystem::path& workFolder, int32_t molecularWeight,
                         std::string_view resultLines, int32_t count);

// Replaces `folder`/`name` whole with `bytes`; false when it could not be written.
bool WriteReadyFile(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// The answers of search runs in the working folder: with `resultFiles`, each run starts by
// removing the previous run's "SRCRESLT.TXT" and "SRCREADY.TXT", appends each query's hits
// to "SRCRESLT.TXT" and writes "SRCREADY.TXT" last; with `hitLog`, every query's hits (with
// converted names) are appended to "DUROVOR.TXT".
class AutomationResultFiles : public SearchRunSink {
 public:
  AutomationResultFiles(std::filesystem::path workFolder, bool resultFiles, bool hitLog);
  void RunStarted() override;
  void QuerySearched(const CHitsCB& hits, HitListServices& services) override;
  void RunFinished(int results) override;

 private:
  std::filesystem::path workFolder_;
  bool resultFiles_;
  bool hitLog_;
};
