// Tolvan's state from one run to the next (offscreen, real engine on a library of public EI
// spectra): windows left on searches come back with the same searches and hits, the Spec
// List and the Compare list, whose copies of a library spectrum are whole when its library
// is gone by the next start; a damaged state file is reported once and the program starts
// with empty lists, the rest of its state intact; saved configurations bring the windows'
// layouts back while the program runs.

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <csignal>
#include <functional>

#include "common/canvas/recording_canvas.h"
#include "platform/files.h"
#include "platform/profile.h"

#include "tolvan/base/search_type.h"
#include "tolvan/base/show_message.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/compare/ui/compare_frame.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/librarian/spec_list_edits.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/librarian/ui/import_select_dialog.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/other_search/other_search_document.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/shell/configurations.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/saved_state.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/shell/tests/tandem_library.h"
#include "tolvan/shell/ui/compare_sheet.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/librarian_sheet.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/spectrum_test_support.h"
#include "tolvan/views/ui/tabbed_wnd.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kSaveConfigurationCommand = 32958;
constexpr unsigned kRestoreConfigurationCommand = 32959;

CompareDocument* CompareList(const RunningTolvan& tolvan) {
  return CompareDocumentOf(tolvan.Template(DocumentWindowKind::Compare));
}

// The workbook's tab labels in the order the windows were made, and the active one's.
std::vector<std::string> Tabs(const RunningTolvan& tolvan) {
  std::vector<std::string> labels;
  for (QMdiSubWindow* sheet : tolvan.Main()->Workbook()->subWindowList(QMdiArea::CreationOrder)) {
    labels.push_back(CMainFrame::GetSheetLabel(qobject_cast<CKespWorkSheet*>(sheet)).toStdString());
  }
  return labels;
}
std::string ActiveTab(const RunningTolvan& tolvan) {
  const auto* sheet = qobject_cast<CKespWorkSheet*>(tolvan.Main()->Workbook()->activeSubWindow());
  return sheet != nullptr ? CMainFrame::GetSheetLabel(sheet).toStdString() : std::string();
}

// What a window shows of a hit list: its title and the spectra of its hits.
struct HitListSeen {
  std::string title;
  std::vector<SpectrumLocator> hits;
  bool operator==(const HitListSeen&) const = default;
};

HitListSeen Seen(const CHitsCB& hits, const std::string& title) {
  HitListSeen seen{title, {}};
  for (int32_t i = 0; i < hits.visibleHits; ++i) seen.hits.push_back(hits.GetHitLocator(i));
  return seen;
}

std::string StructureFormula(const MoleculeRef& structure) {
  std::string formula;
  int32_t mass = 0;
  GetStructureFormula(structure, formula, mass);
  return formula;
}

std::vector<std::string> SpecListNames(const SpecListModel& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.size(); ++i) names.push_back(list.entry(i).name);
  return names;
}

// The reference (an opened spectrum, held in memory: by name) and the listed library spectra.
struct CompareSeen {
  std::string reference;
  std::vector<SpectrumLocator> entries;
  bool operator==(const CompareSeen&) const = default;
};

CompareSeen Seen(const CompareDocument& compare) {
  CompareSeen seen{compare.Reference()->Name, {}};
  for (const SpectrumRef& entry : compare.Entries()) seen.entries.push_back(entry->Locator);
  return seen;
}

class SessionRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testing_support::WriteTextFile(spectra_, FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 1).text);
    testing_support::WriteTextFile(structures_, FirstSdRecords(*testing_support::MassbankFile("ei.sdf"), 1).text);
  }

  // A first run: a spectrum opened and searched (Lib. Search, and the Compare list it
  // fills), a structure opened (a spectrum in memory whose structure only the engine's
  // temporary store holds), a hit put into the Spec List, a formula search in Other Search,
  // which stays the active window at exit.
  void WorkAndClose() {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 1));
    CMainFrame* main = tolvan.Main();
    const LibrarySearchDocument& search = tolvan.Search()->Document();
    ASSERT_GE(search.hitList.visibleHits, 3);
    ImportAllWhenAsked();
    ASSERT_EQ(tolvan.automation.ImportSpectrumFile(structures_.string()), 1);
    LibrarianEditor(tolvan.Template(DocumentWindowKind::Librarian))
        ->AddToSpecList({search.hitList.GetHitLocator(2)}, false);

    SearchContext& context = *tolvan.app.GetSearchContext();
    context.libraries.SetSelectionFromNames({"BASEREF"}, kSearchFormula);
    context.settings.otherSearch.formulaText = sample_[4].formula;
    const std::unique_ptr<SearchResult> formula = RunFormulaSearch(context);
    ASSERT_TRUE(formula);
    OtherSearchDocument& other = tolvan.Other()->Document();
    other.TakeSearchResult(*formula);
    ASSERT_GE(other.hitList.visibleHits, 1);
    ASSERT_TRUE(main->ActivateWindow(DocumentWindowKind::OtherSearch));

    librarySearch_ = Seen(search.hitList, search.title);
    otherSearch_ = Seen(other.hitList, other.title);
    specList_ = SpecListNames(*tolvan.app.GetSpecList());
    ASSERT_EQ(specList_.size(), 3u);
    MoleculeRef structure;
    ASSERT_TRUE(tolvan.app.GetSpecList()->GetStructure(1, context, structure));
    structureFormula_ = StructureFormula(structure);
    ASSERT_FALSE(structureFormula_.empty());
    compare_ = Seen(*CompareList(tolvan));
    ASSERT_EQ(compare_.entries.size(), 3u) << "the three best hits";
    ASSERT_FALSE(compare_.reference.empty());
    EXPECT_TRUE(messages_.messages.empty());
    tolvan.Close();
  }

  fs::path spectra_ = dir_ / "first.msp";
  fs::path structures_ = dir_ / "first.sdf";
  std::string structureFormula_;
  HitListSeen librarySearch_;
  HitListSeen otherSearch_;
  std::vector<std::string> specList_;
  CompareSeen compare_;
};

TEST_F(SessionRoad, WindowsOnSearchesComeBackWithTheirHitsAndLists) {
  WorkAndClose();
  const std::optional<std::string> state = platform::ReadWholeFile(work_ / kSavedStateFile);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->substr(0, 8), std::string("\x22\x22\x00\x00\x03\x00\x00\x00", 8)) << "three Spec List spectra";
  EXPECT_TRUE(fs::exists(work_ / kSavedStructureFile));

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(Tabs(tolvan), (std::vector<std::string>{"Lib. Search", "Other Search", "Names", "Compare", "Librarian"}));
  EXPECT_EQ(ActiveTab(tolvan), "Other Search");

  const LibrarySearchDocument& search = tolvan.Search()->Document();
  EXPECT_EQ(Seen(search.hitList, search.title), librarySearch_);
  const OtherSearchDocument& other = tolvan.Other()->Document();
  EXPECT_EQ(Seen(other.hitList, other.title), otherSearch_);
  // The tabs say which searches came back, as they did when the searches ran.
  EXPECT_EQ(tolvan.Main()->Sheet(DocumentWindowKind::OtherSearch)->windowTitle().toStdString(), otherSearch_.title);
  EXPECT_NE(otherSearch_.title, "Other Search");
  EXPECT_EQ(tolvan.Main()->Sheet(DocumentWindowKind::LibSearch)->windowTitle().toStdString(),
            "Lib. Search - " + librarySearch_.title);
  EXPECT_EQ(SpecListNames(*tolvan.app.GetSpecList()), specList_);
  // The hit put in front is its library's spectrum, the opened ones live in memory again, the
  // structure with its spectrum.
  const SpecListModel& specList = *tolvan.app.GetSpecList();
  EXPECT_EQ(specList.GetLocator(0), librarySearch_.hits[2]);
  EXPECT_TRUE(specList.GetLocator(1).InMemory());
  EXPECT_TRUE(specList.GetLocator(2).InMemory());
  MoleculeRef structure;
  ASSERT_TRUE(specList.GetStructure(1, *tolvan.app.GetSearchContext(), structure));
  EXPECT_EQ(StructureFormula(structure), structureFormula_);
  EXPECT_EQ(Seen(*CompareList(tolvan)), compare_);
  EXPECT_TRUE(CompareList(tolvan)->Reference()->Locator.InMemory());
}

