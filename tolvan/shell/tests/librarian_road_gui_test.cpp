// The "Librarian" window on a new user's road (offscreen, the real engine, the program's own
// dialogs answered by clicks): a spectrum file opened into the Spec List through the item
// selection dialog, browsed in both tabs, a user library created, spectra added and dragged,
// one edited, some deleted, the user library searched; after each edit the library, read
// back through the engine, holds what the window shows. The main library refuses edits. A
// name the library form would change goes into a library only after a question saying how.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>

#include "common/name_codec.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/librarian/librarian_document.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/librarian/ui/import_select_dialog.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/librarian/ui/library_pick_dialogs.h"
#include "tolvan/librarian/ui/qt_librarian_ui.h"
#include "tolvan/librarian/ui/replicate_options_dialog.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/other_search/ui/identifier_search_dialog.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/librarian_sheet.h"
#include "tolvan/spectrum_dialogs/ui/import_options_dialog.h"
#include "tolvan/spectrum_dialogs/ui/print_report_dialog.h"
#include "tolvan/spectrum_dialogs/ui/spectrum_info_dialog.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/spectrum_drop.h"
#include "tolvan/views/ui/qt_file_choices.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// Types over the edit's text as a user would (the editor counts only typed changes).
void TypeInto(QLineEdit* edit, const char* text) {
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromLatin1(text));
}

// A dialog other than the one expected: the failure is noted and the dialog closed, so that
// the test goes on instead of waiting for it.
void CloseUnexpected(QWidget* modal) {
  ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className() << " "
                << modal->windowTitle().toStdString();
  if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
}

class LibrarianRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const RecordsHead first = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 30);
    names_ = first.names;
    testing_support::WriteTextFile(spectra_, first.text);
  }

  // The user library's spectra, read through the engine, by name.
  std::multiset<std::string> Stored(SearchContext& context, const std::string& library) {
    std::multiset<std::string> names;
    int32_t count = 0, first = 0, last = 0;
    if (!GetLibraryStatistics(library, context, count, first, last)) return names;
    for (int32_t id = first; id <= last && count > 0; ++id) {
      SpectrumLocator locator;
      SpectrumRef spectrum;
      if (FindSpectrumById(library, context, id, locator) && ReadSpectrum(context, locator, spectrum)) {
        names.insert(spectrum->Name);
      }
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(count));
    return names;
  }
  // The entries of the library the window lists, by the names its rows show.
  std::multiset<std::string> Shown(const SpecListModel& list, SearchContext& context, const std::string& library) {
    std::multiset<std::string> names;
    for (int i = 0; i < list.size(); ++i) {
      if (IsInNamedLibrary(context.libraries, list.GetLocator(i), library)) names.insert(list.GetDisplayName(i));
    }
    return names;
  }

  fs::path spectra_ = dir_ / "thirty.msp";
  std::vector<std::string> names_;
};

