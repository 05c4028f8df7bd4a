#include "brenzik/shell/ui/spectrum_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "brenzik/document/ionisation.h"
#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/shell/ui/panes.h"
#include "brenzik/spectrum_view/caption.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "common/canvas_qt/qt_canvas.h"
#include "common/chem/element_tables.h"

namespace brenzik {
namespace {

constexpr int kSnapPixels = 3;
constexpr int kPrintResolution = 300;
constexpr int kPageMargin = 10;

canvas::Point ToPoint(QPoint p) { return {p.x(), p.y()}; }

}  // namespace

SpectrumPane::SpectrumPane(BrenzikDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  doc_.AddView(this);
  setMinimumSize(0, 0);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  selection_.warn = [this](const std::string& text) { doc_.Warn(text); };
  selection_.notify = [this](ListChange, int parentSlot, int fragmentSlot, bool added) {
    emit selectionChanged(selection_.slot(parentSlot).mz, selection_.slot(fragmentSlot).mz, added);
  };
  clickTimer_.setSingleShot(true);
  connect(&clickTimer_, &QTimer::timeout, this, [this] { ClickAt(clickPoint_); });
  Unzoom();
}

SpectrumPane::~SpectrumPane() { doc_.RemoveView(this); }

void SpectrumPane::OnUpdate(DocView*, int hint, const HintPayload&) {
  if (hint == kHintNewData) {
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
  facts.hasMolecularWeight = doc_.HasMolecularWeight();
  facts.parentIonMass = ParentIonMass(doc_.ionisation, doc_.compound.parentMass, doc_.compound.molecularWeight,
                                      chem::BuiltInElementTables());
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

void SpectrumPane::ClearAllSelections() {
  selection_.ClearAll();
  emit selectionChanged(0, 0, false);
  update();
}

void SpectrumPane::SelectGreatestPeaks(int count) {
  selection_.AutoSelectGreatestPeaks(doc_.Slot(0).secondPeaks.peaks, count, std::pow(0.1, doc_.GetNumOfDec()));
  update();
}

void SpectrumPane::SetLogScale(bool on) {
  state_.logScale = on;
  update();
}

void SpectrumPane::SetMousePosition(bool shown, bool onTop) {
  state_.showMousePosition = shown;
  state_.positionOnTop = shown && onTop;
  update();
}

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
  if (fragments.CanShow()) scene.currentFragmentMz = fragments.list().GetCurrentMz();
  return scene;
}

void SpectrumPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  canvas::QtCanvas c(painter);
  c.SetFont(PaneCanvasFont(PaneFontToQFont(doc_.paneFonts[static_cast<size_t>(Pane::kMassSpectrum)])));
  state_.decimals = doc_.GetNumOfDec();
  state_.panes[kScreenPane].client = {0, 0, width(), height()};
  DrawSpectrumPane(c, state_, kScreenPane, Scene(), &drawn_);
  if (dragStart_) {
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(*dragStart_, dragNow_).normalized());
  }
  if (mouse_ && state_.showMousePosition) DrawMousePosition(painter, *mouse_);
}

void SpectrumPane::DrawMousePosition(QPainter& painter, QPoint at) const {
  const PlotPane& p = state_.screen();
  const bool inBand = at.x() >= p.frameNoBand.left && at.x() < p.frameNoBand.right && at.y() >= p.frame.top &&
                      at.y() < p.client.bottom;
  if (!inBand) return;
  const double mz = PixelToMz(at.x(), state_);
  // The abundance only on top, and only while the cursor is on the plot rather than on the title.
  const bool withAbundance = state_.positionOnTop && at.y() > (p.client.top + p.box.top) / 2;
  const double abundance = withAbundance ? std::trunc(PixelToAbundance(state_, at.y())) : -1;
  const QString text = QString::fromStdString(MousePositionText(mz, abundance, state_.decimals));
  const QFontMetrics metrics(painter.font());
  const int w = metrics.horizontalAdvance(text) + 4, h = metrics.height() + 1;
  QRect box;
  if (state_.positionOnTop) {
    box = QRect(p.frame.right - 3 - w, p.client.top, w, h);
  } else {
    box = QRect(at.x() + 8, at.y() + 10, w, h);
    if (box.bottom() >= p.client.bottom) box.moveTop(p.client.bottom - h - 2);
    if (box.right() >= p.frame.right) box.moveLeft(at.x() - w - 2);
  }
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.drawText(box, Qt::AlignCenter, text);
}

