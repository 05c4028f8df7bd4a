/*
 * Checks how a hit list is saved to a file, read back and tidied, and how files get their names. A
 * fixture builds a list over three libraries, writes it into a temporary folder and reads it into
 * a fresh list, so that what is kept and what is lost shows as a difference between the two. The
 * fake services hold the spectra, stamps, retention values and structures that reading consults,
 * so a test changes them between writing and reading to play a library that has moved on. Messages
 * go to a recording sink and are compared by number. The last tests work on damaged bytes, where a
 * refused file has to leave an empty list.
 */
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/search_windows/hit_list_columns.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_stream.h"
#include "tolvan/engine_client/library_records_stream.h"
#include "tolvan/search_windows/tests/hit_list_test_lists.h"
#include "tolvan/base/message_sink.h"

namespace tolvan {

namespace {

// Keeps the numbers in order of arrival, so that one comparison shows which messages came, how
// many, and that there was no other.
std::vector<unsigned> Ids(const RecordingMessageSink& sink) {
  std::vector<unsigned> ids;
  for (const auto& m : sink.messages) ids.push_back(m.id);
  return ids;
}

class HitListFileTest : public ::testing::Test {
 protected:
  // Stands in SetUp so that it runs before each test body, and so before a body takes spectra from
  // Ei.
  void SetUp() override { REQUIRE_MASSBANK_SPECTRA(); }

  // Twelve hits: 0..3 in the main library, 4..6 in the user library, 7..11 in the replicate one.
  void MakeTwelveHits(int32_t type) {
    std::vector<TestHit> hits;
    for (int i = 0; i < 12; ++i) {
      // The shares are uneven, 4, 3 and 5 hits, so a count alone tells which library dropped out:
      // without the user library 9 hits remain.
      const int8_t library = i < 4 ? FakeHitServices::kMain : i < 7 ? FakeHitServices::kUser : FakeHitServices::kReplicate;
      // The values move with i, so a mixed-up pair of hits cannot compare equal. Hit 4, for
      // instance, gets id 1004, match 896, reverse match 796, probability 5004, group 4 and a
      // first extra score of 6.
      hits.push_back({static_cast<size_t>(100 + i), library, 1000 + i,
                      {900 - i, 800 - i, 5000 + i, i, {1.5f * static_cast<float>(i), 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f}}});
    }
    MakeHitList(list, services, type, hits, options, {{23, "RI"}, {22, "Match no RI"}, {14, "Rev-Dot"}});
    // The notes differ in length, 6 characters up to "note 9" and 7 from "note 10" on, so hits do
    // not all take the same number of bytes in the file. The damage test has to reckon with that.
    for (size_t i = 0; i < list.hits.size(); ++i) list.hits[i]->note = "note " + std::to_string(i);
  }

  std::filesystem::path Write(const std::string& name = "12345678.HLM") {
    // EXPECT and not ASSERT, because the ASSERT macros need a function returning void. After a
    // failed write the path is still returned and the test goes on.
    EXPECT_TRUE(WriteHitListFile(list, dir.path(), name, services));
    return dir / name;
  }

