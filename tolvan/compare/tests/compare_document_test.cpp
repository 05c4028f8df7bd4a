// The compare list's operations on public EI spectra: insertion, removal, the changes when a
// library goes or a spectrum is deleted, titles and legends, and the saved-state form with
// its damaged variants.

#include "tolvan/compare/compare_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolvan/compare/tests/compare_test_spectra.h"
#include "tolvan/engine_client/spectrum_stream.h"
#include "tolvan/testing/spectrum_test_support.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

namespace {

using compare_testing::EiReader;
using compare_testing::EiSpectra;
using compare_testing::Ids;
using compare_testing::Loc;

// What the window hears, one line per event.
class RecordedEvents : public CompareListEvents {
 public:
  // Logs the index, then the count: "+1x1" is one entry inserted at index 1.
  void OnItemsInserted(int index, int count) override { log.push_back("+" + std::to_string(index) + "x" + std::to_string(count)); }
  // The count arrives before the index here, unlike in OnItemsInserted. The log still puts the
  // index first, so "-4x1" is one entry removed at index 4.
  void OnItemsRemoved(int count, int index) override { log.push_back("-" + std::to_string(index) + "x" + std::to_string(count)); }
  void UpdateDisplays(bool resetZoom) override { log.push_back(resetZoom ? "reset" : "update"); }
  void TitleChanged() override { log.push_back("title"); }
  std::vector<std::string> log;
};

class CompareDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_EI_SPECTRA();
    document_.SetEvents(&events_);
  }
  void Insert(const std::vector<SpectrumLocator>& locators, size_t position, bool reference = false) {
    document_.InsertSpectra(locators, position, reference, EiReader());
  }

  CompareDocument document_;
  RecordedEvents events_;
};