double SpectrumPane::ClickedMz(int x) const {
  const double pointed = RoundMz(PixelToMz(x, state_), state_.decimals);
  const std::vector<DocPeak>& peaks = doc_.Slot(0).secondPeaks.peaks;
  double best = -1;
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

void SpectrumPane::ClickAt(QPoint point) {
  const canvas::Rect& frame = state_.screen().frame;
  if (!frame.Contains(ToPoint(point))) return;
  const double mz = ClickedMz(point.x());
  if (!(mz > 0)) return;
  selection_.ClickPeak(mz);
  update();
}

void SpectrumPane::ZoomOntoCloseRun(double mz) {
  const std::vector<DocPeak>& peaks = doc_.Slot(0).secondPeaks.peaks;
  const size_t first = drawn_.firstPeak, count = drawn_.closePeaks.size();
  if (count == 0) return;
  size_t nearest = first;
  for (size_t i = first; i < first + count && i < peaks.size(); ++i)
    if (std::abs(peaks[i].mz - mz) < std::abs(peaks[nearest].mz - mz)) nearest = i;
  const double reach = 0.01 * (state_.mzHigh - state_.mzLow);
  const auto close = [&](size_t i) {
    return i >= first && i < first + count && i < peaks.size() && drawn_.closePeaks[i - first] &&
           std::abs(peaks[i].mz - peaks[nearest].mz) < reach;
  };
  if (!close(nearest)) return;
  size_t low = nearest, high = nearest;
  while (low > first && close(low - 1)) --low;
  while (close(high + 1)) ++high;
  const double span = peaks[high].mz - peaks[low].mz;
  if (!(span > 0)) return;  // a run of one peak: a window of no width would show nothing
  state_.mzLow = peaks[low].mz - 2 * span;
  state_.mzHigh = peaks[low].mz + 2 * span;
  state_.abundanceLow = 0;
  state_.abundanceHigh = doc_.Slot(0).maxAbundance;
  update();
}

void SpectrumPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragStart_ = event->position().toPoint();
  dragNow_ = *dragStart_;
}

void SpectrumPane::mouseMoveEvent(QMouseEvent* event) {
  mouse_ = event->position().toPoint();
  if (dragStart_) dragNow_ = *mouse_;
  update();
}

void SpectrumPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragStart_) return QWidget::mouseReleaseEvent(event);
  const QPoint start = *dragStart_, end = event->position().toPoint();
  dragStart_.reset();
  const canvas::Rect& box = state_.screen().box;
  const auto side = [&](QPoint p) { return p.x() < box.left ? 1 : p.x() >= box.right ? -1 : 0; };
  // Press and release on the same side outside the box (the abundance labels) do nothing.
  if (side(start) != 0 && side(start) == side(end)) return update();
  const auto clamp = [&](QPoint p) {
    return canvas::Point{std::clamp(p.x(), box.left, std::max(box.left, box.right - 1)),
                         std::clamp(p.y(), box.top, std::max(box.top, box.bottom - 1))};
  };
  const DragResult result = ApplyDragZoom(state_, clamp(start), clamp(end), doc_.Slot(0).maxAbundance);
  if (result == DragResult::kClick) {
    clickPoint_ = end;
    clickTimer_.start(QApplication::doubleClickInterval());
  }
  update();
}

