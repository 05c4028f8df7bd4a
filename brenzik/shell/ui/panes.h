#pragma once
// The contents of the four panes: the spectrum (slot 0 drawn through the canvas; it takes
// over slot 3 and has the quality rated when new data arrives), the structure picture, and
// the Selected m/z and Formula Calculator panes, which show their empty state for now.

#include <QFont>
#include <QWidget>

#include "brenzik/document/interpreter_settings.h"
#include "brenzik/shell/doc_hints.h"

namespace brenzik {

class BrenzikDoc;

// A pane font as Qt draws it; a font of size 0 (none stored) is 8-point sans serif.
QFont PaneFontToQFont(const PaneFont& font);
PaneFont QFontToPaneFont(const QFont& font);

class SpectrumPane : public QWidget, public DocView {
  Q_OBJECT
 public:
  SpectrumPane(BrenzikDoc& doc, QWidget* parent = nullptr);
  ~SpectrumPane() override;
  void OnUpdate(DocView* sender, int hint, const HintPayload& payload) override;

 signals:
  // The caption names the compound on show.
  void captionChanged(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrenzikDoc& doc_;
};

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
