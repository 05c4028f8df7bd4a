/*
 * Makes the template of the library search window and finds that window again through it.
 * makeDocument creates the sheet document, and makeView, given that document, creates a
 * LibrarySearchFrame and ties the two together. The status text, the window lookup and the saving
 * of the layout then reach the frame through the document's QPointer, which is null once the frame
 * is destroyed.
 */
#include "tolvan/shell/library_search_sheet.h"

#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/library_search_frame.h"
#include "tolvan/search_windows/library_search_indicators.h"
#include "tolvan/shell/document_template.h"
#include "tolvan/shell/frame_sheet_document.h"

namespace tolvan {

namespace {

class CLibSearchSheetDocument : public FrameSheetDocumentOf<LibrarySearchFrame, LibrarySearchLayout> {
 public:
  explicit CLibSearchSheetDocument(const LibrarySearchSheetServices& services)
      : FrameSheetDocumentOf(services.profilePath) {}

  std::string StatusIndicatorText(unsigned id) const override {
    if (!frame) return {};
    const LibrarySearchDocument& document = frame->Document();
    return LibrarySearchIndicatorText(id, document.hitList, document.context.settings.searchOptions);
  }
};

}  // namespace

std::unique_ptr<CDocTemplate> MakeLibrarySearchTemplate(const LibrarySearchSheetServices& services) {
  // Holds `services` by reference, as makeView and the openFile callback do, so the services must
  // outlive the template and its frames.
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    if (!services.document || services.document() == nullptr) return nullptr;
    return std::make_unique<CLibSearchSheetDocument>(services);
  };
  auto makeView = [&services](CDocument& document, CKespWorkSheet&) -> QWidget* {
    // The unchecked cast relies on makeDocument, which creates no other type of document.
    auto& sheet = static_cast<CLibSearchSheetDocument&>(document);
    auto* frame = new LibrarySearchFrame(*services.document(), sheet.layout);
    frame->runSearch = services.runSearch;
    frame->sendHitsToCompare = services.sendHitsToCompare;
    if (services.openFile) frame->openFile = [frame, &services] { services.openFile(frame); };
    // Until this is set the document has no frame, so its status text is empty and commands go to
    // CTolvanDocument.
    sheet.frame = frame;
    document.AddView(frame);
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::LibSearch, makeDocument, makeView);
}

LibrarySearchFrame* LibrarySearchWindow(const CDocTemplate& libSearchTemplate) {
  auto* document = dynamic_cast<CLibSearchSheetDocument*>(libSearchTemplate.GetFirstDocument());
  return document != nullptr ? document->frame.data() : nullptr;
}

void SaveLibrarySearchLayout(const CDocTemplate& libSearchTemplate, const std::filesystem::path& profilePath) {
  auto* document = dynamic_cast<CLibSearchSheetDocument*>(libSearchTemplate.GetFirstDocument());
  // With the frame gone nothing is written here, and the profile keeps the layout it had.
  if (document != nullptr && document->frame) document->SaveLayout(profilePath);
}

}  // namespace tolvan
