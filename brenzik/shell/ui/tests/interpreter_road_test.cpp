// Brenzik as its user and its client meet it, offscreen, put together as the program puts
// itself together (window, automation objects, what they do to the window) with the real
// fragmentation library and the public spectra: the program's end with the Isotope
// Calculator open, the calculator opened alone or by a later start, a tandem sodium adduct
// handed over as Tolvan hands it, the m/z bar's fragment controls, the click action the
// start restores with a unit-mass peak answered by the Formula Calculator, the Formula
// Calculator's loss from one compound to the next and its pane after what came before, a
// failed open, and the isotope table import.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "brenzik/automation/automation_server.h"
#include "brenzik/automation/brenzik_automation.h"
#include "brenzik/testing/isotope_table_text.h"
#include "brenzik/testing/tandem_file.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/testing/doc_test_support.h"
#include "brenzik/testing/formula_wait.h"
#include "brenzik/testing/fragment_options_test_support.h"
#include "brenzik/shell/ui/caption_view.h"
#include "brenzik/shell/ui/formula_calculator_pane.h"
#include "brenzik/shell/ui/fragment_options_dialog.h"
#include "brenzik/shell/ui/isotope_calculator.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/mz_bar.h"
#include "brenzik/shell/ui/spectrum_view.h"
#include "brenzik/shell/ui/splash.h"
#include "brenzik/shell/ui/structure_pane.h"
#include "brenzik/shell/ui/user_start.h"
#include "brenzik/shell/ui/window_host.h"
#include "brenzik/spectrum_view/menu_mz_items.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "brenzik/widgets/font_dialog.h"
#include "brenzik/widgets/formula_entry.h"
#include "brenzik/widgets/result_list.h"
#include "brenzik/testing/widget_test_app.h"
#include "common/automation/automation_ids.h"
#include "common/desktop_qt/print_preview.h"
#include "common/chem/element_tables.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "corvash/compound_transfer.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using automation::Value;
namespace am = automation::app_member;
namespace sm = automation::simple_member;

// The program as main() assembles it, started by the user (with the command line `userStart`
// when given) or for a client.
struct Program {
  DormikLibrary library;
  std::unique_ptr<brenzik_test::DocFixture> f;
  std::unique_ptr<MainFrame> frame;
  std::unique_ptr<AutomationServer> server;
  std::unique_ptr<WindowHost> host;
  std::unique_ptr<BrenzikAutomation> objects;

  explicit Program(bool automationStart, GetQualEntry quality = {}, std::optional<UserStartRequest> userStart = {}) {
    brenzik_test::EnsureWidgetTestApp();
    std::string message;
    EXPECT_TRUE(library.Load(DORMIK_LIBRARY_PATH, &message)) << message;
    f = std::make_unique<brenzik_test::DocFixture>(quality, library.entries());
    // The program in a folder of its own; handed-over compounds are proposed in the documents.
    std::filesystem::create_directories(f->dir / "program");
    std::filesystem::create_directories(f->dir / "documents");
    frame = std::make_unique<MainFrame>(*f->doc, f->dir / "BRENZIK.INI", f->dir / "program" / "brenzik");
    frame->SetDocumentsFolder(f->dir / "documents");
    frame->resize(1000, 760);
    server = std::make_unique<AutomationServer>(f->dir / "run");
    host = std::make_unique<WindowHost>(*frame, *server, f->doc->values.options.onTop);
    objects = std::make_unique<BrenzikAutomation>(*f->doc, *host, "brenzik", automationStart);
    frame->SetShowMainWindow([this](bool show) { objects->ShowMainWindow(show); });
    if (userStart) StartForUser(*frame, *objects, *userStart);
    else if (!automationStart) objects->ShowMainWindow(true);
    QApplication::processEvents();
  }
  ~Program() { frame->SetShowMainWindow({}); }
  BrenzikDoc& doc() { return *f->doc; }
  automation::Reply Call(int client, std::string object, std::string op, int32_t member, Value v = {}) {
    automation::Request r;
    r.object = std::move(object);
    r.op = std::move(op);
    r.dispatchId = member;
    r.value = std::move(v);
    return objects->Invoke(client, r);
  }
  // A client hands a compound over; true once the window completed the hand-over.
  bool HandOver(const EngineSpectrumRecord& record, const std::string& name) {
    Call(1, "app", "call", am::kCreateSimpleObj);
    if (Call(1, "simple", "put", sm::kIdNameSpecStruct, corvash::BuildCompoundTransferArray(record, name)).hr !=
        automation::kOk)
      return false;
    return QTest::qWaitFor([this] { return !doc().HasPendingHandover(); }, 5000);
  }
  FormulaCalculatorPane& calculator() { return *frame->formulaCalculator(); }
  SpectrumPane& spectrum() { return *qobject_cast<SpectrumPane*>(frame->pane(PaneId::kMassSpectrum)->content()); }
  QString caption() { return frame->pane(PaneId::kMassSpectrum)->captionText(); }
  void SwitchFragmentsOn() { brenzik_test::SwitchFragmentsOn(*frame); }
};

// The first record of a spectrum file that `wanted` accepts, as an engine record.
bool ReadRecord(const std::filesystem::path& file, const std::function<bool(formats::ImportedSpectrum&)>& wanted,
                formats::OwnedEngineRecord& owned, std::string& name) {
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(file, &error);
  if (!reader) return false;
  formats::ImportedSpectrum item;
  while (reader->Next(item)) {
    if (!item.problem.empty() || !wanted(item)) continue;
    owned.Clear();
    formats::ImportedToEngineRecord(item, formats::ImportOptions{}, owned.record);
    name = item.name;
    return true;
  }
  return false;
}

// Whether the listed fragments hold the whole molecule's ion at nominal mass `mass`.
bool HasMolecularIonAt(const FragmentList& list, int mass) {
  for (int p = 0; p < list.GetCount(); ++p)
    if (list.ListedRecord(p)->mechanism == 0 && list.ListedRecord(p)->nominalMass == mass) return true;
  return false;
}

// File > Exit of a program the user started, and the end of a hand-over session (Tolvan
// hides the window and lets go), each while the Isotope Calculator is open: the event loop
// ends, as without the calculator.
TEST(ProgramEnd, EndsWhileTheIsotopeCalculatorIsOpen) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  for (const bool session : {false, true}) {
    SCOPED_TRACE(session ? "a hand-over session ends" : "File > Exit");
    Program p(session);
    QApplication::setQuitOnLastWindowClosed(false);
    if (session) {
      p.objects->ClientConnected(1);
      formats::OwnedEngineRecord owned;
      std::string name;
      ASSERT_TRUE(ReadRecord(msp, [](auto& item) { return item.name == "1,4-DICHLOROBENZENE"; }, owned, name));
      ASSERT_TRUE(p.HandOver(owned.record, name));
    } else {
      const auto file = p.f->dir / "dcb.msp";
      ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", file));
      ASSERT_TRUE(p.frame->OpenDocumentFile(file));
    }
    ASSERT_TRUE(p.frame->isVisible());
    p.frame->action("isotopeCalculator")->trigger();
    IsotopeCalculator& iso = p.calculator().isotopeCalculator();
    ASSERT_TRUE(iso.HasWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(iso.window()));
    QTimer::singleShot(0, [&] {
      if (!session) {
        p.frame->action("fileExit")->trigger();
        return;
      }
      p.Call(1, "app", "put", am::kVisible, Value::Bool(false));
      p.objects->ClientGone(1);
    });
    // The program stayed. The timer goes with this pass: left pending, it would end the event
    // loop of whichever test runs eight seconds later.
    QObject pass;
    QTimer::singleShot(8000, &pass, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(iso.HasWindow());
    EXPECT_FALSE(p.frame->isVisible());
  }
  QApplication::setQuitOnLastWindowClosed(true);
}

// The titles of the program's windows on show, in alphabetical order.
std::vector<std::string> WindowsOnShow() {
  std::vector<std::string> titles;
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) titles.push_back(w->windowTitle().toStdString());
  std::sort(titles.begin(), titles.end());
  return titles;
}

// Started for the Isotope Calculator alone, the program shows the calculator and no main
// window, and ends when the user closes the calculator. Asked for it by a later start
// while its window is on show, it opens the calculator in front and stays when the
// calculator closes.
TEST(StartUp, TheIsotopeCalculatorAloneShowsOnlyItselfAndTakesTheProgramWithIt) {
  QApplication::setQuitOnLastWindowClosed(false);
  {
    Program p(false, {}, UserStartRequestOf({"/IsotopeCalculator:C6H12O"}));
    IsotopeCalculator& iso = p.calculator().isotopeCalculator();
    ASSERT_TRUE(iso.HasWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(iso.window()));
    EXPECT_EQ(WindowsOnShow(), std::vector<std::string>{"Isotope Calculator"}) << "no main window, no splash";
    EXPECT_EQ(iso.window()->formulaCombo()->currentText().toStdString(), "C6H12O");
    QTimer::singleShot(0, iso.window(), [&iso] { iso.window()->close(); });
    QObject pass;
    QTimer::singleShot(8000, &pass, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QApplication::exec(), 0) << "the program ended with its calculator";
    EXPECT_FALSE(iso.HasWindow());
  }
  {
    Program p(false);
    const std::string title = p.frame->windowTitle().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return Splash::Current() == nullptr; }, 5000)) << "the start is over";
    p.objects->ClientConnected(1);
    ASSERT_EQ(p.Call(1, "app", "call", automation::app_member::kIsotopeCalculator, Value::Text("C6H4Cl2")).hr,
              automation::kOk);
    p.objects->ClientGone(1);
    IsotopeCalculator& iso = p.calculator().isotopeCalculator();
    ASSERT_TRUE(iso.HasWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(iso.window()));
    EXPECT_EQ(WindowsOnShow(), (std::vector<std::string>{"Isotope Calculator", title}));
    EXPECT_EQ(iso.window()->formulaCombo()->currentText().toStdString(), "C6H4Cl2");
    iso.window()->close();
    QTest::qWait(500);
    EXPECT_FALSE(iso.HasWindow());
    EXPECT_TRUE(p.frame->isVisible()) << "the user's window holds the program";
    EXPECT_EQ(p.objects->applicationHolds(), 2);
  }
  QApplication::setQuitOnLastWindowClosed(true);
}

