/*
 * Works out which substructures each structure of a library holds and writes them as index files
 * and a text list. One pass over the rows perceives the structures, and their group counts decide
 * which groups enter the list. Memberships then become one bit per row and list entry, from which
 * the holder rows and peak profiles are derived. A substructure is known everywhere by its
 * position in the list, so the order of groups, bits, counts and text lines must stay the same.
 * The text list is written last, after the index files have succeeded.
 */
#include "platform/files.h"
#include "tolvan32/tools/substructure_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "tolvan32/index/library.h"
#include "tolvan32/index/substructure_spectra.h"
#include "tolvan32/index/substructure_table.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/packed_mass.h"
#include "yarbel/molecule.h"
#include "yarbel/uvector.h"

namespace tolvan32 {
namespace {

constexpr int kLeastStructures = 3;  // a group in fewer structures says too little

// The phenyl entry is not a standard group: it stands before them in the list, and its
// definition names no group.
constexpr int32_t kPhenylGroup = -1;

// The second character is tested too, so that Cl is not taken for carbon.
bool IsCarbon(const yarbel::PerceivedAtom& a) { return a.symbol[0] == 'C' && a.symbol[1] == '\0'; }

// A ring CH with no other heavy neighbour: in a six-membered carbon ring of five of them it
// carries a double bond, so that ring is a benzene ring.
bool RingCh(const yarbel::PerceivedAtom& a) {
  return IsCarbon(a) && a.hydrogens == 1 && a.neighbourCount == 2 && a.ringSize == 6;
}

// Whether the molecule (perceived with rings) has a C6H5- group: a ring carbon with one
// substituent whose six-membered ring runs through five CH back to it.
bool HasPhenyl(const yarbel::PerceivedMolecule& m) {
  for (int a = 0; a < m.atomCount; ++a) {
    const auto& root = m.atoms[a];
    // The root must be the substituted carbon: no hydrogen, and three neighbours, two in the ring
    // and one outside. Benzene itself therefore gives no phenyl group.
    if (!IsCarbon(root) || root.hydrogens != 0 || root.neighbourCount != 3 || root.ringSize != 6) continue;
    // Each neighbour is tried as the start of the walk, since the substituent may stand anywhere
    // among them. In toluene the methyl carbon fails RingCh at once, while a ring neighbour leads
    // through five CH back to the root.
    for (int i = 0; i < root.neighbourCount; ++i) {
      int previous = a, at = root.neighbours[i], steps = 0;
      while (steps < 5 && RingCh(m.atoms[at])) {
        const auto& atom = m.atoms[at];
        // RingCh has ensured exactly two neighbours, so the one we did not come from is the way
        // on.
        const int next = atom.neighbours[0] == previous ? atom.neighbours[1] : atom.neighbours[0];
        previous = at;
        at = next;
        ++steps;
      }
      // Both tests are needed: five CH passed, and the atom after them is the root again.
      if (steps == 5 && at == a) return true;
    }
  }
  return false;
}

// The nominal m/z of the peaks of at least kProfilePeakPercent of the base peak, ascending
// and each once.
std::vector<int32_t> ProfilePeaks(std::span<const int32_t> mz, std::span<const int32_t> abundance) {
  int64_t base = 0;
  for (int32_t a : abundance) base = std::max<int64_t>(base, a);
  std::vector<int32_t> out;
  for (size_t k = 0; k < mz.size(); ++k) {
    const int32_t nominal = NominalMz(mz[k]);
    // The product is taken in 64 bits so that large abundances cannot overflow. Without base > 0 a
    // spectrum of zero abundances would pass whole, as 0 >= 0. The m/z bounds keep mz - 1 a valid
    // column in the profile tables.
    if (base > 0 && int64_t{abundance[k]} * 100 >= base * kProfilePeakPercent && nominal >= 1 && nominal <= kMaxProfileMz)
      out.push_back(nominal);
  }
  std::sort(out.begin(), out.end());
  // Peaks that share a nominal m/z are counted once, so the profiles count spectra, not peaks. The
  // ascending order also lets the caller take back() as the largest m/z.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// SUBBIN.IN6 and SUBTYPES.DAT from the rows' memberships (`bits`, `words` a row) and peaks.
bool WriteRowsAndProfiles(const std::filesystem::path& folder, const LibraryIndex& snapshot, uint64_t generation,
                          const std::vector<int32_t>& groups, const std::vector<int32_t>& least,
                          const std::vector<uint8_t>& hasStructure, const std::vector<uint64_t>& bits, size_t words,
                          std::string* error) {
  const size_t n = groups.size(), rows = hasStructure.size();
  std::vector<std::vector<int32_t>> peaksOf(rows);
  size_t bins = 0;
  for (size_t r = 0; r < rows; ++r) {
    if (!hasStructure[r]) continue;
    peaksOf[r] = ProfilePeaks(snapshot.PeakMz(r), snapshot.PeakAbundance(r));
    if (!peaksOf[r].empty()) bins = std::max(bins, static_cast<size_t>(peaksOf[r].back()));
  }
  // peaks is a table of n rows by bins columns, where bins is the largest nominal m/z found and
  // column mz - 1 stands for mz. With 200 bins, m/z 77 of substructure 2 is at 2 * 200 + 76 = 476.
  std::vector<uint32_t> starts(n + 1, 0), holders, peaks(n * bins, 0), ofAll(bins, 0);
  std::vector<std::vector<uint32_t>> rowsOf(n);
  for (size_t r = 0; r < rows; ++r) {
    if (!hasStructure[r]) continue;
    for (int32_t mz : peaksOf[r]) ++ofAll[static_cast<size_t>(mz - 1)];
    for (size_t s = 0; s < n; ++s) {
      if (!((bits[r * words + s / 64] >> (s % 64)) & 1u)) continue;
      rowsOf[s].push_back(static_cast<uint32_t>(r));
      for (int32_t mz : peaksOf[r]) ++peaks[s * bins + static_cast<size_t>(mz - 1)];
    }
  }
  // Joins the row lists into one array with offsets: the holders of s run from starts[s] up to,
  // not including, starts[s + 1]. Lists of 2, 0 and 3 rows give starts 0, 2, 2, 5. Rows ascend
  // within each list because they were visited in order.
  for (size_t s = 0; s < n; ++s) {
    holders.insert(holders.end(), rowsOf[s].begin(), rowsOf[s].end());
    starts[s + 1] = static_cast<uint32_t>(holders.size());
  }
  IndexFileWriter subbin(kSubstructureRowsTag, generation);
  subbin.Add(kSecHolderStart, starts);
  subbin.Add(kSecHolderRow, holders);
  IndexFileWriter subtypes(kSubstructureTypesTag, generation);
  subtypes.Add(kSecGroup, groups);
  subtypes.Add(kSecLeast, least);
  subtypes.Add(kSecPeakRows, peaks);
  subtypes.Add(kSecPeakRowsOfAll, ofAll);
  return subbin.Write(LibraryFilePath(folder, kSubstructureRowsFileName), error) &&
         subtypes.Write(LibraryFilePath(folder, kSubstructureTypesFileName), error);
}

}  // namespace

int32_t WriteSubstructureFiles(const std::filesystem::path& folder, std::string* error) {
  std::unique_ptr<Library> library;
  if (const int32_t e = Library::Open(folder, &library, error); e != kEngineOk) return e;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = library->Index(&snapshot); e != kEngineOk) return e;
  const size_t rows = snapshot->size();
  const auto ids = snapshot->ids();
  const IndexFile* idFile = snapshot->File(LibraryPart::kIds);
  // The generation of the ID file is stamped into every index file written here, 0 when there is
  // no such file.
  const uint64_t generation = idFile ? idFile->generation() : 0;

