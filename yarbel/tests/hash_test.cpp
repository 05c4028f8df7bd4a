// The structure hash: keys of small molecules worked by hand, the same key for every
// numbering of MassBank's structures, and the hash database of ei.sdf written through the
// library's exports and searched by key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/formats/imported_spectrum.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"
#include "yarbel/molecule.h"
#include "yarbel/structure_hash.h"
#include "yarbel/tests/drawings.h"
#include "yarbel/tests/library.h"
#include "yarbel/tests/massbank_hashes.h"

using yarbel_test::Draw;
using yarbel_test::Lib;
using yarbel_test::MassBankHashes;
using yarbel_test::Hashes;

namespace {

// Checks the way from a structure record to its 32-bit key, and the files that find structures by
// that key. A record is perceived, its atoms become a weighted matrix, and the eigenvalues of that
// matrix are summed into the key; HashOf keeps these stages so that a test can compare each one.
// The HashFile tests write small files directly, then sort and read them. The HashDatabase tests
// go through the library's handle instead, which has to be closed before the hash file is read,
// because the key lookup works on sorted records.
struct Hashed {
  int result = 0;
  uint32_t key = 0;
  std::vector<double> eigenvalues;
  // The n x n entries in one list; the matrix is symmetric, so rows and columns read the same.
  std::vector<double> matrix;
};

// The matrix comes from a call of its own, because ComputeStructureHash hands back the eigenvalues
// and the record but not the matrix behind them.
Hashed HashOf(const StructureRecord& record) {
  Hashed h;
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  EXPECT_EQ(yarbel::PerceiveRecord(&record, yarbel::kPlainAtoms, m.get()), 1);
  yarbel::BuildWeightedAtomMatrix(*m, h.matrix);
  yarbel::HashRecord r;
  h.result = yarbel::ComputeStructureHash(*m, h.eigenvalues, r);
  h.key = r.key;
  // The hash is also stored in the molecule, which is why the molecule is passed writable; a
  // molecule without a key must hold 0 there.
  EXPECT_EQ(m->hashKey, h.result == 1 ? r.key : 0u);
  return h;
}

TEST(StructureHash, KeysOfSmallMolecules) {
  const StructureRecord ethane = Draw({"", ""}, {{0, 1, 1}});
  const StructureRecord ethanol = Draw({"", "", "OH"}, {{0, 1, 1}, {1, 2, 1}});
  const StructureRecord dimethylSulfide = Draw({"", "S", ""}, {{0, 1, 1}, {1, 2, 1}});
  // Explicit hydrogens fold into the counts: the same key as the plain drawing.
  const StructureRecord ethaneWithHydrogens =
      Draw({"", "", "H", "H", "H", "H", "H", "H"},
           {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}});
  struct Case {
    const char* name;
    const StructureRecord* record;
    uint32_t key;
    // The expected entries follow one rule. An atom's diagonal is its element weight + 19 per
    // neighbour + 31 per hydrogen: 69 + 19 + 3 x 31 = 181 for a methyl, 71 + 19 + 31 = 121 for the
    // hydroxyl. A bonded pair holds the sum of its two diagonals, such as 181 + 169 = 350 in
    // ethanol, and an unbonded pair holds 0.
    std::vector<double> matrix;
  } cases[] = {
      {"ethane", &ethane, 101360000u, {181, 362, 362, 181}},
      {"ethane, hydrogens drawn", &ethaneWithHydrogens, 101360000u, {181, 362, 362, 181}},
      {"ethanol", &ethanol, 104643177u, {181, 350, 0, 350, 169, 290, 0, 290, 121}},
      // Sulfur weighs nothing: 19 x 2 on the diagonal, 69 + 19 x 3 + 31 x 3 to each carbon.
      {"dimethyl sulfide", &dimethylSulfide, 84425359u, {181, 219, 0, 219, 38, 219, 0, 219, 181}},
  };
  for (const Case& c : cases) {
    const Hashed h = HashOf(*c.record);
    EXPECT_EQ(h.result, 1) << c.name;
    EXPECT_EQ(h.key, c.key) << c.name;
    EXPECT_EQ(h.matrix, c.matrix) << c.name;
  }
  // [[181, 362], [362, 181]] has the eigenvalues 181 - 362 and 181 + 362. With two values both
  // count twice, so the key is 2 x (181 + 543) x 70000.0001 = 101360000.14, rounded down to
  // 101360000.
  const std::vector<double> ethaneValues = HashOf(ethane).eigenvalues;
  ASSERT_EQ(ethaneValues.size(), 2u);
  EXPECT_NEAR(ethaneValues[0], -181, 1e-9);
  EXPECT_NEAR(ethaneValues[1], 543, 1e-9);

