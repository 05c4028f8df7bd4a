#pragma once
// The hit list of a search window. A hit is one spectrum the search returned, with its
// scores; it owns a run of locators: its own spectrum first, then its replicates and the
// spectra of equivalent compounds, grouped into compounds. Shown in a list, a visible hit
// gives one row with its replicates closed (or when it has one locator) and one row per
// locator with them open; a hidden hit ("Best matching only") gives none.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/library_record.h"
#include "tolvan/search_windows/hit_list_printing.h"

namespace tolvan {

class HitListServices;
class LibraryList;
struct SearchResult;
struct SubstructureValue;

inline constexpr int kHitScoreSlots = kExtraColumnCount;  // extra scores a hit holds (9)
using HitScoreArray = std::array<float, kHitScoreSlots>;

struct HitCompound {
  std::string name;     // the name with its "$:99" text, in the library's name codes
  std::string formula;
  StructureLocator structure{};
  int32_t compoundKey = 0;  // CAS number when above 0, else minus the registry number
  int32_t first = 0;        // its first locator in the hit
  int32_t count = 0;        // its locators: own spectrum and replicates
};

struct HitRecord {
  std::vector<SpectrumLocator> locators;
  std::vector<HitCompound> compounds;  // the first covers position 0
  int32_t match = 0;          // dot product in a structure similarity list
  int32_t probability = 0;    // hundredths of a percent; -1 none
  int32_t reverseMatch = 0;   // distance in a structure similarity list
  int32_t groupNumber = 0;
  HitScoreArray extraScores{};
  int32_t otherDbCount = 0;
  int32_t synonymCount = 0;
  bool hidden = false;
  bool replicatesOpen = false;
  int32_t stamp = 0;          // the record stamp of the spectrum found, which it must still carry
  std::string note;

  int32_t LocatorCount() const { return static_cast<int32_t>(locators.size()); }
  // Rows while visible.
  int32_t RowCount() const { return replicatesOpen || locators.size() < 2 ? LocatorCount() : 1; }
};

using HitVector = std::vector<std::unique_ptr<HitRecord>>;

enum HitRowKind : int32_t {
  kRowSingle = 0,          // the only row of a hit with one locator
  kRowOpenFirst = 1,       // first row of a hit with open replicates
  kRowClosed = 2,          // the row of a hit with closed replicates
  kRowReplicate = 3,       // a further row of a hit with open replicates
};

// ---- rows of a hit vector

// The hit showing `row` and the locator position in it; false for rows outside the list.
bool LocateRow(const HitVector& hits, int32_t row, int32_t& hitIndex, int32_t& position);
int32_t GetRowKind(int32_t row, const HitVector& hits);
SpectrumLocator GetRowLocator(int32_t row, const HitVector& hits);
const HitCompound* GetRowCompound(int32_t row, const HitVector& hits);
bool IsEquivalentCompoundRow(int32_t row, const HitVector& hits);
// The note of the row's hit on its first row; empty on replicate rows.
std::string GetRowHitText(int32_t row, const HitVector& hits);
// The row's hit among the visible hits (0-based); -1 when hidden or out of range.
int32_t VisibleHitNumberOfRow(int32_t row, const HitVector& hits);
int32_t FirstRowOfVisibleHit(const HitVector& hits, int32_t n);
int32_t CountVisibleRows(const HitVector& hits);
int32_t CountVisibleHits(const HitVector& hits);
// The first hit whose own locator names that spectrum: its visible index, -1 when none or hidden.
int32_t FindVisibleHitIndex(const HitVector& hits, const SpectrumLocator& locator);

// Two locators name the same spectrum when id and library index agree.
inline bool SameSpectrum(const SpectrumLocator& a, const SpectrumLocator& b) {
  return a.id == b.id && a.library == b.library;
}

// ---- building

// One hit with its replicates and equivalent compounds, appended when its spectrum can be
// read (and, for a nonzero stamp, still carries it); the hit keeps the spectrum's stamp.
// `extraScores` null: all 0.
void AddHitRecord(HitVector& hits, const SpectrumLocator& locator, int32_t match, int32_t reverseMatch,
                  int32_t probability, int32_t groupNumber, const HitScoreArray* extraScores, bool readRi,
                  const int32_t* queryMw, int32_t stamp, const std::string& note, HitListServices& services);
// Replaces the hits by one per locator; returns the rows built. A score vector whose length
// differs from the locators builds nothing and returns 0.
int32_t BuildHitRecords(HitVector& hits, const std::vector<SpectrumLocator>& locators,
                        const std::vector<HitScores>* scores, bool readRi, const int32_t* queryMw,
                        const std::vector<std::string>& notes, HitListServices& services);

// ---- best matching only and removal

// Hides every hit whose key (group number, or own compound key) above 0 was seen on an
// earlier hit; `on` false shows all. Returns the visible rows.
int32_t HideDuplicateHits(HitVector& hits, bool on, bool byGroupNumber);
// Removes the hits whose own spectrum lies in library `index` and renumbers every locator
// and structure locator above it; locators of other kinds in that library (replicates,
// equivalent compounds) are dropped from their hits. Returns the visible rows.
int32_t RemoveHitsOfLibrary(int32_t index, HitVector& hits, int32_t& removed);
// Removes the first hit whose own spectrum is `locator`; true when it was visible, with
// its first row and row count.
bool RemoveHitOfSpectrum(HitVector& hits, const SpectrumLocator& locator, int32_t& firstRow, int32_t& rowCount);

// ---- the container

class CHitsCB {
 public:
  explicit CHitsCB(int32_t searchType);
  virtual ~CHitsCB();
  CHitsCB(const CHitsCB&) = delete;
  CHitsCB& operator=(const CHitsCB&) = delete;

