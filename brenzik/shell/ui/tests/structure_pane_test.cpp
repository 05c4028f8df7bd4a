// The structure pane offscreen as a user drives it: 2-hexanone from the public EI spectra
// opened with the real fragmentation library, fragments switched on in the Fragment options
// dialog, the current fragment highlighted in the structure and its peak marked in the
// spectrum, clicks stepping through the list, a lasso around the molecule, a molfile
// pasted, and MOL and MSP files dropped on the window; the fragment ticks and loss brackets
// of the spectrum pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include "brenzik/input/clipboard_lines.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/shell/frame_layout.h"
#include "brenzik/testing/doc_test_support.h"
#include "brenzik/testing/fragment_options_test_support.h"
#include "brenzik/shell/ui/caption_view.h"
#include "brenzik/shell/ui/clipboard_access.h"
#include "brenzik/shell/ui/formula_calculator_pane.h"
#include "brenzik/shell/ui/fragment_options_dialog.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/selected_mz_pane.h"
#include "brenzik/shell/ui/spectrum_view.h"
#include "brenzik/shell/ui/structure_pane.h"
#include "brenzik/spectrum_view/menu_mz_items.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "brenzik/testing/widget_test_app.h"
#include "platform/files.h"

namespace brenzik {
namespace {

bool IsRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

int RedPixels(const QImage& image, QRect area) {
  int n = 0;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += IsRed(image.pixel(x, y));
  return n;
}

struct LassoView : DocView {
  std::vector<double> lassoMz;
  void OnUpdate(DocView*, int hint, const HintPayload& payload) override {
    if (hint == kHintStructureMass && payload.values) lassoMz.push_back(payload.values->first);
  }
};

struct Window {
  DormikLibrary library;
  std::unique_ptr<brenzik_test::DocFixture> f;
  std::unique_ptr<MainFrame> frame;
  StructurePane* structure = nullptr;
  SpectrumPane* spectrum = nullptr;

  explicit Window(bool withLibrary = true) {
    brenzik_test::EnsureWidgetTestApp();
    std::string message;
    if (withLibrary) {
      EXPECT_TRUE(library.Load(DORMIK_LIBRARY_PATH, &message)) << message;
    }
    f = std::make_unique<brenzik_test::DocFixture>(GetQualEntry{}, library.entries());
    frame = std::make_unique<MainFrame>(*f->doc, f->dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
    frame->resize(1000, 760);
    frame->show();
    structure = qobject_cast<StructurePane*>(frame->pane(PaneId::kStructure)->content());
    spectrum = qobject_cast<SpectrumPane*>(frame->pane(PaneId::kMassSpectrum)->content());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
  FragmentSession& s() { return f->doc->fragments(); }
  void Click(Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(structure, button, Qt::NoModifier, QPoint(structure->width() / 2, structure->height() / 2));
    brenzik_test::WaitPastDoubleClickInterval();
  }
  // 2-hexanone of ei.sdf opened, its fragments switched on.
  bool OpenHexanoneWithFragments(const std::filesystem::path& sdf) {
    const auto file = f->dir / "hexanone.sdf";
    if (!brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", file) || !frame->OpenDocumentFile(file)) return false;
    SwitchFragmentsOn();
    return s().CanShow();
  }
  void SwitchFragmentsOn() { brenzik_test::SwitchFragmentsOn(*frame); }
};

TEST(StructurePane, HexanoneFragmentsAreHighlightedSteppedAndMarked) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Window w;
  const auto file = w.f->dir / "hexanone.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", file));
  ASSERT_TRUE(w.frame->OpenDocumentFile(file));
  EXPECT_TRUE(w.frame->pane(PaneId::kStructure)->captionText().startsWith("Structure, Maximum Dissociation = "));
  EXPECT_FALSE(w.s().CanShow()) << "fragments are off until the user switches them on";

