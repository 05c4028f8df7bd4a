/*
 * Shows a spectrum from the document and turns mouse, key and menu input into zooming, peak and
 * fragment selection, and messages to the document's other views. Painting is the hub: it lays out
 * the brackets and records what was drawn, and later clicks and hover are tested against that
 * record, so they refer to the picture last painted. Input handlers change the plot state, the
 * selection or the document and then ask for a repaint. Document changes arrive through OnUpdate,
 * which marks the cached fragment ticks for rebuilding. Printing draws through the same routines
 * on a copy of the plot state.
 */
#include "brenzik/shell/ui/spectrum_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/shell/ui/panes.h"
#include "brenzik/spectrum_view/caption.h"
#include "brenzik/spectrum_view/menu_mz_items.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "common/canvas_qt/qt_canvas.h"

namespace brenzik {
namespace {

constexpr int kSnapPixels = 3;
// In device pixels of the page, so the margin on paper shrinks as the print resolution grows.
constexpr int kPageMargin = 10;

canvas::Point ToPoint(QPoint p) { return {p.x(), p.y()}; }

}  // namespace

// The document is held by reference and used again in the destructor, so it must outlive the pane.
SpectrumPane::SpectrumPane(BrenzikDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  doc_.AddView(this);
  setMinimumSize(0, 0);
  // Without tracking, Qt sends move events only while a button is down, and the hover lines and
  // the mouse position would stand still.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt then does not erase the background before paintEvent, so the painting has to cover the
  // whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The selection model reports through these two callbacks. It names peaks by slot number, and
  // the second callback turns the slots into m/z values before the signal leaves the pane.
  selection_.warn = [this](const std::string& text) { doc_.Warn(text); };
  selection_.notify = [this](ListChange, int parentSlot, int fragmentSlot, bool added) {
    emit selectionChanged(selection_.slot(parentSlot).mz, selection_.slot(fragmentSlot).mz, added);
  };
  // One shot per click: mouseReleaseEvent stores the point and starts the timer, and ClickAt runs
  // when the double-click interval has passed without a double click or a context menu stopping
  // it.
  clickTimer_.setSingleShot(true);
  connect(&clickTimer_, &QTimer::timeout, this, [this] { ClickAt(clickPoint_); });
  Unzoom();
}

// Unregisters the view, so the document does not go on notifying a pane that is gone.
SpectrumPane::~SpectrumPane() { doc_.RemoveView(this); }

// The parent source and font hints are dealt with fully and return early, leaving the tick cache
// as it is. Any other hint may have changed the fragments, so the ticks are rebuilt at the next
// use; new data also resets what belonged to the old spectrum.
void SpectrumPane::OnUpdate(DocView*, int hint, const HintPayload& payload) {
  if (hint == kHintParentSource) {
    // The pair carries the source number first and the m/z second. The selection is touched only
    // when ApplyParentSource returns true.
    if (payload.values &&
        ApplyParentSource(parentSource_, static_cast<int>(payload.values->first), payload.values->second)) {
      selection_.SetParentFromPane(parentSource_.parentMz, LossMode());
      emit pendingParentChanged();
      update();
    }
    return;
  }
  if (hint == kHintViewFont) {
    if (payload.font) doc_.paneFonts[static_cast<size_t>(Pane::kMassSpectrum)] = *payload.font;
    update();
    return;
  }
  ticksStale_ = true;
  if (hint == kHintNewData) {
    // The highlighted loss and the hover figure refer to peaks of the old spectrum, so they go
    // first. The incoming spectrum must be taken before its quality is computed and before Unzoom
    // reads the document for the new window.
    currentLoss_ = {};
    hover_ = {};
    doc_.TakeIncomingSpectrum();
    doc_.ComputeSpectrumQuality();
    selection_.Reset();
    emit selectionChanged(0, 0, false);
    Unzoom();
    emit captionChanged(Caption());
  }
  update();
}

QString SpectrumPane::Caption() const {
  CaptionFacts facts;
  facts.ionFormula = doc_.GetIonFormulaText();
  facts.hasMolecularWeight = doc_.HasParentIon();
  facts.parentIonMass = doc_.ParentIonMass();
  facts.decimals = doc_.GetNumOfDec();
  facts.casNumber = doc_.compound.casNumber;
  facts.registryNumber = doc_.compound.epaNumber;
  facts.precursorType = doc_.compound.precursorType;
  return QString::fromStdString(SpectrumCaption(facts));
}

void SpectrumPane::Unzoom() {
  const DocSpectrum& full = doc_.Slot(0);
  UnzoomSpectrum(state_, {&full, &doc_.Slot(3), static_cast<int>(doc_.compound.molecularWeight),
                          static_cast<int>(doc_.ionisation.mode)});
  update();
}

// The zeros in the signal tell listeners that no single pair is meant.
void SpectrumPane::ClearAllSelections() {
  selection_.ClearAll();
  emit selectionChanged(0, 0, false);
  update();
}

void SpectrumPane::SelectGreatestPeaks(int count) {
  // The last argument is one unit of the last decimal shown: 2 decimals give 0.01, 0 decimals give
  // 1.
  selection_.AutoSelectGreatestPeaks(doc_.Slot(0).secondPeaks.peaks, count, std::pow(0.1, doc_.GetNumOfDec()));
  update();
}

void SpectrumPane::SetLogScale(bool on) {
  state_.logScale = on;
  update();
}

void SpectrumPane::ChooseFont() {
  if (ChangeFontOfView(this, doc_, Pane::kMassSpectrum, "Font for Mass Spectrum", this)) update();
}

// The mode is kept in the document's options, not in the pane, so whatever else reads those
// options sees the same setting.
bool SpectrumPane::LossMode() const { return doc_.values.options.mzClickSetsLoss; }

// Leaving the mode drops the links made in it. lossModeChanged goes out before the pending parent
// is settled, so a listener that needs the parent should wait for pendingParentChanged.
void SpectrumPane::SetLossMode(bool on) {
  doc_.values.options.mzClickSetsLoss = on;
  if (!on) ClearAllSelections();
  emit lossModeChanged(on);
  // Setting losses, a parent from the pane is pending at once; the mouse picks one first.
  if (on && parentSource_.source != kParentMouseClick && parentSource_.parentMz > 0)
    selection_.SetParentFromPane(parentSource_.parentMz, true);
  else
    selection_.SetClickMode(1);
  emit pendingParentChanged();
  update();
}

void SpectrumPane::SetMousePosition(bool shown, bool onTop) {
  state_.showMousePosition = shown;
  // Keeps the rule that positionOnTop is never set while the position is hidden; the check marks
  // of the context menu rely on it.
  state_.positionOnTop = shown && onTop;
  update();
}

// Rebuilds the ticks on demand, so several document changes between two uses cost one rebuild. The
// reference points to the cache, whose contents change at the next rebuild.
const FragmentTickSet& SpectrumPane::fragmentTicks() {
  if (!ticksStale_) return ticks_;
  // Cleared before the early return too: when no fragments can be shown, the empty set counts as
  // current until something marks it stale again.
  ticksStale_ = false;
  ticks_ = {};
  FragmentSession& fragments = doc_.fragments();
  if (!fragments.CanShow()) return ticks_;
  const FragmentList& list = fragments.list();
  const InterpreterOptions& o = doc_.values.options;
  const std::vector<FragmentList::TickColour> colours = list.TickColours(o.ticColouringOff, o.rateLimit);
  for (int position = 0; position < list.GetCount(); ++position) {
    const double mz = list.GetFragmentMz(position);
    // Stops instead of skipping, so that tick number i stays list position i. The click code
    // passes a tick's index straight to SelectFragment, and a gap would select the wrong fragment.
    // The negated test also stops at a NaN.
    if (!(mz > 0)) break;
    const FragmentList::TickColour& c = colours[static_cast<size_t>(position)];
    ticks_.ticks.push_back({mz, c.colour, c.faint, fragments.HasDetectablePeak(mz)});
  }
  ticks_.current = list.current();
  return ticks_;
}

void SpectrumPane::SetCurrentLoss(double parentMz, double fragmentMz) {
  // A pair counts as a loss only if both masses are positive, so passing zeros removes the
  // highlight.
  currentLoss_ = {parentMz, fragmentMz, parentMz > 0 && fragmentMz > 0};
  update();
}

// Collects pointers into the document and this pane, meant for immediate use and not for keeping.
// It is not const because asking for the ticks may rebuild them.
HoverInput SpectrumPane::Hover() {
  HoverInput in;
  in.peaks = &doc_.Slot(0).secondPeaks.peaks;
  in.drawn = &drawn_;
  in.ticks = &fragmentTicks();
  in.selection = &selection_;
  in.pendingParent = selection_.pendingParent();
  in.lowResolution = doc_.tolerance.lowResolution;
  return in;
}

// Gathers what both the screen and the page draw. The scene holds pointers and a callback into
// this pane, so it is built afresh for each drawing.
SpectrumScene SpectrumPane::Scene() const {
  const DocSpectrum& full = doc_.Slot(0);
  SpectrumScene scene;
  scene.peaks = &full.secondPeaks.peaks;
  scene.maxAbundance = full.maxAbundance;
  scene.title = doc_.compound.name;
  scene.selection = &selection_;
  scene.unexplained = [this](double mz) { return doc_.IsUnexplainedPeak(mz); };
  scene.printBlackAndWhite = doc_.OptionState(OptionToggle::kPrintBlackAndWhite);
  const FragmentSession& fragments = doc_.fragments();
  // The fragment list is read only when the session can show it; otherwise the scene keeps its
  // default fragment and isotope marks.
  if (fragments.CanShow()) {
    scene.currentFragmentMz = fragments.list().GetCurrentMz();
    if (doc_.values.options.markIsotopePeaks) scene.isotopeMarks = &fragments.isotopeMarks();
  }
  return scene;
}

// The order matters: decimals, client area and bracket rows go into the state before the drawing
// routines read it. DrawSpectrumPane fills drawn_, which hover and the tests for close peaks need
// afterwards, so DrawHover comes after it.
void SpectrumPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  canvas::QtCanvas c(painter);
  c.SetFont(PaneCanvasFont(PaneFontToQFont(doc_.paneFonts[static_cast<size_t>(Pane::kMassSpectrum)])));
  state_.decimals = doc_.GetNumOfDec();
  state_.panes[kScreenPane].client = {0, 0, width(), height()};
  brackets_ = LayoutBrackets(selection_);
  state_.rowCount = brackets_.rowCount;
  DrawSpectrumPane(c, state_, kScreenPane, Scene(), &drawn_);
  DrawFragmentTicks(c, state_, kScreenPane, fragmentTicks());
  if (state_.rowCount > 1)
    DrawBrackets(c, state_, kScreenPane, brackets_, selection_, {state_.decimals, false, currentLoss_});
  // The hover lines are left out during a drag, when the rectangle takes their place.
  if (mouse_ && !dragStart_) DrawHover(c, state_, hover_, Hover());
  if (dragStart_) {
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Normalized, so the rectangle also shows when dragging up or to the left.
    painter.drawRect(QRect(*dragStart_, dragNow_).normalized());
  }
  if (mouse_ && state_.showMousePosition) DrawMousePosition(painter, *mouse_);
}