  // The groups of every row's structure.
  std::vector<std::vector<int8_t>> counts(rows);
  std::vector<uint8_t> phenyl(rows, 0);
  std::vector<uint8_t> hasStructure(rows, 0);
  auto molecule = std::make_unique<yarbel::PerceivedMolecule>();
  // Only the spectra with a structure are read, found in one pass: each read is a statement
  // of its own, and reading every row took half of a million-spectrum build without any.
  std::vector<int32_t> withStructure;
  // The binary search below needs these IDs ascending, so it relies on the order of the callbacks.
  // If the pass fails, listed is false and every row is read instead.
  const bool listed = library->ForEachStructure([&withStructure](int32_t id, std::string_view) {
    withStructure.push_back(id);
  }) == kEngineOk;
  for (size_t r = 0; r < rows; ++r) {
    if (listed && !std::binary_search(withStructure.begin(), withStructure.end(), ids[r])) continue;
    StoredSpectrum s;
    if (library->Read(ids[r], &s) != kEngineOk || !s.structure) continue;
    // A structure that cannot be perceived leaves its row marked as having none, so it counts in
    // no total or profile.
    if (yarbel::PerceiveRecord(&*s.structure, yarbel::kWithTypes, molecule.get()) != 1) continue;
    counts[r].assign(yarbel::kStandardGroupCount, 0);
    yarbel::CountStandardGroups(*molecule, counts[r].data());
    // This fills the same molecule again, now with rings, so the standard groups must be counted
    // before it.
    phenyl[r] = yarbel::PerceiveRecord(&*s.structure, yarbel::kWithRings, molecule.get()) == 1 && HasPhenyl(*molecule);
    // Set only once counts[r] has been filled; the membership loop relies on this when it indexes
    // counts[r].
    hasStructure[r] = 1;
  }

