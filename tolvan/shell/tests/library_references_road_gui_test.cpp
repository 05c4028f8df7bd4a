// Every window stays true to the libraries (offscreen, the real program and engine, libraries
// of public MassBank spectra): a user library deleted in the Librarian, or spectra deleted
// from one, leave no window holding a reference that now reads another spectrum (or none);
// a main library built again between two runs leaves no saved hit list, Spec List entry or
// Compare entry showing another compound under the name it was saved with, with one message
// at the next start and none after; a library created during the run is in the Names
// window's box at once; spectra exported from the Spec List and from a user library's hits
// carry their synonyms as the export dialog says, and every tagged field either way.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tolvan/base/search_type.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_result.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/librarian/librarian_document.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/librarian/ui/library_pick_dialogs.h"
#include "tolvan/librarian/spec_list_edits.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_commands.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/names_window/ui/names_frame.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/search_windows/hit_list_column_sets.h"
#include "tolvan/search_windows/saved_hit_lists_check.h"
#include "tolvan/shell/ui/compare_sheet.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/librarian_sheet.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/shell/tests/tandem_library.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/views/ui/qt_file_choices.h"
#include "tolvan/views/ui/row_list_view.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kDeadReferences = 4208;
constexpr unsigned kSavedReferencesChanged = 4216;

// The records of an MSP text, each from its "Name: " line on.
std::vector<std::string> SplitRecords(const std::string& text) {
  std::vector<std::string> records;
  size_t at = 0;
  while (at < text.size()) {
    size_t next = text.find("\nName: ", at);
    next = next == std::string::npos ? text.size() : next + 1;
    records.push_back(text.substr(at, next - at));
    at = next;
  }
  return records;
}

CompareDocument& CompareListOf(const RunningTolvan& tolvan) {
  return *CompareDocumentOf(tolvan.Template(DocumentWindowKind::Compare));
}

std::vector<std::string> BoxItems(const QComboBox* box) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
  return items;
}

// What a user sees wrong: every library reference a window holds, with the name the window
// shows for it, is read again; a reference that reads another spectrum, or none, is listed.
// So is a pane whose spectrum is not the one its highlighted row names.
class WindowAudit {
 public:
  explicit WindowAudit(RunningTolvan& tolvan) : tolvan_(tolvan), context_(*tolvan.app.GetSearchContext()) {}

  std::vector<std::string> Faults() {
    faults_.clear();
    const LibrarySearchFrame& search = *tolvan_.Search();
    const LibrarySearchDocument& found = search.Document();
    Hits("Lib. Search", found.hitList);
    Reference("Lib. Search unknown", found.unknown);
    Reference("Lib. Search hit pane", found.hitSpectrum);
    ShownRow("Lib. Search", found.hitList, search.GetCurrentHitRow(), found.hitSpectrum);
    Pane("Lib. Search hit plot", search.HitPlot()->Spectrum(), found.hitSpectrum);
    Pane("Lib. Search hit text", search.HitSplitter()->Text()->Spectrum(), found.hitSpectrum);

    const OtherSearchFrame& other = *tolvan_.Other();
    const OtherSearchDocument& otherFound = other.Document();
    Hits("Other Search", otherFound.hitList);
    Reference("Other Search pane", otherFound.current);
    ShownRow("Other Search", otherFound.hitList, other.HitNames()->FocusedRow(), otherFound.current);
    Pane("Other Search plot", other.PlotText()->Plot()->Spectrum(), otherFound.current);

    const CompareDocument& compare = CompareListOf(tolvan_);
    Reference("Compare reference", compare.Reference());
    for (const SpectrumRef& entry : compare.Entries()) Reference("Compare", entry);

    const SpecListModel& list = *tolvan_.app.GetSpecList();
    for (int i = 0; i < list.size(); ++i) Read("Spec List", list.GetLocator(i), list.entry(i).name);
    const LibrarianFrame& librarian = *tolvan_.Librarian();
    const std::vector<int> selected = librarian.Selection();
    if (!selected.empty() && !librarian.CurrentSpectrum().IsSharedEmpty() &&
        !list.entry(selected.front()).Matches(librarian.CurrentSpectrum()->Locator)) {
      faults_.push_back("Librarian: the panes show " + librarian.CurrentSpectrum()->Name + " under entry " +
                        list.entry(selected.front()).name);
    }

    if (NamesFrame* names = tolvan_.Names()) {
      Reference("Names", names->Document().current);
      Pane("Names plot", names->PlotText()->Plot()->Spectrum(), names->Document().current);
    }
    for (const int transfer : {0, 1}) {
      for (const SpectrumLocator& l : SpectrumTransferList(transfer)) Read("transfer list", l, std::nullopt);
    }
    return faults_;
  }

 private:
  void Read(const std::string& where, const SpectrumLocator& locator, const std::optional<std::string>& label) {
    if (locator.InMemory()) return;
    SpectrumRef spectrum;
    if (!ReadSpectrum(context_, locator, spectrum)) {
      faults_.push_back(where + ": " + label.value_or("a spectrum") + " reads nothing");
    } else if (label && GetNameWithField99(*spectrum) != *label && spectrum->Name != *label) {
      faults_.push_back(where + ": " + *label + " shows " + spectrum->Name + " of " +
                        GetLibraryDisplayName(context_.libraries, locator));
    }
  }
  void Reference(const std::string& where, const SpectrumRef& spectrum) {
    if (!spectrum.IsSharedEmpty()) Read(where, spectrum->Locator, spectrum->Name);
  }
  void Hits(const std::string& where, const CHitsCB& hits) {
    for (const auto& hit : hits.hits) {
      for (const HitCompound& compound : hit->compounds) {
        Read(where + " hit", hit->locators[static_cast<size_t>(compound.first)], compound.name);
      }
    }
  }
  void ShownRow(const std::string& where, const CHitsCB& hits, int row, const SpectrumRef& shown) {
    if (row < 0 || row >= hits.rows || shown.IsSharedEmpty()) return;
    if (!SameSpectrum(hits.GetHitLocator(row), shown->Locator)) {
      faults_.push_back(where + ": row " + std::to_string(row) + " is highlighted, the panes show " + shown->Name);
    }
  }
  // A pane draws the spectrum the window holds, under the library it is from now.
  void Pane(const std::string& where, const SpectrumRef& pane, const SpectrumRef& shown) {
    if (pane->Name != shown->Name || pane->Peaks.size() != shown->Peaks.size() ||
        !SameSpectrum(pane->Locator, shown->Locator)) {
      faults_.push_back(where + " shows " + pane->Name + " of " + GetLibraryDisplayName(context_.libraries, pane->Locator) +
                        " instead of " + shown->Name + " of " + GetLibraryDisplayName(context_.libraries, shown->Locator));
    }
  }