// Tolvan's Tools > Isotope Calculator starts the program for the calculator alone on the
// compound's formula, without its spectrum: with MS and Fit ticked and Recalculate pressed the
// plot says that Brenzik holds no spectrum and how to give it one, and fits nothing. Once the
// compound is handed over (Tolvan's Brenzik command), the calculator shows and fits its
// spectrum and the note is gone.
TEST(StartUp, TheIsotopeCalculatorFromTolvanSaysWhyItShowsNoSpectrumUntilOneIsHandedOver) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  formats::OwnedEngineRecord caffeine;
  std::string name;
  ASSERT_TRUE(ReadRecord(
      msp, [](auto& item) { return item.name == "CAFFEINE"; }, caffeine, name));
  QApplication::setQuitOnLastWindowClosed(false);
  {
    Program p(false, {}, UserStartRequestOf({"/IsotopeCalculator:C8H10N4O2"}));
    IsotopeCalculator& iso = p.calculator().isotopeCalculator();
    ASSERT_TRUE(iso.HasWindow());
    IsotopeCalculatorWindow* win = iso.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    QTest::mouseClick(win->findChild<QCheckBox*>("ms"), Qt::LeftButton);
    QTest::qWait(50);
    auto* fit = win->findChild<QCheckBox*>("fit");
    ASSERT_TRUE(fit->isEnabled()) << "a pattern with MS on can be fitted";
    QTest::mouseClick(fit, Qt::LeftButton);
    QTest::mouseClick(win->findChild<QPushButton*>("recalculate"), Qt::LeftButton);
    win->plotWidget()->repaint();
    QTest::qWait(20);
    EXPECT_TRUE(iso.plot.ms && iso.plot.fit);
    EXPECT_EQ(
        win->noSpectrumText(),
        "No mass spectrum to show: Brenzik has none open. Open one, or send the compound to Brenzik from Tolvan.");
    EXPECT_FALSE(iso.plot.displayFlags & kDrewMs);
    EXPECT_TRUE(win->statusText().startsWith("MW: Nominal = 194")) << win->statusText().toStdString();

    p.objects->ClientConnected(1);
    ASSERT_TRUE(p.HandOver(caffeine.record, name));
    win->plotWidget()->repaint();
    QTest::qWait(20);
    EXPECT_EQ(win->noSpectrumText(), "");
    EXPECT_TRUE(iso.plot.displayFlags & kDrewMs) << "the spectrum handed over lies under the pattern";
    EXPECT_TRUE(win->statusText().startsWith("Base peak fit -- discrepancy = ")) << win->statusText().toStdString();
    p.objects->ClientGone(1);
  }
  QApplication::setQuitOnLastWindowClosed(true);
}

// Tolvan hands over a tandem spectrum of a sodium adduct: the caption names the ion, the
// parent ion is the precursor, the Formula Calculator calculates for the ion with the
// adduct, the compound gets its default file name; the next electron-ionisation compound is
// no adduct; a structure handed over with that ion type is fragmented as the adduct.
TEST(HandOver, APrecursorTypeMakesTheIonOfTheCompound) {
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Program p(true);
  p.doc().values.options.showFragmentsWithoutPeak = true;  // every fragment listed
  p.objects->ClientConnected(1);
  formats::OwnedEngineRecord adduct;
  std::string name;
  double precursor = 0;
  ASSERT_TRUE(ReadRecord(
      *tandem,
      [&precursor](formats::ImportedSpectrum& item) {
        const std::string* type = item.ExtraField(formats::kFieldPrecursorType);
        precursor = item.precursorMz;
        return type != nullptr && *type == "[M+Na]+";
      },
      adduct, name));
  ASSERT_EQ(name, "AAL toxin TB");
  ASSERT_TRUE(p.HandOver(adduct.record, name));

  BrenzikDoc& doc = p.doc();
  EXPECT_EQ(doc.ionisation.mode, kSodiumAdduct);
  EXPECT_TRUE(p.caption().startsWith("Mass Spectrum for C25H47NO9(Na); Mass = 528.31")) << p.caption().toStdString();
  EXPECT_TRUE(p.caption().endsWith("; [M+Na]+")) << p.caption().toStdString();
  EXPECT_NEAR(doc.ParentIonMass(), precursor, 0.002) << "the parent ion at the precursor " << precursor;
  // The "Selected m/z" pane offers that parent.
  QString offered;
  for (const QRadioButton* radio : p.frame->findChildren<QRadioButton*>())
    if (radio->text().startsWith("mw=")) offered = radio->text();
  EXPECT_TRUE(offered.startsWith("mw=528.31")) << offered.toStdString();
  EXPECT_EQ(p.calculator().chargeButton()->text(), "+");
  EXPECT_EQ(p.calculator().formulaText(), "C25H47NO9(Na)");
  EXPECT_EQ(doc.pathName(), p.f->dir / "documents" / "AALtoxinTB.MSP");
  EXPECT_EQ(p.frame->windowTitle(), "AAL toxin TB [M+Na]+ - Brenzik");

  // The next compound, from an electron-ionisation library: no adduct.
  formats::OwnedEngineRecord hexanone;
  const auto hexanoneFile = p.f->dir / "hexanone.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", hexanoneFile));
  ASSERT_TRUE(ReadRecord(hexanoneFile, [](auto&) { return true; }, hexanone, name));
  ASSERT_TRUE(p.HandOver(hexanone.record, name));
  EXPECT_EQ(doc.ionisation.mode, kNoIonisation);
  EXPECT_TRUE(p.caption().startsWith("Mass Spectrum for C6H12O; Mass = 100")) << p.caption().toStdString();
  EXPECT_TRUE(HasMolecularIonAt(doc.fragments().list(), 100));
  EXPECT_FALSE(HasMolecularIonAt(doc.fragments().list(), 123));
  EXPECT_EQ(doc.pathName(), p.f->dir / "documents" / "2-HEXANONE.MSP");

  // The same structure handed over as its sodium adduct is fragmented as that ion.
  formats::OwnedEngineRecord sodiated;
  ASSERT_TRUE(ReadRecord(
      hexanoneFile,
      [](formats::ImportedSpectrum& item) {
        item.extraFields.emplace_back(formats::kFieldPrecursorType, "[M+Na]+");
        return true;
      },
      sodiated, name));
  ASSERT_TRUE(p.HandOver(sodiated.record, name));
  EXPECT_EQ(doc.ionisation.mode, kSodiumAdduct);
  EXPECT_TRUE(HasMolecularIonAt(doc.fragments().list(), 123)) << "the molecule with its sodium";
}

// What the window shows as the parent ion: the caption's mass, the parent the "Selected m/z"
// pane offers (the spectrum's parent marker and the losses go from it) and the Formula
// Calculator's parent.
struct ShownParent {
  std::string caption, offered, calculator;
  double marker = 0;
};

ShownParent ParentOnShow(Program& p) {
  QApplication::processEvents();  // the pane announces its parent posted
  ShownParent shown{p.caption().toStdString(), {}, p.calculator().parentLabel().toStdString(),
                    p.spectrum().parentSource().parentMz};
  for (const QRadioButton* radio : p.frame->findChildren<QRadioButton*>())
    if (radio->text().startsWith("mw=")) shown.offered = radio->text().toStdString();
  return shown;
}

// Tandem spectra handed over as Tolvan hands them: the parent ion is the stored precursor
// m/z, whatever the ion type; without one it is the exact mass with the exact adduct ion.
// The Formula Calculator starts on the largest peak at its accurate m/z.
TEST(HandOver, TheParentIonIsThePrecursorOrTheExactIon) {
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  Program p(true);
  p.objects->ClientConnected(1);
  const struct {
    const char* name;
    const char* type;
    double precursor;  // the record's; 0: handed over without it
    const char* expected;
    const char* largest;  // the m/z of the largest peak
  } cases[] = {
      {"Ibuprofen", "[M-H]-", 205.1233, "205.1233", "161.1344"},
      {"Caffeine", "[M+H]+", 195.0877, "195.0877", "133.0844"},
      {"Caffeine", "[M+H]+", 0, "195.0877", "133.0844"},  // 194.0804 + 1.007276
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.type + (c.precursor > 0 ? " with its precursor" : " without"));
    formats::OwnedEngineRecord owned;
    std::string name;
    ASSERT_TRUE(ReadRecord(
        *tandem,
        [&c](formats::ImportedSpectrum& item) {
          const std::string* type = item.ExtraField(formats::kFieldPrecursorType);
          if (item.name != c.name || type == nullptr || *type != c.type) return false;
          if (c.precursor == 0) {
            item.precursorMz = 0;
            std::erase_if(item.extraFields, [](const auto& field) { return field.first == formats::kFieldPrecursorMz; });
            return true;
          }
          return std::fabs(item.precursorMz - c.precursor) < 1e-6;
        },
        owned, name));
    ASSERT_TRUE(p.HandOver(owned.record, name));
    const double expected = std::stod(c.expected);
    EXPECT_NEAR(p.doc().ParentIonMass(), expected, 0.0005);
    const ShownParent shown = ParentOnShow(p);
    EXPECT_NE(shown.caption.find(std::string("; Mass = ") + c.expected + ";"), std::string::npos) << shown.caption;
    EXPECT_EQ(shown.offered, std::string("mw=") + c.expected);
    EXPECT_EQ(shown.calculator, std::string("= ") + c.expected);
    EXPECT_NEAR(shown.marker, expected, 0.0005) << "the parent marker";
    EXPECT_EQ(p.calculator().massText().toStdString(), c.largest) << "the largest peak at its accurate m/z";
  }
}

