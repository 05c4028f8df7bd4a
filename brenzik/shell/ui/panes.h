#pragma once
// The structure pane, the pane that shows its empty state until its content exists, and the
// pane fonts as Qt and the canvas use them. The spectrum pane is spectrum_view.h.

#include <QFont>
#include <QWidget>

#include "brenzik/document/interpreter_settings.h"
#include "brenzik/shell/doc_hints.h"
#include "common/canvas/canvas.h"

namespace brenzik {

class BrenzikDoc;

// A pane font as Qt draws it; a font of size 0 (none stored) is 8-point sans serif.
QFont PaneFontToQFont(const PaneFont& font);
PaneFont QFontToPaneFont(const QFont& font);
// The canvas font of a pane font at the screen's resolution.
canvas::FontSpec PaneCanvasFont(const QFont& font);

class StructurePane : public QWidget, public DocView {
  Q_OBJECT
 public:
  StructurePane(BrenzikDoc& doc, QWidget* parent = nullptr);
  ~StructurePane() override;
  void OnUpdate(DocView* sender, int hint, const HintPayload& payload) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrenzikDoc& doc_;
};

// A pane whose content comes later: its name and one line of what it will show.
class EmptyPane : public QWidget {
  Q_OBJECT
 public:
  EmptyPane(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace brenzik