  RunningTolvan& tolvan_;
  SearchContext& context_;
  std::vector<std::string> faults_;
};

class LibraryReferencesRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const RecordsHead head = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 12);
    records_ = SplitRecords(head.text);
    names_ = head.names;
    ASSERT_EQ(records_.size(), 12u);
  }

  // Starts the program and opens `records` (indexes into the first twelve) into the Spec
  // List, the first of them leading it.
  void Start(RunningTolvan& tolvan, const std::vector<size_t>& records) {
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    std::string text;
    for (const size_t r : records) text += records_[r];
    const fs::path file = dir_ / "queries.msp";
    testing_support::WriteTextFile(file, text);
    ImportAllWhenAsked();
    ASSERT_EQ(tolvan.automation.ImportSpectrumFile(file.string()), static_cast<int>(records.size()));
  }

  // The Librarian's "Create Library".
  static void CreateLibrary(RunningTolvan& tolvan, const std::string& name) {
    WhenModal([name](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgCreateLib*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->NameEdit()->setText(QString::fromStdString(name));
      dialog->accept();
    });
    ASSERT_TRUE(tolvan.Librarian()->OnCommand(librarian::kCreateLibrary));
  }

  // The Librarian's "Add to Library" of the Spec List entries named.
  void AddToLibrary(RunningTolvan& tolvan, const std::vector<std::string>& names, const std::string& library) {
    SelectEntries(tolvan, names);
    WhenModal([library](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgPickTheLibWithCreate*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->NameEdit()->setText(QString::fromStdString(library));
      dialog->accept();
    });
    ASSERT_TRUE(tolvan.Librarian()->OnCommand(librarian::kAddToLibrary));
  }

  // Selects the Librarian's entries of those names that are held in memory (as opened).
  static void SelectEntries(RunningTolvan& tolvan, const std::vector<std::string>& names,
                            const std::string& library = {}) {
    const SpecListModel& list = *tolvan.app.GetSpecList();
    const LibraryList& libraries = tolvan.app.GetSearchContext()->libraries;
    CSpecListNamesView& view = *tolvan.Librarian()->ListTabs()->Names();
    view.clearSelection();
    bool first = true;
    for (int i = 0; i < list.size(); ++i) {
      const SpectrumLocator l = list.GetLocator(i);
      const bool fromLibrary = library.empty() ? l.InMemory() : IsInNamedLibrary(libraries, l, library);
      if (!fromLibrary || std::find(names.begin(), names.end(), list.entry(i).name) == names.end()) continue;
      if (first) view.SelectOnly(i);
      view.selectionModel()->select(view.model()->index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
      first = false;
    }
  }

  // Librarian → Delete Library → Yes → `name`.
  static void DeleteLibrary(RunningTolvan& tolvan, const char* name) {
    WhenModal([name](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      WhenModal([name](QWidget* pick) {
        auto* dialog = dynamic_cast<CDlgPickTheLib*>(pick);
        ASSERT_NE(dialog, nullptr);
        const QList<QListWidgetItem*> found =
            dialog->List()->findItems(QString::fromLatin1(name), Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        dialog->List()->setCurrentItem(found.front());
        dialog->accept();
      });
      box->button(QMessageBox::Yes)->click();
    });
    ASSERT_TRUE(tolvan.Librarian()->OnCommand(librarian::kDeleteLibrary));
  }

  // A library search of the opened spectrum named, in the Lib. Search window.
  static void Search(RunningTolvan& tolvan, const std::string& name) {
    const SpecListModel& list = *tolvan.app.GetSpecList();
    for (int i = 0; i < list.size(); ++i) {
      if (list.GetLocator(i).InMemory() && list.entry(i).name == name) {
        tolvan.Search()->SearchList({list.GetLocator(i)}, kSearchLibrarySpectrum);
        return;
      }
    }
    ADD_FAILURE() << "no opened spectrum " << name;
  }

  // The row of the Lib. Search or Other Search hit list whose own spectrum is in `library`
  // and is named `name`; -1 when none.
  static int RowOf(const CHitsCB& hits, const LibraryList& libraries, const std::string& library,
                   const std::string& name) {
    for (int32_t row = 0; row < hits.rows; ++row) {
      const HitCompound* compound = GetRowCompound(row, hits.hits);
      if (compound != nullptr && compound->name == name &&
          IsInNamedLibrary(libraries, hits.GetHitLocator(row), library)) {
        return row;
      }
    }
    return -1;
  }

  // What `command` exports through the export dialog, answered with `file` and "Include
  // Synonyms" as `ticked`: the file's text, empty when none was written.
  static std::string ExportTo(const fs::path& file, bool ticked, const std::function<void()>& command) {
    WhenModal([file, ticked](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgExport*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->SynonymsBox()->setChecked(ticked);
      dialog->selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog*>(dialog)->accept();
    });
    command();
    return platform::ReadWholeFile(file).value_or(std::string());
  }

  // The hit list menu's "Export Selected".
  static void ExportSelectedHits(LibrarySearchFrame& search) {
    QMenu menu;
    search.FillHitListMenu(menu);
    for (QAction* action : menu.actions()) {
      if (action->text() == QStringLiteral("&Export Selected")) action->trigger();
    }
  }

  // The number the last dead-references warning gave; -1 when there was none.
  int DeadReferencesReported() const {
    for (auto it = messages_.messages.rbegin(); it != messages_.messages.rend(); ++it) {
      if (it->id == kDeadReferences) return std::stoi(it->text.substr(std::string("Warning:").size()));
    }
    return -1;
  }

  // The main library built again from the twelve records, in their order or reversed (so
  // that every identifier names another compound).
  void BuildMainLibrary(bool reversed) {
    const fs::path main = libs_ / "BASEREF";
    fs::remove_all(main);
    std::vector<std::string> order = records_;
    if (reversed) std::reverse(order.begin(), order.end());
    std::string text;
    for (const std::string& r : order) text += r;
    testing_support::WriteTextFile(dir_ / "main.msp", text);
    const tolvan32::testing::ChildRun run =
        RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "main", main, dir_ / "main.msp", dir_.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }

  std::vector<std::string> records_;
  std::vector<std::string> names_;
};

// Two user libraries made in the Librarian hold spectra that every window has: hits in Lib.
// Search and Other Search, the Names window's page, the Compare list, the Spec List, the copy
// list. Deleting the first of them drops its references and moves those of the second down
// into its place: every window still shows, under each name, that spectrum.
TEST_F(LibraryReferencesRoad, DeletingALibraryReachesEveryWindow) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_NO_FATAL_FAILURE(Start(tolvan, {0, 1, 2}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  const std::string a = names_[0], b = names_[1], c = names_[2];
  ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "mylib"));
  ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "zlib"));
  ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, {a, b}, "mylib"));
  ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, {a, c}, "zlib"));
  ASSERT_EQ(context.libraries.FindByName("zlib"), 2);
  for (const int type : {kSearchLibrarySpectrum, kSearchFormula}) {
    context.libraries.SetSelectionFromNames({"baseref", "mylib", "zlib"}, type);
  }

  // Lib. Search: a's hits in all three libraries; the one in zlib is shown.
  ASSERT_NO_FATAL_FAILURE(Search(tolvan, a));
  LibrarySearchFrame& search = *tolvan.Search();
  const CHitsCB& hits = search.Document().hitList;
  ASSERT_GE(RowOf(hits, context.libraries, "mylib", a), 0);
  search.SelectHitRow(RowOf(hits, context.libraries, "zlib", a));
  ASSERT_TRUE(IsInNamedLibrary(context.libraries, search.Document().hitSpectrum->Locator, "zlib"));

  // Other Search: a formula search finds c in the main library and in zlib; zlib's is shown.
  context.settings.otherSearch.formulaText = sample_[2].formula;
  const std::unique_ptr<SearchResult> formula = RunFormulaSearch(context);
  ASSERT_TRUE(formula);
  OtherSearchFrame& other = *tolvan.Other();
  other.Document().TakeSearchResult(*formula);
  const int otherRow = RowOf(other.Document().hitList, context.libraries, "zlib", c);
  ASSERT_GE(otherRow, 0);
  other.SelectHitRow(otherRow);

  // Names: zlib, made during this run, is in the box; its first entry is shown.
  NamesFrame* names = tolvan.Names();
  ASSERT_NE(names, nullptr);
  names->confirmBuildNameFiles = [](const std::string&) { return true; };
  const int zlibItem = names->LibraryBox()->findText(QStringLiteral("zlib"));
  ASSERT_GE(zlibItem, 0) << "the box has the libraries made since the start";
  names->LibraryBox()->setCurrentIndex(zlibItem);
  names->ChooseLibrary(zlibItem);
  names->ShowNameEntry(0);
  ASSERT_TRUE(IsInNamedLibrary(context.libraries, names->Document().current->Locator, "zlib"));

  // Compare, Spec List and the copy list hold a's spectra of both user libraries.
  const SpectrumLocator inMylib = hits.GetHitLocator(RowOf(hits, context.libraries, "mylib", a));
  const SpectrumLocator inZlib = hits.GetHitLocator(RowOf(hits, context.libraries, "zlib", a));
  SpectrumTransferList(0) = {inMylib, inZlib};
  SendToCompareWindow(tolvan.Template(DocumentWindowKind::Compare));
  LibrarianEditor(tolvan.Template(DocumentWindowKind::Librarian))->AddToSpecList({inMylib, inZlib}, false);
  SpectrumTransferList(0) = {inMylib, inZlib};

  WindowAudit audit(tolvan);
  ASSERT_EQ(audit.Faults(), std::vector<std::string>{});

  // The references the windows hold to mylib: what the warning must count.
  const int8_t mylib = static_cast<int8_t>(context.libraries.FindByName("mylib"));
  const auto hitsIn = [mylib](const CHitsCB& list) {
    return std::count_if(list.hits.begin(), list.hits.end(), [mylib](const auto& h) { return h->locators[0].library == mylib; });
  };
  const CompareDocument& compare = CompareListOf(tolvan);
  const SpecListModel& list = *tolvan.app.GetSpecList();
  int held = static_cast<int>(hitsIn(hits) + hitsIn(other.Document().hitList));
  held += static_cast<int>(std::count_if(compare.Entries().begin(), compare.Entries().end(),
                                         [mylib](const SpectrumRef& s) { return s->Locator.library == mylib; }));
  for (int i = 0; i < list.size(); ++i) held += list.GetLocator(i).library == mylib ? 1 : 0;
  ASSERT_GE(held, 3);
  const auto zlibEntries = [&] {
    const int8_t zlib = static_cast<int8_t>(context.libraries.FindByName("zlib"));
    return std::count_if(compare.Entries().begin(), compare.Entries().end(),
                         [zlib](const SpectrumRef& s) { return s->Locator.library == zlib; });
  };
  const auto zlibInCompare = zlibEntries();
  ASSERT_GE(zlibInCompare, 1);

  ASSERT_NO_FATAL_FAILURE(DeleteLibrary(tolvan, "mylib"));
  ASSERT_LT(context.libraries.FindByName("mylib"), 0);
  ASSERT_EQ(context.libraries.FindByName("zlib"), 1);

  EXPECT_EQ(audit.Faults(), std::vector<std::string>{});
  EXPECT_EQ(DeadReferencesReported(), held) << "one warning counts what every window dropped";
  EXPECT_EQ(RowOf(hits, context.libraries, "mylib", a), -1);
  EXPECT_TRUE(IsInNamedLibrary(context.libraries, search.Document().hitSpectrum->Locator, "zlib"))
      << "the hit shown stays the one in zlib";
  EXPECT_EQ(search.Document().hitSpectrum->Name, a);
  EXPECT_TRUE(IsInNamedLibrary(context.libraries, other.Document().current->Locator, "zlib"));
  EXPECT_EQ(BoxItems(names->LibraryBox()), (std::vector<std::string>{"baseref", "zlib"}));
  EXPECT_TRUE(IsInNamedLibrary(context.libraries, names->Document().current->Locator, "zlib"));
  EXPECT_EQ(zlibEntries(), zlibInCompare) << "zlib's entries moved down into mylib's number";
  for (const SpectrumRef& entry : compare.Entries()) EXPECT_LT(entry->Locator.library, context.libraries.size());
  ASSERT_EQ(SpectrumTransferList(0).size(), 1u);
  EXPECT_TRUE(IsInNamedLibrary(context.libraries, SpectrumTransferList(0)[0], "zlib"));
  ClearSpectrumTransferList(0);
}