// A tandem spectrum of "kesp_msms" in the Spec List, in the Compare list and as the Compare
// reference: the library is gone at the next start, and each copy kept shows every field of
// the library's own record (InChIKey, spectrum and precursor types, synonyms, ...).
TEST_F(SessionRoad, EveryListKeepsTheWholeRecordOfASpectrumWhoseLibraryIsGone) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  const fs::path library = libs_ / "kesp_msms";
  const tolvan32::testing::ChildRun built = MakeTandemLibrary(TOLVAN_LIBBUILD_PATH, gz, dir_.path(), library, 12);
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  SpectrumRef own;
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    SearchContext& context = *tolvan.app.GetSearchContext();
    // The first record with synonyms: the one with most to lose.
    int32_t count = 0, first = 0, last = 0;
    ASSERT_TRUE(GetLibraryStatistics("kesp_msms", context, count, first, last));
    SpectrumLocator locator;
    for (int32_t id = first; id <= last && own->Synonyms.empty(); ++id) {
      ASSERT_TRUE(FindSpectrumById("kesp_msms", context, id, locator));
      ASSERT_TRUE(ReadSpectrum(context, locator, own, {.synonyms = true, .structure = true}));
    }
    ASSERT_FALSE(own->Synonyms.empty());
    ASSERT_GE(own->ExtraFields.size(), 3u) << "InChIKey, spectrum and precursor types at least";
    ASSERT_TRUE(IsPrecursorMzSet(own->PrecursorMz));
    LibrarianEditor(tolvan.Template(DocumentWindowKind::Librarian))->AddToSpecList({locator}, false);
    SpectrumTransferList(0) = {locator, locator};
    tolvan.Compare()->InsertFromTransferList(0, 0, true);
    ASSERT_EQ(CompareList(tolvan)->Count(), 1);
    ASSERT_EQ(CompareList(tolvan)->Reference()->Locator, locator);
    tolvan.Close();
  }
  fs::remove_all(library);

  messages_.messages.clear();
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_LT(tolvan.app.GetSearchContext()->libraries.FindByName("kesp_msms"), 0);
  SpectrumRef specListCopy;
  ASSERT_EQ(tolvan.app.GetSpecList()->size(), 1);
  ASSERT_TRUE(ReadSpectrum(*tolvan.app.GetSearchContext(), tolvan.app.GetSpecList()->GetLocator(0), specListCopy));
  const CompareDocument& compare = *CompareList(tolvan);
  ASSERT_EQ(compare.Count(), 1);
  const std::pair<const char*, SpectrumRef> copies[] = {
      {"Spec List", specListCopy}, {"Compare list", compare.Entries()[0]}, {"Compare reference", compare.Reference()}};
  for (const auto& [list, copy] : copies) {
    SCOPED_TRACE(list);
    ASSERT_TRUE(copy->Locator.InMemory()) << "kept as the copy saved";
    // The copy lives in memory now, under the name as the user reads it.
    Spectrum expected = own.get();
    expected.Locator = copy->Locator;
    expected.StructureLocator = copy->StructureLocator;
    expected.Name = DisplayName(own.get());
    ExpectSameSpectrum(expected, *copy);
  }
  ASSERT_EQ(messages_.messages.size(), 1u) << "the copies kept are told of once";
  EXPECT_EQ(messages_.messages[0].id, 4216u);
}

