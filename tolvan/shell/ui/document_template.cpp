/*
 * Builds a document window on the first successful OpenDocument call and hands back the same
 * document on later ones. The new document stays in a local variable until its frame and content
 * exist, so a factory that gives no document or frame leaves the template empty and a later call
 * can try again. Closing takes the window down before the document it points to.
 */
#include "tolvan/shell/ui/document_template.h"

#include "tolvan/shell/ui/document.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/main_frame.h"

namespace tolvan {

CDocTemplate::CDocTemplate(DocumentWindowKind kind, DocumentFactory makeDocument, ViewFactory makeView,
                           FrameFactory makeFrame)
    : kind_(kind),
      makeDocument_(std::move(makeDocument)),
      makeView_(std::move(makeView)),
      makeFrame_(std::move(makeFrame)) {}

CDocTemplate::~CDocTemplate() { CloseAllDocuments(); }

CKespWorkSheet* CDocTemplate::GetFrame() const { return frame_.data(); }

CDocument* CDocTemplate::OpenDocument(CMainFrame& mainFrame) {
  if (document_) return document_.get();
  std::unique_ptr<CDocument> document = makeDocument_ ? makeDocument_() : nullptr;
  if (!document) return nullptr;
  CKespWorkSheet* frame = makeFrame_ ? makeFrame_(kind_) : new CKespWorkSheet(kind_);
  if (frame == nullptr) return nullptr;
  document->template_ = this;
  frame->SetDocument(document.get());
  if (makeView_) {
    if (QWidget* content = makeView_(*document, *frame)) {
      frame->setWidget(content);
      // Views the factory added itself keep their order; otherwise the content becomes the first
      // view.
      if (document->GetFirstView() == nullptr) document->AddView(content);
    }
  }
  document_ = std::move(document);
  frame_ = frame;
  mainFrame_ = &mainFrame;
  mainFrame.AddSheet(frame);
  return document_.get();
}

void CDocTemplate::CloseAllDocuments() {
  if (CKespWorkSheet* frame = frame_.data()) {
    // Both pointers are guarded, so a frame or main window that is already destroyed is skipped.
    if (CMainFrame* mainFrame = mainFrame_.data()) mainFrame->RemoveSheet(frame);
    frame->SetDocument(nullptr);
    delete frame;
  }
  frame_.clear();
  document_.reset();
}

}  // namespace tolvan
