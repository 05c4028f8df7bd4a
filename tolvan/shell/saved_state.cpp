#include "tolvan/shell/saved_state.h"

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "tolvan/base/binary_stream.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_stream.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/shell/saved_structures.h"

namespace tolvan {

namespace fs = std::filesystem;

namespace {

// An item of the structure side file, as RestoreSavedSpectrum takes it.
bool TakesSavedStructure(const Spectrum& spectrum) { return spectrum.StructureLocator.index < 0; }

// The one way a listed spectrum is read for the state file: its whole record, synonyms,
// tagged fields and structure, as the copy kept stands in for a library spectrum whose
// library is gone or built again by the next start.
bool ReadSavedCopy(SearchContext& context, const SpectrumLocator& locator, SpectrumRef& spectrum) {
  return ReadSpectrum(context, locator, spectrum, {.synonyms = true, .structure = true});
}

}  // namespace

std::string WriteSavedState(std::span<const SpectrumRef> specList, const CompareDocument* compare,
                            const CompareDocument::SavedCopy& compareCopy) {
  OutStream out;
  out.WriteInt32(kSavedStateMagic);
  out.WriteInt32(static_cast<int32_t>(specList.size()));
  for (const SpectrumRef& spectrum : specList) WriteSpectrumToStream(out, *spectrum);
  if (compare != nullptr) compare->SaveSessionState(out, compareCopy);
  return out.TakeBytes();
}

SavedStateContents ReadSavedState(std::string_view bytes) {
  SavedStateContents contents;
  InStream in(bytes);
  int32_t magic = 0;
  if (!in.ReadInt32(magic) || magic != kSavedStateMagic) {
    contents.check = SavedStateCheck::kWrongFormat;
    return contents;
  }
  auto damaged = [&contents] {
    contents = SavedStateContents{};
    contents.check = SavedStateCheck::kDamaged;
    return contents;
  };
  int32_t count = 0;
  if (!in.ReadInt32(count) || count < 0) return damaged();
  for (int32_t i = 0; i < count; ++i) {
    SpectrumRef spectrum = NewSpectrumCopy(Spectrum{});
    ReadSpectrumFromStream(in, spectrum.Mutable());
    if (in.failed()) return damaged();
    contents.namesSavedStructures = contents.namesSavedStructures || TakesSavedStructure(*spectrum);
    contents.specList.push_back(spectrum);
  }
  // A file ends here when no Compare window existed at saving.
  if (in.remaining() == 0) return contents;
  contents.compareSection = in.position();
  // The section is checked on a scratch list; the window's list is filled only from a
  // file that reads whole.
  CompareDocument scratch;
  if (scratch.LoadSessionState(in, {}) != CompareStateRead::kComplete || in.remaining() != 0) return damaged();
  contents.namesSavedStructures = contents.namesSavedStructures || TakesSavedStructure(*scratch.Reference()) ||
                                  std::any_of(scratch.Entries().begin(), scratch.Entries().end(),
                                              [](const SpectrumRef& entry) { return TakesSavedStructure(*entry); });
  return contents;
}

bool SaveSessionState(const fs::path& folder, SearchContext& context, const SpecListModel& specList,
                      const CompareDocument* compare, bool clearHistory, StructureFileEngine& structureEngine) {
  std::vector<SpectrumRef> spectra;
  if (!clearHistory) {
    for (int i = 0; i < specList.size(); ++i) {
      SpectrumRef spectrum;
      if (ReadSavedCopy(context, specList.GetLocator(i), spectrum)) spectra.push_back(spectrum);
    }
  }
  // The Compare window holds its spectra without their synonyms and tagged fields. The
  // empty reference names no spectrum to read.
  const auto compareCopy = [&context](const SpectrumRef& held) {
    SpectrumRef whole;
    return held->Locator.id != 0 && ReadSavedCopy(context, held->Locator, whole) ? whole : held;
  };
  // Both files are made before either is replaced: the state file names the side file's
  // items, and the two must not be of different saves for longer than two renames take.
  const std::string state = WriteSavedState(spectra, compare, compareCopy);
  const std::string structures = CollectSavedStructures(folder / kSavedStructureFile, structureEngine);
  if (!platform::WriteFileAtomically(folder / kSavedStateFile, state)) return false;
  ReplaceSavedStructures(folder / kSavedStructureFile, structures);
  return true;
}

SessionRestore::SessionRestore(const fs::path& folder, SearchContext& context, const LibraryList& savedLibraries)
    : structurePath_(folder / kSavedStructureFile), context_(context), savedLibraries_(savedLibraries) {
  std::error_code error;
  if (fs::exists(structurePath_, error)) structures_ = OpenMolFile(structurePath_.string());
  if (std::optional<std::string> bytes = platform::ReadWholeFile(folder / kSavedStateFile)) {
    bytes_ = std::move(*bytes);
    contents_ = ReadSavedState(bytes_);
  }
}

SessionRestore::~SessionRestore() {
  CloseMolFile(std::move(structures_));
  // Until the next save the state file still names the side file's items: it must outlive a
  // run that ends without one. A side file that nothing names is left over.
  if (contents_.namesSavedStructures) return;
  std::error_code error;
  fs::remove(structurePath_, error);
}

void SessionRestore::Rebind(SpectrumRef& spectrum) {
  switch (RestoreSavedSpectrum(context_, savedLibraries_.records(), structures_.get(), spectrum, kSavedStateSource)) {
    case SavedSpectrumBinding::kLibraryGone:
    case SavedSpectrumBinding::kReplaced:
      ++copiesKept_;
      break;
    case SavedSpectrumBinding::kLibrary:
    case SavedSpectrumBinding::kInMemory:
      break;
  }
}

int SessionRestore::RestoreSpecList(SpecListModel& specList, const std::function<void(int done, int total)>& progress,
                                    int progressStep) {
  const int total = static_cast<int>(contents_.specList.size());
  int done = 0;
  for (SpectrumRef& spectrum : contents_.specList) {
    Rebind(spectrum);
    specList.Append(*spectrum);
    if (progress && (++done % std::max(progressStep, 1) == 0 || done == total)) progress(done, total);
  }
  return total;
}

void SessionRestore::RestoreCompareList(CompareDocument& compare) {
  if (contents_.compareSection == std::string::npos) return;
  InStream in(std::string_view(bytes_).substr(contents_.compareSection));
  compare.LoadSessionState(in, [this](SpectrumRef& spectrum) { Rebind(spectrum); });
}

}  // namespace tolvan
