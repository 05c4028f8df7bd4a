/*
 * Draws the structure pane, turns mouse and key input into steps through the fragments, and prints
 * the same picture. Left-button and move events go to tracker_, which answers through Press, Move,
 * Release and DoubleClick; these step the document's FragmentSession or collect points in lasso_.
 * A finished lasso is only marked by regionPending_, and the next paintEvent has EvaluateLasso
 * split the structure. From then on partShown_ makes painting and printing use labelled_ and
 * partHighlight_ instead of the document's structure, until LeaveLassoPart or NewCompound drops
 * the part. OnUpdate brings in changes announced through the document.
 */
#include "brenzik/shell/ui/structure_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brenzik/depiction/structure_picture.h"
#include "brenzik/depiction/structure_split.h"
#include "brenzik/input/clipboard_input.h"
#include "brenzik/document/text_utilities.h"
#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/shell/start_up.h"
#include "brenzik/shell/ui/clipboard_access.h"
#include "brenzik/shell/ui/panes.h"
#include "common/canvas_qt/qt_canvas.h"
#include "common/chem/exact_mass.h"

namespace brenzik {
namespace {

constexpr int kLassoTimerInterval = 250;

DoubleClickSettings SystemDoubleClick() {
  DoubleClickSettings s;
  s.timeMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  s.cx = s.cy = QGuiApplication::styleHints()->mouseDoubleClickDistance();
  return s;
}

// The key and button flags of a mouse message: 1 left button down, 4 Shift, 8 Control.
int KeyFlags(const QMouseEvent* event) {
  int flags = (event->buttons() & Qt::LeftButton) ? 1 : 0;
  if (event->modifiers() & Qt::ShiftModifier) flags |= 4;
  if (event->modifiers() & Qt::ControlModifier) flags |= 8;
  return flags;
}

std::unique_ptr<StructureRecord> EmptyRecord() {
  auto r = std::make_unique<StructureRecord>();
  // Zero counts are what HoldsData takes as "no structure"; the same memset empties the parts
  // again later.
  std::memset(r.get(), 0, sizeof *r);
  return r;
}

bool HoldsData(const StructureRecord& r) { return r.pointCount > 0 || r.labelCount > 0; }

}  // namespace

StructurePane::StructurePane(BrenzikDoc& doc, OpenFile openFile, QWidget* parent)
    : QWidget(parent), doc_(doc), openFile_(std::move(openFile)), tracker_(*this, SystemDoubleClick),
      selectedPart_(EmptyRecord()), restPart_(EmptyRecord()), labelled_(EmptyRecord()) {
  // The destructor takes the pane off the list again through the same reference, so the document
  // has to outlive the pane.
  doc_.AddView(this);
  setMinimumSize(0, 0);
  setAcceptDrops(true);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  // The click timer fires once per start. lassoTimer_ is left repeating, so it ticks until Move
  // restarts it or somebody stops it.
  clickTimer_.setSingleShot(true);
  connect(&clickTimer_, &QTimer::timeout, this, [this] { tracker_.TimerFired(kClickTimerId); });
  connect(&lassoTimer_, &QTimer::timeout, this, [this] { tracker_.TimerFired(kLassoTimerId); });
  std::memset(&partHighlight_, 0, sizeof partHighlight_);
}

StructurePane::~StructurePane() { doc_.RemoveView(this); }

const FragmentSession& StructurePane::fragments() const { return doc_.fragments(); }

void StructurePane::UpdateCaption() { emit captionChanged(QString::fromStdString(doc_.fragments().StructureCaption())); }

void StructurePane::SendFragmentChanged(int position) {
  HintPayload payload;
  payload.value = position;
  doc_.UpdateAllViews(this, kHintFragmentChanged, payload);
}

void StructurePane::OnUpdate(DocView*, int hint, const HintPayload& payload) {
  FragmentSession& f = doc_.fragments();
  switch (hint) {
    case kHintNewData:
      NewCompound();
      break;
    case kHintViewFont:
      if (payload.font) doc_.paneFonts[static_cast<size_t>(Pane::kStructure)] = *payload.font;
      update();
      break;
    case kHintShowFragment:
      if (partShown_) LeaveLassoPart();
      if (payload.value && f.CanShow()) {
        // The hint counts from 1 and the list from 0: a value of 3 selects index 2, while 0 gives
        // -1 and selects nothing.
        const int position = static_cast<int>(*payload.value) - 1;
        if (position >= 0 && position < f.list().GetCount() && position != f.list().current())
          f.SelectFragment(position, this);
      }
      update();
      break;
    case kHintToleranceChanged: {
      // A new tolerance or ionisation matches other peaks: the fragments are made again,
      // and the fragment on show stays when it is still listed.
      if (partShown_) LeaveLassoPart();
      // Both values are read before the fragments are made again, because ShowFragments below
      // overwrites shownBefore_ and the list is about to change. The lasso part is left earlier
      // still, so that the position belongs to the whole structure's list.
      const bool wasShown = shownBefore_;
      const int position = f.list().current();
      f.RunFragmentation();
      UpdateCaption();
      if (f.CanShow()) {
        // Fragments just switched on start at the most abundant peak they explain.
        double mz = 0;
        if (!wasShown && f.MostAbundantExplainedPeak(&mz))
          f.SelectFragment(f.FindFragmentAtMz(mz) - 1, this);
        else if (position < f.list().GetCount())
          f.SelectFragment(position, this);
      }
      ShowFragments(f.HasFragments() ? 1 : 0);
      break;
    }
    case kHintFragmentChanged:
    case kHintRedraw:
      update();
      break;
    default:
      break;
  }
}

void StructurePane::NewCompound() {
  FragmentSession& f = doc_.fragments();
  // The part is dropped by hand here. LeaveLassoPart would go back to savedPosition_, which is a
  // place in the previous compound's list.
  if (partShown_ || HoldsData(*selectedPart_)) {
    std::memset(selectedPart_.get(), 0, sizeof *selectedPart_);
    std::memset(restPart_.get(), 0, sizeof *restPart_);
    partShown_ = false;
  }
  const bool shown = f.RunFragmentation();
  UpdateCaption();
  if (shown && f.CanShow()) {
    double mz = 0;
    if (f.MostAbundantExplainedPeak(&mz)) f.SelectFragment(f.FindFragmentAtMz(mz) - 1, this);
  }
  ShowFragments(shown ? 1 : 0);
}

int StructurePane::ShowFragments(int mode) {
  FragmentSession& f = doc_.fragments();
  if (!f.HasFragments()) {
    f.ClearHighlight();
    shownBefore_ = false;
    update();
    return mode == 1 ? -1 : 0;
  }
  bool& option = doc_.values.options.showFragments;
  // Only the toggle writes the stored option. With the option on, mode -1 makes show false, turns
  // the option off, clears the highlight and returns 0; modes 0 and 1 leave the option as it was.
  const bool show = mode == 1 || (mode == -1 && !option);
  if (mode == -1) option = show;
  int result = 0;
  if (show) {
    f.RefreshCurrentFragment();
    result = 1;
  } else {
    f.ClearHighlight();
  }
  update();
  SendFragmentChanged(f.ShownPosition());
  // Kept for the next tolerance change, where OnUpdate chooses between the old position and the
  // most abundant explained peak.
  shownBefore_ = f.CanShow();
  return result;
}

void StructurePane::LeaveLassoPart() {
  if (!HoldsData(*selectedPart_) && !partShown_) return;
  std::memset(selectedPart_.get(), 0, sizeof *selectedPart_);
  std::memset(restPart_.get(), 0, sizeof *restPart_);
  partShown_ = false;
  FragmentSession& f = doc_.fragments();
  // EvaluateLasso set the session to work on the parts, so the whole structure is fragmented again
  // before a position is chosen. The position is held inside the new list: a saved 7 in a list of
  // 5 becomes 4.
  f.RunFragmentation();
  if (f.CanShow()) {
    f.SelectFragment(std::min(savedPosition_, f.list().GetCount() - 1), this);
    f.RefreshCurrentFragment();
  }
  update();
}

// ---- the tracker's events

void StructurePane::Press(int, int x, int y) {
  // A press counts as a click until a Move with the button down clears this flag. A press with a
  // negative y, above the pane, starts no lasso.
  pressPending_ = true;
  if (!capturing_ && y >= 0) {
    capturing_ = true;
    lasso_.clear();
    lasso_.emplace_back(x, y);
  }
}

void StructurePane::Move(int flags, int x, int y) {
  if (!capturing_ || (flags & 1) == 0) return;
  pressPending_ = false;
  // back() relies on the point that Press stores when it sets capturing_. Repeated positions are
  // skipped, so a drag that stays on one pixel leaves a single point, which Release throws away.
  if (static_cast<int>(lasso_.size()) < kMaxLassoPoints && lasso_.back() != QPoint(x, y)) lasso_.emplace_back(x, y);
  update();
  // Starting again puts the tick off, so OtherTimer first looks for the pointer when 250 ms have
  // passed without a move.
  lassoTimer_.start(kLassoTimerInterval);
}

void StructurePane::Release(int, int, int y) {
  FragmentSession& f = doc_.fragments();
  if (pressPending_) {
    pressPending_ = false;
    capturing_ = false;
    // Letting go above the pane cancels the click. Otherwise the lasso part is left first, so that
    // the step counts from the position saved before the lasso.
    if (y >= 0) {
      LeaveLassoPart();
      f.ShowPreviousFragment(this);
    }
    lasso_.clear();
  } else if (capturing_) {
    capturing_ = false;
    lassoTimer_.stop();
    // Only the flag is set here: EvaluateLasso needs a painter to measure and draw with, so the
    // work waits for the paintEvent that update() below asks for.
    regionPending_ = lasso_.size() >= 2;
    if (!regionPending_) lasso_.clear();
  }
  update();
  SendFragmentChanged(f.ShownPosition());
}

void StructurePane::DoubleClick(int, int, int y) {
  if (y < 0) return;
  LeaveLassoPart();
  doc_.fragments().RewindFragment(this);
  update();
}

void StructurePane::OtherTimer(int id) {
  if (id != kLassoTimerId) return;
  // Over the pane the drag goes on and the timer keeps ticking; anywhere else the lasso is given
  // up. Move has cleared pressPending_ by then, so the release that follows steps to no other
  // fragment.
  if (QApplication::widgetAt(QCursor::pos()) == this) return;
  lassoTimer_.stop();
  if (capturing_) {
    capturing_ = false;
    lasso_.clear();
    update();
  }
}

bool StructurePane::StartTimer(int id, int intervalMs) {
  // The tracker may start the click timer only; Move starts the lasso timer itself.
  if (id != kClickTimerId) return false;
  clickTimer_.start(intervalMs);
  return true;
}

void StructurePane::StopTimer(int id) {
  if (id == kClickTimerId) clickTimer_.stop();
}

void StructurePane::Warn(const char* text) { QMessageBox::warning(this, kProgramTitle, text); }

// ---- Qt's mouse and keys

// Qt sends the second press of a double click as a press followed by a double-click event;
// the tracker wants the double click in place of that press, once.
void StructurePane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  const auto time = static_cast<int32_t>(event->timestamp());
  doubleClickTaken_ = false;
  // With an interval of 400 ms, a release at 1000 and a press at 1300 make a double click, while a
  // press at 1401 is an ordinary one. doubleClickTaken_ then lets mouseDoubleClickEvent swallow
  // the event Qt sends for the same press.
  if (tracker_.state() == ClickTracker::kReleased && time - lastReleaseTime_ <= QApplication::doubleClickInterval()) {
    doubleClickTaken_ = true;
    tracker_.DoubleClick(time, KeyFlags(event), p.x(), p.y());
    return;
  }
  tracker_.ButtonDown(time, KeyFlags(event), p.x(), p.y());
}

