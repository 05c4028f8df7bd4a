#pragma once
// The hit-list file (".HLM") of every finished search: the library list at search time,
// the search type with its options and query, the constraints, the score columns and every
// hit with its scores. Replicates and equivalent compounds are looked up again on reading,
// and stored locators are mapped to the current library list by library name.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tolvan/base/binary_stream.h"
#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

inline constexpr int32_t kHitListFileMagic = 0x3333;
inline constexpr const char* kHitListFileExtension = ".HLM";
inline constexpr int32_t kHitScoreCount = 9;  // scores stored per hit

// Messages of the reader.
inline constexpr unsigned kMessageCannotReadHitList = 4011;  // "cannot read history file: %s."
inline constexpr unsigned kMessageInvalidHitList = 4012;     // "file %s is not valid hitlist file."
inline constexpr unsigned kMessageObsoleteHits = 4204;       // "%d obsolete entries were removed ..."

// The clock of the file names (replaceable in tests).
struct HitListFileClock {
  std::function<int64_t()> secondsSince1970;
  static HitListFileClock System();
};

// The name part for a time: its decimal digits reversed, cut to eight, and ".HLM".
std::string HitListFileNameForTime(int64_t seconds);
// A name that no file in `folder` has yet: the current second's name, or when that is taken
// the name of the first later second that is free, so that a run of searches within one
// second never waits for the clock.
std::string NewHitListFileName(const std::filesystem::path& folder,
                               const HitListFileClock& clock = HitListFileClock::System());

// The file's bytes.
std::string SerializeHitList(const CHitsCB& list, HitListServices& services);
// Writes `folder`/`fileName` through a temporary file that replaces it only when written
// whole; false (and no file) otherwise.
bool WriteHitListFile(const CHitsCB& list, const std::filesystem::path& folder, const std::string& fileName,
                      HitListServices& services);

// Replaces the list with the file's content; true when it was read, also when hits were
// left out: those of libraries no longer listed, those whose spectrum cannot be read or
// carries another stamp than the hit recorded, and those that recorded none. Their count
// goes to `leftOut` when given (for a caller that shows the list before it tells), else
// into warning 4204 unless quiet. A file that cannot be opened shows 4011 and leaves the
// list as it was; an invalid one empties it and shows 4012 unless quiet.
bool ReadHitListFile(CHitsCB& list, const std::filesystem::path& path, bool quiet, HitListServices& services,
                     int32_t* leftOut = nullptr);
// The query spectrum of a hit-list file, from its head alone (no structure loaded, no
// message); false for a file that cannot be read or is no hit-list file.
bool ReadHitListQuery(const std::filesystem::path& path, SpectrumRef& query);

// Says whether a library (by its name in the program's list) is known not to have changed
// since the hit-list files were last checked.
using LibraryUnchanged = std::function<bool(const std::string& libraryName)>;
// What becomes of a saved hit list that holds a stale hit.
enum class StaleHits {
  // The file is deleted whole: a library built again or replaced behind the program's back
  // left hits whose ranks, scores and list title were made beside the spectra gone.
  kDropTheList,
  // The file is written back without the stale hits: spectra the user deleted while the
  // program ran, whose removal the open windows have already shown.
  kDropTheHits,
};
// Drops the stale hits of a hit-list file, those whose spectrum is no longer the one found:
// its library left the list, it cannot be read, or it carries another stamp than the hit
// recorded (or the hit recorded none), as `policy` says. Hits of libraries `unchanged`
// vouches for are taken as found without reading them (unset: every hit is read). Returns
// the hits dropped (with kDropTheList, all the file held); a file that cannot be read, is
// no hit-list file, is damaged before its first stale hit or cannot be deleted or written
// back gives 0 and stays as it is.
int32_t DropStaleHits(const std::filesystem::path& path, HitListServices& services, const LibraryUnchanged& unchanged,
                      StaleHits policy);

void WriteHitRecords(OutStream& out, const HitVector& hits);
void WriteScoreColumns(OutStream& out, const std::vector<ScoreColumn>& columns);
// A negative count, a failed read or a shortage of memory fails the stream.
void ReadScoreColumns(InStream& in, std::vector<ScoreColumn>& columns);

}  // namespace tolvan