  // Bond types never enter: Kekule and aromatic benzene share key and eigenvalues.
  std::vector<yarbel_test::Bond> kekule, aromatic;
  for (int i = 0; i < 6; ++i) {
    // Bonds alternate between 2 and 1 round the ring; the remainder by 6 closes it from atom 5
    // back to atom 0.
    kekule.push_back({i, (i + 1) % 6, i % 2 ? 1 : 2});
    aromatic.push_back({i, (i + 1) % 6, 4});
  }
  const Hashed k = HashOf(Draw(std::vector<std::string>(6), kekule));
  const Hashed a = HashOf(Draw(std::vector<std::string>(6), aromatic));
  EXPECT_EQ(k.key, a.key);
  // Exact equality is right here: both drawings give the same matrix in the same atom order, so
  // the arithmetic is identical too.
  EXPECT_EQ(k.eigenvalues, a.eigenvalues);
}

TEST(StructureHash, ElementWeightsAndKeyLimits) {
  struct Case {
    const char* symbol;
    // An element of weight 0 still enters the matrix through its neighbour and hydrogen counts, as
    // the 38 of the sulfur above shows.
    uint32_t weight;
  } cases[] = {{"H", 65}, {"C", 69}, {"N", 70}, {"O", 71}, {"Cl", 80}, {"Br", 98}, {"S", 0}, {"?", 0}, {".", 0}};
  for (const Case& c : cases) {
    yarbel::PerceivedAtom atom{};
    yarbel::SetElement(atom, c.symbol);
    EXPECT_EQ(yarbel::ElementWeight(atom), c.weight) << c.symbol;
  }
  uint32_t key = 7;
  // One value counts twice, as the two smallest of longer lists do.
  ASSERT_EQ(yarbel::HashKeyFromEigenvalues({-2.5}, key), 1);
  // 5 x 70000.0001 = 350000.0005; adding one half and taking the floor rounds it to 350000. The
  // sign of -2.5 is dropped before summing.
  EXPECT_EQ(key, static_cast<uint32_t>(std::floor(5.0L * 70000.0001L + 0.5L)));
  ASSERT_EQ(yarbel::HashKeyFromEigenvalues({-1, 2, 10}, key), 1);
  // The 13 is the sum of the absolute values, 1 + 2 + 10; the 1 and 2 in front are the two
  // smallest values counted a second time.
  EXPECT_EQ(key, 1120000u);  // (1 + 2 + 13) x 70000.0001, rounded
  // The largest sum gives a key just below 2^32; anything above has no key.
  ASSERT_EQ(yarbel::HashKeyFromEigenvalues({0, 0, 61356.67555520475}, key), 1);
  // The product is about 4294967295, one below 2^32. The check leaves a few units of room for
  // rounding.
  EXPECT_GE(key, 4294967290u);
  // A marker value, to show below that a refused list leaves the caller's key untouched.
  key = 7;
  // 61356.68 x 70000.0001 is about 4294967606, some 310 above 2^32, so it would wrap round to a
  // small key if it were cut to 32 bits.
  EXPECT_EQ(yarbel::HashKeyFromEigenvalues({0, 0, 61356.68}, key), -69);
  EXPECT_EQ(key, 7u);
}

// The molecule with atom a moved to place order[a], each neighbour list shuffled too.
yarbel::PerceivedMolecule Renumbered(const yarbel::PerceivedMolecule& m, std::mt19937& random) {
  // order is a permutation of 0 .. atomCount-1, so every atom slot of the copy is overwritten
  // exactly once.
  std::vector<int> order(static_cast<size_t>(m.atomCount));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), random);
  yarbel::PerceivedMolecule out = m;
  for (int a = 0; a < m.atomCount; ++a) {
    yarbel::PerceivedAtom atom = m.atoms[a];
    std::vector<std::pair<int, int>> links;
    // Each neighbour travels with its bond type as a pair, so the shuffle cannot separate them.
    // The neighbour's number is translated to its new place at the same time.
    for (int i = 0; i < atom.neighbourCount; ++i) links.push_back({order[atom.neighbours[i]], atom.bondTypes[i]});
    std::shuffle(links.begin(), links.end(), random);
    for (size_t i = 0; i < links.size(); ++i) {
      atom.neighbours[i] = static_cast<uint8_t>(links[i].first);
      atom.bondTypes[i] = static_cast<uint8_t>(links[i].second);
    }
    out.atoms[order[static_cast<size_t>(a)]] = atom;
  }
  return out;
}