void StructurePane::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    lastReleaseTime_ = static_cast<int32_t>(event->timestamp());
    tracker_.ButtonUp(lastReleaseTime_, KeyFlags(event), p.x(), p.y());
  } else if (event->button() == Qt::RightButton && p.y() >= 0) {
    LeaveLassoPart();
    doc_.fragments().ShowNextFragment(this);
    update();
  }
}

void StructurePane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (doubleClickTaken_) {
    doubleClickTaken_ = false;
    return;
  }
  const QPoint p = event->position().toPoint();
  tracker_.DoubleClick(static_cast<int32_t>(event->timestamp()), KeyFlags(event), p.x(), p.y());
}

void StructurePane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Mouse tracking also sends moves with no button down; Move drops those by flag 1.
  tracker_.MouseMove(KeyFlags(event), p.x(), p.y());
}

void StructurePane::keyReleaseEvent(QKeyEvent* event) {
  FragmentSession& f = doc_.fragments();
  switch (event->key()) {
    case Qt::Key_Home: f.SelectFragment(0, this); break;
    case Qt::Key_Left: f.StepFragmentByKey(false, this); break;
    case Qt::Key_Right: f.StepFragmentByKey(true, this); break;
    default: QWidget::keyReleaseEvent(event); return;
  }
  update();
}

