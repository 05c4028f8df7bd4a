// The Spec List edits and the Librarian's commands against the real engine: after every
// library edit the user library, read back through the engine, holds exactly what the list
// and the messages say; the main and replicate libraries are never written.

#include "tolvan/librarian/spec_list_edits.h"

#include <gtest/gtest.h>

#include <map>

#include "common/name_codec.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/librarian/librarian_document.h"
#include "tolvan/librarian/tests/librarian_engine_fixture.h"

namespace tolvan {

namespace {

// The rows the views were told of, as "+first,count", "-first,count", "clear", "~index".
class RecordingViews : public SpecListViews {
 public:
  // The calls land in one vector in the order they arrive, so a test can check the sequence of
  // notifications as well as their content. Adding two rows at the front is recorded as "+0,2".
  void InsertRows(int first, int count) override { calls.push_back("+" + Pair(first, count)); }
  void RemoveRows(int first, int count) override { calls.push_back("-" + Pair(first, count)); }
  void RemoveAllRows() override { calls.push_back("clear"); }
  void EntryChanged(int index) override { calls.push_back("~" + std::to_string(index)); }
  static std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
  std::vector<std::string> calls;
};

// Answers the questions and dialogs as scripted, and records what was asked.
class ScriptedUi : public LibrarianUi {
 public:
  bool CanAsk() const override { return canAsk; }
  // The question is recorded before the answer is given, so a test that answers No can still check
  // what was asked.
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return yes;
  }
  // An empty `pick` plays a cancelled dialog. The kind is recorded first, so `pickKinds` also
  // counts dialogs that were cancelled, and an empty `pickKinds` proves that no pick dialog was
  // opened.
  bool PickLibrary(int kind, std::string& name) override {
    pickKinds.push_back(kind);
    if (pick.empty()) return false;
    name = pick;
    return true;
  }
  bool AskNewLibraryName(std::string& name) override {
    name = pick;
    return !pick.empty();
  }
  // Stores the renamed spectrum as "Spectrum Information" does before it ends.
  SpectrumEditResult EditSpectrum(SpectrumRef& spectrum) override {
    // An empty `newName` keeps the name. The change is made through Mutable() on the caller's
    // spectrum, so the caller sees the new name and, further down, the new locator.
    if (!newName.empty()) spectrum.Mutable().Name = newName;
    // Replace on a library spectrum writes back into the library the locator names, and the
    // locator is left in place so that the engine can find the entry to replace. Replace on an
    // in-memory spectrum falls to the branch below.
    if (editResult == SpectrumEditResult::Replace && !spectrum->Locator.InMemory()) {
      const std::string library = context->libraries.record(spectrum->Locator.library).name;
      // A store that fails is reported as Cancel, so the caller does not treat the edit as done.
      if (!AddSpectrumToLibrary(*context, spectrum, library, true)) return SpectrumEditResult::Cancel;
    } else if (editResult != SpectrumEditResult::Cancel) {
      // The old locator is dropped before the spectrum is registered, so the edited spectrum gets
      // an in-memory identity of its own instead of passing for the one it was made from.
      // AddToList, AddToLibrary and Replace of an in-memory spectrum take this path.
      spectrum.Mutable().Locator = SpectrumLocator{};
      AddMemorySpectrum(spectrum, *context, kLocatorEdited);
    }
    return editResult;
  }
  void OpenProgress(int animation, const std::string& title, const std::string& line2, int count) override {
    progress.push_back(std::to_string(animation) + " " + title + " " + line2 + " " + std::to_string(count));
  }
  // Steps count from 1, so `cancelAtStep` = 2 presses Cancel on the second call, and the default
  // -1 is not reached. The counter is not reset between copies: a test that copies twice goes on
  // counting.
  bool StepProgress() override { return ++steps == cancelAtStep; }

  // Must be set before an edit that stores or registers a spectrum, because EditSpectrum
  // dereferences it. Tests that open no edit leave it null.
  SearchContext* context = nullptr;
  bool canAsk = true;
  bool yes = true;
  // Serves both the pick dialog and the new-name dialog; empty means that the user cancelled.
  std::string pick;
  std::string newName;
  SpectrumEditResult editResult = SpectrumEditResult::Cancel;
  int steps = 0;
  int cancelAtStep = -1;
  std::vector<std::string> questions;
  std::vector<int> pickKinds;
  std::vector<std::string> progress;
};

// Puts the editor and the document on top of the engine fixture, with both sharing its context and
// Spec List. A test can thus call the editor directly or send a command through the document, and
// see the effect in the list, the recorded view calls, the scripted dialogs and the message sink.
class SpecListEdits : public LibrarianEngineFixture {
 protected:
  void SetUp() override {
    LibrarianEngineFixture::SetUp();
    // A skip or a fatal assertion in the base SetUp returns from that function alone. Without this
    // check the code below would go on with a context that was not opened.
    if (IsSkipped() || HasFatalFailure()) return;
    main_ = LibraryLocators("BASEREF");
    twin_ = LibraryLocators("TWINREF");
    // The fixture splits 24 sample spectra into 16 for BASEREF and 8 for TWINREF. The tests index
    // into these vectors, so the sizes are asserted first.
    ASSERT_EQ(main_.size(), 16u);
    ASSERT_EQ(twin_.size(), 8u);
  }

