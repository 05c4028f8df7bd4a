/*
 * Builds the property sheets that edit the display settings of the views. A page keeps a reference
 * to its record; AddFlag, AddNumber and AddChoice each create a control and register two closures,
 * one copying the field to the control and one copying it back. The sheet loads a page when it is
 * added and stores the pages on OK. The font takes another path: the font dialog writes it to the
 * record at once. The InitFor functions fill a sheet for one window, and the layout they are given
 * must outlive the pages.
 */
#include "tolvan/views/ui/view_property_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/search_windows/hit_list_column_sets.h"
#include "tolvan/views/ui/color_list_box.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

// The names of the colour elements, as the sheet lists them.
const std::pair<int32_t, const char*> kColorNames[] = {
    {668, "Scale"},          {669, "Pure UPPER peaks"},          {670, "Pure LOWER peaks"},
    {671, "Mixed peaks (diff.)"}, {672, "Title"},               {673, "Scale (plot)"},
    {674, "Peaks (plot)"},   {675, "Labels (plot)"},            {677, "Bonds and Rings (struct.)"},
    {678, "Atomic Symbols (struct.)"}, {679, "Bonds and Rings"}, {680, "Atomic Symbols"},
    {681, "Compound Name"},  {683, "Titles"},                   {684, "Plain text"},
    {685, "Masses"},         {686, "Abundances"},               {687, "Graph"},
    {688, "Highlighted"},    {689, "Background"},               {690, "Background (List)"},
    {691, "Text (List)"},    {754, "Inserted Peaks"},           {755, "Removed Peaks"}};

// An id without a name gives an empty string, so its colour still gets a row and the rows stay in
// step with the record's colours.
QString ElementName(int32_t id) {
  for (const auto& [known, name] : kColorNames) {
    if (known == id) return name;
  }
  return {};
}

LogFont FromQFont(const QFont& q) {
  LogFont font;
  // QFont holds its size in pixels or in points, so points are converted when there is no pixel
  // size: 10 points at 96 pixels per inch give (960 + 36) / 72 = 13, stored as -13. In a Windows
  // LOGFONT a negative height likewise means the character height.
  font.height = -(q.pixelSize() > 0 ? q.pixelSize() : (q.pointSize() * ViewScreen().pixelsPerInchY + 36) / 72);
  font.weight = q.weight();
  font.italic = q.italic() ? 1 : 0;
  font.underline = q.underline() ? 1 : 0;
  font.strikeOut = q.strikeOut() ? 1 : 0;
  font.SetFaceName(q.family().toStdString());
  return font;
}

// The rows of the hit list's column list: caption, column number, score kind, whether the
// row belongs to the library search only.
struct ColumnRow {
  const char* caption;  // null: the short caption of the column
  int32_t column;
  const char* kind;
  bool librarySearchOnly;
};
const ColumnRow kColumnRows[] = {
    {"Order Number", 1, "", false}, {"Library", 2, "", false},       {"No. Synonyms", 9, "", false},
    {"No. Other Dbs", 10, "", false}, {"RI", 23, "", false},         {"Prob.(%)", 8, "Identity", true},
    {"Distance", 6, "Structure", true}, {nullptr, 19, "Structure/Hybrid", true}, {"R.Match", 5, "EI", true},
    {nullptr, 22, "EI", true},        {"DotProd", 7, "HiRes/Structure", true}, {nullptr, 12, "HiRes", true},
    {nullptr, 14, "HiRes", true},     {nullptr, 15, "HiRes/Hybrid", true}, {nullptr, 16, "Hybrid", true},
    {nullptr, 17, "MS/MS Hybrid", true}, {nullptr, 18, "MS/MS Hybrid", true}, {nullptr, 24, "EI Hybrid", true},
    {nullptr, 25, "EI Hybrid", true}};

}  // namespace

// The font is replaced only when the dialog is confirmed; on Cancel it stays as it was and the
// result is false.
bool ChooseViewFont(LogFont& font, QWidget* parent) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font), parent, "Select Font");
  if (ok) font = FromQFont(chosen);
  return ok;
}

// --- the page base

