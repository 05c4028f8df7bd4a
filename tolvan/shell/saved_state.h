#pragma once
// The spectra Tolvan carries from one run to the next: "TOLVAN.SPL" in the working folder
// holds the Spec List and the Compare list, and "$tolvan$.sdf" beside it the structures of
// the spectra that exist only in memory (item n is the temporary store's structure n, the
// number their locators carry). The side file lives as long as a state file names its items:
// a run that ends without saving must find both again at the next start.
//
// TOLVAN.SPL, little-endian: int32 0x2222, int32 count, that many spectra in their stream
// form, then the Compare section (reference, int32 count, spectra) when a Compare window
// existed. The file is replaced atomically, and it is read whole and checked before
// anything is taken from it: a file of another format, or one cut or damaged anywhere,
// gives nothing at all, so the program starts clean instead of with part of a list.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/compare/compare_document.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/tolvan_document_services.h"

namespace tolvan {

class LibraryList;
class SpecListModel;
struct SearchContext;
struct EngineFileHandle;

inline constexpr const char* kSavedStateFile = "TOLVAN.SPL";
inline constexpr const char* kSavedStructureFile = "$tolvan$.sdf";
inline constexpr int32_t kSavedStateMagic = 0x2222;
// The source value of spectra that come back from the saved state.
inline constexpr int8_t kSavedStateSource = -4;

// The bytes of a state file: the spectra, then the Compare section when `compare` is given,
// its spectra as `compareCopy` gives them (as held without it).
std::string WriteSavedState(std::span<const SpectrumRef> specList, const CompareDocument* compare,
                            const CompareDocument::SavedCopy& compareCopy = {});

enum class SavedStateCheck {
  kGood,
  kWrongFormat,  // the first four bytes are not 22 22 00 00
  kDamaged,      // cut short, a spectrum that does not read, or bytes left over
};

struct SavedStateContents {
  SavedStateCheck check = SavedStateCheck::kGood;
  std::vector<SpectrumRef> specList;
  // Where the Compare section starts; npos when the file has none.
  size_t compareSection = std::string::npos;
  // Whether a spectrum of either list takes its structure from the structure side file.
  bool namesSavedStructures = false;
};

// Reads and checks a whole state file; anything but kGood comes with empty lists.
SavedStateContents ReadSavedState(std::string_view bytes);

// Writes the state of `specList` and `compare` (null when there is no Compare window) to
// `folder`: every spectrum of both lists is read again through the engine connection with
// its whole record, so that the copy saved can stand in for a library spectrum whose
// library is gone by the next start (Spec List entries that cannot be read are left out,
// and with `clearHistory` none is written; a Compare spectrum that cannot be read is saved
// as the window holds it), and the structures of in-memory spectra go to the structure
// side file. False when the state file could not be written (the old one is then kept, and
// the side file it names with it).
bool SaveSessionState(const std::filesystem::path& folder, SearchContext& context, const SpecListModel& specList,
                      const CompareDocument* compare, bool clearHistory,
                      StructureFileEngine& structureEngine = EngineStructureFiles());

// Reads the state of a working folder back, in the order the windows open: first the Spec
// List, later the Compare list. The file is read and checked whole at construction; a
// damaged one gives nothing to either. The spectra are bound to the current libraries
// (those of `savedLibraries`, the library list of the last run, found again by name; the
// structures of in-memory spectra come from the structure side file, which stays while the
// state file names its items and goes when nothing does); a library spectrum whose library
// no longer holds it comes back as the copy saved (RestoreSavedSpectrum).
class SessionRestore {
 public:
  SessionRestore(const std::filesystem::path& folder, SearchContext& context, const LibraryList& savedLibraries);
  ~SessionRestore();
  SessionRestore(const SessionRestore&) = delete;
  SessionRestore& operator=(const SessionRestore&) = delete;

  // kGood also when there was no state file.
  SavedStateCheck Check() const { return contents_.check; }
  // Appends the saved Spec List; returns how many entries came. `progress`, when given, hears
  // (done, total) every `progressStep` entries and at the end.
  int RestoreSpecList(SpecListModel& specList, const std::function<void(int done, int total)>& progress = {},
                      int progressStep = 1000);
  // The Compare list takes the saved one; nothing when the file has no Compare section.
  void RestoreCompareList(CompareDocument& compare);
  // How many library spectra of the two lists came back as copies held in memory, because
  // their library is gone or holds another spectrum in their place now.
  int CopiesKept() const { return copiesKept_; }

 private:
  void Rebind(SpectrumRef& spectrum);

  std::filesystem::path structurePath_;
  SearchContext& context_;
  const LibraryList& savedLibraries_;
  std::unique_ptr<EngineFileHandle> structures_;
  std::string bytes_;
  SavedStateContents contents_;
  int copiesKept_ = 0;
};

}  // namespace tolvan