// The record of the tandem file whose DB# reads `db` (the reader keeps it in the comment).
auto WithDb(const std::string& db) {
  return [db](formats::ImportedSpectrum& item) { return item.comment.find("DB#=" + db) != std::string::npos; };
}

// A compound handed over and saved reopens with the parent it had: a tandem spectrum's
// precursor (with and without its ion type) and its ion, not the neutral molecule. Saved
// again, the reopened compound writes the same file, header and all (an electron-ionisation
// record's DB# number as well).
TEST(HandOver, ASavedCompoundReopensWithItsPrecursorAndSavesAgainAsItWas) {
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(true);
  p.objects->ClientConnected(1);
  const struct {
    const char* db;  // of the tandem file; null: 2-HEXANONE of ei.msp
    const char* parent;
    bool deprotonated;
  } cases[] = {
      {"MSBNK-ACES_SU-AS000248", "205.1235", true},  // Ibuprofen, no ion type: "Ion_mode: N"
      {"MSBNK-Athens_Univ-AU234557", "205.1234", true},  // Ibuprofen [M-H]-
      {"MSBNK-ACES_SU-AS000088", "195.0878", false},  // Caffeine, no ion type: "Ion_mode: P"
      {nullptr, "100", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db ? c.db : "2-HEXANONE");
    formats::OwnedEngineRecord owned;
    std::string name;
    if (c.db) ASSERT_TRUE(ReadRecord(*tandem, WithDb(c.db), owned, name));
    else ASSERT_TRUE(ReadRecord(msp, [](auto& item) { return item.name == "2-HEXANONE"; }, owned, name));
    ASSERT_TRUE(p.HandOver(owned.record, name));
    const auto first = p.f->dir / "first.msp", second = p.f->dir / "second.msp";
    ASSERT_TRUE(p.frame->SaveDocumentFile(first));
    const std::string saved = platform::ReadWholeFile(first).value_or("");
    if (c.db) {
      EXPECT_NE(saved.find(std::string("\r\nPrecursorMZ: ") + c.parent + "\r\n"), std::string::npos) << saved;
    } else {
      EXPECT_NE(saved.find("\r\nDB#: " + std::to_string(p.doc().compound.dbNumber) + "\r\n"), std::string::npos) << saved;
      EXPECT_EQ(saved.find("EPA#"), std::string::npos) << saved;
    }

    ASSERT_TRUE(p.frame->OpenDocumentFile(first));
    EXPECT_EQ(p.doc().ionisation.deprotonated, c.deprotonated);
    EXPECT_EQ(p.doc().ionisation.mode, c.db && !c.deprotonated ? kProtonated : kNoIonisation);
    const ShownParent shown = ParentOnShow(p);
    EXPECT_NE((shown.caption + ";").find(std::string("; Mass = ") + c.parent + ";"), std::string::npos) << shown.caption;
    EXPECT_EQ(shown.offered, std::string("mw=") + c.parent);
    EXPECT_NEAR(shown.marker, std::stod(c.parent), 0.00005) << "the parent marker";
    ASSERT_TRUE(p.frame->SaveDocumentFile(second));
    EXPECT_EQ(platform::ReadWholeFile(second).value_or("<unreadable>"), saved);
  }
}

// "Save" of a handed-over compound asks where to save it, proposing its name in the user's
// documents, and writes nothing unasked, least of all beside the program; saved there, the
// next "Save" writes that file.
TEST(HandOver, SaveAsksWhereAHandedOverCompoundGoes) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(true);
  p.objects->ClientConnected(1);
  formats::OwnedEngineRecord owned;
  std::string name;
  ASSERT_TRUE(ReadRecord(msp, [](auto& item) { return item.name == "2-HEXANONE"; }, owned, name));
  ASSERT_TRUE(p.HandOver(owned.record, name));
  const auto proposed = p.f->dir / "documents" / "2-HEXANONE.MSP";
  const auto saveAnswering = [&p](const std::function<void(QFileDialog&)>& answer) {
    bool asked = false;
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        asked = true;
        answer(*dialog);
      }
    });
    p.frame->action("fileSave")->trigger();
    QApplication::processEvents();
    return asked;
  };
  QStringList offered;
  EXPECT_TRUE(saveAnswering([&offered](QFileDialog& d) {
    offered = d.selectedFiles();
    d.reject();
  }));
  ASSERT_EQ(offered.size(), 1);
  EXPECT_EQ(offered.front().toStdString(), proposed.string());
  EXPECT_TRUE(std::filesystem::is_empty(p.f->dir / "program")) << "nothing beside the program";
  EXPECT_FALSE(std::filesystem::exists(proposed)) << "nothing written unasked";

  EXPECT_TRUE(saveAnswering([&proposed](QFileDialog& d) {
    d.selectFile(QString::fromStdString(proposed.string()));
    static_cast<QDialog&>(d).accept();
  }));
  ASSERT_TRUE(std::filesystem::exists(proposed));
  EXPECT_FALSE(saveAnswering([](QFileDialog& d) { d.reject(); })) << "the file it saved is its own";
  EXPECT_TRUE(std::filesystem::is_empty(p.f->dir / "program"));
}

// A tandem record without an ion type calculates the ion of its ion mode (caffeine
// protonated, ibuprofen deprotonated). Without an ion mode as well, the Formula Calculator
// says that the missing charge, not the tolerance, is why no formula fits the precursor, and
// the charge button then finds it.
TEST(FormulaCalculator, APrecursorWithoutAnIonTypeTakesTheIonOfItsModeOrSaysItHasNone) {
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  Program p(false);
  p.frame->ToggleFormulaCalculatorPane();
  FormulaCalculatorPane& calculator = p.calculator();
  const auto listsAt = [&calculator](double mass) {
    calculator.SetMass(mass);
    return brenzik_test::WaitForFormulas(calculator) && calculator.results().Count() > 0;
  };
  const struct {
    const char* db;
    double precursor;
    const char* charge;
    const char* formula;
  } cases[] = {
      {"MSBNK-ACES_SU-AS000088", 195.0878, "+", "C8H10N4O2(H)"},
      {"MSBNK-ACES_SU-AS000248", 205.1235, "-", "C13H18O2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    const auto file = p.f->dir / "record.msp";
    ASSERT_TRUE(brenzik_test::WriteMspRecordWithDb(*tandem, c.db, file));
    ASSERT_TRUE(p.frame->OpenDocumentFile(file));
    EXPECT_EQ(calculator.chargeButton()->text().toStdString(), c.charge);
    EXPECT_EQ(calculator.formulaText().toStdString(), c.formula);
    EXPECT_TRUE(listsAt(c.precursor)) << calculator.notice().toStdString();
    EXPECT_EQ(calculator.notice().toStdString(), "");
  }

  // The caffeine record without its "Ion_mode: P" line.
  const auto file = p.f->dir / "record.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordWithDb(*tandem, "MSBNK-ACES_SU-AS000088", file));
  std::string text = platform::ReadWholeFile(file).value_or("");
  const size_t mode = text.find("Ion_mode: P\n");
  ASSERT_NE(mode, std::string::npos);
  testing_support::WriteTextFile(file, text.erase(mode, std::strlen("Ion_mode: P\n")));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  EXPECT_EQ(calculator.chargeButton()->text().toStdString(), "0");
  calculator.SetMass(195.0878);
  ASSERT_TRUE(brenzik_test::WaitForFormulas(calculator));
  EXPECT_EQ(calculator.results().Count(), 0);
  EXPECT_EQ(calculator.notice().toStdString(),
            "No formula fits 195.0878 within the tolerance: the precursor's ion type is not known, so formulas are "
            "calculated as neutral molecules: choose the ion with the charge button beside Mass (+ protonated, - "
            "deprotonated).");
  calculator.chargeButton()->click();
  EXPECT_EQ(calculator.chargeButton()->text().toStdString(), "+");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(calculator));
  EXPECT_GT(calculator.results().Count(), 0) << calculator.notice().toStdString();
}