CAnyViewPropPage::CAnyViewPropPage(CAnyViewProp& record)
    : record_(record), colors_(new CColorListBoxEx), options_(new QFormLayout) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addLayout(options_);
  left->addStretch();
  layout->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(colors_);
  auto* selectFont = new QPushButton("Select Font");
  auto* setForAll = new QPushButton("Set for all views");
  right->addWidget(selectFont);
  right->addWidget(setForAll);
  layout->addLayout(right, 1);
  // The rows follow the order of record.colors, because Load and Store match a row to its colour
  // by index alone.
  for (const ColorEntry& entry : record.colors) colors_->AddColorItem(ElementName(entry.id), ToQColor(entry.color));
  connect(selectFont, &QPushButton::clicked, this, [this] { ChooseViewFont(record_.font, this); });
  connect(setForAll, &QPushButton::clicked, this, [this] { SetForAllViews(); });
  confirmSetForAll = [this] {
    return QMessageBox::question(this, windowTitle(), "This will set up the same font for all windows. Proceed?") ==
           QMessageBox::Yes;
  };
}

void CAnyViewPropPage::SetRowColor(int row, ColorRef color) { colors_->SetItemColor(row, ToQColor(color)); }

// Refreshes the controls from the record, the loaders running in the order they were added. It has
// to come after the page's constructor, or controls added later would miss their values.
void CAnyViewPropPage::Load() {
  for (size_t i = 0; i < record_.colors.size(); ++i) SetRowColor(static_cast<int>(i), record_.colors[i].color);
  for (const auto& load : loaders_) load();
}

// The reverse of Load. The storers also run in the order they were added, so a late one can tidy
// up fields written by those before it, as HistogramPage does with its limits.
void CAnyViewPropPage::Store() {
  for (size_t i = 0; i < record_.colors.size(); ++i) {
    const QColor q = colors_->ItemColor(static_cast<int>(i));
    record_.colors[i].color = Rgb(q.red(), q.green(), q.blue());
  }
  for (const auto& store : storers_) store();
}

void CAnyViewPropPage::SetForAllViews() {
  Store();
  QWidget* window = this->window();
  // The top-level window is the sheet only once the page sits in its tabs. For a page on its own
  // the cast gives null and there are no other pages to change.
  auto* sheet = dynamic_cast<CViewPropertySheet*>(window);
  if (sheet == nullptr || !confirmSetForAll()) return;
  sheet->SetFontOfAllPages(record_.font);
}

// The closures hold the field by reference, so the record must outlive the page. The optional
// onToggle serves controls that depend on this flag.
void CAnyViewPropPage::AddFlag(const QString& label, bool& field, std::function<void(bool)> onToggle) {
  auto* box = new QCheckBox(label);
  options_->addRow(box);
  loaders_.push_back([box, &field] { box->setChecked(field); });
  storers_.push_back([box, &field] { field = box->isChecked(); });
  if (onToggle) {
    connect(box, &QCheckBox::toggled, this, onToggle);
    // The toggled signal comes only on a change, and a new box is unchecked, so loading false into
    // it sends nothing. This extra call brings the dependent controls into line after each load.
    loaders_.push_back([box, onToggle] { onToggle(box->isChecked()); });
  }
}

// The spin box forces a loaded value into its range and Store writes the result back: with 10 to
// 100, a field of 5 shows as 10 and is stored as 10. If `control` is given it receives the spin
// box, so that a flag can enable or disable it.
void CAnyViewPropPage::AddNumber(const QString& label, int32_t& field, int lo, int hi, QWidget** control) {
  auto* spin = new QSpinBox;
  spin->setRange(lo, hi);
  options_->addRow(label, spin);
  loaders_.push_back([spin, &field] { spin->setValue(field); });
  storers_.push_back([spin, &field] { field = spin->value(); });
  if (control != nullptr) *control = spin;
}

// The field is the index of the choice. A value outside the list is pulled to the nearer end: with
// two choices, 7 selects index 1 and -1 index 0. At least one choice is required, since std::clamp
// needs an upper bound not below the lower.
void CAnyViewPropPage::AddChoice(const QString& label, int32_t& field, const QStringList& choices) {
  auto* combo = new QComboBox;
  combo->addItems(choices);
  options_->addRow(label, combo);
  loaders_.push_back([combo, &field] { combo->setCurrentIndex(std::clamp<int>(field, 0, combo->count() - 1)); });
  storers_.push_back([combo, &field] { field = combo->currentIndex(); });
}

// --- the pages of each kind

