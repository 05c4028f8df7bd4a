// The library spectrum search commands: the search set-up, the comparison of two spectra,
// the searches by spectrum (with the refining pass) and by MW, and the constraints applied
// to a hit list.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/packed_mass.h"
#include "common/peak_explanation_block.h"
#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/commands/constraint_filter.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/commands/ri_correction.h"
#include "tolvan32/commands/search_request.h"
#include "tolvan32/commands/searchable_library.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/search/spectrum_compare.h"
#include "tolvan32/search/tandem_compare.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

using search::PresearchKind;
using search::SearchHit;
using search::SearchType;

int32_t CmdSetUpSpectrumSearch(EngineRequest& request) {
  if (request.searchType < 0 || request.searchType > static_cast<int32_t>(SearchType::kMsms)) return kEngineBadArgument;
  std::memset(request.extraColumnNames, 0, sizeof request.extraColumnNames);
  std::memset(request.extraColumnKinds, 0, sizeof request.extraColumnKinds);
  const std::vector<ExtraColumn> columns = ExtraColumnsFor(request.searchType, RiOptionsOf(request).use);
  for (size_t i = 0; i < columns.size() && i < static_cast<size_t>(kExtraColumnCount); ++i) {
    std::strncpy(request.extraColumnNames[i], columns[i].name, kExtraColumnNameSize - 1);
    request.extraColumnKinds[i] = columns[i].kind;
  }
  return kEngineOk;
}

namespace {

static_assert(static_cast<int8_t>(search::PeakExplanationKind::kMatched) == kPeakExplanationMatched &&
              static_cast<int8_t>(search::PeakExplanationKind::kLibraryOnly) == kPeakExplanationLibraryOnly &&
              static_cast<int8_t>(search::PeakExplanationKind::kQueryOnly) == kPeakExplanationQueryOnly &&
              static_cast<int8_t>(search::PeakExplanationKind::kMovedPeak) == kPeakExplanationMovedPeak &&
              static_cast<int8_t>(search::PeakExplanationKind::kMovedShare) == kPeakExplanationMovedShare,
              "the engine's kinds are the block's");

// Lays the entries out inside the caller's block: header, kinds, values, text references,
// then the texts, each written once. Entries go in whole groups of `groupSize` (the two
// entries of a moved peak belong together), as many as the capacity and the block's bytes
// hold with their texts; the rest are left out.
void WriteExplanations(int32_t* blockStart, const std::vector<search::PeakExplanation>& entries,
                       size_t groupSize = 1) {
  auto* b = reinterpret_cast<unsigned char*>(blockStart);
  auto get = [&](size_t at) { int32_t v; std::memcpy(&v, b + at, 4); return v; };
  auto put = [&](size_t at, int32_t v) { std::memcpy(b + at, &v, 4); };
  const int32_t size = get(kPeakExplanationSizeAt);
  const int32_t capacity = get(kPeakExplanationCapacityAt);
  put(kPeakExplanationCountAt, 0);
  if (size < kPeakExplanationHeaderSize || capacity <= 0 || groupSize == 0) return;
  // The bytes n entries take: kinds (padded to 4), values, text references, then texts.
  const auto arrays = [](size_t n) { return ((kPeakExplanationHeaderSize + n + 3) & ~size_t{3}) + 8 * n; };
  std::vector<std::string> texts;
  size_t textBytes = 0;
  size_t n = 0;
  while (n + groupSize <= entries.size() && n + groupSize <= static_cast<size_t>(capacity)) {
    std::vector<std::string> added;
    size_t addedBytes = 0;
    for (size_t i = n; i < n + groupSize; ++i) {
      const auto& e = entries[i];
      if (e.stringId > 0 && e.stringId < kPeakExplanationTextInBlock) continue;
      if (e.text.empty() || std::find(texts.begin(), texts.end(), e.text) != texts.end() ||
          std::find(added.begin(), added.end(), e.text) != added.end()) {
        continue;
      }
      added.push_back(e.text);
      addedBytes += e.text.size() + 1;
    }
    if (arrays(n + groupSize) + textBytes + addedBytes > static_cast<size_t>(size)) break;
    texts.insert(texts.end(), added.begin(), added.end());
    textBytes += addedBytes;
    n += groupSize;
  }
  if (n == 0) return;
  const size_t kinds = kPeakExplanationHeaderSize;
  const size_t values = (kinds + n + 3) & ~size_t{3};
  const size_t refs = values + 4 * n;
  size_t textAt = refs + 4 * n;
  std::vector<size_t> textOffset(texts.size(), 0);
  for (size_t t = 0; t < texts.size(); ++t) {
    textOffset[t] = textAt;
    std::memcpy(b + textAt, texts[t].c_str(), texts[t].size() + 1);
    textAt += texts[t].size() + 1;
  }
  for (size_t i = 0; i < n; ++i) {
    const auto& e = entries[i];
    b[kinds + i] = static_cast<unsigned char>(static_cast<int8_t>(e.kind));
    put(values + 4 * i, e.value);
    int32_t ref = 0;
    if (e.stringId > 0 && e.stringId < kPeakExplanationTextInBlock) {
      ref = e.stringId;
    } else if (!e.text.empty()) {
      const size_t t = static_cast<size_t>(std::find(texts.begin(), texts.end(), e.text) - texts.begin());
      ref = kPeakExplanationTextInBlock + static_cast<int32_t>(textOffset[t]);
    }
    put(refs + 4 * i, ref);
  }
  put(kPeakExplanationKindsAt, static_cast<int32_t>(kinds));
  put(kPeakExplanationValuesAt, static_cast<int32_t>(values));
  put(kPeakExplanationTextRefsAt, static_cast<int32_t>(refs));
  put(kPeakExplanationTextBaseAt, 0);
  put(kPeakExplanationCountAt, static_cast<int32_t>(n));
}


}  // namespace