  void Clear();
  // Makes the list from a finished search (the program's library list is copied).
  void SetFromSearchResult(const SearchResult& result, HitListServices& services);

  int32_t GetRowKind(int32_t row) const { return tolvan::GetRowKind(row, hits); }
  // The structure of the row's compound (by its structure locator, else by its compound
  // key) and its formula; returns the number of structures read (0, 1 or 2).
  int32_t ReadRowStructure(int32_t row, HitListServices& services, MoleculeRef& first, MoleculeRef& second,
                           std::string& formula) const;
  SpectrumLocator GetHitLocator(int32_t row) const;
  int32_t FindRowOfLocator(const SpectrumLocator& locator) const;

  int32_t OpenReplicates(int32_t row);
  int32_t CloseReplicates(int32_t row);
  // Opens the replicates of a hit shown closed on `row`, or closes them on the first row of
  // a hit shown open; false, and nothing changed, on any other row.
  bool ToggleReplicates(int32_t row);
  void OpenAllReplicates();

  bool ShowBestMatchingOnly();
  bool ShowAllMatches();

  // Library-search sub-type ("Type" of the options); meaningful for type 8 lists.
  int32_t SubType() const { return libraryOptions.searchType; }
  // Position of the score column of that kind among the first nine, -1 when absent.
  int32_t ScoreColumnPosition(int32_t kind) const;

  // --- cell texts, sorting and columns (hit_list_columns.cpp)
  std::string GetCellText(int32_t row, int32_t column, bool plain, bool libraryTag, const LibraryList& libraries) const;
  bool SortByColumn(int32_t column, bool& descending, int32_t& currentRow, const LibraryList& libraries);
  std::vector<int32_t> GetVisibleColumns(const std::vector<int32_t>& selectedColumns) const;
  int32_t GetVisibleColumn(int32_t position, const std::vector<int32_t>& selectedColumns) const;

  // --- text forms (hit_list_text.cpp)
  // Appends the result block of a type 8 or 9 list to `out` as file bytes (Windows-1252,
  // CR LF); false for other types.
  bool WriteResult(std::string& out, bool convertedNames, HitListServices& services) const;
  std::string FormatHitSummary(int32_t n, HitListServices& services) const;
  std::string GetScoreLabel(int32_t row, const std::vector<int32_t>& selectedColumns) const;

  // --- queries and descriptions (hit_list_queries.cpp)
  // The score the histogram counts: the reverse match of a reverse library search and the
  // distance of a structure search sorted by it, else the match; 0 past the visible hits.
  int32_t GetHitScore(int32_t n) const;
  int32_t GetRowScore(int32_t row) const;
  // The first row of the first visible hit scoring at most `score`; -1 when none does.
  int32_t FindRowAtScore(int32_t score) const;
  // "InLib = %d, " for an identity search (sub-type 0 or 1) without "Reverse", else (and
  // for a list out of date) empty.
  std::string GetInLibText() const;
  // The window title's part: the search, ", Constrained", " - ", then the visible spectra.
  // With `services` a neutral-loss search names the MW it searched at (GetSearchMW), else
  // the query's nominal MW.
  std::string DescribeHitList(HitListServices* services = nullptr) const;
  // For each library the list's library list searched (search order), its name and "; ",
  // then " %d total structures" (structure search) or " %d total spectra"; empty when none.
  // A list out of date names only the libraries still there, and says it is out of date
  // in place of the total.
  std::string DescribeSearchedLibraries() const;