// Spectra deleted from a user library in the Librarian leave the hit lists and the Compare
// list; the hit lists show, under their highlighted rows, the spectra those rows name.
TEST_F(LibraryReferencesRoad, DeletingSpectraReachesEveryWindow) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_NO_FATAL_FAILURE(Start(tolvan, {0, 1}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  const std::string a = names_[0], b = names_[1];
  ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "mylib"));
  ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, {a, b}, "mylib"));
  for (const int type : {kSearchLibrarySpectrum, kSearchFormula}) {
    context.libraries.SetSelectionFromNames({"baseref", "mylib"}, type);
  }
  ASSERT_NO_FATAL_FAILURE(Search(tolvan, a));
  LibrarySearchFrame& search = *tolvan.Search();
  const CHitsCB& hits = search.Document().hitList;
  const int row = RowOf(hits, context.libraries, "mylib", a);
  ASSERT_GE(row, 0);
  search.SelectHitRow(row);
  const SpectrumLocator doomed = hits.GetHitLocator(row);
  context.settings.otherSearch.formulaText = sample_[0].formula;
  const std::unique_ptr<SearchResult> formula = RunFormulaSearch(context);
  ASSERT_TRUE(formula);
  OtherSearchFrame& other = *tolvan.Other();
  other.Document().TakeSearchResult(*formula);
  other.SelectHitRow(RowOf(other.Document().hitList, context.libraries, "mylib", a));
  SpectrumTransferList(0) = {doomed};
  SendToCompareWindow(tolvan.Template(DocumentWindowKind::Compare));
  ClearSpectrumTransferList(0);
  LibrarianEditor(tolvan.Template(DocumentWindowKind::Librarian))->AddToSpecList({doomed}, false);
  const int rowsBefore = hits.rows;
  const auto inCompare = [&] {
    const std::vector<SpectrumRef>& entries = CompareListOf(tolvan).Entries();
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [&](const SpectrumRef& s) { return SameSpectrum(s->Locator, doomed); }));
  };
  const int comparedBefore = inCompare();
  ASSERT_GE(comparedBefore, 1);

  // Librarian: a's entry of mylib → Delete from Library → Yes.
  SelectEntries(tolvan, {a}, "mylib");
  WhenModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
  ASSERT_TRUE(tolvan.Librarian()->OnCommand(librarian::kDeleteFromLibrary));
  SpectrumRef gone;
  ASSERT_FALSE(ReadSpectrum(context, doomed, gone)) << "the spectrum left its library";

  EXPECT_EQ(WindowAudit(tolvan).Faults(), std::vector<std::string>{});
  EXPECT_EQ(hits.rows, rowsBefore - 1);
  EXPECT_EQ(RowOf(hits, context.libraries, "mylib", a), -1);
  EXPECT_EQ(RowOf(other.Document().hitList, context.libraries, "mylib", a), -1);
  const int spectraLeft = other.Document().hitList.visibleHits;
  EXPECT_NE(other.Document().title.find(", " + std::to_string(spectraLeft) + " spectr"), std::string::npos)
      << other.Document().title;
  EXPECT_EQ(inCompare(), 0);
  // The hit list's row, the Other Search row, the Compare entries, and the entry itself.
  EXPECT_EQ(DeadReferencesReported(), 1 + 1 + comparedBefore + 1);

  // The saved hit list lost the hit too: read back, it has nothing more to drop.
  QCoreApplication::processEvents();
  messages_.messages.clear();
  search.ChooseHistoryEntry(0);
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  EXPECT_EQ(hits.rows, rowsBefore - 1);
}

