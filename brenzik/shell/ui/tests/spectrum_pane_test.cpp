// The spectrum pane and the "Selected m/z" pane offscreen as a user drives them with a real
// EI spectrum: clicks pair a parent with fragments and the lists follow, a drag zooms, the
// keys widen the window, a double click unzooms, and the page prints to a PDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "brenzik/testing/doc_test_support.h"
#include "brenzik/shell/ui/caption_view.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/selected_mz_pane.h"
#include "brenzik/shell/ui/spectrum_view.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "brenzik/testing/widget_test_app.h"

namespace brenzik {
namespace {

struct Opened {
  brenzik_test::DocFixture f;
  std::unique_ptr<MainFrame> frame;
  SpectrumPane* spectrum = nullptr;
  SelectedMzPane* selected = nullptr;

  explicit Opened(const std::filesystem::path& msp) {
    brenzik_test::EnsureWidgetTestApp();
    frame = std::make_unique<MainFrame>(*f.doc, f.dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
    frame->resize(1000, 700);
    frame->show();
    frame->OpenDocumentFile(msp);
    spectrum = qobject_cast<SpectrumPane*>(frame->pane(PaneId::kMassSpectrum)->content());
    selected = qobject_cast<SelectedMzPane*>(frame->pane(PaneId::kSelectedMz)->content());
    // The pane lays its plot out when it paints; a user always sees it before clicking.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    spectrum->repaint();
  }

  // A click on the stick of `mz`, then the wait that tells it from a double click.
  void ClickPeak(double mz) {
    const SpectrumPlotState& s = spectrum->plotState();
    const QPoint at(MzToX(mz, s, kScreenPane), s.screen().box.bottom - 5);
    QTest::mouseClick(spectrum, Qt::LeftButton, Qt::NoModifier, at);
    brenzik_test::WaitPastDoubleClickInterval();
    spectrum->repaint();
  }

  QStringList Items(const char* list) const {
    QStringList out;
    const auto* w = selected->findChild<QListWidget*>(list);
    for (int i = 0; i < w->count(); ++i) out << w->item(i)->text();
    return out;
  }
};

TEST(SpectrumPane, ClicksPairPeaksAndTheSelectedMzPaneListsThem) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Opened w(msp);
  ASSERT_NE(w.spectrum, nullptr);
  ASSERT_NE(w.selected, nullptr);
  w.spectrum->SetLossMode(true);
  // The molecular weight is the parent: every click picks a fragment of it.
  EXPECT_EQ(w.selected->parentSource(), kParentMolecularWeight);
  EXPECT_EQ(w.selected->findChild<QRadioButton*>("molecularRadio")->text(), "mw=247");
  EXPECT_DOUBLE_EQ(w.spectrum->selection().pendingParent(), 247);
  w.ClickPeak(247);  // the parent itself picks nothing
  w.ClickPeak(201);
  w.ClickPeak(189);
  EXPECT_EQ(w.Items("parentList"), QStringList{"247"});
  EXPECT_EQ(w.Items("fragmentList"), (QStringList{"189", "201"}));
  EXPECT_EQ(w.Items("lossList"), QStringList{"58"});  // the fragment clicked last
  EXPECT_DOUBLE_EQ(w.selected->currentLoss(), 58);

  // The same pair clicked again is released; Clear All releases the rest.
  w.ClickPeak(189);
  EXPECT_EQ(w.Items("fragmentList"), QStringList{"201"});
  EXPECT_EQ(w.Items("lossList"), QStringList{"46"});
  w.spectrum->ClearAllSelections();
  EXPECT_TRUE(w.Items("parentList").isEmpty());
  EXPECT_TRUE(w.Items("lossList").isEmpty());

  // "Select" links the two greatest peaks below the parent that is still pending.
  auto* select = w.selected->findChild<QPushButton*>("selectButton");
  EXPECT_TRUE(select->isEnabled());
  w.selected->findChild<QSpinBox*>("fragmentCount")->setValue(2);
  QTest::mouseClick(select, Qt::LeftButton);
  EXPECT_EQ(w.Items("parentList"), QStringList{"247"});
  EXPECT_EQ(w.Items("fragmentList").size(), 2);
  w.spectrum->ClearAllSelections();

  // "by mouse click": nothing is pending and "Select" waits; the first click picks a parent,
  // the second a fragment of it, and the third a parent again.
  QTest::mouseClick(w.selected->findChild<QRadioButton*>("mouseRadio"), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_DOUBLE_EQ(w.spectrum->selection().pendingParent(), 0);
  EXPECT_FALSE(select->isEnabled());
  w.ClickPeak(201);
  EXPECT_DOUBLE_EQ(w.spectrum->selection().pendingParent(), 201);
  EXPECT_TRUE(select->isEnabled());
  w.ClickPeak(189);
  EXPECT_EQ(w.Items("parentList"), QStringList{"201"});
  EXPECT_EQ(w.Items("lossList"), QStringList{"12"});
  EXPECT_DOUBLE_EQ(w.spectrum->selection().pendingParent(), 0);

  // A double click on the loss sends it to "m/z=", which with that source becomes the parent.
  QTest::mouseClick(w.selected->findChild<QRadioButton*>("typedRadio"), Qt::LeftButton);
  auto* loss = w.selected->findChild<QListWidget*>("lossList");
  ASSERT_TRUE(loss->isVisible());
  ASSERT_EQ(loss->count(), 1);
  const QPoint item = loss->visualItemRect(loss->item(0)).center();
  QTest::mouseClick(loss->viewport(), Qt::LeftButton, Qt::NoModifier, item);  // a double click starts with a press
  QTest::mouseDClick(loss->viewport(), Qt::LeftButton, Qt::NoModifier, item);
  QTest::qWait(20);
  EXPECT_DOUBLE_EQ(w.selected->typedMz(), 12);
  EXPECT_DOUBLE_EQ(w.spectrum->selection().pendingParent(), 12);
}

TEST(SpectrumPane, DragZoomsKeysWidenAndDoubleClickUnzooms) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Opened w(msp);
  const SpectrumPlotState& s = w.spectrum->plotState();
  const double low = s.mzLow, high = s.mzHigh;
  const canvas::Rect box = s.screen().box;
  const QPoint from(MzToX(180, s, kScreenPane), box.top + 10), to(MzToX(220, s, kScreenPane), box.bottom - 10);
  QTest::mousePress(w.spectrum, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(w.spectrum, to);
  QTest::mouseRelease(w.spectrum, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_NEAR(s.mzLow, 180, 1);
  EXPECT_NEAR(s.mzHigh, 220, 1);

  const double span = s.mzHigh - s.mzLow;
  QTest::keyClick(w.spectrum, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_NEAR(s.mzHigh - s.mzLow, span * 1.02, 1e-6);

  w.spectrum->repaint();
  QTest::mouseDClick(w.spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(box.left + 5, box.top + 5));
  EXPECT_DOUBLE_EQ(s.mzLow, low);
  EXPECT_DOUBLE_EQ(s.mzHigh, high);
}

TEST(SpectrumPane, PrintsThePageToPdf) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  Opened w(msp);
  const QString file = QString::fromStdString((w.f.dir / "spectrum.pdf").string());
  ASSERT_TRUE(w.spectrum->PrintToPdf(file));
  QFile pdf(file);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_GT(bytes.size(), 2000);
  EXPECT_FALSE(w.spectrum->PrintToPdf(QString::fromStdString((w.f.dir / "no/such/folder/x.pdf").string())));
}

}  // namespace
}  // namespace brenzik