void StructurePane::enterEvent(QEnterEvent* event) {
  emit statusPrompt(kStructurePrompt);
  QWidget::enterEvent(event);
}

// ---- paste and drop

bool StructurePane::CanPaste() const { return CanPasteMolecule(QApplication::clipboard()->mimeData()); }

void StructurePane::Paste() {
  const QMimeData* offered = QApplication::clipboard()->mimeData();
  std::vector<std::string> lines;
  if (GetClipboardMolLines(offered, lines) == 0) {
    auto read = EmptyRecord();
    if (ReadMolFromLines(read.get(), lines) == 0 && read->pointCount > 0) doc_.TakePastedStructure(*read);
    // Once molecule lines were found the paste ends here, even when they cannot be read or hold no
    // points; the file list is tried only without such lines.
    return;
  }
  std::vector<std::string> names;
  if (GetDroppedFileNames(offered, names) && openFile_) openFile_(names.front());
}

void StructurePane::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void StructurePane::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void StructurePane::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  // URLs alone let a drag in, but the drop is accepted only when file names come out of them.
  // front() needs at least one name in the list.
  if (!GetDroppedFileNames(event->mimeData(), names)) return;
  event->acceptProposedAction();
  if (openFile_) openFile_(names.front());
}

// ---- painting

void StructurePane::ChooseFont() {
  if (ChangeFontOfView(this, doc_, Pane::kStructure, "Font for the Structure", this)) update();
}