TEST_F(LibrarianRoad, ImportBrowseCreateAddEditDeleteAndSearch) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarianFrame* window = tolvan.Librarian();
  ASSERT_NE(window, nullptr) << "the window opens at start";
  SearchContext& context = *tolvan.app.GetSearchContext();
  SpecListModel& list = *tolvan.app.GetSpecList();
  tolvan.automation.LibrarySearchDocumentNow();
  tolvan.automation.Host().importUi = std::make_unique<QtSpectrumImportUi>(context, nullptr);
  window->resize(1200, 800);
  window->show();

  // With no saved layout: the list left, a third of the width.
  EXPECT_EQ(window->CurrentArrangement(), 1);
  EXPECT_NEAR(FirstTwoFractionsAlong(*window->MainSplitter()).first, 1.0 / 3, 0.02);
  EXPECT_FALSE(window->IsCommandEnabled(librarian::kEditSpectrum).value());

  // File → Open: the item selection dialog lists all 30; rows 3 and 1 (1-based) are chosen.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgImportSelectItems*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Number of Spectra found: 30"));
    EXPECT_FALSE(dialog->ImportSelectedButton()->isEnabled());
    QTableView* rows = dialog->List();
    rows->selectionModel()->select(rows->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rows->selectionModel()->select(rows->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(dialog->ImportSelectedButton()->isEnabled());
    EXPECT_EQ(dialog->PreviewedItem(), 0);
    EXPECT_FALSE(dialog->Preview()->Spectrum()->Peaks.empty()) << "the preview shows the first selected";
    rows->clearSelection();
    EXPECT_FALSE(dialog->ImportSelectedButton()->isEnabled()) << "nothing selected, nothing to import";
    rows->selectionModel()->select(rows->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rows->selectionModel()->select(rows->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // "Import Options": peaks under half of the base peak are left out from now on; the
    // preview is read again with the new options.
    const size_t allPeaks = dialog->Preview()->Spectrum()->Peaks.size();
    EXPECT_TRUE(dialog->ImportOptionsButton()->isEnabled());
    EXPECT_TRUE(dialog->OptionsNote()->text().isEmpty());
    WhenModal([](QWidget* options) {
      auto* sheet = dynamic_cast<CDlgSpecImportOptions*>(options);
      ASSERT_NE(sheet, nullptr);
      sheet->PercentBox()->setChecked(true);
      sheet->PercentEdit()->setEnabled(true);
      sheet->PercentEdit()->setText(QStringLiteral("50"));
      static_cast<QDialog*>(sheet)->accept();  // OK, through the dialog's checks
    });
    dialog->ImportOptionsButton()->click();
    EXPECT_EQ(dialog->OptionsNote()->text(), QStringLiteral("Intensity threshold =  50(% of max.)"));
    EXPECT_LT(dialog->Preview()->Spectrum()->Peaks.size(), allPeaks);
    EXPECT_EQ(dialog->PreviewedItem(), 0);
    dialog->ImportSelectedButton()->click();
  });
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 2);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.entry(0).name, names_[0]);
  EXPECT_EQ(list.entry(1).name, names_[2]);
  // The items came in with the options changed on the way, and the program keeps them.
  EXPECT_TRUE(tolvan.app.Settings().importSpectra.thresholdPercentActive);
  {
    SpectrumRef imported;
    ASSERT_TRUE(ReadSpectrum(context, list.GetLocator(0), imported));
    ASSERT_FALSE(imported->Peaks.empty());
    const auto base = std::max_element(imported->Peaks.begin(), imported->Peaks.end(),
                                       [](const auto& a, const auto& b) { return a.abundance < b.abundance; });
    for (const auto& peak : imported->Peaks) EXPECT_GE(2 * peak.abundance + 2, base->abundance);
  }
  tolvan.app.Settings().importSpectra.thresholdPercentActive = false;

  // Then all of them, put in front.
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 30);
  ASSERT_EQ(list.size(), 32);
  EXPECT_EQ(window->ListTabs()->Names()->RowCount(), 32);
  EXPECT_EQ(window->CurrentSpectrum()->Name, names_[0]) << "entry 0 is shown";
  EXPECT_EQ(tolvan.Search()->SpecListNames()->RowCount(), 32) << "the other window shows them too";

  // Browse: row 5 shows its spectrum; the grid takes the selection over.
  window->ListTabs()->Names()->SelectOnly(5);
  EXPECT_EQ(window->CurrentSpectrum()->Name, list.entry(5).name);
  window->ListTabs()->SelectTab(1);
  EXPECT_EQ(window->Selection(), std::vector<int>{5});
  EXPECT_EQ(window->ListTabs()->Structs()->GetCurrentItem(), 5);
  window->ListTabs()->SelectTab(0);

  // Create library "MyLib"; a name already taken is refused and the dialog stays.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgCreateLib*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->NameEdit()->setText(QStringLiteral("baseref"));
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    dialog->NameEdit()->setText(QStringLiteral("MyLib"));
    dialog->accept();
  });
  ASSERT_TRUE(window->OnCommand(librarian::kCreateLibrary));
  ASSERT_GE(context.libraries.FindByName("MyLib"), 0);
  ASSERT_FALSE(messages_.messages.empty());
  EXPECT_EQ(messages_.messages.back().text, "Library already exist.Please select a new name.");

  // Add rows 0..4 to it through the pick dialog.
  auto& names = *window->ListTabs()->Names();
  names.SelectOnly(0);
  for (int row = 1; row < 5; ++row) {
    names.selectionModel()->select(names.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  ASSERT_EQ(window->Selection(), (std::vector<int>{0, 1, 2, 3, 4}));
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPickTheLibWithCreate*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose library to copy to"));
    dialog->NameEdit()->setText(QStringLiteral("BASEREF"));
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible()) << "the main library is no target";
    dialog->NameEdit()->setText(QStringLiteral("MyLib"));
    dialog->accept();
  });
  ASSERT_TRUE(window->OnCommand(librarian::kAddToLibrary));
  std::multiset<std::string> expected(names_.begin(), names_.begin() + 5);
  EXPECT_EQ(Stored(context, "MyLib"), expected);

  // The next pick offers MyLib again, selected: a new name typed replaces it.
  names.SelectOnly(5);
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPickTheLibWithCreate*>(modal);
    if (dialog == nullptr) return CloseUnexpected(modal);
    EXPECT_EQ(dialog->NameEdit()->text().toLower(), QStringLiteral("mylib"));
    QTest::keyClicks(dialog->NameEdit(), QStringLiteral("zlib"));
    dialog->accept();
  });
  ASSERT_TRUE(window->OnCommand(librarian::kAddToLibrary));
  EXPECT_LT(context.libraries.FindByName("MyLibzlib"), 0);
  EXPECT_EQ(Stored(context, "zlib"), std::multiset<std::string>{names_[5]});
  EXPECT_EQ(Stored(context, "MyLib"), expected);

  // The user library's spectra come into the list ("Export from libraries"): the ID Number
  // Search dialog on that library and its whole identifier range. Cancel adds nothing.
  int32_t count = 0, first = 0, last = 0;
  ASSERT_TRUE(GetLibraryStatistics("MyLib", context, count, first, last));
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  ASSERT_TRUE(window->OnCommand(librarian::kExportFromLibraries));
  ASSERT_EQ(list.size(), 32);
  WhenModal([first, last](QWidget* modal) {
    auto* dialog = dynamic_cast<IdentifierSearchDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ID Number Search"));
    dialog->LibraryBox()->setCurrentIndex(dialog->LibraryBox()->findText(QStringLiteral("MyLib"), Qt::MatchFixedString));
    dialog->TextBox()->setEditText(QStringLiteral("%1-%2").arg(first).arg(last));
    dialog->accept();
  });
  ASSERT_TRUE(window->OnCommand(librarian::kExportFromLibraries));
  ASSERT_EQ(list.size(), 37);
  EXPECT_EQ(Shown(list, context, "MyLib"), Stored(context, "MyLib"));

  // "Print Report": "First Hits" means nothing here and goes off; the entries picked print
  // in list order, each from its library.
  {
    PdfPrinterProvider printer(dir_ / "report.pdf");
    window->printers = &printer;
    ASSERT_TRUE(window->IsCommandEnabled(librarian::kPrintReport).value());
    tolvan.app.Settings().report.firstHitsOnly = true;
    WhenModal([](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgPrintReport*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_FALSE(dialog->FirstBox()->isChecked());
      EXPECT_EQ(dialog->HitList()->count(), 37);
      dialog->HitList()->clearSelection();
      dialog->HitList()->item(4)->setSelected(true);
      dialog->HitList()->item(1)->setSelected(true);
      dialog->accept();
    });
    ASSERT_TRUE(window->OnCommand(librarian::kPrintReport));
    window->printers = nullptr;
    EXPECT_FALSE(tolvan.app.Settings().report.firstHitsOnly);
    const std::string text = PdfText(dir_ / "report.pdf");
    ASSERT_FALSE(text.empty()) << "pdftotext reads the report";
    const auto start = [](const std::string& name) { return name.substr(0, 12); };
    const size_t second = text.find(start(list.GetDisplayName(1)));
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find(start(list.GetDisplayName(4)), second + 1), std::string::npos) << text;
    EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 2) << "each spectrum starts a page";
  }

  // Drag two imported spectra from the Librarian's list onto the Lib. Search window's list:
  // they are listed already, so they are reported and not added twice.
  ClearSpectrumTransferList(1);
  SpectrumTransferList(1) = {list.GetLocator(10), list.GetLocator(11)};
  CSpecListNamesView* target = tolvan.Search()->SpecListNames();
  ASSERT_NE(DropHandlerOf(target), nullptr);
  EXPECT_TRUE(DropHandlerOf(target)->AcceptsDrop());
  EXPECT_TRUE(DropSpectraOn(*target, "2"));
  EXPECT_EQ(list.size(), 37);
  EXPECT_EQ(messages_.messages.back().id, 971u);
  ClearSpectrumTransferList(1);

  // Edit one of the library's spectra: "Replace" stores it in its place.
  const int copy = [&] {
    for (int i = 0; i < list.size(); ++i) {
      if (IsInNamedLibrary(context.libraries, list.GetLocator(i), "MyLib")) return i;
    }
    return -1;
  }();
  ASSERT_GE(copy, 0);
  names.SelectOnly(copy);
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgSpectEdit*>(modal);
    if (dialog == nullptr) return CloseUnexpected(modal);
    EXPECT_FALSE(dialog->ReplaceButton()->isEnabled()) << "nothing changed yet";
    TypeInto(dialog->NameEdit(), "Edited compound");
    EXPECT_TRUE(dialog->ReplaceButton()->isEnabled());
    if (!dialog->ReplaceButton()->isEnabled()) return dialog->reject();
    dialog->ReplaceButton()->click();
  });
  const size_t librarySize = Stored(context, "MyLib").size();
  ASSERT_TRUE(window->OnCommand(librarian::kEditSpectrum));
  EXPECT_EQ(list.entry(copy).name, "Edited compound");
  EXPECT_EQ(Stored(context, "MyLib").size(), librarySize) << "replaced, neither lost nor doubled";
  EXPECT_EQ(Stored(context, "MyLib").count("Edited compound"), 1u);
  EXPECT_EQ(Shown(list, context, "MyLib"), Stored(context, "MyLib"));
  EXPECT_EQ(window->CurrentSpectrum()->Name, "Edited compound") << "the panes show the stored spectrum";

  // Delete two of them from the library, answering Yes.
  names.SelectOnly(copy);
  names.selectionModel()->select(names.model()->index(copy + 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  WhenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("You are about to delete the highlighted spectra from mylib."));
    box->button(QMessageBox::Yes)->click();
  });
  ASSERT_TRUE(window->OnCommand(librarian::kDeleteFromLibrary));
  EXPECT_EQ(Stored(context, "MyLib").size(), 3u);
  EXPECT_EQ(Shown(list, context, "MyLib"), Stored(context, "MyLib"));
  EXPECT_EQ(list.size(), 35);

  // Search the user library with one of its spectra.
  context.libraries.SetSelectionFromNames({"MyLib"}, 8);
  names.SelectOnly(copy);
  const std::string query = list.entry(copy).name;
  ASSERT_TRUE(window->OnCommand(librarian::kLibrarySearch));
  const LibrarySearchDocument& search = tolvan.Search()->Document();
  ASSERT_GT(search.hitList.rows, 0);
  EXPECT_EQ(search.unknown->Name, query);

  // "Add to Library" of an edited copy: the library pick dialog names the target.
  names.SelectOnly(copy);
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgSpectEdit*>(modal);
    if (dialog == nullptr) return CloseUnexpected(modal);
    TypeInto(dialog->NameEdit(), "Second edition");
    WhenModal([](QWidget* pick) {
      auto* library = dynamic_cast<CDlgPickTheLibWithCreate*>(pick);
      if (library == nullptr) return CloseUnexpected(pick);
      EXPECT_EQ(library->windowTitle(), QStringLiteral("Choose library to save to"));
      library->NameEdit()->setText(QStringLiteral("MyLib"));
      library->accept();
    });
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text().remove('&') == QStringLiteral("Add to Library")) return b->click();
    }
    ADD_FAILURE() << "no Add to Library button";
    dialog->reject();
  });
  const int listed = list.size();
  const std::multiset<std::string> before = Stored(context, "MyLib");
  ASSERT_TRUE(window->OnCommand(librarian::kEditSpectrum));
  std::multiset<std::string> expectedAfter = before;
  expectedAfter.insert("Second edition");
  EXPECT_EQ(Stored(context, "MyLib"), expectedAfter) << "a new spectrum; the source stays";
  EXPECT_EQ(list.size(), listed) << "the list shows what it showed";

  // Export Selected: the export dialog names an MSP file; both spectra go there.
  const fs::path exported = dir_ / "two.msp";
  names.SelectOnly(copy);
  names.selectionModel()->select(names.model()->index(copy + 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const std::vector<std::string> chosen = {list.entry(copy).name, list.entry(copy + 1).name};
  WhenModal([&exported](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgExport*>(modal);
    if (dialog == nullptr) return CloseUnexpected(modal);
    dialog->selectFile(QString::fromStdString(exported.string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  ASSERT_TRUE(window->OnCommand(librarian::kExportSelected));
  EXPECT_EQ(FirstMspRecords(exported, 10).names, chosen);

  // A main-library spectrum: no deleting or moving; an edit is refused with the warning.
  const std::vector<SpectrumLocator> mainSpectrum = {[&] {
    SpectrumLocator l;
    EXPECT_TRUE(FindSpectrumById("BASEREF", context, 1, l));
    return l;
  }()};
  SpectrumTransferList(0) = mainSpectrum;
  ASSERT_TRUE(window->OnCommand(librarian::kPaste));
  names.SelectOnly(0);
  ASSERT_TRUE(IsInBaserefLibrary(list.GetLocator(0), context.libraries));
  EXPECT_FALSE(window->IsCommandEnabled(librarian::kDeleteFromLibrary).value());
  EXPECT_FALSE(window->IsCommandEnabled(librarian::kMoveToLibrary).value());
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgSpectEdit*>(modal);
    if (dialog == nullptr) return CloseUnexpected(modal);
    TypeInto(dialog->NameEdit(), "Not for the main library");
    EXPECT_FALSE(dialog->ReplaceButton()->isEnabled()) << "a main-library spectrum is never replaced";
    dialog->reject();
  });
  const std::string mainName = list.entry(0).name;
  ASSERT_TRUE(window->OnCommand(librarian::kEditSpectrum));
  SpectrumRef stillThere;
  ASSERT_TRUE(ReadSpectrum(context, mainSpectrum[0], stillThere));
  EXPECT_EQ(stillThere->Name, mainName);

  // Under "Short Lib" (the default) both views show the tag; without it the library's name.
  const std::string caption = " " + list.GetDisplayName(0);
  const std::string number = std::to_string(list.GetNumber(0));
  EXPECT_EQ(names.GetCellText(0, 1), "M");
  EXPECT_EQ(window->ListTabs()->Structs()->Caption(0), number + " (M)" + caption);
  window->runPropertySheet = [](SpecListLayout& edited, int page) {
    EXPECT_EQ(page, 0) << "the list's page";
    edited.hits.shortLibraryNames = false;
    return true;
  };
  // A spectrum imported from a file: the same source in both views, in both settings.
  const int imported = list.size() - 1;
  ASSERT_TRUE(list.GetLocator(imported).InMemory());
  const auto sameSourceInBothViews = [&] {
    const std::string source = names.GetCellText(imported, 1);
    EXPECT_NE(source, "Memory");
    EXPECT_NE(window->ListTabs()->Structs()->Caption(imported).find("(" + source + ") "), std::string::npos) << source;
  };
  sameSourceInBothViews();
  ASSERT_TRUE(window->OnCommand(librarian::kProperties));
  sameSourceInBothViews();
  EXPECT_EQ(names.GetCellText(0, 1), "baseref");
  EXPECT_EQ(window->ListTabs()->Structs()->Caption(0), number + " (baseref)" + caption);

  // The arrangements cycle back to the first: the list beside the spectrum, above it, below it.
  for (int arrangement : {2, 3, 1}) {
    window->OnCommand(librarian::kChangeLayout);
    EXPECT_EQ(window->CurrentArrangement(), arrangement);
    const CResizedSplitter& panes = *window->MainSplitter();
    EXPECT_EQ(panes.Rows(), arrangement == 1 ? 1 : 2);
    EXPECT_EQ(panes.widget(0) == window->ListTabs(), arrangement != 3);
  }
}

// A file's spectrum named with a ü, added to a new user library: the user is asked first,
// told how the name would read there, and No leaves the library unmade; after Yes it is
// stored and reads as the question said. A name with Greek letters only goes in unasked.
TEST_F(LibrarianRoad, ANameTheLibraryFormWouldChangeIsStoredOnlyAfterTheQuestion) {
  const std::string umlaut = "UNKNOWN GAMMA \u03b1-\u03b2 \u00fcmlaut";
  const std::string greek = "UNKNOWN DELTA \u03b1-\u03b2";
  const fs::path file = dir_ / "named.msp";
  testing_support::WriteTextFile(
      file, WithNames(FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 2).text, {umlaut, greek}));
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarianFrame* window = tolvan.Librarian();
  SearchContext& context = *tolvan.app.GetSearchContext();
  const SpecListModel& list = *tolvan.app.GetSpecList();
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(file.string()), 2);
  ASSERT_EQ(list.entry(0).name, umlaut);
  ASSERT_EQ(list.entry(1).name, greek);

  // Add to library: the pick dialog takes a new name; a question box that comes is answered
  // with `answer`. The question's text, empty when none came.
  const auto addToZlib = [&](int row, QMessageBox::StandardButton answer) {
    window->ListTabs()->Names()->SelectOnly(row);
    WhenModal([](QWidget* modal) {
      auto* pick = dynamic_cast<CDlgPickTheLibWithCreate*>(modal);
      if (pick == nullptr) return CloseUnexpected(modal);
      pick->NameEdit()->setText(QStringLiteral("zlib"));
      pick->accept();
    });
    std::string question;
    QTimer boxes;
    boxes.setInterval(5);
    QObject::connect(&boxes, &QTimer::timeout, [&question, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      question = box->text().toStdString();
      box->button(answer)->click();
    });
    boxes.start();
    EXPECT_TRUE(window->OnCommand(librarian::kAddToLibrary));
    return question;
  };

  EXPECT_EQ(addToZlib(0, QMessageBox::No),
            "The library form cannot hold every letter of the name \"" + umlaut +
                "\": stored in the library \"zlib\", it would read \"UNKNOWN GAMMA \u03b1-\u03b2 \u03b7mlaut\" "
                "(\u00fc becomes \u03b7).\n\nStore it so?");
  EXPECT_LT(context.libraries.FindByName("zlib"), 0) << "No: no library made, nothing stored";
  EXPECT_TRUE(messages_.messages.empty());

  EXPECT_FALSE(addToZlib(0, QMessageBox::Yes).empty());
  EXPECT_EQ(addToZlib(1, QMessageBox::No), "") << "a name the library form holds";
  std::vector<std::string> shown;
  for (const MessageBoxRequest& m : messages_.messages) shown.push_back(m.text);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Spectrum was added to the library \"zlib\".\n Total number of spectra 1.",
                                      "Spectrum was added to the library \"zlib\".\n Total number of spectra 2."}));
  // The library form as it always was, and the names as they read from it.
  const std::multiset<std::string> stored = Stored(context, "zlib");
  EXPECT_EQ(stored,
            (std::multiset<std::string>{"UNKNOWN GAMMA \u00e0-\u00e1 \u00fcmlaut", "UNKNOWN DELTA \u00e0-\u00e1"}));
  std::multiset<std::string> read;
  for (const std::string& name : stored) read.insert(DecodeNameCodes(name));
  EXPECT_EQ(read, (std::multiset<std::string>{"UNKNOWN GAMMA \u03b1-\u03b2 \u03b7mlaut", greek}));
}

