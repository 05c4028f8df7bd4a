// A window built from the window bases, to look at: a toolbar, a tab container whose first
// tab holds a proportional splitter with a structure grid above a report list, both showing
// the real hits of a library search of one of MassBank's EI spectra against the library of
// all of them (made once, as the identity benchmarks make it).
//
//   views_gallery [SCREENSHOT.png [QUERY NAME]]
//   views_gallery --properties SCREENSHOT.png     the Lib. Search window's options sheet
//
// With a file name it saves a picture of the window and ends; without, it stays open.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>

#include "bench/bench_support.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/testing/sd_test_structures.h"
#include "tolvan/views/ui/qt_view_style.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/row_list_view.h"
#include "tolvan/views/struct_cell_painters.h"
#include "tolvan/views/ui/struct_list_view.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/views/ui/tolvan_tool_bar.h"
#include "tolvan/views/ui/view_property_sheet.h"

namespace {

using namespace tolvan;

// Runs one library search and shows its hits in two views of a tabbed window: a grid of structure
// cells and a sortable list. SearchHits does all the engine work first and closes the engine, so
// the views only read a finished vector of hits. Both views hold a reference to that vector, which
// main keeps until the event loop has ended. The options sheet takes a separate path that returns
// before any search.
struct Hit {
  std::string name;
  std::string accession;
  int32_t mw = 0;
  int32_t match = 0;
  MoleculeRef structure;
  bool hasStructure = false;
};

// Applied to both sides of each name comparison, so case does not matter. The cast to unsigned
// char is needed because toupper is undefined for negative char values.
std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// An item number is directly an index into the hits, so the grid stays in search order however the
// list is sorted. The vector is referenced, not copied, and must outlive the view.
class HitGrid : public CHitsSpecListStructsView {
 public:
  explicit HitGrid(const std::vector<Hit>& hits) : hits_(hits) { ResetItems(static_cast<int>(hits.size())); }
  void DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) override {
    if (item >= static_cast<int>(hits_.size())) return;
    const Hit& hit = hits_[static_cast<size_t>(item)];
    // Without view colours, every id gives black and the view's colour table is not consulted.
    const auto color = [&](int32_t id) { return useViewColors ? LookupColor(prop_.colors, id) : canvas::kBlack; };
    // The caption counts from 1: item 0 with match 950 is drawn as "1. " and the name, then "Match
    // 950".
    DrawStructureCell(cell, c, hit.hasStructure ? "" : "no structure", hit.structure,
                      std::to_string(item + 1) + ". " + hit.name + "\r\nMatch " + std::to_string(hit.match), color(679),
                      color(680), color(681));
  }
  QString GetItemTooltip(int item) const override {
    if (item >= static_cast<int>(hits_.size())) return {};
    const Hit& hit = hits_[static_cast<size_t>(item)];
    return QString::fromStdString(hit.name + "\nMatch " + std::to_string(hit.match));
  }

 private:
  const std::vector<Hit>& hits_;
};

// Rows go through order_, which holds one hit index per row. Sorting permutes order_ alone and
// leaves the shared hits as they are, since the grid indexes them by position.
class HitList : public CRowListView {
 public:
  explicit HitList(const std::vector<Hit>& hits) : hits_(hits) {
    order_.resize(hits.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    ColumnWidths widths{};
    // Widths are indexed by column id minus 1, so id 3, the name, gets 420. Ids not set here keep
    // width 0.
    widths[1 - 1] = 40;
    widths[3 - 1] = 420;
    widths[4 - 1] = 160;
    widths[6 - 1] = 60;
    widths[7 - 1] = 50;
    SetColumnLayout(widths, Columns().columnOrder);
    for (int id : {1, 6, 3, 7, 4}) InsertColumn(id);
    ApplyColumnOrder();
    // Comes after order_ is filled, because RowCount answers from its size.
    RowsReset();
  }
  int RowCount() const override { return static_cast<int>(order_.size()); }
  std::string GetCellText(int row, int listColumn) const override {
    // listColumn is a position in the list; the switch below works on column ids, so it is
    // translated first.
    const int id = Columns().columnIds[static_cast<size_t>(listColumn)];
    // A negative row asks for the header text. It has to return here, because as a size_t it would
    // index far outside order_.
    if (row < 0) return id == 1 ? "#" : id == 6 ? "Match" : id == 3 ? "Name" : id == 7 ? "MW" : "Accession";
    const Hit& hit = hits_[static_cast<size_t>(order_[static_cast<size_t>(row)])];
    switch (id) {
      // Shows the hit's place in the search result, not its row, so the number travels with the
      // hit when the list is sorted by name.
      case 1: return std::to_string(order_[static_cast<size_t>(row)] + 1);
      case 6: return std::to_string(hit.match);
      case 3: return hit.name;
      case 7: return std::to_string(hit.mw);
      default: return hit.accession;
    }
  }
  // Only the number and name columns sort, always ascending. For other columns it returns false
  // and leaves the order and both outputs untouched.
  bool SortByColumn(int columnId, bool* descending, int* focusedRow) override {
    if (columnId != 3 && columnId != 1) return false;
    // Remembers the focused hit rather than its row, since the row changes in the sort. With names
    // C, A, B and focus on row 0, order_ becomes 1, 2, 0 and the focus moves to row 2.
    const int focused = *focusedRow >= 0 ? order_[static_cast<size_t>(*focusedRow)] : -1;
    *descending = false;
    // The stable sort keeps hits of equal name in their previous order. Sorting by column 1
    // compares the indexes themselves and so restores the search order.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      return columnId == 1 ? a < b : hits_[static_cast<size_t>(a)].name < hits_[static_cast<size_t>(b)].name;
    });
    if (focused >= 0) *focusedRow = static_cast<int>(std::find(order_.begin(), order_.end(), focused) - order_.begin());
    return true;
  }

 private:
  const std::vector<Hit>& hits_;
  std::vector<int> order_;
};

