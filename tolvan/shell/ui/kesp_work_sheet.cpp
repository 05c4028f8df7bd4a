/*
 * Puts document windows away instead of closing them and passes their commands to the attached
 * document. The close box leads to ParkAndActivateNext, which hides the sheet once another one can
 * take over. Activate and Qt's aboutToActivate signal both lead to Unpark, which shows it again.
 * Without a document, commands count as unhandled and their state as unknown.
 */
#include "tolvan/shell/ui/kesp_work_sheet.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QWhatsThis>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/shell/sheet_cycle.h"
#include "tolvan/shell/ui/document.h"

namespace tolvan {

namespace {

// F1 in a window opens its topic; a window without a topic of its own has 0x20000 plus the
// window's number.
uint32_t WindowHelpContext(DocumentWindowKind kind) {
  switch (kind) {
    case DocumentWindowKind::LibSearch: return 1010;
    case DocumentWindowKind::Names: return 1050;
    case DocumentWindowKind::OtherSearch: return 1126;
    case DocumentWindowKind::Compare: return 1034;
    case DocumentWindowKind::Librarian: return 0x20000 + 219;
    case DocumentWindowKind::MsMs: return 1160;
  }
  return 0;
}

}  // namespace

CKespWorkSheet::CKespWorkSheet(DocumentWindowKind kind, QWidget* parent) : QMdiSubWindow(parent), kind_(kind) {
  desktop::SetHelpContext(this, WindowHelpContext(kind));
  setWindowTitle(QString::fromUtf8(InfoOf(kind).label.data(), static_cast<qsizetype>(InfoOf(kind).label.size())));
  // A parked window that gets activated (its tab, the Window menu) comes back.
  connect(this, &QMdiSubWindow::aboutToActivate, this, [this] { Unpark(); });
}

CKespWorkSheet::~CKespWorkSheet() = default;

void CKespWorkSheet::Unpark() {
  if (!parked_) return;
  // Cleared before show(), so a nested activation finds nothing left to do.
  parked_ = false;
  show();
}

void CKespWorkSheet::Activate() {
  Unpark();
  // This can emit aboutToActivate and so call Unpark again, which returns at once because the flag
  // is already cleared.
  if (QMdiArea* workbook = mdiArea()) workbook->setActiveSubWindow(this);
}

bool CKespWorkSheet::ParkAndActivateNext() {
  if (QWhatsThis::inWhatsThisMode()) return false;
  QMdiArea* workbook = mdiArea();
  if (workbook == nullptr) return false;
  // Creation order, unlike stacking order, does not change as sheets are activated, so positions
  // stay fixed.
  const QList<QMdiSubWindow*> sheets = workbook->subWindowList(QMdiArea::CreationOrder);
  const qsizetype self = sheets.indexOf(this);
  if (self < 0) return false;
  std::vector<bool> visible;
  visible.reserve(static_cast<std::size_t>(sheets.size()));
  for (QMdiSubWindow* sheet : sheets) {
    const auto* own = qobject_cast<const CKespWorkSheet*>(sheet);
    // Sheets of this class are judged by their parked flag, other windows by Qt's hidden state.
    // Sheets A shown, B parked and C shown give {true, false, true}.
    visible.push_back(own != nullptr ? !own->IsParked() : !sheet->isHidden());
  }
  const std::optional<std::size_t> next = NextVisibleSheet(visible, static_cast<std::size_t>(self));
  if (!next) return false;
  // The successor becomes active while this sheet is still shown; without a successor the function
  // has already returned and this window stays.
  workbook->setActiveSubWindow(sheets[static_cast<qsizetype>(*next)]);
  parked_ = true;
  hide();
  return true;
}

bool CKespWorkSheet::OnCommand(unsigned id) { return document_ != nullptr && document_->OnCommand(id); }

std::optional<bool> CKespWorkSheet::IsCommandEnabled(unsigned id) const {
  return document_ != nullptr ? document_->IsCommandEnabled(id) : std::nullopt;
}

std::optional<bool> CKespWorkSheet::IsCommandChecked(unsigned id) const {
  return document_ != nullptr ? document_->IsCommandChecked(id) : std::nullopt;
}

void CKespWorkSheet::closeEvent(QCloseEvent* event) {
  // Document windows live until the program ends; deleting the sheet is the only way out.
  event->ignore();
  ParkAndActivateNext();
}

}  // namespace tolvan
