/*
 * Makes the Other Search and Names windows as workbook sheets, each from a template with two
 * steps: one creates the document over the open search context, the other creates its frame, wires
 * the services into it and records it in the sheet. Library edits arrive at the sheet documents,
 * which update their data and the frame if there is one. The remaining functions find the sheet
 * again through the template's first document. The templates hold the services by reference, so
 * that object must outlive them.
 */
#include "tolvan/shell/ui/search_window_sheets.h"

#include "tolvan/base/main_frame_messages.h"
#include "tolvan/library_search/ui/hit_list_commands.h"
#include "tolvan/names_window/ui/names_frame.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/frame_sheet_document.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/shell/ui/tolvan_document.h"
#include "tolvan/views/ui/qt_file_choices.h"

namespace tolvan {

namespace {

// Handles library edits for the hit list in two steps: the document drops the hits first, then the
// frame, when present, follows. The count returned is the document's, so it is right with or
// without a frame.
class OtherSearchSheetDocument : public FrameSheetDocumentOf<OtherSearchFrame, OtherSearchLayout>,
                                 public DocumentWindowEvents {
 public:
  OtherSearchSheetDocument(const SearchWindowSheetServices& services, SearchContext& context)
      : FrameSheetDocumentOf(services.profilePath), hitServices(context), document(context, hitServices) {
    document.OnNewDocument(false);
  }

  // ---- library edits: the hit list drops what went; the panes follow
  int RemoveLibraryReferences(int libraryIndex, const std::string&) override {
    const int removed = document.RemoveLibraryHits(libraryIndex);
    if (frame) frame->FollowRemovedHits();
    return removed;
  }
  int RemoveDeletedSpectrum(const SpectrumLocator& locator) override {
    const int removed = document.RemoveDeletedSpectrum(locator);
    if (frame) frame->FollowRemovedHits();
    return removed;
  }

  // Must stay declared before document: members are constructed in declaration order, and
  // document's constructor is handed this object.
  ContextHitServices hitServices;
  OtherSearchDocument document;
};

// Unlike the Other Search sheet, this one passes a library's removal to the frame alone when it
// exists; the document is told directly only without a frame.
class NamesSheetDocument : public FrameSheetDocumentOf<NamesFrame, IncrementalSearchLayout>,
                           public DocumentWindowEvents {
 public:
  NamesSheetDocument(const SearchWindowSheetServices& services, SearchContext& context)
      : FrameSheetDocumentOf(services.profilePath), document(context) {}

  // ---- the library box follows the library list
  // A library was created or found: lParam is its name.
  intptr_t OnLibraryListChanged(uintptr_t, intptr_t lParam) override {
    // lParam carries a pointer to a C string; zero means no library was named, and nothing is
    // added.
    if (frame && lParam != 0) frame->AddLibrary(reinterpret_cast<const char*>(lParam));
    return 0;
  }
  int RemoveLibraryReferences(int libraryIndex, const std::string& libraryName) override {
    if (frame) return frame->RemoveLibrary(libraryName, libraryIndex);
    // Without a frame the result is only 1 or 0, for whether the document had to follow the
    // removal.
    return document.FollowRemovedLibrary(libraryIndex) ? 1 : 0;
  }
  void RestartNameSearch() override {
    if (frame) frame->RestartNameSearch();
  }

  NamesDocument document;
};

}  // namespace

std::unique_ptr<CDocTemplate> MakeOtherSearchTemplate(const SearchWindowSheetServices& services) {
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    // Asked for each time a document is made, since the connection may open after the template was
    // built. Without a connection no document results, so the sheets can hold their context by
    // reference.
    SearchContext* context = services.context ? services.context() : nullptr;
    if (context == nullptr) return nullptr;
    return std::make_unique<OtherSearchSheetDocument>(services, *context);
  };
  auto makeView = [&services](CDocument& document, CKespWorkSheet&) -> QWidget* {
    // The unchecked cast relies on this template's own makeDocument having produced the document;
    // the two lambdas must keep naming the same type.
    auto& sheet = static_cast<OtherSearchSheetDocument&>(document);
    auto* frame = new OtherSearchFrame(sheet.document, sheet.layout);
    frame->activate = services.activateOtherSearch;
    frame->sendToCompareList = services.sendToCompareList;
    SearchContext& context = sheet.document.context;
    // The callback is copied into the frame here, so a later change to the services does not reach
    // a window already open. The frame's own default stays when the service is unset.
    if (services.runSearch) frame->runSearch = services.runSearch;
    if (services.addToSpecList) frame->addToSpecList = services.addToSpecList;
    if (services.exportSettings) {
      // The settings record is fetched anew at each export through the services reference, and a
      // null record means nothing is exported. Whether the frame gets this hook at all is settled
      // when the window is made.
      frame->exportSpectra = [frame, &services, &context](const std::vector<SpectrumLocator>& locators) {
        if (CImpExpSpect* record = services.exportSettings()) AskAndExportSpectra(context, *record, locators, frame);
      };
    }
    frame->HitCommands().hooks.spectrum = CTolvanDocument::SpectrumCommands();
    // Called once, here: the frame keeps the pointer it gets for later reports.
    if (services.reportSettings) frame->reportSettings = services.reportSettings();
    sheet.frame = frame;
    document.AddView(frame);
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::OtherSearch, makeDocument, makeView);
}