// An SD record without an MW field weighs what its structure weighs: 1,4-dichlorobenzene's
// parent is its molecular ion 146, not its highest peak 150, and its quality is judged.
TEST(Files, AnSdRecordWithoutAMolecularWeightTakesItFromItsStructure) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  QualityLibrary quality;
  std::string message;
  ASSERT_TRUE(quality.Load(QUORVEL_LIBRARY_PATH, &message)) << message;
  Program p(false, quality.Entry());
  const auto file = p.f->dir / "dcb.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "1,4-DICHLOROBENZENE", file));
  ASSERT_EQ(platform::ReadWholeFile(file).value_or("").find("> <MW>"), std::string::npos) << "no MW field";
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  EXPECT_EQ(p.doc().compound.molecularWeight, 146u);
  const ShownParent shown = ParentOnShow(p);
  EXPECT_NE(shown.caption.find("; Mass = 146"), std::string::npos) << shown.caption;
  EXPECT_TRUE(shown.offered.starts_with("mw=146")) << shown.offered;
  EXPECT_EQ(shown.marker, 146);
  EXPECT_EQ(p.doc().QualityTexts(0).notice, "") << "the spectrum quality is judged";
  EXPECT_GT(p.doc().qualityResults()[1], 0);
  // The molecular ion sent to the Isotope Calculator opens it on the compound's formula.
  p.spectrum().RunMenuMzCommand(kMenuMzToIsotopeCalc, 146);
  IsotopeCalculator& iso = p.calculator().isotopeCalculator();
  ASSERT_TRUE(iso.HasWindow());
  EXPECT_EQ(iso.window()->formulaCombo()->currentText().toStdString(), "C6H4Cl2");
  iso.Close();
}

// The Formula Calculator takes each new compound's largest peak in place of the mass the
// user chose for the previous one; a change of resolution keeps the mass.
TEST(Files, ANewCompoundBringsItsOwnMassToTheFormulaCalculator) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(false);
  p.frame->ToggleFormulaCalculatorPane();
  const auto first = p.f->dir / "dcb.msp", second = p.f->dir / "hexanone.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", first));
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "2-HEXANONE", second));
  ASSERT_TRUE(p.frame->OpenDocumentFile(first));
  p.calculator().SetMass(111);
  p.frame->mzBar().ToggleResolution();
  EXPECT_EQ(p.calculator().massText().toDouble(), 111) << "the same compound";
  ASSERT_TRUE(p.frame->OpenDocumentFile(second));
  EXPECT_EQ(p.calculator().massText().toDouble(), 43) << "2-hexanone's largest peak";
  EXPECT_EQ(p.calculator().formulaText().toStdString(), "C6H12O");

  // A pasted peak list has no formula: 2-hexanone's no longer bounds the candidates.
  QApplication::clipboard()->setText("67 300\n82 500\n109 400\n194 999\n");
  p.frame->pane(PaneId::kMassSpectrum)->content()->setFocus();
  p.frame->action("editPaste")->trigger();
  EXPECT_EQ(p.calculator().massText().toDouble(), 194);
  EXPECT_EQ(p.calculator().formulaText().toStdString(), "");
}

// The MSP record of eleven peaks, without a formula, whose highest is 360.14.
constexpr char kPastedElevenPeaks[] =
    "Name: Pasted compound\nNum Peaks: 11\n27 12.5; 29 45.75877587758776; 41 360.14; 42 20.1;\n"
    "43 150.33; 55 88.8; 56 33.3; 57 210.7; 69 3.14; 70 5.01; 85 1.17;\n";

// A pasted MSP record of eleven peaks whose highest is 360.14, saved, opened and saved again:
// the first save writes the abundances on the scale of 999 the file reader reads, so the
// reopened spectrum is the saved one and the second file is the first byte for byte.
TEST(Files, PastedPeaksSavedAndReopenedSaveAgainAsTheyWere) {
  Program p(false);
  QApplication::clipboard()->setText(kPastedElevenPeaks);
  p.frame->pane(PaneId::kMassSpectrum)->content()->setFocus();
  p.frame->action("editPaste")->trigger();
  ASSERT_EQ(p.doc().compound.name, "Pasted compound");
  const auto first = p.f->dir / "first.msp", second = p.f->dir / "second.msp";
  ASSERT_TRUE(p.frame->SaveDocumentFile(first));
  const std::string saved = platform::ReadWholeFile(first).value_or("<unreadable>");
  EXPECT_EQ(saved,
            "Name: Pasted compound\r\nDB#: 0\r\nNum Peaks: 11\r\n27 35; 29 127; 41 999; 42 56; 43 417; \r\n"
            "55 246; 56 92; 57 584; 69 9; 70 14; \r\n85 3; \r\n\r\n");

  ASSERT_TRUE(p.frame->OpenDocumentFile(first));
  EXPECT_EQ(p.doc().compound.name, "Pasted compound");
  std::vector<std::pair<double, double>> peaks;
  for (const DocPeak& peak : p.doc().Slot(3).secondPeaks.peaks) peaks.emplace_back(peak.mz, peak.abundance);
  EXPECT_EQ(peaks, (std::vector<std::pair<double, double>>{{27, 35}, {29, 127}, {41, 999}, {42, 56}, {43, 417},
                                                            {55, 246}, {56, 92}, {57, 584}, {69, 9}, {70, 14}, {85, 3}}));
  ASSERT_TRUE(p.frame->SaveDocumentFile(second));
  EXPECT_EQ(platform::ReadWholeFile(second).value_or("<unreadable>"), saved);
}

// An opened unit-mass spectrum brings low resolution, so the Formula Calculator lists the
// formulas of a peak; where it lists none it says why and how to widen the search.
TEST(FormulaCalculator, AUnitMassSpectrumListsFormulasAndAnEmptyListSaysWhy) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(false);
  p.frame->ToggleFormulaCalculatorPane();
  const auto file = p.f->dir / "hexanone.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "2-HEXANONE", file));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  ASSERT_TRUE(p.doc().tolerance.lowResolution) << "unit masses";
  FormulaCalculatorPane& calculator = p.calculator();
  // The tolerance field shows its "500" (mDa) whole.
  QApplication::processEvents();
  const QLineEdit* tolerance = calculator.findChild<QComboBox*>("tolerance")->lineEdit();
  ASSERT_EQ(tolerance->text().toStdString(), "500");
  EXPECT_LE(tolerance->fontMetrics().horizontalAdvance(tolerance->text()) + 4, tolerance->contentsRect().width());
  const auto listed = [&calculator] {
    EXPECT_TRUE(brenzik_test::WaitForFormulas(calculator));
    std::vector<std::string> formulas;
    for (int i = 0; i < calculator.results().Count(); ++i) formulas.push_back(calculator.results().FormulaAt(i));
    return formulas;
  };
  calculator.SetMass(58);
  const std::vector<std::string> at58 = listed();
  EXPECT_NE(std::find(at58.begin(), at58.end(), "C3H6O"), at58.end());
  EXPECT_EQ(calculator.notice().toStdString(), "");

  // The user asks for accurate masses of the unit-mass peak.
  p.frame->mzBar().ToggleResolution();
  ASSERT_FALSE(p.doc().tolerance.lowResolution);
  calculator.SetMass(58);
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(calculator.notice().toStdString(),
            "No formula fits 58 within the tolerance: a unit mass needs Low Res (Options > Hi or Low Mass Spectrum "
            "Resolution) or a wider tolerance.");

  // Back in low resolution, a peak no part of the compound explains.
  p.frame->mzBar().ToggleResolution();
  calculator.SetMass(103);
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(calculator.notice().toStdString(),
            "No formula fits 103 within the tolerance: widen the tolerance, or allow more elements in the Formula "
            "field.");
  p.frame->mzBar().ToggleResolution();

  // A mass far beyond the compound is answered at once.
  const auto start = std::chrono::steady_clock::now();
  calculator.SetMass(50000);
  EXPECT_TRUE(listed().empty());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  EXPECT_TRUE(calculator.notice().startsWith("No formula of these elements reaches 50000"))
      << calculator.notice().toStdString();

  // Typed beyond what the pane calculates: refused and said so, not the list of "5000" typed
  // on the way.
  QLineEdit* mass = calculator.findChild<QComboBox*>("mass")->lineEdit();
  mass->clear();
  QTest::keyClicks(mass, "50000");
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(calculator.notice().toStdString(), "The Formula Calculator takes masses up to 10000: 50000 is beyond them.");
}