  w.SwitchFragmentsOn();
  ASSERT_TRUE(w.s().CanShow());
  EXPECT_TRUE(w.f->doc->values.options.showFragments);
  // The fragment of the base peak is current, shown in the box and in red in the structure.
  EXPECT_EQ(w.s().list().GetCurrentIonMass(), 43);
  EXPECT_TRUE(w.s().infoBox().Cell(0).starts_with("43"));
  EXPECT_GT(RedPixels(w.structure->grab().toImage(), w.structure->rect()), 20);
  w.spectrum->repaint();
  const SpectrumPlotState& plot = w.spectrum->plotState();
  const int x = MzToX(43, plot, kScreenPane);
  const PlotPane& p = plot.screen();
  EXPECT_GT(RedPixels(w.spectrum->grab().toImage(), QRect(x - 1, p.frame.top, 3, p.box.bottom - p.frame.top)), 10)
      << "the fragment's peak is marked";

  // A click goes to the previous fragment, a right click to the next, a double click back
  // two, as the status line says when the mouse comes in.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w.structure->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(w.structure, &enter);
  EXPECT_EQ(w.frame->statusBar()->currentMessage(), "L-Click/R-Click => Prev/Next fragment");
  const int count = w.s().list().GetCount();
  const int start = w.s().list().current();
  w.Click();
  EXPECT_EQ(w.s().list().current(), (start - 1 + count) % count);
  w.Click(Qt::RightButton);
  EXPECT_EQ(w.s().list().current(), start);
  QTest::mouseDClick(w.structure, Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
  brenzik_test::WaitPastDoubleClickInterval();
  EXPECT_EQ(w.s().list().current(), ((start - 2) % count + count) % count);
  QTest::keyClick(w.structure, Qt::Key_Home);
  EXPECT_EQ(w.s().list().current(), 0);
  EXPECT_EQ(w.s().infoBox().Cell(0).substr(0, std::to_string(w.s().list().GetIonMassAt(0)).size()),
            std::to_string(w.s().list().GetIonMassAt(0)));

  // A lasso around the whole pane encloses the molecule: its ion is shown as "Highlighted"
  // and its m/z goes to the other panes.
  LassoView view;
  w.f->doc->AddView(&view);
  const QRect r = w.structure->rect().adjusted(2, 2, -2, -2);
  QTest::mousePress(w.structure, Qt::LeftButton, Qt::NoModifier, r.topLeft());
  for (const QPoint& to : {r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft() + QPoint(0, 5)}) {
    QMouseEvent move(QEvent::MouseMove, to, w.structure->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.structure, &move);
  }
  QTest::mouseRelease(w.structure, Qt::LeftButton, Qt::NoModifier, r.topLeft() + QPoint(0, 5));
  w.structure->repaint();
  EXPECT_TRUE(w.structure->lassoPartShown());
  EXPECT_EQ(w.s().infoBox().Cell(4), "Highlighted");
  ASSERT_EQ(view.lassoMz.size(), 1u);
  EXPECT_NEAR(view.lassoMz[0], 100.0888, 0.01);
  w.f->doc->RemoveView(&view);
  // A click leaves the part and steps as before.
  w.Click();
  EXPECT_FALSE(w.structure->lassoPartShown());
  EXPECT_EQ(w.s().list().current(), count - 1);
}

// 1,4-dichlorobenzene of ei.sdf with fragments on and the fragment of m/z 111 (a chlorine
// lost) picked in the spectrum: the information box above the structure leaves the whole
// ring and both chlorines in the pane, at the frame size of the test and at the first size
// on a 1600 x 1000 screen.
TEST(StructurePane, TheInformationBoxLeavesTheWholeMoleculeInView) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const FrameRect onWideScreen = InitialFrameRect({1600, 1000});
  for (const QSize frameSize : {QSize(1000, 760), QSize(onWideScreen.width, onWideScreen.height)}) {
    SCOPED_TRACE(frameSize.height());
    Window w;
    w.frame->resize(frameSize);
    const auto file = w.f->dir / "dichlorobenzene.sdf";
    ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "1,4-DICHLOROBENZENE", file));
    ASSERT_TRUE(w.frame->OpenDocumentFile(file));
    w.SwitchFragmentsOn();
    ASSERT_TRUE(w.s().CanShow());
    w.spectrum->repaint();
    const SpectrumPlotState& plot = w.spectrum->plotState();
    const canvas::Rect& box = plot.screen().box;
    QTest::mouseClick(w.spectrum, Qt::LeftButton, Qt::NoModifier,
                      QPoint(MzToX(111, plot, kScreenPane), (box.top + box.bottom) / 2));
    brenzik_test::WaitPastDoubleClickInterval();
    ASSERT_EQ(w.s().list().GetCurrentIonMass(), 111);
    EXPECT_TRUE(w.s().infoBox().Cell(0).starts_with("111"));

