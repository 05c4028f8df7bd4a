#include "tolvan/shell/ui/tolvan_document.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/shell/ui/desktop_document_services.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace fs = std::filesystem;

namespace {

// The id travels in the action's data, where Items() reads it back. The menu owns the action, so
// callers need not delete it.
QAction* AddCommand(QMenu& menu, const QString& text, unsigned id) {
  QAction* action = menu.addAction(text);
  action->setData(id);
  return action;
}

// A context menu of three popups; the second and third hold "Send to drawing program".
struct ThreePopupMenu {
  // Must stay the first member: the initialisers below call top.addMenu(), and members are
  // initialised in declaration order. The popups belong to it and go with it.
  QMenu top;
  QMenu* first = top.addMenu(QStringLiteral("Edit"));
  QMenu* second = top.addMenu(QStringLiteral("Structure"));
  QMenu* third = top.addMenu(QStringLiteral("More"));

  ThreePopupMenu() {
    AddCommand(*first, "Copy", command::kEditCopy);
    AddCommand(*second, "Copy Structure to Clipboard", command::kCopyStructure);
    AddCommand(*second, "Send to drawing program", command::kSendToDrawingProgram);
    AddCommand(*second, "Properties", 32796);
    AddCommand(*third, "Send to drawing program", command::kSendToDrawingProgram);
  }

  // Pairs in menu order, so that one comparison checks texts, ids and positions together. An
  // action without data would show the id 0.
  static std::vector<std::pair<QString, unsigned>> Items(const QMenu* menu) {
    std::vector<std::pair<QString, unsigned>> items;
    for (QAction* action : menu->actions()) items.emplace_back(action->text(), action->data().toUInt());
    return items;
  }
};

using MenuItems = std::vector<std::pair<QString, unsigned>>;

// Supplies the document under test with a work folder and a send-to reader. The reader looks at
// sendToList when it is called, so a test may fill the list after SetUp(), as long as it does so
// before the first PrepareContextMenu().
struct DocumentFixture : ::testing::Test {
  // Qt needs the application object before any widget is made, and the tests build their menus on
  // the stack.
  QApplication& app = GuiTestApp();
  CTolvanDocument document;
  int reads = 0;
  std::vector<SendToEntry> sendToList;

  void SetUp() override {
    DocumentEnvironment& environment = CTolvanDocument::Environment();
    environment = DocumentEnvironment{};
    environment.workFolder = "/work/folder";
    environment.readSendToList = [this](const fs::path&) {
      ++reads;
      return sendToList;
    };
  }
  // The reader captures this fixture, and a test may have put a pointer to its local engine there;
  // neither may reach the next test.
  void TearDown() override { CTolvanDocument::Environment() = DocumentEnvironment{}; }
};

// The entries take ids counting up from 32990 in list order: ChemSketch 32990, Marvin 32991. They
// go directly behind the drawing program item, which pushes "Properties" from third to fifth
// place.
TEST_F(DocumentFixture, SendToEntriesFollowTheDrawingProgramItemInTheFirstSubmenuHoldingIt) {
  sendToList = {{"ChemSketch", "/opt/cs/cs", "%1"}, {"Marvin", "/opt/mv/mv", "-f %1"}};
  ThreePopupMenu menu;
  document.PrepareContextMenu(menu.top);
  EXPECT_EQ(ThreePopupMenu::Items(menu.second), (MenuItems{{"Copy Structure to Clipboard", command::kCopyStructure},
                                                           {"Send to drawing program", command::kSendToDrawingProgram},
                                                           {"ChemSketch", 32990},
                                                           {"Marvin", 32991},
                                                           {"Properties", 32796}}));
  // A popup without the item is left alone, and so is the third one, which has the item but is not
  // the first to have it.
  EXPECT_EQ(ThreePopupMenu::Items(menu.first), (MenuItems{{"Copy", command::kEditCopy}}));
  EXPECT_EQ(ThreePopupMenu::Items(menu.third),
            (MenuItems{{"Send to drawing program", command::kSendToDrawingProgram}}));

  // Every later menu gets the same entries from the list read once.
  ThreePopupMenu again;
  document.PrepareContextMenu(again.top);
  EXPECT_EQ(again.second->actions().size(), 5);
  EXPECT_EQ(reads, 1);
}

// An empty list counts as read, too: the reader runs once, and the second menu does not make it
// run again.
TEST_F(DocumentFixture, WithoutASendToListMenusStayAsTheyAreForTheWholeRun) {
  ThreePopupMenu menu;
  document.PrepareContextMenu(menu.top);
  EXPECT_EQ(ThreePopupMenu::Items(menu.second).size(), 3u);
  EXPECT_EQ(ThreePopupMenu::Items(menu.second)[1].second, command::kSendToDrawingProgram);

  sendToList = {{"ChemSketch", "/opt/cs/cs", "%1"}};  // appears later: not seen before a restart
  ThreePopupMenu later;
  document.PrepareContextMenu(later.top);
  EXPECT_EQ(ThreePopupMenu::Items(later.second).size(), 3u);
  EXPECT_EQ(reads, 1);
}

// Here the drawing program item is the last action, so there is no following action to insert in
// front of; the entry must be appended.
TEST_F(DocumentFixture, SendToEntryInAMenuAtTheEnd) {
  sendToList = {{"Viewer", "/usr/bin/viewer", "%1"}};
  QMenu top;
  QMenu* only = top.addMenu(QStringLiteral("Structure"));
  AddCommand(*only, "Send to drawing program", command::kSendToDrawingProgram);
  document.PrepareContextMenu(top);
  EXPECT_EQ(ThreePopupMenu::Items(only),
            (MenuItems{{"Send to drawing program", command::kSendToDrawingProgram}, {"Viewer", 32990}}));
}

// The first MOL block of the public EI structures.
std::optional<std::string> FirstPublicMolBlock() {
  // Gives nullopt both when the data file is absent and when it has no "M  END" line. getline()
  // drops the newline, so it is put back; the end line itself is part of the block.
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) return std::nullopt;
  std::ifstream in(*sdf, std::ios::binary);
  std::string block;
  for (std::string line; std::getline(in, line);) {
    block += line + "\n";
    // rfind() from position 0 can match only at the start of the line, which makes it a prefix
    // test.
    if (line.rfind("M  END", 0) == 0) return block;
  }
  return std::nullopt;
}

