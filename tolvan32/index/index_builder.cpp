#include "tolvan32/index/index_builder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <numeric>
#include <thread>
#include <unordered_map>
#include <utility>

#include "common/chem/exact_mass.h"
#include "tolvan32/search/worker_team.h"
#include "tolvan32/store/checksum.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/packed_mass.h"

namespace tolvan32 {
namespace {

// Threads writing the derived files at once: each holds its file's arrays meanwhile.
constexpr int kMostFileWriters = 2;

// The exact mass the searches compare: the monoisotopic mass of the formula (an ion's
// formula less its electrons), so that every spectrum of a compound has the same figure
// whatever its source wrote; the mass the spectrum carries when the formula cannot be read.
double ExactMassOf(const StoredSpectrum& s) {
  if (const auto m = chem::FormulaExactMass(s.formula)) return m->mass;
  return s.exactMass ? UnpackMass(s.exactMass) : 0.0;
}

template <size_t N>
FixedKey<N> MakeFixed(std::string_view text) {
  FixedKey<N> k{};
  std::memcpy(k.text, text.data(), std::min(text.size(), N - 1));
  return k;
}

// Windows-1252 letters: ASCII letters and the accented range 0xC0..0xFF (except the two
// operators), upper-cased within that range.
bool IsLetter(unsigned char c) { return std::isalpha(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7); }
unsigned char Upper(unsigned char c) {
  if (c < 0x80) return static_cast<unsigned char>(std::toupper(c));
  if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return static_cast<unsigned char>(c - 0x20);
  return c;
}

// Pairs made row after row (rows ascending) whose whole-number keys span a range no wider
// than their count, put in key-then-row order by counting: the losses, the molecular weights
// and the largest m/z of a library. False (nothing written) for any other pairs.
bool SortByCounting(const std::vector<std::pair<int32_t, uint32_t>>& pairs, std::vector<int32_t>& keys,
                    std::vector<uint32_t>& rows) {
  constexpr uint64_t kFewestBuckets = 1 << 16;
  if (pairs.empty()) return false;
  const bool rowsAscending =
      std::is_sorted(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  if (!rowsAscending) return false;
  const auto [lo, hi] =
      std::minmax_element(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const int64_t low = lo->first;
  const uint64_t span = static_cast<uint64_t>(int64_t{hi->first} - low) + 1;
  if (span > std::max<uint64_t>(kFewestBuckets, pairs.size())) return false;
  // next[k]: where the next pair of key low + k goes (a stable pass keeps the rows ascending).
  std::vector<size_t> next(span + 1, 0);
  for (const auto& p : pairs) ++next[static_cast<size_t>(p.first - low) + 1];
  std::partial_sum(next.begin(), next.end(), next.begin());
  for (const auto& p : pairs) {
    const size_t at = next[static_cast<size_t>(p.first - low)]++;
    keys[at] = p.first;
    rows[at] = p.second;
  }
  return true;
}

template <typename K>
bool SortByCounting(const std::vector<std::pair<K, uint32_t>>&, std::vector<K>&, std::vector<uint32_t>&) {
  return false;
}

// -1, 0 or 1 as `a` sorts before, with or after `b`.
template <typename K>
int CompareKeys(const K& a, const K& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Fixed keys sort as their bytes do, unsigned (as memcmp): eight bytes at a time, read as
// big-endian words, instead of a library call per comparison.
template <size_t N>
int CompareKeys(const FixedKey<N>& a, const FixedKey<N>& b) {
  size_t i = 0;
  for (; i + 8 <= N; i += 8) {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, a.text + i, 8);
    std::memcpy(&y, b.text + i, 8);
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y ? -1 : 1;
  }
  for (; i < N; ++i) {
    const auto p = static_cast<unsigned char>(a.text[i]), q = static_cast<unsigned char>(b.text[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

template <typename K>
void AddSorted(IndexFileWriter& w, std::vector<std::pair<K, uint32_t>> pairs) {
  std::vector<K> keys(pairs.size());
  std::vector<uint32_t> rows(pairs.size());
  if (!SortByCounting(pairs, keys, rows)) {
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
      const int order = CompareKeys(a.first, b.first);
      return order != 0 ? order < 0 : a.second < b.second;
    });
    for (size_t i = 0; i < pairs.size(); ++i) {
      keys[i] = pairs[i].first;
      rows[i] = pairs[i].second;
    }
  }
  w.Add(kSecKey, std::move(keys));
  w.Add(kSecRow, std::move(rows));
}

uint64_t TextHash(std::string_view t) { return Hash64(t); }

// Writes the name's sort key (letters upper-cased, and digits unless `lettersOnly`), at most
// `limit` bytes of it, at `out`; returns how many.
size_t WriteNameSortKey(std::string_view name, bool lettersOnly, size_t limit, char* out) {
  size_t length = 0;
  for (unsigned char c : name) {
    if (length == limit) break;
    if (IsLetter(c) || (!lettersOnly && std::isdigit(c))) out[length++] = static_cast<char>(Upper(c));
  }
  return length;
}

}  // namespace

std::string NameSortKey(std::string_view name, bool lettersOnly, size_t limit) {
  std::string key(std::min(name.size(), limit), '\0');
  key.resize(WriteNameSortKey(name, lettersOnly, limit, key.data()));
  return key;
}

// Written in place: the three name indexes make one for every name and synonym.
NameKey MakeNameKey(std::string_view name, bool lettersOnly) {
  NameKey k{};
  WriteNameSortKey(name, lettersOnly, sizeof k.text - 1, k.text);
  return k;
}

void IndexBuilder::Add(const StoredSpectrum& s) {
  ids_.push_back(s.id);
  stamps_.push_back(s.stamp);
  mw_.push_back(s.nominalMW);
  cas_.push_back(s.casNumber);
  registry_.push_back(s.registryNumber);
  inchi_.push_back(MakeFixed<28>(s.InchiKeyView()));
  exact_.push_back(ExactMassOf(s));
  precursor_.push_back(s.precursorMz ? UnpackMass(s.precursorMz) : 0.0);
  int32_t top = 0, base = 0, baseAb = INT32_MIN;
  for (const auto& p : s.peaks) {
    mz_.push_back(p.mz);
    abundance_.push_back(p.abundance);
    const int32_t nominal = NominalMz(p.mz);
    top = std::max(top, nominal);
    if (p.abundance > baseAb) {
      baseAb = p.abundance;
      base = nominal;
    }
  }
  peakStart_.push_back(mz_.size());
  maxMass_.push_back(top);
  basePeak_.push_back(base);
  // Neutral losses from the molecular weight: peaks of at least 5 % of the base peak.
  ownLosses_.clear();
  if (s.nominalMW > 0)
    for (const auto& p : s.peaks) {
      const int32_t nominal = NominalMz(p.mz);
      if (nominal < s.nominalMW && int64_t{p.abundance} * 20 >= int64_t{baseAb}) ownLosses_.push_back(s.nominalMW - nominal);
    }
  std::sort(ownLosses_.begin(), ownLosses_.end());
  ownLosses_.erase(std::unique(ownLosses_.begin(), ownLosses_.end()), ownLosses_.end());
  lossValues_.insert(lossValues_.end(), ownLosses_.begin(), ownLosses_.end());
  lossStart_.push_back(lossValues_.size());
  formula_.push_back(MakeFixed<24>(s.formula));
  names_.push_back(s.name);
  for (const auto& str : s.strings)
    if (str.compare(0, 2, "$:") != 0) synonyms_.push_back(str);
  synonymStart_.push_back(synonyms_.size());
  contributors_.push_back(s.textIsContributor ? std::string_view(s.text) : std::string_view());
  if (kind_ == LibraryKind::kMain) {
    for (const auto& str : s.strings) {
      strings_ += str;
      strings_.push_back('\0');
    }
    stringStart_.push_back(strings_.size());
    if (s.structure) structs_ += EncodeStructure(*s.structure);
    structStart_.push_back(structs_.size());
  }
}

struct IndexBuilder::RowValues {
  std::vector<uint64_t> start;                     // peak directory
  std::vector<int32_t> mz, ab;                     // the peaks in row order (empty when added in order)
  std::vector<int32_t> maxMass, basePeak;
  std::vector<std::pair<int32_t, uint32_t>> losses;  // (loss, row)
  std::vector<uint64_t> lossStart;
  std::vector<int32_t> lossValues;
};

// The per-row values that several files share: the peak directory (and the peaks in row
// order when they were added out of it), the largest m/z, the base peak, and the neutral
// losses from the molecular weight.
IndexBuilder::RowValues IndexBuilder::PeakRows(const std::vector<uint32_t>& order, bool inOrder) {
  const size_t n = order.size();
  RowValues out;
  auto& [start, mz, ab, maxMass, basePeak, losses, lossStart, lossValues] = out;
  if (inOrder) {
    start = peakStart_;
    maxMass = std::exchange(maxMass_, {});
    basePeak = std::exchange(basePeak_, {});
    lossStart = std::exchange(lossStart_, {});
    lossValues = std::exchange(lossValues_, {});
  } else {
    start.assign(n + 1, 0);
    maxMass.resize(n);
    basePeak.resize(n);
    lossStart.assign(n + 1, 0);
    lossValues.reserve(lossValues_.size());
    mz.reserve(mz_.size());
    ab.reserve(abundance_.size());
    for (size_t r = 0; r < n; ++r) {
      const uint32_t i = order[r];
      for (uint64_t k = peakStart_[i]; k < peakStart_[i + 1]; ++k) {
        mz.push_back(mz_[k]);
        ab.push_back(abundance_[k]);
      }
      start[r + 1] = start[r] + (peakStart_[i + 1] - peakStart_[i]);
      maxMass[r] = maxMass_[i];
      basePeak[r] = basePeak_[i];
      lossValues.insert(lossValues.end(), lossValues_.begin() + static_cast<std::ptrdiff_t>(lossStart_[i]),
                        lossValues_.begin() + static_cast<std::ptrdiff_t>(lossStart_[i + 1]));
      lossStart[r + 1] = lossValues.size();
    }
  }
  losses.reserve(lossValues.size());
  for (size_t r = 0; r < n; ++r)
    for (uint64_t k = lossStart[r]; k < lossStart[r + 1]; ++k) losses.push_back({lossValues[k], static_cast<uint32_t>(r)});
  return out;
}

// The name, alphabetic-name and synonym indexes: keys of the names and synonyms, sorted.
void IndexBuilder::AddNameIndex(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const {
  const size_t n = order.size();
  const bool letters = part == LibraryPart::kAlphaNameIndex;
  std::vector<std::pair<NameKey, uint32_t>> keys;
  std::vector<uint8_t> isSynonym;
  for (size_t r = 0; r < n; ++r) {
    const uint32_t i = order[r];
    if (part != LibraryPart::kSynonymIndex) keys.push_back({MakeNameKey(names_[i], letters), static_cast<uint32_t>(r)});
    for (uint64_t k = synonymStart_[i]; k < synonymStart_[i + 1]; ++k)
      keys.push_back({MakeNameKey(synonyms_[k], letters), static_cast<uint32_t>(r)});
  }
  AddSorted(w, keys);
}

// The names in case-blind order with their rows.
void IndexBuilder::AddNameList(IndexFileWriter& w, const std::vector<uint32_t>& order) const {
  const size_t n = order.size();
  std::vector<uint32_t> rows(n);
  std::iota(rows.begin(), rows.end(), 0u);
  auto lower = [](std::string_view name) {
    std::string s(name);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::vector<std::string> keys(n);
  for (size_t r = 0; r < n; ++r) keys[r] = lower(names_[order[r]]);
  std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::string text;
  std::vector<uint64_t> offsets{0};
  for (uint32_t r : rows) {
    text += names_[order[r]];
    offsets.push_back(text.size());
  }
  w.AddBytes(kSecText, 1, text.size(), text.data());
  w.Add(kSecOffsets, offsets);
  w.Add(kSecRow, rows);
}

// Distinct contributor texts in first-seen order, and each row's number in that list.
void IndexBuilder::AddContributors(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const {
  const size_t n = order.size();
  std::vector<std::string> distinct;
  std::vector<int32_t> perRow(n, -1);
  std::unordered_map<std::string_view, int32_t> seen;
  for (size_t r = 0; r < n; ++r) {
    const std::string_view c = contributors_[order[r]];
    if (c.empty()) continue;
    auto [it, added] = seen.try_emplace(c, static_cast<int32_t>(distinct.size()));
    if (added) distinct.emplace_back(c);
    const int32_t at = it->second;
    perRow[r] = at;
  }
  if (part == LibraryPart::kContribIndex) {
    w.Add(kSecContributor, perRow);
  } else {
    std::string text;
    std::vector<uint64_t> offsets{0};
    for (const auto& c : distinct) {
      text += c;
      offsets.push_back(text.size());
    }
    w.AddBytes(kSecText, 1, text.size(), text.data());
    w.Add(kSecOffsets, offsets);
  }
}

// The structures or the string lists, row after row.
void IndexBuilder::AddTextData(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const {
  const size_t n = order.size();
  const bool structs = part == LibraryPart::kStructData;
  const auto& srcStart = structs ? structStart_ : stringStart_;
  const std::string& src = structs ? structs_ : strings_;
  std::string data;
  std::vector<uint64_t> offsets{0};
  for (size_t r = 0; r < n; ++r) {
    const uint32_t i = order[r];
    data.append(src, srcStart[i], srcStart[i + 1] - srcStart[i]);
    offsets.push_back(data.size());
  }
  w.AddBytes(kSecData, 1, data.size(), data.data());
  w.Add(kSecStart, offsets);
}

// The rows with a structure by CAS number.
void IndexBuilder::AddStructIndex(IndexFileWriter& w, const std::vector<int32_t>& cas,
                                  const std::vector<uint32_t>& order) const {
  const size_t n = order.size();
  std::vector<std::pair<int32_t, uint32_t>> p;
  for (size_t r = 0; r < n; ++r) {
    const uint32_t i = order[r];
    if (structStart_[i + 1] > structStart_[i]) p.push_back({cas[r], static_cast<uint32_t>(r)});
  }
  AddSorted(w, p);
}

// Hashes of the InChIKeys (whole, or their skeletons) with their rows, sorted.
void IndexBuilder::AddInchiIndex(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const {
  const size_t n = order.size();
  const size_t len = part == LibraryPart::kInchiSkeletonIndex ? 14 : 27;
  std::vector<std::pair<uint64_t, uint32_t>> p;
  for (size_t r = 0; r < n; ++r) {
    const std::string_view key = inchi_[order[r]].View();
    if (key.size() >= len) p.push_back({TextHash(key.substr(0, len)), static_cast<uint32_t>(r)});
  }
  AddSorted(w, p);
}

int32_t IndexBuilder::Write(const std::filesystem::path& folder, uint64_t generation, StatusReporter* status,
                            std::string* error) {
  const size_t n = ids_.size();
  if (n > UINT32_MAX) return kEngineLibraryFull;
  // Row order: ascending identifier. Spectra added in that order (as a new library gives
  // them) have their peaks written from where they are held, without a copy.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  const bool inOrder = std::is_sorted(ids_.begin(), ids_.end());
  if (!inOrder) std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return ids_[a] < ids_[b]; });
  auto byRow = [&](const auto& v) {
    std::decay_t<decltype(v)> out(n);
    for (size_t r = 0; r < n; ++r) out[r] = v[order[r]];
    return out;
  };

  RowValues rows = PeakRows(order, inOrder);
  const auto ids = byRow(ids_), mws = byRow(mw_), cas = byRow(cas_), registry = byRow(registry_);
  const auto exact = byRow(exact_), precursor = byRow(precursor_);

  auto pairsOf = [&](const auto& values, auto keep) {
    std::vector<std::pair<std::decay_t<decltype(values[0])>, uint32_t>> p;
    for (size_t r = 0; r < n; ++r)
      if (keep(values[r])) p.push_back({values[r], static_cast<uint32_t>(r)});
    return p;
  };
  auto nonZero = [](auto v) { return v != 0; };

  // Each file is made and written on its own (the arrays handed over below go to one file
  // each), so a few threads write them at once, each taking the next file not yet taken.
  // Each thread syncs its files once it has no more to write: a file's wait for the disk
  // then overlaps the writing of the next ones. Progress and cancel go through this thread only.
  const auto files = LibraryFiles(kind_);
  std::vector<int32_t> results(files.size(), kEngineOk);
  std::vector<std::string> errors(files.size());
  std::vector<std::unique_ptr<UnsyncedIndexFile>> unsynced(files.size());
  auto writeFile = [&](size_t fileIndex) -> int32_t {
    const auto& f = files[fileIndex];
    if (f.part == LibraryPart::kStore) return kEngineOk;
    IndexFileWriter w(PartTag(f.part), generation);
    switch (f.part) {
      case LibraryPart::kIds:
        w.Add(kSecIds, ids);
        w.Add(kSecStamps, byRow(stamps_));
        w.Add(kSecMw, mws);
        w.Add(kSecInchi, byRow(inchi_));
        w.Add(kSecCas, cas);
        w.Add(kSecRegistry, registry);
        break;
      // Arrays written to one file only are handed over, not copied.
      case LibraryPart::kPeakDirectory: w.Add(kSecStart, std::move(rows.start)); break;
      case LibraryPart::kPeaks:
        if (inOrder) {
          w.AddPieces(kSecMz, mz_.Blocks());
          w.AddPieces(kSecAbundance, abundance_.Blocks());
        } else {
          w.Add(kSecMz, std::move(rows.mz));
          w.Add(kSecAbundance, std::move(rows.ab));
        }
        break;
      case LibraryPart::kMaxMassData:
        w.Add(kSecMaxMass, rows.maxMass);
        w.Add(kSecBasePeak, rows.basePeak);
        break;
      case LibraryPart::kMaxMassIndex: AddSorted(w, pairsOf(rows.maxMass, nonZero)); break;
      case LibraryPart::kLossData:
        w.Add(kSecStart, std::move(rows.lossStart));
        w.Add(kSecLoss, std::move(rows.lossValues));
        break;
      case LibraryPart::kLossIndex: AddSorted(w, std::move(rows.losses)); break;
      case LibraryPart::kExactMassData: w.Add(kSecMass, exact); break;
      case LibraryPart::kExactMassIndex: AddSorted(w, pairsOf(exact, [](double v) { return v > 0; })); break;
      case LibraryPart::kPrecursorData: w.Add(kSecMass, precursor); break;
      case LibraryPart::kPrecursorIndex: AddSorted(w, pairsOf(precursor, [](double v) { return v > 0; })); break;
      case LibraryPart::kCasIndex: AddSorted(w, pairsOf(cas, nonZero)); break;
      case LibraryPart::kMwIndex: AddSorted(w, pairsOf(mws, nonZero)); break;
      case LibraryPart::kRegistryIndex: AddSorted(w, pairsOf(registry, nonZero)); break;
      case LibraryPart::kFormulaIndex:
        AddSorted(w, pairsOf(byRow(formula_), [](const FormulaKey& k) { return k.text[0] != 0; }));
        break;
      case LibraryPart::kNameIndex:
      case LibraryPart::kAlphaNameIndex:
      case LibraryPart::kSynonymIndex: AddNameIndex(w, f.part, order); break;
      case LibraryPart::kNameList: AddNameList(w, order); break;
      case LibraryPart::kContribData:
      case LibraryPart::kContribIndex: AddContributors(w, f.part, order); break;
      case LibraryPart::kStructData:
      case LibraryPart::kSynonymData: AddTextData(w, f.part, order); break;
      case LibraryPart::kStructIndex: AddStructIndex(w, cas, order); break;
      case LibraryPart::kInchiData: w.Add(kSecInchi, byRow(inchi_)); break;
      case LibraryPart::kInchiSkeletonIndex:
      case LibraryPart::kInchiKeyIndex: AddInchiIndex(w, f.part, order); break;
      case LibraryPart::kStore:
      case LibraryPart::kCount: break;
    }
    unsynced[fileIndex] = w.WriteUnsynced(LibraryFilePath(folder, f.name), &errors[fileIndex]);
    return unsynced[fileIndex] ? kEngineOk : kEngineIoError;
  };
  std::atomic<size_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  auto writeFiles = [&](bool reporting) {
    std::vector<size_t> written;
    for (;;) {
      if (reporting && status) {
        status->Fraction(done.load(), files.size());
        if (status->Cancelled()) stop = true;
      }
      const size_t k = stop ? files.size() : next++;
      if (k >= files.size()) break;
      results[k] = writeFile(k);
      if (results[k] != kEngineOk) stop = true;
      written.push_back(k);
      ++done;
    }
    for (const size_t k : written)
      if (unsynced[k] && !unsynced[k]->Sync(&errors[k])) results[k] = kEngineIoError;
  };
  std::vector<std::thread> helpers;
  const int helperCount = std::min(kMostFileWriters, search::UsableProcessors()) - 1;
  for (int i = 0; i < helperCount; ++i) helpers.emplace_back(writeFiles, false);
  writeFiles(true);
  for (auto& t : helpers) t.join();
  for (size_t k = 0; k < files.size(); ++k)
    if (results[k] != kEngineOk) {
      if (error) *error = errors[k];
      return results[k];
    }
  if (stop) return kEngineCancelled;
  if (status) status->Percent(100);
  return kEngineOk;
}

}  // namespace tolvan32
