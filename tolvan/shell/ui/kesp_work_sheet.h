#pragma once
// The frame of every document window: a sheet of the main window's workbook. Its close box
// never closes it: the window is put away (hidden) and the next visible sheet becomes
// active; activating it again, from its tab or the Window menu, brings it back. Documents,
// views and their state so live as long as the program.

#include <optional>

#include <QMdiSubWindow>

#include "tolvan/base/document_window_kind.h"

namespace tolvan {

class CDocument;

class CKespWorkSheet : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CKespWorkSheet(DocumentWindowKind kind, QWidget* parent = nullptr);
  ~CKespWorkSheet() override;

  DocumentWindowKind Kind() const { return kind_; }
  CDocument* GetDocument() const { return document_; }
  void SetDocument(CDocument* document) { document_ = document; }

  // Put away by its close box and not brought back since.
  bool IsParked() const { return parked_; }
  // Brings the window back when it was put away and makes it the active sheet.
  void Activate();
  // What the close box does: put the window away and activate the next visible sheet.
  // Nothing happens when no other sheet is visible, in What's This mode, or outside a
  // workbook. True when the window was put away.
  bool ParkAndActivateNext();

  // Commands reach the frame's document first; true when handled.
  virtual bool OnCommand(unsigned id);
  virtual std::optional<bool> IsCommandEnabled(unsigned id) const;
  std::optional<bool> IsCommandChecked(unsigned id) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Unpark();

  DocumentWindowKind kind_;
  CDocument* document_ = nullptr;
  bool parked_ = false;
};

}  // namespace tolvan