// Draws the text box for the cursor position, or nothing when the cursor is left or right of the
// inner frame, above the frame or below the client area.
void SpectrumPane::DrawMousePosition(QPainter& painter, QPoint at) const {
  const PlotPane& p = state_.screen();
  const bool inBand = at.x() >= p.frameNoBand.left && at.x() < p.frameNoBand.right && at.y() >= p.frame.top &&
                      at.y() < p.client.bottom;
  if (!inBand) return;
  const double mz = PixelToMz(at.x(), state_);
  // The abundance only on top, and only while the cursor is on the plot rather than on the title.
  const bool withAbundance = state_.positionOnTop && at.y() > (p.client.top + p.box.top) / 2;
  // -1 stands for "no abundance" and is passed on to MousePositionText.
  const double abundance = withAbundance ? std::trunc(PixelToAbundance(state_, at.y())) : -1;
  const QString text = QString::fromStdString(MousePositionText(mz, abundance, state_.decimals));
  const QFontMetrics metrics(painter.font());
  const int w = metrics.horizontalAdvance(text) + 4, h = metrics.height() + 1;
  QRect box;
  if (state_.positionOnTop) {
    box = QRect(p.frame.right - 3 - w, p.client.top, w, h);
  } else {
    // Beside the cursor, the box flips to the other side where it would leave the frame. With the
    // cursor at x 400, a width of 60 and the frame ending at 450, it would reach 467, so it moves
    // to 338 and ends at 397.
    box = QRect(at.x() + 8, at.y() + 10, w, h);
    if (box.bottom() >= p.client.bottom) box.moveTop(p.client.bottom - h - 2);
    if (box.right() >= p.frame.right) box.moveLeft(at.x() - w - 2);
  }
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  // A one-pixel outline is drawn one pixel beyond the rectangle's size, so it is shrunk to stay
  // within the box.
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.drawText(box, Qt::AlignCenter, text);
}