    w.structure->repaint();
    const QImage image = w.structure->grab().toImage();
    // The fragment (the ring and one chlorine) in red, the ring's circle in teal, the bond to
    // the lost chlorine dashed green, that chlorine's label black.
    QRect red, circle, lostBond;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c(image.pixel(x, y));
        const QRect dot(x, y, 1, 1);
        if (IsRed(c.rgb())) red |= dot;
        if (c == QColor(0, 128, 128)) circle |= dot;
        if (c == QColor(0, 172, 0)) lostBond |= dot;
      }
    }
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(circle.isEmpty());
    ASSERT_FALSE(lostBond.isEmpty());
    EXPECT_LT(red.bottom(), image.height() - 2) << "the ring's lowest bond is drawn inside the pane";
    // The hexagon's flat bottom edge is drawn as long as its top edge, below the circle.
    const auto redInRows = [&](int from, int to) {
      int n = 0;
      for (int y = from; y <= to; ++y)
        for (int x = red.left(); x <= red.right(); ++x) n += IsRed(image.pixel(x, y));
      return n;
    };
    const int topEdge = redInRows(red.top(), red.top() + 1);
    EXPECT_GT(topEdge, circle.width() / 2);
    EXPECT_NEAR(redInRows(red.bottom() - 1, red.bottom()), topEdge, topEdge / 5);
    EXPECT_GT(red.bottom(), circle.bottom());
    const int middle = circle.center().y();
    EXPECT_NEAR(circle.center().y(), lostBond.center().y(), 2) << "the chlorines sit level with the ring's centre";
    int labelRight = -1;
    for (int y = middle - 8; y <= middle + 8; ++y)
      for (int x = lostBond.right() + 1; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 80) labelRight = std::max(labelRight, x);
    EXPECT_GT(labelRight, lostBond.right()) << "the lost chlorine's label is drawn";
    EXPECT_LT(labelRight, image.width() - 1);
    EXPECT_GE(red.left(), 0);
  }
}

