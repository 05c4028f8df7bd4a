#pragma once
// The "Structure" pane: the compound's structure with the current fragment highlighted and
// the fragment information box above it. A click steps to the previous fragment, a right
// click to the next, a double click back two; Home, Left and Right step by key. A line
// drawn around part of the molecule (the lasso) shows that part as a fragment ion. Molfiles
// are pasted, and files dropped on the pane are opened.

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brenzik/shell/ui/page_printing.h"
#include "brenzik/depiction/fragment_highlight.h"
#include "brenzik/shell/click_tracker.h"
#include "brenzik/shell/doc_hints.h"
#include "common/canvas/canvas.h"
#include "common/structure_record.h"

namespace brenzik {

class BrenzikDoc;
class FragmentSession;
struct StructureDrawing;

inline constexpr char kStructurePrompt[] = "L-Click/R-Click => Prev/Next fragment";
// Lasso points beyond this are not taken.
inline constexpr int kMaxLassoPoints = 5000;
inline constexpr int kLassoTimerId = 2;

class StructurePane : public QWidget, public DocView, private ClickTrackerOwner {
  Q_OBJECT
 public:
  using OpenFile = std::function<bool(const std::filesystem::path&)>;
  StructurePane(BrenzikDoc& doc, OpenFile openFile, QWidget* parent = nullptr);
  ~StructurePane() override;
  void OnUpdate(DocView* sender, int hint, const HintPayload& payload) override;

  // 1 on, 0 off, -1 toggle; -1 when asked to show what cannot be shown.
  int ShowFragments(int mode);
  // The pane's paste: a molecule from the clipboard, else the first file of its file list.
  void Paste();
  // The pane's "Font" command.
  void ChooseFont();
  bool CanPaste() const;
  // The lines over the printed structure: "Structure for " with the ion formula, its molecular
  // weight and CAS number; the compound's name; the current fragment's loss.
  std::vector<std::string> PrintHeading() const;
  // One page: the heading centred and word-wrapped, the structure with the current fragment's
  // highlight centred below it. False when the file cannot be written.
  bool PrintToPdf(const QString& file);
  // The page PrintToPdf writes, in the print preview; where its print button could not print
  // (PreviewPage).
  QString PrintPreview(QWidget* parent);
  // Whether a part enclosed by the lasso is on show.
  bool lassoPartShown() const { return partShown_; }
  const FragmentSession& fragments() const;

 signals:
  void captionChanged(const QString& caption);
  void statusPrompt(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  PageFormat PrintFormat() const;
  bool PaintPrintPage(QPainter& painter);
  // The page's font, in the screen pixels the page is laid out in.
  canvas::FontSpec PrintFont() const;
  // The tracker's delivered events.
  void Press(int flags, int x, int y) override;
  void Release(int flags, int x, int y) override;
  void DoubleClick(int flags, int x, int y) override;
  void Move(int flags, int x, int y) override;
  void OtherTimer(int id) override;
  bool StartTimer(int id, int intervalMs) override;
  void StopTimer(int id) override;
  void Warn(const char* text) override;

  void NewCompound();
  void LeaveLassoPart();
  void SendFragmentChanged(int position);
  // Splits the structure along the finished lasso and shows the enclosed part.
  void EvaluateLasso(class QPainter& painter);
  void UpdateCaption();
  canvas::FontSpec StructureFont() const;
  // The drawing's font and box in this pane; the caller adds the title and the records.
  StructureDrawing DrawingFrame(canvas::Canvas& c, const canvas::FontSpec& font) const;

  BrenzikDoc& doc_;
  OpenFile openFile_;
  ClickTracker tracker_;
  QTimer clickTimer_, lassoTimer_;
  std::vector<QPoint> lasso_;
  bool capturing_ = false;
  bool pressPending_ = false;
  bool regionPending_ = false;
  bool partShown_ = false;
  bool doubleClickTaken_ = false;
  bool shownBefore_ = false;  // fragments were on show after the last change
  int32_t lastReleaseTime_ = 0;
  int savedPosition_ = 0;
  std::unique_ptr<StructureRecord> selectedPart_, restPart_, labelled_;
  FragmentHighlight partHighlight_{};
};

}  // namespace brenzik
