#pragma once
// Read access to a library's derived files for the searches: compact, memory-mapped arrays
// in identifier order ("rows"), and sorted keys that point back at rows.
//
//   auto lib = tolvan32::Engine::Instance().Library(position);   // engine_state.h
//   std::shared_ptr<const LibraryIndex> index;
//   if (lib->Index(&index) == kEngineOk) {
//     for (size_t row = 0; row < index->size(); ++row) {
//       auto mz = index->PeakMz(row); auto ab = index->PeakAbundance(row);  // int32 arrays
//       ... index->ids()[row], index->nominalMW()[row], index->inchiKeys()[row].View() ...
//     }
//   }
//
// A LibraryIndex is an immutable snapshot: it stays valid (and mapped) for as long as the
// caller holds it, even when the library changes and a newer snapshot is built.

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "tolvan32/index/index_file.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {

// A fixed-size text key, NUL-padded (InChIKeys, name and formula keys).
template <size_t N>
struct FixedKey {
  char text[N];
  std::string_view View() const { return {text, strnlen(text, N)}; }
  friend bool operator<(const FixedKey& a, const FixedKey& b) { return std::string_view(a.text, N) < std::string_view(b.text, N); }
};
using InchiKeyText = FixedKey<28>;
using NameKey = FixedKey<20>;     // letters (and digits) of a name, upper case, at most 19
using FormulaKey = FixedKey<24>;  // the formula as stored

// Keys in ascending order with the row each belongs to.
template <typename K>
struct SortedKeys {
  std::span<const K> keys;
  std::span<const uint32_t> rows;
  // The positions [first, last) of the keys in lo..hi (both included).
  std::pair<size_t, size_t> Range(const K& lo, const K& hi) const {
    const auto b = std::lower_bound(keys.begin(), keys.end(), lo);
    const auto e = std::upper_bound(b, keys.end(), hi);
    return {static_cast<size_t>(b - keys.begin()), static_cast<size_t>(e - keys.begin())};
  }
};

class LibraryIndex {
 public:
  // Maps and verifies every derived file of the library at `folder`; each must be of store
  // generation `generation`. kEngineDamagedLibrary when one is missing, stale or damaged
  // (`bad` names it).
  static int32_t Load(const std::filesystem::path& folder, LibraryKind kind, uint64_t generation,
                      std::shared_ptr<const LibraryIndex>* out, std::string* bad = nullptr);

  LibraryKind kind() const { return kind_; }
  size_t size() const { return ids_.size(); }

  std::span<const int32_t> ids() const { return ids_; }         // ascending
  std::span<const int32_t> stamps() const { return stamps_; }
  std::span<const int32_t> nominalMW() const { return mw_; }
  std::span<const int32_t> casNumbers() const { return cas_; }       // 0: none
  std::span<const int32_t> registryNumbers() const { return registry_; }  // 0: none
  std::span<const InchiKeyText> inchiKeys() const { return inchi_; }
  std::span<const double> exactMass() const { return exactMass_; }     // 0: none
  std::span<const double> precursorMz() const { return precursor_; }   // 0: none
  std::span<const int32_t> maxMass() const { return maxMass_; }        // highest nominal m/z
  std::span<const int32_t> basePeak() const { return basePeak_; }      // m/z of the tallest peak

  // Peaks of all spectra back to back; row r has [peakStart()[r], peakStart()[r + 1]).
  std::span<const uint64_t> peakStart() const { return peakStart_; }
  std::span<const int32_t> allPeakMz() const { return peakMz_; }
  std::span<const int32_t> allPeakAbundance() const { return peakAbundance_; }
  std::span<const int32_t> PeakMz(size_t row) const { return peakMz_.subspan(peakStart_[row], PeakCount(row)); }
  std::span<const int32_t> PeakAbundance(size_t row) const {
    return peakAbundance_.subspan(peakStart_[row], PeakCount(row));
  }
  size_t PeakCount(size_t row) const { return static_cast<size_t>(peakStart_[row + 1] - peakStart_[row]); }

  SortedKeys<int32_t> byMW() const { return keys(LibraryPart::kMwIndex); }  // empty for replicates
  SortedKeys<int32_t> byCas() const { return keys(LibraryPart::kCasIndex); }
  SortedKeys<int32_t> byMaxMass() const { return keys(LibraryPart::kMaxMassIndex); }
  SortedKeys<int32_t> byLoss() const { return keys(LibraryPart::kLossIndex); }
  SortedKeys<int32_t> byRegistry() const { return keys(LibraryPart::kRegistryIndex); }  // main, replicate
  SortedKeys<double> byExactMass() const { return keys<double>(LibraryPart::kExactMassIndex); }
  SortedKeys<double> byPrecursor() const { return keys<double>(LibraryPart::kPrecursorIndex); }
  SortedKeys<FormulaKey> byFormula() const { return keys<FormulaKey>(LibraryPart::kFormulaIndex); }
  SortedKeys<NameKey> byNameKey() const { return keys<NameKey>(LibraryPart::kNameIndex); }

  // The row of an identifier, nullopt when the library has none.
  std::optional<size_t> RowOf(int32_t id) const;

  // Any derived file of the library (nullptr when the kind has none), for sections not
  // offered above.
  const IndexFile* File(LibraryPart part) const { return files_[static_cast<size_t>(part)].get(); }

 private:
  LibraryIndex() = default;
  template <typename K = int32_t>
  SortedKeys<K> keys(LibraryPart part) const;

  LibraryKind kind_ = LibraryKind::kUser;
  std::unique_ptr<IndexFile> files_[static_cast<size_t>(LibraryPart::kCount)];
  std::span<const int32_t> ids_, stamps_, mw_, cas_, registry_, maxMass_, basePeak_, peakMz_, peakAbundance_;
  std::span<const InchiKeyText> inchi_;
  std::span<const double> exactMass_, precursor_;
  std::span<const uint64_t> peakStart_;
};

// Section tags used inside the derived files.
inline constexpr uint32_t kSecIds = FourCC("ID  ");
inline constexpr uint32_t kSecStamps = FourCC("STMP");
inline constexpr uint32_t kSecMw = FourCC("NMW ");
inline constexpr uint32_t kSecInchi = FourCC("IKEY");
inline constexpr uint32_t kSecCas = FourCC("CAS ");
inline constexpr uint32_t kSecRegistry = FourCC("REG ");
inline constexpr uint32_t kSecStart = FourCC("STRT");
inline constexpr uint32_t kSecMz = FourCC("MZ  ");
inline constexpr uint32_t kSecAbundance = FourCC("ABUN");
inline constexpr uint32_t kSecMaxMass = FourCC("MAXM");
inline constexpr uint32_t kSecBasePeak = FourCC("BASE");
inline constexpr uint32_t kSecLoss = FourCC("LOSS");
inline constexpr uint32_t kSecMass = FourCC("MASS");
inline constexpr uint32_t kSecKey = FourCC("KEY ");
inline constexpr uint32_t kSecRow = FourCC("ROW ");
inline constexpr uint32_t kSecText = FourCC("TEXT");
inline constexpr uint32_t kSecOffsets = FourCC("OFFS");
inline constexpr uint32_t kSecSynonymFlag = FourCC("SYN ");
inline constexpr uint32_t kSecContributor = FourCC("CTRB");
inline constexpr uint32_t kSecData = FourCC("DATA");

}  // namespace tolvan32