// The spectrum pane of 2-hexanone with fragments on: a tick for every listed fragment,
// the current one red; a click on a tick makes its fragment current; linked peaks get a
// bracket with their loss, which a click makes the current loss; the lines that follow the
// mouse measure from a pending parent; keys and the menu's m/z command move the fragment.
TEST(SpectrumFragments, HexanoneTicksBracketsAndHoverLines) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Window w;
  ASSERT_TRUE(w.OpenHexanoneWithFragments(sdf));
  SpectrumPane* pane = w.spectrum;
  pane->repaint();
  const FragmentTickSet& ticks = pane->fragmentTicks();
  ASSERT_EQ(static_cast<int>(ticks.ticks.size()), w.s().list().GetCount());
  EXPECT_EQ(ticks.current, w.s().list().current());
  EXPECT_EQ(ticks.CurrentMz(), 43);

  const SpectrumPlotState& plot = pane->plotState();
  const canvas::Rect band = GetTickBand(plot, kScreenPane);
  const auto X = [&](double mz) { return MzToX(mz, plot, kScreenPane); };
  QImage image = pane->grab().toImage();
  EXPECT_GE(RedPixels(image, QRect(X(43), band.top + 1, 1, band.Height() - 1)), band.Height() / 2)
      << "the current fragment's tick is red";
  // Every tick of a fragment that explains a peak stands out from the plot's grey.
  for (const FragmentTick& t : ticks.ticks) {
    if (!t.explained || t.mz == 43 || X(t.mz) <= band.left || X(t.mz) >= band.right) continue;
    int drawn = 0;  // faint ticks are dotted
    for (int y = band.top + 1; y < band.bottom; ++y) drawn += QColor(image.pixel(X(t.mz), y)) != QColor(128, 128, 128);
    EXPECT_GE(drawn, (band.Height() - 1) / 3) << "tick at " << t.mz;
  }

  // "Calculate formula" (the default action): a click on the tick of 58 makes that fragment
  // current, in the structure's box too, and 58 becomes the Formula Calculator's mass.
  ASSERT_FALSE(pane->LossMode());
  ASSERT_GE(ticks.FindAtMz(58), 0);
  QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(X(58), band.top + 2));
  brenzik_test::WaitPastDoubleClickInterval();
  EXPECT_EQ(w.s().list().GetCurrentIonMass(), 58);
  EXPECT_TRUE(w.s().infoBox().Cell(0).starts_with("58"));
  EXPECT_EQ(pane->fragmentTicks().CurrentMz(), 58);
  EXPECT_EQ(w.frame->formulaCalculator()->massText().toDouble(), 58);
  // A click two pixels beside the peak of 71 takes that peak, and its fragment; nothing is selected.
  const canvas::Rect& box = plot.screen().box;
  const int inBox = (box.top + box.bottom) / 2;
  QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(X(71) + 2, inBox));
  brenzik_test::WaitPastDoubleClickInterval();
  EXPECT_EQ(w.frame->formulaCalculator()->massText().toDouble(), 71);
  EXPECT_EQ(w.s().list().GetCurrentIonMass(), 71);
  EXPECT_TRUE(pane->selection().Parents().empty());

  // "Set loss value" shows the "Selected m/z" pane in place of the Formula Calculator. The
  // SD record has no MW field: its structure's mass, 100, not its highest m/z, 101, is the
  // parent of every click.
  pane->SetLossMode(true);
  QTest::qWait(20);
  EXPECT_EQ(w.frame->GetSelectedMzPaneState(), PaneState::kShown);
  EXPECT_NE(w.frame->GetFormCalcPaneState(), PaneState::kShown);
  auto* selected = qobject_cast<SelectedMzPane*>(w.frame->pane(PaneId::kSelectedMz)->content());
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->findChild<QRadioButton*>("molecularRadio")->text().toStdString(), "mw=100");
  EXPECT_EQ(pane->selection().pendingParent(), 100);
  QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(X(85), inBox));
  brenzik_test::WaitPastDoubleClickInterval();
  EXPECT_EQ(pane->selection().FragmentsOf(100), (std::vector<double>{85}));
  EXPECT_EQ(pane->selection().pendingParent(), 100) << "the parent stays for the next click";
  pane->ClearAllSelections();

  // The user types 100 as the parent m/z: peaks 58 and 43 clicked give one bracket row from
  // the molecular ion with two losses.
  auto* typed = selected->findChild<QLineEdit*>("typedMz");
  typed->clear();
  QTest::keyClicks(typed, "100");
  QTest::mouseClick(selected->findChild<QRadioButton*>("typedRadio"), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_EQ(selected->parentSource(), kParentTypedMz);
  EXPECT_EQ(pane->selection().pendingParent(), 100);
  for (const double mz : {58.0, 43.0}) {
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(X(mz), inBox));
    brenzik_test::WaitPastDoubleClickInterval();
  }
  EXPECT_EQ(pane->selection().FragmentsOf(100), (std::vector<double>{43, 58}));
  pane->repaint();
  ASSERT_EQ(pane->plotState().rowCount, 2);
  const int row = BracketRowY(plot, kScreenPane, 1);
  image = pane->grab().toImage();
  const canvas::Color label = pane->selection().SlotColourOfMz(58, 0);  // the 42 loss on 58's colour
  int labelPixels = 0;
  for (int x = X(58); x < X(100); ++x)
    for (int y = row - 8; y <= row + 8; ++y)
      labelPixels += QColor(image.pixel(x, y)) == QColor(canvas::RedOf(label), canvas::GreenOf(label), canvas::BlueOf(label));
  EXPECT_GT(labelPixels, 30);

  // A click on the second segment makes 100 - 43 the current loss, and the pane lists it.
  QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint((X(58) + X(43)) / 2, row));
  brenzik_test::WaitPastDoubleClickInterval();
  EXPECT_TRUE(pane->currentLoss().valid);
  EXPECT_EQ(pane->currentLoss().parent, 100);
  EXPECT_EQ(pane->currentLoss().fragment, 43);
  EXPECT_DOUBLE_EQ(selected->currentLoss(), 57);

  // 100 is still the pending parent: moving the mouse measures the loss to the pointer.
  QTest::mouseMove(pane, QPoint(X(71), inBox));
  EXPECT_EQ(pane->hover().lossParent, 100);
  EXPECT_NEAR(pane->hover().lossMz, 71, 0.5);

  // Home goes to the first fragment, the menu's highlight command to the fragment of 43.
  QTest::keyClick(pane, Qt::Key_Home);
  EXPECT_EQ(w.s().list().current(), 0);
  pane->RunMenuMzCommand(kMenuMzHighlightFragment, 43);
  EXPECT_EQ(w.s().list().GetCurrentIonMass(), 43);
  EXPECT_EQ(pane->fragmentTicks().CurrentMz(), 43);

  // A double click on 85 makes it the typed parent; the menu's "to Parent m/z" likewise.
  QTest::mouseDClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(X(85), inBox));
  QTest::qWait(20);
  EXPECT_EQ(selected->typedMz(), 85);
  EXPECT_EQ(pane->selection().pendingParent(), 85);
  EXPECT_EQ(pane->selection().FragmentsOf(100), (std::vector<double>{43, 58})) << "the links stay";
  pane->RunMenuMzCommand(kMenuMzToParent, 71);
  QTest::qWait(20);
  EXPECT_EQ(pane->selection().pendingParent(), 71);
  EXPECT_EQ(selected->typedMz(), 71);

  // Back to "Calculate formula": the selections go and the Formula Calculator comes back.
  pane->SetLossMode(false);
  EXPECT_TRUE(pane->selection().Parents().empty());
  EXPECT_EQ(w.frame->GetFormCalcPaneState(), PaneState::kShown);
  EXPECT_NE(w.frame->GetSelectedMzPaneState(), PaneState::kShown);
}

