/*
 * Builds the document templates for the Other Search and Names windows and saves their layouts. A
 * sheet document loads its layout when it is made, the view factory then builds the frame from
 * document and layout, and the frame is stored back in the sheet so that commands and layout
 * saving can reach it. The factories hold the services by reference, so that object must outlive
 * the templates. The functions at the end find the open window through its template's first
 * document.
 */
#include "tolvan/shell/search_window_sheets.h"

#include <QPointer>

#include "platform/profile.h"
#include "tolvan/names_window/names_frame.h"
#include "tolvan/other_search/other_search_frame.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/shell/document_template.h"
#include "tolvan/shell/tolvan_document.h"
#include "tolvan/views/qt_file_choices.h"

namespace tolvan {

namespace {

// A sheet document whose commands go to its frame first.
template <class Frame, class Layout>
class FrameSheetDocument : public CTolvanDocument {
 public:
  // The layout must be loaded here, because the view factory hands it to the frame's constructor
  // later. Without a profile path function it keeps its defaults.
  explicit FrameSheetDocument(const SearchWindowSheetServices& services) {
    if (services.profilePath) layout.Load(platform::Profile(services.profilePath()));
  }

  bool OnCommand(unsigned id) override {
    // Having a value decides who owns the command, not whether it is enabled: a command the frame
    // reports as disabled still goes to the frame and never falls through to the base class.
    if (frame && frame->IsCommandEnabled(id).has_value()) return frame->OnCommand(id);
    return CTolvanDocument::OnCommand(id);
  }
  std::optional<bool> IsCommandEnabled(unsigned id) const override {
    if (frame) {
      // An empty optional means the frame does not know the command, and only then is the base
      // class asked; false is a final answer.
      if (const std::optional<bool> enabled = frame->IsCommandEnabled(id)) return enabled;
    }
    return CTolvanDocument::IsCommandEnabled(id);
  }
  void SaveLayout(const std::filesystem::path& profilePath) {
    // The QPointer turns null when the frame is destroyed, so the layout has to be saved while the
    // window still exists; afterwards this does nothing.
    if (!frame || profilePath.empty()) return;
    frame->GetLayout(layout);
    if (layout.placement.length == 0) layout.placement.length = WindowPlacement::kValidLength;
    platform::Profile profile(profilePath);
    layout.Save(profile);
  }

  Layout layout;
  QPointer<Frame> frame;
};

class OtherSearchSheetDocument : public FrameSheetDocument<OtherSearchFrame, OtherSearchLayout> {
 public:
  OtherSearchSheetDocument(const SearchWindowSheetServices& services, SearchContext& context)
      : FrameSheetDocument(services), hitServices(context), document(context, hitServices) {
    document.OnNewDocument(false);
  }
  // Declared before `document`, whose constructor receives it: members are built in this order and
  // destroyed in reverse, so the services exist for the document's whole life.
  ContextHitServices hitServices;
  OtherSearchDocument document;
};

class NamesSheetDocument : public FrameSheetDocument<NamesFrame, IncrementalSearchLayout> {
 public:
  NamesSheetDocument(const SearchWindowSheetServices& services, SearchContext& context)
      : FrameSheetDocument(services), document(context) {}
  NamesDocument document;
};

}  // namespace

std::unique_ptr<CDocTemplate> MakeOtherSearchTemplate(const SearchWindowSheetServices& services) {
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    // The context is asked for each time a document is made, not when the template is. Without one
    // no document is created.
    SearchContext* context = services.context ? services.context() : nullptr;
    if (context == nullptr) return nullptr;
    return std::make_unique<OtherSearchSheetDocument>(services, *context);
  };
  auto makeView = [&services](CDocument& document, CKespWorkSheet&) -> QWidget* {
    // The unchecked cast relies on this template's documents coming from makeDocument above; the
    // two lambdas must change together.
    auto& sheet = static_cast<OtherSearchSheetDocument&>(document);
    auto* frame = new OtherSearchFrame(sheet.document, sheet.layout);
    frame->activate = services.activateOtherSearch;
    // The settings are fetched once, when the view is made, whereas the Names window asks for its
    // export settings at each export.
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
    if (services.exportSettings) {
      frame->exportSpectra = [frame, &services, &context](const std::vector<SpectrumLocator>& locators) {
        // Asked for at every export, so the record is the current one; a null record means nothing
        // is exported.
        if (CImpExpSpect* record = services.exportSettings()) AskAndExportSpectra(context, *record, locators, frame);
      };
    }
    frame->spectrumCommandEnabled = CTolvanDocument::IsSpectrumCommandEnabled;
    frame->spectrumCommand = CTolvanDocument::OnSpectrumCommand;
    frame->AddSendToPrograms(CTolvanDocument::SendToMenuTexts());
    sheet.frame = frame;
    document.AddView(frame);
    // Comes last, when the callbacks are set and the view is registered with its document. The
    // Other Search document gets its OnNewDocument call in its sheet's constructor instead, before
    // any frame exists.
    frame->OnNewDocument();
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::Names, makeDocument, makeView);
}

void ShowArchiveSpectrum(const CDocTemplate& otherSearchTemplate, int32_t registryNumber) {
  // The cast gives null both when no document is open and when it is of another type, so the
  // request is then dropped quietly.
  auto* sheet = dynamic_cast<OtherSearchSheetDocument*>(otherSearchTemplate.GetFirstDocument());
  if (sheet != nullptr) sheet->document.ShowSpectrumNumber(registryNumber);
}

// Clearing the history does not depend on the frame or the profile path; SaveLayout checks those
// two afterwards and may write nothing.
void SaveOtherSearchLayout(const CDocTemplate& otherSearchTemplate, const std::filesystem::path& profilePath) {
  auto* sheet = dynamic_cast<OtherSearchSheetDocument*>(otherSearchTemplate.GetFirstDocument());
  if (sheet == nullptr) return;
  // "Clear History" of the hit list's settings: the history goes at exit.
  if (sheet->layout.hits.clearHistory) sheet->document.history.Clear();
  sheet->SaveLayout(profilePath);
}

void SaveNamesLayout(const CDocTemplate& namesTemplate, const std::filesystem::path& profilePath) {
  auto* sheet = dynamic_cast<NamesSheetDocument*>(namesTemplate.GetFirstDocument());
  if (sheet != nullptr) sheet->SaveLayout(profilePath);
}

}  // namespace tolvan
