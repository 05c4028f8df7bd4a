/*
 * Drives a MainFrameMessageHub with recording windows in place of real document windows. The
 * fixture registers one recorder per window kind and fills in some service callbacks; each of them
 * appends a line to one shared log. A test sets the counts its windows should answer with, calls
 * the hub, then compares the returned sum and the whole log. Because the log is compared entry by
 * entry, a changed order, an extra recipient or a missing one fails the test.
 */
#include "tolvan/base/main_frame_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvan/base/message_sink.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

namespace {

// A document window that writes down what reached it and answers with set counts.
class RecordingWindow : public DocumentWindowEvents {
 public:
  // Keeps a reference to the log, not a copy, so the log must outlive the window.
  RecordingWindow(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

  // The answers are returned as set, whatever the arguments, so a test can tell from the sum which
  // windows were asked.
  int removedOnLibrary = 0;
  int removedOnSpectrum = 0;
  intptr_t listAnswer = 0;

  intptr_t OnLibraryListChanged(uintptr_t wParam, intptr_t lParam) override {
    Note("list " + std::to_string(wParam) + " " + std::to_string(lParam));
    return listAnswer;
  }
  int RemoveLibraryReferences(int libraryIndex, const std::string& libraryName) override {
    Note("library " + std::to_string(libraryIndex) + " " + libraryName);
    return removedOnLibrary;
  }
  int RemoveDeletedSpectrum(const SpectrumLocator& locator) override {
    Note("spectrum " + std::to_string(locator.id));
    return removedOnSpectrum;
  }
  void RestartNameSearch() override { Note("restart"); }
  void InsertSpecListRows(int first, int count) override {
    Note("insert " + std::to_string(first) + " " + std::to_string(count));
  }
  void RemoveSpecListRow(int row) override { Note("remove " + std::to_string(row)); }
  void RunLibrarySearchOnList(const std::vector<SpectrumLocator>& locators, int searchType) override {
    std::string ids;
    // Each id brings its own leading blank: type 8 with ids 11 and 12 is logged as "search 8 11
    // 12".
    for (const SpectrumLocator& locator : locators) ids += " " + std::to_string(locator.id);
    Note("search " + std::to_string(searchType) + ids);
  }

 private:
  void Note(const std::string& what) { log_.push_back(name_ + ": " + what); }
  std::string name_;
  std::vector<std::string>& log_;
};

// GoogleTest builds a new fixture for each test, so the log is empty and the answers are zero at
// the start.
struct HubFixture : ::testing::Test {
  std::vector<std::string> log;
  RecordingWindow libSearch{"lib", log}, names{"names", log}, otherSearch{"other", log}, compare{"compare", log},
      librarian{"librarian", log}, msms{"msms", log};
  // Declared after the windows, and so destroyed before them, as it has been given their
  // addresses.
  MainFrameMessageHub hub;

