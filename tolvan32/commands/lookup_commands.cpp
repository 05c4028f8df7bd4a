/*
 * Turns the text of a request into ranges over the libraries' sorted keys and writes the matching
 * spectra into the request's hit buffer. A search reads its text first, so a refused text touches
 * no library, then takes library snapshots and goes from key positions to rows and from rows to
 * identifiers. Identifier, CAS, registry and formula hits stream into HitWriter as they are found,
 * while mass hits are gathered from the whole selection and sorted by distance before the limit
 * applies. The sequential listing writes its own pages and carries a cursor in the engine between
 * calls. The last handlers search nothing: they pack a mass window or check the syntax of
 * constraint texts.
 */
#include "tolvan32/commands/lookup_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/chem/cas_number.h"
#include "common/chem/exact_mass.h"
#include "common/engine_constraints.h"
#include "common/packed_mass.h"
#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/isotope_mass_index.h"
#include "tolvan32/commands/isotope_masses.h"
#include "tolvan32/commands/mass_window.h"
#include "tolvan32/commands/searchable_library.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {
namespace {

// The precursor and exact-mass searches take this tolerance when the query gives none.
constexpr double kDefaultTolerancePpm = 10;
// Caps a listing page even when the hit buffer is larger: 14000 spectra read with room for 10000
// come as 6000, 6000 and 2000.
constexpr int32_t kSequentialPage = 6000;

// Line ends are cut only at the back, so a text that begins with a newline keeps it. The result is
// a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
  return t;
}

// Refuses the request's text, telling the status procedure why.
// Writes hits up to the request's limit and remembers whether any more were offered.
class HitWriter {
 public:
  explicit HitWriter(EngineRequest& r) : r_(r) {
    const int32_t capacity = r.hitCapacity, maxHits = r.maxHits;
    // A maxHits of 0 or below sets no limit of its own: capacity 100 with maxHits 20 stops at 20,
    // with maxHits 0 at 100.
    limit_ = maxHits > 0 ? std::min(capacity, maxHits) : capacity;
    r_.hitCount = 0;
  }
  bool full() const { return n_ >= limit_; }
  // False once the limit is reached (the hit is not written).
  bool Add(int32_t id, int32_t position) {
    // Overflow is noted only when a hit is offered beyond the limit, so a search with exactly as
    // many hits as fit still ends in kEngineOk. Callers must therefore offer the next hit and not
    // stop by themselves at the limit.
    if (n_ >= limit_) {
      overflow_ = true;
      return false;
    }
    // The position is narrowed to eight bits, so library positions have to fit an int8_t.
    r_.hits[n_++] = EngineHit{id, 0, static_cast<int8_t>(position)};
    return true;
  }
  int32_t count() const { return n_; }
  // Publishes the count, which stays 0 in the request until then; every way out after hits were
  // written has to pass through here.
  int32_t Finish() {
    r_.hitCount = n_;
    return overflow_ ? kEngineTooManySimilar : kEngineOk;
  }

 private:
  EngineRequest& r_;
  int32_t limit_ = 0;
  int32_t n_ = 0;
  bool overflow_ = false;
};

bool HasHitBuffer(const EngineRequest& r) { return r.hits != nullptr && r.hitCapacity > 0; }

// The snapshots of the selected libraries, in selection order.
struct Selected {
  // Holding the library and its index by shared pointer keeps the snapshot alive for the whole
  // command, so rows found in it stay valid until the hits are written.
  int32_t position;
  std::shared_ptr<Library> library;
  std::shared_ptr<const LibraryIndex> index;
};