// What the Formula Calculator shows: the mass field with its caption, the labels of the
// parent and of the loss (the ion while losses are listed), the listed formulas and the
// notice under the list.
struct CalculatorOnShow {
  std::string massCaption, mass, parent, lossCaption, loss;
  std::vector<std::string> formulas;
  std::string notice;
  bool operator==(const CalculatorOnShow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CalculatorOnShow& c) {
  out << c.massCaption << " = \"" << c.mass << "\", Parent " << c.parent << ", " << c.lossCaption << " " << c.loss
      << ", formulas";
  for (const std::string& f : c.formulas) out << ' ' << f;
  return out << ", notice \"" << c.notice << '"';
}

CalculatorOnShow OnShow(FormulaCalculatorPane& calculator) {
  EXPECT_TRUE(brenzik_test::WaitForFormulas(calculator));
  CalculatorOnShow c{calculator.massButton()->text().toStdString(), calculator.massText().toStdString(),
                     calculator.parentLabel().toStdString(),
                     calculator.findChild<QLabel*>("lossCaption")->text().toStdString(),
                     calculator.lossLabel().toStdString(), {}, calculator.notice().toStdString()};
  for (int i = 0; i < calculator.results().Count(); ++i) c.formulas.push_back(calculator.results().FormulaAt(i));
  return c;
}

// Every field of the Formula Calculator pane by name: the buttons, the fields, the labels and
// which of them show, the list's heading and rows, and the notice under the list.
std::map<std::string, std::string> PaneFields(FormulaCalculatorPane& calculator) {
  EXPECT_TRUE(brenzik_test::WaitForFormulas(calculator));
  std::map<std::string, std::string> fields;
  for (const QPushButton* b : calculator.findChildren<QPushButton*>())
    if (!b->objectName().isEmpty())
      fields["button " + b->objectName().toStdString()] =
          b->text().toStdString() + (b->isEnabled() ? "" : " (disabled)");
  for (const QComboBox* box : calculator.findChildren<QComboBox*>())
    if (!box->objectName().isEmpty())
      fields["field " + box->objectName().toStdString()] =
          box->currentText().toStdString() + (box->isEnabled() ? "" : " (disabled)");
  for (const QLabel* label : calculator.findChildren<QLabel*>())
    if (!label->objectName().isEmpty())
      fields["label " + label->objectName().toStdString()] =
          label->isVisibleTo(&calculator) ? label->text().toStdString() : "(hidden)";
  const FormulaResultList& results = calculator.results();
  fields["heading"] = results.HeadingText();
  for (int i = 0; i < results.Count(); ++i)
    fields["row " + std::to_string(i)] = results.FormulaAt(i) + " " + std::to_string(results.MassAt(i));
  return fields;
}

// The public spectra the steps of CalculatorProgram take their compounds from.
struct StepFiles {
  std::filesystem::path eiMsp, eiSdf;
  std::optional<std::filesystem::path> tandem;
};

// The program started by the user with its client connected and the click action its start
// restores (peaks clicked go to the Formula Calculator), driven by steps as the user and the
// client take them: "open NAME.msp" or "open NAME.sdf" (the EI files) and "open tandem DB#"
// as File > Open opens them, "hand over NAME" (ei.sdf) and "hand over tandem DB#" as Tolvan
// hands them over ("hand over tandem hit DB#" as it hands a hit, read without its string
// list), "paste 11 peaks", "click MZ" on a peak of the spectrum, "type MASS",
// "tolerance VALUE", "formula TEXT" typed into the pane, "press Mass", "recalculate" (the
// list heading's first cell) and "high resolution".
struct CalculatorProgram : Program {
  StepFiles files;
  explicit CalculatorProgram(StepFiles stepFiles) : Program(false), files(std::move(stepFiles)) {
    objects->ClientConnected(1);
    frame->RestoreClickAction();
  }
  void Run(const std::string& step) {
    const std::string arg = step.substr(step.find(' ') + 1);
    FormulaCalculatorPane& pane = calculator();
    if (step.starts_with("open tandem ")) {
      ASSERT_TRUE(files.tandem);
      const auto file = f->dir / "tandem.msp";
      ASSERT_TRUE(brenzik_test::WriteMspRecordWithDb(*files.tandem, step.substr(12), file));
      ASSERT_TRUE(frame->OpenDocumentFile(file));
    } else if (step.starts_with("open ")) {
      const auto file = f->dir / arg;
      const std::string name = arg.substr(0, arg.rfind('.'));
      ASSERT_TRUE(arg.ends_with(".sdf") ? brenzik_test::WriteSdRecordNamed(files.eiSdf, name, file)
                                        : brenzik_test::WriteMspRecordNamed(files.eiMsp, name, file));
      ASSERT_TRUE(frame->OpenDocumentFile(file));
    } else if (step.starts_with("hand over ")) {
      // A hit comes as the engine reads it for a hit list: its fixed fields without the
      // string list of synonyms and tagged fields.
      const bool hit = step.starts_with("hand over tandem hit ");
      const bool tandem = hit || step.starts_with("hand over tandem ");
      const std::string key = step.substr(hit ? 21 : tandem ? 17 : 10);
      formats::OwnedEngineRecord owned;
      std::string read;
      if (tandem) {
        ASSERT_TRUE(files.tandem);
        ASSERT_TRUE(ReadRecord(*files.tandem, WithDb(key), owned, read));
      } else {
        ASSERT_TRUE(ReadRecord(
            files.eiSdf, [&key](auto& item) { return item.name == key; }, owned, read));
      }
      if (hit) {
        owned.record.stringList = nullptr;
        owned.record.stringListSize = owned.record.stringListCount = 0;
      }
      ASSERT_TRUE(HandOver(owned.record, read));
    } else if (step == "paste 11 peaks") {
      QApplication::clipboard()->setText(kPastedElevenPeaks);
      frame->pane(PaneId::kMassSpectrum)->content()->setFocus();
      frame->action("editPaste")->trigger();
      ASSERT_EQ(doc().compound.name, "Pasted compound");
    } else if (step.starts_with("click ")) {
      SpectrumPane& plotPane = spectrum();
      plotPane.repaint();
      const SpectrumPlotState& plot = plotPane.plotState();
      const PlotPane& screen = plot.screen();
      QTest::mouseClick(&plotPane, Qt::LeftButton, Qt::NoModifier,
                        QPoint(MzToX(std::stod(arg), plot, kScreenPane), (screen.box.top + screen.box.bottom) / 2));
      brenzik_test::WaitPastDoubleClickInterval();
    } else if (step.starts_with("type ") || step.starts_with("tolerance ") || step.starts_with("formula ")) {
      const char* box = step.starts_with("type ") ? "mass" : step.starts_with("formula ") ? "formula" : "tolerance";
      QLineEdit* field = pane.findChild<QComboBox*>(box)->lineEdit();
      field->selectAll();
      QTest::keyClicks(field, QString::fromStdString(arg));
    } else if (step == "press Mass") {
      QTest::mouseClick(pane.massButton(), Qt::LeftButton);
    } else if (step == "recalculate") {
      HscrLbHeading* heading = pane.findChild<HscrLbHeading*>();
      ASSERT_NE(heading, nullptr);
      const QPoint first(4, heading->height() / 2);
      ASSERT_EQ(pane.results().ColumnAt(first.x()), 1);
      QTest::mouseClick(heading, Qt::LeftButton, Qt::NoModifier, first);
    } else if (step == "high resolution") {
      ASSERT_TRUE(doc().tolerance.lowResolution);
      frame->mzBar().ToggleResolution();
    } else {
      FAIL() << "no such step";
    }
    // The user reads the pane before the next step.
    ASSERT_TRUE(brenzik_test::WaitForFormulas(pane));
  }
};

// The loss belongs to the compound on show and is taken from masses of one kind: a unit
// mass from the parent's nominal mass, an accurate one from its exact mass; with the mass
// not below the parent's there is none, and the loss mode searches nothing. Each sequence
// runs on a fresh program: files opened as File > Open opens them, compounds handed over as
// Tolvan hands them, peaks clicked in the spectrum, masses, formulas and tolerances typed,
// the Mass button pressed.
TEST(FormulaCalculator, TheLossBelongsToTheCompoundOnShowAndTakesMassesOfOneKind) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const StepFiles files{msp, sdf, {}};
  const std::string noLoss146 = "No loss to search: the mass 146 is not below the parent's mass.";
  const std::string dcbShown = "= 145.969";
  const struct {
    const char* what;
    std::vector<std::string> steps;
    CalculatorOnShow shown;
  } cases[] = {
      {"2-hexanone (loss 57 at m/z 43), then 1,4-dichlorobenzene from an SD file: its mass is its parent's",
       {"open 2-HEXANONE.msp", "open 1,4-DICHLOROBENZENE.sdf"},
       {"Mass", "146.0000", dcbShown, "Loss Mass", "= 0", {"C6H4Cl2"}, ""}},
      {"... and the loss mode",
       {"open 2-HEXANONE.msp", "open 1,4-DICHLOROBENZENE.sdf", "press Mass"},
       {"Loss Mass", "", dcbShown, "Mass", "= 146", {}, noLoss146}},
      {"the same handed over",
       {"hand over 2-HEXANONE", "hand over 1,4-DICHLOROBENZENE", "press Mass"},
       {"Loss Mass", "", dcbShown, "Mass", "= 146", {}, noLoss146}},
      {"a new compound while losses are listed lists its ions",
       {"open 2-HEXANONE.msp", "press Mass", "open 1,4-DICHLOROBENZENE.sdf"},
       {"Mass", "146.0000", dcbShown, "Loss Mass", "= 0", {"C6H4Cl2"}, ""}},
      {"the formula typed again with no loss on show",
       {"open 1,4-DICHLOROBENZENE.sdf", "press Mass", "formula C6H4Cl2"},
       {"Loss Mass", "", dcbShown, "Mass", "= 0", {}, "No loss to search: enter a loss mass, or pick a peak."}},
      {"a peak above the parent",
       {"open 1,4-DICHLOROBENZENE.sdf", "click 148", "press Mass"},
       {"Loss Mass", "", dcbShown, "Mass", "= 148",  {},
        "No loss to search: the mass 148 is not below the parent's mass."}},
      {"a unit-mass peak of diazepam: the unit loss from the nominal parent",
       {"hand over DIAZEPAM", "click 256", "press Mass"},
       {"Loss Mass", "28", "= 284.0716", "Mass", "= 256", {"N2", "CO", "CH2N", "C2H4"}, ""}},
      {"an accurate fragment mass: the loss from the exact parent",
       {"open 1,4-DICHLOROBENZENE.sdf", "type 111.0002", "press Mass"},
       {"Loss Mass", "34.9688", dcbShown, "Mass", "= 111.0002", {"Cl"}, ""}},
      {"a loss that fits nothing, in Low Res",
       {"open 2-HEXANONE.msp", "click 43", "press Mass", "tolerance 5"},
       {"Loss Mass", "57", "= 100.0888", "Mass", "= 43", {},
        "No formula fits the loss 57 within the tolerance: widen the tolerance, or allow more elements in the "
        "Formula field."}},
      {"a unit loss in high resolution",
       {"open 2-HEXANONE.msp", "high resolution", "click 43", "press Mass"},
       {"Loss Mass", "57", "= 100.0888", "Mass", "= 43", {},
        "No formula fits the loss 57 within the tolerance: a unit mass needs Low Res (Options > Hi or Low Mass "
        "Spectrum Resolution) or a wider tolerance."}},
      {"losses and back to ions",
       {"open 2-HEXANONE.msp", "click 43", "press Mass", "press Mass"},
       {"Mass", "43", "= 100.0888", "Loss Mass", "= 57", {"C2H3O", "C3H7"}, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CalculatorProgram p(files);
    for (const std::string& step : c.steps) {
      SCOPED_TRACE(step);
      p.Run(step);
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(OnShow(p.calculator()), c.shown);
  }
}

// A tandem library hit reaches the Formula Calculator as its record opened from the file
// does, though a hit list reads it without its tagged fields: the precursor m/z and the ion
// mode of its fixed fields make the parent ion, so a fragment gets the ion's formula and the
// loss is counted from the precursor: the deprotonated ion loses CH2O2, not the CH3O2 that
// the neutral molecule's formula would leave.
TEST(FormulaCalculator, ATandemHitFindsTheFormulasItsRecordFinds) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  const StepFiles files{msp, sdf, tandem};
  // Ibuprofen without an ion type ("Ion_mode: N"), its fragment C12H15- at m/z 159.1179.
  const std::string db = "MSBNK-ACES_SU-AS000248";
  CalculatorProgram hit(files), opened(files);
  hit.Run("hand over tandem hit " + db);
  opened.Run("open tandem " + db);
  ASSERT_FALSE(opened.doc().tolerance.lowResolution);
  const struct {
    const char* step;
    CalculatorOnShow shown;  // of the formulas the first
  } steps[] = {
      {"click 159.1179", {"Mass", "159.1179", "= 205.1235", "Loss Mass", "= 46.0056", {"C12H15"}, ""}},
      {"press Mass", {"Loss Mass", "46.0056", "= 205.1235", "Mass", "= 159.1179", {"CH2O2"}, ""}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    hit.Run(s.step);
    opened.Run(s.step);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(PaneFields(hit.calculator()), PaneFields(opened.calculator()));
    CalculatorOnShow shown = OnShow(hit.calculator());
    if (!shown.formulas.empty()) shown.formulas.resize(1);
    EXPECT_EQ(shown, s.shown);
  }
}

// What the Formula Calculator shows belongs to the compound and the peak on show: after what
// came before (a pasted peak list without a formula, whose empty element list the pane
// answered, or a mass with more formulas than the list holds), each step shows the pane a
// fresh start shows after the same steps, every field and the notice under the list
// included: a new file, a hand-over, "Recalculate Ions", peaks that fit nothing and one that
// fits.
TEST(FormulaCalculator, ThePaneShowsWhatAFreshStartShowsWhateverCameBefore) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  const StepFiles files{msp, sdf, tandem};
  const std::string ibuprofen = "MSBNK-ACES_SU-AS000248";
  const std::string noElements = "Number of different elements = 0";
  const struct {
    const char* what;
    std::vector<std::string> before;
    std::string noticeBefore;  // what the pane said before the steps
    bool fullListBefore;       // the list held all it has room for
    std::vector<std::string> steps;
  } cases[] = {
      {"a pasted peak list, then a file",
       {"paste 11 peaks"},
       noElements,
       false,
       {"open tandem " + ibuprofen, "recalculate", "click 111.0083", "click 159.1179", "click 80.917"}},
      {"a pasted peak list, then a hand-over",
       {"paste 11 peaks"},
       noElements,
       false,
       {"hand over tandem " + ibuprofen, "recalculate"}},
      {"more formulas than the list holds, then a file",
       {"open 2-HEXANONE.msp", "formula C30H60N10O10S5P5", "type 500"},
       "Too Many Formulas, A Partial Listing Is Shown: only the first 1666 formulas found are listed. Narrow the "
       "search with a smaller tolerance.",
       true,
       {"open tandem " + ibuprofen, "click 111.0083"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CalculatorProgram used(files), fresh(files);
    for (const std::string& step : c.before) {
      used.Run(step);
      if (::testing::Test::HasFatalFailure()) return;
    }
    const FormulaResultList& before = used.calculator().results();
    ASSERT_EQ(used.calculator().notice().toStdString(), c.noticeBefore);
    if (c.fullListBefore) {
      ASSERT_EQ(before.Count(), std::min(kCountBufferSize / before.ElementColumns(), kMaxCandidates));
    }
    for (const std::string& step : c.steps) {
      SCOPED_TRACE(step);
      used.Run(step);
      fresh.Run(step);
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_EQ(PaneFields(used.calculator()), PaneFields(fresh.calculator()));
    }
  }
}

// The m/z bar lists the fragments at the current fragment's m/z, its buttons step to the
// previous and the next fragment, and a fragment picked from the list becomes current.
TEST(MzBar, FragmentControlsStepAndListTheFragmentsAtOneMz) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Program p(false);
  const auto file = p.f->dir / "hexanone.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", file));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  p.SwitchFragmentsOn();
  const FragmentList& list = p.doc().fragments().list();
  ASSERT_EQ(list.GetCurrentIonMass(), 43);
  MzBar& bar = p.frame->mzBar();
  QComboBox* at43 = bar.fragments();
  ASSERT_GE(at43->count(), 2) << "2-hexanone has several fragments at m/z 43";
  const int count = at43->count();
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(at43->itemText(i).toStdString(),
              "mz=43 (" + std::to_string(i + 1) + "/" + std::to_string(count) + ")");
    EXPECT_EQ(list.GetIonMassAt(at43->itemData(i).toInt()), 43);
  }
  EXPECT_EQ(at43->currentData().toInt(), list.current());