std::unique_ptr<CDocTemplate> MakeNamesTemplate(const SearchWindowSheetServices& services) {
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    SearchContext* context = services.context ? services.context() : nullptr;
    if (context == nullptr) return nullptr;
    return std::make_unique<NamesSheetDocument>(services, *context);
  };
  auto makeView = [&services](CDocument& document, CKespWorkSheet&) -> QWidget* {
    auto& sheet = static_cast<NamesSheetDocument&>(document);
    auto* frame = new NamesFrame(sheet.document, sheet.layout);
    SearchContext& context = sheet.document.context;
    if (services.runSearch) frame->runSearch = services.runSearch;
    if (services.addToSpecList) frame->addToSpecList = services.addToSpecList;
    frame->sendToCompareList = services.sendToCompareList;
    if (services.exportSettings) {
      frame->exportSpectra = [frame, &services, &context](const std::vector<SpectrumLocator>& locators) {
        if (CImpExpSpect* record = services.exportSettings()) AskAndExportSpectra(context, *record, locators, frame);
      };
    }
    frame->spectrumCommandEnabled = CTolvanDocument::IsSpectrumCommandEnabled;
    frame->spectrumCommand = CTolvanDocument::OnSpectrumCommand;
    // The structure goes through a file in the work folder, which is written first and then read
    // back into the clipboard data. Null results when the writing fails or the file reads back
    // empty.
    frame->structureData = [](const Spectrum& spectrum) -> QMimeData* {
      const std::filesystem::path file = CTolvanDocument::Environment().workFolder / kClipboardStructureFile;
      return CTolvanDocument::WriteStructureFile(file, spectrum) ? MakeMolFileMimeData(file) : nullptr;
    };
    frame->AddSendToPrograms(CTolvanDocument::SendToMenuTexts());
    sheet.frame = frame;
    document.AddView(frame);
    // Comes last, once the hooks, the Send To entries and the view are in place, so whatever the
    // new document triggers finds the frame fully wired.
    frame->OnNewDocument();
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::Names, makeDocument, makeView);
}

OtherSearchFrame* OtherSearchWindow(const CDocTemplate& otherSearchTemplate) {
  // The dynamic cast gives null both when the template has no document yet and when the document
  // is of another type, so one test covers both. The sheet may also exist without a frame.
  auto* sheet = dynamic_cast<OtherSearchSheetDocument*>(otherSearchTemplate.GetFirstDocument());
  return sheet != nullptr ? sheet->frame.data() : nullptr;
}

NamesFrame* NamesWindow(const CDocTemplate& namesTemplate) {
  auto* sheet = dynamic_cast<NamesSheetDocument*>(namesTemplate.GetFirstDocument());
  return sheet != nullptr ? sheet->frame.data() : nullptr;
}

void ShowArchiveSpectrum(const CDocTemplate& otherSearchTemplate, int32_t registryNumber) {
  auto* sheet = dynamic_cast<OtherSearchSheetDocument*>(otherSearchTemplate.GetFirstDocument());
  // Needs only the document, so the request is passed on even when the sheet has no frame.
  if (sheet != nullptr) sheet->document.ShowSpectrumNumber(registryNumber);
}

void SaveOtherSearchLayout(const CDocTemplate& otherSearchTemplate, const std::filesystem::path& profilePath) {
  auto* sheet = dynamic_cast<OtherSearchSheetDocument*>(otherSearchTemplate.GetFirstDocument());
  if (sheet == nullptr || !sheet->frame) return;
  // "Clear History" of the hit list's settings: the history goes at exit.
  if (sheet->layout.hits.clearHistory) sheet->document.history.Clear();
  sheet->SaveLayout(profilePath);
}

void SaveNamesLayout(const CDocTemplate& namesTemplate, const std::filesystem::path& profilePath) {
  auto* sheet = dynamic_cast<NamesSheetDocument*>(namesTemplate.GetFirstDocument());
  // The frame is required as well as the sheet: without a window there is no layout to capture,
  // and the profile keeps what it had.
  if (sheet != nullptr && sheet->frame) sheet->SaveLayout(profilePath);
}

}  // namespace tolvan