// The first library that cannot be opened or indexed ends the collection with its error, though
// earlier ones are already in `out`; callers return that error and search nothing. The selection
// count is checked even when only the first library is wanted.
int32_t CollectSelectedLibraries(const EngineRequest& r, bool firstOnly, std::vector<Selected>* out) {
  const int32_t count = r.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  for (int32_t k = 0; k < (firstOnly ? 1 : count); ++k) {
    Selected s;
    s.position = r.selection.positions[k];
    if (const int32_t e = Engine::Instance().Library(s.position, &s.library); e != kEngineOk) return e;
    if (const int32_t e = s.library->Index(&s.index); e != kEngineOk) return e;
    out->push_back(std::move(s));
  }
  return kEngineOk;
}

// Takes digits only, and the whole text must be used up: "12a" fails because parsing stops at the
// "a". The INT32_MAX bound lets ReadRange narrow the value without loss. After a failure `v` may
// still hold a parsed number.
bool ReadNumber(std::string_view t, int64_t* v) {
  t = Trim(t);
  if (t.empty() || t.front() == '+' || t.front() == '-') return false;
  const auto parsed = std::from_chars(t.data(), t.data() + t.size(), *v);
  return parsed.ec == std::errc() && parsed.ptr == t.data() + t.size() && *v <= INT32_MAX;
}

// "n" or "n-m" of non-negative numbers with n <= m.
bool ReadRange(std::string_view text, int32_t* low, int32_t* high, std::string* why) {
  text = Trim(text);
  if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f') && text[1] == '=') {
    *why = "a list file (\"F=\") is not a range of numbers";
    return false;
  }
  int64_t a = 0, b = 0;
  // The search for the dash starts at the second character, so a leading minus is not taken for
  // the separator and gets its own reason below. In "5 - 9" the parts are "5 " and " 9", which
  // ReadNumber trims; in "5-9-12" the second part "9-12" is no number, so the text is refused.
  const size_t dash = text.find('-', text.empty() ? 0 : 1);
  if (!text.empty() && text.front() == '-') {
    *why = "\"" + std::string(text) + "\": numbers must not be negative";
    return false;
  }
  if (dash == std::string_view::npos) {
    if (!ReadNumber(text, &a)) {
      *why = "\"" + std::string(text) + "\" is not a number";
      return false;
    }
    // A single number is a range of one: "7" becomes 7..7.
    b = a;
  } else if (!ReadNumber(text.substr(0, dash), &a) || !ReadNumber(text.substr(dash + 1), &b)) {
    *why = "\"" + std::string(text) + "\" is not a range \"n-m\" of numbers from 0";
    return false;
  }
  if (a > b) {
    *why = "\"" + std::string(text) + "\": the first number is above the last";
    return false;
  }
  *low = static_cast<int32_t>(a);
  *high = static_cast<int32_t>(b);
  return true;
}

// The rows whose identifiers lie in low..high (identifiers are ascending).
std::pair<size_t, size_t> IdRows(const LibraryIndex& index, int32_t low, int32_t high) {
  // The result is half open, first row to one past the last. With identifiers 3, 5, 9 the range
  // 4..9 gives rows 1 to 3, and 6..8 gives 2 to 2, which is empty.
  const auto ids = index.ids();
  const auto b = std::lower_bound(ids.begin(), ids.end(), low);
  const auto e = std::upper_bound(b, ids.end(), high);
  return {static_cast<size_t>(b - ids.begin()), static_cast<size_t>(e - ids.begin())};
}