// What a window sees when a message comes: its caption and the rows its list shows.
class WindowAtMessageSink : public MessageSink {
 public:
  explicit WindowAtMessageSink(const LibrarySearchFrame& frame) : frame_(frame) {}
  void Show(const MessageBoxRequest& request) override {
    messages.push_back(request);
    captions.push_back(frame_.windowTitle().toStdString());
    rows.push_back(frame_.HitNames()->RowCount());
  }
  std::vector<MessageBoxRequest> messages;
  std::vector<std::string> captions;
  std::vector<int> rows;

 private:
  const LibrarySearchFrame& frame_;
};

// Hits of a library deleted during the run leave the saved hit lists then, so the next start
// has nothing left to remove and says nothing. A hit list that still loses hits when chosen
// from the history tells so while the window shows that list.
TEST_F(LibraryReferencesRoad, HitsOfADeletedLibraryLeaveTheSavedHitListsDuringTheRun) {
  const std::string a = names_[0], b = names_[1];
  {
    // A run before made the library: the start checks it with the others.
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_NO_FATAL_FAILURE(Start(tolvan, {0}));
    ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "mylib"));
    ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, {a}, "mylib"));
    tolvan.Close();
  }
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_NO_FATAL_FAILURE(Start(tolvan, {0, 1}));
    SearchContext& context = *tolvan.app.GetSearchContext();
    context.libraries.SetSelectionFromNames({"baseref", "mylib"}, kSearchLibrarySpectrum);
    ASSERT_NO_FATAL_FAILURE(Search(tolvan, a));
    LibrarySearchFrame& search = *tolvan.Search();
    ASSERT_GE(RowOf(search.Document().hitList, context.libraries, "mylib", a), 0);
    const int rowsOfA = search.Document().hitList.rows;
    ASSERT_NO_FATAL_FAILURE(Search(tolvan, b));
    ASSERT_EQ(search.HistoryBox()->count(), 2);

    ASSERT_NO_FATAL_FAILURE(DeleteLibrary(tolvan, "mylib"));
    ASSERT_LT(context.libraries.FindByName("mylib"), 0);

    // At once, before the saved lists are gone through: a's list comes back one hit short,
    // and the message about it stands over a's list, not b's.
    {
      const std::string captionOfB = search.windowTitle().toStdString();
      WindowAtMessageSink seen(search);
      ScopedMessageSink installed(seen);
      search.HistoryBox()->setCurrentIndex(1);
      ASSERT_EQ(seen.messages.size(), 1u);
      EXPECT_EQ(seen.messages[0].id, 4204u);
      EXPECT_NE(seen.captions[0], captionOfB);
      EXPECT_EQ(seen.captions[0], "Lib. Search - " + search.Document().title);
      EXPECT_EQ(seen.rows[0], rowsOfA - 1);
    }
    // Once the deletion is over, the saved list holds no hit of mylib any more.
    QCoreApplication::processEvents();
    messages_.messages.clear();
    search.HistoryBox()->setCurrentIndex(0);
    search.HistoryBox()->setCurrentIndex(1);
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
    EXPECT_EQ(search.Document().hitList.rows, rowsOfA - 1);
    tolvan.Close();
  }
  messages_.messages.clear();
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

