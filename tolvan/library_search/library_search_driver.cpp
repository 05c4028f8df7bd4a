#include "tolvan/library_search/library_search_driver.h"
#include "tolvan/engine_client/spectrum_name.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <set>

#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_result.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/engine_client/structure_similarity_search.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "platform/files.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kStringPrecursorMw = 590;
constexpr unsigned kStringPrecursorIonMw = 591;

// What the search reads of the engine connection for type 8.
LibrarySearchSetup SpectrumSearchSetup(SearchContext& context) {
  LibrarySearchSetup setup;
  for (const int index : context.libraries.SearchOrder(kSearchLibrarySpectrum)) {
    setup.libraries.push_back({index, context.libraries.record(index).kind});
  }
  setup.options = &context.settings.searchOptions;
  setup.ri = &context.settings.riSearch;
  setup.constraints = &context.settings.constraints;
  return setup;
}

std::string ProgressLine1(const SearchOptions& options, int searchType) {
  if (searchType == kSearchStructureSimilarity) return "Search type: Structure similarity";
  std::string line = "Search type: " + GetSearchTypeName(options);
  if (!options.precursorMwFromSpectrum && options.searchType >= kAlgorithmHybrid &&
      options.searchType <= kAlgorithmMsMsInEi) {
    line += ", " + std::string(AppString(options.searchType == kAlgorithmMsMsInEi ? kStringPrecursorIonMw
                                                                                   : kStringPrecursorMw));
    line += "=" + std::to_string(options.precursorMw);
  }
  switch (options.presearch) {
    case kPresearchFast: line += ", Presearch: Fast"; break;
    case kPresearchOff: line += ", Presearch: Off"; break;
    case kPresearchByMw: line += ", Presearch: MW=" + std::to_string(options.presearchMw); break;
    default: break;
  }
  return line;
}

std::string ProgressLine2(const LibraryList& libraries) {
  const std::vector<std::string> names = libraries.ListSelectedNames(kSearchLibrarySpectrum);
  if (names.empty()) return {};
  std::string line = "Searching in \"" + names.front() + "\"";
  if (names.size() >= 2) {
    line += " and " + std::to_string(names.size() - 1) + " other " + (names.size() == 2 ? "library" : "libraries");
  }
  return line;
}

// Installs the automation run's log for the run's lifetime.
class RunMessages {
 public:
  explicit RunMessages(const LibrarySearchRun& run) : installed_(run.automation && run.automationMessages != nullptr) {
    if (installed_) previous_ = SetMessageSink(run.automationMessages);
  }
  ~RunMessages() {
    if (installed_) SetMessageSink(previous_);
  }
  RunMessages(const RunMessages&) = delete;
  RunMessages& operator=(const RunMessages&) = delete;

 private:
  bool installed_;
  MessageSink* previous_ = nullptr;
};

// The hit-list files and history entries of one run, written together. Each file and the
// history are replaced atomically and synced, which costs more than a search; a run of many
// queries (an automation batch) therefore writes them at its end, and at least every
// `flushInterval` (LibrarySearchRun): then only the files that the history still names (its newest 100
// entries) are written, each made durable before the history that names it is replaced.
// After a crash the history thus names only whole files, and no file written lacks its
// entry; the queries since the last write have neither (their results are in the
// automation files and the hit log).
class HitListBatch {
 public:
  HitListBatch(LibrarySearchDocument& document, std::chrono::milliseconds flushInterval)
      : document_(document), flushInterval_(flushInterval), lastFlush_(Clock::now()) {}
  HitListBatch(const HitListBatch&) = delete;
  HitListBatch& operator=(const HitListBatch&) = delete;

  // A name that neither a file of the working folder nor a waiting hit list has.
  std::string NewFileName() {
    const fs::path& folder = document_.context.workFolder;
    int64_t from = std::max(HitListFileClock::System().secondsSince1970(), next_);
    for (;;) {
      const std::string name = NewHitListFileName(folder, HitListFileClock{[from] { return from; }});
      if (names_.count(name) == 0) {
        next_ = from + 1;
        return name;
      }
      ++from;
    }
  }