// Compares distances in pixels, so the reach in m/z narrows as the user zooms in. A snapped result
// is the peak's exact m/z, while the fallback is rounded to the shown decimals.
double SpectrumPane::ClickedMz(int x) const {
  const double pointed = RoundMz(PixelToMz(x, state_), state_.decimals);
  const std::vector<DocPeak>& peaks = doc_.Slot(0).secondPeaks.peaks;
  double best = -1;
  // One more than the limit, so the strict comparison below accepts 0 to 3 pixels. For a click at
  // x 200, sticks at 198 and 203 compete and 198 wins; a stick at 204 is out of reach. On a tie
  // the earlier peak stays.
  int bestDistance = kSnapPixels + 1;
  for (const DocPeak& peak : peaks) {
    if (peak.mz < state_.mzLow || peak.mz > state_.mzHigh || !(peak.abundance > 0)) continue;
    const int d = std::abs(MzToX(peak.mz, state_, kScreenPane) - x);
    if (d < bestDistance) {
      bestDistance = d;
      best = peak.mz;
    }
  }
  return best > 0 ? best : pointed;
}

// Handles a single click once the double-click interval is over. In loss mode the tick band is
// tried first, then the brackets, then the plot; a click in the band ends there even if it hits no
// tick.
void SpectrumPane::ClickAt(QPoint point) {
  if (!LossMode()) return ClickAction(point, false);
  const canvas::Rect& frame = state_.screen().frame;
  if (!frame.Contains(ToPoint(point))) return;
  // A tick makes its fragment current; a bracket its loss.
  if (GetTickBand(state_, kScreenPane).Contains(ToPoint(point))) {
    const int tick = FindFragmentTickAt(state_, fragmentTicks(), point.x(), point.y(), true);
    if (tick >= 0) {
      doc_.fragments().SelectFragment(tick, this);
      // Updating the cached index is enough here, as the ticks themselves stay the same.
      ticks_.current = doc_.fragments().list().current();
      update();
    }
    return;
  }
  if (const auto pair = BracketAt(state_, brackets_, point.x(), point.y())) {
    SetCurrentLoss(pair->first, pair->second);
    emit lossClicked(pair->first, pair->second);
    return;
  }
  if (!state_.screen().frameNoBand.Contains(ToPoint(point))) return;
  const double mz = ClickedMz(point.x());
  if (!(mz > 0)) return;
  // The parent from the parent source goes along, so the selection model can take it into account
  // when pairing the peak.
  selection_.ClickPeak(mz, parentSource_.parentMz);
  emit pendingParentChanged();
  update();
}

