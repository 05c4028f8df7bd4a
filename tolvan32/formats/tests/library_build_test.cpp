// The builder's reading side: what reaches the library, and what is refused or shortened
// with the file, record number and reason.
#include <gtest/gtest.h>

#include <memory>

#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"
#include "tolvan32/store/stored_spectrum.h"
#include "tolvan32/tools/library_build.h"

namespace tolvan32 {
namespace {

// Keeps the names and peak counts it is given; refuses names that start with "Refuse".
class RecordingTarget : public BuildTarget {
 public:
  bool Add(const EngineSpectrumRecord& r, std::string* why) override {
    const std::string name(r.name);
    if (name.rfind("Refuse", 0) == 0) {
      *why = "the library refused it";
      return false;
    }
    names.push_back(name);
    peakCounts.push_back(r.peakCount);
    strings.push_back(formats::RecordStrings(r).size());
    return true;
  }
  std::vector<std::string> names;
  std::vector<int> peakCounts;
  std::vector<size_t> strings;
};

TEST(LibraryBuild, StoresGoodItemsAndListsEveryOtherOne) {
  testing_support::TempDir dir;
  std::string many = "Name: Many peaks\nNum Peaks: 900\n";
  for (int i = 1; i <= 900; ++i) many += std::to_string(i) + " " + std::to_string(i) + "\n";
  testing_support::WriteTextFile(dir / "a.msp",
                                 "Name: Good\nSynon: Other\nNum Peaks: 1\n41 1\n\n"
                                 "Name: Cut\nNum Peaks: 5\n41 1\n\n"
                                 "Name: Empty\nNum Peaks: 0\n\n"
                                 "Name: Refuse me\nNum Peaks: 1\n41 1\n\n" +
                                     many);
  testing_support::WriteTextFile(dir / "b.jdx", "##TITLE=From JCAMP\n##PEAK TABLE=(XY..XY)\n41,1\n##END=\n");
  RecordingTarget target;
  int reports = 0;
  LibraryBuild build(target, [&](const BuildProgress&) { ++reports; });
  std::string error;
  ASSERT_TRUE(build.AddFile(dir / "a.msp", &error)) << error;
  ASSERT_TRUE(build.AddFile(dir / "b.jdx", &error)) << error;
  EXPECT_FALSE(build.AddFile(dir / "missing.msp", &error));
  EXPECT_GE(reports, 2);

  EXPECT_EQ(target.names, (std::vector<std::string>{"Good", "Many peaks", "From JCAMP"}));
  EXPECT_EQ(target.peakCounts, (std::vector<int>{1, 800, 1}));
  EXPECT_EQ(target.strings[0], 1u);  // the synonym came along
  const BuildCounts& c = build.counts();
  EXPECT_EQ(c.read, 6);
  EXPECT_EQ(c.stored, 3);
  EXPECT_EQ(c.refused, 3);
  EXPECT_EQ(c.shortened, 1);
  ASSERT_EQ(build.refusals().size(), 3u);
  EXPECT_EQ(build.refusals()[0].item, "a.msp, record 2 \"Cut\" (line 6)");
  EXPECT_EQ(build.refusals()[0].text, "the record ends after 1 of 5 declared peaks");
  EXPECT_EQ(build.refusals()[1].item, "a.msp, record 3 \"Empty\" (line 10)");
  EXPECT_EQ(build.refusals()[1].text, "no peaks");
  EXPECT_EQ(build.refusals()[2].text, "the library refused it");
  ASSERT_EQ(build.shortenings().size(), 1u);
  EXPECT_EQ(build.shortenings()[0].text, "the 800 most abundant of 900 peaks kept");
}

// The builder reuses one record for every item and clears only what the conversion does
// not overwrite: an item after one with a structure, more peaks, strings and retention
// indexes must come out as it does from a fresh record.
TEST(LibraryBuild, ARecordReusedForEveryItemGivesWhatAFreshOneGives) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  ASSERT_TRUE(reader) << error;
  std::vector<formats::ImportedSpectrum> items;
  for (formats::ImportedSpectrum item; items.size() < 80 && reader->Next(item);) {
    ASSERT_TRUE(item.problem.empty()) << item.problem;
    ASSERT_TRUE(item.structure.has_value());
    items.push_back(item);
    // The same compound stripped: no structure, fewer peaks, no strings, but RI values.
    item.structure.reset();
    item.peaks.resize(item.peaks.size() / 3);
    item.synonyms.clear();
    item.extraFields.clear();
    item.riValues = {{'N', 1234, 5, 2}, {'P', 1500, 0, 1}};
    items.push_back(item);
  }
  ASSERT_EQ(items.size(), 80u);
  formats::ImportOptions options;
  options.accurateType = -1;
  formats::OwnedEngineRecord reused;
  StoredSpectrum fromReused;  // also reused, as the builder reads every record into one
  for (size_t i = 0; i < items.size(); ++i) {
    reused.ClearForImport();
    formats::ImportedToEngineRecord(items[i], options, reused.record);
    auto fresh = std::make_unique<formats::OwnedEngineRecord>();
    formats::ImportedToEngineRecord(items[i], options, fresh->record);
    StoredSpectrum fromFresh;
    ASSERT_TRUE(SpectrumFromRecord(reused.record, &fromReused, &error)) << error;
    ASSERT_TRUE(SpectrumFromRecord(fresh->record, &fromFresh, &error)) << error;
    EXPECT_EQ(fromReused.structure.has_value(), i % 2 == 0) << "item " << i;
    EXPECT_EQ(CanonicalBytes(fromReused), CanonicalBytes(fromFresh)) << "item " << i << " " << items[i].name;
  }
}

}  // namespace
}  // namespace tolvan32
