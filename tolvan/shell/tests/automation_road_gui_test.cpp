// A calling program's requests and the user's own imports in one session of the real program
// (offscreen, real engine on a library of public EI spectra): an automation start leaves the
// user's File → Open and "/MOL=" with their dialogs, and a request that comes while an engine
// command runs (the start's update of the libraries, a user's search) is served once the
// command is over, with its answer files, instead of failing on the busy engine.

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/command_line.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/shell/hand_over.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/testing/first_records.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// A later start with `args`, as the running program receives it.
void StartLater(CTolvanApp& app, const std::vector<std::string>& args) {
  for (const platform::InstanceMessage& message : BuildHandOver(ReadCommandLineSwitches(args))) {
    DispatchHandOver(message, app);
  }
}

// Every modal dialog that comes up while it lives is counted and closed unanswered.
class DialogsCounted {
 public:
  DialogsCounted() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++count;
        dialog->reject();
      }
    });
    timer_.start(5);
  }
  int count = 0;

 private:
  QTimer timer_;
};

// Runs `deliver` once from inside the next engine command whose status procedure lets the
// event loop turn, as a window manager's activation or a later start's message comes.
class InsideEngineCommand {
 public:
  explicit InsideEngineCommand(std::function<void()> deliver) : deliver_(std::move(deliver)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (delivered || !InsideEngineStatusProcedure()) return;
      delivered = true;
      timer_.stop();
      deliver_();
    });
    timer_.start(0);
  }
  bool delivered = false;

 private:
  std::function<void()> deliver_;
  QTimer timer_;
};

void Activate() { emit qApp->applicationStateChanged(Qt::ApplicationActive); }

class AutomationRoad : public RoadFixture {
 protected:
  // The locator names `spectra` with `keyword` ("" for none), "AUTOIMP.MSD" the locator; the
  // previous answer is gone.
  void WriteRequest(const fs::path& spectra, const std::string& keyword) {
    testing_support::WriteTextFile(work_ / "request.txt",
                                   spectra.string() + (keyword.empty() ? "" : " " + keyword) + "\r\n");
    testing_support::WriteTextFile(work_ / "AUTOIMP.MSD", "request.txt\r\n");
    fs::remove(work_ / "SRCREADY.TXT");
    fs::remove(work_ / "SRCRESLT.TXT");
  }
  // The answer to the request: "SRCREADY.TXT" says 1, "SRCRESLT.TXT" has a block for
  // `unknown` with hits, and the locator is gone.
  void ExpectAnswered(const std::string& unknown) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return fs::exists(work_ / "SRCREADY.TXT"); }, 60000)) << "no answer";
    EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), "1\r\n");
    const std::string result = platform::ReadWholeFile(work_ / "SRCRESLT.TXT").value_or("");
    EXPECT_NE(result.find("Unknown: " + unknown), std::string::npos) << result;
    EXPECT_NE(result.find("Hit 1  : <<"), std::string::npos) << result;
    EXPECT_FALSE(fs::exists(work_ / "request.txt"));
  }
  std::string LogText() const {
    std::string text;
    for (const MessageBoxRequest& m : log_.messages) text += m.text + "\n";
    return text;
  }

  RecordingMessageSink log_;
};

// Started by an instrument ("tolvan /PAR=2"), then brought up by the user with a bare second
// start: File → Open of an MSP file shows the "Number of Spectra found" selection, of an SD
// file the structures' one, and "/MOL=" the "Structure" dialog, as after a plain start. The
// instrument's next request, in between, still imports without any dialog or question.
TEST_F(AutomationRoad, AfterAnAutomationStartTheUsersImportsAskAgain) {
  const RecordsHead spectra = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 3);
  ASSERT_EQ(spectra.names.size(), 3u);
  const fs::path msp = dir_ / "three.msp";
  testing_support::WriteTextFile(msp, spectra.text);
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  const RecordsHead structures = FirstSdRecords(*sdf, 15);
  ASSERT_EQ(structures.names.size(), 15u);
  const fs::path sd = dir_ / "fifteen.sdf";
  testing_support::WriteTextFile(sd, structures.text);
  std::string molName;
  const fs::path mol = dir_ / "first.mol";
  testing_support::WriteTextFile(mol, FirstSdMolBlock(*sdf, &molName));

  WriteRequest(msp, "OVERWRITE");
  RunningTolvan tolvan(program_, instances_, log_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{"/PAR=2"}));
  ASSERT_TRUE(fs::exists(work_ / "SRCREADY.TXT"));
  StartLater(tolvan.app, {});
  ASSERT_TRUE(tolvan.Main()->isVisible());
  const SpecListModel& list = *tolvan.app.GetSpecList();
  ASSERT_EQ(list.size(), 3);

  // The selection of an MSP file's items.
  int selections = 0;
  WhenModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgImportSelectItems*>(modal);
    ASSERT_NE(dialog, nullptr) << "the item selection";
    ++selections;
    dialog->ImportAllButton()->click();
  });
  EXPECT_EQ(tolvan.automation.ImportSpectrumFile(msp.string()), 3);
  EXPECT_EQ(selections, 1);

  // The SD file's 15 structures: the selection in its structure form.
  WhenModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgImportSelectItems*>(modal);
    ASSERT_NE(dialog, nullptr) << "the structure selection";
    ++selections;
    dialog->ImportAllButton()->click();
  });
  EXPECT_EQ(tolvan.automation.ImportSpectrumFile(sd.string()), 15);
  EXPECT_EQ(selections, 2);
  ASSERT_EQ(list.size(), 21);

  // The instrument's next request, without a keyword, into the list the user filled: no
  // dialog, no overwrite question; the new spectra lead the list (automatic search is off).
  {
    DialogsCounted dialogs;
    WriteRequest(msp, "");
    StartLater(tolvan.app, {"/PAR=2"});
    EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or("<none>"), "0\r\n");
    EXPECT_EQ(dialogs.count, 0);
  }
  ASSERT_EQ(list.size(), 24);
  EXPECT_EQ(list.GetDisplayName(0), spectra.names[0]);

  // "/MOL=" afterwards: the "Structure" dialog, whose name becomes the new row's.
  int structureDialogs = 0;
  WhenModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgClipboardStruct*>(modal);
    ASSERT_NE(dialog, nullptr) << "the Structure dialog";
    ++structureDialogs;
    EXPECT_EQ(dialog->Name(), molName);
    dialog->NameEdit()->setText(QStringLiteral("NAMED BY THE USER"));
    dialog->accept();
  });
  StartLater(tolvan.app, {"/MOL=" + mol.string()});
  EXPECT_EQ(structureDialogs, 1);
  ASSERT_EQ(list.size(), 25);
  EXPECT_EQ(list.entry(0).name, "NAMED BY THE USER");
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  tolvan.Close();
}