// Tries tick, bracket and plot in that order and puts the matching mass in value: the fragment's
// m/z, the bracket's loss (180 and 120 give 60) or the m/z pointed at. Unlike ClickAt, a miss in
// the tick band goes on to the other tests. A close peak is reported only outside loss mode.
SpectrumPane::HitKind SpectrumPane::HitTestPoint(QPoint point, double* value) {
  *value = 0;
  const canvas::Point at = ToPoint(point);
  if (GetTickBand(state_, kScreenPane).Contains(at)) {
    const int tick = FindFragmentTickAt(state_, fragmentTicks(), point.x(), point.y(), true);
    if (tick >= 0) {
      *value = ticks_.ticks[static_cast<size_t>(tick)].mz;
      return HitKind::kTick;
    }
  }
  if (const auto pair = BracketAt(state_, brackets_, point.x(), point.y())) {
    *value = pair->first - pair->second;
    return HitKind::kBracket;
  }
  if (!state_.screen().box.Contains(at)) return HitKind::kNothing;
  if (LossMode()) {
    *value = ClickedMz(point.x());
    return *value > 0 ? HitKind::kPlot : HitKind::kNothing;
  }
  *value = RoundMz(PixelToMz(point.x(), state_), state_.decimals);
  if (!(*value > 0)) return HitKind::kNothing;
  // A formula click takes the peak nearest the pointer; a peak of a tight run is marked as such.
  const double snapped = SnapToPeak(*value, state_, Hover());
  const std::vector<DocPeak>& peaks = doc_.Slot(0).secondPeaks.peaks;
  // The binary search needs the peaks in ascending m/z. The exact comparison that follows tells a
  // snapped peak from a bare pointed m/z.
  const auto it = std::lower_bound(peaks.begin(), peaks.end(), snapped, [](const DocPeak& p, double v) { return p.mz < v; });
  const size_t index = static_cast<size_t>(it - peaks.begin());
  *value = snapped;
  // closePeaks starts at firstPeak, not at peak 0: with firstPeak 40, peak 43 has its mark at
  // index 3. Both bounds are checked because the peak may lie outside the drawn window.
  if (it != peaks.end() && it->mz == snapped && index >= drawn_.firstPeak &&
      index - drawn_.firstPeak < drawn_.closePeaks.size() && drawn_.closePeaks[index - drawn_.firstPeak])
    return HitKind::kClosePeak;
  return HitKind::kPlot;
}

// An odd selector asks for the calculator pane. That signal goes out before the hint, so a pane
// opened by a directly connected slot can already receive the mass.
void SpectrumPane::SendNominalMass(double mz, double selector) {
  // A mass for the Formula Calculator is shown there, also when its pane was closed.
  if (static_cast<int>(selector) % 2 != 0) emit formulaCalculatorWanted();
  HintPayload payload;
  payload.values = std::make_pair(mz, selector);
  doc_.UpdateAllViews(this, kHintNominalMass, payload);
}