  // The last one picked from the list.
  const int last = at43->itemData(count - 1).toInt();
  emit at43->activated(count - 1);
  EXPECT_EQ(list.current(), last);
  EXPECT_TRUE(p.doc().fragments().infoBox().Cell(0).starts_with("43"));
  EXPECT_EQ(at43->currentIndex(), count - 1);

  // Back one, and forward again.
  bar.previousFragment()->click();
  EXPECT_EQ(list.current(), (last - 1 + list.GetCount()) % list.GetCount());
  bar.nextFragment()->click();
  EXPECT_EQ(list.current(), last);

  // A fragment alone at its m/z: no list.
  for (int step = 0; step < list.GetCount(); ++step) {
    int positions[kFragmentLookupMax];
    if (list.FindFragmentsByIonMass(list.GetCurrentIonMass(), positions, kFragmentLookupMax) == 1) break;
    bar.nextFragment()->click();
  }
  EXPECT_EQ(at43->count(), 0);
}

// The start puts the "Action on m/z click" back with its pane; in "Calculate formula" a
// click on a peak of a unit-mass spectrum, which the opening put in low resolution, lists
// the formulas within half a unit of it. The caption writes the CAS number as chemists do.
TEST(StartUp, ClickActionComesBackAndAUnitMassPeakFindsItsFormulas) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  {
    Program p(false);
    p.doc().values.options.mzClickSetsLoss = true;
    p.frame->RestoreClickAction();
    EXPECT_EQ(p.frame->GetSelectedMzPaneState(), PaneState::kShown);
    EXPECT_EQ(p.frame->GetFormCalcPaneState(), PaneState::kHidden);
  }
  {
    // Started for a client: hidden until the client shows it, then with its panes laid out.
    Program p(true);
    p.frame->RestoreClickAction();
    p.objects->ShowMainWindow(true);
    QApplication::processEvents();
    EXPECT_EQ(p.frame->GetFormCalcPaneState(), PaneState::kShown);
    EXPECT_GT(p.frame->pane(PaneId::kMassSpectrum)->height(), 100) << "the spectrum keeps its room";
  }
  Program p(false);
  ASSERT_FALSE(p.doc().values.options.mzClickSetsLoss);  // "Calculate formula", as a first start has it
  p.frame->RestoreClickAction();
  EXPECT_EQ(p.frame->GetFormCalcPaneState(), PaneState::kShown);
  EXPECT_EQ(p.frame->GetSelectedMzPaneState(), PaneState::kHidden);

  const auto file = p.f->dir / "dcb.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", file, 1));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  EXPECT_TRUE(p.caption().endsWith("; CAS = 106-46-7")) << p.caption().toStdString();
  ASSERT_TRUE(p.doc().tolerance.lowResolution) << "the resolution of this spectrum's unit masses";
  EXPECT_EQ(p.calculator().unitButton()->text(), "mDa");

  SpectrumPane& pane = p.spectrum();
  pane.repaint();
  const SpectrumPlotState& plot = pane.plotState();
  const PlotPane& screen = plot.screen();
  QTest::mouseClick(&pane, Qt::LeftButton, Qt::NoModifier,
                    QPoint(MzToX(75, plot, kScreenPane), (screen.box.top + screen.box.bottom) / 2));
  brenzik_test::WaitPastDoubleClickInterval();
  EXPECT_EQ(p.calculator().massText(), "75");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(p.calculator()));
  std::vector<std::string> found;
  for (int i = 0; i < p.calculator().results().Count(); ++i) found.push_back(p.calculator().results().FormulaAt(i));
  // C6H3 weighs 75.0229, 306 ppm from 75: a unit mass is matched within half a unit.
  EXPECT_NE(std::find(found.begin(), found.end(), "C6H3"), found.end()) << "the loss of both chlorines and an H";
}

