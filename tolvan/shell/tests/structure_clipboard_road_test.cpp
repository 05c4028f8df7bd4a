// A structure copied to the Qt clipboard (offscreen) through the engine's MOL writer and
// pasted back onto a spectrum through the common library and the engine's temporary store.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/engine_client/tolvan_document_services.h"
#include "tolvan/shell/ui/desktop_document_services.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/shell/ui/tolvan_document.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

struct ClipboardRoad : ::testing::Test {
  QApplication& app = GuiTestApp();
  testing_support::TempDir dir;
  SearchContext context;

  void SetUp() override {
    InitSearchContext(context);
    ASSERT_TRUE(context.engineReady);
    context.workFolder = dir.path();
    DocumentEnvironment& environment = CTolvanDocument::Environment();
    environment = DocumentEnvironment{};
    environment.workFolder = dir.path();
    environment.engine = &EngineStructureFiles();
    InstallDesktopDocumentServices(environment);
  }
  void TearDown() override {
    CTolvanDocument::Environment() = DocumentEnvironment{};
    CloseSearchContext(context);
  }
};

TEST_F(ClipboardRoad, CopiedStructurePastesBackWithItsFormula) {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  // 1-nitropyrene, the file's first structure, into the temporary store.
  std::unique_ptr<EngineFileHandle> file = OpenMolFile(sdf->string());
  ASSERT_TRUE(file);
  StructureLocator stored{1, kStructureSourceFileItem, -1};
  ASSERT_TRUE(StoreStructureInTemp(stored, file.get(), "1-NITROPYRENE", ""));
  CloseMolFile(std::move(file));
  Spectrum spectrum;
  spectrum.Name = "1-NITROPYRENE";
  spectrum.StructureLocator = stored;
  ASSERT_TRUE(CTolvanDocument::CopyStructureToClipboard(spectrum));
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kMolFileMimeType));

  // Pasted onto an empty spectrum: name, structure, formula and MW.
  SpectrumRef pasted;
  ASSERT_TRUE(AttachClipboardStructure(pasted, context, false, true));
  EXPECT_EQ(pasted->Name, "Clipboard #1");
  EXPECT_EQ(pasted->Formula, "C16H9NO2");
  EXPECT_EQ(pasted->NominalMW, 247);
  EXPECT_EQ(pasted->StructureLocator.source, 63);
  EXPECT_EQ(pasted->Locator.library, kLocatorEdited);
  EXPECT_FALSE(pasted->Structure.empty());

  // A spectrum with a name keeps it; a cancelled dialog still uses up a number.
  SpectrumRef named;
  named.Mutable().Name = "Mine";
  ASSERT_TRUE(AttachClipboardStructure(named, context, false, false));
  EXPECT_EQ(named->Name, "Mine");
  EXPECT_TRUE(named->Formula.empty());
  SpectrumRef cancelled;
  EXPECT_FALSE(AttachClipboardStructure(cancelled, context, true, true,
                                        [](const MoleculeRef&, std::string&, std::string&) { return false; }));
  EXPECT_TRUE(cancelled->Name.empty());
  MoleculeRef holder;
  StructureLocator locator{};
  std::string name, comment;
  ASSERT_TRUE(PasteStructureFromClipboard(context, holder, locator, name, comment, false));
  EXPECT_EQ(name, "Clipboard #4");
  EXPECT_EQ(GetStructureName(locator), "Clipboard #4");

  // Nothing usable on the clipboard: nothing pasted, no number used.
  QGuiApplication::clipboard()->setText("plain words");
  EXPECT_FALSE(PasteStructureFromClipboard(context, holder, locator, name, comment, false));
  EXPECT_EQ(context.clipboardCounter, 4);
}

}  // namespace
}  // namespace tolvan