int32_t CmdCompareSpectra(EngineRequest& request) {
  if (request.record == nullptr || request.record2 == nullptr || request.values1 == nullptr ||
      request.values3 == nullptr) {
    return kEngineBadArgument;
  }
  *request.values1 = 0;
  *request.values3 = 0;
  // With retention indices the second spectrum's match is corrected as a hit's would be; a
  // pair the correction would drop matches 0.
  const RiSearch ri = RiSearchOf(request);
  const auto write = [&](int32_t match, int32_t reverse) {
    SearchHit h;
    h.match = match;
    h.reverseMatch = reverse;
    if (ri.on && !CorrectForRi(ri, RetentionIndicesOfRecord(*request.record2).view(), h)) h.match = h.reverseMatch = 0;
    *request.values1 = h.match;
    *request.values3 = h.reverseMatch;
  };
  if (IsTandemType(request.searchType)) {
    // The pair scores as the tandem search scores the second spectrum as a hit of the first;
    // the hybrid kind also says which of the second spectrum's peaks moved.
    search::TandemRequest options;
    const search::TandemSpectrumIn a = TandemQueryOfRequest(request, options);
    options.progress = nullptr;
    std::vector<int32_t> listIndex;
    search::TandemSpectrumIn b = TandemQueryOfRecord(*request.record2, 0, nullptr, &listIndex);
    if (options.kind == search::TandemKind::kNeutralLoss && !(b.precursor > 0))
      b.precursor = LossReferenceOfRecord(*request.record2);
    const search::TandemComparison c = search::CompareTandem(a, b, options, listIndex);
    const int32_t match = c.score.listed ? c.score.match : 0;
    write(match, match);
    if (int32_t* const block = request.intOut; block != nullptr) WriteExplanations(block, c.explanations, 2);
    return kEngineOk;
  }
  const RecordQuery a = QueryOfRecord(*request.record);
  const RecordQuery b = QueryOfRecord(*request.record2);
  search::SearchRequest options = SearchRequestFromEngine(request);
  options.progress = nullptr;
  int32_t* const block = request.intOut;
  const int32_t blockCapacity = block != nullptr ? static_cast<int32_t>(PackedInt32(block + 1)) : 0;
  const size_t capacity = static_cast<size_t>(std::max(blockCapacity, 0));
  const search::Comparison c = search::CompareSpectra(a.query(), b.query(), options, capacity);
  if (c.status != search::SearchStatus::kOk) return kEngineBadArgument;
  write(c.match, c.reverseMatch);
  if (block != nullptr) WriteExplanations(block, c.explanations);
  return kEngineOk;
}

// Selected libraries with their search indexes; the first error of a library ends it.
struct SelectedLibraries {
  std::vector<int32_t> positions;
  std::vector<SearchableLibrary> libraries;
  std::vector<const search::SearchIndex*> indexes;
};