TEST_F(CompareDocumentTest, InsertionKeepsTransferOrderAtAnyPositionAndSkipsUnreadable) {
  Insert({Loc(1), Loc(2)}, 0);
  // The cases build on each other, since each inserts into the list the one before left. Position
  // 2 in the second case falls just after 10 and 11, so 20 lands in front of 1. Reordering the
  // cases changes every expected list.
  struct Case {
    const char* what;
    std::vector<SpectrumLocator> locators;
    size_t position;
    std::vector<int32_t> ids;
  } cases[] = {
      {"two at the top keep their order", {Loc(10), Loc(11)}, 0, {10, 11, 1, 2}},
      {"one in the middle", {Loc(20)}, 2, {10, 11, 20, 1, 2}},
      {"past the end appends", {Loc(30), Loc(31)}, 999, {10, 11, 20, 1, 2, 30, 31}},
      {"an unreadable locator is skipped", {Loc(0), Loc(40)}, 0, {40, 10, 11, 20, 1, 2, 30, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Insert(c.locators, c.position);
    EXPECT_EQ(Ids(document_), c.ids);
  }
  // The last case left spectrum 40 in front. Locator ids count from 1 and the table from 0, hence
  // index 39.
  EXPECT_EQ(document_.Entries()[0]->Name, EiSpectra()[39].Name) << "the spectrum itself, read by its locator";
  EXPECT_TRUE(document_.Reference()->Peaks.empty()) << "no reference taken without the flag";
}

TEST_F(CompareDocumentTest, EventsTellTheListOfEachInsertedEntryThenTheDisplaysAndTitle) {
  // The locator in the middle cannot be read and uses up no index: 5 goes to 0 and 6 to 1. Each
  // readable entry gives its own event, while the displays and the title follow once for the whole
  // call.
  Insert({Loc(5), Loc(0), Loc(6)}, 0);
  EXPECT_EQ(events_.log, (std::vector<std::string>{"+0x1", "+1x1", "update", "title"}));
  events_.log.clear();
  Insert({}, 0);
  EXPECT_TRUE(events_.log.empty()) << "an empty transfer list changes nothing, not even the title";
}

// A search hands its hits over as one change: the list hears of every removal and insertion,
// the displays update once at the end, resetting the zoom when any step asked for it.
TEST_F(CompareDocumentTest, ChangesMadeAtOnceUpdateTheDisplaysOnce) {
  Insert({Loc(1), Loc(2)}, 0);
  events_.log.clear();
  SpectrumRef query;
  // Read directly rather than through the document, so that the test holds the same spectrum and
  // can check below that the reference shares it instead of being a copy.
  ASSERT_TRUE(EiReader()(Loc(9), query, false));
  document_.ChangeAtOnce([&] {
    document_.RemoveSpectra(0, document_.Count());
    document_.ChangeAtOnce([&] { Insert({Loc(3), Loc(4)}, 0); });  // nested: still one update
    document_.SetReference(query);
  });
  // List and title events still come at once inside the batch, and only the display update waits
  // for the outer end. The removal and the nested insertion ask for a plain update and the new
  // reference for a zoom reset, so the single update is "reset". SetReference adds no title event.
  EXPECT_EQ(events_.log, (std::vector<std::string>{"-0x2", "title", "+0x1", "+1x1", "title", "reset"}));
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(document_.Reference().SharesWith(query));

  events_.log.clear();
  // The batch before this one ended in a reset. A plain "update" here shows that the request does
  // not carry over into the next batch.
  document_.ChangeAtOnce([&] { document_.RemoveSpectra(0, 1); });
  EXPECT_EQ(events_.log, (std::vector<std::string>{"-0x1", "title", "update"})) << "no zoom reset unless asked";
  events_.log.clear();
  document_.ChangeAtOnce([] {});
  EXPECT_TRUE(events_.log.empty()) << "nothing changed, nothing updated";
  document_.RemoveSpectra(0, 1);
  // Outside a batch the update comes before the title. Inside one it comes after, because it is
  // held back to the end.
  EXPECT_EQ(events_.log, (std::vector<std::string>{"-0x1", "update", "title"})) << "outside, every change updates";
}

TEST_F(CompareDocumentTest, FirstAsReferenceTakesTheFirstEvenWhenItCannotBeRead) {
  // With the flag set, the first locator goes to the reference and is not inserted, so the list
  // hears no insertion.
  Insert({Loc(7)}, 0, true);
  EXPECT_EQ(document_.Count(), 0) << "a one-element list only changes the reference";
  EXPECT_EQ(document_.Reference()->Name, EiSpectra()[6].Name);
  EXPECT_EQ(events_.log, (std::vector<std::string>{"reset", "title"})) << "the displays reset their zoom";

  // The reference was spectrum 7 until now. The failed read replaces it with the empty spectrum
  // rather than keeping the old one, and the second locator is still listed.
  Insert({Loc(0), Loc(8)}, 0, true);
  EXPECT_TRUE(document_.Reference()->Peaks.empty()) << "an unreadable first locator leaves the empty reference";
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{8})) << "and is not listed";
}

TEST_F(CompareDocumentTest, RemovalOfRunsAndOfAscendingIndexLists) {
  Insert({Loc(1), Loc(2), Loc(3), Loc(4), Loc(5)}, 0);
  events_.log.clear();
  // The indexes refer to the list as it was before the call. Removing 4 first, then 2, then 0
  // keeps the remaining ones valid; going upwards, removing 0 would shift the rest down by one.
  document_.RemoveEntries(std::vector<int>{0, 2, 4});
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(events_.log.front(), "-4x1") << "handled from the last index";
  // A run of length 0 removes nothing.
  document_.RemoveSpectra(1, 0);
  EXPECT_EQ(document_.Count(), 2);
  // Without an index list every entry goes.
  document_.RemoveEntries(std::nullopt);
  EXPECT_EQ(document_.Count(), 0);
  EXPECT_EQ(events_.log.back(), "title");
}