// Until the next save the state file names the structures of the side file: a run that ends
// without saving (killed, or the machine went down) leaves both, and the next start finds the
// structure again, every time. A side file that no state file names goes at the start.
TEST_F(SessionRoad, AStructureHeldInMemorySurvivesRunsThatEndWithoutSaving) {
  WorkAndClose();
  const std::string state = platform::ReadWholeFile(work_ / kSavedStateFile).value();
  const std::string structures = platform::ReadWholeFile(work_ / kSavedStructureFile).value();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " after the save");
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    ASSERT_EQ(SpecListNames(*tolvan.app.GetSpecList()), specList_);
    MoleculeRef structure;
    ASSERT_TRUE(tolvan.app.GetSpecList()->GetStructure(1, *tolvan.app.GetSearchContext(), structure));
    EXPECT_EQ(StructureFormula(structure), structureFormula_);
    EXPECT_EQ(platform::ReadWholeFile(work_ / kSavedStructureFile), structures) << "kept as the state file names it";
    // The run ends without closing its main window: nothing is saved.
  }
  EXPECT_EQ(platform::ReadWholeFile(work_ / kSavedStateFile), state);
  EXPECT_TRUE(messages_.messages.empty());

  // Nothing names the side file: no state file, or one whose spectra all live in a library.
  struct Case {
    const char* what;
    std::optional<std::string> state;
  };
  const SpectrumRef libraryOnly = ReadSavedState(state).specList.front();
  ASSERT_FALSE(libraryOnly->Locator.InMemory());
  const std::vector<Case> cases = {{"no state file", std::nullopt},
                                   {"a state file of library spectra", WriteSavedState({&libraryOnly, 1}, nullptr)},
                                   {"a damaged state file", state.substr(0, 100)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(work_ / kSavedStateFile);
    if (c.state) {
      ASSERT_TRUE(platform::WriteFileAtomically(work_ / kSavedStateFile, *c.state));
    }
    ASSERT_TRUE(platform::WriteFileAtomically(work_ / kSavedStructureFile, structures));
    messages_.messages.clear();
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    EXPECT_FALSE(fs::exists(work_ / kSavedStructureFile));
  }
}

// The items of a search window's history box, as the user reads them.
std::vector<std::string> HistoryItems(const QComboBox& box) {
  std::vector<std::string> items;
  for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
  return items;
}

// Names and synonyms the user gave, with letters Windows-1252 has and letters it has not,
// come back whole in the Spec List, in the searched unknown's hit list, in the Compare list
// and in the Lib. Search window's history box.
TEST_F(SessionRoad, NamesOutsideTheCodePageComeBackWhole) {
  const std::vector<std::string> names = {"Unknown \u03b1-1 (\u00b5g/mL \u2013 test)", "Unknown 2 \u00fcmlaut",
                                          "Unknown 3 caf\u00e9 \u0416"};
  const std::vector<std::string> synonyms = {"syn M\u00fcller \u00e7 \u00f1", "\u03b2-Pinene", "Gl\u00f6ckner"};
  std::vector<std::string> heads = names;
  for (const std::string& synonym : synonyms) heads[1] += "\nSynon: " + synonym;
  const fs::path file = dir_ / "named.msp";
  testing_support::WriteTextFile(file,
                                 WithNames(FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 3).text, heads));
  const auto synonymsOf = [](RunningTolvan& tolvan, int row) {
    SpectrumRef spectrum;
    EXPECT_TRUE(ReadSpectrum(*tolvan.app.GetSearchContext(), tolvan.app.GetSpecList()->GetLocator(row), spectrum,
                             {.synonyms = true}));
    return spectrum->Synonyms;
  };
  std::vector<std::string> history;
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    tolvan.app.Settings().importSpectra.synonyms = true;
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, file, 3));
    ASSERT_EQ(SpecListNames(*tolvan.app.GetSpecList()), names);
    ASSERT_EQ(synonymsOf(tolvan, 1), synonyms);
    ASSERT_EQ(tolvan.Search()->Document().hitList.query->Name, names[0]);
    ASSERT_EQ(CompareList(tolvan)->Reference()->Name, names[0]);
    history = HistoryItems(*tolvan.Search()->HistoryBox());
    tolvan.Close();
  }
  ASSERT_EQ(history, (std::vector<std::string>{"1. " + names[0]}));
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_EQ(SpecListNames(*tolvan.app.GetSpecList()), names);
  EXPECT_EQ(synonymsOf(tolvan, 1), synonyms);
  EXPECT_EQ(tolvan.Search()->Document().hitList.query->Name, names[0]);
  EXPECT_EQ(CompareList(tolvan)->Reference()->Name, names[0]);
  EXPECT_EQ(HistoryItems(*tolvan.Search()->HistoryBox()), history);
  EXPECT_TRUE(messages_.messages.empty());
}

