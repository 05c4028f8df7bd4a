/*
 * Chooses the setup each query of a run is searched with: the run's own, or an MS/MS variant built
 * from it. The first query with a precursor m/z in an EI-only run settles the choice, and later
 * ones reuse it. The setups returned are pointers into the caller's run or into this object, so
 * both must outlive their use.
 */
#include "tolvan/search_windows/tandem_queries.h"

#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

namespace {

constexpr unsigned kAskMsMsSearch = 4441;   // "... Search the tandem spectra ... with the MS/MS search in %s?"
constexpr unsigned kSearchedAsSet = 4442;    // "... the tandem spectra of this request are searched with it, as set."
constexpr unsigned kNoTandemLibrary = 4443;  // "... no library holds tandem spectra ..."

bool HoldsTandemSpectra(const LibraryRecord& library) { return library.HasFlag(kLibraryPrecursorSearch); }

// Positions are not checked here; MakeTandemSearchSetup lets only valid ones into the setup.
std::string JoinNames(const LibrarySearchSetup& setup, const LibraryList& libraries) {
  std::string names;
  for (const SelectedLibrary& l : setup.libraries) {
    if (!names.empty()) names += ", ";
    names += libraries.record(l.position).name;
  }
  return names;
}

}  // namespace

bool IsEiOnlyAlgorithm(int32_t searchType) {
  return searchType == kAlgorithmQuick || searchType == kAlgorithmIdent || searchType == kAlgorithmSimple;
}

std::unique_ptr<TandemSearchSetup> MakeTandemSearchSetup(const LibrarySearchSetup& run, const LibraryList& libraries) {
  auto tandem = std::make_unique<TandemSearchSetup>();
  tandem->setup = run;
  tandem->setup.libraries.clear();
  for (const SelectedLibrary& l : run.libraries) {
    // The range test comes first because a selected position may lie outside the list; such a
    // library is left out.
    if (l.position >= 0 && l.position < libraries.size() && HoldsTandemSpectra(libraries.record(l.position))) {
      tandem->setup.libraries.push_back(l);
    }
  }
  if (tandem->setup.libraries.empty()) {
    for (int i = 0; i < libraries.size(); ++i) {
      if (HoldsTandemSpectra(libraries.record(i))) tandem->setup.libraries.push_back({i, libraries.record(i).kind});
    }
  }
  // The options are copied so that the changes below leave the run's own untouched.
  if (run.options != nullptr) tandem->options = *run.options;
  tandem->options.searchType = kAlgorithmMsMs;
  tandem->options.precursorFromSpectrum = true;  // each spectrum's own precursor m/z
  if (tandem->options.presearch == kPresearchByMw) tandem->options.presearch = kPresearchDefault;
  // The setup copied from the run still points at the run's options, so it is aimed at the changed
  // copy. The pointer leads into the same object, which is why the struct is passed on by
  // unique_ptr: copying or moving the struct itself would leave the pointer on the old one.
  tandem->setup.options = &tandem->options;
  return tandem;
}

TandemQueries::TandemQueries(const LibrarySearchSetup& run, const LibraryList& libraries, Ask ask)
    : run_(run), libraries_(libraries), ask_(std::move(ask)) {}

const LibrarySearchSetup* TandemQueries::SetupFor(const SpectrumRef& query) {
  // Null options are tested before the search type is read from them.
  if (run_.options == nullptr || !IsEiOnlyAlgorithm(run_.options->searchType) || !IsPrecursorMzSet(query->PrecursorMz)) {
    return &run_;
  }
  if (!decided_) {
    // Set before the question, so it is put at most once, even when the answer is Cancel. The
    // caller has to end the run on null, since a further call would return the run's setup.
    decided_ = true;
    const std::string name = DisplayName(*query);
    const std::string precursor = FormatPrecursorMz(query);
    const std::string type = GetSearchTypeName(*run_.options);
    auto tandem = MakeTandemSearchSetup(run_, libraries_);
    if (tandem->setup.libraries.empty()) {
      ShowMessage(kNoTandemLibrary, name, precursor, type);
    } else if (!ask_) {
      ShowMessage(kSearchedAsSet, name, precursor, type);
    } else {
      const std::string text =
          FormatPrintfArgs(AppString(kAskMsMsSearch), name, precursor, type, JoinNames(tandem->setup, libraries_)).text;
      switch (ask_(text)) {
        // Only this answer fills tandem_; in the other cases that go on it stays null, and the
        // return below falls back to the run's setup.
        case TandemSearchChoice::MsMs: tandem_ = std::move(tandem); break;
        case TandemSearchChoice::AsSet: break;
        case TandemSearchChoice::Cancel: return nullptr;
      }
    }
  }
  return tandem_ ? &tandem_->setup : &run_;
}

}  // namespace tolvan