  void SetUp() override {
    hub.SetWindow(DocumentWindowKind::LibSearch, &libSearch);
    hub.SetWindow(DocumentWindowKind::Names, &names);
    hub.SetWindow(DocumentWindowKind::OtherSearch, &otherSearch);
    hub.SetWindow(DocumentWindowKind::Compare, &compare);
    hub.SetWindow(DocumentWindowKind::Librarian, &librarian);
    hub.SetWindow(DocumentWindowKind::MsMs, &msms);
    // Logs the label from InfoOf, not the recorder's short name: the same window shows up as
    // "activate Lib. Search" and as "lib: ...".
    hub.Services().activateWindow = [this](DocumentWindowKind kind) {
      log.push_back("activate " + std::string(InfoOf(kind).label));
    };
    hub.Services().addToSpecList = [this](const std::vector<SpectrumLocator>& locators) {
      log.push_back("spec list +" + std::to_string(locators.size()));
    };
  }
};

using Log = std::vector<std::string>;

// The recorders log just the id of a locator, so tests that must tell spectra apart give them
// different ids.
SpectrumLocator Locator(int32_t id, int8_t library = 2) {
  SpectrumLocator locator;
  locator.id = id;
  locator.library = library;
  return locator;
}

// 2 + 1 + 0 + 4 gives 7; asking the Librarian as well would give 107. A window that answers 0 does
// not stop the round: Compare is still asked after it.
TEST_F(HubFixture, LibraryRemovedAsksTheFourListsInOrderAndSumsTheirCounts) {
  libSearch.removedOnLibrary = 2;
  names.removedOnLibrary = 1;
  otherSearch.removedOnLibrary = 0;
  compare.removedOnLibrary = 4;
  librarian.removedOnLibrary = 100;  // the Librarian keeps its own list; never asked here
  EXPECT_EQ(hub.LibraryRemoved("USERLIB", 3), 7);
  EXPECT_EQ(log, (Log{"lib: library 3 USERLIB", "names: library 3 USERLIB", "other: library 3 USERLIB",
                      "compare: library 3 USERLIB"}));
}

// The sum is 1 + 2 + 3; the 50 set on the Names window would make it 56 if that window were asked.
TEST_F(HubFixture, SpectrumDeletedAsksTheHitListsAndCompareOnly) {
  libSearch.removedOnSpectrum = 1;
  otherSearch.removedOnSpectrum = 2;
  compare.removedOnSpectrum = 3;
  names.removedOnSpectrum = 50;
  EXPECT_EQ(hub.SpectrumDeleted(Locator(42)), 6);
  EXPECT_EQ(log, (Log{"lib: spectrum 42", "other: spectrum 42", "compare: spectrum 42"}));
}

TEST_F(HubFixture, MissingDocumentsAreSkipped) {
  // A null pointer takes a window out of the hub again. The recorder itself lives on, and its 9
  // would turn the sum into 10 if the hub still reached it.
  hub.SetWindow(DocumentWindowKind::Compare, nullptr);
  hub.SetWindow(DocumentWindowKind::Librarian, nullptr);
  compare.removedOnSpectrum = 9;
  libSearch.removedOnSpectrum = 1;
  EXPECT_EQ(hub.SpectrumDeleted(Locator(5)), 1);
  hub.SpecListRowsInserted(0, 3);
  EXPECT_EQ(log, (Log{"lib: spectrum 5", "other: spectrum 5", "lib: insert 0 3"}));
}

TEST_F(HubFixture, SpecListRowChangesReachLibSearchAndLibrarian) {
  hub.SpecListRowsInserted(0, 3);
  hub.SpecListRowRemoved(7);
  EXPECT_EQ(log, (Log{"lib: insert 0 3", "librarian: insert 0 3", "lib: remove 7", "librarian: remove 7"}));
}

// The return value is the Names window's own answer, and 0 once that window is gone. The program's
// callback runs before the window hears of the change.
TEST_F(HubFixture, LibraryListChangeGoesToTheProgramAndTheNamesWindowWithItsAnswer) {
  names.listAnswer = 17;
  hub.Services().libraryAdded = [this] { log.push_back("program: library added"); };
  EXPECT_EQ(hub.LibraryListChanged(4, -2), 17);
  EXPECT_EQ(log, (Log{"program: library added", "names: list 4 -2"}));
  hub.SetWindow(DocumentWindowKind::Names, nullptr);
  EXPECT_EQ(hub.LibraryListChanged(4, -2), 0);
}

// The hub compares the library shown by the Names window with the display name of the locator's
// library, ignoring case. Id 1 maps to "USERLIB", which matches "UserLib", and id 2 to "mainref",
// so three calls give two restarts.
TEST_F(HubFixture, ContentChangeRestartsTheNamesSearchOnlyForTheLibraryItShows) {
  hub.Services().namesListLibrary = [] { return std::string("UserLib"); };
  hub.Services().libraryDisplayName = [](const SpectrumLocator& locator) {
    return std::string(locator.id == 1 ? "USERLIB" : "mainref");
  };
  hub.SpectrumAddedOrReplaced(Locator(1));      // same library, other case
  hub.SpectrumDeletedFromLibrary(Locator(2));   // another library
  hub.SpectrumDeletedFromLibrary(Locator(1));
  EXPECT_EQ(log, (Log{"names: restart", "names: restart"}));
}

// The flag picks the search type: false gives 8, true gives 9. The spectra join the spec list
// before the window is activated and searched, and the locator with library -1 is passed on like
// the other.
TEST_F(HubFixture, SearchListAddsToSpecListActivatesAndSearchesWithTheType) {
  const std::vector<SpectrumLocator> spectra{Locator(11), Locator(12, -1)};
  const std::vector<SpectrumLocator> one{Locator(11)};
  hub.SearchSpectra(&spectra, false);
  hub.SearchSpectra(&one, true);
  EXPECT_EQ(log, (Log{"spec list +2", "activate Lib. Search", "lib: search 8 11 12", "spec list +1",
                      "activate Lib. Search", "lib: search 9 11"}));
}

TEST_F(HubFixture, EmptySearchListDoesNothing) {
  const std::vector<SpectrumLocator> none;
  hub.SearchSpectra(&none, false);
  hub.SearchSpectra(nullptr, true);
  EXPECT_TRUE(log.empty());
}

TEST_F(HubFixture, StatusTextGoesToTheStatusPane) {
  std::vector<std::string> shown;
  hub.StatusText("before");  // no pane yet: dropped quietly
  hub.Services().showStatusText = [&shown](const std::string& text) { shown.push_back(text); };
  hub.StatusText("Searching...");
  // An empty text is passed on, not dropped, so the pane receives it as a second entry.
  hub.StatusText("");
  EXPECT_EQ(shown, (Log{"Searching...", ""}));
}

// The windows' counts are summed by the hub and reported once by the edit that caused them.
TEST_F(HubFixture, DroppedReferencesAreReportedOnceAsOneWarning) {
  RecordingMessageSink sink;
  // Declared after the sink, so it is destroyed first and the sink outlives its installation.
  ScopedMessageSink installed(sink);
  libSearch.removedOnLibrary = 2;
  compare.removedOnLibrary = 3;
  ReportDeadReferences(hub.LibraryRemoved("USERLIB", 3));
  // The windows' spectrum counts are still 0 here, and a sum of 0 produces no message; hence one
  // warning, for 2 + 3 = 5 references.
  ReportDeadReferences(hub.SpectrumDeleted(Locator(1)));  // nobody referred to it
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].id, 4208u);
  EXPECT_EQ(sink.messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(sink.messages[0].text, "Warning: 5 dead references were  removed all over the program");
}

}  // namespace

}  // namespace tolvan