  // Lists the first `n` main-library spectra, in that order.
  void ListMain(int n) {
    // The editor has to add all `n`, so none of them may be listed already; a test that calls this
    // again clears the list first. The second argument false keeps the add from reporting
    // messages.
    ASSERT_EQ(editor_.AddToSpecList({main_.begin(), main_.begin() + n}, false), n);
    // Drops the notifications of the setup, so a test compares just those its own edit causes.
    views_.calls.clear();
  }
  // Reads the rows' spectra through the engine and sorts them the way LibraryContent does, so the
  // two results compare directly whatever the order of storage. For an edit that takes rows away,
  // call it before the edit, while the indexes and locators still hold.
  std::vector<StoredEntry> Entries(const std::vector<int>& indexes) {
    std::vector<StoredEntry> entries;
    for (int i : indexes) {
      SpectrumRef s;
      EXPECT_TRUE(ReadSpectrum(context_, list_.GetLocator(i), s));
      entries.push_back({s->Name, s->Peaks.size()});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  RecordingViews views_;
  ScriptedUi ui_;
  // The order of these members matters: the editor is built on the views and the dialogs, and the
  // document on the editor, and C++ initializes members in the order they are declared.
  SpecListEditor editor_{context_, list_, ui_, views_};
  LibrarianDocument document_{context_, list_, editor_, ui_};
  std::vector<SpectrumLocator> main_, twin_;
};

// New entries go to the front as a block in the order given. With main_[0] listed, adding 1, 0, 2
// and an unreadable one gives the list 1, 2, 0 and the result 2: the repeated spectrum keeps its
// old row, and the unreadable one adds none.
TEST_F(SpecListEdits, AddKeepsTheGivenOrderAndReportsSpectraAlreadyListed) {
  ASSERT_EQ(editor_.AddToSpecList({main_[0]}, true), 1);
  EXPECT_EQ(views_.calls, std::vector<std::string>{"+0,1"});
  messages_.messages.clear();

  SpectrumLocator unreadable = main_[0];
  unreadable.id = 99999;
  EXPECT_EQ(editor_.AddToSpecList({main_[1], main_[0], main_[2], unreadable}, true), 2);
  ASSERT_EQ(list_.size(), 3);
  EXPECT_TRUE(list_.entry(0).Matches(main_[1]));
  EXPECT_TRUE(list_.entry(1).Matches(main_[2]));
  EXPECT_TRUE(list_.entry(2).Matches(main_[0]));
  // The unreadable one counts among those not added, as the Part's arithmetic has it.
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{971});

  messages_.messages.clear();
  EXPECT_EQ(editor_.AddToSpecList({main_[1]}, true), 0);
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{970});
}

// Neighbouring rows are reported as one run, and the last run goes first so that the indexes of
// earlier runs stay valid. Rows 2, 3, 4 and 7 of ten give "-7,1" and then "-2,3", leaving six.
// Removing all the rows is reported as one "clear".
TEST_F(SpecListEdits, RemovalGoesRunByRunFromTheEnd) {
  struct Case {
    std::vector<int> indexes;
    std::vector<std::string> calls;
    int left;
  };
  const Case cases[] = {
      {{2, 3, 4, 7}, {"-7,1", "-2,3"}, 6},
      {{7, 2, 4, 3, 3}, {"-7,1", "-2,3"}, 6},  // unsorted and repeated
      {{0, 9, 42, -1}, {"-9,1", "-0,1"}, 8},   // outside the list: ignored
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {"clear"}, 0},
      {{}, {}, 10},
  };
  for (const Case& c : cases) {
    list_.Clear();
    ListMain(10);
    // RemoveFromSpecList takes the vector by reference and empties it, so it gets a copy and the
    // table stays as it is.
    std::vector<int> indexes = c.indexes;
    // Remembered before the removal: where rows 2, 3, 4 and 7 go, the entry in row 9 must move up
    // four places to row 5.
    const SpectrumLocator last = list_.GetLocator(9);
    editor_.RemoveFromSpecList(indexes);
    EXPECT_EQ(views_.calls, c.calls);
    EXPECT_EQ(list_.size(), c.left);
    EXPECT_TRUE(indexes.empty());
    // Six entries are left in just the two cases that remove rows 2, 3, 4 and 7, so the checks on
    // those rows apply to them alone.
    if (c.left == 6) {
      EXPECT_TRUE(list_.entry(5).Matches(last));
      EXPECT_FALSE(list_.Contains(main_[2]) || list_.Contains(main_[7]));
    }
  }
}

// The editor's result, the library read back, the message and the progress window must all agree
// on three copies. The progress text is animation, title, second line and count, as ScriptedUi
// joins them.
TEST_F(SpecListEdits, CopyToAUserLibraryStoresExactlyTheCopies) {
  ListMain(5);
  EXPECT_EQ(editor_.CopySpectraToLibrary({0, 2, 4}, "MyLib"), 3);
  EXPECT_EQ(LibraryContent("MyLib"), Entries({0, 2, 4}));
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{505});
  EXPECT_NE(messages_.messages[0].text.find("3 spectra were added to the library \"MyLib\""), std::string::npos);
  EXPECT_EQ(ui_.progress, std::vector<std::string>{"2 Copying spectra... Copying to the library: \"MyLib\" 3"});
  EXPECT_EQ(LibraryContent("BASEREF").size(), 16u);

  // The copies, listed, live in MyLib; copying them there again stops at the first one.
  for (const SpectrumLocator& l : LibraryLocators("MyLib")) editor_.AddToSpecList({l}, false);
  // Three copies now lead the five main-library entries: rows 0 to 2 are in MyLib, and row 3 is
  // the first main-library spectrum.
  ASSERT_EQ(list_.size(), 8);
  messages_.messages.clear();
  // The rows are worked in the order given. Row 3 is copied, then row 0 already lives in the
  // target and ends the run, so the result is 1 and the library grows from three to four. Were the
  // rows sorted first, nothing would be copied.
  EXPECT_EQ(editor_.CopySpectraToLibrary({3, 0}, "MyLib"), 1);  // entry 3: main library, entry 0: a copy
  EXPECT_EQ(LibraryContent("MyLib").size(), 4u);
  ASSERT_EQ(MessageIds(), std::vector<unsigned>{506});
  EXPECT_NE(messages_.messages[0].text.find("Total number of spectra 4"), std::string::npos);
}