  // --- analyses of the query and its hits (hit_list_analysis.cpp)
  // The engine's MW from the query and every hit (hidden ones too) with their match and
  // reverse factors: the best candidate; `mws` and `scores` as EstimateMwFromHits gives them.
  int32_t AnalyzeHitList(std::vector<int32_t>* mws, std::vector<int32_t>* scores, HitListServices& services) const;
  // The substructure values of every hit as (value, index) pairs, ascending by value; empty
  // when the engine gives none.
  void GetSubstructureProbabilities(std::vector<SubstructureValue>& pairs, HitListServices& services) const;
  // The MW a neutral-loss library search (sub-types 3 to 5) searched at: the query's when
  // "As MW" is set (precursor, MW, the engine's estimate, its last peak), else the typed
  // one; 0 for any other list.
  int32_t GetSearchMW(HitListServices& services) const;

  // --- printing (hit_list_printing.cpp)
  // "Print Report": `choose` picks visible hits (and the search spectrum); false when it is
  // cancelled. *result tells how the print went (no printer, failed ...).
  bool PrintReport(const HitReportSettings& settings, const ReportHitChooser& choose, HitListServices& services,
                   PrinterProvider& printers, PrintResult* result = nullptr) const;
  // The automatic search report on the default printer; nothing without one.
  PrintResult PrintAutoReport(HitListServices& services, PrinterProvider& printers) const;

  int32_t rows = 0;
  int32_t visibleHits = 0;
  int32_t searchType = 0;
  bool constrained = false;
  SearchConstraints constraints;
  SearchOptions libraryOptions;
  AnyPeaksOptions anyPeaksOptions;
  ExactMassOptions exactMassOptions;
  RiSearchOptions riOptions;
  SpectrumRef query;
  int32_t inLibraryFactor = 0;
  // The spectra (structures for type 9) of the libraries searched; for the sequential
  // listing (type 7) the spectra that met its constraints.
  int32_t total = 0;
  std::vector<LibraryRecord> libraries;  // the program's list when the hits were made
  HitVector hits;
  std::vector<ScoreColumn> scoreColumns;
  int32_t sortColumn = 0;
  bool sortDescending = true;
  // Libraries the search covered that have been deleted since (names as the list holds
  // them). The list is out of date then: its probabilities, in-library factor and total were
  // made beside spectra that are gone, so they are not shown.
  std::vector<std::string> librariesGone;

  // Notes the libraries the search covered that `current` no longer lists; a library search
  // list then drops its probabilities. True when a library was noted now.
  bool MarkLibrariesGone(const LibraryList& current);
  bool OutOfDate() const { return !librariesGone.empty(); }

 private:
  void RecountRows();
};

// After hits were removed, the row a window shows: the row of the spectrum it showed when
// that is still listed, else the first row; -1 for an empty list.
int32_t RowToShowAfterRemoval(const CHitsCB& hits, const SpectrumRef& shown);

// Library names a search type used, in its search order, from a stored library list.
std::vector<std::string> SelectedLibraryNames(const std::vector<LibraryRecord>& records, int searchType);

// The visible hits' own locators and their own compounds' names, in order.
void ListVisibleHits(const HitVector& hits, std::vector<SpectrumLocator>& locators, std::vector<std::string>& names);
// Every hit's (hidden ones too) match, reverse match, own compound key and own locator;
// returns the count.
int32_t ExtractHitKeys(const HitVector& hits, std::vector<int32_t>& matches, std::vector<int32_t>& reverse,
                       std::vector<int32_t>& keys, std::vector<SpectrumLocator>& locators);
// The distinct display names of the libraries of every locator of every hit (compared
// without regard to case, in order of first appearance) into `names`; returns the sum of
// their spectrum counts, a library whose count cannot be read adding nothing.
int32_t CollectHitLibraries(const HitVector& hits, std::vector<std::string>& names, HitListServices& services);

// The match of visible hit `n`, or its reverse match with `alternate`; 0 when there is none.
int32_t GetVisibleHitScore(const HitVector& hits, int32_t n, bool alternate);

// The name of a spectrum followed by the text of its "$:99" field.
std::string GetNameWithField99(const Spectrum& spectrum);

}  // namespace tolvan