canvas::FontSpec StructurePane::StructureFont() const {
  return PaneCanvasFont(PaneFontToQFont(doc_.paneFonts[static_cast<size_t>(Pane::kStructure)]));
}

StructureDrawing StructurePane::DrawingFrame(canvas::Canvas& c, const canvas::FontSpec& font) const {
  c.SetFont(font);
  StructureDrawing d;
  d.font = &font;
  // A margin of five wide letters on the left; the loss text goes below the box, on the
  // pane's last line.
  d.box = {c.TextExtent("WWWWW").width, 0, width(), height() - c.Metrics().height};
  return d;
}

void StructurePane::EvaluateLasso(QPainter& painter) {
  regionPending_ = false;
  FragmentSession& f = doc_.fragments();
  // Noted before the session turns to the parts; this is where LeaveLassoPart returns to.
  savedPosition_ = f.list().current();
  std::memset(selectedPart_.get(), 0, sizeof *selectedPart_);
  std::memset(restPart_.get(), 0, sizeof *restPart_);
  std::vector<canvas::Point> corners;
  for (const QPoint& p : lasso_) corners.push_back({p.x(), p.y()});
  lasso_.clear();
  canvas::QtCanvas c(painter);
  const canvas::FontSpec font = StructureFont();
  StructureDrawing d = DrawingFrame(c, font);
  d.title = f.CanShow() ? f.list().lossText() : std::string_view();
  d.infoBox = f.CanShow() ? &f.infoBox() : nullptr;
  // A copy, so that the session's own highlight is not the one handed to the drawing. It is kept
  // in partHighlight_ for later painting and printing.
  FragmentHighlight marks = f.highlight();
  DrawStructureWithRegions(c, doc_.structure, marks, d, SelectionRegion(std::move(corners)), *selectedPart_,
                           *restPart_, *labelled_);
  if (!HoldsData(*selectedPart_)) {
    // Nothing inside: the whole structure again, with the fragment that was current.
    f.RunFragmentation();
    if (f.CanShow()) f.SelectFragment(std::min(savedPosition_, f.list().GetCount() - 1), this);
    SendFragmentChanged(f.ShownPosition());
    return;
  }
  partHighlight_ = marks;
  // The part outside the lasso comes first, because its formula is the loss by which the enclosed
  // part's fragment is picked. Both rounds use the session's partList(), so the formula is copied
  // into a string of its own before the second one starts.
  f.FragmentStructure(*restPart_, 0);
  f.PickFragmentAtPoint("", false);
  const std::string loss = HoldsData(*restPart_) && f.partList().total() > 0 ? f.partList().formulaText() : "";
  f.FragmentStructure(*selectedPart_, doc_.ionisation.mode);
  f.PickFragmentAtPoint(loss, true);
  partShown_ = true;
  // A deprotonated ion carries an extra electron, about 0.00055: an exact 77.03912 is sent as
  // about 77.03967.
  const double mz = f.partList().GetCurrentExactMz() + (doc_.ionisation.deprotonated ? chem::kElectronMass : 0);
  SendFragmentChanged(f.partList().total() > 0 && f.CanShow() ? f.partList().current() + 1 : 0);
  HintPayload payload;
  payload.values = std::make_pair(mz, doc_.values.options.mzClickSetsLoss ? 0.0 : 1.0);
  doc_.UpdateAllViews(this, kHintStructureMass, payload);
}