// Rows of sorted keys in lo..hi, ascending by row (that is, by identifier).
template <typename K>
std::vector<uint32_t> RowsOf(const SortedKeys<K>& keys, const K& lo, const K& hi) {
  const auto [b, e] = keys.Range(lo, hi);
  std::vector<uint32_t> rows(keys.rows.begin() + static_cast<std::ptrdiff_t>(b),
                             keys.rows.begin() + static_cast<std::ptrdiff_t>(e));
  // Range yields rows in key order. For a range of registry numbers that order follows the
  // numbers, so the sort is what brings the hits back into identifier order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The formula in Hill order (C, H, then the other symbols alphabetically; alphabetically
// throughout without carbon): the form the libraries store.
std::string HillText(std::vector<ElementAtoms> elements) {
  const ElementCode carbon = MakeElementCode('C', ' '), hydrogen = MakeElementCode('H', ' ');
  const bool hasCarbon = std::any_of(elements.begin(), elements.end(), [&](const ElementAtoms& e) { return e.element == carbon; });
  auto symbol = [](ElementCode c) {
    std::string s(1, static_cast<char>(c & 0xFF));
    if ((c >> 8) != ' ' && (c >> 8) != 0) s.push_back(static_cast<char>(c >> 8));
    return s;
  };
  // The control characters 1 and 2 sort before any letter, which puts carbon and hydrogen first.
  // Without carbon, hydrogen ranks by its own symbol: H and Cl give "ClH", while C, H and Cl keep
  // the order C, H, Cl.
  auto rank = [&](const ElementAtoms& e) {
    if (hasCarbon && e.element == carbon) return std::string("\x01");
    if (hasCarbon && e.element == hydrogen) return std::string("\x02");
    return symbol(e.element);
  };
  std::sort(elements.begin(), elements.end(), [&](const ElementAtoms& a, const ElementAtoms& b) { return rank(a) < rank(b); });
  std::string out;
  for (const ElementAtoms& e : elements) {
    out += symbol(e.element);
    // A count of one is not written, so one carbon and four hydrogens give "CH4" and not "C1H4".
    if (e.atoms != 1) out += std::to_string(e.atoms);
  }
  return out;
}

// The key is zeroed first, so whatever follows the text is NUL and equal texts give equal keys. A
// text that does not fit is cut silently and could then equal the key of another formula, so
// callers check the length beforehand.
FormulaKey KeyOf(std::string_view text) {
  FormulaKey k{};
  std::memcpy(k.text, text.data(), std::min(text.size(), sizeof k.text - 1));
  return k;
}

// One match of a mass search, held back until the whole selection has been searched, because the
// nearest hit may come from the last library.
struct MassHit {
  double distance;
  int32_t id;
  int32_t position;
};

// Writes mass hits nearest first (identifier and library breaking ties).
int32_t WriteMassHits(EngineRequest& r, std::vector<MassHit>& found) {
  // Sorting before writing means that the limit drops the farthest hits. At equal distance the
  // library position decides before the identifier, so the output does not depend on the order in
  // which hits were gathered, which matters for those taken from an unordered map.
  std::sort(found.begin(), found.end(), [](const MassHit& a, const MassHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.position != b.position) return a.position < b.position;
    return a.id < b.id;
  });
  HitWriter out(r);
  for (const MassHit& h : found) {
    if (!out.Add(h.id, h.position)) break;
  }
  return out.Finish();
}

int32_t MassRange(EngineRequest& r, MassRole role) {
  MassWindow w;
  std::string why;
  if (!MassWindowOf(RequestText(r), role, 0, &w, &why)) return RefuseRequest(r, why);
  // A window that begins at or below 1 is raised to just above it so that it can be packed:
  // 0.5..50 is packed as 1.0000001..50. A packed value of 0 counts as out of range.
  const uint32_t low = PackMass(w.low > 1 ? w.low : 1.0000001), high = PackMass(w.high);
  if (low == 0 || high == 0) return RefuseRequest(r, "the mass window is outside 1..16777215");
  r.rangeLow = static_cast<int32_t>(low);
  r.rangeHigh = static_cast<int32_t>(high);
  return kEngineOk;
}

}  // namespace

