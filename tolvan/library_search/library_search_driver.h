#pragma once
// The library search of the "Lib. Search" window: one query after the other, each result
// made into the hit list, stored as a hit-list file and history entry, and handed to the
// run's sink (the hit log and, in an automation run, the result files of the caller). The
// hit-list files and the history are written together when the run ends (and at least every
// 10 s of a long run), so that a batch of queries costs little more than its searches.
//
// A query whose search fails produces no result: it writes no block, does not count and its
// error goes to the message sink, which in automation runs is a log, never a modal box.
// Cancel in the progress window ends the run after the query under way and says so; a
// tandem spectrum met while the search is set to an EI search is handled as TandemQueries
// says (tandem_queries.h).

#include <chrono>
#include <cstdint>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

class LibrarySearchDocument;
class MessageSink;

class CHitsCB;
class HitListServices;

// Where a run's answers go besides the window: the result files of a calling program, the
// hit log. The driver itself writes no file.
class SearchRunSink {
 public:
  virtual ~SearchRunSink() = default;
  // Before the first query.
  virtual void RunStarted() {}
  // After each query that produced a result, with its hit list.
  virtual void QuerySearched(const CHitsCB& hits, HitListServices& services) = 0;
  // After the last query (also after a cancel): `results` queries produced a result.
  virtual void RunFinished(int results) { (void)results; }
};

struct LibrarySearchRun {
  bool automation = false;  // the request came through the automation files: no progress window
  SearchRunSink* sink = nullptr;  // null: the answers are shown only
  // Automation runs: where messages go while the run lasts (a log; null keeps the current sink).
  MessageSink* automationMessages = nullptr;
  // How long a run's hit-list files and history entries may wait to be written together.
  std::chrono::milliseconds hitListFlushInterval = std::chrono::seconds(10);
};

// Searches the spectra of `locators` with type 8 (library spectrum search) or 9 (structure
// similarity of the spectra that have a structure; `standardWeights` takes the group weights
// of the weights file, else the customised ones). Returns the number of queries that
// produced a result.
int RunLibrarySearch(bool standardWeights, LibrarySearchDocument& document, const std::vector<SpectrumLocator>& locators,
                     int searchType, const LibrarySearchRun& run);

// After an import: with the "Automatic" option on and n above 0, searches the first n Spec
// List entries (type 9 for structures, else 8). Returns what RunLibrarySearch returns, or -1
// when no search ran.
int SearchImportedSpectra(LibrarySearchDocument& document, int n, bool structures, const LibrarySearchRun& run);

}  // namespace tolvan
