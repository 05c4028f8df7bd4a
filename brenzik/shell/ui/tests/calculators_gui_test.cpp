// The Formula Calculator pane and the Isotope Calculator window offscreen as a user drives
// them: a peak of chlorobenzene's spectrum (MassBank EI) selected, the calculator opened on
// the compound's formula with the spectrum locked under it, the fit switched on; candidate
// formulas for an accurate m/z of a tandem spectrum; both printed to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "brenzik/testing/doc_test_support.h"
#include "brenzik/testing/formula_wait.h"
#include "brenzik/shell/ui/caption_view.h"
#include "brenzik/shell/ui/formula_calculator_pane.h"
#include "brenzik/shell/ui/isotope_calculator.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/mz_bar.h"
#include "brenzik/shell/ui/spectrum_view.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "brenzik/widgets/formula_entry.h"
#include "brenzik/testing/widget_test_app.h"
#include "platform/profile.h"

namespace brenzik {
namespace {

// The record named `name` of an MSP file, written alone to `out`.
bool WriteRecord(const std::filesystem::path& msp, const std::string& name, const std::filesystem::path& out) {
  std::ifstream in(msp);
  std::ofstream o(out);
  std::string line;
  bool inRecord = false, found = false;
  while (std::getline(in, line)) {
    if (line.rfind("Name: ", 0) == 0) {
      if (inRecord) break;
      inRecord = line == "Name: " + name;
    }
    if (inRecord) {
      o << line << "\n";
      found = true;
    }
  }
  return found;
}

struct CalculatorWindow {
  brenzik_test::DocFixture f;
  std::unique_ptr<MainFrame> frame;
  FormulaCalculatorPane* pane = nullptr;
  CalculatorWindow() {
    brenzik_test::EnsureWidgetTestApp();
    frame = std::make_unique<MainFrame>(*f.doc, f.dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
    frame->resize(1000, 700);
    frame->show();
    pane = frame->formulaCalculator();
    frame->ShowFormulaCalculatorPane(false);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
};

TEST(IsotopeCalculator, FitsTheMolecularIonClusterOfChlorobenzene) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  CalculatorWindow w;
  const auto one = w.f.dir / "chlorobenzene.msp";
  ASSERT_TRUE(WriteRecord(msp, "CHLOROBENZENE", one));
  ASSERT_TRUE(w.frame->OpenDocumentFile(one));
  auto* spectrum = qobject_cast<SpectrumPane*>(w.frame->pane(PaneId::kMassSpectrum)->content());
  spectrum->SetLossMode(true);
  QTest::qWait(50);
  spectrum->repaint();
  const SpectrumPlotState& s = spectrum->plotState();
  QTest::mouseClick(spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(MzToX(112, s, kScreenPane), s.screen().box.bottom - 5));
  brenzik_test::WaitPastDoubleClickInterval();

  ASSERT_DOUBLE_EQ(spectrum->selection().pendingParent(), 112);  // the molecular ion picked
  w.frame->ToggleIsotopeCalculator();
  IsotopeCalculator& calc = w.pane->isotopeCalculator();
  ASSERT_TRUE(calc.HasWindow());
  EXPECT_TRUE(w.frame->action("isotopeCalculator")->isChecked());
  IsotopeCalculatorWindow* win = calc.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
  QTest::qWait(50);
  EXPECT_EQ(win->formulaCombo()->currentText(), "C6H5Cl");
  EXPECT_TRUE(calc.plot.ms);
  EXPECT_TRUE(calc.plot.lock);
  EXPECT_EQ(win->table()->item(0, 0)->text(), "112.0080");
  EXPECT_EQ(win->statusText(), "MW: Nominal = 112; Exact = 112.00798; Ave = 112.56");

  win->findChild<QCheckBox*>("fit")->setChecked(true);
  win->plotWidget()->repaint();
  QTest::qWait(20);
  EXPECT_EQ(win->statusText(), "Base peak fit -- discrepancy = 0.0");
  QComboBox* mode = win->findChild<QComboBox*>("fitMode");
  mode->setCurrentIndex(mode->findData(kFitAll + 1));
  win->plotWidget()->repaint();
  QTest::qWait(20);
  ASSERT_TRUE(win->statusText().startsWith("Fit discrepancy = ")) << win->statusText().toStdString();
  EXPECT_LT(win->statusText().mid(18).chopped(1).toDouble(), 5.0);

  // A wrong formula fits worse.
  const QString good = win->statusText();
  win->SetFormulaText("C6H5Br");
  win->Recalculate();
  win->plotWidget()->repaint();
  QTest::qWait(20);
  EXPECT_NE(win->statusText(), good);

  const auto pdf = w.f.dir / "isotopes.pdf";
  ASSERT_TRUE(win->PrintToPdf(QString::fromStdString(pdf.string())));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

  // Closing from the window only asks the pane, which destroys it.
  win->close();
  QTest::qWait(20);
  EXPECT_FALSE(calc.HasWindow());
  EXPECT_FALSE(w.frame->action("isotopeCalculator")->isChecked());
}

// Mellein's [M+H]+ fragment at m/z 161.0597 (MassBank MSBNK-AAFC-AC000001).
TEST(FormulaCalculatorPane, ListsFormulasForAPickedAccurateMass) {
  CalculatorWindow w;
  FormulaCalculatorPane& pane = *w.pane;
  pane.SetFormula("C10H11O3");
  EXPECT_EQ(pane.mode(), 0);
  EXPECT_EQ(pane.parentLabel(), "= 179.0708");
  pane.SetTolerance(5);
  HintPayload payload;
  payload.values = std::make_pair(161.0597, 1.0);
  w.f.doc->UpdateAllViews(nullptr, kHintNominalMass, payload);
  EXPECT_EQ(pane.massText(), "161.0597");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(pane));
  std::vector<std::string> listed;
  for (int r = 0; r < pane.results().Count(); ++r) listed.push_back(pane.results().FormulaAt(r));
  EXPECT_NE(std::find(listed.begin(), listed.end(), "C10H9O2"), listed.end());
  EXPECT_EQ(pane.resultList()->count(), pane.results().Count());
  EXPECT_EQ(pane.lossLabel(), "= 18.0111");