TEST_F(DocumentFixture, MolFileGoesToTheClipboardAsMolfileAndText) {
  const auto mol = FirstPublicMolBlock();
  if (!mol) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  testing_support::TempDir dir;
  const fs::path file = dir / "clipboard.mol";
  testing_support::WriteTextFile(file, *mol);

  ASSERT_TRUE(PutMolFileOnClipboard(file));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data(kMolFileMimeType).toStdString(), *mol);
  EXPECT_EQ(data->text().toStdString(), *mol);
  EXPECT_TRUE(data->text().startsWith("1-NITROPYRENE\n"));

  // Two different failures: one file does not exist, the other does but holds nothing. The
  // clipboard is asked afresh afterwards, since an earlier QMimeData pointer need not outlive a
  // change.
  EXPECT_FALSE(PutMolFileOnClipboard(dir / "missing.mol"));
  testing_support::WriteTextFile(dir / "empty.mol", "");
  EXPECT_FALSE(PutMolFileOnClipboard(dir / "empty.mol"));
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text().toStdString(), *mol) << "a failure leaves the clipboard";
}

// Writes the structure it holds for a locator as the engine does: a MOL file.
class MolWritingEngine : public StructureFileEngine {
 public:
  explicit MolWritingEngine(std::string mol) : mol_(std::move(mol)) {}
  // Every name passed in, in call order; comparing the whole vector also shows that the engine was
  // called exactly once.
  std::vector<std::string> titles;

  bool WriteStructureByLocator(const fs::path& path, const std::string& name, const std::string&,
                               StructureLocator&) override {
    titles.push_back(name);
    testing_support::WriteTextFile(path, mol_);
    return true;
  }
  // Writes nothing and fails, so a MOL file in the work folder can come only from the locator call
  // above.
  bool WriteStructureRecord(const fs::path&, const StructureRecord&, const std::string&, const std::string&) override {
    return false;
  }

 private:
  std::string mol_;
};

// Follows the whole path: the locator goes to the engine, the engine writes clipboard.mol into the
// work folder, and that text ends up on the clipboard under the molfile type.
TEST_F(DocumentFixture, CopyStructureCommandPutsTheSpectrumsStructureOnTheClipboard) {
  const auto mol = FirstPublicMolBlock();
  if (!mol) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  testing_support::TempDir dir;
  MolWritingEngine engine(*mol);
  DocumentEnvironment& environment = CTolvanDocument::Environment();
  // The fixture's "/work/folder" is only a name; this test needs a folder that can be written to.
  environment.workFolder = dir.path();
  environment.engine = &engine;
  InstallDesktopDocumentServices(environment);

  Spectrum spectrum;
  spectrum.Name = "1-NITROPYRENE";
  spectrum.StructureLocator.id = 4711;
  spectrum.StructureLocator.source = 28;
  ASSERT_TRUE(CTolvanDocument::CopyStructureToClipboard(spectrum));
  EXPECT_EQ(engine.titles, (std::vector<std::string>{"1-NITROPYRENE"}));
  EXPECT_TRUE(fs::exists(dir / "clipboard.mol"));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data(kMolFileMimeType).toStdString(), *mol);

  // Its locator is left as constructed, so there is no structure to ask for and the copy must
  // report failure.
  Spectrum withoutStructure;
  EXPECT_FALSE(CTolvanDocument::CopyStructureToClipboard(withoutStructure));
}

}  // namespace

}  // namespace tolvan
