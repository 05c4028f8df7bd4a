// The dialogs on a search's hits on the user's road (offscreen, real engine on a main library
// the library builder made from MassBank's SD file, so that it has its substructure files):
// a library search, then "Substructure Identification" from the Lib. Search window with its
// customized set saved, damaged and opened again; "Derivative Precursor" from the Options menu.

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/derivative_options.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/librarian/ui/qt_librarian_ui.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/names_window/names_document.h"
#include "tolvan/names_window/ui/names_frame.h"
#include "tolvan/names_window/ui/name_edit.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/spectrum_dialogs/ui/ri_derivative_dialogs.h"
#include "tolvan/substructure_info/ui/substructure_dialogs.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/sd_test_structures.h"
#include "tolvan32/testing/aromatic_drawing.h"
#include "common/formats/structure_molfile.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/views/ui/tolvan_tool_bar.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// Gives each test a main library with structures and a query file holding one spectrum. SetUp
// replaces BASEREF with a library built from SD records, and the tests then start the program on
// it through RunningTolvan. The static helpers only read widgets, so they work on whatever window
// or dialog a test has open.
class AnalysisDialogsRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here before building anything on a half-made fixture.
    if (IsSkipped() || HasFatalFailure()) return;
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    // A main library with structures: its substructure list comes with it.
    fs::remove_all(libs_ / "BASEREF");
    testing_support::WriteTextFile(dir_ / "part.sdf", FirstSdRecords(*sdf, 1500).text);
    const tolvan32::testing::ChildRun build =
        RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "main", libs_ / "BASEREF", dir_ / "part.sdf", dir_.path());
    // A failed build is fatal here, so googletest does not run the test body; the builder's own
    // output goes into the failure message.
    ASSERT_EQ(build.status, 0) << build.out << build.err;
    testing_support::WriteTextFile(query_, FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 1).text);
  }

  // File → Open of the query and a library search of it.
  void SearchQuery(RunningTolvan& tolvan) {
    // An ASSERT inside a helper leaves only that helper. The wrapper passes the failure on, so
    // that the hit list is not looked at after a search that went wrong.
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, query_, 1));
    ASSERT_GT(tolvan.Search()->Document().hitList.rows, 0);
  }

  // Finds a button by the command id kept in its action's data, not by its position or text. The
  // result is null when no action carries the id, so check it before use.
  static QAction* ToolButton(LibrarySearchFrame* frame, unsigned id) {
    for (QAction* action : frame->ToolBar()->actions())
      if (action->data().toUInt() == id) return action;
    return nullptr;
  }

  // Takes the texts of one column in row order, top-level rows only. Comparing two results
  // therefore compares the order of the rows as well as their contents.
  static std::vector<std::string> Column(const QTreeWidget* list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
  }

  // dir_ belongs to the base class and is constructed before this member, so it can be used in the
  // initializer.
  fs::path query_ = dir_ / "query.msp";
};

