/*
 * Turns the spectra a search returned into hits, and maps the flat row numbers of a list window
 * onto them. Nearly every row query goes through LocateRow, which walks the hits in order and
 * skips the hidden ones, so a row number holds only until a hit is opened, closed, hidden or
 * removed. AddHitRecord builds one hit out of compounds that each own a run of its locators, and
 * BuildHitRecords does so for a whole result. CHitsCB holds the hits with cached counts in rows
 * and visibleHits; its own methods keep these in step, while the free functions change only the
 * vector they are given.
 */
#include "tolvan/search_windows/hits_cb.h"

#include <algorithm>
#include <bit>

#include "tolvan/engine_client/search_result.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/search_windows/hit_list_services.h"

namespace tolvan {

namespace {

// Keeps the low nine bits of the flags, so the count of set bits made from it lies between 0 and
// 9.
constexpr uint32_t kOtherDbBits = 0x1FF;  // the nine other databases

// The sign keeps the two number ranges apart: CAS number 50000 gives 50000, registry number 50000
// without a CAS number gives -50000. A spectrum with neither gives 0.
int32_t CompoundKeyOf(const Spectrum& s) { return s.CasNumber > 0 ? s.CasNumber : -s.RegistryNumber; }

// The new compound's run starts at the present end of the locators, so `first` must be taken
// before anything is pushed. With 3 locators in the hit and 2 related spectra, the run is first 3,
// count 3, covering positions 3 to 5.
void AddCompound(HitRecord& hit, const Spectrum& s, const std::vector<SpectrumLocator>& related) {
  HitCompound c;
  c.first = hit.LocatorCount();
  c.count = 1 + static_cast<int32_t>(related.size());
  hit.locators.push_back(s.Locator);
  hit.locators.insert(hit.locators.end(), related.begin(), related.end());
  c.name = GetNameWithField99(s);
  c.formula = s.Formula;
  c.structure = s.StructureLocator;
  c.compoundKey = CompoundKeyOf(s);
  hit.compounds.push_back(std::move(c));
}

// Returns a pointer into the list, valid only while that hit stays in it; null for a row outside
// the visible rows, in which case `position` is left unset.
const HitRecord* HitOfRow(const HitVector& hits, int32_t row, int32_t& position) {
  int32_t index = 0;
  if (!LocateRow(hits, row, index, position)) return nullptr;
  return hits[static_cast<size_t>(index)].get();
}

// Runs are half-open: a compound with first 2 and count 3 answers for positions 2, 3 and 4. Null
// when no run covers the position.
const HitCompound* CompoundAt(const HitRecord& hit, int32_t position) {
  for (const HitCompound& c : hit.compounds) {
    if (c.first <= position && position < c.first + c.count) return &c;
  }
  return nullptr;
}

// Drops the locators at the flagged positions and shrinks the compounds around them; a
// compound left without locators goes too.
void DropLocators(HitRecord& hit, const std::vector<bool>& drop) {
  // Walks the compounds rather than the locators, so each run is rebuilt while its survivors are
  // copied. With runs 0-2 and 3-4 and positions 1 and 3 flagged, the new runs are 0-1 and 2-2.
  // `drop` needs one flag per locator, by old position.
  std::vector<SpectrumLocator> kept;
  std::vector<HitCompound> compounds;
  for (HitCompound c : hit.compounds) {
    const int32_t first = static_cast<int32_t>(kept.size());
    for (int32_t p = c.first; p < c.first + c.count && p < hit.LocatorCount(); ++p) {
      if (!drop[static_cast<size_t>(p)]) kept.push_back(hit.locators[static_cast<size_t>(p)]);
    }
    // `first` is overwritten only now because the loop above still reads the old run through it.
    c.first = first;
    c.count = static_cast<int32_t>(kept.size()) - first;
    if (c.count > 0) compounds.push_back(std::move(c));
  }
  hit.locators = std::move(kept);
  hit.compounds = std::move(compounds);
}

}  // namespace

// Only the first field with that number is added, directly after the name without a separator;
// later ones are ignored.
std::string GetNameWithField99(const Spectrum& spectrum) {
  std::string name = spectrum.Name;
  for (const std::string& field : spectrum.ExtraFields) {
    if (ExtraFieldNumber(field) == kExtraFieldNameSuffix) {
      name += ExtraFieldValue(field);
      break;
    }
  }
  return name;
}

// A record's position for the search type is its rank in the search order, and 0 or less leaves
// the library out. Positions 2, 0, 1 for A, B, C give C, A. Equal positions keep the order of the
// records.
std::vector<std::string> SelectedLibraryNames(const std::vector<LibraryRecord>& records, int searchType) {
  std::vector<std::pair<int32_t, std::string>> ranked;
  if (!IsValidSearchType(searchType)) return {};
  for (const LibraryRecord& r : records) {
    if (r.Position(searchType) > 0) ranked.emplace_back(r.Position(searchType), r.name);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& [rank, name] : ranked) names.push_back(std::move(name));
  return names;
}

// ---- rows

bool LocateRow(const HitVector& hits, int32_t row, int32_t& hitIndex, int32_t& position) {
  // `before` counts the visible rows ahead of the current hit. With hits of 1, 3 and 1 rows, row 3
  // falls in the second hit (3 < 1 + 3) at position 3 - 1 = 2. The outputs are written only on
  // success.
  if (row < 0) return false;
  int32_t before = 0;
  for (size_t i = 0; i < hits.size(); ++i) {
    const HitRecord& h = *hits[i];
    if (h.hidden) continue;
    const int32_t n = h.RowCount();
    if (row < before + n) {
      hitIndex = static_cast<int32_t>(i);
      position = row - before;
      return true;
    }
    before += n;
  }
  return false;
}

// A row outside the list also reports kRowSingle, so callers cannot use the kind to tell whether a
// row exists.
int32_t GetRowKind(int32_t row, const HitVector& hits) {
  int32_t position = 0;
  const HitRecord* h = HitOfRow(hits, row, position);
  if (h == nullptr) return kRowSingle;
  if (h->locators.size() < 2) return kRowSingle;
  if (!h->replicatesOpen) return kRowClosed;
  return position == 0 ? kRowOpenFirst : kRowReplicate;
}

SpectrumLocator GetRowLocator(int32_t row, const HitVector& hits) {
  int32_t position = 0;
  const HitRecord* h = HitOfRow(hits, row, position);
  if (h == nullptr || position >= h->LocatorCount()) return SpectrumLocator{};
  return h->locators[static_cast<size_t>(position)];
}

const HitCompound* GetRowCompound(int32_t row, const HitVector& hits) {
  int32_t position = 0;
  const HitRecord* h = HitOfRow(hits, row, position);
  return h == nullptr ? nullptr : CompoundAt(*h, position);
}

bool IsEquivalentCompoundRow(int32_t row, const HitVector& hits) {
  int32_t position = 0;
  const HitRecord* h = HitOfRow(hits, row, position);
  if (h == nullptr) return false;
  const HitCompound* c = CompoundAt(*h, position);
  // Compares addresses within the same hit: the row belongs to an equivalent when its compound is
  // another element than the one covering position 0.
  return c != nullptr && c != CompoundAt(*h, 0);
}

std::string GetRowHitText(int32_t row, const HitVector& hits) {
  int32_t position = 0;
  const HitRecord* h = HitOfRow(hits, row, position);
  if (h == nullptr || position != 0) return {};
  return h->note;
}

// Counts the visible hits ahead of the row's own; a replicate row gives the same number as the
// first row of its hit.
int32_t VisibleHitNumberOfRow(int32_t row, const HitVector& hits) {
  int32_t index = 0;
  int32_t position = 0;
  if (!LocateRow(hits, row, index, position)) return -1;
  int32_t n = 0;
  for (int32_t i = 0; i < index; ++i) n += hits[static_cast<size_t>(i)]->hidden ? 0 : 1;
  return n;
}

// Sums the rows of the visible hits before number `n`. When there is no such hit the loop runs
// out, and the result is the total of visible rows, one past the last row.
int32_t FirstRowOfVisibleHit(const HitVector& hits, int32_t n) {
  int32_t row = 0;
  int32_t seen = 0;
  for (const auto& h : hits) {
    if (h->hidden) continue;
    if (seen++ == n) break;
    row += h->RowCount();
  }
  return row;
}

int32_t CountVisibleRows(const HitVector& hits) {
  int32_t rows = 0;
  for (const auto& h : hits) rows += h->hidden ? 0 : h->RowCount();
  return rows;
}

int32_t CountVisibleHits(const HitVector& hits) {
  return static_cast<int32_t>(std::count_if(hits.begin(), hits.end(), [](const auto& h) { return !h->hidden; }));
}

int32_t FindVisibleHitIndex(const HitVector& hits, const SpectrumLocator& locator) {
  int32_t visible = 0;
  for (const auto& h : hits) {
    // The first hit with this spectrum settles the answer: if it is hidden the result is -1, even
    // when a later visible hit names the same spectrum.
    if (!h->locators.empty() && SameSpectrum(h->locators[0], locator)) return h->hidden ? -1 : visible;
    if (!h->hidden) ++visible;
  }
  return -1;
}

// ---- building

void AddHitRecord(HitVector& hits, const SpectrumLocator& locator, int32_t match, int32_t reverseMatch,
                  int32_t probability, int32_t groupNumber, const HitScoreArray* extraScores, bool readRi,
                  const int32_t* queryMw, int32_t stamp, const std::string& note, HitListServices& services) {
  // The hit is built outside the list and moved in at the end, so a return on the way leaves
  // `hits` unchanged.
  auto hit = std::make_unique<HitRecord>();
  hit->match = match;
  hit->reverseMatch = reverseMatch;
  hit->probability = probability;
  hit->groupNumber = groupNumber;
  if (extraScores != nullptr) hit->extraScores = *extraScores;
  hit->note = note;

  SpectrumRef spectrum;
  int32_t retentionIndex = 0;
  if (!services.ReadHitSpectrum(locator, spectrum, &hit->synonymCount, readRi ? &retentionIndex : nullptr)) return;
  const Spectrum& s = spectrum.get();
  // A stamp of 0 accepts whatever spectrum the locator now leads to; any other value must match.
  if (stamp != 0 && stamp != s.RecordStamp) return;
  // The hit keeps the stamp of the spectrum it was found as, so that a hit list read back
  // later can tell when the library gave that place to another spectrum.
  hit->stamp = s.RecordStamp;
  if (readRi) {
    // These slots overwrite what `extraScores` supplied. Slot 0 is the retention index and slot 1
    // the query's mass minus the hit's, so 300 against 286 gives 14; the order must match the
    // columns SetFromSearchResult sets up. The subtraction is done in 64 bits so it cannot
    // overflow.
    hit->extraScores[0] = static_cast<float>(retentionIndex);
    if (queryMw != nullptr) hit->extraScores[1] = static_cast<float>(int64_t{*queryMw} - s.NominalMW);
  }
  hit->otherDbCount = std::popcount(s.OtherDbFlags & kOtherDbBits);

  // Replicates and equivalents may name the same spectra (the engine relates the spectra of one
  // InChIKey skeleton): each spectrum is listed once, under the compound it belongs to.
  std::vector<SpectrumLocator> equivalents;
  // A failed call may have left something in the vector, so it is emptied and the hit gets only
  // its own compound.
  if (!services.GetInChIEquivalents(CompoundKeyOf(s), equivalents)) equivalents.clear();
  auto inHit = [&](const SpectrumLocator& l) {
    return std::any_of(hit->locators.begin(), hit->locators.end(),
                       [&](const SpectrumLocator& o) { return SameSpectrum(o, l); });
  };
  // Filters a list of replicates: it drops those already in the hit and those that are
  // equivalents, since an equivalent gets a compound of its own in the loop below and would
  // otherwise be listed twice.
  auto unlisted = [&](std::vector<SpectrumLocator> related) {
    std::erase_if(related, [&](const SpectrumLocator& l) {
      return inHit(l) || std::any_of(equivalents.begin(), equivalents.end(),
                                     [&](const SpectrumLocator& o) { return SameSpectrum(o, l); });
    });
    return related;
  };
  AddCompound(*hit, s, unlisted(services.GetRelatedSpectra(s.Locator)));
  for (const SpectrumLocator& e : equivalents) {
    // Tested again on each pass because every compound added lengthens the hit; this also skips
    // the hit's own spectrum if it is among its equivalents.
    if (inHit(e)) continue;
    SpectrumRef other;
    // An equivalent that cannot be read is left out, and the hit is kept without it.
    if (!services.ReadHitSpectrum(e, other, nullptr, nullptr)) continue;
    AddCompound(*hit, other.get(), unlisted(services.GetRelatedSpectra(other->Locator)));
  }
  if (!hit->locators.empty()) hits.push_back(std::move(hit));
}

int32_t BuildHitRecords(HitVector& hits, const std::vector<SpectrumLocator>& locators,
                        const std::vector<HitScores>* scores, bool readRi, const int32_t* queryMw,
                        const std::vector<std::string>& notes, HitListServices& services) {
  // Cleared before the length check, so a mismatched score vector leaves an empty list and not the
  // old one.
  hits.clear();
  if (scores != nullptr && scores->size() != locators.size()) return 0;
  static const std::string kNoNote;
  // One read transaction for the whole list: a read of its own costs as much as the read.
  struct HeldReads {
    HitListServices& services;
    explicit HeldReads(HitListServices& s) : services(s) { services.HoldHitReads(true); }
    // Releasing in the destructor ends the hold on every way out of the function, an exception
    // included.
    ~HeldReads() { services.HoldHitReads(false); }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;
  } held(services);
  for (size_t i = 0; i < locators.size(); ++i) {
    // `notes` may be shorter than the locators; hits beyond its end get an empty note.
    const std::string& note = i < notes.size() ? notes[i] : kNoNote;
    if (scores != nullptr) {
      const HitScores& sc = (*scores)[i];
      const HitScoreArray extra = sc.extra;
      // The tandem value becomes the hit's group number, which HideDuplicateHits compares when
      // asked to go by group.
      AddHitRecord(hits, locators[i], sc.match, sc.reverse, sc.probability, sc.tandemValue, &extra, readRi, queryMw,
                   0, note, services);
    } else {
      AddHitRecord(hits, locators[i], 0, 0, 0, 0, nullptr, readRi, queryMw, 0, note, services);
    }
  }
  // Locators that could not be read made no hit, so this can be less than the number of locators.
  return CountVisibleRows(hits);
}

// ---- best matching only and removal

int32_t HideDuplicateHits(HitVector& hits, bool on, bool byGroupNumber) {
  if (!on) {
    for (auto& h : hits) h->hidden = false;
    return CountVisibleRows(hits);
  }
  // The key used for comparison; a hit without compounds gets 0 and so is never taken as a
  // duplicate.
  auto keyOf = [byGroupNumber](const HitRecord& h) {
    if (byGroupNumber) return h.groupNumber;
    return h.compounds.empty() ? 0 : h.compounds.front().compoundKey;
  };
  // The earliest hit of each key stays, so the present order of the list decides which one is
  // shown. Keys 58, 0, 58, 0 hide only the third hit: keys of 0 or less, which include compounds
  // known only by registry number, are not compared.
  for (size_t i = 0; i < hits.size(); ++i) {
    const int32_t key = keyOf(*hits[i]);
    if (key <= 0) continue;
    for (size_t j = 0; j < i; ++j) {
      if (keyOf(*hits[j]) == key) {
        hits[i]->hidden = true;
        break;
      }
    }
  }
  return CountVisibleRows(hits);
}

// Library indexes above the removed one move down by one. With index 2, a locator in library 3
// becomes 2, one in library 1 stays, and one in library 2 is flagged and dropped, or takes the
// whole hit with it when it is the hit's own.
int32_t RemoveHitsOfLibrary(int32_t index, HitVector& hits, int32_t& removed) {
  removed = 0;
  HitVector kept;
  for (auto& h : hits) {
    if (!h->locators.empty() && h->locators[0].library == index) {
      ++removed;
      continue;
    }
    std::vector<bool> drop(h->locators.size(), false);
    bool anyDropped = false;
    for (size_t p = 0; p < h->locators.size(); ++p) {
      SpectrumLocator& l = h->locators[p];
      if (l.library == index) {
        drop[p] = anyDropped = true;
      } else if (l.library > index) {
        --l.library;
      }
    }
    // Renumbering changed the locators in place but not their positions, so the flags still fit.
    if (anyDropped) DropLocators(*h, drop);
    for (HitCompound& c : h->compounds) {
      if (c.structure.index > index) --c.structure.index;
    }
    kept.push_back(std::move(h));
  }
  hits = std::move(kept);
  return CountVisibleRows(hits);
}

bool RemoveHitOfSpectrum(HitVector& hits, const SpectrumLocator& locator, int32_t& firstRow, int32_t& rowCount) {
  firstRow = -1;
  rowCount = 0;
  for (auto it = hits.begin(); it != hits.end(); ++it) {
    if ((*it)->locators.empty() || !SameSpectrum((*it)->locators[0], locator)) continue;
    const bool visible = !(*it)->hidden;
    if (visible) {
      // The row must be worked out before the erase, while the hit still counts.
      // FindVisibleHitIndex also stops at the first hit with this spectrum, so it finds the one
      // `it` points to.
      firstRow = FirstRowOfVisibleHit(hits, FindVisibleHitIndex(hits, locator));
      rowCount = (*it)->RowCount();
    }
    // Erasing invalidates `it`, so the function must return here. A hidden hit is erased as well,
    // but reports false with firstRow -1, as no shown row went away.
    hits.erase(it);
    return visible;
  }
  return false;
}

// Relies on hits.rows, both for the search and for the empty test, so the counts must be brought
// up to date after the removal and before this call.
int32_t RowToShowAfterRemoval(const CHitsCB& hits, const SpectrumRef& shown) {
  const int32_t row = shown.IsSharedEmpty() ? -1 : hits.FindRowOfLocator(shown->Locator);
  if (row >= 0) return row;
  return hits.rows > 0 ? 0 : -1;
}

// ---- the container

CHitsCB::CHitsCB(int32_t type) : searchType(type) {
  InitSearchConstraints(constraints);
  InitSearchOptions(libraryOptions);
  InitExactMassOptions(exactMassOptions);
  libraries.reserve(kLibraryListCapacity);
}

CHitsCB::~CHitsCB() = default;

// Resets the hits, counts, libraries and sort state, and sets searchType to 0. The options,
// constraints, query and score columns keep their values.
void CHitsCB::Clear() {
  rows = visibleHits = searchType = 0;
  constrained = false;
  inLibraryFactor = total = 0;
  libraries.clear();
  librariesGone.clear();
  hits.clear();
  sortColumn = 0;
  sortDescending = true;
}

bool CHitsCB::MarkLibrariesGone(const LibraryList& current) {
  bool marked = false;
  // Goes by the list's own copy of the library records, taken when the hits were made. Names
  // already noted are passed over, so repeated calls do not add them twice.
  for (const std::string& name : SelectedLibraryNames(libraries, searchType)) {
    if (current.FindByName(name) >= 0 ||
        std::find(librariesGone.begin(), librariesGone.end(), name) != librariesGone.end()) {
      continue;
    }
    librariesGone.push_back(name);
    marked = true;
  }
  // Runs whenever the list is out of date, not only when a library was noted in this call.
  if (OutOfDate() && searchType == kSearchLibrarySpectrum) {
    for (const auto& hit : hits) hit->probability = -1;  // shown as none
  }
  return marked;
}

void CHitsCB::RecountRows() {
  rows = CountVisibleRows(hits);
  visibleHits = CountVisibleHits(hits);
}

void CHitsCB::SetFromSearchResult(const SearchResult& result, HitListServices& services) {
  // Must come first, since it sets searchType to 0 and empties the libraries filled in below.
  Clear();
  const LibraryList& programList = services.Libraries();
  libraries = programList.records();
  searchType = result.searchType;
  const bool spectrumSearch = searchType == kSearchLibrarySpectrum || searchType == kSearchStructureSimilarity;
  inLibraryFactor = spectrumSearch ? result.total : 0;

  if (searchType == kSearchAnyPeaks && result.anyPeaksOptions != nullptr) {
    // Here and below, options the result does not carry leave the member as it was.
    anyPeaksOptions = *result.anyPeaksOptions;
  }
  if (spectrumSearch) {
    if (result.searchOptions != nullptr) libraryOptions = *result.searchOptions;
    query = result.query != nullptr ? *result.query : GetEmptySpectrum();
    if (searchType == kSearchLibrarySpectrum && result.riOptions != nullptr) riOptions = *result.riOptions;
  }
  if (searchType == kSearchExactMass && result.exactMassOptions != nullptr) exactMassOptions = *result.exactMassOptions;

  constrained = result.constraintsUsed != nullptr;
  if (constrained) constraints = *result.constraintsUsed;

  if (!result.hits.empty()) {
    scoreColumns.clear();
    int32_t queryMw = 0;
    if (searchType == kSearchLibrarySpectrum) {
      if (result.scoreColumns) scoreColumns = *result.scoreColumns;
    } else {
      // The order of these columns is the slot order in a hit's extra scores: RI in slot 0, the
      // mass difference in slot 1.
      scoreColumns.push_back({kScoreColumnPackedInteger, "RI"});
      if (searchType == kSearchStructureSimilarity) {
        scoreColumns.push_back({19, "DeltaMass"});
        queryMw = query->NominalMW;
      }
    }
    // Retention indexes are read for every type but the library search, whose extra scores come
    // with the result and would be overwritten.
    BuildHitRecords(hits, result.hits, result.hitScores.get(), searchType != kSearchLibrarySpectrum,
                    searchType == kSearchStructureSimilarity ? &queryMw : nullptr, result.names, services);
    RecountRows();
  }

  if (searchType == kSearchSequential) {
    // The sequential listing counts what met its constraints (the title's "hits found"),
    // not the spectra it read.
    total = result.total;
    return;
  }
  for (const std::string& name : SelectedLibraryNames(libraries, searchType)) {
    if (searchType == kSearchStructureSimilarity) {
      // Structure counts are asked for by index in the program's list, spectrum counts by name. A
      // library that is not found or whose count cannot be read adds nothing to the total.
      const int index = programList.FindByName(name);
      if (index >= 0) total += services.GetStructureCount(index);
    } else {
      int32_t count = 0;
      if (services.GetLibrarySpectrumCount(name, count)) total += count;
    }
  }
}

SpectrumLocator CHitsCB::GetHitLocator(int32_t row) const {
  if (row < 0 || row >= rows) return SpectrumLocator{};
  return GetRowLocator(row, hits);
}

// Looks at shown rows only: a replicate inside a closed hit, or any spectrum of a hidden hit,
// gives -1. Each step walks the hits again from the start, so the cost grows quickly on long
// lists.
int32_t CHitsCB::FindRowOfLocator(const SpectrumLocator& locator) const {
  for (int32_t row = 0; row < rows; ++row) {
    if (SameSpectrum(GetRowLocator(row, hits), locator)) return row;
  }
  return -1;
}

int32_t CHitsCB::OpenReplicates(int32_t row) {
  int32_t index = 0;
  int32_t position = 0;
  if (!LocateRow(hits, row, index, position) || position != 0) return 0;
  HitRecord& h = *hits[static_cast<size_t>(index)];
  if (h.locators.size() < 2 || h.replicatesOpen) return 0;
  h.replicatesOpen = true;
  // The first row was already counted. Opening a hit with 4 locators adds 3 rows, and the 3
  // returned is the number of rows to insert below it.
  rows += h.LocatorCount() - 1;
  return h.LocatorCount() - 1;
}

int32_t CHitsCB::CloseReplicates(int32_t row) {
  int32_t index = 0;
  int32_t position = 0;
  // Only the first row closes a hit; on a replicate row nothing changes and the result is 0.
  if (!LocateRow(hits, row, index, position) || position != 0) return 0;
  HitRecord& h = *hits[static_cast<size_t>(index)];
  if (h.locators.size() < 2 || !h.replicatesOpen) return 0;
  h.replicatesOpen = false;
  rows -= h.LocatorCount() - 1;
  return h.LocatorCount() - 1;
}

bool CHitsCB::ToggleReplicates(int32_t row) {
  const int32_t kind = GetRowKind(row);
  if (kind == kRowClosed) return OpenReplicates(row) > 0;
  if (kind == kRowOpenFirst) return CloseReplicates(row) > 0;
  return false;
}

void CHitsCB::OpenAllReplicates() {
  // Hidden hits are opened too, though they add no rows until shown again, so the rows are
  // recounted instead of added up.
  for (auto& h : hits) h->replicatesOpen = true;
  rows = CountVisibleRows(hits);
}

bool CHitsCB::ShowBestMatchingOnly() {
  if (searchType != kSearchLibrarySpectrum) return false;
  const int32_t sub = SubType();
  // Sub-types from kAlgorithmMsMs to kAlgorithmMsMsHybrid compare hits by group number, all others
  // by compound key.
  rows = HideDuplicateHits(hits, true, sub >= kAlgorithmMsMs && sub <= kAlgorithmMsMsHybrid);
  visibleHits = CountVisibleHits(hits);
  return true;
}

bool CHitsCB::ShowAllMatches() {
  if (searchType != kSearchLibrarySpectrum) return false;
  const int32_t sub = SubType();
  // With `on` false every hit is shown and the last argument has no effect.
  rows = HideDuplicateHits(hits, false, sub >= kAlgorithmMsMs && sub <= kAlgorithmMsMsHybrid);
  visibleHits = CountVisibleHits(hits);
  return true;
}

int32_t CHitsCB::ScoreColumnPosition(int32_t kind) const {
  // Limited to the slots a hit has, so a result other than -1 can index its extra scores directly.
  const size_t n = std::min<size_t>(scoreColumns.size(), kHitScoreSlots);
  for (size_t k = 0; k < n; ++k) {
    if (scoreColumns[k].kind == kind) return static_cast<int32_t>(k);
  }
  return -1;
}

int32_t CHitsCB::ReadRowStructure(int32_t row, HitListServices& services, MoleculeRef& first, MoleculeRef& second,
                                  std::string& formula) const {
  // The outputs are emptied first so that a row without a compound does not leave the structure of
  // an earlier row behind. The formula is filled in even when no structure can be read and the
  // result is 0.
  first.ClearStructure();
  second.ClearStructure();
  formula.clear();
  const HitCompound* compound = GetRowCompound(row, hits);
  if (compound == nullptr) return 0;
  formula = compound->formula;
  std::string text;
  return services.ReadStructurePair(compound->compoundKey, compound->structure, first, second, text);
}

}  // namespace tolvan