// Sends a spectrum with chosen field values through memory, the Spec List and a user library, and
// compares it with what the engine reads back. `made` is a separate value, so it still holds the
// expected fields after the store.
TEST_F(SpecListEdits, ACopyKeepsEveryFieldOfTheSpectrum) {
  SpectrumRef read;
  ASSERT_TRUE(ReadSpectrum(context_, main_[0], read, {.synonyms = true}));
  Spectrum made = read.get();
  // The copy must not keep the locator of the main-library spectrum it was read from, as it is
  // about to become an in-memory spectrum.
  made.Locator = SpectrumLocator{};
  made.Contributor = "SMILES=CC1=CC=C(C=C1)C1=CC(=NN1C1=CC=C(C=C1)S(N)(=O)=O)C(F)(F)F";
  // An empty comment beside a filled contributor shows whether the store keeps the two fields
  // apart: text that slipped from one into the other would fail both checks below.
  made.Comment.clear();
  made.PrecursorMz = 0x4017f2a8;
  made.Synonyms = {"SC-58635", "Celebrex"};
  made.ExtraFields = {"$:28RZEKVGVHFLEQIL-UHFFFAOYSA-N"};
  SpectrumRef spectrum = NewSpectrumCopy(made);
  // Registering comes before listing, because the locator passed to AddToSpecList is the one this
  // call gives the spectrum.
  AddMemorySpectrum(spectrum, context_, kLocatorImported);
  ASSERT_EQ(editor_.AddToSpecList({spectrum->Locator}, false), 1);
  ASSERT_EQ(editor_.CopySpectraToLibrary({0}, "MyLib"), 1);

  SpectrumRef copy;
  ASSERT_TRUE(ReadSpectrum(context_, LibraryLocators("MyLib").at(0), copy, {.synonyms = true}));
  EXPECT_EQ(copy->Name, made.Name);
  EXPECT_EQ(copy->Formula, made.Formula);
  EXPECT_EQ(copy->Contributor, made.Contributor) << "the contributor stays the contributor";
  EXPECT_EQ(copy->Comment, "");
  EXPECT_EQ(copy->CasNumber, made.CasNumber);
  EXPECT_EQ(copy->PrecursorMz, made.PrecursorMz);
  EXPECT_EQ(copy->Synonyms, made.Synonyms);
  EXPECT_EQ(copy->ExtraFields, made.ExtraFields);
  // A fatal check, since the loop below indexes both peak lists by the same `i`.
  ASSERT_EQ(copy->Peaks.size(), made.Peaks.size());
  for (size_t i = 0; i < made.Peaks.size(); ++i) EXPECT_EQ(copy->Peaks[i].mz, made.Peaks[i].mz) << i;
}

TEST_F(SpecListEdits, CancelKeepsWhatWasCopiedAndStillReports) {
  ListMain(6);
  ui_.cancelAtStep = 2;
  // The step is reported after a copy is stored, so Cancel at the second step leaves two spectra
  // in the library and the result is 2. The summary message 505 still comes.
  EXPECT_EQ(editor_.CopySpectraToLibrary({0, 1, 2, 3, 4, 5}, "MyLib"), 2);
  EXPECT_EQ(LibraryContent("MyLib"), Entries({0, 1}));
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{505});
}

// Spectra of main and replicate libraries are protected, so a move turns into a copy: MyLib gets
// all three while both sources keep their counts and the rows stay listed. Warning 4207 comes once
// for the three spectra, ahead of the summary 505.
TEST_F(SpecListEdits, MoveFromTheMainAndReplicateLibrariesCopiesAndKeepsTheSources) {
  ASSERT_EQ(editor_.AddToSpecList({main_[0], twin_[0], main_[1]}, false), 3);
  const std::vector<StoredEntry> sources = Entries({0, 1, 2});
  EXPECT_EQ(editor_.MoveSpectraToLibrary({0, 1, 2}, "MyLib"), 3);
  EXPECT_EQ(LibraryContent("MyLib"), sources);
  EXPECT_EQ(LibraryContent("BASEREF").size(), 16u);
  EXPECT_EQ(LibraryContent("TWINREF").size(), 8u);
  EXPECT_EQ(list_.size(), 3) << "protected spectra stay listed";
  EXPECT_EQ(MessageIds(), (std::vector<unsigned>{4207, 505})) << "the warning once";
}