  // Each test gets a new fixture and with it a new folder. FailedWritesLeaveNoFile counts the
  // entries in it and so needs it to start empty.
  testing_support::TempDir dir;
  FakeHitServices services;
  SearchOptions options;
  CHitsCB list{kSearchLibrarySpectrum};
  RecordingMessageSink sink;
  // Declared after the sink it refers to. Members are destroyed in reverse order, so this one goes
  // while the sink still exists.
  ScopedMessageSink scoped{sink};
};

// Fills in the options of several search types on each pass, then compares the common part for all
// types and the option blocks only for the types that are expected to bring them back.
TEST_F(HitListFileTest, EveryKindOfListReadsBackAsWritten) {
  for (int32_t type = kSearchFormula; type <= kSearchPrecursorMz; ++type) {
    SCOPED_TRACE(type);
    // Set before MakeTwelveHits, which passes these options on to MakeHitList. The comparison of
    // libraryOptions with options further down relies on that order.
    options.searchType = kAlgorithmHiRes;
    options.reverse = true;
    options.hitsToPrint = 7;
    // One fixture list serves all passes, so the previous pass is cleared out before the list is
    // filled again.
    list.Clear();
    MakeTwelveHits(type);
    // Alternates with the type so that files with and without constraints are both written.
    // Formula search is type 2, so the loop starts with a constrained list.
    list.constrained = type % 2 == 0;
    list.constraints.nameFragment = "chloro";
    list.constraints.nameActive = true;
    list.total = 12318;
    list.anyPeaksOptions.minMatched = 2;
    list.anyPeaksOptions.conditions.resize(2);
    list.anyPeaksOptions.conditions[1].mz = 91;
    list.exactMassOptions.value = "C7H8";
    list.riOptions.window = 25;
    list.query = NewSpectrumCopy(Ei(200));
    list.inLibraryFactor = 17;
    // The sort column, the opened replicates and the hidden hit belong to the view and must not
    // survive. The list read back is expected with sort column 0, replicates closed and all 12
    // hits visible, although hit 3 was hidden when it was written.
    list.sortColumn = 4;
    list.OpenAllReplicates();
    list.hits[3]->hidden = true;
    const std::filesystem::path path = Write();

    // Starts with type 0, so the type compared below can only have come from the file.
    CHitsCB back(0);
    ASSERT_TRUE(ReadHitListFile(back, path, false, services));
    // Reading was not quiet, so an empty sink means that no hit was reported as lost.
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(back.searchType, type);
    ASSERT_EQ(back.libraries.size(), 3u);  // names and orders; kinds are not stored
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(back.libraries[i].name, services.libraries.record(static_cast<int>(i)).name);
      EXPECT_EQ(back.libraries[i].order, services.libraries.record(static_cast<int>(i)).order);
    }
    EXPECT_EQ(back.total, 12318);
    EXPECT_EQ(back.constrained, list.constrained);
    if (list.constrained) {
      EXPECT_EQ(back.constraints, list.constraints);
    }
    EXPECT_EQ(back.scoreColumns, list.scoreColumns);
    EXPECT_EQ(back.sortColumn, 0);
    ASSERT_EQ(back.hits.size(), 12u);
    EXPECT_EQ(back.rows, 12);
    EXPECT_EQ(back.visibleHits, 12);
    for (size_t i = 0; i < 12; ++i) {
      const HitRecord& a = *list.hits[i];
      const HitRecord& b = *back.hits[i];
      EXPECT_TRUE(SameSpectrum(a.locators[0], b.locators[0]));
      EXPECT_EQ(b.match, a.match);
      EXPECT_EQ(b.reverseMatch, a.reverseMatch);
      EXPECT_EQ(b.probability, a.probability);
      EXPECT_EQ(b.groupNumber, a.groupNumber);
      EXPECT_EQ(b.note, a.note);
      EXPECT_FALSE(b.hidden);
      EXPECT_FALSE(b.replicatesOpen);
      EXPECT_EQ(b.compounds[0].name, a.compounds[0].name);
      // Extra scores are compared for library searches only, since other lists may take theirs
      // from the services on reading. The structure test shows stored scores 1, 2, 3 coming back
      // as 1333, 14, 3.
      if (type == kSearchLibrarySpectrum) {
        EXPECT_EQ(b.extraScores, a.extraScores);
      }
    }
    if (type == kSearchAnyPeaks) {
      EXPECT_EQ(back.anyPeaksOptions.minMatched, 2);
      EXPECT_EQ(back.anyPeaksOptions.conditions, list.anyPeaksOptions.conditions);
    }
    if (type == kSearchLibrarySpectrum || type == kSearchStructureSimilarity) {
      EXPECT_EQ(back.libraryOptions, options);
      EXPECT_EQ(back.query->Name, Ei(200).Name);
      EXPECT_EQ(back.query->Peaks.size(), Ei(200).Peaks.size());
      EXPECT_EQ(back.inLibraryFactor, 17);
    }
    if (type == kSearchLibrarySpectrum) {
      EXPECT_EQ(back.riOptions.window, 25);
    }
    if (type == kSearchExactMass) {
      EXPECT_EQ(back.exactMassOptions.value, "C7H8");
    }
  }
}

// A file put together byte by byte from the format's table: a formula search (no type
// block), unconstrained, one score column, two hits.
TEST_F(HitListFileTest, HandMadeFileReadsAndIsWrittenAgainUnchanged) {
  const SpectrumLocator first = services.Place(Ei(300), FakeHitServices::kUser, 41);
  const SpectrumLocator second = services.Place(Ei(301), FakeHitServices::kMain, 42);
  // Only the first hit has a retention index, and the file below carries the same 1450 for it and
  // 0 for the second. The values looked up on reading thus equal the stored ones, without which
  // the byte comparison at the end would fail.
  services.retention[FakeHitServices::KeyOf(first)] = 1450;
  OutStream out;
  out.WriteInt32(0x3333);
  WriteLibraryRecords(out, services.libraries.records());
  out.WriteInt32(2);   // formula search
  out.WriteByte(0);    // unconstrained
  out.WriteInt32(777); // total
  // One score column: the count, then the column's number and its title.
  out.WriteInt32(1);
  out.WriteInt32(23);
  WriteStreamString(out, "RI");
  out.WriteInt32(2);
  for (const SpectrumLocator& l : {first, second}) {
    out.WriteInt32(l.id);
    // Four bytes follow the id, and the second of them carries the library's index.
    const uint8_t bytes[4] = {0, static_cast<uint8_t>(l.library), 0, 0};
    out.WriteBytes(bytes, 4);
    for (int32_t v : {0, 0, 0, 0}) out.WriteInt32(v);  // scores and group
    // The stamp is taken from the spectrum as the services hold it now. With another value the hit
    // would count as changed and be left out.
    out.WriteInt32(services.At(l).RecordStamp);
    // The number of extra scores that follow. The damage test shows that a file saying 8 here is
    // refused.
    out.WriteInt32(9);
    for (int k = 0; k < 9; ++k) out.WriteFloat(k == 0 && l.id == 41 ? 1450.f : 0.f);
    WriteStreamString(out, l.id == 41 ? "first" : "");
  }
  const std::string bytes = out.TakeBytes();
  // Integers are stored lowest byte first, so 0x3333 gives 33 33 00 00.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x33\x33\x00\x00", 4));
  testing_support::WriteTextFile(dir / "fixture.HLM", bytes);

  CHitsCB back(0);
  ASSERT_TRUE(ReadHitListFile(back, dir / "fixture.HLM", false, services));
  EXPECT_TRUE(sink.messages.empty());
  ASSERT_EQ(back.hits.size(), 2u);
  EXPECT_EQ(back.searchType, kSearchFormula);
  EXPECT_EQ(back.total, 777);
  EXPECT_EQ(back.hits[0]->note, "first");
  EXPECT_EQ(back.hits[0]->extraScores[0], 1450.f);  // re-read as the retention index
  EXPECT_EQ(back.GetCellText(0, 23, true, false, services.libraries), "1450");
  // Equal bytes show that reader and writer agree on the order and width of each field, and that
  // reading dropped nothing which writing needs.
  EXPECT_EQ(SerializeHitList(back, services), bytes);
}

TEST_F(HitListFileTest, HitsOfAGoneLibraryAreLeftOutWithAWarning) {
  MakeTwelveHits(kSearchLibrarySpectrum);
  const std::filesystem::path path = Write();
  // Removed after writing, so the file still names the library and hits 4 to 6 point to a place
  // that no longer exists.
  services.RemoveLibrary("userlib");

  CHitsCB back(0);
  ASSERT_TRUE(ReadHitListFile(back, path, false, services));
  EXPECT_EQ(Ids(sink), std::vector<unsigned>{4204});
  EXPECT_NE(sink.messages[0].text.find("3 obsolete entries"), std::string::npos);
  ASSERT_EQ(back.hits.size(), 9u);
  // With three hits gone, the former hit 7 moves up to index 4 and keeps its id 1007.
  EXPECT_EQ(back.hits[4]->locators[0].id, 1007);
  EXPECT_EQ(back.hits[4]->locators[0].library, 1);  // the replicate library moved down
  EXPECT_EQ(back.GetCellText(4, kColumnLibrary, true, false, services.libraries), "repref");

  sink.messages.clear();
  // Reads into the list that already holds 9 hits. The count stays 9 and does not become 18, so
  // reading replaces the contents.
  ASSERT_TRUE(ReadHitListFile(back, path, true, services));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(back.hits.size(), 9u);
}

TEST_F(HitListFileTest, StampsAndInMemoryLocatorsDecideWhichHitsReturn) {
  MakeTwelveHits(kSearchLibrarySpectrum);
  list.hits[0]->stamp = 55;  // the spectrum has stamp 0 now: changed since
  // This locator names an edited spectrum and no library entry, so the hit cannot be found again.
  // With the changed stamp above, 12 - 2 = 10 hits return, and a single message covers both
  // losses.
  list.hits[1]->locators[0].library = kLocatorEdited;
  const std::filesystem::path path = Write();
  CHitsCB back(0);
  ASSERT_TRUE(ReadHitListFile(back, path, false, services));
  EXPECT_EQ(back.hits.size(), 10u);
  EXPECT_EQ(Ids(sink), std::vector<unsigned>{4204});
}

// The start-up clean-up: a list holding one hit whose place now holds another spectrum
// (another stamp), whose spectrum is gone, or that recorded no stamp (a file of an earlier
// version) is deleted whole, all its hits counted, so that no leftover of it is read back
// under its old title; a list whose hits are all still found, or whose changed hits are of
// a library vouched for, stays byte for byte. After a deletion during the run the same
// list is written back without the stale hit alone.
TEST_F(HitListFileTest, AListWithAStaleHitGoesWholeAndTheOthersStayAsWritten) {
  MakeTwelveHits(kSearchLibrarySpectrum);
  // Vouches for the replicate library only, which holds hits 7 to 11.
  const auto replicatesUnchanged = [](const std::string& name) { return name == "repref"; };
  struct Case {
    const char* what;
    std::function<void()> change;  // after the file is written
    bool vouched;
    // The number expected under kDropTheHits. Under kDropTheList any stale hit costs all 12.
    int32_t staleHits;
  };
  // The stale hits sit in different libraries and at different places. The change to hit 11 would
  // be missed by a check that stopped before the end of the list.
  const Case cases[] = {
      {"nothing changed", [] {}, false, 0},
      {"a main-library hit built again", [this] { services.At(list.hits[2]->locators[0]).RecordStamp += 1; }, false,
       1},
      {"a user-library hit deleted",
       [this] { services.spectra.erase(FakeHitServices::KeyOf(list.hits[5]->locators[0])); }, false, 1},
      {"the last hit changed", [this] { services.At(list.hits[11]->locators[0]).RecordStamp += 1; }, false, 1},
      {"a hit of a library vouched for changed", [this] { services.At(list.hits[10]->locators[0]).RecordStamp += 1; },
       true, 0},
  };
  for (const StaleHits policy : {StaleHits::kDropTheList, StaleHits::kDropTheHits}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (policy == StaleHits::kDropTheList ? ", list" : ", hits"));
      // A copy of all spectra, put back at the end of the pass. Otherwise a raised stamp or an
      // erased spectrum would make the following cases stale too.
      const auto before = services.spectra;
      // Written anew for each case, since the case before may have deleted or shortened the file,
      // and before the change, so that the file holds the old stamps.
      const std::filesystem::path path = Write();
      const std::string written = *platform::ReadWholeFile(path);
      c.change();
      // An empty LibraryUnchanged vouches for no library, which leaves the decision to the stamps.
      // The hit changed in the last case would be stale without the vouching.
      const LibraryUnchanged unchanged = c.vouched ? LibraryUnchanged(replicatesUnchanged) : LibraryUnchanged();
      const int32_t dropped = DropStaleHits(path, services, unchanged, policy);
      if (c.staleHits == 0) {
        EXPECT_EQ(dropped, 0);
        EXPECT_EQ(*platform::ReadWholeFile(path), written) << "a list kept is not written again";
      } else if (policy == StaleHits::kDropTheList) {
        EXPECT_EQ(dropped, 12);
        EXPECT_FALSE(std::filesystem::exists(path));
      } else {
        EXPECT_EQ(dropped, c.staleHits);
        CHitsCB back(0);
        // Read while the change is still in force. Had the stale hit stayed in the file, this
        // reading would report it.
        ASSERT_TRUE(ReadHitListFile(back, path, false, services));
        EXPECT_TRUE(sink.messages.empty()) << "nothing stale is left to report";
        EXPECT_EQ(back.hits.size(), 11u);
      }
      services.spectra = before;
    }
  }

  // A hit without a stamp cannot show that it is still found.
  list.hits[9]->stamp = 0;
  const std::filesystem::path path = Write();
  // The spectra are back as they were, so the missing stamp of hit 9 alone condemns the list, and
  // the result counts all 12 hits.
  EXPECT_EQ(DropStaleHits(path, services, {}, StaleHits::kDropTheList), 12);
  EXPECT_FALSE(std::filesystem::exists(path));

  // Files that are no hit-list file, or none at all, stay as they are.
  testing_support::WriteTextFile(dir / "other.HLM", "not a hit list");
  // Uses the policy that may rewrite a file, to show that foreign contents are not rewritten
  // either.
  EXPECT_EQ(DropStaleHits(dir / "other.HLM", services, {}, StaleHits::kDropTheHits), 0);
  EXPECT_EQ(*platform::ReadWholeFile(dir / "other.HLM"), "not a hit list");
  EXPECT_EQ(DropStaleHits(dir / "missing.HLM", services, {}, StaleHits::kDropTheHits), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.HLM"));
}