// Runs the dialog inside the handler given to WhenModal, which has to be set before the button is
// triggered. What the handler learns goes out through looked and chosen, and the program's set is
// checked once the dialog is closed. A second customize dialog then reads the saved file back and
// is cancelled.
TEST_F(AnalysisDialogsRoad, SubstructureInformationOfASearchAndItsCustomizedSet) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  // A reference to the program's own list, not a copy: the counts after the dialog closes see what
  // the dialog changed in it.
  std::vector<SubstructureEntry>& substructures = tolvan.app.GetSearchContext()->substructures;
  ASSERT_GT(substructures.size(), 10u) << "the library builder wrote the substructure list";
  LibrarySearchFrame* search = tolvan.Search();
  QAction* button = ToolButton(search, libsearch::kSubstructureIdentification);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(search->IsCommandEnabled(libsearch::kSubstructureIdentification).value()) << "no hits yet";
  ASSERT_NO_FATAL_FAILURE(SearchQuery(tolvan));
  EXPECT_TRUE(search->IsCommandEnabled(libsearch::kSubstructureIdentification).value());

  const fs::path saved = dir_ / "two.SST";
  const fs::path damaged = dir_ / "damaged.SST";
  // The length 6 is given because the text contains zero bytes; without it the string would end
  // after the first byte. The first four bytes are the count 5, low byte first, and the last two
  // are flags.
  testing_support::WriteTextFile(damaged, std::string("\x05\x00\x00\x00\x01\x01", 6));  // 5 flags promised, 2 there
  // Without this flag the test could pass with no dialog opened at all, since the checks in the
  // handler would simply not run.
  bool looked = false;
  size_t chosen = 0;
  WhenModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgSubStructsIdent*>(modal);
    ASSERT_NE(dialog, nullptr);
    looked = true;
    EXPECT_EQ(dialog->NameText()->text().toStdString(), search->Document().hitList.query->Name);
    EXPECT_EQ(dialog->InUseList()->topLevelItemCount(), static_cast<int>(substructures.size()));
    const int present = dialog->PresentList()->topLevelItemCount();
    const int absent = dialog->AbsentList()->topLevelItemCount();
    EXPECT_GT(present + absent, 0) << "the hits say something about the query";
    for (const std::string& percent : Column(dialog->PresentList(), 0)) {
      // The width is part of the check: "5" or "100" would fail. std::stoi skips leading blanks,
      // so a value padded to " 5" still reads as 5.
      ASSERT_EQ(percent.size(), 2u) << percent;
      EXPECT_GT(std::stoi(percent), 0);
    }
    EXPECT_GE(dialog->MwList()->topLevelItemCount(), 1);
    if (const char* shots = std::getenv("TOLVAN_DIALOG_SHOTS"))
      dialog->grab().save(QString(shots) + "/substructure_information.png");
    // A row's description shows while it is selected; a click elsewhere takes the selection.
    QTreeWidget* filled = present > 0 ? dialog->PresentList() : dialog->AbsentList();
    filled->setCurrentItem(filled->topLevelItem(0));
    // The row keeps its index into substructures under Qt::UserRole. The row number itself will
    // not do, as this list shows only the substructures that fall on its side.
    const int index = filled->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    EXPECT_EQ(dialog->DescriptionText()->text().toStdString(), substructures[static_cast<size_t>(index)].description);
    // Moves the current row to another list first, then clears both selections, so that no
    // selected row is left to supply a description.
    dialog->InUseList()->setCurrentItem(dialog->InUseList()->topLevelItem(1));
    filled->clearSelection();
    dialog->InUseList()->clearSelection();
    EXPECT_TRUE(dialog->DescriptionText()->text().isEmpty());

    // Customize: only the substructures of the first two present (or absent) rows, saved.
    std::vector<std::string> shown = Column(filled, 1);
    // One row is enough: with a single row in the filled list the set has one substructure, and
    // the later checks use chosen instead of a fixed 2.
    shown.resize(std::min<size_t>(shown.size(), 2));
    chosen = shown.size();
    // One hook serves both directions: saving goes to two.SST, opening reads damaged.SST. That is
    // why the Open() further down is expected to fail although Save() has just written a good
    // file.
    dialog->chooseFile = [&](bool save, CImpExp&, QWidget*) { return (save ? saved : damaged).string(); };
    // Takes the place of running the nested dialog: the handler works its controls directly, then
    // accepts it and returns true itself.
    dialog->runCustomize = [&](CDlgSubStructsCustomize& customize) {
      // Starting from an empty custom list makes the resulting set exactly the rows added below,
      // whatever was in use before.
      customize.OmitAll();
      EXPECT_EQ(customize.CustomList()->topLevelItemCount(), 0);
      EXPECT_FALSE(customize.AddButton()->isEnabled());
      QTreeWidget* all = customize.FullList();
      for (int i = 0; i < all->topLevelItemCount(); ++i) {
        const std::string name = all->topLevelItem(i)->text(1).toStdString();
        // Sets the state of each row, selected or not, so a selection left from earlier cannot
        // slip into Add(). Rows are matched by name; two rows of the same name would both be taken
        // and show up in the count below.
        all->topLevelItem(i)->setSelected(std::find(shown.begin(), shown.end(), name) != shown.end());
      }
      EXPECT_TRUE(customize.AddButton()->isEnabled());
      customize.Add();
      if (const char* shots = std::getenv("TOLVAN_DIALOG_SHOTS"))
        customize.grab().save(QString(shots) + "/customized_set.png");
      EXPECT_EQ(Column(customize.CustomList(), 1).size(), shown.size());
      EXPECT_TRUE(customize.Save());
      // A damaged file is refused with its message and the set stays as it was.
      messages_.messages.clear();
      EXPECT_FALSE(customize.Open());
      // An empty message list gives 0 and fails the comparison, instead of calling back() on an
      // empty vector. The list was cleared just before Open(), so the last message comes from that
      // call.
      EXPECT_EQ(messages_.messages.empty() ? 0u : messages_.messages.back().id, 4028u);
      EXPECT_EQ(customize.CustomList()->topLevelItemCount(), static_cast<int>(shown.size()));
      customize.accept();
      return true;
    };
    dialog->Customize();
    // The order counts too: the set in use has to list the names as the filled list showed them.
    EXPECT_EQ(Column(dialog->InUseList(), 1), shown);
    EXPECT_EQ(Column(filled, 1), shown) << "the kept values, filtered by the new set";
    // The filled list alone already has this many rows, so the sum also says that the other list
    // is now empty.
    EXPECT_EQ(dialog->PresentList()->topLevelItemCount() + dialog->AbsentList()->topLevelItemCount(),
              static_cast<int>(shown.size()));
    const SubstructureReportLines lines = dialog->ReportLines();
    EXPECT_EQ(lines.present.size() + lines.absent.size(), shown.size());
    EXPECT_FALSE(lines.chlorineBromine.empty()) << "the engine's Cl/Br text";
    dialog->accept();
  });
  button->trigger();
  // trigger() comes back after the modal dialog has closed, so by now the handler has run or never
  // will.
  ASSERT_TRUE(looked);
  size_t inUse = 0;
  for (const SubstructureEntry& e : substructures) inUse += e.selected ? 1 : 0;
  ASSERT_GT(chosen, 0u);
  EXPECT_EQ(inUse, chosen) << "OK of the customize dialog changed the program's set";
  // The file holds a flag for every substructure, not only the chosen ones: with 12 substructures
  // it is 4 + 12 = 16 bytes, however many are selected.
  EXPECT_EQ(fs::file_size(saved), 4 + substructures.size()) << "a count and a flag per substructure";

  // The saved set opened into a full set; Cancel keeps the program's set as it is.
  for (SubstructureEntry& e : substructures) e.selected = true;
  CImpExp exportSettings, importSettings;
  // This dialog is never shown; Open() and reject() are called on it directly. All flags were set
  // to true beforehand, so any change that leaked into the program's set would appear as a false
  // one.
  CDlgSubStructsCustomize customize(exportSettings, importSettings, substructures);
  customize.chooseFile = [&](bool, CImpExp&, QWidget*) { return saved.string(); };
  ASSERT_TRUE(customize.Open());
  EXPECT_EQ(customize.CustomList()->topLevelItemCount(), static_cast<int>(chosen));
  customize.reject();
  EXPECT_TRUE(std::all_of(substructures.begin(), substructures.end(), [](const SubstructureEntry& e) { return e.selected; }));
}