TEST_F(SpecListEdits, MoveBetweenUserLibrariesLeavesNoDuplicate) {
  ASSERT_TRUE(CreateLibrary(context_, "Other"));
  ListMain(3);
  ASSERT_EQ(editor_.CopySpectraToLibrary({0, 1, 2}, "MyLib"), 3);
  // Clearing leaves the MyLib copies as the sole entries, so rows 0 to 2 are all spectra that a
  // move may delete from their library.
  list_.Clear();
  for (const SpectrumLocator& l : LibraryLocators("MyLib")) editor_.AddToSpecList({l}, false);
  // Has to be read before the move, which deletes these spectra from MyLib and takes their rows
  // out of the list.
  const std::vector<StoredEntry> moved = Entries({0, 2});
  messages_.messages.clear();
  views_.calls.clear();

  EXPECT_EQ(editor_.MoveSpectraToLibrary({0, 2}, "Other"), 2);
  EXPECT_EQ(LibraryContent("Other"), moved);
  // ListedFrom reads each remaining row through its locator and compares the names, so this also
  // shows that the deletions left the surviving row pointing at its own spectrum.
  EXPECT_EQ(LibraryContent("MyLib"), ListedFrom("MyLib")) << "the list shows what is left";
  EXPECT_EQ(LibraryContent("MyLib").size(), 1u);
  // Rows 0 and 2 are not neighbours, so they go as two runs, the higher one first.
  EXPECT_EQ(views_.calls, (std::vector<std::string>{"-2,1", "-0,1"}));
  // The copies are reported first (505), the deletion of the sources after them (4208).
  EXPECT_EQ(MessageIds(), (std::vector<unsigned>{505, 4208}));
}

TEST_F(SpecListEdits, DeleteFromLibraryAsksOnceAndKeepsProtectedSpectra) {
  ListMain(2);
  ASSERT_EQ(editor_.CopySpectraToLibrary({0, 1}, "MyLib"), 2);
  for (const SpectrumLocator& l : LibraryLocators("MyLib")) editor_.AddToSpecList({l}, false);
  ASSERT_EQ(list_.size(), 4);  // copy, copy, main, main
  messages_.messages.clear();
  // The lambda holds `selected` by reference, so each later assignment changes the selection the
  // document sees.
  std::vector<int> selected;
  document_.selection = [&] { return selected; };

  // Only main-library spectra: the command is off; run anyway, it warns once and asks nothing.
  selected = {2, 3};
  EXPECT_EQ(document_.IsCommandEnabled(librarian::kDeleteFromLibrary), false);
  // Called directly, past the command state just checked, to show that the method itself keeps
  // protected spectra when it is run anyway.
  document_.DeleteFromLibrary(selected);
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{4207});
  EXPECT_EQ(list_.size(), 4);
  EXPECT_EQ(LibraryContent("BASEREF").size(), 16u);

  // A copy and a main spectrum: the question names MyLib; No changes nothing.
  selected = {0, 2};
  EXPECT_EQ(document_.IsCommandEnabled(librarian::kDeleteFromLibrary), true);
  // No must leave the library as it was, yet the question has to be recorded, and it names one
  // library because the main-library row is not up for deletion.
  ui_.yes = false;
  messages_.messages.clear();
  document_.OnCommand(librarian::kDeleteFromLibrary);
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ui_.questions[0], "You are about to delete the highlighted spectra from mylib.")
      << "the list keeps library names in lower case";
  EXPECT_EQ(LibraryContent("MyLib").size(), 2u);

  ui_.yes = true;
  document_.OnCommand(librarian::kDeleteFromLibrary);
  EXPECT_EQ(LibraryContent("MyLib"), ListedFrom("MyLib"));
  EXPECT_EQ(LibraryContent("MyLib").size(), 1u);
  EXPECT_EQ(LibraryContent("BASEREF").size(), 16u);
  // Of the two selected rows the MyLib copy goes, from both library and list, and the main-library
  // spectrum stays in both: four entries become three.
  EXPECT_EQ(list_.size(), 3);
  EXPECT_EQ(MessageIds().back(), 4208u);
}

// One library can be named in the question; with spectra from two, the text says "multiple
// libraries" instead. A single Yes then covers both libraries, and both rows leave the list.
TEST_F(SpecListEdits, DeleteFromTwoLibrariesAsksWithoutAName) {
  ASSERT_TRUE(CreateLibrary(context_, "Other"));
  ListMain(2);
  ASSERT_EQ(editor_.CopySpectraToLibrary({0}, "MyLib"), 1);
  ASSERT_EQ(editor_.CopySpectraToLibrary({1}, "Other"), 1);
  list_.Clear();
  editor_.AddToSpecList({LibraryLocators("MyLib")[0], LibraryLocators("Other")[0]}, false);
  document_.selection = [] { return std::vector<int>{0, 1}; };
  document_.OnCommand(librarian::kDeleteFromLibrary);
  EXPECT_EQ(ui_.questions,
            std::vector<std::string>{"You are about to delete the highlighted spectra from multiple libraries."});
  EXPECT_TRUE(LibraryContent("MyLib").empty());
  EXPECT_TRUE(LibraryContent("Other").empty());
  EXPECT_EQ(list_.size(), 0);
}

TEST_F(SpecListEdits, AddToLibraryCreatesATypedLibraryFirst) {
  ListMain(3);
  document_.selection = [] { return std::vector<int>{0, 1}; };
  // No library has this name yet, so the command has to create it before it can copy.
  ui_.pick = "Fresh";
  document_.OnCommand(librarian::kAddToLibrary);
  EXPECT_EQ(ui_.pickKinds, std::vector<int>{kPickLibraryToCopyTo});
  EXPECT_GE(context_.libraries.FindByName("Fresh"), 0);
  EXPECT_EQ(LibraryContent("Fresh"), Entries({0, 1}));

  // Move answered No: no pick dialog, nothing changes.
  ui_.yes = false;
  document_.OnCommand(librarian::kMoveToLibrary);
  // The count is still the one from the add above: a No ends the move before a library is picked.
  EXPECT_EQ(ui_.pickKinds.size(), 1u);
  EXPECT_EQ(LibraryContent("Fresh").size(), 2u);
}

