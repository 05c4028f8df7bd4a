#pragma once
// A document template makes one kind of document window: the document, its frame (a sheet
// of the workbook) and the frame's first view. Each template holds at most one document;
// "the" document of a window kind is that one.

#include <functional>
#include <memory>

#include <QPointer>

#include "tolvan/base/document_window_kind.h"

class QWidget;

namespace tolvan {

class CDocument;
class CKespWorkSheet;
class CMainFrame;

class CDocTemplate {
 public:
  using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
  // Makes the frame's content (its first view, or a splitter holding the views); the
  // template then makes it the frame's widget. The views add themselves to the document.
  using ViewFactory = std::function<QWidget*(CDocument& document, CKespWorkSheet& frame)>;
  using FrameFactory = std::function<CKespWorkSheet*(DocumentWindowKind kind)>;

  // Without a frame factory the frame is a plain CKespWorkSheet.
  CDocTemplate(DocumentWindowKind kind, DocumentFactory makeDocument, ViewFactory makeView,
               FrameFactory makeFrame = {});
  ~CDocTemplate();
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  DocumentWindowKind Kind() const { return kind_; }
  int ResourceId() const { return InfoOf(kind_).templateId; }

  // Makes the document window and puts it into the main window's workbook; the main
  // window then routes its messages to the document. When the document exists already it
  // is returned unchanged. Null when a factory gave nothing.
  CDocument* OpenDocument(CMainFrame& mainFrame);
  CDocument* GetFirstDocument() const { return document_.get(); }
  CKespWorkSheet* GetFrame() const;
  // Program end: the window and then the document go.
  void CloseAllDocuments();

 private:
  DocumentWindowKind kind_;
  DocumentFactory makeDocument_;
  ViewFactory makeView_;
  FrameFactory makeFrame_;
  std::unique_ptr<CDocument> document_;
  QPointer<CKespWorkSheet> frame_;  // owned by the workbook
  QPointer<CMainFrame> mainFrame_;
};

}  // namespace tolvan