  std::vector<SubstructureDefinition> list;
  std::vector<std::string> lines;
  // The phenyl entry is listed however few structures hold it, and it takes one of the
  // kMaxSubstructures places.
  list.push_back({kPhenylGroup, 1});
  lines.push_back("C6H5- phenyl group");
  for (int g = 0; g < yarbel::kStandardGroupCount && list.size() < kMaxSubstructures; ++g) {
    int found = 0;
    // Counts structures, not occurrences: a group found four times in one structure adds 1.
    for (const auto& c : counts) found += !c.empty() && c[static_cast<size_t>(g)] > 0;
    if (found < kLeastStructures) continue;
    list.push_back({g, 1});
    lines.push_back(std::string(yarbel::kStandardGroups[g].name) + " structural group " +
                    yarbel::kStandardGroups[g].name);
  }
  size_t structures = 0;
  for (uint8_t h : hasStructure) structures += h;
  // Checked before the first write, so a library without structures gets no files.
  if (structures == 0) {
    if (error) *error = "the library has no structures";
    return kEngineNotFound;
  }

  // Rounds up to whole 64-bit words: 64 entries take one word, 65 take two.
  const size_t words = (list.size() + 63) / 64;
  std::vector<uint64_t> bits(rows * words, 0);
  std::vector<uint32_t> holding(list.size(), 0);
  std::vector<int32_t> groups, least;
  for (const auto& d : list) {
    groups.push_back(d.group);
    least.push_back(d.least);
  }
  for (size_t r = 0; r < rows; ++r) {
    if (!hasStructure[r]) continue;
    for (size_t s = 0; s < list.size(); ++s) {
      const bool holds = list[s].group == kPhenylGroup ? phenyl[r] != 0
                                                       : counts[r][static_cast<size_t>(list[s].group)] >= list[s].least;
      if (!holds) continue;
      // Entry 70 is bit 6 of the row's second word; WriteRowsAndProfiles reads the bits back by
      // the same rule.
      bits[r * words + s / 64] |= uint64_t{1} << (s % 64);
      ++holding[s];
    }
  }
  IndexFileWriter fits(kSubstructureFitsTag, generation);
  fits.Add(kSecGroup, groups);
  fits.Add(kSecLeast, least);
  IndexFileWriter binsub(kSubstructureBitsTag, generation);
  binsub.Add(kSecBits, bits);
  binsub.Add(kSecHasStructure, hasStructure);
  IndexFileWriter subsum(kSubstructureSumTag, generation);
  subsum.Add(kSecCount, holding);
  subsum.Add(kSecTotal, std::vector<uint32_t>{static_cast<uint32_t>(structures)});
  if (!fits.Write(LibraryFilePath(folder, kSubstructureFitsFileName), error) ||
      !binsub.Write(LibraryFilePath(folder, kSubstructureBitsFileName), error) ||
      !subsum.Write(LibraryFilePath(folder, kSubstructureSumFileName), error) ||
      !WriteRowsAndProfiles(folder, *snapshot, generation, groups, least, hasStructure, bits, words, error))
    return kEngineIoError;
  // The list as the client reads it: "code description", one a line.
  const auto info = LibraryFilePath(folder, kSubstructureInfoFileName);
  // Written under a temporary name and renamed only when complete, so a failed write does not
  // spoil an earlier list.
  const auto temporary = platform::TemporaryFileName(info);
  std::string text;
  for (size_t s = 0; s < lines.size(); ++s) {
    char tail[48];
    std::snprintf(tail, sizeof tail, ", in %u of %zu structures", holding[s], structures);
    // The text is cut to 127 characters before the line end is added, so an overlong line loses
    // the end of its count, not its code.
    text += (lines[s] + tail).substr(0, 127) + "\r\n";
  }
  if (!platform::WriteWholeFile(temporary, text)) {
    if (error) *error = "cannot write " + info.string();
    std::filesystem::remove(temporary);
    return kEngineIoError;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, info, ec);
  if (ec) {
    if (error) *error = "cannot write " + info.string() + ": " + ec.message();
    return kEngineIoError;
  }
  return kEngineOk;
}

}  // namespace tolvan32
