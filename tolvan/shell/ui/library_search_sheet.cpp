/*
 * Hosts the library search frame as a workbook document and connects it with the other windows.
 * Commands go to the frame first, except for the derivative options, which the document edits
 * itself. Searches and library deletions from elsewhere arrive as DocumentWindowEvents calls; a
 * deletion changes the hit list first and then refreshes the frame. The search document comes from
 * the services and is not owned here, so hits can be removed even without a window. The services
 * are held by reference and must outlive the template.
 */
#include "tolvan/shell/ui/library_search_sheet.h"

#include "platform/profile.h"
#include "tolvan/base/main_frame_messages.h"
#include "tolvan/engine_client/derivative_options.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/search_windows/library_search_indicators.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/frame_sheet_document.h"
#include "tolvan/spectrum_dialogs/ui/ri_derivative_dialogs.h"

namespace tolvan {

namespace {

constexpr unsigned kDerivativePrecursor = 33044;

class CLibSearchSheetDocument : public FrameSheetDocumentOf<LibrarySearchFrame, LibrarySearchLayout>,
                                public DocumentWindowEvents {
 public:
  explicit CLibSearchSheetDocument(const LibrarySearchSheetServices& services)
      : FrameSheetDocumentOf(services.profilePath), services_(services) {}

  bool OnCommand(unsigned id) override {
    // Taken before the base class, which would offer the command to the frame.
    if (id == kDerivativePrecursor) return EditDerivatives();
    return FrameSheetDocumentOf::OnCommand(id);
  }
  std::optional<bool> IsCommandEnabled(unsigned id) const override {
    // A definite yes or no rather than nullopt, since the command belongs to this document even
    // while it has no frame.
    if (id == kDerivativePrecursor) return frame != nullptr;
    return FrameSheetDocumentOf::IsCommandEnabled(id);
  }

  // Spectra another window hands over for a search.
  void RunLibrarySearchOnList(const std::vector<SpectrumLocator>& locators, int searchType) override {
    // Without a frame the request is dropped.
    if (frame) frame->SearchList(locators, searchType);
  }

  // ---- library edits: the hit list drops what went; the panes follow
  int RemoveLibraryReferences(int libraryIndex, const std::string&) override {
    LibrarySearchDocument* document = services_.document ? services_.document() : nullptr;
    if (document == nullptr) return 0;
    // The hits go first, because the frame then brings its panes in line with the shortened list.
    // The count is returned whether or not a frame exists.
    const int removed = document->RemoveLibraryHits(libraryIndex);
    if (frame) frame->FollowRemovedHits();
    return removed;
  }
  int RemoveDeletedSpectrum(const SpectrumLocator& locator) override {
    LibrarySearchDocument* document = services_.document ? services_.document() : nullptr;
    if (document == nullptr) return 0;
    const int removed = document->RemoveDeletedSpectrum(locator);
    if (frame) frame->FollowRemovedHits();
    return removed;
  }

  std::string StatusIndicatorText(unsigned id) const override {
    if (!frame) return {};
    const LibrarySearchDocument& document = frame->Document();
    return LibrarySearchIndicatorText(id, document.hitList, document.context.settings.searchOptions,
                                      &document.services);
  }

  // The layout, switches and view properties of a restored configuration; without a window
  // they wait for the next one.
  void ReloadSettings(const std::filesystem::path& profilePath) override {
    // With a frame, the new values go to it alone and the document's own record stays as it was;
    // SaveLayout later fills that record from the frame.
    LibrarySearchLayout reloaded;
    reloaded.Load(platform::Profile(profilePath));
    if (frame) {
      frame->ReloadSettings(reloaded);
    } else {
      layout = reloaded;
    }
  }

  // "Derivative Precursor": the options of section "Show Derivative"; the window is drawn
  // again when the derivatives shown change.
  bool EditDerivatives() {
    // Editing needs a window as the dialog's parent and a profile to read from and write to.
    if (!frame || !services_.profilePath) return false;
    platform::Profile profile(services_.profilePath());
    DerivativeOptions options;
    LoadDerivativeOptions(options, profile);
    const int32_t before = GetDerivativeFlagMask(options);
    if (!EditDerivativeOptions(options, frame)) return false;
    // Accepted options are saved even when the mask is unchanged; a repaint needs a different
    // mask, for example 3 before and 5 after.
    SaveDerivativeOptions(options, profile);
    if (GetDerivativeFlagMask(options) != before) frame->update();
    return true;
  }

  const LibrarySearchSheetServices& services_;
};

}  // namespace

std::unique_ptr<CDocTemplate> MakeLibrarySearchTemplate(const LibrarySearchSheetServices& services) {
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    // Refusing here makes OpenDocument return null, and lets the view factory dereference the
    // search document without a check of its own.
    if (!services.document || services.document() == nullptr) return nullptr;
    return std::make_unique<CLibSearchSheetDocument>(services);
  };
  auto makeView = [&services](CDocument& document, CKespWorkSheet&) -> QWidget* {
    auto& sheet = static_cast<CLibSearchSheetDocument&>(document);
    auto* frame = new LibrarySearchFrame(*services.document(), sheet.layout);
    frame->runSearch = services.runSearch;
    frame->sendHitsToCompare = services.sendHitsToCompare;
    frame->sendToCompareList = services.sendToCompareList;
    // The callback lives in the frame it captures, so that pointer is valid whenever the frame
    // calls it.
    if (services.openFile) frame->openFile = [frame, &services] { services.openFile(frame); };
    // From here on commands, status indicators and hand-overs from other windows find the frame.
    sheet.frame = frame;
    document.AddView(frame);
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::LibSearch, makeDocument, makeView);
}

LibrarySearchFrame* LibrarySearchWindow(const CDocTemplate& libSearchTemplate) {
  // Null for an unopened template or another kind of document, so callers must test the result.
  auto* document = dynamic_cast<CLibSearchSheetDocument*>(libSearchTemplate.GetFirstDocument());
  return document != nullptr ? document->frame.data() : nullptr;
}

void SaveLibrarySearchLayout(const CDocTemplate& libSearchTemplate, const std::filesystem::path& profilePath) {
  auto* document = dynamic_cast<CLibSearchSheetDocument*>(libSearchTemplate.GetFirstDocument());
  // Needs a live frame to capture the layout from; otherwise the profile is left untouched.
  if (document != nullptr && document->frame) document->SaveLayout(profilePath);
}

}  // namespace tolvan