// The desktop's end of the session ends the program as File > Exit does, also while a
// question is open: SIGTERM, or the session manager's quit, closes the main window; the
// question is left unanswered (the history it asked about stays) and the next start finds
// the Spec List, the history and the window's layout as they were.
TEST_F(SessionRoad, TheDesktopsEndOfTheSessionSavesAsExitEvenOverAQuestion) {
  const struct {
    const char* what;
    std::function<void()> end;
  } cases[] = {
      {"SIGTERM", [] { ASSERT_EQ(::raise(SIGTERM), 0); }},
      {"the session manager's quit",
       [] {
         QEvent quit(QEvent::Quit);
         QCoreApplication::sendEvent(qApp, &quit);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(work_ / kSavedStateFile);
    std::vector<std::string> specList;
    std::vector<std::string> history;
    {
      RunningTolvan tolvan(program_, instances_, messages_);
      ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
      ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 1));
      tolvan.shell.FollowDesktopSessionEnd();
      LibrarySearchFrame* search = tolvan.Search();
      search->ComparePane()->SelectTab(1);
      specList = SpecListNames(*tolvan.app.GetSpecList());
      history = HistoryItems(*search->HistoryBox());
      ASSERT_FALSE(specList.empty());
      ASSERT_FALSE(history.empty());
      bool asked = false;
      WhenModal([&asked, &c](QWidget* modal) {
        asked = qobject_cast<QMessageBox*>(modal) != nullptr;
        c.end();
      });
      QTimer::singleShot(0, search, [search] { search->OnCommand(libsearch::kClearHistory); });
      EXPECT_EQ(ExecApplicationLoop(10000), 0) << "the program ends in order";
      EXPECT_TRUE(asked) << "the question was open";
      EXPECT_TRUE(tolvan.Main()->Closing());
    }
    ASSERT_TRUE(fs::exists(work_ / kSavedStateFile));
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    EXPECT_EQ(SpecListNames(*tolvan.app.GetSpecList()), specList);
    EXPECT_EQ(HistoryItems(*tolvan.Search()->HistoryBox()), history) << "the question went unanswered";
    EXPECT_EQ(tolvan.Search()->ComparePane()->CurrentTab(), 1) << "the window's layout";
    EXPECT_TRUE(messages_.messages.empty());
    tolvan.Close();
  }
}