  // The hit list shown now, under `fileName` with `title`.
  void Add(const std::string& fileName, const std::string& title) {
    waiting_.push_back({{fileName, title}, SerializeHitList(document_.hitList, document_.services)});
    names_.insert(fileName);
    // Older entries than the history keeps are never named by it: no file for them.
    while (waiting_.size() > kMaxHistoryEntries) {
      names_.erase(waiting_.front().entry.fileName);
      waiting_.pop_front();
    }
    if (Clock::now() - lastFlush_ >= flushInterval_) Flush();
  }

  // The history as the window shows it: the waiting entries in front of the saved ones.
  History Shown() const {
    History shown;
    for (auto it = waiting_.rbegin(); it != waiting_.rend() && shown.size() < kMaxHistoryEntries; ++it) {
      shown.push_back(it->entry);
    }
    for (const HistoryEntry& e : document_.history.entries()) {
      if (shown.size() >= kMaxHistoryEntries) break;
      shown.push_back(e);
    }
    return shown;
  }

  // Writes the waiting files, then the history naming those that were written.
  void Flush() {
    History written;
    for (const Waiting& w : waiting_) {
      if (platform::WriteFileAtomically(document_.context.workFolder / w.entry.fileName, w.bytes)) {
        written.push_back(w.entry);
      }
    }
    if (!written.empty()) document_.history.AddEntries(written);
    waiting_.clear();
    names_.clear();
    lastFlush_ = Clock::now();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Waiting {
    HistoryEntry entry;
    std::string bytes;
  };

  LibrarySearchDocument& document_;
  std::deque<Waiting> waiting_;  // oldest first
  std::set<std::string> names_;
  int64_t next_ = 0;
  std::chrono::milliseconds flushInterval_;
  Clock::time_point lastFlush_;
};

// The text panes of an automation run: held while it searches (see HoldTextPanes).
class TextPaneHold {
 public:
  explicit TextPaneHold(LibrarySearchViews& views) : views_(views) { views_.HoldTextPanes(true); }
  ~TextPaneHold() { views_.HoldTextPanes(false); }
  TextPaneHold(const TextPaneHold&) = delete;
  TextPaneHold& operator=(const TextPaneHold&) = delete;

 private:
  LibrarySearchViews& views_;
};

}  // namespace