  // Not a formula: element-list mode. Typed key by key, the blanks stay while the pane
  // calculates after every key.
  QLineEdit* formulaEdit = pane.findChild<FormComboBox*>("formula")->edit();
  formulaEdit->selectAll();
  QTest::keyClicks(formulaEdit, "C H O");
  EXPECT_EQ(pane.formulaText(), "C H O");
  EXPECT_EQ(pane.mode(), 1);
  EXPECT_EQ(pane.formulaButton()->text(), "Elements");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(pane));
  listed.clear();
  for (int r = 0; r < pane.results().Count(); ++r) listed.push_back(pane.results().FormulaAt(r));
  EXPECT_NE(std::find(listed.begin(), listed.end(), "C10H9O2"), listed.end());

  // A double click on a result opens the Isotope Calculator on it.
  pane.SetFormula("C10H11O3");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(pane));
  pane.resultList()->setCurrentRow(0);
  pane.SendFormulaToIsotopeCalculator();
  ASSERT_TRUE(pane.isotopeCalculator().HasWindow());
  EXPECT_EQ(pane.isotopeCalculator().window()->formulaCombo()->currentText().toStdString(), pane.results().FormulaAt(0));

  const auto pdf = w.f.dir / "formulas.pdf";
  ASSERT_TRUE(pane.PrintToPdf(QString::fromStdString(pdf.string())));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

// Seven metals near 10000 leave the search no count to skip: it would run for hours. The
// window answers meanwhile, shows that the pane is busy, and Escape stops the search. Typed
// input waits for the typing to pause, and a new input drops the running search; the heavy
// request of six elements that once held the window for minutes lists its ions. Escape
// before the pause stops the search the typing waits for.
TEST(FormulaCalculatorPane, SearchesOffTheWindowsThreadAndEscapeStopsTheSearch) {
  CalculatorWindow w;
  FormulaCalculatorPane& pane = *w.pane;
  ASSERT_TRUE(brenzik_test::WaitForFormulas(pane));
  int answers = 0;
  QObject::connect(&pane, &FormulaCalculatorPane::calculated, [&answers] { ++answers; });
  QLineEdit* mass = pane.findChild<QComboBox*>("mass")->lineEdit();
  QLineEdit* tolerance = pane.findChild<QComboBox*>("tolerance")->lineEdit();
  QLineEdit* formula = pane.findChild<FormComboBox*>("formula")->edit();
  const auto type = [](QLineEdit* field, const char* text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  };
  type(tolerance, "1");
  type(mass, "9999.9");
  type(formula, "Zn Fe Cu Ni Co Mn Cr");
  ASSERT_EQ(pane.mode(), 1) << "an element list";
  EXPECT_TRUE(pane.calculating()) << "waits for the typing to pause";

  int ticks = 0;
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
  clock.start(10);
  QTest::qWait(700);
  EXPECT_GT(ticks, 10) << "the window's thread answers while the search runs";
  ASSERT_TRUE(pane.calculating());
  EXPECT_EQ(answers, 0);
  EXPECT_TRUE(pane.notice().startsWith("Calculating")) << pane.notice().toStdString();
  EXPECT_EQ(pane.cursor().shape(), Qt::BusyCursor);
  EXPECT_NE(w.frame->cursor().shape(), Qt::BusyCursor) << "the busy sign is the pane's alone";

  QTest::keyClick(formula, Qt::Key_Escape);
  ASSERT_TRUE(brenzik_test::WaitForFormulas(pane, 5000)) << "Escape stops the search";
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(pane.results().Count(), 0);
  EXPECT_EQ(pane.notice().toStdString(), "The search was stopped.");
  EXPECT_NE(pane.cursor().shape(), Qt::BusyCursor);

  // Typed again, then a new input before the search ends: only the last one is answered.
  type(formula, "Zn Fe Cu Ni Co Mn Cr ");
  QTest::qWait(600);
  ASSERT_TRUE(pane.calculating());
  type(tolerance, "40");
  type(mass, "3476.0406");
  type(formula, "C H F O Br K");
  ASSERT_TRUE(brenzik_test::WaitForFormulas(pane));
  EXPECT_EQ(answers, 2) << "one answer for the typing, none for the search it replaced";
  EXPECT_EQ(pane.results().Count(), 1666);
  EXPECT_EQ(pane.results().HeadingFields().front(), "1666 Ions");
  EXPECT_NEAR(pane.results().MassAt(0), 3476.0406, 0.14);

  // Escape while typed input waits for the pause: the list says the search was stopped, not
  // the answer of the input before.
  type(formula, "C H F O Br K ");
  ASSERT_TRUE(pane.calculating());
  QTest::keyClick(formula, Qt::Key_Escape);
  ASSERT_TRUE(brenzik_test::WaitForFormulas(pane, 5000));
  EXPECT_EQ(answers, 3);
  EXPECT_EQ(pane.results().Count(), 0);
  EXPECT_EQ(pane.notice().toStdString(), "The search was stopped.");
}

}  // namespace
}  // namespace brenzik

namespace brenzik {
namespace {

// The tolerance history has one writer, the m/z bar: the pane puts its values at the head
// of the shared history and never writes that section itself.
TEST(FormulaCalculatorPane, SharesTheToleranceHistoryAndLeavesItsSectionToTheMzBar) {
  brenzik_test::EnsureWidgetTestApp();
  brenzik_test::DocFixture f;
  const auto ini = f.dir / "BRENZIK.INI";
  FormComboBox shared(2, kToleranceHistorySection);
  {
    FormulaCalculatorPane pane(*f.doc, ini, &shared);
    pane.SetTolerance(7);
    pane.SetTolerance(12.6);
    ASSERT_GE(shared.history().masses.size(), 2u);
    EXPECT_EQ(shared.history().masses[0], "13");
    EXPECT_EQ(shared.history().masses[1], "7");
  }
  const platform::Profile profile(ini);
  EXPECT_TRUE(profile.KeyNames(kToleranceHistorySection).empty());
  EXPECT_FALSE(profile.KeyNames("Formula and Element Lists").empty());
}

}  // namespace
}  // namespace brenzik
