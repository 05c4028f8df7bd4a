#pragma once
// Tandem spectra (spectra with a precursor m/z) in a library search set to an EI search
// ("Quick", "Normal" or "Simple"): an EI search of a tandem spectrum answers with EI
// compounds whatever the spectrum is, so a run never does it unannounced. At its first
// tandem query a run asks once whether its tandem spectra go to the MS/MS search of the
// libraries that hold tandem spectra; without anyone to ask (an automation run), or without
// such a library, it says once that they are searched as set.

#include <functional>
#include <memory>
#include <string>

#include "tolvan/engine_client/search_options.h"
#include "tolvan/engine_client/spectrum_search_runner.h"

namespace tolvan {

class LibraryList;
class SpectrumRef;

// A search algorithm that compares EI spectra only, without a precursor.
bool IsEiOnlyAlgorithm(int32_t searchType);

// The answers of the question.
enum class TandemSearchChoice { MsMs, AsSet, Cancel };

// The MS/MS search of tandem spectra beside the run's own setup: "MS/MS" with the precursor
// taken from each spectrum, on the chosen libraries that hold tandem spectra, or when none
// of them does on every library that does. Empty libraries when no library holds any.
struct TandemSearchSetup {
  SearchOptions options;
  LibrarySearchSetup setup;
};
std::unique_ptr<TandemSearchSetup> MakeTandemSearchSetup(const LibrarySearchSetup& run, const LibraryList& libraries);

// One run's decision. `ask` puts the question to the user (null: nobody is asked, as in an
// automation run).
class TandemQueries {
 public:
  using Ask = std::function<TandemSearchChoice(const std::string& text)>;
  TandemQueries(const LibrarySearchSetup& run, const LibraryList& libraries, Ask ask);

  // The setup `query` is searched with: the run's, or the MS/MS one for a tandem spectrum
  // once the user chose it. Null when the user cancelled the run at this query.
  const LibrarySearchSetup* SetupFor(const SpectrumRef& query);

 private:
  const LibrarySearchSetup& run_;
  const LibraryList& libraries_;
  Ask ask_;
  bool decided_ = false;
  std::unique_ptr<TandemSearchSetup> tandem_;  // set when the tandem spectra go to MS/MS
};

}  // namespace tolvan
