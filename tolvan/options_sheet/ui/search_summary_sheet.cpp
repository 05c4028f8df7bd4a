/*
 * Turns the settings of a search into a tabbed dialog of labels, lists and tables. The constructor
 * asks SummaryPagesOf which pages apply and has one function build each; those take their texts
 * from the summary helpers and hand them to the small widget builders at the top. The builders
 * return widgets without a parent, so whoever calls one must put the widget into a layout or tab,
 * which then owns it. The texts are copied into the widgets while the dialog is built, and the
 * dialog holds no reference to the input afterwards.
 */
#include "tolvan/options_sheet/ui/search_summary_sheet.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "corvash/corvash.h"
#include "tolvan/base/search_type.h"

namespace tolvan {

namespace {

// One context serves the whole sheet: Help asks for the same topic whichever tab is in front.
constexpr int32_t kSummaryHelpContext = 1080;

QString SummaryText(const std::string& text) { return QString::fromStdString(text); }

// The sheet's texts use "\r" and "\n" for line ends.
QLabel* TextLabel(const std::string& text, const char* name) {
  QString q = SummaryText(text);
  // The pair goes first, so that "a\r\nb\rc" becomes three lines. Replacing the single '\r' first
  // would turn the pair into two line feeds and put an empty line after "a".
  q.replace("\r\n", "\n").replace('\r', '\n');
  auto* label = new QLabel(q);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Items keep the order of the names and duplicates stay; an empty vector gives an empty list box,
// not a missing one.
QListWidget* NameList(const std::vector<std::string>& names, const char* name) {
  auto* list = new QListWidget;
  list->setObjectName(name);
  for (const std::string& n : names) list->addItem(SummaryText(n));
  return list;
}

// N is the number of cells in a row. Captions and cells pair up by position, so a caller passes N
// captions, empty ones included.
template <size_t N>
QTreeWidget* Table(const QStringList& captions, const std::vector<std::array<std::string, N>>& rows, const char* name) {
  auto* table = new QTreeWidget;
  table->setObjectName(name);
  table->setRootIsDecorated(false);
  table->setHeaderLabels(captions);
  table->header()->setSectionResizeMode(QHeaderView::Stretch);
  // Three empty captions still set up three columns, but join to an empty string, and the header
  // is then hidden. One caption with text is enough to keep it.
  if (captions.join("").isEmpty()) table->setHeaderHidden(true);
  for (const auto& row : rows) {
    QStringList cells;
    for (const std::string& cell : row) cells << SummaryText(cell);
    // The constructor adds the item to the table as its last top-level row, and the table deletes
    // it.
    new QTreeWidgetItem(table, cells);
  }
  return table;
}

// The layout makes the group the parent of the content, so the caller has only the group left to
// place.
QWidget* InGroup(const QString& title, QWidget* content) {
  auto* group = new QGroupBox(title);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(content);
  return group;
}

QWidget* SearchPage(const SearchSummaryInput& in) {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->addWidget(InGroup("Search Type", TextLabel(SummarySearchTypeText(in.searchType, in.options.searchType,
                                                                          in.searchMw),
                                                     "searchType")),
                    0, 0);
  layout->addWidget(InGroup("Search Options", TextLabel(SummaryOptionsText(in), "searchOptions")), 1, 0);
  // The list spans both rows of the right column, beside the search type and the options. Row 1
  // takes the spare height, so the search type box stays as low as its text.
  layout->addWidget(InGroup("Library Involved", NameList(in.libraries, "libraries")), 0, 1, 2, 1);
  layout->setRowStretch(1, 1);
  return page;
}

QWidget* OptionsPage(const SearchSummaryInput& in) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // Only an Any Peaks search gets the table of peaks; for other types the page starts with the
  // libraries.
  if (in.searchType == kSearchAnyPeaks) {
    std::vector<std::array<std::string, 4>> rows;
    for (const PeakCondition& c : in.peakConditions) rows.push_back(SummaryPeakRow(c));
    layout->addWidget(InGroup("Peaks", Table({"Type", "m/z", "From", "To"}, rows, "peaks")));
  }
  layout->addWidget(InGroup("Libraries Involved", NameList(in.libraries, "libraries")), 1);
  layout->addWidget(TextLabel(SummaryOptionsPageText(in), "options"));
  return page;
}

// Cells have fixed grid positions, so a part that is left out leaves its cell empty and the others
// stay where they are.
QWidget* ConstraintsSummaryPage(const SearchSummaryInput& in, const ExactMassRangeFn& exactMassRange) {
  // The bits are turned into text only while that constraint is active; otherwise an empty text
  // goes in, whatever bits the record still holds.
  const ConstraintsSummary s = SummarizeConstraints(in.constraints, in.searchType, exactMassRange,
                                                    in.constraints.otherDbActive ? corvash::OtherDatabasesText(in.constraints.otherDbBits)
                                                                                 : std::string());
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  auto* name = new QHBoxLayout;
  name->addWidget(new QLabel("Name Fragment : "));
  name->addWidget(TextLabel(s.nameFragment, "nameFragment"), 1);
  layout->addLayout(name, 0, 0, 1, 2);
  if (s.showMassText) layout->addWidget(TextLabel(s.massText, "massText"), 1, 0, 1, 2);
  layout->addWidget(InGroup("Other databases", NameList(s.otherDatabases, "otherDatabases")), 2, 0);
  auto* peaks = new QWidget;
  auto* peaksLayout = new QVBoxLayout(peaks);
  peaksLayout->setContentsMargins(0, 0, 0, 0);
  peaksLayout->addWidget(Table({"Type", "m/z", "From", "To"}, s.peaks, "peaks"));
  auto* mode = new QHBoxLayout;
  mode->addWidget(new QLabel("Mode:"));
  mode->addWidget(TextLabel(s.peakMode, "peakMode"), 1);
  peaksLayout->addLayout(mode);
  layout->addWidget(InGroup("Peaks", peaks), 2, 1);
  // Without the elements, cell (3, 0) stays empty and "Other constraints" keeps its place at its
  // right.
  if (s.showElements) {
    auto* elements = new QWidget;
    auto* row = new QHBoxLayout(elements);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Table({"", "", ""}, s.elementCounts, "elementCounts"));
    row->addWidget(TextLabel(s.elementsMode, "elementsMode"));
    row->addWidget(NameList(s.elementsPresent, "elementsPresent"));
    layout->addWidget(InGroup("Elements", elements), 3, 0);
  }
  auto* other = new QPlainTextEdit(SummaryText(s.otherConstraints));
  other->setObjectName("otherConstraints");
  // Read-only still lets the user scroll, select and copy the text.
  other->setReadOnly(true);
  layout->addWidget(InGroup("Other constraints", other), 3, 1);
  return page;
}

}  // namespace

CSpectSrchShowPropertySheet::CSpectSrchShowPropertySheet(const SearchSummaryInput& input,
                                                         const ExactMassRangeFn& exactMassRange, QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget) {
  setWindowTitle("Hit List Search Options");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  layout->addWidget(buttons);
  // The tabs come in the order SummaryPagesOf gives.
  for (const SummaryPage page : SummaryPagesOf(input)) {
    switch (page) {
      case SummaryPage::Search: tabs_->addTab(SearchPage(input), "Search"); break;
      case SummaryPage::Options: tabs_->addTab(OptionsPage(input), "Options"); break;
      case SummaryPage::Constraints: tabs_->addTab(ConstraintsSummaryPage(input, exactMassRange), "Constraints"); break;
    }
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Set here as the default, so a caller replaces it after construction.
  showHelp = [](int32_t context) { desktop::RequestHelp(static_cast<uint32_t>(context)); };
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    // The member is looked up at each click, so a later replacement takes effect; an empty
    // function makes the button do nothing.
    if (showHelp) showHelp(kSummaryHelpContext);
  });
}

}  // namespace tolvan