// The desktop's end while the start-up still asks (SIGTERM, or the session manager's quit):
// over the library warning, which comes once the lists are read, the question is left
// unanswered, the start finishes with the warning in the log, and the program ends as File >
// Exit with the lists saved; over the library folder question, before the lists are read,
// the start ends as if cancelled and the saved state is left as it was.
TEST_F(SessionRoad, TheDesktopsEndDuringTheStartUpSavesOnlyOnceTheStartIsOver) {
  WorkAndClose();
  const std::string state = platform::ReadWholeFile(work_ / kSavedStateFile).value();
  const fs::path broken = libs_ / "broken";  // a library with some of its files only
  fs::create_directories(broken);
  for (const char* file : {"FORM.INU", "LOSS.DBU", "LOSS.INU", "MAXMASS.DBU"}) {
    testing_support::WriteTextFile(broken / file, "");
  }
  const struct {
    const char* what;
    std::function<void()> end;
  } ends[] = {
      {"SIGTERM", [] { ASSERT_EQ(::raise(SIGTERM), 0); }},
      {"the session manager's quit",
       [] {
         QEvent quit(QEvent::Quit);
         QCoreApplication::sendEvent(qApp, &quit);
       }},
  };
  const fs::path none = dir_ / "no libraries";
  fs::create_directories(none);
  const SavedStateContents before = ReadSavedState(state);
  for (const auto& e : ends) {
    SCOPED_TRACE(e.what);
    ASSERT_TRUE(platform::WriteFileAtomically(work_ / kSavedStateFile, state));
    // No library in the folder: the start asks for one first, before it reads the lists.
    platform::Profile(Ini()).WriteString("MAIN", "Library Directory", none.string());
    messages_.messages.clear();
    {
      RunningTolvan tolvan(program_, instances_, messages_);
      std::string asked;
      WhenModal([&asked, &e](QWidget* modal) {
        asked = modal->metaObject()->className();
        e.end();
      });
      EXPECT_FALSE(tolvan.shell.StartUp(std::vector<std::string>{}));
      EXPECT_EQ(asked, "QFileDialog") << "the folder question was open";
      EXPECT_EQ(PendingFatalExit(), 2) << "no library was chosen";
      ClearPendingFatalExit();
    }
    EXPECT_EQ(platform::ReadWholeFile(work_ / kSavedStateFile), state) << "nothing is written before the lists are read";

    // The library warning, which comes once the lists are read.
    platform::Profile(Ini()).WriteString("MAIN", "Library Directory", libs_.string());
    messages_.messages.clear();
    {
      RunningTolvan tolvan(program_, instances_, messages_);
      std::string asked;
      WhenModal([&asked, &e](QWidget* modal) {
        asked = modal->metaObject()->className();
        e.end();
      });
      ASSERT_TRUE(tolvan.shell.StartUp(std::vector<std::string>{}));
      EXPECT_EQ(asked, "corvash::CDlgWarning") << "the library warning was open";
      EXPECT_TRUE(tolvan.app.EndAsked());
      EXPECT_EQ(ExecApplicationLoop(10000), 0) << "the program ends in order";
      EXPECT_TRUE(tolvan.Main()->Closing());
    }
    const SavedStateContents read = ReadSavedState(platform::ReadWholeFile(work_ / kSavedStateFile).value_or(""));
    ASSERT_EQ(read.check, SavedStateCheck::kGood);
    // Every field of every Spec List spectrum as the run before saved it, but the numbers
    // the spectra in memory get anew at each start.
    ASSERT_EQ(read.specList.size(), before.specList.size());
    for (size_t i = 0; i < read.specList.size(); ++i) {
      SCOPED_TRACE(before.specList[i]->Name);
      Spectrum copy = *read.specList[i];
      if (copy.Locator.InMemory() && before.specList[i]->Locator.InMemory()) copy.Locator = before.specList[i]->Locator;
      ExpectSameSpectrum(*before.specList[i], copy);
    }
    // The next start, without the warning, finds the lists and the searches as they were.
    fs::rename(broken, dir_ / "broken aside");
    {
      RunningTolvan tolvan(program_, instances_, messages_);
      ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
      EXPECT_EQ(SpecListNames(*tolvan.app.GetSpecList()), specList_);
      EXPECT_EQ(Seen(*CompareList(tolvan)), compare_);
      const LibrarySearchDocument& search = tolvan.Search()->Document();
      EXPECT_EQ(Seen(search.hitList, search.title), librarySearch_);
      tolvan.Close();
    }
    fs::rename(dir_ / "broken aside", broken);
  }
}