TEST_F(CompareDocumentTest, ALibraryRemovedDropsItsSpectraAndRenumbersLaterOnesAndTheirStructures) {
  // Library indexes 0, 1 and 2; structure locators name their library on their own.
  Insert({Loc(1, 0), Loc(2, 1), Loc(3, 2), Loc(4, 0), Loc(5, -2)}, 0);
  // Entries() gives read-only access, so the cast lets the test plant structure locators in the
  // listed spectra themselves. The last value of each locator is the library index.
  SpectrumRef& lowWithStructureInRemoved = const_cast<SpectrumRef&>(document_.Entries()[0]);
  lowWithStructureInRemoved.Mutable().StructureLocator = {9, 0, 1};
  SpectrumRef& memoryWithLaterStructure = const_cast<SpectrumRef&>(document_.Entries()[4]);
  memoryWithLaterStructure.Mutable().StructureLocator = {9, 0, 2};
  SpectrumRef& later = const_cast<SpectrumRef&>(document_.Entries()[2]);
  later.Mutable().StructureLocator = {9, 0, 2};
  // Taken after the edit above, so this second holder also carries structure index 2. From here on
  // the spectrum is shared, and renumbering the document's entry must not show through this one.
  const SpectrumRef heldElsewhere = later;  // another window shows it too

  SpectrumRef reference;
  EiReader()(Loc(6, 2), reference, true);
  document_.SetReference(reference);

  // Only spectrum 2 lies in library 1, so one is counted. Renumbered spectra do not count: the
  // entry and the reference from library 2 move to 1, and those in library 0 stay.
  EXPECT_EQ(document_.OnLibraryRemoved(1), 1);
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{1, 3, 4, 5}));
  EXPECT_EQ(document_.Reference()->Locator.library, 1);
  EXPECT_EQ(document_.Entries()[1]->Locator.library, 1);
  EXPECT_EQ(document_.Entries()[1]->StructureLocator.index, 1);
  EXPECT_EQ(document_.Entries()[0]->Locator.library, 0);
  EXPECT_EQ(document_.Entries()[0]->StructureLocator.id, 0) << "a structure of the removed library is gone";
  EXPECT_EQ(document_.Entries()[3]->Locator.library, -2) << "in-memory spectra keep their mark";
  EXPECT_EQ(document_.Entries()[3]->StructureLocator.index, 1) << "but their structure follows its library";
  EXPECT_EQ(heldElsewhere->Locator.library, 2) << "a spectrum shared with another window keeps its old locator there";
  EXPECT_EQ(heldElsewhere->StructureLocator.index, 2);

  // Index 1 now means what was library 2 before the first removal. Spectrum 3 and the reference
  // moved there, so both go and the count is 2.
  EXPECT_EQ(document_.OnLibraryRemoved(1), 2) << "the reference counts when it goes";
  EXPECT_TRUE(document_.Reference()->Peaks.empty());
}

TEST_F(CompareDocumentTest, ADeletedSpectrumGoesEveryTimeItIsListed) {
  Insert({Loc(3), Loc(4), Loc(3), Loc(3, 1), Loc(3)}, 0);
  // The entries at 0, 2 and 4 match. A match takes both the number and the library, so spectrum 3
  // of library 1 survives.
  EXPECT_EQ(document_.OnSpectrumDeleted(Loc(3)), 3);
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{4, 3}));
  EXPECT_EQ(document_.Entries()[1]->Locator.library, 1) << "the same number in another library stays";
  Insert({Loc(4)}, 0);
  SpectrumRef reference;
  EiReader()(Loc(4), reference, true);
  document_.SetReference(reference);
  // The list now holds spectrum 4 twice, once from the first insertion and once from the second.
  // The reference makes three.
  EXPECT_EQ(document_.OnSpectrumDeleted(Loc(4)), 3) << "two entries and the reference";
  EXPECT_EQ(document_.OnSpectrumDeleted(Loc(77)), 0);
}

TEST_F(CompareDocumentTest, InMemoryKeysComeOnceReferenceFirst) {
  // Negative library numbers mark spectra in memory, and -1, -2 and -3 are all collected alike.
  // Spectrum 1 sits in a library and gives no key.
  Insert({Loc(12, -2), Loc(1), Loc(11, -1), Loc(12, -2)}, 0);
  SpectrumRef reference;
  EiReader()(Loc(11, -3), reference, true);
  document_.SetReference(reference);
  std::vector<int32_t> keys{5};
  document_.CollectInMemorySpectra(keys);
  // The key already in the vector stays in front. The reference adds 11, the first entry adds 12,
  // and the later entries with 11 and 12 add nothing.
  EXPECT_EQ(keys, (std::vector<int32_t>{5, 11, 12}));
}