// A file's spectrum with synonyms, imported with Import Options > Include Synonyms: the
// Spec List's text pane shows them with the file's letters, and Add to library asks once,
// naming the synonym the library form would change; the library then holds it as announced,
// while the Spec List's spectrum keeps its letters.
TEST_F(LibrarianRoad, SynonymsKeepTheirLettersAndTheQuestionNamesThem) {
  const std::string synonym = "syn M\u00fcller \u00e7 \u00f1";
  const fs::path file = dir_ / "synonyms.msp";
  testing_support::WriteTextFile(file, WithNames(FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 1).text,
                                                 {"Kaffee plain\nSynon: " + synonym + "\nSynon: \u03b1-Pinene"}));
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarianFrame* window = tolvan.Librarian();
  SearchContext& context = *tolvan.app.GetSearchContext();
  const SpecListModel& list = *tolvan.app.GetSpecList();
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgImportSelectItems*>(modal);
    ASSERT_NE(dialog, nullptr);
    WhenModal([](QWidget* options) {
      auto* sheet = dynamic_cast<CDlgSpecImportOptions*>(options);
      ASSERT_NE(sheet, nullptr);
      sheet->SynonymsBox()->setChecked(true);
      static_cast<QDialog*>(sheet)->accept();
    });
    dialog->ImportOptionsButton()->click();
    dialog->ImportAllButton()->click();
  });
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(file.string()), 1);
  ASSERT_EQ(list.entry(0).name, "Kaffee plain");
  window->ListTabs()->Names()->SelectOnly(0);
  QApplication::processEvents();
  const std::string pane = window->PlotText()->Text()->toPlainText().toStdString();
  EXPECT_NE(pane.find(synonym), std::string::npos) << pane;
  EXPECT_NE(pane.find("\u03b1-Pinene"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("M\u03b7ller"), std::string::npos) << pane;

  WhenModal([](QWidget* modal) {
    auto* pick = dynamic_cast<CDlgPickTheLibWithCreate*>(modal);
    if (pick == nullptr) return CloseUnexpected(modal);
    pick->NameEdit()->setText(QStringLiteral("zlib"));
    pick->accept();
  });
  std::vector<std::string> questions;
  QTimer boxes;
  boxes.setInterval(5);
  QObject::connect(&boxes, &QTimer::timeout, [&questions] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->button(QMessageBox::Yes) == nullptr) return;
    questions.push_back(box->text().toStdString());
    box->button(QMessageBox::Yes)->click();
  });
  boxes.start();
  EXPECT_TRUE(window->OnCommand(librarian::kAddToLibrary));
  boxes.stop();
  EXPECT_EQ(questions,
            std::vector<std::string>{"The library form cannot hold every letter of the synonym \"" + synonym +
                                     "\" of \"Kaffee plain\": stored in the library \"zlib\", it would read "
                                     "\"syn M\u03b7ller \u03b3 \u00b1\" (\u00fc becomes \u03b7, \u00e7 "
                                     "becomes \u03b3, \u00f1 becomes \u00b1).\n\nStore it so?"});
  SpectrumLocator stored;
  ASSERT_TRUE(FindSpectrumById("zlib", context, 1, stored));
  SpectrumRef back;
  ASSERT_TRUE(ReadSpectrum(context, stored, back, {.synonyms = true}));
  std::vector<std::string> read;
  for (const std::string& s : back->Synonyms) read.push_back(DecodeNameCodes(s));
  EXPECT_NE(std::find(read.begin(), read.end(), "syn M\u03b7ller \u03b3 \u00b1"), read.end());
  EXPECT_NE(std::find(read.begin(), read.end(), "\u03b1-Pinene"), read.end());
  SpectrumRef kept;
  ASSERT_TRUE(ReadSpectrum(context, list.GetLocator(0), kept, {.synonyms = true}));
  EXPECT_NE(std::find(kept->Synonyms.begin(), kept->Synonyms.end(), synonym), kept->Synonyms.end());
}