TEST_F(SessionRoad, ADamagedStateFileIsReportedOnceAndTheListsStartEmpty) {
  WorkAndClose();
  const std::string state = platform::ReadWholeFile(work_ / kSavedStateFile).value();
  // Every cut of the real file but the one a file without a Compare section ends at.
  size_t whole = 0;
  for (size_t length = 0; length < state.size(); ++length) {
    const SavedStateContents read = ReadSavedState(std::string_view(state).substr(0, length));
    if (read.check == SavedStateCheck::kGood) {
      ++whole;
      EXPECT_EQ(read.compareSection, std::string::npos) << "cut at " << length;
      continue;
    }
    ASSERT_TRUE(read.specList.empty()) << "cut at " << length;
  }
  EXPECT_EQ(whole, 1u);

  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> args;
    bool reported;  // message 4049 once
  };
  const std::vector<Case> cases = {
      {"cut in the header", state.substr(0, 6), {}, true},
      {"cut in the Spec List", state.substr(0, 100), {}, true},
      {"cut in the Compare section", state.substr(0, state.size() - 10), {}, true},
      {"an older format", std::string("\x11\x11\x00\x00", 4) + state.substr(4), {}, true},
      {"an automation start", state.substr(0, 100), {"/PAR=2"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::WriteFileAtomically(work_ / kSavedStateFile, c.bytes));
    messages_.messages.clear();
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(c.args));
    const auto reports = std::count_if(messages_.messages.begin(), messages_.messages.end(),
                                       [](const MessageBoxRequest& m) { return m.id == 4049; });
    EXPECT_EQ(reports, c.reported ? 1 : 0);
    if (c.reported) {
      ASSERT_EQ(messages_.messages.size(), 1u);
      EXPECT_NE(messages_.messages[0].text.find("not valid spec. list file."), std::string::npos);
    }
    EXPECT_EQ(tolvan.app.GetSpecList()->size(), 0);
    EXPECT_EQ(CompareList(tolvan)->Count(), 0);
    // Nothing else is lost: the search windows show their last hit lists, the settings stay.
    const LibrarySearchDocument& search = tolvan.Search()->Document();
    EXPECT_EQ(Seen(search.hitList, search.title), librarySearch_);
    EXPECT_EQ(platform::Profile(Ini()).GetString("MAIN", "Library Directory", ""), libs_.string() + "/");
    EXPECT_EQ(platform::ReadWholeFile(work_ / kSavedStateFile).value(), c.bytes) << "the file is never rewritten at start";
  }
}