// Gives an empty vector when the file has no spectra or the library cannot be made or opened. A
// query name that is not found falls back to the first spectrum.
std::vector<Hit> SearchHits(const std::string& queryName) {
  const std::vector<bench::MspSpectrum> spectra = bench::ReadMsp(bench::EiMsp());
  if (spectra.empty()) return {};
  const auto query = std::find_if(spectra.begin(), spectra.end(),
                                  [&](const bench::MspSpectrum& s) { return Upper(s.name) == Upper(queryName); });
  const bench::MspSpectrum& chosen = query != spectra.end() ? *query : spectra.front();
  std::printf("query: %s\n", chosen.name.c_str());

  const auto folder = bench::DataFolder() / "MAIN_ei";
  if (!bench::EnsureLibraryFromFile(folder, bench::EiMsp()) || !bench::OpenEngineWith(folder)) return {};
  EngineSpectrumRecord record{};
  bench::FillQueryRecord(chosen, record);
  std::vector<bench::EngineHitScore> found;
  const SearchOptions options;
  bench::SearchMainLibrary(record, options.searchType, options.presearch, found);

  // The pointers refer into spectra, which must stay unchanged while the map is in use. For a
  // repeated accession, emplace keeps the first spectrum.
  std::map<std::string, const bench::MspSpectrum*> byAccession;
  for (const bench::MspSpectrum& s : spectra) byAccession.emplace(s.accession, &s);
  std::map<std::string, MoleculeRef> structures;
  // Without ei.sdf the map stays empty and the hits appear as "no structure".
  if (const auto sdf = testing_support::MassbankFile("ei.sdf")) {
    for (const SdTestStructure& s : ReadSdTestStructures(*sdf)) {
      if (s.record) structures.emplace(Upper(s.molecule.name), MoleculeRef::MakeStructure(*s.record));
    }
  }
  std::vector<Hit> hits;
  for (const bench::EngineHitScore& f : found) {
    Hit hit;
    hit.match = f.match;
    hit.accession = bench::HitAccession(f.locator);
    // An accession not in the map leaves the name empty and the weight 0, but the hit is still
    // listed.
    if (const auto s = byAccession.find(hit.accession); s != byAccession.end()) {
      hit.name = s->second->name;
      hit.mw = s->second->nominalMw;
    }
    // Structures are keyed by upper-cased name, not accession, so this lookup must follow the one
    // that fills in hit.name.
    if (const auto m = structures.find(Upper(hit.name)); m != structures.end()) {
      hit.structure = m->second;
      hit.hasStructure = true;
    }
    hits.push_back(std::move(hit));
  }
  bench::CloseEngine();
  return hits;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TakeViewScreenFromSystem();
  if (argc > 2 && std::string(argv[1]) == "--properties") {
    LibrarySearchLayout layout;
    CViewPropertySheet sheet("");
    InitForLibSearch(sheet, layout, true);
    sheet.ShowPage(2);
    sheet.show();
    const QString file = argv[2];
    // The timer fires only once app.exec() runs. The sheet can be captured by reference because
    // main does not return before that loop ends.
    QTimer::singleShot(300, [&sheet, file] {
      sheet.grab().save(file);
      QApplication::quit();
    });
    return app.exec();
  }
  // Declared before the window, so it is destroyed after it; the grid and the list refer to this
  // vector.
  const std::vector<Hit> hits = SearchHits(argc > 2 ? argv[2] : "CAFFEINE");
  std::printf("hits: %zu\n", hits.size());

  QMainWindow window;
  window.setWindowTitle("Lib. Search");
  auto* toolBar = new CTolvanToolBar(&window);
  for (const char* name : {"Search", "Clear", "Print"}) toolBar->addAction(name);
  auto* libraries = new QComboBox;
  libraries->addItems({"MAIN_ei", "repref", "user"});
  toolBar->AddComboBox(32900, libraries, 1, 150);
  window.addToolBar(toolBar);

  auto* tabs = new CTabbedWnd;
  auto* splitter = new CResizedSplitter(Qt::Vertical);
  auto* grid = new HitGrid(hits);
  auto* list = new HitList(hits);
  splitter->addWidget(grid);
  splitter->addWidget(list);
  tabs->AddTabWindow(splitter, "Hits");
  tabs->AddTabWindow(new QLabel("the spectrum plot goes here"), "Plot");
  tabs->SetCaption(QString("Hits: %1").arg(hits.size()));
  window.setCentralWidget(tabs);
  window.resize(1000, 760);
  window.show();
  const double rows[] = {0.6, 0.4};
  const double columns[] = {1};
  splitter->SetPaneFractions(rows, columns);
  grid->SetSelectItem([list](int item) { list->SelectOnly(item); });
  grid->SelectAndNotify(0);
  list->SelectOnly(0);

  if (argc > 1) {
    const QString file = argv[1];
    QTimer::singleShot(500, [&window, file] {
      window.grab().save(file);
      QApplication::quit();
    });
  }
  return app.exec();
}