TEST_F(HitListFileTest, DamagedFilesAreRefusedAndLoseNothingElse) {
  MakeTwelveHits(kSearchLibrarySpectrum);
  const std::string good = SerializeHitList(list, services);

  // Where the hits start: the file's size minus twelve hits of known length.
  size_t hitBytes = 0;
  // One hit takes 4 bytes of id and 4 around the library index, six integers (four for scores and
  // group, the stamp, the score count), nine floats, and the note with a 4-byte length before it.
  // With a 6-character note that is 8 + 24 + 36 + 4 + 6 = 78 bytes.
  for (const auto& h : list.hits) hitBytes += 8 + 6 * 4 + 9 * 4 + 4 + h->note.size();
  // Works because the hits come last in the file. The hit count is the integer just before this
  // point.
  const size_t hitsStart = good.size() - hitBytes;
  const size_t hitLength = 8 + 6 * 4 + 9 * 4 + 4 + list.hits[0]->note.size();

  OutStream libraryBytes;
  WriteLibraryRecords(libraryBytes, services.libraries.records());
  // The search type follows the 4 bytes of the magic number and the library records.
  const size_t typeAt = 4 + libraryBytes.size();
  // Returns a copy of the good file with one integer replaced, lowest byte first: 0x3334 becomes
  // 34 33 00 00.
  auto withInt = [&](size_t at, int32_t value) {
    std::string bytes = good;
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
    return bytes;
  };
  // A value out of range refuses the whole file with 4012, even inside a hit: the score count of
  // the first hit lies at 8 + 5 * 4 = 28 bytes from its start. A file that merely ends among the
  // hits still succeeds and keeps the complete ones with 4204: a cut 20 bytes into the fifth hit,
  // at 4 * 78 + 20 from the first, leaves 4.
  struct Case {
    const char* what;
    std::string bytes;
    bool result;
    std::vector<unsigned> messages;
    size_t hits;
  } cases[] = {
      {"wrong magic", withInt(0, 0x3334), false, {4012}, 0},
      {"empty file", "", false, {4012}, 0},
      {"too many libraries", withInt(4, 128), false, {4012}, 0},
      {"negative library count", withInt(4, -1), false, {4012}, 0},
      {"bad search type", withInt(typeAt, 13), false, {4012}, 0},
      {"negative hit count", withInt(hitsStart - 4, -2), false, {4012}, 0},
      {"score count 8", withInt(hitsStart + 28, 8), false, {4012}, 0},
      {"cut in the options", good.substr(0, 200), false, {4012}, 0},
      {"cut in the fifth hit", good.substr(0, hitsStart + 4 * hitLength + 20), true, {4204}, 4},
      {"cut after the count", good.substr(0, hitsStart), true, {4204}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::WriteTextFile(dir / "damaged.HLM", c.bytes);
    sink.messages.clear();
    CHitsCB back(0);
    // Gives the list one hit and a type beforehand, so that a refused file is seen to empty the
    // list and reset the type to 0.
    MakeHitList(back, services, kSearchCas, {{1, FakeHitServices::kMain, 1, {}}});
    EXPECT_EQ(ReadHitListFile(back, dir / "damaged.HLM", false, services), c.result);
    EXPECT_EQ(Ids(sink), c.messages);
    EXPECT_EQ(back.hits.size(), c.hits);
    EXPECT_EQ(back.rows, static_cast<int32_t>(c.hits));
    if (!c.result) {
      EXPECT_EQ(back.searchType, 0);
    }
    sink.messages.clear();
    // The same bytes read quietly must produce no message, whether the file is refused or cut
    // short.
    ReadHitListFile(back, dir / "damaged.HLM", true, services);
    EXPECT_TRUE(sink.messages.empty());
  }

  // A file that cannot be opened: 4011 even when quiet, and the list keeps its hits.
  sink.messages.clear();
  CHitsCB kept(0);
  MakeHitList(kept, services, kSearchCas, {{1, FakeHitServices::kMain, 1, {}}});
  EXPECT_FALSE(ReadHitListFile(kept, dir / "missing.HLM", true, services));
  EXPECT_EQ(Ids(sink), std::vector<unsigned>{4011});
  EXPECT_EQ(kept.hits.size(), 1u);
  EXPECT_EQ(kept.searchType, kSearchCas);
}

TEST_F(HitListFileTest, StructureListsRecomputeTheirScoresAndKeepMemoryStructures) {
  Spectrum query = Ei(400);
  query.NominalMW = 164;
  // The 31 is the key under which the structure's text is placed in the services on the next line.
  query.StructureLocator = StructureLocator{31, 28, 2};
  services.mols[31] = "query\n  mol text\nM  END\n";
  MakeHitList(list, services, kSearchStructureSimilarity, {{401, FakeHitServices::kMain, 5, {850, 120, 0, 0, {}}}},
              options);
  list.query = NewSpectrumCopy(query);
  // Placeholders that show which scores are replaced on reading. The first becomes the retention
  // index 1333, the second the difference of the nominal masses, 164 - 150 = 14, and the third
  // stays 3.
  list.hits[0]->extraScores = {1.f, 2.f, 3.f};
  services.At(list.hits[0]->locators[0]).NominalMW = 150;
  services.retention[FakeHitServices::KeyOf(list.hits[0]->locators[0])] = 1333;
  const std::filesystem::path path = Write();

  CHitsCB back(0);
  ASSERT_TRUE(ReadHitListFile(back, path, false, services));
  ASSERT_EQ(back.hits.size(), 1u);
  EXPECT_EQ(back.hits[0]->extraScores[0], 1333.f);
  EXPECT_EQ(back.hits[0]->extraScores[1], 14.f);
  EXPECT_EQ(back.hits[0]->extraScores[2], 3.f);
  // The text comes back with its line breaks intact and is imported exactly once.
  EXPECT_EQ(services.importedMols, std::vector<std::string>{"query\n  mol text\nM  END\n"});
  EXPECT_EQ(back.query->Locator.library, kLocatorHistory);
  // The query read back must be an object of its own, so that changing one list's query cannot
  // touch the other's.
  EXPECT_FALSE(back.query.SharesWith(list.query));

  // A structure that cannot be written out leaves an empty block.
  services.mols.clear();
  services.importedMols.clear();
  // Writes under the same default name, so path now leads to the file without a structure.
  Write();
  ASSERT_TRUE(ReadHitListFile(back, path, false, services));
  EXPECT_TRUE(services.importedMols.empty());
  EXPECT_EQ(back.hits.size(), 1u);
}

TEST_F(HitListFileTest, FailedWritesLeaveNoFile) {
  MakeTwelveHits(kSearchLibrarySpectrum);
  EXPECT_FALSE(WriteHitListFile(list, dir / "no such folder", "12345678.HLM", services));
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
  // A folder in place of the file: nothing replaces it and nothing is left beside it.
  std::filesystem::create_directory(dir / "87654321.HLM");
  EXPECT_FALSE(WriteHitListFile(list, dir.path(), "87654321.HLM", services));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "87654321.HLM"));
  // The single entry is the folder made above. A partly written file left behind by either failed
  // write would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(HitListFileTest, FileNamesAreReversedTimeDigits) {
  // The last eight digits in reverse order: 1234567890 ends in 34567890, which gives 09876543. A
  // shorter number is reversed whole, without padding.
  EXPECT_EQ(HitListFileNameForTime(1234567890), "09876543.HLM");
  EXPECT_EQ(HitListFileNameForTime(4102444800), "00844420.HLM");  // past 2038
  EXPECT_EQ(HitListFileNameForTime(987), "789.HLM");

  // Within one second every new name is distinct and none waits for the clock.
  const int64_t now = 1765650000;
  // The clock stands still, so a search for a free name that waited for the next second would
  // never end.
  const HitListFileClock clock{[&] { return now; }};
  const std::string first = NewHitListFileName(dir.path(), clock);
  EXPECT_EQ(first, HitListFileNameForTime(now));
  // Each name is taken up by a real file before the next is asked for. The time 1765650000 gives
  // 00005656, and the two seconds after it 10005656 and 20005656.
  testing_support::WriteTextFile(dir / first, "x");
  const std::string second = NewHitListFileName(dir.path(), clock);
  EXPECT_EQ(second, HitListFileNameForTime(now + 1));
  testing_support::WriteTextFile(dir / second, "x");
  EXPECT_EQ(NewHitListFileName(dir.path(), clock), HitListFileNameForTime(now + 2));
}