TEST_F(SessionRoad, WhatCannotBeReadIsLeftOutAndClearHistoryKeepsOnlyTheCompareList) {
  auto state = [this] {
    const std::optional<std::string> bytes = platform::ReadWholeFile(work_ / kSavedStateFile);
    return bytes ? ReadSavedState(*bytes) : SavedStateContents{};
  };
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 1));
    ASSERT_EQ(CompareList(tolvan)->Count(), 3);
    // An entry whose spectrum is gone from memory cannot be read at exit.
    Spectrum gone;
    gone.Name = "gone";
    gone.Locator.id = 999999;
    gone.Locator.library = -2;
    tolvan.app.GetSpecList()->Append(gone);
    tolvan.Close();
  }
  SavedStateContents saved = state();
  ASSERT_EQ(saved.check, SavedStateCheck::kGood);
  ASSERT_EQ(saved.specList.size(), 1u) << "the count is that of the spectra written";
  EXPECT_NE(saved.specList[0]->Name, "gone");

  // "Clear History" of the Lib. Search window's Spec List: the list is not kept, the
  // Compare list is.
  platform::Profile(Ini()).WriteInt("Library Spec List", "Clear History", 1);
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    EXPECT_EQ(tolvan.app.GetSpecList()->size(), 1);
    tolvan.Close();
  }
  saved = state();
  ASSERT_EQ(saved.check, SavedStateCheck::kGood);
  EXPECT_TRUE(saved.specList.empty());
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_EQ(tolvan.app.GetSpecList()->size(), 0);
  EXPECT_EQ(CompareList(tolvan)->Count(), 3);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SessionRoad, ARestoredConfigurationBringsTheWindowsLayoutsBackAndIsListed) {
  RunningTolvan tolvan(program_, instances_, messages_);
  const fs::path chosen = dir_ / "mine.ini";
  int asked = 0;
  ConfigurationDialogs& dialogs = tolvan.shell.Configurations();
  dialogs.saveAs = [&](QWidget*, const fs::path& folder) {
    EXPECT_EQ(folder, work_) << "the dialogs start in the working folder";
    return std::optional<fs::path>(chosen);
  };
  dialogs.open = [&](QWidget*, const fs::path&) { return std::optional<fs::path>(chosen); };
  dialogs.askSaveCurrent = [&](QWidget*) {
    ++asked;
    return false;
  };
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  QAction* recent = main->CommandAction(command::kRecentConfiguration);
  auto* fileMenu = qobject_cast<QMenu*>(recent->parent());
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_FALSE(main->IsCommandEnabled(command::kRecentConfiguration)) << "no configuration yet";

  CTabbedWnd* tabs = tolvan.Search()->SpecListTabs();
  tabs->SelectTab(1);
  ASSERT_TRUE(main->RunCommand(kSaveConfigurationCommand));
  EXPECT_TRUE(IsConfigurationFile(chosen));
  tabs->SelectTab(0);
  tolvan.app.Settings().webPermission = kWebNeverSend;

  ASSERT_TRUE(main->RunCommand(kRestoreConfigurationCommand));
  EXPECT_EQ(asked, 1) << "question 357 first";
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(tabs->CurrentTab(), 1) << "the window took its layout from the configuration";
  EXPECT_EQ(tolvan.app.Settings().webPermission, kWebAskEachTime);
  EXPECT_EQ(ActiveTab(tolvan), "Lib. Search");

  // The File menu lists the configuration in place of "Recent Configurations".
  emit fileMenu->aboutToShow();
  EXPECT_EQ(recent->text().toStdString(), "&1 " + chosen.string());
  EXPECT_TRUE(recent->isEnabled());

  // Deleted meanwhile: 4051, and the entry leaves the list.
  fs::remove(chosen);
  ASSERT_TRUE(main->RunCommand(command::kRecentConfiguration));
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, 4051u);
  EXPECT_TRUE(tolvan.app.Recent().Entries().empty());
  emit fileMenu->aboutToShow();
  EXPECT_EQ(recent->text(), QStringLiteral("Recent Configurations"));
  EXPECT_FALSE(recent->isEnabled());
}

// A hit list left with its "Structures" tab open comes back with each hit's structure in its
// cell, also while nothing has been searched since.
class StructureGridSessionRoad : public StructureLibraryRoad {
 protected:
  // The texts the grid draws in the cells of every hit.
  static std::vector<std::string> CellTexts(CHitsStructsView& grid, int rows) {
    canvas::RecordingCanvas c;
    for (int row = 0; row < rows; ++row) grid.DrawItem(c, row, canvas::Rect{0, 0, 300, 300}, true);
    return c.Texts();
  }
};

TEST_F(StructureGridSessionRoad, TheRestoredGridShowsTheHitsStructures) {
  int rows = 0;
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
    LibrarySearchFrame* frame = tolvan.Search();
    rows = frame->Document().hitList.rows;
    ASSERT_GE(rows, 3);
    frame->HitListTabs()->SelectTab(1);
    QCoreApplication::processEvents();
    const std::vector<std::string> texts = CellTexts(*frame->HitStructs(), rows);
    ASSERT_EQ(std::count(texts.begin(), texts.end(), "no structure"), 0) << "every library spectrum has one";
    tolvan.Close();
  }
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->HitListTabs()->CurrentTab(), 1);
  ASSERT_EQ(frame->Document().hitList.rows, rows);
  QCoreApplication::processEvents();
  const std::vector<std::string> texts = CellTexts(*frame->HitStructs(), rows);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "no structure"), 0);
  EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace

}  // namespace tolvan
