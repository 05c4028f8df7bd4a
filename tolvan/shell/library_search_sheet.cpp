#include "tolvan/shell/library_search_sheet.h"

#include <QPointer>

#include "platform/profile.h"
#include "tolvan/base/main_frame_messages.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/library_search_frame.h"
#include "tolvan/search_windows/library_search_indicators.h"
#include "tolvan/shell/document_template.h"
#include "tolvan/shell/tolvan_document.h"

namespace tolvan {

namespace {

class CLibSearchSheetDocument : public CTolvanDocument, public DocumentWindowEvents {
 public:
  explicit CLibSearchSheetDocument(const LibrarySearchSheetServices& services) : services_(services) {
    if (services_.profilePath) layout.Load(platform::Profile(services_.profilePath()));
  }

  bool OnCommand(unsigned id) override {
    if (frame && frame->IsCommandEnabled(id).has_value()) return frame->OnCommand(id);
    return CTolvanDocument::OnCommand(id);
  }
  std::optional<bool> IsCommandEnabled(unsigned id) const override {
    if (frame) {
      if (const std::optional<bool> enabled = frame->IsCommandEnabled(id)) return enabled;
    }
    return CTolvanDocument::IsCommandEnabled(id);
  }

  // Spectra another window hands over for a search.
  void RunLibrarySearchOnList(const std::vector<SpectrumLocator>& locators, int searchType) override {
    if (frame) frame->SearchList(locators, searchType);
  }

  std::string StatusIndicatorText(unsigned id) const override {
    if (!frame) return {};
    const LibrarySearchDocument& document = frame->Document();
    return LibrarySearchIndicatorText(id, document.hitList, document.context.settings.searchOptions);
  }

  LibrarySearchLayout layout;
  QPointer<LibrarySearchFrame> frame;
  const LibrarySearchSheetServices& services_;
};

}  // namespace

std::unique_ptr<CDocTemplate> MakeLibrarySearchTemplate(const LibrarySearchSheetServices& services) {
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    if (!services.document || services.document() == nullptr) return nullptr;
    return std::make_unique<CLibSearchSheetDocument>(services);
  };
  auto makeView = [&services](CDocument& document, CKespWorkSheet&) -> QWidget* {
    auto& sheet = static_cast<CLibSearchSheetDocument&>(document);
    auto* frame = new LibrarySearchFrame(*services.document(), sheet.layout);
    frame->runSearch = services.runSearch;
    frame->sendHitsToCompare = services.sendHitsToCompare;
    if (services.openFile) frame->openFile = [frame, &services] { services.openFile(frame); };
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

void ReloadLibrarySearchSettings(const CDocTemplate& libSearchTemplate, const std::filesystem::path& profilePath) {
  auto* document = dynamic_cast<CLibSearchSheetDocument*>(libSearchTemplate.GetFirstDocument());
  if (document == nullptr || profilePath.empty()) return;
  LibrarySearchLayout reloaded;
  reloaded.Load(platform::Profile(profilePath));
  if (document->frame) {
    document->frame->ReloadSettings(reloaded);
  } else {
    document->layout = reloaded;
  }
}

void SaveLibrarySearchLayout(const CDocTemplate& libSearchTemplate, const std::filesystem::path& profilePath) {
  auto* document = dynamic_cast<CLibSearchSheetDocument*>(libSearchTemplate.GetFirstDocument());
  if (document == nullptr || !document->frame || profilePath.empty()) return;
  document->frame->GetLayout(document->layout);
  if (document->layout.placement.length == 0) document->layout.placement.length = WindowPlacement::kValidLength;
  platform::Profile profile(profilePath);
  document->layout.Save(profile);
}

}  // namespace tolvan