// A compound of the library drawn with aromatic bonds (as drawing programs write benzene)
// and in its Kekulé form, opened from an SD file: Tolvan draws the aromatic drawing with its
// ring circle, and the structure similarity search finds the same compounds with the same
// scores for both drawings, its own entry first.
TEST_F(AnalysisDialogsRoad, AnAromaticDrawingFindsWhatItsKekuleFormFinds) {
  const std::vector<SdTestStructure> structures =
      ReadSdTestStructures(*testing_support::MassbankFile("ei.sdf"), nullptr, 200);
  // Points into structures, which is const and lives to the end of the test, so the pointer stays
  // valid.
  const SdTestStructure* chosen = nullptr;
  formats::ParsedMolecule aromatic;
  // The first with one benzene ring: many compounds of the library share its ring count.
  for (const SdTestStructure& s : structures) {
    // DrawSixRingsAromatic changes the molecule it is given, so each round starts from a fresh
    // copy. When the loop breaks, aromatic holds the redrawn form of the chosen molecule and
    // chosen still has the original.
    aromatic = s.molecule;
    if (s.record && tolvan32::testing::DrawSixRingsAromatic(aromatic) == 1 && s.molecule.atoms.size() <= 12) {
      chosen = &s;
      break;
    }
  }
  ASSERT_NE(chosen, nullptr) << "a benzene compound among the library's first structures";
  const std::string name = chosen->molecule.name;
  const fs::path drawings = dir_ / "drawings.sdf";
  // The order matters: the Kekulé form is record 0 and the aromatic drawing record 1, and the
  // locators and search rows below rely on it. "$$$$" ends a record in an SD file.
  testing_support::WriteTextFile(drawings, formats::WriteMolfile(chosen->molecule, name, "") + "$$$$\r\n" +
                                               formats::WriteMolfile(aromatic, "AROMATIC " + name, "") + "$$$$\r\n");

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  tolvan.automation.LibrarySearchDocumentNow();
  tolvan.automation.Host().importUi = std::make_unique<QtSpectrumImportUi>(context, nullptr);
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(drawings.string()), 2);
  const SpecListModel& list = *tolvan.app.GetSpecList();
  SpectrumRef kekuleQuery, aromaticQuery;
  // The structure has to be asked for, as the ring centres are read from it below; the synonyms
  // are not needed.
  ASSERT_TRUE(ReadSpectrum(context, list.GetLocator(0), kekuleQuery, {.synonyms = false, .structure = true}));
  ASSERT_TRUE(ReadSpectrum(context, list.GetLocator(1), aromaticQuery, {.synonyms = false, .structure = true}));
  ASSERT_EQ(aromaticQuery->Name, "AROMATIC " + name);
  EXPECT_FALSE(aromaticQuery->Structure->ringCentres.empty()) << "aromatic bonds are drawn with their ring circle";
  EXPECT_TRUE(kekuleQuery->Structure->ringCentres.empty());

  LibrarySearchFrame* search = tolvan.Search();
  // Searches with one row of the spectrum list and returns up to 20 hits as pairs of locator and
  // match value. Comparing two results thus covers the compounds, their scores and their order at
  // once.
  const auto structureSearch = [&](int row) {
    search->SpecListNames()->SelectOnly(row);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns the
    // hits.
    EXPECT_TRUE(tolvan.Main()->RunCommand(libsearch::kStructureSearch));
    std::vector<std::pair<SpectrumLocator, int32_t>> hits;
    const CHitsCB& found = search->Document().hitList;
    for (int32_t i = 0; i < found.visibleHits && i < 20; ++i) {
      hits.push_back({found.GetHitLocator(i), found.hits[static_cast<size_t>(i)]->match});
    }
    return hits;
  };
  const auto kekuleHits = structureSearch(0);
  const auto aromaticHits = structureSearch(1);
  // Two empty lists would also be equal, so the comparison only means something once there are
  // hits.
  ASSERT_GT(kekuleHits.size(), 3u);
  EXPECT_EQ(aromaticHits, kekuleHits);
  SpectrumRef first;
  ASSERT_TRUE(ReadSpectrum(context, aromaticHits[0].first, first));
  // The hit carries the plain name while the query is called "AROMATIC ...", so this is the
  // library's entry and not the imported drawing.
  EXPECT_EQ(first->Name, name) << "its own entry first";
  EXPECT_GE(aromaticHits[1].second, 500) << "similar compounds score as similar";
  EXPECT_EQ(tolvan.Main()->StatusText().toStdString().find("structures scanned"), std::string::npos)
      << "the scan's status text goes with the search";
}

