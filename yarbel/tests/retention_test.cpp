// Retention indices through the library's exports, on retention folders written here: the
// measured values by CAS number, the estimates by group increments, the reference texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/testing/test_support.h"
#include "yarbel/retention.h"
#include "yarbel/tests/drawings.h"
#include "yarbel/tests/group_checksum.h"
#include "yarbel/tests/library.h"

using yarbel_test::Draw;
using yarbel_test::Lib;

namespace {

// Stems of the fourteen phase files, to which CheckNeedsAllNineteen adds ".rtn". The order here is
// not that of the answer slots, which Named checks.
const char* const kPhaseFiles[] = {"apiezon", "apolan", "carbowax", "CW1",    "dorvelcw", "dorvelse", "ov1",
                                   "ov101",   "ov17",   "se30",     "squlan", "sdtlOV1",  "sdtlCW",   "sdtlSE54"};

// Appends the object's bytes as they lie in memory, so the type at the call fixes the field's
// width. That is why constants are passed as int32_t{...}, and why a change of argument type would
// shift the fields after it.
template <typename T>
void Put(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Measured values: (CAS, index, phase) records, sorted here by CAS.
void WriteMeasured(const std::filesystem::path& folder, std::vector<std::tuple<int32_t, int16_t, int16_t>> values) {
  // The sort looks at the CAS number alone and is stable, so records of one compound stay in the
  // order the test gave them.
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  // A record takes 12 bytes: 4 for the CAS number, 2 for the index, 2 for the phase code and a
  // closing 4-byte -1. There is no header, so an empty list gives an empty file.
  std::string bytes;
  for (const auto& [cas, index, phase] : values) {
    Put(bytes, cas);
    Put(bytes, index);
    Put(bytes, phase);
    Put(bytes, int32_t{-1});
  }
  testing_support::WriteTextFile(folder / "RtnBase.rtn", bytes);
}

// One group's contribution to a phase: row is a position in kRetentionGroups, and the tests also
// pass rows outside that table on purpose.
struct Increment {
  int32_t row;
  double increment, deviation;
};

// Writes a 16-byte header with the number of increments in its second field, then 44 bytes per
// increment: the row, 20 filler bytes, a zero and two doubles. The count comes from the vector, so
// header and body agree.
void WritePhase(const std::filesystem::path& path, const std::vector<Increment>& increments) {
  std::string bytes;
  Put(bytes, int32_t{3});
  Put(bytes, static_cast<int32_t>(increments.size()));
  Put(bytes, 0.5);
  for (const Increment& i : increments) {
    Put(bytes, i.row);
    bytes.append(20, 'x');
    Put(bytes, int32_t{0});
    Put(bytes, i.increment);
    Put(bytes, i.deviation);
  }
  testing_support::WriteTextFile(path, bytes);
}

// Holds the return value and the 14 slots the library writes into. The slots start as 7, 7 and a
// null name, so a test can tell a slot that was left alone from one that was set to zero.
struct Answer {
  int count = 0;
  std::vector<RetentionResult> slots = std::vector<RetentionResult>(14, RetentionResult{7, 7, nullptr});
  // Collects the phases that got a value, taking index 0 as no value. Call it only after the
  // library has filled the names: an untouched slot has index 7 and a null name, and a null
  // pointer cannot become a string key.
  std::map<std::string, std::pair<int, int>> Values() const {
    std::map<std::string, std::pair<int, int>> out;
    for (const RetentionResult& r : slots) {
      if (r.retentionIndex != 0) out[r.phaseName] = {r.retentionIndex, r.uncertainty};
    }
    return out;
  }
  // Checks the fixed slot order and the exact spelling of the names, whether or not the slots have
  // values. The null test comes first because strcmp needs a real string.
  bool Named() const {
    static const char* const names[] = {"apiezon", "apolan",         "OV-101", "SE-30",    "SE-54(Sadtler)",
                                        "SE-54 (Dorvelan)", "squalane", "OV-1",   "OV-1 (Sadtler)", "OV-17",
                                        "Carbowax", "Carbowax (Sadtler)", "Carbowax (Dorvelan)", "CW-1"};
    for (int i = 0; i < 14; ++i) {
      if (slots[static_cast<size_t>(i)].phaseName == nullptr ||
          std::strcmp(slots[static_cast<size_t>(i)].phaseName, names[i]) != 0)
        return false;
    }
    return true;
  }
};

Answer ByCas(const std::string& folder, int32_t cas) {
  Answer a;
  a.count = Lib().riByCas(folder.c_str(), cas, a.slots.data());
  return a;
}

// The checksum covers the names alone, so a few pattern fields are compared one by one as well.
TEST(RetentionGroups, RowsAndNamesAreTheExtractedOnes) {
  // As scripts/extract_retention_groups.py reports them for the table's description.
  EXPECT_EQ(yarbel_test::GroupNamesChecksum(yarbel::kRetentionGroups, yarbel::kRetentionGroupCount), 0x4759A27Bu);
  const yarbel::StandardGroup& ringAmidine = yarbel::kRetentionGroups[1];  // centre and neighbours in rings
  EXPECT_STREQ(ringAmidine.name, "-Nr=CrR-NrH-");
  EXPECT_EQ(ringAmidine.atomCount, 3);
  EXPECT_EQ(ringAmidine.atoms[2].ring, 1);
  EXPECT_STREQ(yarbel::kRetentionGroups[51].name, "p-Cl");
  EXPECT_EQ(yarbel::kRetentionGroups[51].atoms[0].attachment, 4);
  EXPECT_STREQ(yarbel::kRetentionGroups[85].name, ">B-");
}

TEST(RetentionByCas, MeanPerPhaseAndTheLimits) {
  ASSERT_NE(Lib().handle, nullptr);
  testing_support::TempDir dir;
  const std::string folder = dir.path().string();
  // The phase codes used here match positions in kPhaseFiles, not answer slots: code 6 is OV-1,
  // which Named expects in slot 7. Ethanol's OV-1 values average 3304 / 3 = 1101.33, which is
  // reported as 1101.
  std::vector<std::tuple<int32_t, int16_t, int16_t>> values = {
      {64175, 1100, 6}, {64175, 1101, 6}, {64175, 1103, 6}, {64175, 900, 0},  // ethanol
      {50000, 700, 1}, {99999999, 1500, 10}, {71432, 650, 12}};               // a phase outside the format
  // 99 values from 1000 to 1098 with mean 1049, the largest run answered here; the next compound
  // has one record more and gets no answer.
  for (int i = 0; i < 99; ++i) values.push_back({60000, static_cast<int16_t>(1000 + i), 2});
  for (int i = 0; i < 100; ++i) values.push_back({60001, 1000, 2});
  WriteMeasured(dir.path(), values);
  Answer a = ByCas(folder, 64175);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.Values(), (std::map<std::string, std::pair<int, int>>{{"apiezon", {900, 0}}, {"OV-1", {1101, 0}}}));
  EXPECT_TRUE(a.Named());
  // After sorting, 50000 is the first record of the file and 99999999 the last, so these two
  // lookups reach both ends of the search.
  EXPECT_EQ(ByCas(folder, 50000).Values(), (std::map<std::string, std::pair<int, int>>{{"apolan", {700, 0}}}));
  EXPECT_EQ(ByCas(folder, 99999999).Values(), (std::map<std::string, std::pair<int, int>>{{"squalane", {1500, 0}}}));
  EXPECT_EQ(ByCas(folder, 60000).Values(), (std::map<std::string, std::pair<int, int>>{{"Carbowax", {1049, 0}}}));
  EXPECT_EQ(ByCas(folder, 60001).count, 0);  // 100 records
  // The compound is in the file, but its one record has phase code 12, so no phase gets a value.
  EXPECT_EQ(ByCas(folder, 71432).count, 0);
  a = ByCas(folder, 12345);
  EXPECT_EQ(a.count, 0);
  EXPECT_TRUE(a.Named());
  EXPECT_TRUE(a.Values().empty());
  // Two records: both ends found. Empty and missing files: 0, names present.
  WriteMeasured(dir.path(), {{100, 500, 0}, {200, 600, 0}});
  EXPECT_EQ(ByCas(folder, 100).count, 1);
  // This lookup takes the folder with or without a closing separator, unlike the estimate by
  // structure.
  EXPECT_EQ(ByCas(folder + "/", 200).count, 1);
  WriteMeasured(dir.path(), {});
  EXPECT_EQ(ByCas(folder, 100).count, 0);
  a = ByCas((dir / "none").string(), 100);
  EXPECT_EQ(a.count, 0);
  EXPECT_TRUE(a.Named());
}

TEST(RetentionFiles, CheckNeedsAllNineteen) {
  ASSERT_NE(Lib().handle, nullptr);
  testing_support::TempDir dir;
  // These five are written empty and the check still answers 1, so it does not depend on their
  // contents.
  for (const char* name : {"RtnBase.rtn", "PelunBaseF.txt", "PelunBaseF.bdx", "PelunNameF.txt", "PelunNameF.bdx"})
    testing_support::WriteTextFile(dir / name, "");
  for (const char* phase : kPhaseFiles) WritePhase(dir / (std::string(phase) + ".rtn"), {});
  EXPECT_EQ(Lib().checkRiFiles(dir.path().string().c_str()), 1);
  // One missing phase file is enough to turn the answer to 0.
  std::filesystem::remove(dir / "sdtlSE54.rtn");
  EXPECT_EQ(Lib().checkRiFiles(dir.path().string().c_str()), 0);
  EXPECT_EQ(Lib().checkRiFiles(nullptr), 0);
}

// Counterpart of ByCas for estimates. The folder goes through unchanged, so the caller decides
// whether it ends in a separator.
Answer ByStructure(const std::string& folder, const StructureRecord& s) {
  Answer a;
  a.count = Lib().riByStructure(folder.c_str(), &s, a.slots.data());
  return a;
}

TEST(RetentionByStructure, GroupIncrementsPerPhase) {
  ASSERT_NE(Lib().handle, nullptr);
  testing_support::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  // Six unlabelled atoms in a chain are carbons, which gives two -CH3 (row 28) and four >CH2 (row
  // 29).
  const StructureRecord hexane = Draw(std::vector<std::string>(6), {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}});
  WritePhase(dir / "ov1.rtn", {{28, 100, 2}, {29, 100, 3}});
  Answer a = ByStructure(folder, hexane);
  EXPECT_EQ(a.count, 1);
  // The index is 2 x 100 + 4 x 100. A deviation is multiplied by its group's count before
  // squaring: (2 x 2)² + (4 x 3)² = 160, whose root 12.6 is cut to 12.
  EXPECT_EQ(a.Values(), (std::map<std::string, std::pair<int, int>>{{"OV-1", {600, 12}}}));  // root of 160
  EXPECT_TRUE(a.Named());
  // The same group twice (both count), deviations 0 (written as 1), rows outside the format.
  WritePhase(dir / "carbowax.rtn", {{28, 50, 0}, {28, 50, 0}, {29, 110.9, 0}, {86, 1000, 0}, {-1, 1000, 0}});
  a = ByStructure(folder, hexane);
  // ov1.rtn from the step before is still in the folder, so two phases answer.
  EXPECT_EQ(a.count, 2);
  // The sum is cut, not rounded, or it would be 644. Had row 86 or row -1 been counted, it would
  // be larger by at least 1000.
  EXPECT_EQ(a.Values()["Carbowax"], std::make_pair(643, 1));  // 2 x 100 + 4 x 110.9 = 643.6
  // Without the trailing separator the phase files are not found.
  EXPECT_EQ(ByStructure(dir.path().string(), hexane).count, 0);
  // Ethanol: -CH3, >CH2 and the hydroxyl on a CH2 (1-OH).
  WritePhase(dir / "ov1.rtn", {{28, 100, 2}, {29, 100, 3}, {57, 250, 4}, {56, 9999, 0}});
  // 100 + 100 + 250 = 450. Row 56 carries 9999 so that taking the wrong hydroxyl group would show
  // at once in the sum.
  EXPECT_EQ(ByStructure(folder, Draw({"", "", "OH"}, {{0, 1, 1}, {1, 2, 1}})).Values()["OV-1"],
            std::make_pair(450, 5));  // root of 4 + 9 + 16
  // Refused: a boron with two neighbours (no group covers it), a ring CH2 in a ring of 30.
  const StructureRecord boron = Draw({"", "B", ""}, {{0, 1, 1}, {1, 2, 1}});
  // Row 85, the >B- group, has an increment here, so the refusal below comes from the boron that
  // no group matches and not from a gap in the phase file.
  WritePhase(dir / "ov1.rtn", {{28, 100, 2}, {29, 100, 3}, {30, 90, 1}, {85, 100, 1}});
  a = ByStructure(folder, boron);
  EXPECT_EQ(a.count, 0);
  EXPECT_TRUE(a.Named());
  EXPECT_EQ(ByStructure(folder, yarbel_test::CarbonRing(30)).count, 0);
  // Row 30 is the ring CH2: 26 x 90 = 2340, and the deviation is 26 x 1.
  EXPECT_EQ(ByStructure(folder, yarbel_test::CarbonRing(26)).Values()["OV-1"], std::make_pair(26 * 90, 26));
  // A record that cannot be perceived: 0, the array untouched.
  const StructureRecord none{};
  a = ByStructure(folder, none);
  EXPECT_EQ(a.count, 0);
  // The starting values are still there, whereas the refused boron above did get its names.
  EXPECT_EQ(a.slots[0].retentionIndex, 7);
  EXPECT_EQ(a.slots[0].phaseName, nullptr);
}