namespace {

int32_t SelectLibraries(const EngineRequest& request, SelectedLibraries* out) {
  const int32_t count = request.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t position = request.selection.positions[k];
    SearchableLibrary library;
    if (const int32_t e = SearchableAt(position, &library); e != kEngineOk) return e;
    out->positions.push_back(position);
    out->indexes.push_back(library.index);
    out->libraries.push_back(std::move(library));
  }
  return kEngineOk;
}

// The EI searches score EI spectra alone: a tandem spectrum (CompoundFacts::IsTandem) is
// scored by other rules, and its matches would crowd out and dilute the EI hits and their
// probabilities. A library of tandem spectra alone is left out whole.
void LeaveOutTandemLibraries(SelectedLibraries& selected) {
  SelectedLibraries kept;
  for (size_t k = 0; k < selected.libraries.size(); ++k) {
    if (!selected.libraries[k].HoldsEiSpectra()) continue;
    kept.positions.push_back(selected.positions[k]);
    kept.indexes.push_back(selected.indexes[k]);
    kept.libraries.push_back(std::move(selected.libraries[k]));
  }
  selected = std::move(kept);
}

bool HoldsTandemSpectra(const SelectedLibraries& selected) {
  return std::any_of(selected.libraries.begin(), selected.libraries.end(),
                     [](const SearchableLibrary& l) { return l.tandemSpectra != 0; });
}

// The request's constraint block, when it has one; kEngineBadArgument when it cannot be read.
int32_t ConstraintsOf(const EngineRequest& request, std::optional<ConstraintFilter>* out) {
  out->reset();
  if (request.constraints == nullptr) return kEngineOk;
  ConstraintFilter filter;
  if (const int32_t e = ConstraintFilter::Read(*request.constraints, &filter); e != kEngineOk) return e;
  if (filter.active()) *out = std::move(filter);
  return kEngineOk;
}

void AddRiCorrection(const RiSearch& ri, const SelectedLibraries& selected, search::SearchRequest& options) {
  if (!ri.on) return;
  options.rescorePool = RiPool(ri, options.maxHits);
  options.rescore = [&ri, &selected](SearchHit& h) {
    return CorrectForRi(ri, RetentionIndicesOf(selected.libraries[h.library], h.spectrum), h);
  };
}

}  // namespace

// The first pass of a library search, kept for the refining pass that the client sends
// next on the same block (ENGINE_SEARCH_SPECTRUM or ENGINE_SEARCH_MW, then
// ENGINE_SEARCH_SPECTRUM_REFINE with the first pass's hits still in the block). The first
// pass chooses the candidates (its presearch: peaks, MW or InChIKey) and ranks them; when the
// refining pass asks for the same scoring of the same query in the same libraries without
// constraints, it answers from the kept ranking instead of searching the libraries again
// (which would also drop a presearch by MW). With constraints it searches again, so that
// only spectra that pass them are ranked and counted.
struct FirstPass {
  std::string fingerprint;          // query and scoring options (SearchFingerprint)
  int32_t maxHits = 0;              // the first pass's limit; a refining pass may ask fewer
  std::vector<EngineHit> written;   // the hits the first pass wrote into the block
  SelectedLibraries selected;       // holds the snapshots, so their identity stays meaningful
  search::SearchOutcome outcome;
};