TEST(StructureHash, EveryMassBankStructureKeepsItsKeyWhenRenumbered) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  ASSERT_TRUE(reader) << error;
  // A fixed seed repeats the same numberings from run to run, so a failure can be reproduced.
  std::mt19937 random(77);
  formats::ImportedSpectrum s;
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  int hashed = 0, differing = 0;
  while (reader->Next(s)) {
    // Entries without a structure, or whose structure cannot be perceived, are passed over; the
    // count at the end guards against passing over too many.
    if (!s.structure || yarbel::PerceiveRecord(&*s.structure, yarbel::kPlainAtoms, m.get()) != 1) continue;
    std::vector<double> original, renumbered;
    yarbel::HashRecord first, second;
    if (yarbel::ComputeStructureHash(*m, original, first) != 1) continue;
    ++hashed;
    auto shuffled = std::make_unique<yarbel::PerceivedMolecule>(Renumbered(*m, random));
    ASSERT_EQ(yarbel::ComputeStructureHash(*shuffled, renumbered, second), 1) << s.name;
    ASSERT_EQ(renumbered.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
      // Another atom order changes the order of the floating-point operations, so the values may
      // differ in their last digits. The 1 + keeps the tolerance usable for eigenvalues near zero.
      ASSERT_NEAR(renumbered[i], original[i], 1e-9 * (1 + std::fabs(original[i]))) << s.name;
    }
    if (first.key != second.key) {
      ++differing;
      // Unlike the ASSERT lines, this does not end the test, so one run lists each structure whose
      // key moved.
      ADD_FAILURE() << s.name << ": " << first.key << " renumbered " << second.key;
    }
  }
  EXPECT_GT(hashed, 11000);
  EXPECT_EQ(differing, 0);
}

TEST(HashFile, SortsKeysUnsignedAndFindsEveryRun) {
  testing_support::TempDir dir;
  const std::string path = (dir / "h").string();
  const auto write = [&](const std::vector<uint32_t>& keys) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < keys.size(); ++i) {
      // Identifiers count from 1 in writing order, which lets the sorted result show where each
      // record came from.
      const int32_t id = static_cast<int32_t>(i + 1), offset = 0;
      out.write(reinterpret_cast<const char*>(&keys[i]), 4);
      out.write(reinterpret_cast<const char*>(&id), 4);
      out.write(reinterpret_cast<const char*>(&offset), 4);
    }
  };
  const auto run = [&](uint32_t key, int64_t& first, int64_t& last) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A record is 12 bytes: key, identifier and offset, four bytes each.
    const int64_t records = static_cast<int64_t>(std::filesystem::file_size(path) / 12);
    // On success first and last are both inclusive record numbers; a single match gives first ==
    // last.
    const int found = yarbel::FindKeyRun(f, records, key, first, last);
    std::fclose(f);
    return found;
  };
  // Keys of 2^31 and above sort after the small ones; equal keys keep their order.
  write({0xFFFFFFFFu, 5, 0x80000000u, 5, 7});
  ASSERT_EQ(yarbel::SortHashFile(path.c_str()), 1);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<std::pair<uint32_t, int32_t>> sorted;
  for (int64_t i = 0; i < 5; ++i) {
    yarbel::HashRecord r;
    ASSERT_EQ(yarbel::ReadHashRecord(f, i, r), 1);
    sorted.push_back({r.key, r.identifier});
  }
  std::fclose(f);
  EXPECT_EQ(sorted, (std::vector<std::pair<uint32_t, int32_t>>{
                        {5, 2}, {5, 4}, {7, 5}, {0x80000000u, 3}, {0xFFFFFFFFu, 1}}));
  int64_t first = -1, last = -1;
  EXPECT_EQ(run(5, first, last), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(run(0xFFFFFFFFu, first, last), 1);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 4);
  // 6 lies between the stored keys 5 and 7, so this is a miss inside the file, not beyond its
  // ends.
  EXPECT_EQ(run(6, first, last), 0);
  EXPECT_EQ(run(0x80000001u, first, last), 0);
  // Two records: both ends are found.
  write({10, 20});
  EXPECT_EQ(run(10, first, last), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(run(20, first, last), 1);
  EXPECT_EQ(first, 1);
  // A size that is no whole number of records is refused, not sorted.
  std::ofstream(path, std::ios::binary | std::ios::app).write("xyz", 3);
  // The three added bytes make 2 x 12 + 3 = 27.
  EXPECT_EQ(yarbel::SortHashFile(path.c_str()), -69);
}