// Spectra named by the user, held in memory, on their way into a new user library: a name
// the library form holds (Greek letters and all) goes in unasked and is stored as it always
// was; one whose ü, ç or ñ the form keeps as codes of other letters is stored only once the
// user, told which letters become which, says Yes, and where nobody can be asked it is
// stored and the log says what changed.
TEST_F(SpecListEdits, NamesTheLibraryFormWouldChangeAreStoredOnlyWhenTheUserKnows) {
  const std::string greek = "UNKNOWN GAMMA \u03b1-\u03b2";
  const std::string umlaut = "UNKNOWN GAMMA \u03b1-\u03b2 \u00fcmlaut";
  const std::string cedilla = "Cura\u00e7ao extract";
  const std::string tilde = "Pi\u00f1on resin";
  // Each as the library holds it (the Greek letters in their codes) and as it then reads.
  const std::map<std::string, std::pair<std::string, std::string>> stored = {
      {greek, {"UNKNOWN GAMMA \u00e0-\u00e1", greek}},
      {umlaut, {"UNKNOWN GAMMA \u00e0-\u00e1 \u00fcmlaut", "UNKNOWN GAMMA \u03b1-\u03b2 \u03b7mlaut"}},
      {cedilla, {cedilla, "Cura\u03b3ao extract"}},
      {tilde, {tilde, "Pi\u00b1on resin"}},
  };
  // Maps a name to its current row. The table of cases is written in names, and the selection is
  // worked out from this map.
  std::map<std::string, int> row;
  for (const auto& [name, forms] : stored) {
    SpectrumRef spectrum;
    // The map's size doubles as a counter, 0 to 3, so each name is put on a different main-library
    // spectrum.
    ASSERT_TRUE(ReadSpectrum(context_, main_[row.size()], spectrum));
    spectrum.Mutable().Name = name;
    spectrum.Mutable().Locator = SpectrumLocator{};
    AddMemorySpectrum(spectrum, context_, kLocatorImported);
    ASSERT_TRUE(list_.Prepend(*spectrum));
    // Prepending pushes the earlier entries down one row, so their numbers are raised before the
    // new name is entered at row 0. The map sorts by bytes, so the cedilla name goes in first and
    // ends in row 3, the tilde name in row 2, the Greek one in row 1 and the umlaut one in row 0.
    for (auto& [other, index] : row) ++index;
    row[name] = 0;
  }

  // Each was put in front of the Spec List, which holds them in the map's order reversed; a
  // question lists the names in list order.
  struct Case {
    const char* library;
    std::vector<std::string> names;
    bool canAsk;
    bool yes;
    std::vector<std::string> questions;
    std::vector<std::string> messages;  // what the message sink was given, in order
  };
  // The line for this name where several are listed. The cases that store one name word it
  // differently and spell it out themselves.
  const std::string umlautChange =
      "\"" + umlaut + "\" as \"UNKNOWN GAMMA \u03b1-\u03b2 \u03b7mlaut\" (\u00fc becomes \u03b7)";
  // In the case "greek" the scripted answer is No, so a question asked by mistake would show
  // twice: in the recorded questions and as a copy that was not made. Where `canAsk` is false the
  // answer plays no part: the warning comes first, then the spectra are stored.
  const Case cases[] = {
      {"greek",
       {greek},
       true,
       false,
       {},
       {"Spectrum was added to the library \"greek\".\n Total number of spectra 1."}},
      {"refused",
       {umlaut},
       true,
       false,
       {"The library form cannot hold every letter of the name \"" + umlaut +
        "\": stored in the library \"refused\", it would read \"UNKNOWN GAMMA \u03b1-\u03b2 \u03b7mlaut\" (\u00fc "
        "becomes \u03b7).\n\nStore it so?"},
       {}},
      {"agreed",
       {umlaut, cedilla, tilde, greek},
       true,
       true,
       {"The library form cannot hold every letter of 3 names: stored in the library \"agreed\", they would read\n\n" +
        umlautChange + "\n\"" + tilde + "\" as \"Pi\u00b1on resin\" (\u00f1 becomes \u00b1)\n\"" + cedilla +
        "\" as \"Cura\u03b3ao extract\" (\u00e7 becomes \u03b3)\n\nStore them so?"},
       {"4 spectra were added to the library \"agreed\".\n Total number of spectra 4."}},
      {"unasked",
       {umlaut},
       false,
       false,
       {},
       {"Warning: the library form cannot hold every letter of the name \"" + umlaut +
            "\": stored in the library \"unasked\", it reads \"UNKNOWN GAMMA \u03b1-\u03b2 \u03b7mlaut\" (\u00fc "
            "becomes \u03b7).",
        "Spectrum was added to the library \"unasked\".\n Total number of spectra 1."}},
      {"unasked2",
       {umlaut, tilde},
       false,
       false,
       {},
       {"Warning: the library form cannot hold every letter of 2 names: stored in the library \"unasked2\", they "
        "read\n" +
            umlautChange + "\n\"" + tilde + "\" as \"Pi\u00b1on resin\" (\u00f1 becomes \u00b1)",
        "2 spectra were added to the library \"unasked2\".\n Total number of spectra 2."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    std::vector<int> selected;
    for (const std::string& name : c.names) selected.push_back(row.at(name));
    // A selection comes in row order, and the question follows it. For "agreed" the rows sort to
    // 0, 1, 2, 3, so the question lists umlaut, tilde and cedilla and passes over the Greek name
    // in row 1.
    std::sort(selected.begin(), selected.end());
    document_.selection = [selected] { return selected; };
    ui_.canAsk = c.canAsk;
    ui_.yes = c.yes;
    ui_.pick = c.library;
    ui_.questions.clear();
    messages_.messages.clear();
    document_.OnCommand(librarian::kAddToLibrary);
    EXPECT_EQ(ui_.questions, c.questions);
    std::vector<std::string> shown;
    for (const MessageBoxRequest& m : messages_.messages) shown.push_back(m.text);
    EXPECT_EQ(shown, c.messages);
    // No message stands for a refused store. The library must be missing too, so the question has
    // to come before the library is created.
    if (c.messages.empty()) {
      EXPECT_LT(context_.libraries.FindByName(c.library), 0) << "nothing stored, no library made";
      continue;
    }
    std::vector<std::string> held, read, expectedHeld, expectedRead;
    for (const StoredEntry& entry : LibraryContent(c.library)) {
      held.push_back(entry.name);
      read.push_back(DecodeNameCodes(entry.name));
    }
    for (const std::string& name : c.names) {
      expectedHeld.push_back(stored.at(name).first);
      expectedRead.push_back(stored.at(name).second);
      EXPECT_EQ(NameReadBackFromLibrary(name), stored.at(name).second) << "what the question said";
    }
    // `held` needs no sorting, as LibraryContent returns its entries ordered by stored name.
    // `read` does, because decoding can change the order.
    std::sort(expectedHeld.begin(), expectedHeld.end());
    std::sort(read.begin(), read.end());
    std::sort(expectedRead.begin(), expectedRead.end());
    EXPECT_EQ(held, expectedHeld) << "the library form as before";
    EXPECT_EQ(read, expectedRead);
  }
}

// Synonyms and comments of spectra held in memory keep their letters there; the store into
// a library puts the synonyms into the name codes and the comment into the code page, and
// one question before it names every text that would then read otherwise.
TEST_F(SpecListEdits, SynonymsAndCommentsTheLibraryFormWouldChangeAreNamedInTheOneQuestion) {
  const std::string synonym = "syn M\u00fcller \u00e7 \u00f1";
  const std::string synonymRead = "syn M\u03b7ller \u03b3 \u00b1";
  const std::string greek = "\u03b1-\u03b2 Pinene";
  // The omega has no place in the code page and turns into "?", while the ü of the same comment
  // stays. In a name or synonym it is the other way round: the ü changes and Greek letters have
  // codes.
  const std::string omega = "Kommentar \u03a9 \u00fcber";
  // name, synonyms, comment of each spectrum, put in front of the list in this order.
  const struct Held {
    std::string name;
    std::vector<std::string> synonyms;
    std::string comment;
  } held[] = {
      {"Plain one", {synonym, greek}, "\u00fcber fa\u00e7ade se\u00f1or"},
      {"Greek one", {greek}, "\u00fcber"},
      {"W\u00fcrze", {synonym}, omega},
  };
  // Each spectrum is put in front of the ones before it, so held[i] ends in row 2 - i.
  for (size_t i = 0; i < std::size(held); ++i) {
    SpectrumRef spectrum;
    ASSERT_TRUE(ReadSpectrum(context_, main_[i], spectrum));
    Spectrum& s = spectrum.Mutable();
    s.Name = held[i].name;
    s.Synonyms = held[i].synonyms;
    s.Comment = held[i].comment;
    // The contributor read from the main library is dropped, so it can add no text of its own to
    // the question.
    s.Contributor.clear();
    s.Locator = SpectrumLocator{};
    AddMemorySpectrum(spectrum, context_, kLocatorImported);
    ASSERT_TRUE(list_.Prepend(*spectrum));
  }
  // Rows: 0 "Würze", 1 "Greek one", 2 "Plain one".
  const std::string plainSynonym = "the synonym \"" + synonym + "\" of \"Plain one\"";
  // In "declined" all three rows are chosen and four texts would change: the name, synonym and
  // comment of "Würze" and the synonym of "Plain one". "Greek one" adds none, and neither does the
  // comment of "Plain one", whose ü, ç and ñ are all in the code page.
  const struct Case {
    const char* library;
    std::vector<int> rows;
    bool canAsk;
    bool yes;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
  } cases[] = {
      // Greek letters have codes and the comment's letters are in the code page: no word.
      {"greek", {1}, true, false, {}, {"Spectrum was added to the library \"greek\".\n Total number of spectra 1."}},
      {"one",
       {2},
       true,
       true,
       {"The library form cannot hold every letter of " + plainSynonym +
        ": stored in the library \"one\", it would read \"" + synonymRead +
        "\" (\u00fc becomes \u03b7, \u00e7 becomes \u03b3, \u00f1 becomes \u00b1).\n\nStore it so?"},
       {"Spectrum was added to the library \"one\".\n Total number of spectra 1."}},
      {"declined",
       {0, 1, 2},
       true,
       false,
       {"The library form cannot hold every letter of 4 texts: stored in the library \"declined\", they would "
        "read\n\nthe name \"W\u00fcrze\" as \"W\u03b7rze\" (\u00fc becomes \u03b7)\nthe synonym \"" +
        synonym + "\" of \"W\u00fcrze\" as \"" + synonymRead +
        "\" (\u00fc becomes \u03b7, \u00e7 becomes \u03b3, \u00f1 becomes \u00b1)\nthe comment \"" + omega +
        "\" of \"W\u00fcrze\" as \"Kommentar ? \u00fcber\" (\u03a9 becomes ?)\n" + plainSynonym + " as \"" +
        synonymRead + "\" (\u00fc becomes \u03b7, \u00e7 becomes \u03b3, \u00f1 becomes \u00b1)\n\nStore them so?"},
       {}},
      {"unasked",
       {2},
       false,
       false,
       {},
       {"Warning: the library form cannot hold every letter of " + plainSynonym +
            ": stored in the library \"unasked\", it reads \"" + synonymRead +
            "\" (\u00fc becomes \u03b7, \u00e7 becomes \u03b3, \u00f1 becomes \u00b1).",
        "Spectrum was added to the library \"unasked\".\n Total number of spectra 1."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    document_.selection = [&c] { return c.rows; };
    ui_.canAsk = c.canAsk;
    ui_.yes = c.yes;
    ui_.pick = c.library;
    ui_.questions.clear();
    messages_.messages.clear();
    document_.OnCommand(librarian::kAddToLibrary);
    EXPECT_EQ(ui_.questions, c.questions);
    std::vector<std::string> shown;
    for (const MessageBoxRequest& m : messages_.messages) shown.push_back(m.text);
    EXPECT_EQ(shown, c.messages);
    if (c.messages.empty()) {
      EXPECT_LT(context_.libraries.FindByName(c.library), 0) << "nothing stored, no library made";
      continue;
    }
    // The library holds the synonyms in the name codes and the comment as it was.
    const std::vector<SpectrumLocator> stored = LibraryLocators(c.library);
    // The cases that get this far select one row each, so the library holds one spectrum.
    ASSERT_EQ(stored.size(), 1u);
    SpectrumRef back;
    ASSERT_TRUE(ReadSpectrum(context_, stored[0], back, {.synonyms = true}));
    // Turns the row back into the index of `held`, which runs the other way: row 2 is held[0].
    const Held& h = held[2 - c.rows[0]];
    // Can be compared unchanged because the cases that store take rows 1 and 2, whose comments fit
    // the code page. The one with the omega is in the declined case.
    EXPECT_EQ(back->Comment, h.comment);
    std::vector<std::string> read;
    for (const std::string& s : back->Synonyms) read.push_back(DecodeNameCodes(s));
    std::vector<std::string> announced;
    for (const std::string& s : h.synonyms) announced.push_back(NameReadBackFromLibrary(s));
    // The synonyms as decoded from the library must match what NameReadBackFromLibrary foretells,
    // in the same order, so the question tells the user what will really be stored.
    EXPECT_EQ(read, announced);
  }
  // The spectra in memory keep their letters.
  SpectrumRef kept;
  // Row 2 is "Plain one", which was stored in two libraries above. The conversion must have worked
  // on a copy and not on the spectrum in memory.
  ASSERT_TRUE(ReadSpectrum(context_, list_.GetLocator(2), kept, {.synonyms = true}));
  EXPECT_EQ(kept->Synonyms, held[0].synonyms);
}

TEST_F(SpecListEdits, RemovingALibraryRenumbersTheEntriesBehindIt) {
  ASSERT_TRUE(CreateLibrary(context_, "Other"));
  const int myLib = context_.libraries.FindByName("MyLib");
  const int other = context_.libraries.FindByName("Other");
  // The test needs "Other" right behind MyLib, so that removing MyLib moves its index down by one.
  ASSERT_EQ(other, myLib + 1);
  ListMain(2);
  ASSERT_EQ(editor_.CopySpectraToLibrary({0}, "MyLib"), 1);
  ASSERT_EQ(editor_.CopySpectraToLibrary({1}, "Other"), 1);
  editor_.AddToSpecList({LibraryLocators("MyLib")[0], LibraryLocators("Other")[0]}, false);
  ASSERT_EQ(list_.size(), 4);
  // Rows 0 and 1 are the copies in MyLib and Other. The name is kept to recognize the second one
  // after it has moved up to row 0.
  const std::string otherName = list_.entry(1).name;
  messages_.messages.clear();

  // The main library cannot be removed: every entry stays as it was.
  EXPECT_FALSE(editor_.RemoveLibrary("BASEREF"));
  EXPECT_EQ(list_.size(), 4);
  EXPECT_EQ(list_.GetLocator(1).library, other);

  EXPECT_TRUE(editor_.RemoveLibrary("MyLib"));
  ASSERT_EQ(list_.size(), 3);
  // A locator holds its library as an index into the library list. With MyLib gone, Other takes
  // its index, and an entry left with the old number would point past it.
  EXPECT_EQ(list_.GetLocator(0).library, other - 1);
  SpectrumRef read;
  ASSERT_TRUE(ReadSpectrum(context_, list_.GetLocator(0), read));
  EXPECT_EQ(read->Name, otherName) << "the renumbered entry reads its own spectrum";
  EXPECT_EQ(LibraryContent("Other"), ListedFrom("Other"));
  // Removing a library deletes its folder from the disk as well as its place in the list.
  EXPECT_FALSE(std::filesystem::exists(libs_ / "MyLib"));
  EXPECT_EQ(MessageIds().back(), 4208u);
}

TEST_F(SpecListEdits, AStoredEditTakesItsEntrysPlaceAndTheLibraryKeepsIt) {
  ListMain(1);
  ASSERT_EQ(editor_.CopySpectraToLibrary({0}, "MyLib"), 1);
  editor_.AddToSpecList(LibraryLocators("MyLib"), false);
  const SpectrumLocator copy = list_.GetLocator(0);
  // The scripted dialog stores the spectrum itself, as the real one does, and needs the engine
  // context for that.
  ui_.context = &context_;
  document_.selection = [] { return std::vector<int>{0}; };
  ui_.newName = "Renamed compound";
  ui_.editResult = SpectrumEditResult::Replace;
  views_.calls.clear();
  document_.OnCommand(librarian::kEditSpectrum);
  EXPECT_EQ(list_.entry(0).name, "Renamed compound");
  EXPECT_TRUE(list_.entry(0).Matches(copy)) << "the engine replaced it under its identifier";
  // A change in place: the views are told that row 0 changed, with no row removed or inserted.
  EXPECT_EQ(views_.calls, std::vector<std::string>{"~0"});
  ASSERT_EQ(LibraryContent("MyLib").size(), 1u) << "the stored spectrum is not deleted as the old one";
  EXPECT_EQ(LibraryContent("MyLib")[0].name, "Renamed compound");
  EXPECT_EQ(LibraryContent("MyLib"), ListedFrom("MyLib"));

  // "Add to List" puts the stored in-memory copy in front.
  ui_.newName = "Listed copy";
  ui_.editResult = SpectrumEditResult::AddToList;
  document_.OnCommand(librarian::kEditSpectrum);
  // The library copy and the main-library spectrum stay listed behind the new entry, which makes
  // three; MyLib itself gains nothing.
  ASSERT_EQ(list_.size(), 3);
  EXPECT_TRUE(list_.GetLocator(0).InMemory());
  EXPECT_EQ(list_.entry(0).name, "Listed copy");
  EXPECT_EQ(LibraryContent("MyLib").size(), 1u);

  // Replacing that in-memory spectrum: the old entry goes, the new one comes in front.
  const SpectrumLocator memory = list_.GetLocator(0);
  ui_.newName = "Listed copy, edited";
  ui_.editResult = SpectrumEditResult::Replace;
  messages_.messages.clear();
  document_.OnCommand(librarian::kEditSpectrum);
  ASSERT_EQ(list_.size(), 3);
  EXPECT_EQ(list_.entry(0).name, "Listed copy, edited");
  // The replacement was registered as a new in-memory spectrum, so its locator differs from the
  // old one. The loop below makes sure that the old one is not left in another row.
  EXPECT_FALSE(list_.entry(0).Matches(memory));
  for (int i = 0; i < list_.size(); ++i) EXPECT_FALSE(list_.entry(i).Matches(memory)) << i;
  EXPECT_EQ(MessageIds(), std::vector<unsigned>{4208});

  // Cancel and "Add to Library" leave the list alone.
  for (const SpectrumEditResult result : {SpectrumEditResult::Cancel, SpectrumEditResult::AddToLibrary}) {
    // For AddToLibrary the scripted dialog still registers an in-memory spectrum; the command must
    // not list it.
    ui_.editResult = result;
    document_.OnCommand(librarian::kEditSpectrum);
    EXPECT_EQ(list_.size(), 3);
  }
}

// Add to library needs a selection and Edit exactly one entry, while New, Create and Delete
// library work with none. Move is off here for the two main-library rows. Library search needs
// both a selected entry and a library chosen for searching.
TEST_F(SpecListEdits, CommandStatesFollowTheSelection) {
  ListMain(2);
  context_.libraries.SetSelectionFromNames({"BASEREF"}, 8);
  std::vector<int> selected;
  document_.selection = [&] { return selected; };
  struct Case {
    std::vector<int> selected;
    unsigned id;
    bool enabled;
  };
  const Case cases[] = {
      {{}, librarian::kAddToLibrary, false},         {{0}, librarian::kAddToLibrary, true},
      {{0}, librarian::kEditSpectrum, true},         {{0, 1}, librarian::kEditSpectrum, false},
      {{}, librarian::kNewSpectrum, true},           {{0, 1}, librarian::kMoveToLibrary, false},
      {{}, librarian::kDeleteLibrary, true},         {{}, librarian::kCreateLibrary, true},
      {{0}, librarian::kLibrarySearch, true},        {{}, librarian::kLibrarySearch, false},
  };
  for (const Case& c : cases) {
    // The document asks for the selection through the lambda, which refers to this variable, so
    // the assignment is enough to change it.
    selected = c.selected;
    EXPECT_EQ(document_.IsCommandEnabled(c.id), c.enabled) << c.id << " with " << c.selected.size();
  }
  // An id the document does not know gives no value, which is distinct from false for a known
  // command that is off.
  EXPECT_EQ(document_.IsCommandEnabled(12345), std::nullopt);

  // Library search is off when no library is chosen for it, even with entries selected.
  selected = {0};
  context_.libraries.SetSelectionFromNames({}, 8);
  EXPECT_EQ(document_.IsCommandEnabled(librarian::kLibrarySearch), false);
}

// The confirmation comes before the pick dialog, so after No `pickKinds` is still empty and MyLib
// is still listed. After Yes there is one pick, of the kind for deleting, and FindByName returns a
// negative index for the removed library.
TEST_F(SpecListEdits, DeleteLibraryAsksThenPicks) {
  ui_.pick = "MyLib";
  ui_.yes = false;
  document_.OnCommand(librarian::kDeleteLibrary);
  EXPECT_TRUE(ui_.pickKinds.empty());
  EXPECT_GE(context_.libraries.FindByName("MyLib"), 0);
  ui_.yes = true;
  document_.OnCommand(librarian::kDeleteLibrary);
  EXPECT_EQ(ui_.pickKinds, std::vector<int>{kPickLibraryToDelete});
  EXPECT_LT(context_.libraries.FindByName("MyLib"), 0);
}

}  // namespace

}  // namespace tolvan