// The main library is built again from the same spectra in the other order between two runs:
// every identifier now names another compound. The hit lists saved lose their hits, the Spec
// List and Compare entries stay as the copies saved, all told once at the next start, and
// that clean-up is kept: the start after says nothing.
TEST_F(LibraryReferencesRoad, ALibraryBuiltAgainBetweenTwoRunsShowsNoOtherCompound) {
  ASSERT_NO_FATAL_FAILURE(BuildMainLibrary(false));

  const std::string query = names_[3];
  std::string savedSpecListName;
  size_t savedSpecListPeaks = 0;
  std::vector<std::string> savedSpecListFields;
  size_t savedHits = 0;
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_NO_FATAL_FAILURE(Start(tolvan, {3}));
    SearchContext& context = *tolvan.app.GetSearchContext();
    ASSERT_NO_FATAL_FAILURE(Search(tolvan, query));
    const CHitsCB& hits = tolvan.Search()->Document().hitList;
    ASSERT_GE(hits.visibleHits, 3);
    context.settings.otherSearch.formulaText = sample_[5].formula;
    const std::unique_ptr<SearchResult> formula = RunFormulaSearch(context);
    ASSERT_TRUE(formula);
    tolvan.Other()->Document().TakeSearchResult(*formula);
    savedHits = hits.hits.size() + tolvan.Other()->Document().hitList.hits.size();
    // The second hit joins the Spec List; the search filled the Compare list.
    LibrarianEditor(tolvan.Template(DocumentWindowKind::Librarian))->AddToSpecList({hits.GetHitLocator(1)}, false);
    savedSpecListName = tolvan.app.GetSpecList()->entry(0).name;
    SpectrumRef saved;
    ASSERT_TRUE(ReadSpectrum(context, tolvan.app.GetSpecList()->GetLocator(0), saved, {.synonyms = true}));
    savedSpecListPeaks = saved->Peaks.size();
    savedSpecListFields = saved->ExtraFields;
    ASSERT_FALSE(savedSpecListFields.empty()) << "the public records have tagged fields";
    ASSERT_FALSE(CompareListOf(tolvan).Entries().empty());
    ASSERT_EQ(WindowAudit(tolvan).Faults(), std::vector<std::string>{});
    tolvan.Close();
  }

  ASSERT_NO_FATAL_FAILURE(BuildMainLibrary(true));
  messages_.messages.clear();
  std::vector<std::string> compareNames;
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    EXPECT_EQ(WindowAudit(tolvan).Faults(), std::vector<std::string>{});
    ASSERT_EQ(messages_.messages.size(), 1u) << "one message says it all";
    EXPECT_EQ(messages_.messages[0].id, kSavedReferencesChanged);
    const CompareDocument& compare = CompareListOf(tolvan);
    const std::string expected = std::to_string(savedHits) + " hits were removed from earlier hit lists, and " +
                                 std::to_string(1 + compare.Entries().size()) + " Spec List or Compare spectra";
    EXPECT_NE(messages_.messages[0].text.find(expected), std::string::npos) << messages_.messages[0].text;
    EXPECT_EQ(tolvan.Search()->Document().hitList.hits.size(), 0u);
    EXPECT_EQ(tolvan.Other()->Document().hitList.hits.size(), 0u);
    const SpecListModel& list = *tolvan.app.GetSpecList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.entry(0).name, savedSpecListName) << "the copy saved, under its own name";
    EXPECT_TRUE(list.GetLocator(0).InMemory());
    for (const SpectrumRef& entry : compare.Entries()) {
      EXPECT_TRUE(entry->Locator.InMemory()) << entry->Name;
      compareNames.push_back(entry->Name);
    }
    // The Spec List's copy shows its saved peaks and tagged fields: those of the spectrum it
    // was saved from.
    SpectrumRef copy;
    ASSERT_TRUE(ReadSpectrum(*tolvan.app.GetSearchContext(), list.GetLocator(0), copy));
    EXPECT_EQ(copy->Peaks.size(), savedSpecListPeaks);
    EXPECT_EQ(copy->ExtraFields, savedSpecListFields);
    tolvan.Close();
  }

  messages_.messages.clear();
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
    EXPECT_EQ(tolvan.app.GetSpecList()->entry(0).name, savedSpecListName);
    std::vector<std::string> again;
    for (const SpectrumRef& entry : CompareListOf(tolvan).Entries()) again.push_back(entry->Name);
    EXPECT_EQ(again, compareNames);
    EXPECT_EQ(WindowAudit(tolvan).Faults(), std::vector<std::string>{});
    EXPECT_TRUE(ReadLibraryStamps(work_ / kLibraryStampsFile).has_value());
  }
}