TEST(HashFile, EigenvalueRecordsAreCheckedBeforeUse) {
  testing_support::TempDir dir;
  const std::string path = (dir / "e").string();
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  // The return value is the offset where the record starts. A record is a four-byte count followed
  // by eight-byte values, so two values take 4 + 2 x 8 = 20 bytes and the next record starts at
  // 20.
  EXPECT_EQ(yarbel::WriteEigenvalueRecord({-181, 543}, f), 0);
  EXPECT_EQ(yarbel::WriteEigenvalueRecord({1.5}, f), 20);
  const int32_t huge = 1000000, none = 0;
  std::fwrite(&huge, 4, 1, f);
  std::fwrite(&none, 4, 1, f);
  // The same stream is read next, and C requires a flush or a seek between writing and reading.
  std::fflush(f);
  const int64_t size = 20 + 12 + 8;
  std::vector<double> out;
  EXPECT_EQ(yarbel::ReadEigenvalueRecord(f, size, 0, out), 1);
  EXPECT_EQ(out, (std::vector<double>{-181, 543}));
  EXPECT_EQ(yarbel::ReadEigenvalueRecord(f, size, 20, out), 1);
  EXPECT_EQ(out, (std::vector<double>{1.5}));
  EXPECT_EQ(yarbel::ReadEigenvalueRecord(f, size, 32, out), -69);  // n of a million
  // At 36 the four bytes of the count still fit in the file, so it is the value 0 that is refused.
  EXPECT_EQ(yarbel::ReadEigenvalueRecord(f, size, 36, out), -69);  // n of 0
  EXPECT_EQ(yarbel::ReadEigenvalueRecord(f, size, 12, out), -69);  // runs past the end
  EXPECT_EQ(yarbel::ReadEigenvalueRecord(f, size, -4, out), -69);
  // An offset equal to the file size leaves no room even for the count.
  EXPECT_EQ(yarbel::ReadEigenvalueRecord(f, size, size, out), -69);
  std::fclose(f);
}

TEST(HashDatabase, EveryMassBankStructureIsFoundByItsKey) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const MassBankHashes* db = Hashes();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->offered, 11710);
  EXPECT_GT(db->added, 11300);
  EXPECT_EQ(db->closedCount, db->added);
  EXPECT_EQ(Lib().numberOfHashes(db->hash.c_str()), db->added);
  std::FILE* f = std::fopen(db->hash.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::map<int, uint32_t> keyOf;
  uint32_t previous = 0;
  for (int64_t i = 0; i < db->added; ++i) {
    yarbel::HashRecord r;
    ASSERT_EQ(yarbel::ReadHashRecord(f, i, r), 1);
    ASSERT_GE(r.key, previous) << "record " << i;
    // Equal neighbours are allowed, since several structures may share a key.
    previous = r.key;
    keyOf[r.identifier] = r.key;
  }
  // Equal sizes mean that no identifier was stored twice, as a repeat would have collapsed in the
  // map.
  ASSERT_EQ(keyOf.size(), db->structures.size());
  // Every structure: the run of its freshly computed key holds its identifier.
  for (const auto& [id, record] : db->structures) {
    const Hashed h = HashOf(record);
    ASSERT_EQ(h.result, 1);
    EXPECT_EQ(h.key, keyOf[id]) << db->names.at(id);
    int64_t first = 0, last = -1;
    ASSERT_EQ(yarbel::FindKeyRun(f, db->added, h.key, first, last), 1) << db->names.at(id);
    // A run may hold other structures with the same key, so the whole run is searched for this
    // identifier.
    bool found = false;
    for (int64_t i = first; i <= last; ++i) {
      yarbel::HashRecord r;
      ASSERT_EQ(yarbel::ReadHashRecord(f, i, r), 1);
      found = found || r.identifier == id;
    }
    EXPECT_TRUE(found) << db->names.at(id);
  }
  std::fclose(f);
  // Spectra of one compound (one InChIKey skeleton: the same constitution, stereo left out)
  // share one key, unless their records draw the compound differently.
  std::map<std::string, std::set<uint32_t>> keysOfSkeleton;
  for (const auto& [id, skeleton] : db->skeletons) keysOfSkeleton[skeleton].insert(keyOf[id]);
  int compounds = 0, oneKey = 0;
  for (const auto& [skeleton, keys] : keysOfSkeleton) {
    int members = 0;
    for (const auto& [id, s] : db->skeletons) members += s == skeleton;
    // A compound with one spectrum has one key by necessity and would only flatter the share.
    if (members < 2) continue;
    ++compounds;
    oneKey += keys.size() == 1;
    if (keys.size() > 1) std::printf("%s: %zu keys\n", skeleton.c_str(), keys.size());
  }
  std::printf("compounds with several spectra: %d, with one key: %d\n", compounds, oneKey);
  // Without this lower bound an empty set of compounds would pass the next check as 0 >= 0.
  EXPECT_GT(compounds, 500);
  EXPECT_GE(oneKey, compounds * 99 / 100);
}