// In loss mode this is reached by double clicks alone, since ClickAt handles single clicks there.
// Otherwise a single click sends the mass, and a double click opens a run of close peaks or
// unzooms.
void SpectrumPane::ClickAction(QPoint point, bool doubleClick) {
  double value = 0;
  HitKind kind = HitTestPoint(point, &value);
  // Without a mass under the pointer nothing happens, so a double click there does not unzoom
  // either.
  if (std::abs(value) < kSameMzTolerance) return;
  // Only a double click opens a run; for a single click the close peak is an ordinary place in the
  // plot.
  if (!doubleClick && kind == HitKind::kClosePeak) kind = HitKind::kPlot;
  if (doubleClick && kind != HitKind::kClosePeak && !LossMode()) {
    Unzoom();
    // After unzooming, no mass is sent, but value is kept and still selects the nearest fragment
    // below.
    kind = HitKind::kNothing;
  }
  switch (kind) {
    case HitKind::kPlot:
      // A mass sent from the plot ends a pairing that was waiting for its fragment.
      if (selection_.pendingParent() > 0) {
        selection_.ReleasePendingParent();
        emit pendingParentChanged();
      }
      // Setting losses, the double-clicked m/z is offered as the parent.
      SendNominalMass(value, LossMode() ? 0 : 1);
      break;
    case HitKind::kClosePeak:
      ZoomOntoCloseRun(value);
      break;
    case HitKind::kTick:
    case HitKind::kBracket:
      SendNominalMass(RoundMz(value, state_.decimals), 1);
      break;
    case HitKind::kNothing:
      break;
  }
  if (LossMode()) return update();
  // Outside loss mode the nearest fragment becomes current as well. A negative index means there
  // is none to select.
  const int fragment = NearestFragmentTo(state_, fragmentTicks(), value);
  if (fragment >= 0) {
    doc_.fragments().SelectFragment(fragment, this);
    ticksStale_ = true;
  }
  update();
}

// Sets the window around the run of close peaks nearest to mz. It relies on the marks of the last
// painting, so without drawn peaks it does nothing.
void SpectrumPane::ZoomOntoCloseRun(double mz) {
  const std::vector<DocPeak>& peaks = doc_.Slot(0).secondPeaks.peaks;
  const size_t first = drawn_.firstPeak, count = drawn_.closePeaks.size();
  if (count == 0) return;
  size_t nearest = first;
  for (size_t i = first; i < first + count && i < peaks.size(); ++i)
    if (std::abs(peaks[i].mz - mz) < std::abs(peaks[nearest].mz - mz)) nearest = i;
  // One percent of the visible range, measured from the nearest peak and not from neighbour to
  // neighbour, so a long chain of close peaks cannot grow without limit. A window from 100 to 300
  // gives a reach of 2.
  const double reach = 0.01 * (state_.mzHigh - state_.mzLow);
  const auto close = [&](size_t i) {
    return i >= first && i < first + count && i < peaks.size() && drawn_.closePeaks[i - first] &&
           std::abs(peaks[i].mz - peaks[nearest].mz) < reach;
  };
  if (!close(nearest)) return;
  // Grows the run both ways while the peaks stay close. The test against first comes before low -
  // 1, which would wrap around at index 0.
  size_t low = nearest, high = nearest;
  while (low > first && close(low - 1)) --low;
  while (close(high + 1)) ++high;
  const double span = peaks[high].mz - peaks[low].mz;
  if (!(span > 0)) return;  // a run of one peak: a window of no width would show nothing
  // The run's lowest peak lands in the middle, and the run fills the quarter to its right. A run
  // from 149.9 to 150.3 gives a window from 149.1 to 150.7.
  state_.mzLow = peaks[low].mz - 2 * span;
  state_.mzHigh = peaks[low].mz + 2 * span;
  state_.abundanceLow = 0;
  state_.abundanceHigh = doc_.Slot(0).maxAbundance;
  update();
}

// A set dragStart_ means a left press is in progress. Whether it was a click or a drag is decided
// at the release.
void SpectrumPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragStart_ = event->position().toPoint();
  dragNow_ = *dragStart_;
}

void SpectrumPane::mouseMoveEvent(QMouseEvent* event) {
  mouse_ = event->position().toPoint();
  if (event->buttons() == Qt::NoButton && !dragStart_)
    emit statusPrompt("L-Click: Select, R-Click: Menu, L-DblClk: send or set parent., L-Drag: zoom");
  if (dragStart_) dragNow_ = *mouse_;
  // Recomputed on every move, also during a drag, so the hover figure is up to date when the drag
  // ends.
  hover_ = ComputeHover(state_, ToPoint(*mouse_), Hover());
  update();
}