int RunLibrarySearch(bool standardWeights, LibrarySearchDocument& document, const std::vector<SpectrumLocator>& locators,
                     int searchType, const LibrarySearchRun& run) {
  if (locators.empty()) return 0;
  RunMessages messages(run);
  SearchContext& context = document.context;
  LibrarySearchViews& views = *document.views;
  const SearchOptions& options = context.settings.searchOptions;

  if (run.sink) run.sink->RunStarted();
  std::optional<TextPaneHold> held;
  if (run.automation) held.emplace(views);
  intptr_t progress = 0;
  if (!run.automation) {
    const std::string constraints =
        DescribeSearchConstraints(context.settings.constraints, searchType, options.searchType, options.presearch, {});
    progress = views.OpenProgress(searchType == kSearchStructureSimilarity ? "Structure search" : "MS library search",
                                  ProgressLine1(options, searchType),
                                  searchType == kSearchLibrarySpectrum ? ProgressLine2(context.libraries) : "",
                                  constraints.empty() ? "" : "CONSTRAINTS BEING USED:\n" + constraints);
  }

  const LibrarySearchSetup setup = SpectrumSearchSetup(context);
  TandemQueries tandem(setup, context.libraries,
                       run.automation ? TandemQueries::Ask()
                                      : [&views](const std::string& text) { return views.AskTandemSearch(text); });
  HitListBatch hitLists(document, run.hitListFlushInterval);
  const int n = static_cast<int>(locators.size());
  int results = 0;
  int searched = 0;
  bool cancelled = false;  // Cancel in the progress window
  bool calledOff = false;  // Cancel in the question about tandem spectra
  int compared = 0;        // spectra that had what the search compares
  std::string lacking;     // the first that had not
  for (int i = 0; i < n; ++i) {
    const int lo = i * 100 / n;
    const int hi = (i * 100 + 100) / n;
    // With its structure, as a hit is shown: the query's panes draw it and estimate its
    // retention index from it.
    SpectrumRef query;
    if (!ReadSpectrum(context, locators[static_cast<size_t>(i)], query, {true, true})) continue;
    if (progress != 0) views.SetProgressLine3(progress, DisplayName(*query));

    std::unique_ptr<SearchResult> result;
    const bool comparable = searchType == kSearchStructureSimilarity
                                ? !query->Structure.empty()
                                : !query->Peaks.empty() || options.presearch == kPresearchByInchiKey;
    if (comparable) {
      ++compared;
    } else if (lacking.empty()) {
      lacking = DisplayName(*query);
    }
    if (searchType == kSearchLibrarySpectrum && comparable) {
      const LibrarySearchSetup* chosen = tandem.SetupFor(query);
      if (chosen == nullptr) {
        calledOff = true;
        break;
      }
      // Null when the search failed: its error went to the message sink, and it is no result.
      result = RunSpectrumSearch(*chosen, &query, progress, lo, hi);
    } else if (searchType == kSearchStructureSimilarity && comparable) {
      result = RunStructureSimilaritySearch(progress, context, &query, standardWeights, lo, hi);
    }
    if (progress != 0 && views.ProgressCancelled(progress)) {
      cancelled = true;
      break;
    }
    ++searched;
    if (!result) continue;
    ++results;

    document.hitList.SetFromSearchResult(*result, document.services);
    hitLists.Add(hitLists.NewFileName(), result->title);
    // An automation run paints nothing until it ends: its history box is filled once, then.
    if (!run.automation) views.FillHistoryBox(hitLists.Shown());
    if (document.exactMatch) document.hitList.ShowBestMatchingOnly();
    if (document.replicates) document.hitList.OpenAllReplicates();
    document.UpdateTitle();
    if (document.hitList.rows > 0) views.SelectHitRow(0);
    if (!document.unknown.SharesWith(document.hitList.query)) document.unknown = document.hitList.query;
    views.RefreshUnknownPanes();
    if (document.hitList.rows == 0) views.ClearHitDisplay();

    if (run.sink) run.sink->QuerySearched(document.hitList, document.services);
    if (options.autoReport) views.PrintAutoReport(document.hitList);
    views.SendHitsToCompare(document.hitList);
    DestroySearchResult(*result);
  }

  if (run.automation && results > 0) views.FillHistoryBox(hitLists.Shown());
  held.reset();
  hitLists.Flush();
  views.ShowStatusText("");
  if (run.sink) run.sink->RunFinished(results);
  if (!run.automation) {
    views.CloseProgress(progress);
    views.RedrawAllViews();
  }
  if (results > 0) {
    document.neutralLoss = searchType == kSearchLibrarySpectrum && options.searchType == kAlgorithmNeutralLoss;
  }
  // Every pane shows the last unknown searched before a message can stand over them.
  views.LeaveSpecListTab();
  views.UpdateCompareDisplays();
  views.HighlightUnknownEntry();
  if (!run.automation) {
    if (cancelled) {
      views.ReportCancelled(searched, n);
    } else if (results == 0 && !calledOff && compared == 0 && !lacking.empty()) {
      views.ReportNothingSearched(lacking, searchType == kSearchStructureSimilarity);
    } else if (results == 0 && !calledOff) {
      views.ReportNoHits();
    }
  }
  return results;
}

int SearchImportedSpectra(LibrarySearchDocument& document, int n, bool structures, const LibrarySearchRun& run) {
  if (!document.context.settings.searchOptions.automaticSearch || n <= 0) return -1;
  std::vector<SpectrumLocator> locators;
  for (int i = 0; i < n && i < document.specList.size(); ++i) locators.push_back(document.specList.GetLocator(i));
  return RunLibrarySearch(true, document, locators,
                          structures ? kSearchStructureSimilarity : kSearchLibrarySpectrum, run);
}

}  // namespace tolvan
