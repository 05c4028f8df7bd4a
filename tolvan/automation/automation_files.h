#pragma once
// The small text files through which other programs hand spectra to Tolvan and read the
// answers back, all in the working folder (names in automation_file_names.h):
//
//   "AUTOIMP.MSD"     line 1: the path of a locator file (kept; it names the next one too)
//   locator file      line 1: spectra file path [ APPEND | OVERWRITE ]; then the caller's
//                     window handle as two decimal integers (high and low 16 bits).
//                     Deleted once read.
//   "THIRDPARTY.MSD"  line 1: a program and its arguments, started with the spectra path
//   "MWResult.txt"    the answer to a molecular-weight request, one line per compound
//   "MWReady.txt"     "MW=<weight>\t<count>" once the answer is complete
//   "SRCRESLT.TXT"    the hits of each query of a search run
//   "SRCREADY.TXT"    the number of queries searched, once the request is over
//   "DUROVOR.TXT"     with the hit log on, every query's hits, appended run after run
//
// Request files ("AUTOIMP.MSD", the locator, "THIRDPARTY.MSD") are taken only when they are
// the user's own: regular files of this user, opened without following a link, that no one
// outside the file's group may write. "THIRDPARTY.MSD" names a program to start, so the
// group may not write it either, nor the program it names. The two that name spectra to
// import may carry the group's write permission: the installer opens the working folder to
// the users' group, whose inherited entries give every file made there that permission, and
// that group may change what the folder holds anyway. But then a group member may have
// written the request, so it may name only what the group could reach itself: the locator
// (when "AUTOIMP.MSD" may be written by the group) and the spectra file (when either may)
// must lie in the working folder, where no link is followed, and the spectra file must be
// one the group may read (its hits go to answers the group reads). They are read only when small
// (a FIFO or a device in their place is refused without blocking), and their paths are read
// as UTF-8 when they are valid UTF-8, else as Windows-1252. Files the callers write are
// found without regard to case; the files written here that a caller waits for appear whole
// (written to a temporary name and renamed).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/program_start.h"
#include "tolvan/automation/automation_file_names.h"
#include "tolvan/library_search/library_search_driver.h"

namespace tolvan {

class MessageSink;

// Longest path taken from a request file, in bytes (the system's path limit).
inline constexpr size_t kMaxRequestPathBytes = 4095;
// Largest request file read: a path, a keyword and two numbers, with room to spare.
inline constexpr size_t kMaxRequestFileBytes = 16384;

// How imported spectra meet the spectra already listed.
enum ImportMode : int32_t {
  kImportPrepend = 0,    // keep the list, new spectra in front ("APPEND")
  kImportOverwrite = 1,  // empty the list first ("OVERWRITE")
  kImportAsk = 2,        // not given: ask when the list is not empty
};

struct AutoImportRequest {
  std::string spectraPath;    // UTF-8; empty when there is nothing to import
  uint32_t callerWindow = 0;  // 0 when not given
  int32_t mode = kImportAsk;
  std::string problem;        // with an empty path: why nothing is imported, for the log
  // A spectra file that a group member may have named, opened when it was checked.
  platform::OpenedFile spectraFile;

  // The path the import reads: the file that was checked, also when its name has been
  // given to another file since.
  std::string ImportPath() const;
};

// Reads the request that "AUTOIMP.MSD" points to. The locator file is deleted once read,
// also when the spectra path in it is empty or unusable, but only when it is a regular
// file (not a link) of this user, writable by nobody outside its group, that reads as a
// locator (not empty: a line that is empty, starts with "+" or is an absolute path, then at
// most two numbers), and lies in the working folder when the group may write
// "AUTOIMP.MSD"; any other file named there is neither read as a request nor touched, and
// gives a request with an empty path and the reason. nullopt when there is no request (no
// "AUTOIMP.MSD", or not the user's own, no locator file), with the reason in `noRequest`
// when given. A spectra path that is too long, names no readable regular file, or (when
// the group may write "AUTOIMP.MSD" or the locator) names a file outside the working
// folder or a link there, gives a request with an empty path.
std::optional<AutoImportRequest> ReadAutoImportRequest(const std::filesystem::path& workFolder,
                                                       std::string* noRequest = nullptr);

// Splits a command line into a program and its arguments: blanks and tabs separate words,
// double quotes group (and are removed). Backslashes are plain characters.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The program named in "THIRDPARTY.MSD" (found as the system starts it, through $PATH
// when its name holds no '/', and given with its links resolved) with its arguments and
// `spectraPath` as one more argument, to start in the current folder; nullopt when the file
// is missing, unreadable, not a small regular file, not the user's own (a link, another
// user's file, a file its group or others may write), names no program, or names a program
// file that another user could have changed (platform::ProgramOfUserOrSystem: the file or a
// folder above it not this user's or the superuser's, or writable by others), or an
// argument that names such a file or folder, or a file yet to be made where another user
// could make it first (platform::ArgumentFilesOfUserOrSystem: a script handed to an
// interpreter is held to the program's rule, and handed over as the file that was judged,
// held open). The reason goes to `why` when given; it is empty when there simply is no
// such file.
std::optional<platform::ProgramStart> ReadThirdPartyCommand(const std::filesystem::path& workFolder,
                                                            const std::string& spectraPath,
                                                            std::string* why = nullptr);

// The answer to a molecular-weight request: "MWResult.txt" holds `resultLines` (file bytes),
// then "MWReady.txt" gets its line. Both old files are removed first, so a caller never
// pairs a new ready file with an old result. False when a file could not be written.
bool WriteMwRequestFiles(const std::filesystem::path& workFolder, int32_t molecularWeight,
                         std::string_view resultLines, int32_t count);

// Replaces `folder`/`name` whole with `bytes`; false when it could not be written.
bool WriteReadyFile(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// The answers of one automation request in the working folder. With `resultFiles` (a
// request of a calling program): TakeRequest removes the previous request's "SRCRESLT.TXT"
// and "SRCREADY.TXT" (so no caller reads old hits as new), each searched query's hits are
// gathered and written whole as "SRCRESLT.TXT" when the run ends (replacing whatever name
// was put there meanwhile, a link too), and "SRCREADY.TXT" is written last, by the search
// run or, when no search ran, by AnswerWithoutSearch. With `hitLog`, every query's hits
// (with converted names) are appended to "DUROVOR.TXT" while it is the user's own regular
// file (platform::AppendToOwnFile; else a new one is started). What could not be written,
// and a hit log started anew, go to `log` when given.
class AutomationResultFiles : public SearchRunSink {
 public:
  AutomationResultFiles(std::filesystem::path workFolder, bool resultFiles, bool hitLog, MessageSink* log = nullptr);
  // A request was taken: the previous answer goes.
  void TakeRequest();
  // "SRCREADY.TXT" with 0 searched queries, unless a search run answered already.
  void AnswerWithoutSearch();
  // Whether "SRCREADY.TXT" was written for this request.
  bool Answered() const { return answered_; }

  void RunStarted() override;
  void QuerySearched(const CHitsCB& hits, HitListServices& services) override;
  void RunFinished(int results) override;

 private:
  void RemoveAnswer();
  void Log(const std::string& text);

  std::filesystem::path workFolder_;
  bool resultFiles_;
  bool hitLog_;
  MessageSink* log_;
  bool answered_ = false;
  std::string result_;  // "SRCRESLT.TXT" of the run so far
};

}  // namespace tolvan