// Names → Library Search hands the name's spectrum over with its structure, as a hit is
// shown: the query's plot and text carry the structure and its estimated retention index.
TEST_F(AnalysisDialogsRoad, ANameSearchedFromTheNamesWindowKeepsItsStructure) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_TRUE(tolvan.Main()->ActivateWindow(DocumentWindowKind::Names));
  auto* names = dynamic_cast<NamesFrame*>(tolvan.Template(DocumentWindowKind::Names).GetFrame()->widget());
  ASSERT_NE(names, nullptr);
  // With the timer off, the lookup happens only when the test calls TypingTick(), so the result
  // does not depend on how fast the keys arrive.
  names->SetTypingTimer(false);
  names->NameEdit()->setFocus();
  // The first compound of the library with a plain name (letters only) and a structure.
  std::string name;
  for (const std::string& n : FirstSdRecords(*testing_support::MassbankFile("ei.sdf"), 50).names) {
    // Only capitals A to Z pass: a digit, blank, hyphen or small letter rules a name out. The
    // empty check is needed because all_of is true for an empty name.
    if (!n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      name = n;
      break;
    }
  }
  ASSERT_FALSE(name.empty());
  names->NameEdit()->clear();
  QTest::keyClicks(names->NameEdit(), QString::fromStdString(name));
  names->TypingTick();
  QCoreApplication::processEvents();
  ASSERT_EQ(names->Document().current->Name, name);
  // The structure has to be there before the handover; otherwise its absence in the query would
  // say nothing about the command.
  ASSERT_FALSE(names->Document().current->Structure.empty());
  ASSERT_TRUE(names->OnCommand(names::kLibrarySearch));

  const LibrarySearchDocument& document = tolvan.Search()->Document();
  ASSERT_EQ(document.unknown->Name, name);
  EXPECT_FALSE(document.unknown->Structure.empty()) << "the query keeps its structure";
  // Reads the text pane and not the document, so it also shows that the window was refreshed with
  // the new query.
  const std::string text = tolvan.Search()->UnknownSplitter()->Text()->toPlainText().toStdString();
  EXPECT_NE(text.find("Estimated non-polar retention index"), std::string::npos) << text;
}