// Zooms for a drag and schedules a click otherwise. The second release of a double click finds
// dragStart_ empty, because mouseDoubleClickEvent cleared it, and so does not start another click.
void SpectrumPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragStart_) return QWidget::mouseReleaseEvent(event);
  const QPoint start = *dragStart_, end = event->position().toPoint();
  dragStart_.reset();
  const canvas::Rect& box = state_.screen().box;
  // 1 is left of the box, -1 is right of it and 0 is within its columns; the right edge itself
  // counts as outside.
  const auto side = [&](QPoint p) { return p.x() < box.left ? 1 : p.x() >= box.right ? -1 : 0; };
  // Press and release on the same side outside the box (the abundance labels) do nothing.
  if (side(start) != 0 && side(start) == side(end)) return update();
  // A drag that ends outside the box reaches to its edge: with a box from 50 to 450, a release at
  // x 500 counts as 449. The inner maximum keeps the limits in order for an empty box, as
  // std::clamp requires.
  const auto clamp = [&](QPoint p) {
    return canvas::Point{std::clamp(p.x(), box.left, std::max(box.left, box.right - 1)),
                         std::clamp(p.y(), box.top, std::max(box.top, box.bottom - 1))};
  };
  const DragResult result = ApplyDragZoom(state_, clamp(start), clamp(end), doc_.Slot(0).maxAbundance);
  if (result == DragResult::kClick) {
    // The unclamped point is kept, because ticks and brackets are hit-tested outside the box as
    // well.
    clickPoint_ = end;
    clickTimer_.start(QApplication::doubleClickInterval());
  }
  update();
}

void SpectrumPane::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first release of the double click has already started the timer; stopping it keeps the
  // single-click action from running too.
  clickTimer_.stop();
  dragStart_.reset();
  if (event->button() != Qt::LeftButton) return;
  ClickAction(event->position().toPoint(), true);
}

// Moves or scales the window on key press, while stepping through fragments waits for the release.
// Space is only remembered here, as a modifier for the keys that follow.
void SpectrumPane::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    spaceHeld_ = true;
    return;
  }
  WindowKey key;
  switch (event->key()) {
    case Qt::Key_Left: key = WindowKey::kLeft; break;
    case Qt::Key_Right: key = WindowKey::kRight; break;
    case Qt::Key_Plus:
    // Plus shares its key with the equals sign on many keyboards, so both count and Shift is not
    // needed.
    case Qt::Key_Equal: key = WindowKey::kPlus; break;
    case Qt::Key_Minus: key = WindowKey::kMinus; break;
    default: return QWidget::keyPressEvent(event);
  }
  const KeyState keys{1, (event->modifiers() & Qt::ControlModifier) != 0, spaceHeld_};
  const DocSpectrum& full = doc_.Slot(0);
  if (ApplyWindowKey(state_, key, keys, full.highMz, full.maxAbundance)) update();
}

void SpectrumPane::keyReleaseEvent(QKeyEvent* event) {
  // A held key can produce repeated release events. Ignoring them gives one fragment step per key
  // press and keeps spaceHeld_ set while Space is down.
  if (event->isAutoRepeat()) return QWidget::keyReleaseEvent(event);
  const bool plain = !spaceHeld_ && !(event->modifiers() & Qt::ControlModifier);
  FragmentSession& fragments = doc_.fragments();
  switch (event->key()) {
    case Qt::Key_Space: spaceHeld_ = false; break;
    // Without Control or Space the keys step through the fragments.
    case Qt::Key_Home:
      if (plain) fragments.SelectFragment(0, this);
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (plain) fragments.StepFragmentByKey(event->key() == Qt::Key_Right, this);
      break;
    default: return QWidget::keyReleaseEvent(event);
  }
  ticksStale_ = true;
  update();
}

// With no mouse position, paintEvent draws neither hover lines nor the position text.
void SpectrumPane::leaveEvent(QEvent*) {
  mouse_.reset();
  hover_ = {};
  update();
}