// Two libraries searched together, the main one built again between two runs: the hit list
// saved goes whole, with the one message, so that the hits of the library left as it was
// are not shown at the next start as the best hits under the title the list was saved with.
TEST_F(LibraryReferencesRoad, AListWithHitsOfALibraryBuiltAgainGoesWholeAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(BuildMainLibrary(false));
  const std::string query = names_[3];
  size_t savedHits = 0;
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_NO_FATAL_FAILURE(Start(tolvan, {3, 4}));
    SearchContext& context = *tolvan.app.GetSearchContext();
    ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "zlib"));
    ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, {query, names_[4]}, "zlib"));
    context.libraries.SetSelectionFromNames({"baseref", "zlib"}, kSearchLibrarySpectrum);
    ASSERT_NO_FATAL_FAILURE(Search(tolvan, query));
    const CHitsCB& hits = tolvan.Search()->Document().hitList;
    ASSERT_GE(RowOf(hits, context.libraries, "baseref", query), 0);
    ASSERT_GE(RowOf(hits, context.libraries, "zlib", query), 0);
    savedHits = hits.hits.size();
    ASSERT_EQ(tolvan.Search()->HistoryBox()->count(), 1);
    tolvan.Close();
  }

  ASSERT_NO_FATAL_FAILURE(BuildMainLibrary(true));
  messages_.messages.clear();
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_EQ(messages_.messages.size(), 1u) << "one message says it all";
  EXPECT_EQ(messages_.messages[0].id, kSavedReferencesChanged);
  EXPECT_NE(messages_.messages[0].text.find(": " + std::to_string(savedHits) + " hits were removed"), std::string::npos)
      << messages_.messages[0].text;
  const LibrarySearchDocument& document = tolvan.Search()->Document();
  EXPECT_EQ(document.hitList.hits.size(), 0u) << document.title;
  EXPECT_EQ(tolvan.Search()->HistoryBox()->count(), 0);
  EXPECT_EQ(WindowAudit(tolvan).Faults(), std::vector<std::string>{});
}

// A library made in the Librarian is in the Names window's box at once, and browsing it
// shows its spectrum. The next start, with nothing changed since, says nothing.
TEST_F(LibraryReferencesRoad, ALibraryCreatedIsInTheNamesBoxAtOnce) {
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_NO_FATAL_FAILURE(Start(tolvan, {4}));
    NamesFrame* names = tolvan.Names();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(BoxItems(names->LibraryBox()), std::vector<std::string>{"baseref"});
    ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "fresh"));
    EXPECT_EQ(BoxItems(names->LibraryBox()), (std::vector<std::string>{"baseref", "fresh"}));
    ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, {names_[4]}, "fresh"));
    names->confirmBuildNameFiles = [](const std::string&) { return true; };
    names->LibraryBox()->setCurrentIndex(1);
    names->ChooseLibrary(1);
    names->ShowNameEntry(0);
    EXPECT_EQ(names->Document().current->Name, names_[4]);
    EXPECT_EQ(GetLibraryDisplayName(tolvan.app.GetSearchContext()->libraries, names->Document().current->Locator),
              "fresh");
    tolvan.Close();
  }
  messages_.messages.clear();
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  EXPECT_EQ(tolvan.app.GetSpecList()->size(), 1);
}

