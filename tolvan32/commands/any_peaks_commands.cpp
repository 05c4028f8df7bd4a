// The Any Peaks query: conditions on a spectrum's peaks, each judged over every spectrum of
// the selected libraries when it is added (so that the per-condition counts are known at
// once), and combined when the query runs.
//
// Conditions (the request fields of ENGINE_ANYPEAKS_ADD):
//   N  a peak at m/z rangeLow with an intensity in rangeHigh..peakValue (whole percent of
//      the base peak, peak_percent.h; a lower limit of 0 also accepts a spectrum without
//      that peak)
//   L  the same at the m/z that is rangeLow below the molecular weight (the highest m/z
//      when the spectrum has no MW)
//   R  a peak at m/z rangeLow whose rank among the spectrum's peaks (1 the tallest) lies in
//      rangeHigh..peakValue
//   M  the highest m/z is rangeLow, its intensity in rangeHigh..peakValue
//   E  the compound's exact mass lies in the packed window rangeLow..rangeHigh
//   A  an accurate peak in the packed m/z window, intensity in the int16 halves of peakValue
//      (whole percent of the spectrum's tallest accurate peak), of the ion polarity of bits
//      0x20000 (positive) or 0x10000 (negative)
//   D  an accurate loss from the precursor (or exact mass) in the packed window, the same
//      way
//
// Load profile: an m/z-ordered list of every peak of a library (row and intensity, 6 bytes
// a peak) is made on the library's first Any Peaks query and kept while its derived files
// stay; a condition on one m/z then reads only the spectra that have that m/z. Accurate
// conditions read a window of the accurate peaks by m/z or by loss (accurate_peak_index.h).

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/packed_mass.h"
#include "tolvan32/commands/accurate_peak_index.h"
#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/library_cache.h"
#include "tolvan32/commands/lookup_commands.h"
#include "tolvan32/commands/peak_percent.h"
#include "tolvan32/commands/searchable_library.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"
#include "tolvan32/store/packed_mass.h"