namespace {

// Offers the optional columns as a checkable list. A library search gets the whole table, other
// searches the five rows not marked librarySearchOnly, and a short list just Order Number and
// Library.
class HitsPage : public CAnyViewPropPage {
 public:
  HitsPage(CHitsViewProp& record, bool librarySearch, bool shortList) : CAnyViewPropPage(record) {
    AddNumber("Structure Size in %:", record.structureSize, 10, 100);
    auto* columns = new QListWidget;
    Options()->addRow(columns);
    for (const ColumnRow& row : kColumnRows) {
      if (row.column > 2 && shortList) continue;
      if (row.librarySearchOnly && !librarySearch) continue;
      std::string caption = row.caption != nullptr ? row.caption : "";
      if (row.caption == nullptr) GetMSMSColumnCaption(row.column, caption);
      auto* item = new QListWidgetItem(QString::fromStdString(caption) + (*row.kind ? QString("\t") + row.kind : ""));
      // The column number travels with the item, so loading and storing depend neither on the
      // caption nor on which rows were left out.
      item->setData(Qt::UserRole, row.column);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      columns->addItem(item);
    }
    loaders_.push_back([columns, &record] {
      for (int i = 0; i < columns->count(); ++i) {
        QListWidgetItem* item = columns->item(i);
        const bool on = std::find(record.selectedColumns.begin(), record.selectedColumns.end(),
                                  item->data(Qt::UserRole).toInt()) != record.selectedColumns.end();
        // Setting a state is also what makes the check box appear; the item flag only lets the
        // user change it.
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      }
    });
    // The score and the name columns are always there.
    storers_.push_back([columns, &record] {
      // The selection is rebuilt from scratch: with Order Number and RI checked it becomes {4, 3,
      // 1, 23}. Columns 4 and 3 have no row in the table and so are not added twice. A column
      // whose row this page leaves out drops from the selection.
      record.selectedColumns = {4, 3};
      for (int i = 0; i < columns->count(); ++i) {
        QListWidgetItem* item = columns->item(i);
        if (item->checkState() == Qt::Checked) record.selectedColumns.push_back(item->data(Qt::UserRole).toInt());
      }
    });
    AddFlag("Short Library Name", record.shortLibraryNames);
    AddFlag("Structures Only", record.structureOnly);
  }
};

class IncrPage : public CAnyViewPropPage {
 public:
  explicit IncrPage(CIncrViewProp& record) : CAnyViewPropPage(record) {
    AddFlag("Automatically display selected spectrum", record.autoDisplay);
    AddNumber("Structure Size in %:", record.structureSize, 10, 100);
  }
};

class PlotPage : public CAnyViewPropPage {
 public:
  explicit PlotPage(CSpectPlotViewProp& r) : CAnyViewPropPage(r) {
    QWidget* threshold = nullptr;
    AddNumber("Threshold (%)", r.threshold, 0, 100, &threshold);
    // The lambda copies the pointer that AddNumber has just filled, so the number must be added
    // before the flag that governs it.
    AddFlag("Label peaks greater than (%)", r.limitsOn, [threshold](bool on) { threshold->setEnabled(on); });
    AddFlag("Wrap legend", r.wrapLegend);
    AddFlag("Molecular Weight", r.showMw);
    AddFlag("CAS Number", r.showCas);
    AddFlag("Formula", r.showFormula);
    AddFlag("Structure on Plot", r.showStructure);
    AddNumber("Peak Width", r.peakWidth, 1, 5);
    AddFlag("m/z Label", r.massLabels);
    AddFlag("Formula/y-b", r.peptideLabels);
    AddFlag("Loss/other", r.lossLabels);
  }
};

class TextPage : public CAnyViewPropPage {
 public:
  TextPage(CSpectTextViewProp& r, bool retentionIndices) : CAnyViewPropPage(r) {
    AddFlag("Ten Largest Peaks", r.tenLargestPeaks);
    AddFlag("Compound Information", r.compoundInfo);
    AddFlag("m/z/Intensity List", r.massIntensityList);
    AddFlag("Synonyms", r.synonyms);
    AddChoice("Peaks in", r.rows, {"Rows", "Columns"});
    AddNumber("Noise level %", r.noiseLevel, 0, 100);
    AddFlag("Wrap text", r.wrapSynonyms);
    // Without these controls the three fields get no storer and keep their values through OK.
    if (!retentionIndices) return;  // the retention-index controls need the database
    AddFlag("GC Retention Indices", r.retentionIndices);
    AddChoice("Retention indices", r.retentionIndexChoice, {"All", "First"});
    AddNumber("Number of indices", r.retentionIndexCount, 0, 1000);
  }
};

class CompareListPage : public CAnyViewPropPage {
 public:
  explicit CompareListPage(CCompareListProp& r) : CAnyViewPropPage(r) {
    AddFlag("Names", r.names);
    AddFlag("No Structures", r.noStructure);
    // Two number boxes each follow a flag: the threshold follows the peak limit, the hit count
    // follows the insertion of best hits. Both pointers are filled before the lambdas copy them.
    QWidget* threshold = nullptr;
    QWidget* hits = nullptr;
    AddNumber("Threshold (%)", r.threshold, 0, 100, &threshold);
    AddFlag("Label peaks greater than (%)", r.limitsOn, [threshold](bool on) { threshold->setEnabled(on); });
    AddNumber("Best hits inserted", r.hitsToInsert, 0, 100, &hits);
    AddNumber("Spectra per page", r.spectraPerPage, 1, 10);
    AddNumber("Peak Width", r.peakWidth, 1, 5);
    AddFlag("Overwrite contents of the list", r.overwrite);
    AddFlag("Insert best library search hits", r.insertBestHits, [hits](bool on) { hits->setEnabled(on); });
    AddFlag("Wrap Legend", r.wrapLegend);
    AddFlag("MW(Nom. Mass)", r.showMw);
    AddFlag("CAS Number", r.showCas);
    AddFlag("Formula", r.showFormula);
    AddFlag("m/z Label", r.massLabels);
    AddFlag("Formula/y-b", r.peptideLabels);
    AddFlag("Loss/other", r.lossLabels);
  }
};

class CompareResultPage : public CAnyViewPropPage {
 public:
  explicit CompareResultPage(CCompareResultViewProp& r) : CAnyViewPropPage(r) {
    AddFlag("Structure on Plot", r.showStructure);
    QWidget* threshold = nullptr;
    AddNumber("Threshold (%)", r.threshold, 0, 100, &threshold);
    AddFlag("Label peaks greater than (%)", r.limitOn, [threshold](bool on) { threshold->setEnabled(on); });
    AddFlag("Independent vertical zoom", r.independentZoom);
    AddNumber("Peak Width", r.peakWidth, 1, 5);
    AddFlag("m/z Label", r.massLabels);
    AddFlag("Formula/y-b", r.peptideLabels);
    AddFlag("Loss/other", r.lossLabels);
  }
};

class HistogramPage : public CAnyViewPropPage {
 public:
  explicit HistogramPage(CHistogramViewProp& r) : CAnyViewPropPage(r) {
    AddFlag("Logarithmic Y Axis", r.logarithmicY);
    AddNumber("Bar Width", r.barWidth, 0, 500);
    QWidget* minimum = nullptr;
    QWidget* maximum = nullptr;
    AddNumber("Minimum", r.xMin, 0, 1000, &minimum);
    AddNumber("Maximum", r.xMax, 0, 1000, &maximum);
    // The limits can be edited only while Automatic is off, hence the negation.
    AddFlag("Automatic", r.automaticX, [minimum, maximum](bool automatic) {
      minimum->setEnabled(!automatic);
      maximum->setEnabled(!automatic);
    });
    AddFlag("Show libraries searched", r.showLibraries);
    // A maximum below the minimum is taken the other way round.
    storers_.push_back([&r] {
      // This runs after the storers of the two limits and so sees their new values: a minimum of
      // 300 with a maximum of 100 is stored as 100 and 300. Limits greyed out by Automatic are
      // stored and ordered too.
      if (r.xMax < r.xMin) std::swap(r.xMin, r.xMax);
    });
  }
};

}  // namespace