TEST(HashDatabase, ArgumentsAndSmallFiles) {
  ASSERT_NE(Lib().handle, nullptr);
  testing_support::TempDir dir;
  const std::string hash = (dir / "h").string(), values = (dir / "e").string();
  EXPECT_EQ(Lib().createHash(nullptr, values.c_str()), nullptr);
  // The eigenvalue file lies in a directory that does not exist, so it cannot be created.
  EXPECT_EQ(Lib().createHash(hash.c_str(), (dir / "none" / "e").string().c_str()), nullptr);
  EXPECT_EQ(Lib().closeHash(nullptr), 0);
  EXPECT_EQ(Lib().numberOfHashes((dir / "none").string().c_str()), 0);
  HashDbHandle* h = Lib().createHash(hash.c_str(), values.c_str());
  ASSERT_NE(h, nullptr);
  const StructureRecord ethanol = Draw({"", "", "OH"}, {{0, 1, 1}, {1, 2, 1}});
  const StructureRecord ethane = Draw({"", ""}, {{0, 1, 1}});
  const StructureRecord noBond{};
  EXPECT_EQ(Lib().addHash(h, 1, &ethanol), 1);
  EXPECT_EQ(Lib().addHash(h, 2, &ethane), 1);
  EXPECT_EQ(Lib().addHash(h, 3, &noBond), 0);
  EXPECT_EQ(Lib().addHash(h, 4, nullptr), 0);
  EXPECT_EQ(Lib().addHash(nullptr, 5, &ethane), 0);
  // Only the two accepted structures count; the refused ones leave no record.
  EXPECT_EQ(Lib().closeHash(h), 2);
  // Sorted: ethane (101360000) before ethanol (104643177); offsets point at each one's
  // eigenvalue record, written in adding order.
  std::ifstream in(hash, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 24u);
  uint32_t r[6];
  std::memcpy(r, bytes.data(), 24);
  // Ethanol was added first and has three eigenvalues, so its record fills bytes 0 to 27 (4 + 3 x
  // 8) and ethane's starts at 28.
  EXPECT_EQ(std::vector<uint32_t>(r, r + 6), (std::vector<uint32_t>{101360000u, 2, 28, 104643177u, 1, 0}));
  EXPECT_EQ(std::filesystem::file_size(values), 28u + 20u);
  EXPECT_EQ(Lib().numberOfHashes(hash.c_str()), 2);

  // A database closed without records: empty files, nothing read or written out of nothing.
  HashDbHandle* none = Lib().createHash(hash.c_str(), values.c_str());
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(Lib().closeHash(none), 0);
  // The same path held 24 bytes before, so creating a database empties an existing file.
  EXPECT_EQ(std::filesystem::file_size(hash), 0u);
  EXPECT_EQ(Lib().numberOfHashes(hash.c_str()), 0);
}

}  // namespace
