/*
 * Supplies the template that creates the tandem library's document and the frame showing its tree.
 * The document looks spectra up by id through the SearchContext, both for the frame and for leaf
 * captions while BuildTree reads the tree text. MakeMsmsTemplate's two lambdas run in order,
 * document first, and the view fills the document's frame pointer that MsmsWindow later reads.
 */
#include "tolvan/shell/ui/msms_sheet.h"

#include <QCoreApplication>

#include "platform/profile.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_services.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/msms/ui/msms_frame.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/frame_sheet_document.h"

namespace tolvan {

namespace {

// The window stays painted while a long tree text is read: waiting paints every so many lines.
constexpr int kLinesBetweenPaints = 2000;

// Holds the context by reference, so the SearchContext must outlive the document.
class MsmsSheetDocument : public FrameSheetDocumentOf<MsmsFrame, MsmsInfoLayout> {
 public:
  MsmsSheetDocument(const MsmsSheetServices& services, SearchContext& context)
      : FrameSheetDocumentOf(services.profilePath), context_(context) {
    SetTitle(QStringLiteral("MSMS Library"));
  }

  // Works in two steps: the id is resolved to a locator in the tree's library, then that spectrum
  // is read. False when either step fails.
  bool Read(int32_t id, SpectrumRef& spectrum, bool withStructure) {
    SpectrumLocator locator;
    if (!FindSpectrumById(std::string(kMsMsTreeLibraryName), context_, id, locator)) return false;
    return ReadSpectrum(context_, locator, spectrum, {true, withStructure});
  }

  MsmsFrameServices FrameServices() {
    MsmsFrameServices s;
    // The frame's reads include the structure, unlike those for the tree's captions. The lambda
    // keeps this document's address, so the frame must not read after the document is gone.
    s.read = [this](int32_t id, SpectrumRef& spectrum) { return Read(id, spectrum, true); };
    s.libraries = &context_.libraries;
    return s;
  }

  MsmsTree BuildTree() {
    int lines = 0;
    return BuildMsmsTree(
        GetMsmsTreeFilePath(context_.libraries), layout.lastSelected,
        [this](int32_t id) {
          SpectrumRef spectrum;
          // Captions need just the summary, so the structure is left out. A spectrum that cannot
          // be read gives an empty caption text.
          return Read(id, spectrum, false) ? GetMsmsSummary(spectrum) : std::string();
        },
        [&lines] {
          if (++lines % kLinesBetweenPaints == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
  }

 private:
  SearchContext& context_;
};

MsmsSheetDocument* MsmsSheetOf(const CDocTemplate& msmsTemplate) {
  return dynamic_cast<MsmsSheetDocument*>(msmsTemplate.GetFirstDocument());
}

}  // namespace

std::unique_ptr<CDocTemplate> MakeMsmsTemplate(const MsmsSheetServices& services) {
  // The services are captured by reference, so the caller's object must live as long as the
  // template.
  auto makeDocument = [&services]() -> std::unique_ptr<CDocument> {
    SearchContext* context = services.context ? services.context() : nullptr;
    // Only the tandem library with its tree text has a window.
    if (context == nullptr || !HasMsMsTreeLibrary(context->libraries)) return nullptr;
    return std::make_unique<MsmsSheetDocument>(services, *context);
  };
  auto makeView = [](CDocument& document, CKespWorkSheet&) -> QWidget* {
    // The cast relies on makeDocument creating no other document type.
    auto& sheet = static_cast<MsmsSheetDocument&>(document);
    auto* frame = new MsmsFrame(sheet.layout, sheet.FrameServices());
    sheet.frame = frame;
    document.AddView(frame);
    // Comes last because building the tree lets events run; by then the document already knows its
    // frame.
    frame->ShowTree(sheet.BuildTree());
    return frame;
  };
  return std::make_unique<CDocTemplate>(DocumentWindowKind::MsMs, makeDocument, makeView);
}

MsmsFrame* MsmsWindow(const CDocTemplate& msmsTemplate) {
  MsmsSheetDocument* sheet = MsmsSheetOf(msmsTemplate);
  return sheet != nullptr ? sheet->frame.data() : nullptr;
}

void SaveMsmsLayout(const CDocTemplate& msmsTemplate, const std::filesystem::path& profilePath) {
  // Without a document nothing is written and the profile stays as it is.
  if (MsmsSheetDocument* sheet = MsmsSheetOf(msmsTemplate)) sheet->SaveLayout(profilePath);
}

}  // namespace tolvan
