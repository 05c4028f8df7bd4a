/*
 * Ties the Librarian frame to a document that owns the Spec List editor, the dialogs and the
 * command document behind it. List changes go through WindowsOfTheSpecList, which refreshes the
 * Librarian and, if open, the search window. The template runs the document factory first and the
 * view factory second, and the second relies on the first one's checks. The services record is
 * held by reference, so it must outlive the template and its document.
 */
#include "tolvan/shell/ui/librarian_sheet.h"

#include <QPointer>

#include "tolvan/librarian/librarian_document.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/librarian/ui/qt_librarian_ui.h"
#include "tolvan/librarian/spec_list_edits.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/spec_list_commands.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/frame_sheet_document.h"
#include "tolvan/views/ui/qt_file_choices.h"

namespace tolvan {

namespace {

// Both windows that show the Spec List follow its changes.
class WindowsOfTheSpecList : public SpecListViews {
 public:
  explicit WindowsOfTheSpecList(const LibrarianSheetServices& services) : services_(services) {}
  void InsertRows(int first, int count) override {
    // Rows put in at the top select the first entry, others just reload the rows: InsertRows(0, 3)
    // selects, InsertRows(5, 2) does not. The search window receives the counts 3 and 2, without
    // the position.
    if (librarian) first == 0 ? librarian->SelectFirstEntry() : librarian->ReloadRows();
    if (LibrarySearchFrame* search = LibrarySearch()) search->InsertUnknownRows(count);
  }
  void RemoveRows(int, int) override { Reload(); }
  void RemoveAllRows() override { Reload(); }
  void EntryChanged(int) override { Reload(); }

  // Set by the view factory; guarded, so changes that arrive before the frame exists or after its
  // deletion skip it.
  QPointer<LibrarianFrame> librarian;

 private:
  LibrarySearchFrame* LibrarySearch() const {
    // Asked for on each change, because that window may open later than this object is made.
    return services_.librarySearchWindow ? services_.librarySearchWindow() : nullptr;
  }
  void Reload() {
    if (librarian) librarian->ReloadRows();
    if (LibrarySearchFrame* search = LibrarySearch()) search->SpecListChanged();
  }
  const LibrarianSheetServices& services_;
};

class CSpecListSheetDocument : public FrameSheetDocumentOf<LibrarianFrame, SpecListLayout> {
 public:
  CSpecListSheetDocument(const LibrarianSheetServices& services, SearchContext& context, SpecListModel& list)
      : FrameSheetDocumentOf(services.profilePath), ui(context, nullptr), views(services),
        editor(context, list, ui, views), document(context, list, editor, ui) {
    document.runSearch = services.runSearch;
  }

  // The order of these members matters: editor is handed ui and views, and document is handed
  // editor and ui, so each is built after what it uses and destroyed before it.
  QtLibrarianUi ui;
  WindowsOfTheSpecList views;
  SpecListEditor editor;
  LibrarianDocument document;
};

}  // namespace

std::unique_ptr<CDocTemplate> MakeLibrarianTemplate(const LibrarianSheetServices& services) {
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    SearchContext* context = services.context ? services.context() : nullptr;
    SpecListModel* list = services.specList ? services.specList() : nullptr;
    // Without a context and a list no document is made; OpenDocument then returns null and can be
    // called again later.
    if (context == nullptr || list == nullptr) return nullptr;
    auto document = std::make_unique<CSpecListSheetDocument>(services, *context, *list);
    document->SetTitle(QStringLiteral("Librarian"));
    return document;
  };
  auto makeView = [&services](CDocument& document, CKespWorkSheet&) -> QWidget* {
    auto& sheet = static_cast<CSpecListSheetDocument&>(document);
    // Dereferenced without a check, because the document factory has just found context and list
    // non-null in the same OpenDocument call.
    SearchContext& context = *services.context();
    auto* frame = new LibrarianFrame(context, *services.specList(), sheet.editor, sheet.document, sheet.layout);
    if (services.openFile) frame->openFile = [frame, &services] { services.openFile(frame); };
    if (services.reportSettings) frame->reportSettings = services.reportSettings();
    SpecListCommands& commands = frame->ListCommands();
    commands.sendToCompareList = services.sendToCompareList;
    if (services.exportSettings) {
      commands.exportSpectra = [frame, &services, &context](const std::vector<SpectrumLocator>& locators) {
        if (CImpExpSpect* record = services.exportSettings()) AskAndExportSpectra(context, *record, locators, frame);
      };
    }
    commands.spectrum = CTolvanDocument::SpectrumCommands();
    // From here on the sheet's commands reach the frame first, and the next line does the same for
    // list changes.
    sheet.frame = frame;
    sheet.views.librarian = frame;
    document.AddView(frame);
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::Librarian, makeDocument, makeView);
}

LibrarianFrame* LibrarianWindow(const CDocTemplate& librarianTemplate) {
  // The cast gives null for an unopened template and for one holding another kind of document.
  auto* document = dynamic_cast<CSpecListSheetDocument*>(librarianTemplate.GetFirstDocument());
  return document != nullptr ? document->frame.data() : nullptr;
}

SpecListEditor* LibrarianEditor(const CDocTemplate& librarianTemplate) {
  auto* document = dynamic_cast<CSpecListSheetDocument*>(librarianTemplate.GetFirstDocument());
  return document != nullptr ? &document->editor : nullptr;
}

void SaveLibrarianLayout(const CDocTemplate& librarianTemplate, const std::filesystem::path& profilePath) {
  auto* document = dynamic_cast<CSpecListSheetDocument*>(librarianTemplate.GetFirstDocument());
  // Once the frame is gone there is no current layout to capture, so nothing is written.
  if (document != nullptr && document->frame) document->SaveLayout(profilePath);
}

}  // namespace tolvan