namespace tolvan32 {
namespace {

constexpr int kMaxConditions = kMaxPerConditionCounts;
// The accurate peak index keeps intensities on this scale of the spectrum's tallest peak.
constexpr int64_t kAccurateTop = 999;

int32_t Percent(int64_t abundance, int64_t base) { return static_cast<int32_t>(WholePercent(abundance, base)); }

}  // namespace

// Every peak of a library by nominal m/z, with the row and the intensity in whole percent
// of the row's base peak.
struct PeakLists {
  std::vector<uint64_t> start;     // per m/z, maxMz + 2 entries
  std::vector<uint32_t> rows;
  std::vector<uint16_t> intensity;
  std::vector<int32_t> highest;    // highest nominal m/z per row
};

namespace {

std::unique_ptr<PeakLists> MakePeakLists(const LibraryIndex& index) {
  auto lists = std::make_unique<PeakLists>();
  const size_t n = index.size();
  int32_t maxMz = 0;
  std::vector<int64_t> base(n, 0);
  lists->highest.assign(n, 0);
  for (size_t row = 0; row < n; ++row) {
    const auto mz = index.PeakMz(row);
    const auto ab = index.PeakAbundance(row);
    for (size_t i = 0; i < mz.size(); ++i) {
      if (ab[i] <= 0) continue;
      const int32_t m = NominalMz(mz[i]);
      if (m <= 0) continue;
      base[row] = std::max<int64_t>(base[row], ab[i]);
      lists->highest[row] = std::max(lists->highest[row], m);
    }
    maxMz = std::max(maxMz, lists->highest[row]);
  }
  lists->start.assign(static_cast<size_t>(maxMz) + 2, 0);
  for (size_t row = 0; row < n; ++row) {
    const auto mz = index.PeakMz(row);
    const auto ab = index.PeakAbundance(row);
    for (size_t i = 0; i < mz.size(); ++i) {
      const int32_t m = NominalMz(mz[i]);
      if (ab[i] > 0 && m > 0) ++lists->start[static_cast<size_t>(m) + 1];
    }
  }
  for (size_t m = 1; m < lists->start.size(); ++m) lists->start[m] += lists->start[m - 1];
  lists->rows.resize(lists->start.back());
  lists->intensity.resize(lists->start.back());
  std::vector<uint64_t> fill(lists->start.begin(), lists->start.end() - 1);
  for (size_t row = 0; row < n; ++row) {  // rows ascending, so each list is by row
    const auto mz = index.PeakMz(row);
    const auto ab = index.PeakAbundance(row);
    for (size_t i = 0; i < mz.size(); ++i) {
      const int32_t m = NominalMz(mz[i]);
      if (ab[i] <= 0 || m <= 0) continue;
      const uint64_t at = fill[static_cast<size_t>(m)]++;
      // Two peaks of one row at one nominal m/z (accurate peaks): the taller counts.
      if (at > lists->start[static_cast<size_t>(m)] && lists->rows[at - 1] == row) {
        --fill[static_cast<size_t>(m)];
        lists->intensity[at - 1] = static_cast<uint16_t>(std::max<int32_t>(lists->intensity[at - 1], Percent(ab[i], base[row])));
        continue;
      }
      lists->rows[at] = static_cast<uint32_t>(row);
      lists->intensity[at] = static_cast<uint16_t>(Percent(ab[i], base[row]));
    }
  }
  // Lists that lost duplicates keep their start; mark the gaps with an impossible row.
  for (size_t m = 0; m + 1 < lists->start.size(); ++m) {
    for (uint64_t at = fill[m]; at < lists->start[m + 1]; ++at) lists->rows[at] = UINT32_MAX;
  }
  return lists;
}

const PeakLists& KeptPeakListsOf(const std::shared_ptr<Library>& library,
                                 const std::shared_ptr<const LibraryIndex>& snapshot) {
  auto& cache = MadeOnFirstUse(Engine::Instance().kept().peakLists);
  if (const PeakLists* kept = cache.Current(library, snapshot)) return *kept;
  return *cache.Keep(library, snapshot, MakePeakLists(*snapshot));
}

using Bits = std::vector<uint64_t>;

}  // namespace

// One condition of the query, as read from its request (ReadCondition).
struct PeakCondition {
  char kind;
  int32_t mz = 0;
  int32_t low = 0, high = 100;
  double massLow = 0, massHigh = 0;
  int polarity = 0;
};

// A library the query was begun on, held open while the query lasts.
struct PeakQueryLibrary {
  int32_t position;
  std::shared_ptr<Library> library;
  SearchableLibrary searchable;
};

// The open query: its libraries, its conditions and, per condition, the rows each met.
struct AnyPeaksQuery {
  bool open = false;
  std::vector<int32_t> positions;
  std::vector<PeakQueryLibrary> libraries;
  std::vector<PeakCondition> conditions;
  std::vector<std::vector<Bits>> met;  // [condition][library]
};

namespace {

AnyPeaksQuery& TheQuery() { return MadeOnFirstUse(Engine::Instance().kept().anyPeaks); }

void Set(Bits& b, size_t row) { b[row >> 6] |= uint64_t{1} << (row & 63); }
bool Test(const Bits& b, size_t row) { return (b[row >> 6] >> (row & 63)) & 1; }
size_t Count(const Bits& b) {
  size_t n = 0;
  for (uint64_t w : b) n += static_cast<size_t>(std::popcount(w));
  return n;
}

// The tallest abundance at nominal m/z `at` in `row`, 0 when there is no peak there.
int64_t AbundanceAt(const LibraryIndex& index, size_t row, int32_t at) {
  const auto mz = index.PeakMz(row);
  const auto ab = index.PeakAbundance(row);
  int64_t a = 0;
  for (size_t i = 0; i < mz.size(); ++i) {
    if (NominalMz(mz[i]) == at) a = std::max<int64_t>(a, ab[i]);
  }
  return a;
}

// The rank of the peak at nominal m/z `at` in `row`: 1 + the peaks taller than it.
int32_t RankIn(const LibraryIndex& index, size_t row, int32_t at) {
  const int64_t a = AbundanceAt(index, row, at);
  int32_t above = 0;
  for (int32_t v : index.PeakAbundance(row)) above += v > a ? 1 : 0;
  return above + 1;
}

int64_t BaseOf(const LibraryIndex& index, size_t row) {
  int64_t base = 0;
  for (int32_t v : index.PeakAbundance(row)) base = std::max<int64_t>(base, v);
  return base;
}

// The intensity (whole percent of the base peak) at nominal m/z `at` in `row`, 0 when
// there is no peak there.
int32_t IntensityAt(const LibraryIndex& index, size_t row, int32_t at, int64_t base) {
  return Percent(AbundanceAt(index, row, at), base);
}

int32_t Judge(const PeakCondition& c, PeakQueryLibrary& l, Bits* out) {
  const std::shared_ptr<const LibraryIndex>& index = l.searchable.snapshot;
  const size_t n = index->size();
  out->assign((n + 63) / 64, 0);
  const auto inRange = [&c](int32_t v) { return v >= c.low && v <= c.high; };
  switch (c.kind) {
    case 'N':
    case 'R': {
      const PeakLists& lists = KeptPeakListsOf(l.library, index);
      if (c.kind == 'N' && c.low == 0) {  // an absent peak has intensity 0
        for (size_t row = 0; row < n; ++row) Set(*out, row);
      }
      if (static_cast<size_t>(c.mz) + 1 >= lists.start.size()) return kEngineOk;
      for (uint64_t at = lists.start[static_cast<size_t>(c.mz)]; at < lists.start[static_cast<size_t>(c.mz) + 1]; ++at) {
        const uint32_t row = lists.rows[at];
        if (row == UINT32_MAX) continue;
        bool pass;
        if (c.kind == 'N') {
          pass = inRange(lists.intensity[at]);
        } else {
          const int32_t rank = RankIn(*index, row, c.mz);
          pass = rank >= std::max(c.low, 1) && rank <= c.high;
        }
        if (pass) {
          Set(*out, row);
        } else {
          (*out)[row >> 6] &= ~(uint64_t{1} << (row & 63));
        }
      }
      return kEngineOk;
    }
    case 'L':
    case 'M': {
      const PeakLists& lists = KeptPeakListsOf(l.library, index);
      const auto mw = index->nominalMW();
      for (size_t row = 0; row < n; ++row) {
        const int32_t highest = lists.highest[row];
        if (highest <= 0) continue;
        int32_t at = c.mz;
        if (c.kind == 'L') at = (mw[row] > 0 ? mw[row] : highest) - c.mz;
        if (c.kind == 'M' && highest != c.mz) continue;
        if (at <= 0) continue;
        if (inRange(IntensityAt(*index, row, at, BaseOf(*index, row)))) Set(*out, row);
      }
      return kEngineOk;
    }
    case 'E': {
      const SortedKeys<double> keys = index->byExactMass();
      const auto [b, e] = keys.Range(c.massLow, c.massHigh);
      for (size_t i = b; i < e; ++i) Set(*out, keys.rows[i]);
      return kEngineOk;
    }
    case 'A':
    case 'D': {
      const AccuratePeakIndex* peaks = nullptr;
      if (const int32_t e = AccuratePeakIndexOf(l.library, index, false, &peaks); e != kEngineOk) return e;
      const AccuratePeakIndex::Sorted sorted = c.kind == 'A' ? peaks->byMz() : peaks->byLoss();
      const auto from = std::lower_bound(sorted.key.begin(), sorted.key.end(), c.massLow);
      const auto to = std::upper_bound(from, sorted.key.end(), c.massHigh);
      const auto intensity = peaks->intensity();
      for (auto it = from; it != to; ++it) {
        const uint64_t peak = sorted.peak[static_cast<size_t>(it - sorted.key.begin())];
        const uint32_t row = peaks->RowOf(peak);
        if (c.polarity != 0 && l.searchable.facts->Polarity(row) != c.polarity) continue;
        if (inRange(Percent(intensity[peak], kAccurateTop))) Set(*out, row);
      }
      return kEngineOk;
    }
    default:
      return kEngineBadArgument;
  }
}

// The condition of an ADD request; false when it cannot be meant.
bool ReadCondition(const EngineRequest& r, PeakCondition* c, std::string* why) {
  const uint32_t kind = r.peakKind;
  c->kind = static_cast<char>(kind & 0xFFFF);
  if ((kind & 0xFFFF) > 0x7F || std::string_view("NLRMEAD").find(c->kind) == std::string_view::npos || c->kind == '\0') {
    *why = "peak condition kind " + std::to_string(kind & 0xFFFF) + " is not one of N, L, R, M, E, A, D";
    return false;
  }
  const int32_t rangeLow = r.rangeLow, rangeHigh = r.rangeHigh, peakValue = r.peakValue;
  if (std::string_view("NLRM").find(c->kind) != std::string_view::npos) {
    c->mz = rangeLow;
    c->low = rangeHigh;
    c->high = peakValue;
    if (c->mz < 1 || c->mz > 65535 || c->low < 0 || c->high < c->low) {
      *why = "peak condition " + std::string(1, c->kind) + " at m/z " + std::to_string(c->mz) + " with limits " +
             std::to_string(rangeHigh) + ".." + std::to_string(peakValue) + " cannot be met";
      return false;
    }
    return true;
  }
  const uint32_t lo = static_cast<uint32_t>(rangeLow), hi = static_cast<uint32_t>(rangeHigh);
  c->massLow = UnpackMass(lo);
  c->massHigh = UnpackMass(hi);
  if (lo == 0 || hi == 0 || !(c->massLow > 0) || c->massHigh < c->massLow) {
    *why = "peak condition " + std::string(1, c->kind) + " has no mass window";
    return false;
  }
  if (c->kind != 'E') {
    const auto value = static_cast<uint32_t>(peakValue);
    c->low = static_cast<int16_t>(value & 0xFFFF);
    c->high = static_cast<int16_t>(value >> 16);
    if (c->low < 0 || c->high < c->low) {
      *why = "peak condition " + std::string(1, c->kind) + " has intensity limits that cannot be met";
      return false;
    }
    if (kind & 0x20000) c->polarity = 1;
    if (kind & 0x10000) c->polarity = c->polarity == 1 ? 0 : -1;
  }
  return true;
}

// Makes the query's libraries those of the request, judging the conditions so far again
// when the selection changed.
int32_t TakeSelection(const EngineRequest& r, AnyPeaksQuery& q) {
  const int32_t count = r.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  std::vector<int32_t> positions;  // read one by one: the request block is packed
  for (int32_t k = 0; k < count; ++k) {
    const int32_t position = r.selection.positions[k];
    positions.push_back(position);
  }
  std::vector<PeakQueryLibrary> libraries;
  for (int32_t position : positions) {
    PeakQueryLibrary l;
    l.position = position;
    if (const int32_t e = Engine::Instance().Library(position, &l.library); e != kEngineOk) return e;
    if (const int32_t e = SearchableAt(position, &l.searchable); e != kEngineOk) return e;
    libraries.push_back(std::move(l));
  }
  bool same = positions == q.positions && libraries.size() == q.libraries.size();
  for (size_t k = 0; same && k < libraries.size(); ++k) {
    same = libraries[k].searchable.snapshot == q.libraries[k].searchable.snapshot;
  }
  if (same) return kEngineOk;
  q.positions = std::move(positions);
  q.libraries = std::move(libraries);
  q.met.clear();
  for (const PeakCondition& c : q.conditions) {
    std::vector<Bits> bits(q.libraries.size());
    for (size_t k = 0; k < q.libraries.size(); ++k) {
      if (const int32_t e = Judge(c, q.libraries[k], &bits[k]); e != kEngineOk) return e;
    }
    q.met.push_back(std::move(bits));
  }
  return kEngineOk;
}

}  // namespace

int32_t CmdAnyPeaksBegin(EngineRequest&) {
  TheQuery() = AnyPeaksQuery{};
  TheQuery().open = true;
  return kEngineOk;
}

int32_t CmdAnyPeaksEnd(EngineRequest&) {
  TheQuery() = AnyPeaksQuery{};
  return kEngineOk;
}

int32_t CmdAnyPeaksAdd(EngineRequest& r) {
  AnyPeaksQuery& q = TheQuery();
  if (!q.open) return RefuseRequest(r, "no peak query is open");
  if (q.conditions.size() >= static_cast<size_t>(kMaxConditions))
    return RefuseRequest(r, "a peak query holds at most 11 conditions");
  PeakCondition c;
  std::string why;
  if (!ReadCondition(r, &c, &why)) return RefuseRequest(r, why);
  if (const int32_t e = TakeSelection(r, q); e != kEngineOk) return e;
  std::vector<Bits> bits(q.libraries.size());
  for (size_t k = 0; k < q.libraries.size(); ++k) {
    if (const int32_t e = Judge(c, q.libraries[k], &bits[k]); e != kEngineOk) return e;
  }
  q.conditions.push_back(c);
  q.met.push_back(std::move(bits));
  // Spectra meeting every condition so far, and each condition alone.
  int64_t combined = 0;
  for (size_t k = 0; k < q.libraries.size(); ++k) {
    Bits all = q.met[0][k];
    for (size_t j = 1; j < q.met.size(); ++j) {
      for (size_t w = 0; w < all.size(); ++w) all[w] &= q.met[j][k][w];
    }
    combined += static_cast<int64_t>(Count(all));
  }
  r.combinedCount = static_cast<int32_t>(std::min<int64_t>(combined, INT32_MAX));
  const PackedInt32Array perCondition = PerConditionCounts(r);
  for (size_t j = 0; j < q.met.size(); ++j) {
    int64_t n = 0;
    for (const Bits& b : q.met[j]) n += static_cast<int64_t>(Count(b));
    perCondition[static_cast<int>(j)] = static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
  }
  return kEngineOk;
}

int32_t CmdAnyPeaksRun(EngineRequest& r) {
  AnyPeaksQuery& q = TheQuery();
  if (!q.open || q.conditions.empty()) return RefuseRequest(r, "the peak query has no conditions");
  if (r.hits == nullptr || r.hitCapacity <= 0) return kEngineBadArgument;
  if (const int32_t e = TakeSelection(r, q); e != kEngineOk) return e;
  const int32_t conditions = static_cast<int32_t>(q.conditions.size());
  const int32_t asked = r.minConditions;
  if (asked < 0) return RefuseRequest(r, "the number of conditions to meet is negative");
  const int32_t need = asked == 0 ? conditions : std::min(asked, conditions);
  const int32_t capacity = r.hitCapacity, maxHits = r.maxHits;
  const int32_t limit = maxHits > 0 ? std::min(capacity, maxHits) : capacity;
  int32_t n = 0;
  for (size_t k = 0; k < q.libraries.size(); ++k) {
    const LibraryIndex& index = *q.libraries[k].searchable.snapshot;
    const size_t words = (index.size() + 63) / 64;
    for (size_t w = 0; w < words; ++w) {
      uint64_t any = 0;
      for (int32_t j = 0; j < conditions; ++j) any |= q.met[static_cast<size_t>(j)][k][w];
      while (any != 0) {
        const size_t row = w * 64 + static_cast<size_t>(std::countr_zero(any));
        any &= any - 1;
        int32_t met = 0;
        for (int32_t j = 0; j < conditions; ++j) met += Test(q.met[static_cast<size_t>(j)][k], row) ? 1 : 0;
        if (met < need) continue;
        if (n >= limit) {
          r.hitCount = n;
          return kEngineTooManySimilar;
        }
        r.hits[n++] = EngineHit{index.ids()[row], 0, static_cast<int8_t>(q.libraries[k].position)};
      }
    }
  }
  r.hitCount = n;
  return kEngineOk;
}

}  // namespace tolvan32