int32_t CmdFindById(EngineRequest& r) {
  int32_t low = 0, high = 0;
  std::string why;
  if (!ReadRange(RequestText(r), &low, &high, &why)) return RefuseRequest(r, why);
  std::shared_ptr<Library> library;
  int position = 0;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &library, &position); e != kEngineOk) return e;
  std::shared_ptr<const LibraryIndex> index;
  if (const int32_t e = library->Index(&index); e != kEngineOk) return e;
  const auto [b, e] = IdRows(*index, low, high);
  // Without a hit buffer only the low end of the range counts. With identifiers 3, 5, 9 the text
  // "4-9" finds rows but not 4 itself, so the answer is kEngineNotFound. The test for an empty
  // range must come first, since `b` may then be one past the last row.
  if (!HasHitBuffer(r)) {  // one spectrum into the request's locator
    if (b == e || index->ids()[b] != low) return kEngineNotFound;
    r.spectrumId = low;
    r.spectrumExtra = 0;
    r.spectrumLibrary = static_cast<int8_t>(position);
    return kEngineOk;
  }
  HitWriter out(r);
  // The loop needs no body: Add writes the hit in the condition, and a refused hit both ends the
  // loop and marks the overflow.
  for (size_t row = b; row < e && out.Add(index->ids()[row], position); ++row) {
  }
  return out.Finish();
}

int32_t CmdListSequential(EngineRequest& r) {
  if (!HasHitBuffer(r)) return kEngineBadArgument;
  const std::string_view text = Trim(RequestText(r));
  if (!text.empty() && text != "0")
    return RefuseRequest(r, "a sequential listing starts with \"0\" and goes on with \"\"");
  std::shared_ptr<Library> library;
  int position = 0;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &library, &position); e != kEngineOk) return e;
  std::shared_ptr<const LibraryIndex> index;
  if (const int32_t e = library->Index(&index); e != kEngineOk) return e;
  // The reference points into the engine's kept state, so assigning to `after` moves the cursor
  // for the next call. The cursor belongs to the library position and holds the last identifier
  // written, not a row, so a listing can go on even when the rows have shifted in between.
  int64_t& after = Engine::Instance().kept().listingCursors[position];
  // INT64_MIN lies outside the range of identifiers and so cannot be mistaken for one. It needs
  // its own branch below because the cast to int32_t would not preserve it.
  if (text == "0") after = INT64_MIN;
  const auto ids = index->ids();
  auto it = after == INT64_MIN ? ids.begin() : std::upper_bound(ids.begin(), ids.end(), static_cast<int32_t>(after));
  const int32_t capacity = r.hitCapacity;
  const int32_t page = std::min(capacity, kSequentialPage);
  int32_t n = 0;
  for (; it != ids.end() && n < page; ++it) r.hits[n++] = EngineHit{*it, 0, static_cast<int8_t>(position)};
  // An empty page leaves the cursor alone, so asking again past the end gives no hits again. With
  // identifiers 3, 5, 9 and room for two, "0" writes 3 and 5, "" writes 9, and the next "" writes
  // nothing.
  if (n > 0) after = r.hits[n - 1].id;
  r.hitCount = n;
  return kEngineOk;
}

int32_t CmdFindCas(EngineRequest& r) {
  if (!HasHitBuffer(r)) return kEngineBadArgument;
  const std::string_view text = Trim(RequestText(r));
  const int32_t cas = chem::TextToCas(text);
  if (cas <= 0) return RefuseRequest(r, "\"" + std::string(text) + "\" is not a CAS number");
  std::vector<Selected> libraries;
  // Two command codes share this handler and differ only in whether the search stops at the first
  // selected library.
  if (const int32_t e = CollectSelectedLibraries(r, r.code == ENGINE_FIND_CAS_ONE_LIBRARY, &libraries); e != kEngineOk)
    return e;
  HitWriter out(r);
  for (const Selected& s : libraries) {
    for (uint32_t row : RowsOf(s.index->byCas(), cas, cas)) {
      // Returning from inside both loops loses nothing: the refused hit has already set the
      // overflow, so Finish reports the list as incomplete.
      if (!out.Add(s.index->ids()[row], s.position)) return out.Finish();
    }
  }
  return out.Finish();
}

