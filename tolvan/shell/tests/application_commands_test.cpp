// The application's services on the screen (offscreen): the PubChem query by the stored
// permission through the real permission dialog, and the clipboard import's file.

#include "tolvan/shell/ui/application_commands.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>

#include <fstream>

#include "platform/testing/test_support.h"
#include "tolvan/shell/app_settings.h"
#include "tolvan/testing/modal_answer.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

// Takes the place of the process-wide function that WebBrowser() hands out by reference, so a
// query records its address here and no real browser starts. The installed lambda holds this
// object's address, so the object has to stay where it was built for as long as it is installed.
struct BrowserStandIn {
  BrowserStandIn() {
    saved_ = WebBrowser();
    WebBrowser() = [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
  }
  // Puts the earlier function back before `opened` goes away; otherwise a later query would write
  // into a destroyed object.
  ~BrowserStandIn() { WebBrowser() = saved_; }
  std::vector<std::string> opened;

 private:
  std::function<bool(const std::string&)> saved_;
};

// The permission dialog comes up and gets `answer` (nullopt: Cancel); `asked` counts it.
void AnswerPermission(std::optional<int> answer, int& asked) {
  // Has to be set up before the call that opens the dialog, because that call returns only after
  // the dialog is closed. `answer` is copied, but `asked` is held by reference and must outlive
  // the dialog.
  WhenModal([answer, &asked](QWidget* modal) {
    ++asked;
    auto* dialog = dynamic_cast<DlgAskPermission*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (!answer) {
      dialog->reject();
      return;
    }
    // The choices' button ids are the permission constants themselves, so kWebNeverSend picks its
    // own button.
    dialog->Choices()->button(*answer)->click();
    dialog->accept();
  });
}

TEST(ApplicationCommands, APubChemQueryOpensAsThePermissionSays) {
  GuiTestApp();
  const std::string key = "BSYNRYMUTXBXSQ-UHFFFAOYSA-N";
  const std::string keyAddress =
      "https://www.ncbi.nlm.nih.gov/sites/entrez?cmd=search&db=pccompound&term=%22" + key + "%22[InChIKey]";
  {
    BrowserStandIn browser;
    AppSettings settings;
    settings.webPermission = kWebAlwaysAllow;
    // With true the whole key goes into the address, between %22 marks, which are encoded double
    // quotes; with false, further down, a text query is built instead.
    EXPECT_TRUE(OpenPubChemQuery(settings, true, key, nullptr));
    EXPECT_EQ(browser.opened, std::vector<std::string>{keyAddress});
  }
  {
    BrowserStandIn browser;
    AppSettings settings;
    settings.webPermission = kWebNeverSend;
    EXPECT_FALSE(OpenPubChemQuery(settings, true, key, nullptr));
    EXPECT_TRUE(browser.opened.empty());
  }
  {
    // Asked: "Never send data" is kept and nothing opens; next time nobody is asked.
    BrowserStandIn browser;
    AppSettings settings;
    int asked = 0;
    AnswerPermission(kWebNeverSend, asked);
    EXPECT_FALSE(OpenPubChemQuery(settings, false, key, nullptr));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(settings.webPermission, kWebNeverSend);
    // No answer is set up for this call: it rests on the permission that the first call stored in
    // `settings`.
    EXPECT_FALSE(OpenPubChemQuery(settings, false, key, nullptr));
    EXPECT_TRUE(browser.opened.empty());
  }
  {
    // Asked and cancelled: nothing opens and the setting stays; allowed: the text query opens.
    BrowserStandIn browser;
    AppSettings settings;
    int asked = 0;
    AnswerPermission(std::nullopt, asked);
    EXPECT_FALSE(OpenPubChemQuery(settings, false, key, nullptr));
    EXPECT_EQ(settings.webPermission, kWebAskEachTime);
    AnswerPermission(kWebAlwaysAllow, asked);
    EXPECT_TRUE(OpenPubChemQuery(settings, false, key, nullptr));
    EXPECT_EQ(asked, 2);
    // The text query carries only the key's first block: BSYNRYMUTXBXSQ-UHFFFAOYSA-N is cut at the
    // first hyphen.
    EXPECT_EQ(browser.opened, std::vector<std::string>{"https://pubchem.ncbi.nlm.nih.gov/search/index.html"
                                                       "#collection=compounds&query_type=text&query=BSYNRYMUTXBXSQ"});
  }
}

// The flag picks the field that is asked about and stored: true sets webZovPermission and leaves
// webPermission alone, false works on webPermission. A cancelled dialog gives false and stores
// nothing.
TEST(ApplicationCommands, TheOnlineServiceAsksWithItsOwnSetting) {
  GuiTestApp();
  AppSettings settings;
  int asked = 0;
  AnswerPermission(kWebAlwaysAllow, asked);
  EXPECT_TRUE(AskWebPermissionSetting(settings, true, nullptr));
  EXPECT_EQ(settings.webZovPermission, kWebAlwaysAllow);
  EXPECT_EQ(settings.webPermission, kWebAskEachTime);
  AnswerPermission(std::nullopt, asked);
  EXPECT_FALSE(AskWebPermissionSetting(settings, false, nullptr));
  EXPECT_EQ(settings.webPermission, kWebAskEachTime);
  EXPECT_EQ(asked, 2);
}

TEST(ApplicationCommands, TheClipboardTextIsImportedFromItsFile) {
  GuiTestApp();
  testing_support::TempDir dir;
  const std::filesystem::path file = dir.path() / kClipboardSpectraFile;
  std::vector<std::string> imported;
  auto import = [&imported](const std::string& path) {
    imported.push_back(path);
    // A count other than 0 and 1 shows that the importer's own result is passed back.
    return 2;
  };
  // An empty clipboard ends with 0 before a file is written or the importer is called.
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(ImportClipboardSpectra(file, import), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(imported.empty());

  // The two bytes C3 A9 are one UTF-8 letter; the binary read below shows that neither encoding
  // nor line ends change on the way to the file.
  const std::string text = "Name: Acetone \xC3\xA9\nNum Peaks: 1\n43 999\n";
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  EXPECT_EQ(ImportClipboardSpectra(file, import), 2);
  EXPECT_EQ(imported, std::vector<std::string>{file.string()});
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);

  // A link put in the file's place in the working folder is replaced, its target untouched.
  std::filesystem::remove(file);
  testing_support::WriteTextFile(dir / "notes.txt", "the user's notes\n");
  std::filesystem::create_symlink(dir / "notes.txt", file);
  EXPECT_EQ(ImportClipboardSpectra(file, import), 2);
  EXPECT_EQ(testing_support::ReadTextFile(dir / "notes.txt"), "the user's notes\n");
  // symlink_status looks at the entry itself. Plain status would follow a link to notes.txt and
  // report a regular file even if the link were still there.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
  EXPECT_EQ(testing_support::ReadTextFile(file), text);
  // Drops the second import's path, leaving one, so the size of 1 below proves that the failed
  // write never reached the importer.
  imported.pop_back();

  // A folder that cannot take the file: nothing is imported.
  EXPECT_EQ(ImportClipboardSpectra(dir.path() / "missing" / kClipboardSpectraFile, import), 0);
  EXPECT_EQ(imported.size(), 1u);
  // The clipboard belongs to the whole application, so the text is not left for later tests.
  QGuiApplication::clipboard()->clear();
}

}  // namespace

}  // namespace tolvan