// "Mark Isotope Peaks" in the Fragment options: the molecular ion of 2-hexanone brings
// yellow bars at the heights its isotope peaks should have; switched off, they go.
TEST(SpectrumFragments, TheCurrentFragmentsIsotopePeaksAreMarked) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Window w;
  ASSERT_TRUE(w.OpenHexanoneWithFragments(sdf));
  const auto markIsotopes = [&w](bool on) {
    w.frame->ShowFragmentOptions([on](CSetFragmDetectLimit& d) {
      QTimer::singleShot(0, &d, [&d, on] {
        d.findChild<QCheckBox*>("control1120")->setChecked(on);
        d.accept();
      });
    });
  };
  markIsotopes(true);
  ASSERT_TRUE(w.s().CanShow());
  w.s().SelectFragment(w.s().FindFragmentAtMz(100) - 1);
  ASSERT_EQ(w.s().list().GetCurrentIonMass(), 100);
  const std::vector<PeakPoint>& marks = w.s().isotopeMarks();
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks[0].mz, 100) << "a spectrum of mass numbers is marked at mass numbers";
  EXPECT_EQ(marks[1].mz, 101);
  EXPECT_NEAR(marks[1].abundance / marks[0].abundance, 0.067, 0.003);

  SpectrumPane* pane = w.spectrum;
  pane->repaint();
  const SpectrumPlotState& plot = pane->plotState();
  const auto yellowAt = [&](double mz) {
    const QImage image = pane->grab().toImage();
    const int x = MzToX(mz, plot, kScreenPane);
    int n = 0;
    for (int y = plot.screen().sticks.top; y < plot.screen().sticks.bottom; ++y)
      for (int dx = -2; dx <= 2; ++dx) n += QColor(image.pixel(x + dx, y)) == QColor(255, 255, 0);
    return n;
  };
  EXPECT_GE(yellowAt(marks[1].mz), 6) << "a bar two pixels high, five wide";
  EXPECT_EQ(yellowAt(85), 0);

  markIsotopes(false);
  w.s().SelectFragment(w.s().FindFragmentAtMz(100) - 1);
  EXPECT_TRUE(w.s().isotopeMarks().empty());
  pane->repaint();
  EXPECT_EQ(yellowAt(101), 0);
}