void StructurePane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Evaluation comes before all other drawing, since it decides whether partShown_ holds. It draws
  // with this same painter, and the fill below covers what it drew.
  if (regionPending_) EvaluateLasso(painter);
  canvas::QtCanvas c(painter);
  c.FillRect({0, 0, width(), height()}, GetStructureBackColor());
  const canvas::FontSpec font = StructureFont();
  FragmentSession& f = doc_.fragments();
  StructureDrawing d = DrawingFrame(c, font);
  if (partShown_) {
    d.highlight = &partHighlight_;
    d.infoBox = f.infoBox().filled() ? &f.infoBox() : nullptr;
    DrawHighlightedStructure(c, *labelled_, d);
  } else {
    const bool shown = f.CanShow();
    d.highlight = shown ? &f.highlight() : nullptr;
    d.infoBox = shown && f.infoBox().filled() ? &f.infoBox() : nullptr;
    d.title = shown ? f.list().lossText() : std::string_view();
    DrawHighlightedStructure(c, doc_.structure, d);
  }
  // Drawn last, so that the line lies on top of the structure. After an evaluation lasso_ is empty
  // and the line is gone.
  if (lasso_.size() >= 2) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawPolyline(lasso_.data(), static_cast<int>(lasso_.size()));
  }
}

std::vector<std::string> StructurePane::PrintHeading() const {
  std::string first = "Structure for " + doc_.GetIonFormulaText();
  if (doc_.HasMolecularWeight()) {
    char mw[64];
    // The number of decimals is held to 0 to 8. With 2 decimals a weight of 112.5569 gives "; MW =
    // 112.56".
    std::snprintf(mw, sizeof mw, "; MW = %.*f", std::clamp(doc_.GetNumOfDec(), 0, 8),
                  static_cast<double>(doc_.compound.molecularWeight));
    first += mw;
  }
  if (doc_.compound.casNumber > 0) first += "; CAS = " + FormatCasNumber(doc_.compound.casNumber);
  std::vector<std::string> lines{first};
  if (!doc_.compound.name.empty()) lines.push_back(doc_.compound.name);
  const FragmentSession& f = doc_.fragments();
  // A line is added even without a loss, as a blank, because PaintPrintPage takes the last heading
  // line as the loss text when it works out the width.
  lines.push_back(f.CanShow() && f.list().current() > 0 ? f.list().lossText() : std::string(" "));
  return lines;
}