TEST_F(LibrarianRoad, AnSdFileOffersItsStructuresAndImportsTheChosenOnes) {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  // The first five records, and the name (first line) of each.
  const fs::path five = dir_ / "five.sdf";
  const RecordsHead head = FirstSdRecords(*sdf, 5);
  const std::vector<std::string>& titles = head.names;
  ASSERT_EQ(titles.size(), 5u);
  testing_support::WriteTextFile(five, head.text);
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  SpecListModel& list = *tolvan.app.GetSpecList();
  tolvan.automation.LibrarySearchDocumentNow();
  tolvan.automation.Host().importUi = std::make_unique<QtSpectrumImportUi>(context, nullptr);

  // Rows 4 and 2 (1-based) chosen: the first selected in list order is previewed.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgImportSelectItems*>(modal);
    if (dialog == nullptr) return CloseUnexpected(modal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Number of structures found: 5"));
    EXPECT_EQ(dialog->Preview(), nullptr) << "no spectrum to preview";
    QTableView* rows = dialog->List();
    EXPECT_EQ(rows->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("The names of structures retrieved"));
    rows->selectionModel()->select(rows->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rows->selectionModel()->select(rows->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(dialog->PreviewedItem(), 1);
    EXPECT_FALSE(dialog->PreviewStructure().empty()) << "the structure of row 2 is read from the open file";
    dialog->ImportSelectedButton()->click();
  });
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(five.string()), 2);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.entry(0).name, titles[1]);
  EXPECT_EQ(list.entry(1).name, titles[3]);
  SpectrumRef imported;
  ASSERT_TRUE(ReadSpectrum(context, list.GetLocator(0), imported, {.synonyms = false, .structure = true}));
  EXPECT_FALSE(imported->Structure.empty());

  // Cancel imports nothing.
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(tolvan.automation.ImportSpectrumFile(five.string()), 0);
  EXPECT_EQ(list.size(), 2);
}