// The same spectrum by "/PAR=2", then waiting when the user starts Tolvan plain and the
// window manager activates the window while the start brings the user library up to date
// (an engine command whose progress lets the event loop turn), then by a later "/PAR=2" that
// comes while the user's search runs. Each time it is imported and searched once the engine
// is free, without a box, the answer files say so, and the log has nothing to report. A
// molecular weight handed over during a search is answered once the search is over.
TEST_F(AutomationRoad, ARequestThatComesWhileTheEngineWorksIsAnsweredOnceItIsFree) {
  platform::Profile(Ini()).WriteString("Search Options", "Automatic", "1");
  BuildLibrary("MYLIB", tolvan32::LibraryKind::kUser);
  const RecordsHead first = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 1);
  ASSERT_EQ(first.names.size(), 1u);
  const std::string name = first.names[0];
  const fs::path spectrum = dir_ / "one.msp";
  testing_support::WriteTextFile(spectrum, first.text);

  {
    SCOPED_TRACE("by /PAR=2");
    WriteRequest(spectrum, "APPEND");
    RunningTolvan tolvan(program_, instances_, log_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{"/PAR=2"}));
    ExpectAnswered(name);
    tolvan.Close();
  }
  {
    WriteRequest(spectrum, "APPEND");
    RunningTolvan tolvan(program_, instances_, log_);
    const SpecListModel* list = nullptr;
    {
      SCOPED_TRACE("waiting at a plain start, activated during it");
      InsideEngineCommand activation(Activate);
      ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
      ASSERT_TRUE(activation.delivered) << "the start's engine work let the event loop turn";
      ExpectAnswered(name);
      list = tolvan.app.GetSpecList();
      ASSERT_EQ(list->size(), 2) << "the saved list and the new spectrum";
      EXPECT_EQ(list->GetDisplayName(0), name);
      EXPECT_TRUE(SameSpectrum(tolvan.Search()->Document().hitList.query->Locator, list->GetLocator(0)))
          << "the window shows the new spectrum's hits";
    }
    {
      SCOPED_TRACE("handed over while the user's search runs");
      WriteRequest(spectrum, "APPEND");
      InsideEngineCommand handOver([&tolvan] { StartLater(tolvan.app, {"/PAR=2"}); });
      tolvan.Search()->SpecListNames()->SelectOnly(1);
      ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kLibrarySearch));
      ASSERT_TRUE(handOver.delivered) << "the search let the event loop turn";
      ExpectAnswered(name);
      EXPECT_EQ(list->size(), 3);
    }
    {
      SCOPED_TRACE("a molecular weight handed over while the user's search runs");
      InsideEngineCommand weight([&tolvan] { StartLater(tolvan.app, {"/MW=247"}); });
      ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kLibrarySearch));
      ASSERT_TRUE(weight.delivered);
      ASSERT_TRUE(QTest::qWaitFor([this] { return fs::exists(work_ / "MWReady.txt"); }, 60000));
      const std::string result = platform::ReadWholeFile(work_ / "MWResult.txt").value_or("");
      EXPECT_NE(result.find(name + "\t"), std::string::npos) << result;
      const auto lines = std::count(result.begin(), result.end(), '\n');
      EXPECT_EQ(platform::ReadWholeFile(work_ / "MWReady.txt").value_or(""),
                "MW=247\t" + std::to_string(lines) + "\r\n");
    }
    tolvan.Close();
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  EXPECT_TRUE(log_.messages.empty()) << LogText();
}

}  // namespace

}  // namespace tolvan
