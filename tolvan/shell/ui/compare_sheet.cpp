#include "tolvan/shell/ui/compare_sheet.h"

#include "platform/profile.h"
#include "tolvan/base/main_frame_messages.h"
#include "tolvan/compare/ui/compare_frame.h"
#include "tolvan/compare/compare_hand_over.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/frame_sheet_document.h"

namespace tolvan {

namespace {

class CompareSheetDocument : public FrameSheetDocumentOf<CompareFrame, CompareLayout>, public DocumentWindowEvents {
 public:
  CompareSheetDocument(const CompareSheetServices& services, SearchContext& context)
      : FrameSheetDocumentOf(services.profilePath), services_(services), context_(context) {
    SetTitle(QString::fromStdString(document.Title()));
  }

  // ---- what the main frame tells the windows
  int RemoveLibraryReferences(int libraryIndex, const std::string&) override {
    return document.OnLibraryRemoved(static_cast<int8_t>(libraryIndex));
  }
  int RemoveDeletedSpectrum(const SpectrumLocator& locator) override { return document.OnSpectrumDeleted(locator); }

  CompareSpectrumReader Reader() {
    return [this](const SpectrumLocator& locator, SpectrumRef& spectrum, bool withSynonyms) {
      return ReadSpectrum(context_, locator, spectrum, {withSynonyms, true});
    };
  }

  CompareFrameServices FrameServices() {
    CompareFrameServices s;
    s.read = Reader();
    s.match = [this](const SpectrumRef& upper, const SpectrumRef& lower, int32_t& match, int32_t& reverseMatch,
                     std::vector<PeakExplanation>& explanations) {
      CompareSpectra(context_, upper, lower, match, reverseMatch, explanations);
      return true;
    };
    s.libraryName = [this](const SpectrumLocator& locator) { return GetLibraryDisplayName(context_.libraries, locator); };
    s.hitNumber = [this](const SpectrumLocator& locator) {
      const LibrarySearchDocument* search = services_.librarySearch ? services_.librarySearch() : nullptr;
      return search != nullptr ? FindVisibleHitIndex(search->hitList.hits, locator) + 1 : 0;
    };
    s.keepInMemory = [this](SpectrumRef& spectrum) {
      return AddMemorySpectrum(spectrum, context_, kLocatorEdited) > 0;
    };
    return s;
  }

  // What the window asks of the program besides the engine.
  void ConnectProgram(CompareFrame& window, const std::filesystem::path& profile) {
    // Through the services, which the program may fill after the window was made.
    window.runSearch = [this](const std::vector<SpectrumLocator>& locators, int searchType) {
      if (services_.runSearch) services_.runSearch(locators, searchType);
    };
    window.addToSpecList = [this](const std::vector<SpectrumLocator>& locators) {
      if (services_.addToSpecList) services_.addToSpecList(locators);
    };
    window.anyLibraries = CTolvanDocument::AnyLibrariesForSearchType;
    window.spectrumCommandEnabled = CTolvanDocument::IsSpectrumCommandEnabled;
    window.spectrumCommand = CTolvanDocument::OnSpectrumCommand;
    window.sendToPrograms = CTolvanDocument::SendToMenuTexts();
    window.saveLayout = [this, profile] { SaveLayout(profile); };
  }

  bool FindByRegistryNumber(int32_t number, SpectrumLocator& found) {
    return FindSpectrumByRegistryNumber(context_, number, found);
  }

  void Show() {
    if (services_.activate) services_.activate();
  }
  std::filesystem::path ProfilePath() const { return services_.profilePath ? services_.profilePath() : std::filesystem::path(); }

  CompareDocument document;

 private:
  const CompareSheetServices& services_;
  SearchContext& context_;
};

CompareSheetDocument* CompareSheetOf(const CDocTemplate& compareTemplate) {
  return dynamic_cast<CompareSheetDocument*>(compareTemplate.GetFirstDocument());
}

}  // namespace

std::unique_ptr<CDocTemplate> MakeCompareTemplate(const CompareSheetServices& services) {
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    SearchContext* context = services.context ? services.context() : nullptr;
    if (context == nullptr) return nullptr;
    return std::make_unique<CompareSheetDocument>(services, *context);
  };
  auto makeView = [](CDocument& document, CKespWorkSheet&) -> QWidget* {
    auto& sheet = static_cast<CompareSheetDocument&>(document);
    auto* frame = new CompareFrame(sheet.document, sheet.layout, sheet.FrameServices());
    sheet.ConnectProgram(*frame, sheet.ProfilePath());
    sheet.frame = frame;
    document.AddView(frame);
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::Compare, makeDocument, makeView);
}

CompareFrame* CompareWindow(const CDocTemplate& compareTemplate) {
  CompareSheetDocument* sheet = CompareSheetOf(compareTemplate);
  return sheet != nullptr ? sheet->frame.data() : nullptr;
}

CompareDocument* CompareDocumentOf(const CDocTemplate& compareTemplate) {
  CompareSheetDocument* sheet = CompareSheetOf(compareTemplate);
  return sheet != nullptr ? &sheet->document : nullptr;
}

void SaveCompareLayout(const CDocTemplate& compareTemplate, const std::filesystem::path& profilePath) {
  if (CompareSheetDocument* sheet = CompareSheetOf(compareTemplate)) sheet->SaveLayout(profilePath);
}

void SendToCompareWindow(const CDocTemplate& compareTemplate) {
  CompareSheetDocument* sheet = CompareSheetOf(compareTemplate);
  if (sheet == nullptr) return;
  if (SendToCompareList(sheet->document, sheet->layout.list, sheet->Reader())) sheet->Show();
}

void SendSearchHitsToCompareWindow(const CDocTemplate& compareTemplate, const CHitsCB& hits) {
  CompareSheetDocument* sheet = CompareSheetOf(compareTemplate);
  if (sheet != nullptr) SendSearchHitsToCompare(sheet->document, sheet->layout.list, hits, sheet->Reader());
}

void LoadCompareWindowFromNumbers(const CDocTemplate& compareTemplate, const std::vector<int32_t>& numbers) {
  CompareSheetDocument* sheet = CompareSheetOf(compareTemplate);
  if (sheet == nullptr) return;
  const RegistryNumberFinder find = [sheet](int32_t number, SpectrumLocator& found) {
    return sheet->FindByRegistryNumber(number, found);
  };
  LoadCompareListFromNumbers(sheet->document, numbers, find, sheet->Reader());
  sheet->Show();
}

}  // namespace tolvan