// Reference files: compound entry lines and blocks, with their sorted indexes.
struct References {
  std::vector<std::pair<int32_t, std::string>> entries;              // CAS, entry line
  std::vector<std::pair<std::string, std::vector<std::string>>> blocks;  // key, lines

  // Builds two text files and a binary index for each. An index holds byte offsets into its text,
  // so both must come from the same call.
  void Write(const std::filesystem::path& folder) const {
    std::string names, nameIndex, bases, baseIndex;
    // Sorts a copy and leaves the members as given. The stable sort keeps several entries of one
    // compound in their listed order.
    auto sortedEntries = entries;
    std::stable_sort(sortedEntries.begin(), sortedEntries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Put(nameIndex, static_cast<int32_t>(sortedEntries.size()));
    for (const auto& [cas, line] : sortedEntries) {
      Put(nameIndex, cas);
      Put(nameIndex, int32_t{0});
      // Taken before the line is appended, so it is the byte where the line starts: 0 for the
      // first entry.
      Put(nameIndex, static_cast<int32_t>(names.size()));
      names += line + "\r\n";
    }
    auto sortedBlocks = blocks;
    std::sort(sortedBlocks.begin(), sortedBlocks.end());
    Put(baseIndex, static_cast<int32_t>(sortedBlocks.size()));
    for (const auto& [key, lines] : sortedBlocks) {
      std::string k = key;
      // Keys fill 32 bytes, padded with zero bytes, which makes an index record 40 bytes long with
      // the offset and line count after it.
      k.resize(32, '\0');
      baseIndex += k;
      Put(baseIndex, static_cast<int32_t>(bases.size()));
      Put(baseIndex, static_cast<int32_t>(lines.size()));
      for (const std::string& l : lines) bases += l + "\r\n";
    }
    testing_support::WriteTextFile(folder / "PelunNameF.txt", names);
    testing_support::WriteTextFile(folder / "PelunNameF.bdx", nameIndex);
    testing_support::WriteTextFile(folder / "PelunBaseF.txt", bases);
    testing_support::WriteTextFile(folder / "PelunBaseF.bdx", baseIndex);
  }
};

// Copies the text before handing it back to be freed. isNull keeps a refusal apart from an empty
// text, which is a valid answer for a compound without keys.
std::string Reference(const std::string& folder, int32_t cas, bool* isNull = nullptr) {
  const char* text = Lib().pelunRef(folder.c_str(), cas);
  if (isNull) *isNull = text == nullptr;
  std::string out = text ? text : "(null)";
  Lib().freePelunRef(text);
  return out;
}

TEST(RetentionReferences, LinesOfTheCompoundFromEveryEntry) {
  ASSERT_NE(Lib().handle, nullptr);
  testing_support::TempDir dir;
  const std::string folder = dir.path().string();
  References r;
  // The number after the last > counts the keys that follow. MISSING has no block below, and it
  // adds nothing to the expected text.
  r.entries = {{64175, "1 C64175<ethanol>x<C2H6O>x<alcohol> 2 KOV1 MISSING"},
               {64175, "2 C64175<ethyl alcohol>x<C2H6O>x<synonym> 1 KOV1"},
               {71432, "3 C71432<benzene>x<C6H6>x<aromatic> 1 KOV1"},
               {10, "4 C10<first>x<X>x<first entry> 1 KSOLO"},
               {999999, "5 C999999<last>x<Y>x<last entry> 0"}};
  r.blocks = {{"KOV1",
               {"$ Kovats 1965, OV-1", "C64175 ethanol 452", "C71432 benzene 650", "Cabc unknown", "no c here"}},
              {"KSOLO", {"$ solo"}}};
  r.Write(dir.path());
  // Two entries sharing a key: the block twice, filtered for the compound each time.
  const std::string ethanolBlock = "$ Kovats 1965, OV-1\nC64175 ethanol 452\nno c here\n";
  EXPECT_EQ(Reference(folder, 64175), ethanolBlock + ethanolBlock);
  EXPECT_EQ(Reference(folder, 71432), "$ Kovats 1965, OV-1\nC71432 benzene 650\nno c here\n");
  EXPECT_EQ(Reference(folder, 10), "$ solo\n");  // the first entry of the index
  bool isNull = true;
  EXPECT_EQ(Reference(folder, 999999, &isNull), "");  // the last: an entry without keys
  EXPECT_FALSE(isNull);
  Reference(folder, 12345, &isNull);
  EXPECT_TRUE(isNull);
  Reference((dir / "none").string(), 64175, &isNull);
  EXPECT_TRUE(isNull);
  // Freeing null has to be harmless, and Reference relies on that too after a refusal.
  Lib().freePelunRef(nullptr);
  // 50 entries of one compound are answered, 51 are refused.
  References many;
  many.blocks = {{"KSOLO", {"$ solo"}}};
  // The first loop gives 50 entries to 500 and one to 501, and the second brings 501 to 51. The
  // lines say C5, so the entries are found by the number in the index, not by the one in the text.
  for (int i = 0; i < 51; ++i) many.entries.push_back({i < 50 ? 500 : 501, "x C5<a>x<b>x<c> 1 KSOLO"});
  for (int i = 0; i < 50; ++i) many.entries.push_back({501, "x C5<a>x<b>x<c> 1 KSOLO"});
  many.Write(dir.path());
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "$ solo\n";
  EXPECT_EQ(Reference(folder, 500), fifty);
  Reference(folder, 501, &isNull);
  EXPECT_TRUE(isNull);
}

}  // namespace