void SpectrumPane::mouseDoubleClickEvent(QMouseEvent* event) {
  clickTimer_.stop();
  dragStart_.reset();
  if (event->button() != Qt::LeftButton) return;
  const double mz = PixelToMz(static_cast<int>(event->position().x()), state_);
  const double before = state_.mzHigh - state_.mzLow;
  ZoomOntoCloseRun(mz);
  if (state_.mzHigh - state_.mzLow == before) Unzoom();
}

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
    case Qt::Key_Equal: key = WindowKey::kPlus; break;
    case Qt::Key_Minus: key = WindowKey::kMinus; break;
    default: return QWidget::keyPressEvent(event);
  }
  const KeyState keys{1, (event->modifiers() & Qt::ControlModifier) != 0, spaceHeld_};
  const DocSpectrum& full = doc_.Slot(0);
  if (ApplyWindowKey(state_, key, keys, full.highMz, full.maxAbundance)) update();
}

void SpectrumPane::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) spaceHeld_ = false;
  QWidget::keyReleaseEvent(event);
}

void SpectrumPane::leaveEvent(QEvent*) {
  mouse_.reset();
  update();
}

void SpectrumPane::contextMenuEvent(QContextMenuEvent* event) {
  clickTimer_.stop();
  dragStart_.reset();
  QMenu menu(this);
  QMenu* position = menu.addMenu("Show Mouse Position");
  const auto addChoice = [&](const char* text, bool checked, auto run) {
    QAction* a = position->addAction(text, this, run);
    a->setCheckable(true);
    a->setChecked(checked);
  };
  addChoice("On &Cursor", state_.showMousePosition && !state_.positionOnTop, [this] { SetMousePosition(true, false); });
  addChoice("On &Top", state_.showMousePosition && state_.positionOnTop, [this] { SetMousePosition(true, true); });
  addChoice("&Off", !state_.showMousePosition, [this] { SetMousePosition(false, false); });
  QAction* log = menu.addAction("&Log Scale for Spectra", this, [this] { SetLogScale(!state_.logScale); });
  log->setCheckable(true);
  log->setChecked(state_.logScale);
  menu.addAction("&Unzoom", this, [this] { Unzoom(); });
  menu.addSeparator();
  menu.addAction("Clear All m/z", this, [this] { ClearAllSelections(); });
  menu.addAction("&Cancel");
  menu.exec(event->globalPos());
  update();
}

bool SpectrumPane::PrintToPdf(const QString& file) {
  QPdfWriter writer(file);
  writer.setResolution(kPrintResolution);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setTitle(Caption());
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  QFont font = PaneFontToQFont(doc_.paneFonts[static_cast<size_t>(Pane::kMassSpectrum)]);
  // The pane's point size at the printer's resolution.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 8;
  canvas::QtCanvas c(painter, true);
  canvas::FontSpec pageFont = PaneCanvasFont(font);
  pageFont.pixelHeight = std::max(1, static_cast<int>(std::lround(points * kPrintResolution / 72)));
  c.SetFont(pageFont);
  const QRect page = QRect(0, 0, writer.width(), writer.height()).adjusted(kPageMargin, kPageMargin, -kPageMargin,
                                                                             -kPageMargin);
  PlotPane& pane = state_.panes[kPrinterPane];
  pane.client = {page.left(), page.top(), page.right() + 1, page.bottom() + 1};
  pane.marginColor = pane.plotColor = canvas::kWhite;
  const QString caption = Caption();
  if (!caption.isEmpty()) {
    painter.setFont(canvas::QtCanvas::ToQFont(pageFont));
    const QFontMetrics metrics(painter.font());
    const int h = metrics.height();
    const int band = (metrics.horizontalAdvance(caption) / std::max(page.width(), 1) + 2) * h;
    painter.setPen(Qt::black);
    painter.drawText(QRect(page.left(), page.top() + h / 2, page.width(), band - h), Qt::AlignHCenter | Qt::TextWordWrap,
                     caption);
    pane.client.top += band;
  }
  state_.decimals = doc_.GetNumOfDec();
  SpectrumPlotState printed = state_;  // the page's layout must not disturb the screen's
  DrawSpectrumPane(c, printed, kPrinterPane, Scene());
  return painter.end();
}

}  // namespace brenzik