TEST_F(CompareDocumentTest, TitlesFollowTheCount) {
  const std::pair<int, const char*> cases[] = {{0, "Compare Tool - empty"},
                                               {1, "Compare Tool - just 1 spectrum"},
                                               {2, "Compare Tool - 2 spectra to compare"},
                                               {11, "Compare Tool - 11 spectra to compare"}};
  for (const auto& [count, title] : cases) {
    // Insertion adds to what is listed, so each case has to start from an empty list for the count
    // to be exact.
    document_.RemoveSpectra(0, document_.Count());
    std::vector<SpectrumLocator> locators;
    // Ids start at 1 because locator 0 cannot be read and would leave the list one short.
    for (int i = 1; i <= count; ++i) locators.push_back(Loc(i));
    Insert(locators, 0);
    EXPECT_EQ(document_.Title(), title);
  }
}

TEST_F(CompareDocumentTest, EntryLabelsNameHitCaptionCommentAndRegistryNumber) {
  Insert({Loc(1), Loc(2)}, 0);
  Spectrum& first = const_cast<SpectrumRef&>(document_.Entries()[0]).Mutable();
  first.Name = "Benzene";
  first.NominalMW = 78;
  first.Comment = "from the test";
  first.RegistryNumber = 4711;
  Spectrum& second = const_cast<SpectrumRef&>(document_.Entries()[1]).Mutable();
  second.Name = "Toluene";
  second.Comment.clear();
  second.RegistryNumber = 0;
  second.NominalMW = 0;  // "MW: " only for a weight

  CCompareListProp prop;
  prop.names = true;
  prop.showMw = true;
  // A hit number of 2 gives "Hit 2."; the 0 passed for the second entry leaves that part out, as
  // its registry number of 0 does for "KESPNO=".
  EXPECT_EQ(document_.EntryLabel(0, prop, "mainref", 2), "KESPNO=4711 Hit 2. MW: 78 (mainref) Benzene \"from the test\"");
  // No comment: no empty quotes after the name.
  EXPECT_EQ(document_.EntryLabel(1, prop, "mine", 0), "(mine) Toluene");
  prop.names = false;
  // Turning names off removes the library name in brackets along with the spectrum's own. This
  // entry has no registry number, hit or weight, so nothing remains.
  EXPECT_EQ(document_.EntryLabel(1, prop, "mine", 0), "");
  EXPECT_EQ(document_.EntryLabel(2, prop, "mine", 0), "") << "outside the list";
  EXPECT_EQ(document_.EntryLabel(-1, prop, "mine", 0), "");
}

// ---- the saved-state form

class CompareStateTest : public CompareDocumentTest {
 protected:
  // A saved state of reference 3 and the entries 5, 6, 7 with the byte offsets where the
  // reference and each entry end.
  std::string Saved(std::vector<size_t>* ends = nullptr) {
    CompareDocument source;
    source.InsertSpectra({Loc(3), Loc(5), Loc(6), Loc(7)}, 0, true, EiReader());
    OutStream out;
    source.SaveSessionState(out);
    if (ends != nullptr) {
      // Each spectrum is written alone just to measure its length. The state holds the reference,
      // a 4-byte count and then the entries, so ends[0] is also where the count starts, and
      // ends[1] to ends[3] close the three entries.
      OutStream reference;
      WriteSpectrumToStream(reference, *source.Reference());
      ends->push_back(reference.size());
      size_t at = reference.size() + 4;
      for (const SpectrumRef& s : source.Entries()) {
        OutStream one;
        WriteSpectrumToStream(one, *s);
        at += one.size();
        ends->push_back(at);
      }
    }
    return out.TakeBytes();
  }
};