int32_t CmdFindByRegistryNumber(EngineRequest& r) {
  if (!HasHitBuffer(r)) return kEngineBadArgument;
  int32_t low = 0, high = 0;
  std::string why;
  if (!ReadRange(RequestText(r), &low, &high, &why)) return RefuseRequest(r, why);
  // A range that includes 0, such as "0-5", is refused as a whole and not cut to 1..5.
  if (low == 0) return RefuseRequest(r, "registry numbers start at 1");
  std::vector<Selected> libraries;
  if (const int32_t e = CollectSelectedLibraries(r, false, &libraries); e != kEngineOk) return e;
  auto* offsets = static_cast<int32_t*>(r.aux);
  char* names = r.textBuffer2;
  const int32_t namesSize = r.bufferSize;
  // Names are optional: unless the offsets, the text buffer and its size are all given, the search
  // returns identifiers only and never reads a spectrum.
  const bool withNames = offsets != nullptr && names != nullptr && namesSize > 0;
  int32_t used = 0;
  HitWriter out(r);
  for (const Selected& s : libraries) {
    std::vector<uint32_t> rows;
    const SortedKeys<int32_t> keys = s.index->byRegistry();
    if (!keys.keys.empty()) {
      rows = RowsOf(keys, low, high);
    } else {  // user libraries keep no sorted registry numbers: few spectra, one pass
      const auto numbers = s.index->registryNumbers();
      for (size_t row = 0; row < numbers.size(); ++row) {
        if (numbers[row] >= low && numbers[row] <= high) rows.push_back(static_cast<uint32_t>(row));
      }
    }
    for (uint32_t row : rows) {
      const int32_t id = s.index->ids()[row];
      // Taken before Add raises the count, so `at` is the slot the hit is about to get and offsets
      // run parallel to hits. The aux array therefore needs as many entries as hits can be
      // written.
      const int32_t at = out.count();
      if (!out.Add(id, s.position)) return out.Finish();
      if (!withNames) continue;
      // Set before the read, so a spectrum that cannot be read or a name that does not fit still
      // leaves a defined offset; the hit itself stays in the list.
      offsets[at] = -1;
      StoredSpectrum spectrum;
      if (s.library->Read(id, &spectrum) != kEngineOk) continue;
      const int64_t need = static_cast<int64_t>(spectrum.name.size()) + 1;
      // A name that does not fit is skipped and the loop goes on, since a shorter one may still
      // fit. With 10 bytes, "Benzene" takes 8 including its NUL, "Toluene" gets -1, and a
      // one-letter name later still goes in at offset 8.
      if (used + need > namesSize) continue;
      std::memcpy(names + used, spectrum.name.data(), spectrum.name.size());
      names[used + need - 1] = '\0';
      offsets[at] = used;
      used += static_cast<int32_t>(need);
    }
  }
  return out.Finish();
}