std::string PdfText(const std::filesystem::path& pdf) {
  FILE* pipe = popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

TEST(StructurePane, PrintsTheStructureUnderItsHeading) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Window w;
  ASSERT_TRUE(w.OpenHexanoneWithFragments(sdf));
  w.s().SelectFragment(w.s().FindFragmentAtMz(58) - 1);
  ASSERT_GT(w.s().list().current(), 0);
  const std::vector<std::string> heading = w.structure->PrintHeading();
  ASSERT_EQ(heading.size(), 3u);
  // The SD record gives no CAS number; its molecular weight is its structure's.
  const std::string decimals(static_cast<size_t>(w.f->doc->GetNumOfDec()), '0');
  EXPECT_EQ(heading[0], "Structure for " + w.f->doc->GetIonFormulaText() + "; MW = 100" +
                            (decimals.empty() ? "" : "." + decimals));
  w.f->doc->compound.casNumber = 591786;
  EXPECT_EQ(w.structure->PrintHeading()[0], "Structure for " + w.f->doc->GetIonFormulaText() + "; MW = 100" +
                                                (decimals.empty() ? "" : "." + decimals) + "; CAS = 591-78-6");
  EXPECT_EQ(heading[1], "2-HEXANONE");
  EXPECT_EQ(heading[2], w.s().list().lossText());

  const auto pdf = w.f->dir / "structure.pdf";
  ASSERT_TRUE(w.structure->PrintToPdf(QString::fromStdString(pdf.string())));
  const std::string text = PdfText(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext failed or is not installed (scripts/install-deps.sh installs it)";
  EXPECT_NE(text.find("Structure for C6H12O; MW = 100"), std::string::npos) << text;
  EXPECT_NE(text.find("CAS = 591-78-6"), std::string::npos) << text;
  EXPECT_NE(text.find("2-HEXANONE"), std::string::npos) << text;
  EXPECT_FALSE(w.structure->PrintToPdf(QString::fromStdString((w.f->dir / "no/such/folder/x.pdf").string())));
}

TEST(StructurePane, PasteAndDropOpenMoleculesAndSpectra) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Window w;
  const auto hexanone = w.f->dir / "hexanone.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", hexanone));
  ASSERT_TRUE(w.frame->OpenDocumentFile(hexanone));
  const int hexanonePoints = w.f->doc->structure.pointCount;

  // A molfile on the clipboard replaces the structure; the spectrum stays.
  const auto mol = w.f->dir / "nitropyrene.mol";
  ASSERT_TRUE(brenzik_test::WriteFirstMolBlock(sdf, mol));
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(platform::ReadWholeFile(mol).value_or("")));
  QApplication::clipboard()->setMimeData(data);
  EXPECT_TRUE(w.structure->CanPaste());
  w.frame->ActivatePane(PaneId::kStructure);
  w.frame->action("editPaste")->trigger();
  EXPECT_EQ(w.f->doc->structure.pointCount, 44);
  EXPECT_EQ(w.f->doc->title(), "Clipboard");
  EXPECT_EQ(w.f->doc->compound.name, "2-HEXANONE");
  EXPECT_FALSE(QApplication::clipboard()->text().isEmpty()) << "the clipboard keeps its data";

  // Text that is no molfile changes nothing.
  QApplication::clipboard()->setText("41 100\n43 50\n");
  w.structure->Paste();
  EXPECT_EQ(w.f->doc->structure.pointCount, 44);

  // A MOL file dropped on the structure pane brings its structure back.
  const auto dropOn = [](QWidget* target, const std::vector<std::filesystem::path>& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    mime.setUrls(urls);
    // Qt hands a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  };
  const auto hexanoneMol = w.f->dir / "hexanone.mol";
  ASSERT_TRUE(brenzik_test::WriteFirstMolBlock(hexanone, hexanoneMol));
  dropOn(w.structure, {w.f->dir.path(), hexanoneMol});  // the folder is skipped
  EXPECT_EQ(w.f->doc->structure.pointCount, hexanonePoints);
  EXPECT_EQ(w.f->doc->title(), "hexanone.mol");

  // An MSP file dropped on the window brings its first spectrum.
  dropOn(w.frame.get(), {msp});
  EXPECT_EQ(w.f->doc->compound.name, "1-NITROPYRENE");
  EXPECT_EQ(w.f->doc->title(), "ei.msp");

  // Folders alone open nothing.
  dropOn(w.frame.get(), {w.f->dir.path()});
  EXPECT_EQ(w.f->doc->title(), "ei.msp");
}

