#pragma once
// The InChIKey equivalence store of a library: for every spectrum with an InChIKey its
// identifier, registry and CAS numbers, nominal MW and key, in one SQLite table, so that the
// compounds of one skeleton (the key's first block) are found from any of them.
//
// Equivalents of a compound are the other compounds of its skeleton: those with the very same
// key always (the same structure under another number), stereo variants (another second block
// at the same nominal MW) when asked for, isotope variants (another nominal MW: labelled atoms)
// when asked for. A compound is named by its CAS number when above 0, else by its registry
// number negated; equivalents come back as the registry number when above 0, else as the CAS
// number negated. A spectrum with neither cannot be named and is left out.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace tamrix {

struct KeyedSpectrum {
  int32_t id = 0;
  int32_t registryNumber = 0;
  int32_t casNumber = 0;
  int32_t nominalMW = 0;
  std::string inchiKey;  // "XXXXXXXXXXXXXX-YYYYYYYYSA-N"; rows without a key are not stored
};

// The first block of an InChIKey: its 14 letters, empty when the text is no InChIKey.
std::string InChIKeySkeleton(std::string_view key);

// Writes the store of `spectra` to `file` through a temporary file renamed into place, so that
// a reader sees the old store or the new one. False with a reason when it cannot be written.
bool WriteEquivalenceStore(const std::filesystem::path& file, const std::vector<KeyedSpectrum>& spectra,
                           std::string* why);

class EquivalenceStore {
 public:
  EquivalenceStore() = default;
  ~EquivalenceStore();
  EquivalenceStore(const EquivalenceStore&) = delete;
  EquivalenceStore& operator=(const EquivalenceStore&) = delete;

  // Opens a store read-only; false (and nothing open) when the file is missing or is no store.
  bool Open(const std::filesystem::path& file, std::string* why = nullptr);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // The equivalents of the compound `key` (see above), in identifier order without repeats.
  // False when the store is not open or holds no spectrum of that compound.
  bool Equivalents(int32_t key, bool isotope, bool stereo, std::vector<int32_t>& out) const;
  // The identifiers of the spectra that share the skeleton of spectrum `id`, itself included,
  // ascending; empty when it has no key.
  std::vector<int32_t> SkeletonGroup(int32_t id) const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tamrix