// A JCAMP-DX peak table in no m/z order is drawn in m/z order: every peak stands inside the
// axes box, from its lowest m/z on.
TEST(Files, AJcampPeakTableInNoOrderIsDrawnInMzOrder) {
  Program p(false);
  const auto file = p.f->dir / "hexanone.jdx";
  testing_support::WriteTextFile(file, "##TITLE=2-HEXANONE\n##JCAMP-DX=4.24\n##DATA TYPE=MASS SPECTRUM\n"
                                       "##MOLFORM=C6H12O\n##MW=100\n##PEAK TABLE=(XY..XY)\n"
                                       "43,999 58,620 41,180 57,120 71,80 100,100\n##END=\n");
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  QApplication::processEvents();
  const std::vector<DocPeak>& peaks = p.doc().Slot(0).secondPeaks.peaks;
  ASSERT_EQ(peaks.size(), 6u);
  EXPECT_TRUE(std::is_sorted(peaks.begin(), peaks.end(), DocPeakLess));
  EXPECT_EQ(p.doc().Slot(0).lowMz, 41);
  const SpectrumPlotState& plot = p.spectrum().plotState();
  const canvas::Rect& box = plot.screen().box;
  ASSERT_FALSE(box.IsEmpty());
  for (const DocPeak& peak : peaks) {
    const int x = MzToX(peak.mz, plot, kScreenPane);
    EXPECT_TRUE(x >= box.left && x <= box.right) << peak.mz << " at x " << x << ", box " << box.left << ".." << box.right;
  }
}

// A file that cannot be read leaves the window as it was and says why; the spectrum then
// saves as before.
TEST(Files, FailedOpenSaysWhyAndLeavesTheSpectrumOnShow) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(false);
  const auto file = p.f->dir / "dcb.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", file));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  const QString caption = p.caption(), title = p.frame->windowTitle();
  const size_t peaks = p.doc().Slot(0).secondPeaks.peaks.size();
  const auto junk = p.f->dir / "notes.jdx";
  testing_support::WriteTextFile(junk, "##TITLE= not a spectrum\n");
  EXPECT_FALSE(p.frame->OpenDocumentFile(junk));
  ASSERT_FALSE(p.f->warnings.empty());
  EXPECT_EQ(p.f->warnings.back(), "Cannot open " + junk.string() +
                                      ": it holds no spectrum that can be read as MSP, JCAMP-DX, \"Scan\" or card-image text.");
  EXPECT_EQ(p.caption(), caption);
  EXPECT_EQ(p.frame->windowTitle(), title);
  EXPECT_EQ(p.doc().Slot(0).secondPeaks.peaks.size(), peaks);
  const auto saved = p.f->dir / "saved.msp";
  ASSERT_TRUE(p.frame->SaveDocumentFile(saved));
  EXPECT_NE(platform::ReadWholeFile(saved).value_or("").find("Name: 1,4-DICHLOROBENZENE"), std::string::npos);

  // "Save" of a file the spectrum was read from asks for a name and proposes that very file.
  const auto upper = p.f->dir / "DCB.MSP";
  std::filesystem::copy_file(file, upper);
  ASSERT_TRUE(p.frame->OpenDocumentFile(upper));
  QStringList proposed;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      proposed = dialog->selectedFiles();
      dialog->reject();
    }
  });
  p.frame->action("fileSave")->trigger();
  ASSERT_EQ(proposed.size(), 1);
  EXPECT_EQ(proposed.front().toStdString(), upper.string());
}

// Import Isotope Table: a table that cannot be taken says so; a table that is taken reaches
// the Formula Calculator at once.
TEST(IsotopeTableImport, FailureSaysSoAndSuccessRefreshesTheFormulaCalculator) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(false);
  const auto file = p.f->dir / "dcb.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", file));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  FormulaCalculatorPane& calc = p.calculator();
  ASSERT_EQ(calc.formulaText(), "C6H4Cl2");
  const QString parentBefore = calc.parentLabel();
  ASSERT_FALSE(parentBefore.isEmpty());
  ASSERT_TRUE(brenzik_test::WaitForFormulas(calc));
  const auto listed = [&calc] {
    std::vector<std::string> formulas;
    for (int i = 0; i < calc.results().Count(); ++i) formulas.push_back(calc.results().FormulaAt(i));
    return formulas;
  };
  const std::vector<std::string> formulasBefore = listed();
  ASSERT_FALSE(formulasBefore.empty()) << calc.notice().toStdString();

  // The built-in table imported from the open Isotope Calculator: the list stays as it was.
  p.frame->ToggleIsotopeCalculator();
  ASSERT_TRUE(calc.isotopeCalculator().HasWindow());
  ASSERT_TRUE(brenzik_test::WaitForFormulas(calc));
  ASSERT_EQ(listed(), formulasBefore);
  const auto same = p.f->dir / "same.itbl";
  testing_support::WriteTextFile(same, brenzik_test::TableText(chem::BuiltInElementTables()));
  ASSERT_EQ(calc.ImportIsotopeTable(calc.isotopeCalculator().window(), [&] { return std::optional(same); }), 1)
      << platform::ReadWholeFile(p.f->dir / "same.itbl.log").value_or("");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(calc));
  QTest::qWait(50);
  EXPECT_EQ(listed(), formulasBefore) << calc.notice().toStdString();
  EXPECT_EQ(calc.results().HeadingFields().front(),
            std::to_string(formulasBefore.size()) + (formulasBefore.size() == 1 ? " Ion" : " Ions"));
  EXPECT_EQ(calc.parentLabel(), parentBefore);
  calc.isotopeCalculator().Close();

  // The failing import ends the search it finds running and asks for it again: the list
  // answers the mass as it now stands, not the one before.
  const QString massBefore = calc.massText();
  calc.SetMass(111);
  ASSERT_TRUE(calc.calculating());
  const auto bad = p.f->dir / "bad.itbl";
  testing_support::WriteTextFile(bad, "1\tH\t1\tnot a mass\n");
  QString title, text;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      text = box->text();
      box->accept();
    }
  });
  EXPECT_EQ(calc.ImportIsotopeTable(p.frame.get(), [&] { return std::optional(bad); }), 0);
  EXPECT_EQ(title, "Import Isotope Table");
  EXPECT_EQ(text, "Import failed. Please see the log file for details.");
  EXPECT_TRUE(std::filesystem::exists(p.f->dir / "bad.itbl.log"));
  EXPECT_EQ(calc.parentLabel(), parentBefore);
  ASSERT_TRUE(brenzik_test::WaitForFormulas(calc));
  const std::vector<std::string> afterFailure = listed();
  EXPECT_NE(afterFailure, formulasBefore) << calc.notice().toStdString();
  calc.Calculate();
  ASSERT_TRUE(brenzik_test::WaitForFormulas(calc));
  EXPECT_EQ(afterFailure, listed()) << "the answer for m/z 111";
  calc.SetMass(massBefore.toDouble());

  // A table whose chlorine-35 is 0.01 heavier.
  chem::ElementTables heavier = chem::BuiltInElementTables();
  const int cl = chem::FindElement("Cl");
  ASSERT_GE(cl, 0);
  auto& isotopes = heavier.isotope[static_cast<size_t>(cl)];
  isotopes.mass_defect[static_cast<size_t>(-isotopes.off)] += 0.01;
  const auto good = p.f->dir / "heavier.itbl";
  testing_support::WriteTextFile(good, brenzik_test::TableText(heavier));
  const int imported = calc.ImportIsotopeTable(p.frame.get(), [&] { return std::optional(good); });
  const QString parentAfter = calc.parentLabel();
  chem::InterpreterElementTables() = chem::BuiltInElementTables();  // for the tests that follow
  ASSERT_EQ(imported, 1) << platform::ReadWholeFile(p.f->dir / "heavier.itbl.log").value_or("");
  const double before = parentBefore.mid(parentBefore.indexOf('=') + 1).toDouble();
  const double after = parentAfter.mid(parentAfter.indexOf('=') + 1).toDouble();
  EXPECT_NEAR(after - before, 0.02, 0.0005) << "two chlorines, each 0.01 heavier";
}

}  // namespace
}  // namespace brenzik