int32_t CmdSearchFormula(EngineRequest& r) {
  if (!HasHitBuffer(r)) return kEngineBadArgument;
  const std::string_view text = Trim(RequestText(r));
  std::vector<ElementAtoms> wanted;
  if (text.empty() || !FormulaElements(text, &wanted))
    return RefuseRequest(r, "\"" + std::string(text) + "\" is not a formula");
  const std::string hill = HillText(wanted);
  // KeyOf would cut a longer text, and the shortened key could match a different formula.
  if (hill.size() >= sizeof(FormulaKey::text))
    return RefuseRequest(r, "formula \"" + std::string(text) + "\" is too long");
  std::vector<Selected> libraries;
  if (const int32_t e = CollectSelectedLibraries(r, false, &libraries); e != kEngineOk) return e;
  HitWriter out(r);
  for (const Selected& s : libraries) {
    // The Hill form finds what the libraries store; the text as typed (same elements, same
    // counts) finds a formula that a library stores in another order.
    std::vector<uint32_t> rows = RowsOf(s.index->byFormula(), KeyOf(hill), KeyOf(hill));
    // Typing "H2SO4" looks up "H2O4S" first and then "H2SO4". A typed text too long for a key
    // skips the second lookup but does not fail the search, because its Hill form fits.
    if (text != hill && text.size() < sizeof(FormulaKey::text)) {
      for (uint32_t row : RowsOf(s.index->byFormula(), KeyOf(text), KeyOf(text))) rows.push_back(row);
      // The two lookups each come sorted, but joined they do not; sorting restores identifier
      // order and lets unique drop a row found twice.
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    for (uint32_t row : rows) {
      if (!out.Add(s.index->ids()[row], s.position)) return out.Finish();
    }
  }
  return out.Finish();
}

int32_t CmdSearchExactMass(EngineRequest& r) {
  if (!HasHitBuffer(r)) return kEngineBadArgument;
  const int32_t isotopes = r.option;
  if (isotopes < 0 || isotopes > kMaxIsotopePeaks)
    return RefuseRequest(r, "isotope count " + std::to_string(isotopes) + " is outside 0..16");
  MassWindow w;
  std::string why;
  if (!MassWindowOf(RequestText(r), MassRole::kCompoundMass, kDefaultTolerancePpm, &w, &why))
    return RefuseRequest(r, why);
  std::vector<MassHit> found;
  if (isotopes == 0) {
    std::vector<Selected> libraries;
    if (const int32_t e = CollectSelectedLibraries(r, false, &libraries); e != kEngineOk) return e;
    for (const Selected& s : libraries) {
      const SortedKeys<double> keys = s.index->byExactMass();
      const auto [b, e] = keys.Range(w.low, w.high);
      // `i` counts in mass order, so the identifier has to be reached through keys.rows[i]; using
      // `i` on ids directly would name another spectrum.
      for (size_t i = b; i < e; ++i) found.push_back({std::abs(keys.keys[i] - w.target), s.index->ids()[keys.rows[i]], s.position});
    }
    return WriteMassHits(r, found);
  }
  // Isotopic masses lie above the monoisotopic one by at most the isotope shifts of the
  // formula; candidates come from the exact-mass keys below the window, then each
  // compound's own isotope peaks decide. A library with a current isotope-mass index
  // answers from the window of that index instead, by the same rule.
  const int32_t count = r.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  // With two isotopes the reach is 4 + 3 * 2 = 10, so a window starting at 499.995 takes
  // candidates from 489.995 up. From 12 isotopes on the reach stays at 40.
  const double lowestMonoisotopic = w.low - IsotopeSearchReach(isotopes);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t position = r.selection.positions[k];
    SearchableLibrary s;
    if (const int32_t e = SearchableAt(position, &s); e != kEngineOk) return e;
    std::shared_ptr<Library> library;
    if (const int32_t e = Engine::Instance().Library(position, &library); e != kEngineOk) return e;
    if (const IsotopeMassIndex* index = IsotopeMassIndexOf(library, s.snapshot)) {
      // The isotope peak nearest the target of each compound within the window.
      std::unordered_map<uint32_t, double> nearest;
      const auto exact = s.snapshot->exactMass();
      index->ForEachIn(w.low, w.high, isotopes, [&](uint32_t row, double mass) {
        // The index may offer compounds whose monoisotopic mass lies below the reach. Dropping
        // them keeps its answers to the same candidates that the key range further down admits.
        if (exact[row] < lowestMonoisotopic) return;
        // Several peaks of one compound can fall in the window, but it must give one hit. For a
        // target of 100, a first mass of 100.004 is replaced by 99.999, as 0.001 is nearer than
        // 0.004.
        const auto [it, added] = nearest.try_emplace(row, mass);
        if (!added && std::abs(mass - w.target) < std::abs(it->second - w.target)) it->second = mass;
      });
      for (const auto& [row, mass] : nearest) found.push_back({std::abs(mass - w.target), s.snapshot->ids()[row], position});
      continue;
    }
    const SortedKeys<double> keys = s.snapshot->byExactMass();
    const auto [b, e] = keys.Range(lowestMonoisotopic, w.high);
    for (size_t i = b; i < e; ++i) {
      const uint32_t row = keys.rows[i];
      // Computes an isotope pattern for each candidate, which is why the key range is narrowed
      // first. A compound without known elements comes back with its monoisotopic mass and can
      // match by that alone.
      const double best = NearestIsotopeMass(keys.keys[i], s.facts->elements(row), isotopes, w.target);
      if (best >= w.low && best <= w.high) found.push_back({std::abs(best - w.target), s.snapshot->ids()[row], position});
    }
  }
  return WriteMassHits(r, found);
}