// A hit list kept from a search of a user library that is then deleted loses that library's
// hits, and the rest were ranked beside them: it no longer names the library on its
// libraries line and says it is out of date there, and it shows neither probabilities nor
// an in-library factor. So it stays when chosen from the history again and after a restart.
TEST_F(LibraryReferencesRoad, AListKeptFromADeletedLibraryIsMarkedOutOfDate) {
  const std::string a = names_[0];
  const auto checkOutOfDate = [&](RunningTolvan& tolvan, const std::string& when) {
    LibrarySearchFrame& search = *tolvan.Search();
    const LibrarySearchDocument& document = search.Document();
    const CHitsCB& hits = document.hitList;
    ASSERT_GT(hits.rows, 0) << when;
    EXPECT_EQ(RowOf(hits, tolvan.app.GetSearchContext()->libraries, "baseref", a), 0) << when;
    EXPECT_EQ(document.title.find("InLib"), std::string::npos) << when << ": " << document.title;
    const std::string line = search.Histogram()->LibrariesLine();
    EXPECT_EQ(line.find("zlib"), std::string::npos) << when << ": " << line;
    EXPECT_NE(line.find("baseref; "), std::string::npos) << when << ": " << line;
    EXPECT_NE(line.find("out of date"), std::string::npos) << when << ": " << line;
    EXPECT_EQ(line.find("total spectra"), std::string::npos) << when << ": " << line;
    for (int32_t row = 0; row < hits.rows; ++row) {
      EXPECT_EQ(hits.GetCellText(row, kColumnProbability, true, false, tolvan.app.GetSearchContext()->libraries), "")
          << when << ", row " << row;
    }
  };
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_NO_FATAL_FAILURE(Start(tolvan, {0, 1}));
    SearchContext& context = *tolvan.app.GetSearchContext();
    ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "zlib"));
    ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, {a}, "zlib"));
    context.libraries.SetSelectionFromNames({"baseref", "zlib"}, kSearchLibrarySpectrum);
    ASSERT_NO_FATAL_FAILURE(Search(tolvan, a));
    LibrarySearchFrame& search = *tolvan.Search();
    const CHitsCB& hits = search.Document().hitList;
    ASSERT_GE(RowOf(hits, context.libraries, "zlib", a), 0);
    ASSERT_NE(search.Document().title.find("InLib = "), std::string::npos) << search.Document().title;
    ASSERT_NE(search.Histogram()->LibrariesLine().find("baseref; zlib;  "), std::string::npos)
        << search.Histogram()->LibrariesLine();
    ASSERT_NE(hits.GetCellText(0, kColumnProbability, true, false, context.libraries), "");
    // b's list, searched with zlib too but without a hit there, is out of date as well.
    ASSERT_NO_FATAL_FAILURE(Search(tolvan, names_[1]));
    search.ChooseHistoryEntry(1);

    ASSERT_NO_FATAL_FAILURE(DeleteLibrary(tolvan, "zlib"));
    ASSERT_LT(context.libraries.FindByName("zlib"), 0);
    ASSERT_NO_FATAL_FAILURE(checkOutOfDate(tolvan, "at once"));
    QCoreApplication::processEvents();
    search.ChooseHistoryEntry(0);
    EXPECT_NE(search.Histogram()->LibrariesLine().find("out of date"), std::string::npos) << "b's list";
    search.ChooseHistoryEntry(1);
    ASSERT_NO_FATAL_FAILURE(checkOutOfDate(tolvan, "chosen again"));
    tolvan.Close();
  }
  messages_.messages.clear();
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  tolvan.Search()->ChooseHistoryEntry(1);
  ASSERT_NO_FATAL_FAILURE(checkOutOfDate(tolvan, "after a restart"));
}

// "Export Selected" writes the spectra's synonyms exactly when the export dialog's "Include
// Synonyms" is ticked: from the Spec List (spectra held in memory) and from the hit list (the
// same spectra stored in a user library). Names and peaks go either way.
TEST_F(LibraryReferencesRoad, ExportWritesTheSynonymsOnlyWhenTheBoxIsTicked) {
  std::vector<std::string> named;
  std::string text;
  for (const std::string& record : SplitRecords(FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 300).text)) {
    if (record.find("\nSynon: ") == std::string::npos || named.size() == 2) continue;
    named.push_back(record.substr(6, record.find('\n') - 6));
    text += record;
  }
  ASSERT_EQ(named.size(), 2u) << "the public file's head has spectra with synonyms";
  const auto synonymLines = [](const std::string& file) {
    size_t lines = 0;
    for (size_t at = file.find("Synon: "); at != std::string::npos; at = file.find("Synon: ", at + 1)) ++lines;
    return lines;
  };
  const size_t given = synonymLines(text);

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  testing_support::WriteTextFile(dir_ / "synonyms.msp", text);
  tolvan.app.Settings().importSpectra.synonyms = true;
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile((dir_ / "synonyms.msp").string()), 2);
  ASSERT_NO_FATAL_FAILURE(CreateLibrary(tolvan, "synlib"));
  ASSERT_NO_FATAL_FAILURE(AddToLibrary(tolvan, named, "synlib"));
  messages_.messages.clear();  // the count added
  SearchContext& context = *tolvan.app.GetSearchContext();
  context.libraries.SetSelectionFromNames({"synlib"}, kSearchLibrarySpectrum);
  ASSERT_NO_FATAL_FAILURE(Search(tolvan, named[0]));
  LibrarySearchFrame& search = *tolvan.Search();
  const int hit = RowOf(search.Document().hitList, context.libraries, "synlib", named[0]);
  ASSERT_GE(hit, 0);

  const std::function<void()> fromSpecList = [&] {
    SelectEntries(tolvan, named);
    ASSERT_TRUE(tolvan.Librarian()->OnCommand(speclist::kExportSelected));
  };
  const std::function<void()> fromHitList = [&] {
    search.HitNames()->SelectOnly(hit);
    ExportSelectedHits(search);
  };
  struct Case {
    const char* file;
    bool ticked;
    const std::function<void()>* command;
    size_t spectra;
  };
  for (const Case& c :
       {Case{"list-with.msp", true, &fromSpecList, 2}, Case{"list-without.msp", false, &fromSpecList, 2},
        Case{"hit-with.msp", true, &fromHitList, 1}, Case{"hit-without.msp", false, &fromHitList, 1}}) {
    const std::string written = ExportTo(dir_ / c.file, c.ticked, *c.command);
    std::vector<ImportFileItem> items;
    EXPECT_EQ(ScanImportFile(context, (dir_ / c.file).string(), items), static_cast<int32_t>(c.spectra)) << c.file;
    if (c.ticked) {
      EXPECT_GT(synonymLines(written), 0u) << c.file;
      EXPECT_LE(synonymLines(written), given) << c.file;
    } else {
      EXPECT_EQ(synonymLines(written), 0u) << c.file << "\n" << written;
    }
    EXPECT_NE(written.find("Num Peaks: "), std::string::npos) << c.file;
  }
  EXPECT_FALSE(tolvan.app.Settings().exportSpectra.synonyms) << "the box's last state is kept";
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