TEST_F(CompareStateTest, SavedStateRoundTripsEveryFieldAndRebindsEachSpectrum) {
  const std::string bytes = Saved();
  InStream in(bytes);
  int rebound = 0;
  EXPECT_EQ(document_.LoadSessionState(in, [&rebound](SpectrumRef&) { ++rebound; }), CompareStateRead::kComplete);
  EXPECT_EQ(in.remaining(), 0u);
  // The callback runs once for the reference and once for each of the three entries.
  EXPECT_EQ(rebound, 4);
  ASSERT_EQ(Ids(document_), (std::vector<int32_t>{5, 6, 7}));
  Spectrum expected = EiSpectra()[4];
  expected.Locator = Loc(5);
  ExpectSameSpectrum(expected, *document_.Entries()[0]);
  EXPECT_EQ(document_.Reference()->Name, EiSpectra()[2].Name);
  // The old list is cleared first, and even an empty one reports its removal as "-0x0". The loaded
  // entries then arrive as one run of three, where InsertSpectra would report them singly.
  EXPECT_EQ(events_.log, (std::vector<std::string>{"-0x0", "update", "title", "+0x3", "reset", "title"}));

  // Written again, the same bytes.
  OutStream again;
  document_.SaveSessionState(again);
  EXPECT_EQ(again.bytes(), bytes);
}

TEST_F(CompareStateTest, DamagedStatesKeepWhatWasReadBeforeTheDamage) {
  std::vector<size_t> ends;
  const std::string bytes = Saved(&ends);
  struct Case {
    const char* what;
    std::string data;
    CompareStateRead result;
    std::vector<int32_t> ids;
    bool reference;
  } cases[] = {
      {"cut inside the reference", bytes.substr(0, ends[0] / 2), CompareStateRead::kReferenceBroken, {}, false},
      {"cut inside the count", bytes.substr(0, ends[0] + 2), CompareStateRead::kListCut, {}, true},
      {"cut inside the second entry", bytes.substr(0, ends[2] - 5), CompareStateRead::kListCut, {5}, true},
      {"cut after the second entry", bytes.substr(0, ends[2]), CompareStateRead::kListCut, {5, 6}, true},
      {"nothing at all", std::string(), CompareStateRead::kReferenceBroken, {}, false},
  };
  // The saved count stays 3 in each cut that keeps it whole. A cut exactly after the second entry
  // is therefore still a cut list, although both spectra before it are complete.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompareDocument document;
    // Spectrum 99 appears in none of the expected lists. Even a state with no bytes clears the old
    // list before the broken reference is reported.
    document.InsertSpectra({Loc(99)}, 0, false, EiReader());  // replaced whatever happens
    InStream in(c.data);
    EXPECT_EQ(document.LoadSessionState(in, {}), c.result);
    EXPECT_EQ(Ids(document), c.ids);
    EXPECT_EQ(!document.Reference()->Peaks.empty(), c.reference);
  }
}

TEST_F(CompareStateTest, TheCountHasNoBoundOfItsOwnAndAFailedStreamReadsNothing) {
  std::vector<size_t> ends;
  std::string bytes = Saved(&ends);
  // A count far beyond the spectra that follow: every spectrum there is read.
  const int32_t huge = 1 << 30;
  // Overwrites the count in place, right behind the reference. Reading goes on until the bytes run
  // out after the third entry, so the result is a cut list that keeps all three.
  std::memcpy(bytes.data() + ends[0], &huge, sizeof huge);
  InStream in(bytes);
  EXPECT_EQ(document_.LoadSessionState(in, {}), CompareStateRead::kListCut);
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{5, 6, 7}));

  const int32_t negative = -4;
  // A negative count reads as an empty list and counts as complete, even though three spectra
  // still follow it in the bytes.
  std::memcpy(bytes.data() + ends[0], &negative, sizeof negative);
  InStream noList(bytes);
  EXPECT_EQ(document_.LoadSessionState(noList, {}), CompareStateRead::kComplete);
  EXPECT_EQ(document_.Count(), 0);

  InStream failed(bytes);
  // A stream that has failed before the first read differs from an empty one: it gives kNothing
  // and leaves the document alone, where empty data gives kReferenceBroken and clears the list.
  failed.SetFailed();
  Insert({Loc(1)}, 0);
  EXPECT_EQ(document_.LoadSessionState(failed, {}), CompareStateRead::kNothing);
  EXPECT_EQ(document_.Count(), 1) << "nothing read, nothing replaced";
}

}  // namespace

}  // namespace tolvan
