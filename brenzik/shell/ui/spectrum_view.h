#pragma once
// The "Mass Spectrum" pane: draws slot 0 of the document through the canvas, zooms with the
// mouse (drag a rectangle, double-click to unzoom or to open a run of close peaks) and the
// keys (Control or Space with the arrows, Control with plus and minus), selects peaks and
// pairs parents with fragments by clicks, shows the m/z and abundance under the mouse, and
// prints itself on a PDF page under its caption. Above the spectrum stand a tick for every
// fragment of the structure and the loss brackets of the linked peaks; lines follow the
// mouse to the peak or tick under it and measure the loss from a pending parent.

#include <QTimer>
#include <QWidget>

class QMenu;

#include <optional>

#include "brenzik/shell/ui/page_printing.h"
#include "brenzik/shell/doc_hints.h"
#include "brenzik/spectrum_view/fragment_ticks.h"
#include "brenzik/spectrum_view/hover_feedback.h"
#include "brenzik/spectrum_view/loss_brackets.h"
#include "brenzik/spectrum_view/parent_source.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_state.h"
#include "brenzik/spectrum_view/spectrum_drawing.h"

namespace brenzik {

class BrenzikDoc;

class SpectrumPane : public QWidget, public DocView {
  Q_OBJECT
 public:
  SpectrumPane(BrenzikDoc& doc, QWidget* parent = nullptr);
  ~SpectrumPane() override;
  void OnUpdate(DocView* sender, int hint, const HintPayload& payload) override;

  const PeakSelectionModel& selection() const { return selection_; }
  const SpectrumPlotState& plotState() const { return state_; }
  const BracketLayout& brackets() const { return brackets_; }
  const CurrentLoss& currentLoss() const { return currentLoss_; }
  const FragmentTickSet& fragmentTicks();
  const HoverFigure& hover() const { return hover_; }
  // The bracket of this pair is drawn highlighted.
  void SetCurrentLoss(double parentMz, double fragmentMz);
  // Runs a command of the context menu for `mz` (the m/z under the mouse when it opened).
  void RunMenuMzCommand(int command, double mz);
  QString Caption() const;
  void Unzoom();
  void ClearAllSelections();
  // The "Select" button of the "Selected m/z" pane.
  void SelectGreatestPeaks(int count);
  void SetLogScale(bool on);
  // The pane's "Font" command.
  void ChooseFont();
  // "Action on m/z click": "Set loss value" (clicks pair parents with fragments) or
  // "Calculate formula" (a click sends its m/z to the Formula Calculator).
  void SetLossMode(bool on);
  bool LossMode() const;
  const ParentSourceState& parentSource() const { return parentSource_; }
  // Mouse position shown on the cursor, on top of the pane, or not at all.
  void SetMousePosition(bool shown, bool onTop);
  // One page: the caption word-wrapped at the top, the spectrum below. False when the file
  // cannot be written.
  bool PrintToPdf(const QString& file);
  // The page PrintToPdf writes, in the print preview; where its print button could not print
  // (PreviewPage).
  QString PrintPreview(QWidget* parent);

 signals:
  // The caption names the compound on show.
  void captionChanged(const QString& caption);
  // A parent-fragment link was made or released; (0, 0, false) after a clearing.
  void selectionChanged(double parentMz, double fragmentMz, bool added);
  // A loss bracket was clicked.
  void lossClicked(double parentMz, double fragmentMz);
  // Context-menu commands the main window runs.
  void fragmentOptionsRequested();
  void spectrumQualityRequested();
  void formulaCalculatorWanted();
  // The action on m/z click changed; the main window shows the pane that takes the clicks.
  void lossModeChanged(bool on);
  // A click or the parent source may have changed the pending parent.
  void pendingParentChanged();
  // The pane's prompt in the status bar.
  void statusPrompt(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  PageFormat PrintFormat() const;
  bool PaintPrintPage(QPainter& painter, const QPaintDevice& page);
  // The page's font at the printer's resolution.
  canvas::FontSpec PrintFont() const;
  SpectrumScene Scene() const;
  void ClickAt(QPoint point);
  // A click in "Calculate formula" mode, or a double click: the m/z goes to the Formula
  // Calculator (or, for a double click in "Set loss value" mode, to the parent m/z).
  void ClickAction(QPoint point, bool doubleClick);
  // What lies under a point: a fragment tick, a loss bracket, a place in the plot, a close peak.
  enum class HitKind { kNothing, kTick, kBracket, kPlot, kClosePeak };
  HitKind HitTestPoint(QPoint point, double* value);
  void SendNominalMass(double mz, double selector);
  void ZoomOntoCloseRun(double mz);
  // The m/z a click at column x means: a stick within 3 pixels, else the pointed m/z.
  double ClickedMz(int x) const;
  void DrawMousePosition(QPainter& painter, QPoint at) const;
  HoverInput Hover();
  void AddMenuMzItems(QMenu& menu, QPoint at);
  void AddClearMenu(QMenu& menu);

  BrenzikDoc& doc_;
  SpectrumPlotState state_;
  PeakSelectionModel selection_;
  DrawnWindow drawn_;
  std::optional<QPoint> dragStart_;
  QPoint dragNow_;
  std::optional<QPoint> mouse_;
  QTimer clickTimer_;  // a release becomes a click once no double click follows it
  QPoint clickPoint_;
  bool spaceHeld_ = false;
  BracketLayout brackets_;
  CurrentLoss currentLoss_;
  FragmentTickSet ticks_;
  bool ticksStale_ = true;  // the fragment list or its options may have changed
  HoverFigure hover_;
  ParentSourceState parentSource_;
};

}  // namespace brenzik