// Opens the dialog twice from the same menu action: the first round accepts a change and finds it
// in the profile, the second starts from that change, undoes it and cancels.
TEST_F(AnalysisDialogsRoad, DerivativePrecursorFromTheOptionsMenuKeepsItsChoicesInTheProfile) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  // Brings the actions' enabled states up to date before isEnabled() is asked.
  main->UpdateCommandStates();
  QAction* command = main->CommandAction(33044);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->isEnabled());
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<DlgShowDeriv*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->KindBox(DlgShowDeriv::kOximation)->isChecked());
    dialog->KindBox(DlgShowDeriv::kOximation)->setChecked(true);
    // QButtonGroup::button takes the button's id, not its position; the same 2 is expected back as
    // the stored variant.
    dialog->Variants(DlgShowDeriv::kOximation)->button(2)->setChecked(true);
    if (const char* shots = std::getenv("TOLVAN_DIALOG_SHOTS")) dialog->grab().save(QString(shots) + "/derivative.png");
    dialog->accept();
  });
  command->trigger();
  DerivativeOptions stored;
  // Reads through a Profile made anew from the ini path, so the check rests on what was stored and
  // not on the dialog's state.
  LoadDerivativeOptions(stored, platform::Profile(Ini()));
  EXPECT_EQ(stored.oximation, 1);
  EXPECT_EQ(stored.oximationVariant, 2);
  EXPECT_EQ(stored.silylation, 0);

  // Cancel leaves the profile alone.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<DlgShowDeriv*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->KindBox(DlgShowDeriv::kOximation)->isChecked()) << "opens on what was kept";
    dialog->KindBox(DlgShowDeriv::kOximation)->setChecked(false);
    dialog->reject();
  });
  command->trigger();
  LoadDerivativeOptions(stored, platform::Profile(Ini()));
  EXPECT_EQ(stored.oximation, 1);
}

}  // namespace

}  // namespace tolvan