// The header lines of an MSP record ("Tag: value", up to "Num Peaks:"), and its peak lines.
struct MspLines {
  std::vector<std::string> header;
  std::vector<std::string> peaks;
};

MspLines ReadMspLines(const std::string& record) {
  MspLines lines;
  bool inPeaks = false;
  size_t at = 0;
  while (at < record.size()) {
    size_t end = record.find('\n', at);
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    (inPeaks ? lines.peaks : lines.header).push_back(line);
    if (line.starts_with("Num Peaks:")) inPeaks = true;
  }
  return lines;
}

// Export Selected of a hit from the tandem library "kesp_msms", as it is built from MassBank's
// tandem spectra, and of the same spectrum in a main library (which goes with ten strings at
// most): with "Include Synonyms" unticked the file is the ticked one without its Synon: lines,
// and either way it carries every field of the public record, tagged ones included.
TEST_F(LibraryReferencesRoad, ExportWithoutSynonymsKeepsEveryOtherField) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  constexpr size_t kSpectra = 12;
  const tolvan32::testing::ChildRun tandem = MakeTandemLibrary(TOLVAN_LIBBUILD_PATH, gz, dir_.path(), libs_ / "kesp_msms", kSpectra);
  ASSERT_EQ(tandem.status, 0) << tandem.out << tandem.err;
  const std::vector<std::string> records = SplitRecords(FirstMspRecords(dir_ / "msms.msp", kSpectra).text);
  ASSERT_EQ(records.size(), kSpectra);
  // The record searched: the first with synonyms, so that the two exports differ.
  const auto withSynonyms = std::find_if(records.begin(), records.end(),
                                         [](const std::string& r) { return r.find("\nSynon: ") != std::string::npos; });
  ASSERT_NE(withSynonyms, records.end());
  const std::string& record = *withSynonyms;
  const std::string name = record.substr(6, record.find('\n') - 6);
  const fs::path unknown = dir_ / "unknown.msp";
  testing_support::WriteTextFile(unknown, record);
  fs::remove_all(libs_ / "BASEREF");
  const tolvan32::testing::ChildRun main = RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "main", libs_ / "BASEREF", dir_ / "tandem.msp", dir_.path());
  ASSERT_EQ(main.status, 0) << main.out << main.err;

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  context.settings.searchOptions.searchType = kAlgorithmMsMs;
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(unknown.string()), 1);
  LibrarySearchFrame& search = *tolvan.Search();

  const auto exportHit = [&](const std::string& library, const fs::path& file, bool ticked) {
    context.libraries.SetSelectionFromNames({library}, kSearchLibrarySpectrum);
    Search(tolvan, name);
    const int hit = RowOf(search.Document().hitList, context.libraries, library, name);
    EXPECT_GE(hit, 0) << library;
    if (hit < 0) return std::string();
    search.HitNames()->SelectOnly(hit);
    return ExportTo(file, ticked, [&search] { ExportSelectedHits(search); });
  };

  const MspLines given = ReadMspLines(record);
  for (const std::string library : {"kesp_msms", "BASEREF"}) {
    SCOPED_TRACE(library);
    const MspLines ticked = ReadMspLines(exportHit(library, dir_ / (library + "-with.msp"), true));
    const MspLines unticked = ReadMspLines(exportHit(library, dir_ / (library + "-without.msp"), false));
    ASSERT_FALSE(ticked.header.empty());
    std::vector<std::string> tickedWithoutSynonyms;
    std::copy_if(ticked.header.begin(), ticked.header.end(), std::back_inserter(tickedWithoutSynonyms),
                 [](const std::string& line) { return !line.starts_with("Synon: "); });
    EXPECT_LT(tickedWithoutSynonyms.size(), ticked.header.size()) << "the ticked export has the synonyms";
    EXPECT_EQ(unticked.header, tickedWithoutSynonyms);
    EXPECT_EQ(unticked.peaks, ticked.peaks);
    EXPECT_EQ(unticked.peaks.size(), given.peaks.size());
    // Every field of the public record, but the synonyms, is in the export as it was given;
    // the library keeps the record's DB# in its comment, and that is where it is written.
    const auto comments = std::find_if(unticked.header.begin(), unticked.header.end(),
                                       [](const std::string& line) { return line.starts_with("Comments: "); });
    ASSERT_NE(comments, unticked.header.end());
    for (const std::string& line : given.header) {
      SCOPED_TRACE(line);
      if (line.starts_with("Synon: ")) continue;
      if (line.starts_with("DB#: ")) {
        EXPECT_NE(comments->find("DB#=" + line.substr(5)), std::string::npos) << *comments;
      } else if (line.starts_with("Comments: ")) {
        EXPECT_TRUE(comments->starts_with(line)) << *comments;
      } else {
        EXPECT_NE(std::find(unticked.header.begin(), unticked.header.end(), line), unticked.header.end());
      }
    }
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

}  // namespace

}  // namespace tolvan