// Every cut and a run of single-byte changes of a file: the reader never fails otherwise
// than by its messages, and an invalid file always leaves an empty list.
TEST_F(HitListFileTest, EveryTruncationAndByteChangeIsHandled) {
  options.searchType = kAlgorithmIdent;
  MakeHitList(list, services, kSearchLibrarySpectrum,
              {{500, FakeHitServices::kMain, 1, {900, 800, 100, 0, {}}}, {501, FakeHitServices::kUser, 2, {}},
               {502, FakeHitServices::kReplicate, 3, {}}},
              options, {{23, "RI"}});
  list.query = NewSpectrumCopy(Ei(503));
  list.constrained = true;
  const std::string good = SerializeHitList(list, services);
  // Holds for any bytes: a refused file leaves no hits and no rows, an accepted one has at most
  // the three hits written, and the row count agrees with the hits.
  auto check = [&](const std::string& bytes) {
    testing_support::WriteTextFile(dir / "x.HLM", bytes);
    CHitsCB back(0);
    const bool read = ReadHitListFile(back, dir / "x.HLM", true, services);
    if (!read) {
      EXPECT_TRUE(back.hits.empty());
      EXPECT_EQ(back.rows, 0);
    }
    EXPECT_LE(back.hits.size(), 3u);
    EXPECT_EQ(back.rows, CountVisibleRows(back.hits));
  };
  // Takes each proper beginning of the file, from no bytes at all to all but the last.
  for (size_t n = 0; n < good.size(); ++n) check(good.substr(0, n));
  uint32_t seed = 12345;
  for (int i = 0; i < 400; ++i) {
    // A fixed seed and wrapping unsigned arithmetic give the same 400 changes on each run, so a
    // failure can be repeated. The low bits of such a generator repeat quickly, which is why the
    // position skips eight of them and the new byte comes from the top.
    seed = seed * 1103515245u + 12345u;
    std::string bytes = good;
    bytes[(seed >> 8) % bytes.size()] = static_cast<char>(seed >> 24);
    check(bytes);
  }
  EXPECT_TRUE(sink.messages.empty());  // quiet throughout
}

}  // namespace

}  // namespace tolvan