int32_t CmdSearchPrecursor(EngineRequest& r) {
  if (!HasHitBuffer(r)) return kEngineBadArgument;
  MassWindow w;
  std::string why;
  if (!MassWindowOf(RequestText(r), MassRole::kPrecursorMz, kDefaultTolerancePpm, &w, &why))
    return RefuseRequest(r, why);
  if (w.isotopes < 0 || w.isotopes > kMaxIsotopePeaks) return RefuseRequest(r, "isotope count is outside 1..16");
  const int32_t count = r.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  std::vector<MassHit> found;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t position = r.selection.positions[k];
    SearchableLibrary s;
    if (const int32_t e = SearchableAt(position, &s); e != kEngineOk) return e;
    const SortedKeys<double> keys = s.snapshot->byPrecursor();
    const auto [b, e] = keys.Range(w.low, w.high);
    for (size_t i = b; i < e; ++i) {
      const uint32_t row = keys.rows[i];
      // A polarity of 0 in the window leaves it open. Otherwise a spectrum must have exactly the
      // polarity asked for, and the facts are consulted only for rows already inside the mass
      // window.
      if (w.polarity != 0 && s.facts->Polarity(row) != w.polarity) continue;
      found.push_back({std::abs(keys.keys[i] - w.target), s.snapshot->ids()[row], position});
    }
  }
  return WriteMassHits(r, found);
}

// The three range handlers differ only in the role they pass, which tells MassWindowOf what kind
// of mass the text stands for.
int32_t CmdMassRangeOfText(EngineRequest& r) { return MassRange(r, MassRole::kCompoundMass); }
int32_t CmdMassRangeOfMzText(EngineRequest& r) { return MassRange(r, MassRole::kPeakMz); }
int32_t CmdMassRangeOfLossText(EngineRequest& r) { return MassRange(r, MassRole::kLoss); }