// --- the sheet

CViewPropertySheet::CViewPropertySheet(const QString& title) : tabs_(new QTabWidget) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  layout->addWidget(buttons);
  // Every page of a window's sheet has the window's topic: the sheet's help context.
  desktop::ConnectHelpButton(buttons);
  // OK goes through this class's accept, which stores the pages; Cancel goes straight to QDialog's
  // reject, which does not.
  connect(buttons, &QDialogButtonBox::accepted, this, &CViewPropertySheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Expects a fully constructed page, so that Load finds its loaders. The tab widget becomes the
// page's Qt parent and deletes it, while pages_ keeps plain pointers for storing and font changes.
// The order of the calls is the tab order and so the index ShowPage takes.
CAnyViewPropPage* CViewPropertySheet::Add(CAnyViewPropPage* page, const QString& title) {
  page->Load();
  tabs_->addTab(page, title);
  pages_.push_back(page);
  return page;
}

CAnyViewPropPage* CViewPropertySheet::AddHitsPage(CHitsViewProp& r, const QString& title, bool librarySearch,
                                                  bool shortList) {
  return Add(new HitsPage(r, librarySearch, shortList), title);
}
CAnyViewPropPage* CViewPropertySheet::AddIncrPage(CIncrViewProp& r, const QString& title) {
  return Add(new IncrPage(r), title);
}
CAnyViewPropPage* CViewPropertySheet::AddPlotPage(CSpectPlotViewProp& r, const QString& title) {
  return Add(new PlotPage(r), title);
}
CAnyViewPropPage* CViewPropertySheet::AddTextPage(CSpectTextViewProp& r, const QString& title, bool retentionIndices) {
  return Add(new TextPage(r, retentionIndices), title);
}
CAnyViewPropPage* CViewPropertySheet::AddCompareListPage(CCompareListProp& r, const QString& title) {
  return Add(new CompareListPage(r), title);
}
CAnyViewPropPage* CViewPropertySheet::AddCompareResultPage(CCompareResultViewProp& r, const QString& title) {
  return Add(new CompareResultPage(r), title);
}
CAnyViewPropPage* CViewPropertySheet::AddHistogramPage(CHistogramViewProp& r, const QString& title) {
  return Add(new HistogramPage(r), title);
}

void CViewPropertySheet::ShowPage(int index) {
  if (index >= 0 && index < tabs_->count()) tabs_->setCurrentIndex(index);
}

// Writes to the records at once, without waiting for OK, and reaches just the pages of this sheet.
void CViewPropertySheet::SetFontOfAllPages(const LogFont& font) {
  for (CAnyViewPropPage* page : pages_) page->Record().font = font;
}

// Pages the user did not open are stored too; having been loaded in Add, they write back what
// their controls took from the record. The base call comes last, so the records are up to date
// when the dialog closes.
void CViewPropertySheet::accept() {
  for (CAnyViewPropPage* page : pages_) page->Store();
  QDialog::accept();
}

// --- the six windows

void InitForLibSearch(CViewPropertySheet& sheet, LibrarySearchLayout& l, bool ri) {
  sheet.setWindowTitle("Library Search Properties");
  desktop::SetHelpContext(&sheet, 1100);
  // Of the two lists only the first gets the score columns; the Spec List gets the short choice of
  // columns.
  sheet.AddHitsPage(l.hits, "Hits List", true, false);
  sheet.AddHitsPage(l.specList, "Spec List", false, true);
  sheet.AddPlotPage(l.hitPlot, "Plot of Hit");
  sheet.AddPlotPage(l.unknownPlot, "Unknown Plot");
  sheet.AddPlotPage(l.specListPlot, "Spec List Plot");
  sheet.AddTextPage(l.hitText, "Hit Text Info", ri);
  sheet.AddTextPage(l.unknownText, "Unknown Text Info", ri);
  sheet.AddTextPage(l.specListText, "Spec List Text Info", ri);
  sheet.AddCompareResultPage(l.compare, "Comp. Result");
  sheet.AddHistogramPage(l.histogram, "Histogram");
}

void InitForNames(CViewPropertySheet& sheet, IncrementalSearchLayout& l, bool ri) {
  sheet.setWindowTitle("Name Search Properties");
  desktop::SetHelpContext(&sheet, 1106);
  sheet.AddIncrPage(l.names, "Incremental");
  sheet.AddPlotPage(l.plot, "Plot ");
  sheet.AddTextPage(l.text, "Text Info", ri);
}

void InitForOtherSearch(CViewPropertySheet& sheet, OtherSearchLayout& l, bool ri) {
  sheet.setWindowTitle("Search (Others) Properties");
  desktop::SetHelpContext(&sheet, 1105);
  sheet.AddHitsPage(l.hits, "Hits List", false, false);
  sheet.AddPlotPage(l.plot, "Plot ");
  sheet.AddTextPage(l.text, "Text Info", ri);
}

void InitForSpecList(CViewPropertySheet& sheet, SpecListLayout& l, bool ri) {
  sheet.setWindowTitle("Spec List Properties");
  desktop::SetHelpContext(&sheet, 1107);
  sheet.AddHitsPage(l.hits, "Spec List", false, true);
  sheet.AddPlotPage(l.plot, "Plot ");
  sheet.AddTextPage(l.text, "Text Info", ri);
}

// The last parameter has no name because this sheet has no text page, the one kind that uses the
// retention-index flag.
void InitForCompare(CViewPropertySheet& sheet, CompareLayout& l, bool) {
  sheet.setWindowTitle("Compare Tool Properties");
  desktop::SetHelpContext(&sheet, 1108);
  sheet.AddPlotPage(l.plot, "Plot ");
  sheet.AddCompareResultPage(l.result, "Comp. Result");
  sheet.AddCompareListPage(l.list, "Comp. List");
}

void InitForMsms(CViewPropertySheet& sheet, MsmsInfoLayout& l) {
  sheet.setWindowTitle("MS/MS Windows Properties");
  desktop::SetHelpContext(&sheet, 1162);
  sheet.AddPlotPage(l.plot, "Plot ");
  // The text page here is built without the retention-index controls, so those fields of the
  // record stay as they are.
  sheet.AddTextPage(l.text, "Text Info", false);
}

}  // namespace tolvan