void SpectrumPane::contextMenuEvent(QContextMenuEvent* event) {
  // exec runs its own event loop, in which a pending click could still fire behind the menu, so
  // the click and any drag are dropped first.
  clickTimer_.stop();
  dragStart_.reset();
  QMenu menu(this);
  const auto add = [this](QMenu* to, const char* text, const char* prompt, auto run) {
    QAction* a = to->addAction(text, this, run);
    a->setStatusTip(prompt);
    return a;
  };
  // Setting the check mark does not trigger an action, so building the menu runs no command.
  const auto check = [](QAction* a, bool on) {
    a->setCheckable(true);
    a->setChecked(on);
  };
  add(&menu, "&Unzoom", "Unzoom the mass spectrum", [this] { Unzoom(); });
  menu.addSeparator();
  QMenu* position = menu.addMenu("Show Mouse &Position");
  check(add(position, "On &Cursor", "Show Mouse Position On Cursor", [this] { SetMousePosition(true, false); }),
        state_.showMousePosition && !state_.positionOnTop);
  check(add(position, "On &Top", "Show Mouse Position on the top of the Mass Spectrum View",
            [this] { SetMousePosition(true, true); }),
        state_.showMousePosition && state_.positionOnTop);
  check(add(position, "&Off", "Do not Show Mouse Position", [this] { SetMousePosition(false, false); }),
        !state_.showMousePosition);
  menu.addSeparator();
  check(add(&menu, "&Log Scale for Spectra", "Switch between normal and log display",
            [this] { SetLogScale(!state_.logScale); }),
        state_.logScale);
  QMenu* action = menu.addMenu("Action on m/z click");
  action->setObjectName("clickActionMenu");
  check(add(action, "Set loss value", "Send clicked mass to Selected m/z", [this] { SetLossMode(true); }), LossMode());
  check(add(action, "Calculate formula", "Send clicked mass to Formula calculator", [this] { SetLossMode(false); }),
        !LossMode());
  menu.addSeparator();
  AddMenuMzItems(menu, event->pos());
  add(&menu, "Set fragmentation options", "Set fragmentation options", [this] { emit fragmentOptionsRequested(); });
  if (LossMode()) AddClearMenu(menu);
  add(&menu, "Spectrum Quality", "Spectrum Quality", [this] { emit spectrumQualityRequested(); })
      ->setEnabled(doc_.QualityAvailable());
  menu.addAction("&Cancel")->setStatusTip("Cancel Operation");
  menu.exec(event->globalPos());
  update();
}

// Adds the commands for the mass under the pointer. Opening the menu on a bracket makes that loss
// current, which is the one "Clear Selected" then removes.
void SpectrumPane::AddMenuMzItems(QMenu& menu, QPoint at) {
  double mz = 0;
  const HitKind kind = HitTestPoint(at, &mz);
  if (kind == HitKind::kBracket) {
    if (const auto pair = BracketAt(state_, brackets_, at.x(), at.y())) SetCurrentLoss(pair->first, pair->second);
  }
  // FindFragmentAtMz counts from 1, so a result above 0 means a fragment was found.
  const bool fragmentAt = ticks_.current >= 0 && doc_.fragments().FindFragmentAtMz(mz) > 0;
  // Only a place in the plot is measured from the pending parent.
  const double reference = kind == HitKind::kPlot ? selection_.pendingParent() : 0;
  for (const MenuMzItem& item : MenuMzItems(mz, reference, state_.decimals, fragmentAt)) {
    const int command = item.command;
    // The mass is captured by value, since the mouse has moved on by the time an entry is chosen.
    menu.addAction(QString::fromStdString(item.text), this, [this, command, mz] { RunMenuMzCommand(command, mz); })
        ->setStatusTip(QString::fromStdString(item.text));
  }
}

void SpectrumPane::RunMenuMzCommand(int command, double mz) {
  // Refuses zero, negative and NaN masses, so no view receives them.
  if (!(mz > 0)) return;
  HintPayload payload;
  switch (command) {
    case kMenuMzToFormulaCalc:
      emit formulaCalculatorWanted();
      payload.values = std::make_pair(mz, 1.0);
      doc_.UpdateAllViews(this, kHintNominalMass, payload);
      break;
    case kMenuMzToParent:
      payload.values = std::make_pair(mz, 10.0);
      doc_.UpdateAllViews(this, kHintNominalMass, payload);
      break;
    case kMenuMzToIsotopeCalc:
      payload.values =
          std::make_pair(mz, static_cast<double>(IsotopeCalcFlag(mz, static_cast<int>(doc_.compound.molecularWeight))));
      doc_.UpdateAllViews(this, kHintIsotopeCalculator, payload);
      break;
    case kMenuMzHighlightFragment: {
      const int position = doc_.fragments().FindFragmentAtMz(mz);
      if (position <= 0) return;
      // From the count starting at 1 to the list index starting at 0: position 3 selects index 2.
      doc_.fragments().SelectFragment(position - 1, this);
      ticksStale_ = true;
      update();
      break;
    }
    default:
      break;
  }
}

// Adds no submenu when nothing is selected. Its actions read currentLoss_ and the selection when
// chosen, not when the menu is built.
void SpectrumPane::AddClearMenu(QMenu& menu) {
  const std::vector<double> listed = selection_.ListedPeaks();
  if (listed.empty()) return;
  QMenu* clear = menu.addMenu("Clear m/z Selections");
  clear->addAction("Clear All m/z", this, [this] { ClearAllSelections(); })->setStatusTip("Clear All m/z");
  QAction* selected = clear->addAction("Clear Selected", this, [this] {
    // The highlight is dropped only if the link was really cleared; otherwise it stays on the
    // bracket.
    if (currentLoss_.valid && selection_.ClearLoss(currentLoss_.parent, currentLoss_.fragment)) {
      currentLoss_ = {};
      emit selectionChanged(0, 0, false);
    }
    update();
  });
  selected->setStatusTip("Clear Selected");
  for (size_t row = 0; row < listed.size() && row <= kSelectionSlots; ++row) {
    // Each listed peak in its slot colour; choosing it releases its links.
    QPixmap swatch(12, 12);
    const canvas::Color c = selection_.SlotColourOfMz(listed[row], canvas::kBlack);
    swatch.fill(QColor(canvas::RedOf(c), canvas::GreenOf(c), canvas::BlueOf(c)));
    // The action passes the row number and not the m/z, so it holds only while the list keeps the
    // order it had when the menu was built.
    const int r = static_cast<int>(row);
    QAction* a = clear->addAction(QIcon(swatch), QString::number(listed[row], 'f', std::clamp(state_.decimals, 0, 8)),
                                  this, [this, r] {
                                    selection_.DeselectListedPeak(r);
                                    emit selectionChanged(0, 0, false);
                                    update();
                                  });
    a->setStatusTip("Deselect this peak");
  }
}