TEST(StructurePane, WithoutTheLibraryTheStructureIsShownPlain) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Window w(false);
  const auto file = w.f->dir / "hexanone.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", file));
  ASSERT_TRUE(w.frame->OpenDocumentFile(file));
  w.f->doc->values.options.showFragments = true;
  EXPECT_EQ(w.structure->ShowFragments(1), -1);
  EXPECT_EQ(w.frame->pane(PaneId::kStructure)->captionText(), "Structure");
  w.Click();  // nothing to step, nothing breaks
  EXPECT_EQ(RedPixels(w.structure->grab().toImage(), w.structure->rect()), 0);
}

TEST(FragmentOptions, MembersRoundTripAndTheDialogFollowsShowFragments) {
  DocValues values;
  IonisationState ionisation;
  values.options.ticColouringOff = 4 | 16;
  values.detectionLimit = 2.5;
  FragmentOptionsMembers m = MembersFromOptions(values, ionisation);
  EXPECT_FALSE(m.ringOpening);
  EXPECT_FALSE(m.unspecified);
  EXPECT_TRUE(m.molecularIon);
  EXPECT_EQ(m.detectionLimit, "2.5");
  m.hTransfer = false;
  m.detectionLimit = "150";
  m.rateThreshold = 999;
  m.protonateMolecule = true;
  ApplyMembers(m, values, ionisation);
  EXPECT_EQ(values.options.ticColouringOff, 4 | 8 | 16);
  EXPECT_EQ(values.detectionLimit, 99);
  EXPECT_EQ(values.options.rateLimit, 300);
  EXPECT_EQ(ionisation.mode, kProtonated);

  brenzik_test::EnsureWidgetTestApp();
  testing_support::TempDir dir;
  for (const bool low : {false, true}) {
    FragmentOptionsMembers members;
    members.showFragments = false;
    CSetFragmDetectLimit d(members, low, dir / "BRENZIK.INI");
    EXPECT_FALSE(d.findChild<QWidget*>("control1111")->isEnabled());
    d.findChild<QCheckBox*>("control1048")->setChecked(true);
    EXPECT_TRUE(d.findChild<QWidget*>("control1111")->isEnabled());
    EXPECT_EQ(d.findChild<QWidget*>("control1123")->isEnabled(), !low);
    // Protonating and deprotonating exclude each other.
    d.findChild<QCheckBox*>("control1107")->setChecked(true);
    d.findChild<QCheckBox*>("control1123")->setChecked(true);
    EXPECT_FALSE(d.findChild<QCheckBox*>("control1107")->isChecked());
  }
}

TEST(ClipboardAccess, WhatEachPaneCanPaste) {
  brenzik_test::EnsureWidgetTestApp();
  const QString molfile = "x\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0 0.0 0.0 C\nM  END\n";
  QMimeData text, molecule, sketch, list, mdlct;
  text.setText("41 100\n43 50");
  molecule.setText(molfile);
  sketch.setData(kMdlskMime, "binary");  // a sketch without text beside it
  list.setUrls({QUrl::fromLocalFile("/tmp")});
  mdlct.setData(kMdlctMime, QByteArray("\x04$RXN", 5));
  struct Case {
    const char* what;
    const QMimeData* data;
    bool spectrumPaste, moleculePaste;
    int molLines;
  };
  const Case cases[] = {
      {"plain text", &text, true, false, kClipboardNothing},
      {"molfile text", &molecule, false, true, 0},
      {"a sketch alone", &sketch, false, false, kClipboardNothing},
      {"a file list", &list, true, true, kClipboardNothing},
      {"a reaction", &mdlct, false, true, kSplitReaction},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanPasteFromClipboard(c.data), c.spectrumPaste) << c.what;
    EXPECT_EQ(CanPasteMolecule(c.data), c.moleculePaste) << c.what;
    std::vector<std::string> lines;
    EXPECT_EQ(GetClipboardMolLines(c.data, lines), c.molLines) << c.what;
  }
  std::vector<std::string> names;
  EXPECT_FALSE(GetDroppedFileNames(&list, names)) << "a folder is no file";
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace brenzik