namespace brenzik {
namespace {

// The first page of a PDF as a grey image at `dotsPerInch` (poppler's pdftoppm).
QImage RenderedPage(const std::filesystem::path& pdf, int dotsPerInch) {
  const std::filesystem::path stem = pdf.parent_path() / (pdf.stem().string() + "-page");
  const std::string command = "pdftoppm -r " + std::to_string(dotsPerInch) + " -gray -png -singlefile '" +
                              pdf.string() + "' '" + stem.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return QImage(QString::fromStdString(stem.string() + ".png"));
}

// The height in points of the first word `word` of a PDF (poppler's pdftotext), 0 without it.
double WordHeight(const std::filesystem::path& pdf, const std::string& word) {
  FILE* pipe = popen(("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
  if (!pipe) return 0;
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  const size_t end = out.find(">" + word + "</word>");
  const size_t start = end == std::string::npos ? end : out.rfind("<word", end);
  if (start == std::string::npos) return 0;
  const std::string tag = out.substr(start, end - start);
  const auto value = [&tag](const std::string& name) {
    const size_t at = tag.find(name + "=\"");
    return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + name.size() + 2);
  };
  return value("yMax") - value("yMin");
}

// The dark runs (value below 90) along row `y` of a grey image: their widths.
std::vector<int> DarkRuns(const QImage& image, int y) {
  std::vector<int> runs;
  int run = 0;
  for (int x = 0; x < image.width(); ++x) {
    if (qGray(image.pixel(x, y)) < 90) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  return runs;
}

// "Choose font before printing" asks for the printer font, and the spectrum prints with it.
// The Isotope Calculator's bars are printed as wide as the screen shows them, not as
// hairlines of the printer's dots.
TEST(Printing, ThePrinterFontAndBarsAsWideAsOnTheScreen) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(false);
  const auto file = p.f->dir / "dcb.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", file));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));

  p.frame->ActivatePane(PaneId::kMassSpectrum);
  const auto plain = p.f->dir / "plain.pdf", chosen = p.f->dir / "chosen.pdf";
  ASSERT_TRUE(p.frame->PrintActivePane(QString::fromStdString(plain.string())));  // nothing asked
  p.frame->action("chooseFontBeforePrinting")->trigger();
  QString asked;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<ChooseFontDlg*>(QApplication::activeModalWidget())) {
      asked = dialog->windowTitle();
      QFont font = dialog->selectedFont();
      font.setPointSize(20);
      dialog->fontDialog()->setCurrentFont(font);
      dialog->accept();
    }
  });
  ASSERT_TRUE(p.frame->PrintActivePane(QString::fromStdString(chosen.string())));
  EXPECT_EQ(asked, "Font for Printing the Mass Spectrum");
  EXPECT_EQ(p.doc().printerFonts[static_cast<size_t>(Pane::kMassSpectrum)].sizeTenths, 200);
  const double plainHeight = WordHeight(plain, "Mass"), chosenHeight = WordHeight(chosen, "Mass");
  ASSERT_GT(plainHeight, 0) << "pdftotext failed or is not installed (scripts/install-deps.sh installs it)";
  EXPECT_LT(plainHeight, 12) << "the 8-point pane font";
  EXPECT_GT(chosenHeight, 18) << "the 20-point printer font";

  // The Isotope Calculator with the spectrum under the pattern of C6H4Cl2.
  p.frame->action("isotopeCalculator")->trigger();
  IsotopeCalculator& iso = p.calculator().isotopeCalculator();
  ASSERT_TRUE(iso.HasWindow());
  iso.LockAt(146);
  const auto isotopes = p.f->dir / "isotopes.pdf";
  ASSERT_TRUE(iso.window()->PrintToPdf(QString::fromStdString(isotopes.string())));
  const QImage page = RenderedPage(isotopes, 100);
  ASSERT_FALSE(page.isNull()) << "pdftoppm failed or is not installed (scripts/install-deps.sh installs it)";
  // Halfway up the plot the bars of 146 and 148 (pattern and spectrum) and the y axis cross,
  // each five screen pixels wide: 5.2 dots at 100 dpi (as hairlines they were one or two).
  const std::vector<int> runs = DarkRuns(page, page.height() / 2);
  EXPECT_GE(std::count_if(runs.begin(), runs.end(), [](int width) { return width >= 4; }), 4);
}

// The text of a PDF as pdftotext lays it out; empty without the tool.
std::string PdfTextOf(const std::filesystem::path& pdf) {
  FILE* pipe = popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// File > Print Preview shows the page File > Print writes, with no printer installed: one
// page for each pane, and printed from the preview into a file it holds the same text as
// the file the print wrote.
TEST(Printing, PrintPreviewShowsThePagePrintWrites) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(false);
  const auto file = p.f->dir / "dcb.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", file));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  p.frame->ShowFormulaCalculatorPane(false);
  p.calculator().SetFormula("C6H4Cl2");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(p.calculator()));
  const struct {
    PaneId pane;
    const char* what;
    const char* shows;
  } panes[] = {
      {PaneId::kMassSpectrum, "the spectrum", "DICHLOROBENZENE"},
      {PaneId::kStructure, "the structure", "DICHLOROBENZENE"},
      {PaneId::kFormulaCalculator, "the Formula Calculator", "C6H4Cl2"},
  };
  for (const auto& pane : panes) {
    SCOPED_TRACE(pane.what);
    p.frame->ActivatePane(pane.pane);
    const auto printed = p.f->dir / "printed.pdf", previewed = p.f->dir / "previewed.pdf";
    ASSERT_TRUE(p.frame->PrintActivePane(QString::fromStdString(printed.string())));
    int pages = -1;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      auto* preview = dialog->findChild<QPrintPreviewWidget*>();
      if (preview != nullptr) {
        preview->updatePreview();
        pages = preview->pageCount();
        dialog->printer()->setOutputFileName(QString::fromStdString(previewed.string()));
        preview->print();
      }
      dialog->reject();
    });
    QAction* preview = p.frame->action("filePrintPreview");
    ASSERT_NE(preview, nullptr) << "File > Print Preview";
    preview->trigger();
    EXPECT_EQ(pages, 1) << "Print Preview shows the one page";
    const std::string text = PdfTextOf(printed);
    ASSERT_NE(text.find(pane.shows), std::string::npos) << text;
    EXPECT_EQ(PdfTextOf(previewed), text) << "the preview prints what Print writes";
  }
}

// A list cut at the engine's limit says so under the list and on the printed page, with what
// to narrow; narrowed so, the list is whole, holds the compound's formula and says nothing.
// SAFRAMYCIN-B's exact mass from ten elements within 5 ppm stops at 1000 formulas, before
// C28H31N3O8.
TEST(FormulaCalculator, ACutListSaysSoAndAWholeListSaysNothing) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  CalculatorProgram p(StepFiles{msp, sdf, {}});
  FormulaCalculatorPane& pane = p.calculator();
  for (const char* step :
       {"open SAFRAMYCIN-B.msp", "high resolution", "formula C H N O S P Cl Br F Si", "tolerance 5", "type 537.2111"}) {
    SCOPED_TRACE(step);
    p.Run(step);
    if (::testing::Test::HasFatalFailure()) return;
  }
  const auto listsSaframycin = [&pane] {
    for (int i = 0; i < pane.results().Count(); ++i)
      if (pane.results().FormulaAt(i) == "C28H31N3O8") return true;
    return false;
  };
  ASSERT_EQ(pane.unitButton()->text().toStdString(), "ppm");
  EXPECT_TRUE(pane.results().HeadingText().starts_with("1000 Ions\t")) << pane.results().HeadingText();
  EXPECT_EQ(pane.notice().toStdString(),
            "Too Many Formulas, A Partial Listing Is Shown: only the first 1000 formulas found are listed. Narrow the "
            "search: fewer elements, counts for them (as C20-40 N0-4), or a smaller tolerance.");
  EXPECT_FALSE(listsSaframycin());
  p.frame->ActivatePane(PaneId::kFormulaCalculator);
  const auto printed = p.f->dir / "printed.pdf";
  ASSERT_TRUE(p.frame->PrintActivePane(QString::fromStdString(printed.string())));
  // The words as printed, one blank between them (the notice wraps under the title).
  const auto words = [](const std::string& text) {
    std::string out;
    for (char ch : text)
      if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
      else if (!out.empty() && out.back() != ' ') out += ' ';
    return out;
  };
  std::string text = words(PdfTextOf(printed));
  ASSERT_NE(text.find("1000 Ions"), std::string::npos) << text.substr(0, 1000);
  EXPECT_NE(text.find("Too Many Formulas, A Partial Listing Is Shown"), std::string::npos) << text.substr(0, 1000);
  EXPECT_NE(text.find("Narrow the search: fewer elements"), std::string::npos) << text.substr(0, 1000);

  p.Run("formula C20-40 H N0-4 O0-10 S0-2 P0-1 Cl0-2 Br0-1 F0-3 Si0-1");
  EXPECT_TRUE(pane.results().HeadingText().starts_with("218 Ions\t")) << pane.results().HeadingText();
  EXPECT_EQ(pane.notice().toStdString(), "");
  EXPECT_TRUE(listsSaframycin());
  ASSERT_TRUE(p.frame->PrintActivePane(QString::fromStdString(printed.string())));
  text = words(PdfTextOf(printed));
  ASSERT_NE(text.find("218 Ions"), std::string::npos) << text.substr(0, 1000);
  EXPECT_EQ(text.find("Too Many Formulas"), std::string::npos) << text.substr(0, 1000);
}

// The program's end (a client's close, say) while a print preview is open ends the preview
// first, and the window closes behind it.
TEST(Printing, ClosingTheWindowEndsAnOpenPrintPreview) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Program p(false);
  const auto file = p.f->dir / "dcb.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "1,4-DICHLOROBENZENE", file));
  ASSERT_TRUE(p.frame->OpenDocumentFile(file));
  bool previewOpen = false;
  QTimer::singleShot(0, [&] {
    previewOpen = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()) != nullptr;
    p.frame->CloseForGood();
  });
  // A preview the close left open would hold the test: it is ended here, and noticed.
  bool leftOpen = false;
  QTimer::singleShot(3000, [&leftOpen] {
    if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
      leftOpen = true;
      dialog->reject();
    }
  });
  QAction* preview = p.frame->action("filePrintPreview");
  ASSERT_NE(preview, nullptr);
  preview->trigger();
  EXPECT_TRUE(previewOpen);
  EXPECT_FALSE(leftOpen) << "the close ended the preview";
  EXPECT_FALSE(p.frame->isVisible());
  EXPECT_FALSE(desktop::PrintPreviewShown());
}

}  // namespace
}  // namespace brenzik