TEST(ReplicatesDisplayOptions, TheOptionsFollowTheDisplaySwitchAndOkStoresAllFour) {
  GuiTestApp();
  struct Case {
    bool display;
    bool derivativesUnavailable;
    bool optionsEnabled;
    bool derivativesEnabled;
  };
  for (const Case c : {Case{true, false, true, true}, Case{true, true, true, false}, Case{false, false, false, false},
                       Case{false, true, false, false}}) {
    SCOPED_TRACE(std::to_string(c.display) + std::to_string(c.derivativesUnavailable));
    SearchSettings settings;
    settings.inchiOn = c.display;
    settings.inchiIsotope = true;
    settings.inchiStereo = true;
    settings.inchiDerivative = true;
    CDlgICHIOptions dialog(settings, c.derivativesUnavailable);
    EXPECT_EQ(dialog.IsotopeBox()->isEnabled(), c.optionsEnabled);
    EXPECT_EQ(dialog.StereoBox()->isEnabled(), c.optionsEnabled);
    EXPECT_EQ(dialog.DerivativesBox()->isEnabled(), c.derivativesEnabled);
  }
  // Unchecking the switch disables the options without clearing them; OK stores all four.
  SearchSettings settings;
  settings.inchiOn = true;
  settings.inchiIsotope = true;
  settings.inchiStereo = false;
  CDlgICHIOptions dialog(settings, true);
  dialog.StereoBox()->setChecked(true);
  dialog.DisplayBox()->click();
  EXPECT_FALSE(dialog.IsotopeBox()->isEnabled());
  EXPECT_TRUE(dialog.IsotopeBox()->isChecked());
  dialog.StoreInto(settings);
  EXPECT_FALSE(settings.inchiOn);
  EXPECT_TRUE(settings.inchiIsotope);
  EXPECT_TRUE(settings.inchiStereo);
  EXPECT_FALSE(settings.inchiDerivative);
}

}  // namespace

}  // namespace tolvan