namespace {

// Lines of a NUL-terminated text of at most `size` bytes; false when it is not terminated.
bool TrimmedLinesOf(const char* text, size_t size, std::vector<std::string_view>* lines) {
  // The length is bounded by the array, so a text without a NUL is reported and not read past its
  // end.
  const size_t n = strnlen(text, size);
  if (n == size) return false;
  std::string_view all(text, n);
  while (!all.empty()) {
    const size_t end = all.find('\n');
    // The lines are views into the request's buffer. Trimming also removes the "\r" of a Windows
    // line end, and a line of blanks becomes empty. "a\n\nb" gives three lines, the middle one
    // empty, while a final newline adds none.
    lines->push_back(Trim(all.substr(0, end)));
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  return true;
}

// "name", or "name op value": the name of letters, digits and "_-./", blanks around the
// operator ("=", "<" or ">"); the value may begin with "^" (no match) and is a quoted text
// (closed), a number, a range "12:34" or a bare substring.
bool TagLineValid(std::string_view line) {
  size_t i = 0;
  const auto nameChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '/';
  };
  while (i < line.size() && nameChar(line[i])) ++i;
  // A name has 1 to 63 characters, so a line that starts with an operator is refused.
  if (i == 0 || i > 63) return false;
  std::string_view rest = Trim(line.substr(i));
  if (rest.empty()) return true;
  // strchr also finds the terminating NUL of its list, but a line cannot contain one, because
  // TrimmedLinesOf ends the text at the first NUL.
  if (std::strchr("=<>", rest.front()) == nullptr) return false;
  std::string_view value = Trim(rest.substr(1));
  if (!value.empty() && value.front() == '^') value = Trim(value.substr(1));
  // An operator needs a value, and "^" alone is none: "Name=" and "Name=^" are both refused.
  if (value.empty()) return false;
  // Unquoted values pass whatever they hold; a number, a range and a substring are not told apart
  // here.
  if (value.front() != '"') return true;
  // The size test keeps a lone quote from serving as both the opening and the closing one, and a
  // further quote inside the value is refused.
  return value.size() >= 2 && value.back() == '"' && value.substr(1, value.size() - 2).find('"') == std::string_view::npos;
}

// A sequence of residues: the 20 one-letter codes, "X" or "?" for any residue, "[ET]" for
// one of those, "[^ET]" for none of them; a full stop first anchors it at the N-terminus,
// one last at the C-terminus.
bool PeptideLineValid(std::string_view line) {
  // The length limit counts the full stops at the ends too, as they are removed only afterwards.
  if (line.empty() || line.size() > 126) return false;
  // The NUL is excluded by hand because strchr would find it at the end of the list. Lower-case
  // letters are not residues here.
  const auto residue = [](char c) { return c != '\0' && std::strchr("ACDEFGHIKLMNPQRSTVWY", c) != nullptr; };
  if (line.front() == '.') line.remove_prefix(1);
  if (!line.empty() && line.back() == '.') line.remove_suffix(1);
  // At most one stop goes from each end, so "." and ".." leave nothing and are refused, while
  // "..A" fails below on the stop that remains.
  if (line.empty()) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (residue(c) || c == 'X' || c == '?') continue;
    if (c != '[') return false;
    size_t j = i + 1;
    if (j < line.size() && line[j] == '^') ++j;
    const size_t first = j;
    while (j < line.size() && residue(line[j])) ++j;
    // Brackets need at least one residue and a closing "]", so "[]", "[^]" and "[ET" fail, as does
    // "[X]", since "X" and "?" count only outside brackets.
    if (j == first || j >= line.size() || line[j] != ']') return false;
    // Leaves `i` on the closing bracket, and the loop's own step moves past it: in "A[^ET]G" it
    // jumps from 1 to 5 and goes on with the "G" at 6.
    i = j;
  }
  return true;
}

}  // namespace

int32_t CmdCheckTagsText(EngineRequest& r) {
  if (r.constraints == nullptr) return kEngineBadArgument;
  std::vector<std::string_view> lines;
  if (!TrimmedLinesOf(r.constraints->tags, sizeof r.constraints->tags, &lines))
    return RefuseRequest(r, "the tags text is not terminated");
  // Blank lines are allowed, so an empty text is valid; the first line that cannot be read ends
  // the check and is the one quoted in the reason.
  for (std::string_view line : lines) {
    if (!line.empty() && !TagLineValid(line))
      return RefuseRequest(r, "tag condition \"" + std::string(line) + "\" cannot be read");
  }
  return kEngineOk;
}

// Works like the tags check, but holds each line to the peptide syntax.
int32_t CmdCheckPeptideText(EngineRequest& r) {
  if (r.constraints == nullptr) return kEngineBadArgument;
  std::vector<std::string_view> lines;
  if (!TrimmedLinesOf(r.constraints->peptide, sizeof r.constraints->peptide, &lines)) {
    return RefuseRequest(r, "the peptide text is not terminated");
  }
  for (std::string_view line : lines) {
    if (!line.empty() && !PeptideLineValid(line))
      return RefuseRequest(r, "peptide sequence \"" + std::string(line) + "\" cannot be read");
  }
  return kEngineOk;
}

}  // namespace tolvan32