namespace {

std::shared_ptr<FirstPass>& LastFirstPass() { return Engine::Instance().kept().firstPass; }

// What shapes the scores and the ranking, less the presearch (the first pass's own choice).
std::string SearchFingerprint(const search::SearchRequest& o, const RecordQuery& q, const RiSearch& ri) {
  std::string f;
  const auto put = [&f](const auto& v) { f.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put(o.type), put(o.reverse), put(o.penalize);
  put(ri.on), put(ri.queryIndex), put(ri.column), put(ri.options.otherNonPolar), put(ri.options.acceptUnspecified);
  put(ri.options.window), put(ri.options.slope);
  put(o.minAbundance), put(o.minMass), put(o.maxMass), put(q.nominalMw);
  f.append(reinterpret_cast<const char*>(q.mz.data()), q.mz.size() * sizeof(int32_t));
  f.append(reinterpret_cast<const char*>(q.abundance.data()), q.abundance.size() * sizeof(int32_t));
  return f;
}

bool SameLibraries(const SelectedLibraries& a, const SelectedLibraries& b) {
  if (a.positions != b.positions || a.libraries.size() != b.libraries.size()) return false;
  for (size_t k = 0; k < a.libraries.size(); ++k) {
    if (a.libraries[k].snapshot != b.libraries[k].snapshot || a.libraries[k].index != b.libraries[k].index) return false;
  }
  return true;
}

// Whether the kept first pass answers this refining pass: same search, same libraries, and
// the block still holding what the first pass wrote (`count` hits).
bool AnswersRefiningPass(const FirstPass& pass, const EngineRequest& request, int32_t count,
                         const std::string& fingerprint, const SelectedLibraries& selected) {
  const int32_t maxHits = request.maxHits;
  if (pass.fingerprint != fingerprint || !SameLibraries(pass.selected, selected)) return false;
  if (maxHits <= 0 || maxHits > pass.maxHits) return false;
  if (count != static_cast<int32_t>(pass.written.size())) return false;
  for (int32_t i = 0; i < count; ++i) {
    const EngineHit h = request.hits[i];
    const EngineHit& w = pass.written[static_cast<size_t>(i)];
    if (h.id != w.id || h.library != w.library) return false;
  }
  return true;
}

// Whether a library spectrum has a peak at `mz` of at least 5% of its base peak: the
// spectra an "MS/MS in EI" search of that precursor ion compares.
bool IonStandsOut(const search::StoredSpectrum& spectrum, int32_t mz) {
  static const uint16_t kFloor = search::QuantizeRelativeAbundance(0.05);
  const uint16_t* end = spectrum.mz + spectrum.count;
  const uint16_t* at = std::lower_bound(spectrum.mz, end, static_cast<uint16_t>(mz));
  return at != end && *at == mz && spectrum.relative[at - spectrum.mz] >= kFloor;
}

int32_t RunLibrarySearch(EngineRequest& request, search::SearchRequest options, bool refining = false) {
  if (request.record == nullptr || request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  const int32_t previousCount = request.hitCount;
  request.hitCount = 0;
  // A kept first pass serves at most the one command that follows it.
  const std::shared_ptr<const FirstPass> firstPass = std::exchange(LastFirstPass(), nullptr);
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  const bool inEi = request.searchType == static_cast<int32_t>(SearchType::kMsmsInEi);
  const int32_t precursorIon = request.targetMW;
  if (inEi && (precursorIon <= 0 || precursorIon > search::kMaxMz)) return kEngineBadArgument;
  SelectedLibraries selected;
  if (const int32_t e = SelectLibraries(request, &selected); e != kEngineOk) return e;
  LeaveOutTandemLibraries(selected);
  if (selected.libraries.empty()) return kEngineOnlyTandemSpectra;
  const bool mixed = HoldsTandemSpectra(selected);
  if (constraints || inEi || mixed) {
    options.accept = [&constraints, &selected, inEi, precursorIon](uint32_t library, uint32_t spectrum) {
      const SearchableLibrary& l = selected.libraries[library];
      if (l.IsTandemSpectrum(spectrum)) return false;
      if (inEi && !IonStandsOut(selected.indexes[library]->spectrum(spectrum), precursorIon)) return false;
      return !constraints || constraints->Accepts(*l.snapshot, *l.facts, spectrum);
    };
  }
  const auto locatorOf = [&selected](const search::SearchHit& h) {
    return EngineHit{selected.libraries[h.library].snapshot->ids()[h.spectrum], 0,
                     static_cast<int8_t>(selected.positions[h.library])};
  };
  const RecordQuery query = QueryOfRecord(*request.record);
  const RiSearch ri = RiSearchOf(request);
  AddRiCorrection(ri, selected, options);
  const std::string fingerprint = SearchFingerprint(options, query, ri);
  if (refining && !constraints && !inEi && firstPass &&
      AnswersRefiningPass(*firstPass, request, previousCount, fingerprint, selected)) {
    return WriteSearchAnswer(request, firstPass->outcome, locatorOf);
  }
  search::SearchOutcome outcome = search::SearchLibraries(selected.indexes, query.query(), options);
  const int32_t result = WriteSearchAnswer(request, outcome, locatorOf);
  if (!refining && !constraints && !inEi && result == kEngineOk) {
    const int32_t written = request.hitCount;
    std::vector<EngineHit> hits(request.hits, request.hits + written);
    LastFirstPass() = std::make_shared<FirstPass>(
        FirstPass{fingerprint, options.maxHits, std::move(hits), std::move(selected), std::move(outcome)});
  }
  return result;
}

}  // namespace

namespace {

int32_t RunTandemSearch(EngineRequest& request) {
  if (request.record == nullptr || request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  request.hitCount = 0;
  LastFirstPass().reset();
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  search::TandemRequest options;
  const search::TandemSpectrumIn query = TandemQueryOfRequest(request, options);
  if (!(query.precursor > 0) && (options.precursor.value > 0 || options.kind != search::TandemKind::kIdentity)) {
    return RefuseRequest(request, "the search needs the precursor m/z or the molecular weight of the spectrum");
  }
  const bool eiQuery = IsEiQueryOfTandemSearch(request);
  const RiSearch ri = RiSearchOf(request);
  // The compound facts (and the libraries' other indexes) only for what reads them.
  const bool withFacts = eiQuery || constraints.has_value() || ri.on;
  const int32_t count = request.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  std::vector<int32_t> positions;
  std::vector<TandemLibrary> libraries;
  std::vector<const search::TandemIndex*> indexes;
  bool leaveOutTandem = false;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t position = request.selection.positions[k];
    TandemLibrary library;
    if (const int32_t e = TandemSearchableAt(position, withFacts, &library); e != kEngineOk) return e;
    // An EI spectrum meets EI spectra alone (see LeaveOutTandemLibraries).
    if (eiQuery && !library.library.HoldsEiSpectra()) continue;
    leaveOutTandem = leaveOutTandem || (eiQuery && library.library.tandemSpectra != 0);
    positions.push_back(position);
    indexes.push_back(library.index);
    libraries.push_back(std::move(library));
  }
  if (libraries.empty()) return kEngineOnlyTandemSpectra;
  if (constraints || leaveOutTandem) {
    options.accept = [&constraints, &libraries, leaveOutTandem](uint32_t library, uint32_t spectrum) {
      const SearchableLibrary& l = libraries[library].library;
      if (leaveOutTandem && l.IsTandemSpectrum(spectrum)) return false;
      return !constraints || constraints->Accepts(*l.snapshot, *l.facts, spectrum);
    };
  }
  if (options.kind == search::TandemKind::kNeutralLoss) {
    options.lossReference = [&libraries](uint32_t library, uint32_t spectrum) {
      const LibraryIndex& snapshot = *libraries[library].library.snapshot;
      return LossReferenceMass(snapshot.nominalMW()[spectrum], snapshot.maxMass()[spectrum]);
    };
  }
  // Retention indices: the correction looks at a wider pool, then the corrected match ranks
  // (the similarity breaking ties, as it orders equal matches without them).
  const int32_t maxHits = options.maxHits;
  options.maxHits = std::max(maxHits, static_cast<int32_t>(RiPool(ri, maxHits)));
  search::SearchOutcome outcome = search::SearchTandem(indexes, query, options);
  if (ri.on) {
    for (SearchHit& h : outcome.hits) h.unrescoredMatch = h.match;
    std::erase_if(outcome.hits, [&](SearchHit& h) {
      return !CorrectForRi(ri, RetentionIndicesOf(libraries[h.library].library, h.spectrum), h);
    });
    std::stable_sort(outcome.hits.begin(), outcome.hits.end(), [](const SearchHit& a, const SearchHit& b) {
      return a.match != b.match ? a.match > b.match : a.dot > b.dot;
    });
    if (outcome.hits.size() > static_cast<size_t>(std::max(maxHits, 0))) outcome.hits.resize(static_cast<size_t>(std::max(maxHits, 0)));
  }
  // The hits' ids lie anywhere in the libraries' lists: all are asked for at once, so that
  // their reads overlap rather than wait one after the other.
  for (const SearchHit& h : outcome.hits) {
    __builtin_prefetch(&libraries[h.library].library.snapshot->ids()[h.spectrum]);
  }
  return WriteSearchAnswer(request, outcome, [&](const search::SearchHit& h) {
    return EngineHit{libraries[h.library].library.snapshot->ids()[h.spectrum], 0,
                     static_cast<int8_t>(positions[h.library])};
  });
}

}  // namespace

int32_t CmdSearchSpectrum(EngineRequest& request) {
  if (IsTandemType(request.searchType)) return RunTandemSearch(request);
  return RunLibrarySearch(request, SearchRequestFromEngine(request));
}

int32_t CmdRefineSpectrumSearch(EngineRequest& request) {
  // The tandem search has no presearch to refine: the second pass searches again, with the
  // constraints and the row limit the client sets for it.
  if (IsTandemType(request.searchType)) return RunTandemSearch(request);
  return RunLibrarySearch(request, SearchRequestFromEngine(request), /*refining=*/true);
}

int32_t CmdSearchMw(EngineRequest& request) {
  int32_t mw = 0;
  const char* text = request.text;
  const char* end = text + strnlen(text, sizeof request.text);
  while (text < end && *text == ' ') ++text;
  const auto parsed = std::from_chars(text, end, mw);
  if (parsed.ec != std::errc() || mw <= 0) return kEngineBadArgument;
  if (request.record != nullptr) {  // the library search with its presearch by MW
    search::SearchRequest options = SearchRequestFromEngine(request);
    options.presearch = PresearchKind::kByMw;
    options.presearchMw = mw;
    return RunLibrarySearch(request, options);
  }
  // The plain search: every spectrum of that nominal MW, library by library.
  if (request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  request.hitCount = 0;
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  SelectedLibraries selected;
  if (const int32_t e = SelectLibraries(request, &selected); e != kEngineOk) return e;
  int32_t limit = request.hitCapacity;
  if (const int32_t m = request.maxHits; m > 0) limit = std::min(limit, m);
  int32_t n = 0;
  for (size_t k = 0; k < selected.libraries.size(); ++k) {
    const SearchableLibrary& library = selected.libraries[k];
    const auto keys = library.snapshot->byMW();
    const auto [b, e] = keys.Range(mw, mw);
    for (size_t i = b; i < e; ++i) {
      const uint32_t row = keys.rows[i];
      if (constraints && !constraints->Accepts(*library.snapshot, *library.facts, row)) continue;
      if (n >= limit) {  // a full list: the hits written are valid, the list is incomplete
        request.hitCount = n;
        return kEngineTooManySimilar;
      }
      request.hits[n++] = EngineHit{library.snapshot->ids()[row], 0, static_cast<int8_t>(selected.positions[k])};
    }
  }
  request.hitCount = n;
  return kEngineOk;
}

int32_t CmdApplyConstraints(EngineRequest& request) {
  if (request.constraints == nullptr) return kEngineBadArgument;
  int32_t n = request.hitCount;
  if (n < 0) return kEngineBadArgument;
  if (const int32_t capacity = request.hitCapacity; capacity > 0) n = std::min(n, capacity);
  if (n > 0 && request.hits == nullptr) return kEngineBadArgument;
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  const int32_t maxHits = request.maxHits;
  const int32_t limit = maxHits > 0 ? std::min(n, maxHits) : n;

  // Every hit is judged before anything moves, so that a library that cannot be read
  // leaves the list as it was.
  std::vector<uint8_t> keep(static_cast<size_t>(n), 1);
  if (constraints) {
    std::map<int32_t, SearchableLibrary> libraries;
    for (int32_t i = 0; i < n; ++i) {
      const EngineHit hit = request.hits[i];
      const int32_t position = hit.library;
      auto it = libraries.find(position);
      if (it == libraries.end()) {
        SearchableLibrary library;
        const int32_t e = SearchableAt(position, &library);
        if (e == kEngineBadLibrary || e == kEngineNotFound) {
          keep[static_cast<size_t>(i)] = 0;  // a hit of no registered library passes nothing
          continue;
        }
        if (e != kEngineOk) return e;
        it = libraries.emplace(position, std::move(library)).first;
      }
      const std::optional<size_t> row = it->second.snapshot->RowOf(hit.id);
      keep[static_cast<size_t>(i)] = row && constraints->Accepts(*it->second.snapshot, *it->second.facts, *row) ? 1 : 0;
    }
  }
  // The kept hits move up in order, every per-hit array in step.
  int32_t kept = 0;
  for (int32_t i = 0; i < n && kept < limit; ++i) {
    if (!keep[static_cast<size_t>(i)]) continue;
    if (kept != i) {
      request.hits[kept] = request.hits[i];
      for (int32_t* values : {request.values1, request.values2, request.values3}) {
        if (values != nullptr) values[kept] = values[i];
      }
      for (int c = 0; c < kExtraColumnCount; ++c) {  // packed pointers: read by value
        float* const column = request.extraColumns[c];
        if (column != nullptr) column[kept] = column[i];
      }
      if (request.hitValues16 != nullptr) request.hitValues16[kept] = request.hitValues16[i];
    }
    ++kept;
  }
  request.hitCount = kept;
  return kEngineOk;
}

}  // namespace tolvan32