canvas::FontSpec StructurePane::PrintFont() const {
  const std::optional<QFont> chosen = PrinterFontOf(doc_, Pane::kStructure);
  const QFont font = chosen.value_or(PaneFontToQFont(doc_.paneFonts[static_cast<size_t>(Pane::kStructure)]));
  // A chosen printer font prints at its size; the screen font at 10/7 of it.
  double points = font.pointSizeF() > 0 ? font.pointSizeF() : 8;
  if (!chosen) points = points * 10 / 7;
  canvas::FontSpec spec = PaneCanvasFont(font);
  spec.pixelHeight = std::max(1, static_cast<int>(std::lround(points * kScreenDotsPerInch / 72)));
  return spec;
}

namespace {
constexpr int kStructurePrintResolution = 300;
}  // namespace

PageFormat StructurePane::PrintFormat() const {
  return {QPageSize::A4, QPageLayout::Portrait, kStructurePrintResolution, QString::fromStdString(PrintHeading().front())};
}

bool StructurePane::PrintToPdf(const QString& file) {
  return PrintPageToPdf(file, PrintFormat(), [this](QPainter& painter, const QPaintDevice&) {
    return PaintPrintPage(painter);
  });
}

QString StructurePane::PrintPreview(QWidget* parent) {
  return PreviewPage(parent, PrintFormat(), [this](QPainter& painter, const QPaintDevice&) { return PaintPrintPage(painter); });
}

bool StructurePane::PaintPrintPage(QPainter& painter) {
  const std::vector<std::string> heading = PrintHeading();
  // From here on the margin, the font and all boxes are in screen pixels, although the page itself
  // has kStructurePrintResolution dots per inch. Lengths in printer dots must not be mixed in.
  const QSize sheet = ScalePageToScreenPixels(painter, kStructurePrintResolution);
  canvas::QtCanvas c(painter, true);
  const canvas::FontSpec font = PrintFont();
  c.SetFont(font);
  const int margin = kScreenDotsPerInch / 2;
  const QRect page(margin, margin, sheet.width() - 2 * margin, sheet.height() - 2 * margin);
  // QRect's right() and bottom() name the last pixel inside, so one is added to reach the outer
  // edge.
  c.FillRect({page.left(), page.top(), page.right() + 1, page.bottom() + 1}, canvas::kWhite);
  painter.setFont(canvas::QtCanvas::ToQFont(font));
  painter.setPen(Qt::black);
  int y = page.top();
  for (size_t i = 0; i < 2 && i < heading.size(); ++i) {
    const QRect room(page.left(), y, page.width(), page.bottom() - y);
    // The wrapped height is measured with the same flags as the drawing, so a long name that takes
    // two lines pushes the structure down by both.
    const QRect used = painter.boundingRect(room, Qt::AlignHCenter | Qt::TextWordWrap, QString::fromStdString(heading[i]));
    painter.drawText(room, Qt::AlignHCenter | Qt::TextWordWrap, QString::fromStdString(heading[i]));
    y += used.height();
  }
  y += c.TextExtent("M").height;
  // The structure as wide as it wants, room for its loss line kept, at most the page.
  FragmentSession& f = doc_.fragments();
  const canvas::Size extent = EstimateStructureExtent(c.Metrics(), doc_.structure);
  const int lossWidth = c.TextExtent("M").width + c.TextExtent(heading.back()).width + 3 * c.Metrics().averageWidth;
  // With a structure 300 wide, a loss line of 340 and a page of 700, the width is 340, and the box
  // below runs from 180 to 520 past the left margin. The height is cut to what the heading leaves
  // free.
  const int width = std::min(std::max(extent.width, lossWidth), page.width());
  const int height = std::min(extent.height, page.bottom() - y);
  StructureDrawing d;
  d.font = &font;
  d.mode = DrawingMode::kPrinting;
  d.printBlackAndWhite = doc_.OptionState(OptionToggle::kPrintBlackAndWhite);
  d.box = {page.left() + (page.width() - width) / 2, y, page.left() + (page.width() + width) / 2, y + height};
  // A lasso part prints with its own highlight and without a loss line, as it does on screen.
  const bool shown = f.CanShow() && !partShown_;
  d.highlight = partShown_ ? &partHighlight_ : shown ? &f.highlight() : nullptr;
  d.title = shown ? f.list().lossText() : std::string_view();
  DrawHighlightedStructure(c, partShown_ ? *labelled_ : doc_.structure, d);
  return true;
}

}  // namespace brenzik
