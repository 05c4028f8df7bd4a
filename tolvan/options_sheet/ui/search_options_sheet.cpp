/*
 * Builds one tab for each page of the search type's set and drives the pages between load and
 * store. current_ is the page whose controls are in use: a tab change stores it and then loads the
 * page entered, while a refusal switches the tab back. The pages hold references into the sheet's
 * records, so the caller can fill these after construction, before the first show loads a page. OK
 * stores the current page and then applies those that were shown; Cancel only notifies them.
 */
#include "tolvan/options_sheet/ui/search_options_sheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/option_pages.h"

namespace tolvan {

namespace {

// Hands out references into the records, which must therefore outlive the pages. The display
// options come as a reference to the pointer, so a pointer set after construction is still seen.
OptionPage* NewPage(OptionPageId id, int32_t searchType, SheetRecords& r, LibraryList& libraries,
                    const PeakHitCounter& countPeakHits, bool extended, PeptideSearchOptions* const& msmsDisplay) {
  // Dereferenced only for the Constraints page, so a search type whose set has that page must also
  // have a flag.
  bool* flag = UseConstraintsFlag(r.constraints, searchType);
  switch (id) {
    case OptionPageId::Search:
      return NewLibrarySearchPage(r.options, r.constraints.useInLibrarySearch, r.subtypeOfKind, extended);
    case OptionPageId::Libraries: return NewLibrariesPage(libraries, searchType);
    case OptionPageId::Automation: return NewAutomationPage(r.options);
    case OptionPageId::Limits: return NewLimitsPage(r.options);
    case OptionPageId::Constraints:
      return NewConstraintsPage(r.constraints, searchType, *flag, r.other.formulaText, r.other.mw);
    case OptionPageId::Peak: return NewAnyPeaksPage(r.anyPeaks, r.constraints.useInAnyPeaksSearch, countPeakHits);
    case OptionPageId::Formula: return NewFormulaPage(r.other.formulaText, r.constraints.useInFormulaSearch, libraries);
    case OptionPageId::Mw: return NewMwPage(r.other.mw, r.constraints.useInMwSearch, libraries);
    case OptionPageId::Sequential:
      return NewSequentialPage(r.other.sequentialHitListSize, r.constraints.useInSequentialSearch, libraries);
    case OptionPageId::Msms: return NewMsmsPage(r.options, msmsDisplay);
    case OptionPageId::ExactMass: return NewExactMassPage(r.exactMass, r.constraints.useInExactMassSearch);
    case OptionPageId::Precursor: return NewPrecursorPage(r.precursor, r.constraints.useInPrecursorSearch);
    case OptionPageId::Ri: return NewRiPage(r.ri);
  }
  return nullptr;
}


}  // namespace

CSpectSrchPropertySheet::CSpectSrchPropertySheet(int32_t searchType, LibraryList& libraries,
                                                 PeakHitCounter countPeakHits, bool extendedStructureOptions,
                                                 QWidget* parent)
    : QDialog(parent),
      searchType_(searchType),
      tabs_(new QTabWidget),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help)) {
  const SheetPageSet set = PageSetOfSearchType(searchType);
  setWindowTitle(Utf8ToQString(set.title));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons_);
  for (const OptionPageId id : set.pages) {
    OptionPage* page =
        NewPage(id, searchType, records, libraries, countPeakHits, extendedStructureOptions, msmsDisplayOptions);
    pages_.push_back(page);
    tabs_->addTab(page, Utf8ToQString(PageCaption(id)));
  }
  if (!set.okText.empty()) buttons_->button(QDialogButtonBox::Ok)->setText(Utf8ToQString(set.okText));
  // Selected before currentChanged is connected, so choosing the first tab does not count as a
  // page change.
  if (OptionPage* first = PageOf(set.first)) tabs_->setCurrentWidget(first);
  connect(tabs_, &QTabWidget::currentChanged, this, &CSpectSrchPropertySheet::OnTabChanged);
  connect(buttons_, &QDialogButtonBox::accepted, this, &CSpectSrchPropertySheet::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &CSpectSrchPropertySheet::reject);
  showHelp = [](int32_t context) { desktop::RequestHelp(static_cast<uint32_t>(context)); };
  auto help = [this] {
    // current_ is null until the sheet is first shown, and showHelp may be empty.
    if (showHelp && current_ != nullptr) showHelp(current_->HelpContext());
  };
  connect(buttons_, &QDialogButtonBox::helpRequested, this, help);
  connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, help);
}

CSpectSrchPropertySheet::~CSpectSrchPropertySheet() = default;

int CSpectSrchPropertySheet::PageCount() const { return static_cast<int>(pages_.size()); }

// at() throws std::out_of_range for a bad index; -1 becomes a huge size_t and throws as well.
OptionPage* CSpectSrchPropertySheet::Page(int index) const { return pages_.at(static_cast<size_t>(index)); }

OptionPage* CSpectSrchPropertySheet::PageOf(OptionPageId id) const {
  for (OptionPage* page : pages_) {
    if (page->Id() == id) return page;
  }
  return nullptr;
}

// The cast holds because the constructor adds only OptionPage tabs.
OptionPage* CSpectSrchPropertySheet::CurrentPage() const { return static_cast<OptionPage*>(tabs_->currentWidget()); }

void CSpectSrchPropertySheet::ShowPage(OptionPageId id) {
  if (OptionPage* page = PageOf(id)) tabs_->setCurrentWidget(page);
}

void CSpectSrchPropertySheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again gets another show event; loading then would overwrite what the
  // user has typed.
  if (started_) return;
  // The pages load when they first come to front: the caller fills the records after
  // construction.
  started_ = true;
  Activate(CurrentPage());
}

// The tab widget has already switched when this arrives, while current_ still names the page being
// left. If page A refuses on the way to B, A is brought back, current_ stays A, and B is neither
// loaded nor marked as shown.
void CSpectSrchPropertySheet::OnTabChanged(int) {
  if (switching_ || !started_) return;
  OptionPage* entered = CurrentPage();
  if (current_ != nullptr && current_ != entered && !current_->Store()) {
    BringToFront(current_);
    // Refuse already tried this, but the page was hidden behind the new tab then, so the focus is
    // set again here.
    current_->FocusRefusedField();
    return;
  }
  Activate(entered);
}

void CSpectSrchPropertySheet::Activate(OptionPage* page) {
  current_ = page;
  if (page == nullptr) return;
  shown_.insert(page);
  page->Load();
}

void CSpectSrchPropertySheet::BringToFront(OptionPage* page) {
  // Without this flag the switch would run OnTabChanged and store or load a page in the middle of
  // the return.
  switching_ = true;
  tabs_->setCurrentWidget(page);
  switching_ = false;
}

// Only the current page needs storing, as the others were stored when they were left. Apply then
// runs in tab order and stops at the first page that returns false; pages before it have already
// applied and will be asked again at the next OK.
void CSpectSrchPropertySheet::accept() {
  if (current_ != nullptr && !current_->Store()) return;
  for (OptionPage* page : pages_) {
    if (!WasShown(page) || page->Apply()) continue;
    if (page != current_) {
      BringToFront(page);
      current_ = page;
      // Coming back from behind, the page is loaded again from its records; a current page that
      // fails to apply keeps its controls as they are.
      page->Load();
    }
    return;
  }
  QDialog::accept();
}

// What earlier page changes stored stays in the records; the pages shown are only told of the
// cancel.
void CSpectSrchPropertySheet::reject() {
  for (OptionPage* page : pages_) {
    if (WasShown(page)) page->Cancelled();
  }
  QDialog::reject();
}

}  // namespace tolvan