canvas::FontSpec SpectrumPane::PrintFont() const {
  // The printer font when one was chosen, else the pane's; its point size at the printer's
  // resolution.
  const QFont font =
      PrinterFontOf(doc_, Pane::kMassSpectrum).value_or(PaneFontToQFont(doc_.paneFonts[static_cast<size_t>(Pane::kMassSpectrum)]));
  // Qt reports a point size of -1 for a font set in pixels; 8 points are used then.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 8;
  canvas::FontSpec pageFont = PaneCanvasFont(font);
  // A point is 1/72 inch, so at a resolution of 300, for example, 12 points come to 50 pixels. The
  // result is at least 1.
  pageFont.pixelHeight = std::max(1, static_cast<int>(std::lround(points * kPrintResolution / 72)));
  return pageFont;
}

// Shared by the PDF and the preview, so both get the same paper, orientation and resolution.
PageFormat SpectrumPane::PrintFormat() const {
  return {QPageSize::A4, QPageLayout::Landscape, kPrintResolution, Caption()};
}

bool SpectrumPane::PrintToPdf(const QString& file) {
  return PrintPageToPdf(file, PrintFormat(), [this](QPainter& painter, const QPaintDevice& page) {
    return PaintPrintPage(painter, page);
  });
}

QString SpectrumPane::PrintPreview(QWidget* parent) {
  return PreviewPage(parent, PrintFormat(), [this](QPainter& painter, const QPaintDevice& page) {
    return PaintPrintPage(painter, page);
  });
}

// Draws the caption and then the plot in the space left below it. The printer pane is set up in
// state_ first, because the copy made further down has to contain it.
bool SpectrumPane::PaintPrintPage(QPainter& painter, const QPaintDevice& writer) {
  canvas::QtCanvas c(painter, true);
  const canvas::FontSpec pageFont = PrintFont();
  c.SetFont(pageFont);
  const QRect page = QRect(0, 0, writer.width(), writer.height()).adjusted(kPageMargin, kPageMargin, -kPageMargin,
                                                                             -kPageMargin);
  PlotPane& pane = state_.panes[kPrinterPane];
  // QRect's right and bottom are the last pixels inside, while the canvas rectangle ends one past
  // them, hence the + 1.
  pane.client = {page.left(), page.top(), page.right() + 1, page.bottom() + 1};
  pane.marginColor = pane.plotColor = canvas::kWhite;
  const QString caption = Caption();
  if (!caption.isEmpty()) {
    painter.setFont(canvas::QtCanvas::ToQFont(pageFont));
    const QFontMetrics metrics(painter.font());
    const int h = metrics.height();
    // Reserves the estimated text lines plus one for spacing. A caption 2500 wide on a page of
    // 2000 with line height 40 gives (1 + 2) * 40 = 120: 20 above, 80 for two lines of text, 20
    // below.
    const int band = (metrics.horizontalAdvance(caption) / std::max(page.width(), 1) + 2) * h;
    painter.setPen(Qt::black);
    painter.drawText(QRect(page.left(), page.top() + h / 2, page.width(), band - h), Qt::AlignHCenter | Qt::TextWordWrap,
                     caption);
    pane.client.top += band;
  }
  // Set here as well, so the page does not depend on a screen painting having come first.
  state_.decimals = doc_.GetNumOfDec();
  SpectrumPlotState printed = state_;  // the page's layout must not disturb the screen's
  // drawn_ is not passed, so clicks and hover go on using what the screen shows.
  DrawSpectrumPane(c, printed, kPrinterPane, Scene());
  DrawFragmentTicks(c, printed, kPrinterPane, fragmentTicks());
  if (printed.rowCount > 1)
    DrawBrackets(c, printed, kPrinterPane, brackets_, selection_,
                 {state_.decimals, doc_.OptionState(OptionToggle::kPrintBlackAndWhite), currentLoss_});
  return true;
}

}  // namespace brenzik
