// Zooming inside the compare displays (offscreen, public EI spectra): a rectangle dragged
// over each of the four displays with "Independent Zoom" off and on gives the ranges the
// display's rule says; in the Compare window the reference plot, the list and the other
// displays follow, stepping through the list keeps the zoom and a double click undoes it;
// presses on the caption strip or without a pair zoom nothing, and the subtraction's caption
// drags its remainder.

#include <gtest/gtest.h>

#include <QDrag>
#include <QTabWidget>
#include <QMimeData>
#include <QTest>

#include "tolvan/compare/ui/compare_commands.h"
#include "tolvan/compare/ui/compare_frame.h"
#include "tolvan/compare/ui/compare_list_view.h"
#include "tolvan/compare/ui/subtraction_view.h"
#include "tolvan/compare/tests/compare_test_spectra.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/measuring_canvas.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/mouse_drag.h"
#include "tolvan/views/ui/qt_view_style.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"

namespace tolvan {

namespace {

using compare_testing::EiReader;
using compare_testing::EiSpectra;
using compare_testing::Loc;

SpectrumRef Ei(int32_t id) {
  SpectrumRef spectrum;
  EiReader()(Loc(id), spectrum, true);
  return spectrum;
}

// The caption strip and the plot of a display as it lays them out on screen.
std::pair<QRect, QRect> Layout(const CompareDisplayView& view) {
  MeasuringCanvas measure(view.screenFont);
  canvas::Rect caption, plot;
  CompareDisplayView::LayoutDisplay(measure.Canvas(), ToCanvasRect(view.viewport()->rect()), caption, plot);
  return {QRect(caption.left, caption.top, caption.Width(), caption.Height()),
          QRect(plot.left, plot.top, plot.Width(), plot.Height())};
}

// A point at fractions of the plot rectangle.
QPoint At(const QRect& plot, double x, double y) {
  return {plot.left() + static_cast<int>(plot.width() * x), plot.top() + static_cast<int>(plot.height() * y)};
}

// The m/z and intensity window of a range and its zoom mark (not its label threshold or
// loss reference, which each pane keeps).
struct Window {
  int32_t mzMin, mzMax, divisor, intensityMin, intensityMax;
  bool zoomed;
  bool operator==(const Window&) const = default;
};
Window WindowOf(const PlotRange& r) { return {r.mzMin, r.mzMax, r.divisor, r.intensityMin, r.intensityMax, r.zoomed}; }
double LowMz(const PlotRange& r) { return static_cast<double>(r.mzMin) / r.divisor; }
double HighMz(const PlotRange& r) { return static_cast<double>(r.mzMax) / r.divisor; }
std::ostream& operator<<(std::ostream& out, const Window& w) {
  return out << "m/z " << w.mzMin << ".." << w.mzMax << " /" << w.divisor << ", intensity " << w.intensityMin << ".."
             << w.intensityMax << (w.zoomed ? " zoomed" : "");
}

// The four displays on their own, each showing the same pair over its default windows.
class CompareDisplayZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    REQUIRE_EI_SPECTRA();
    upper_ = Ei(3);
    lower_ = Ei(4);
    ComputePairPlotRanges(lowerRange_, upperRange_, PlotRangeSettings{}, upper_, lower_, -1, -1);
  }

  std::unique_ptr<CompareDisplayView> Make(int display, bool independent) {
    std::unique_ptr<CompareDisplayView> view;
    if (display < 3) {
      view = std::make_unique<CCompareResultView>(static_cast<CompareDisplay>(display));
    } else {
      view = std::make_unique<CompareSubtractionView>();
    }
    CCompareResultViewProp prop;
    prop.independentZoom = independent;
    view->ApplyViewProp(prop);
    view->resize(640, 420);
    view->show();
    view->SetSpectra(upper_, lower_, upperRange_, lowerRange_);
    view->rangesChanged = [this](const PlotRange& upper, const PlotRange& lower) {
      ++reports_;
      reportedUpper_ = upper;
      reportedLower_ = lower;
    };
    view->zoomOut = [this] { ++zoomOuts_; };
    QCoreApplication::processEvents();
    return view;
  }

  SpectrumRef upper_, lower_;
  PlotRange upperRange_, lowerRange_;
  int reports_ = 0;
  int zoomOuts_ = 0;
  PlotRange reportedUpper_, reportedLower_;
};

TEST_F(CompareDisplayZoomTest, ADragZoomsByTheRuleOfEachDisplay) {
  struct Case {
    int display;  // SideBySide, HeadToTail, Difference, then Subtraction
    const char* name;
    bool independent;
  };
  const Case cases[] = {{0, "Side by Side", false}, {0, "Side by Side", true},  {1, "Head to Tail", false},
                        {1, "Head to Tail", true},  {2, "Difference", false},   {2, "Difference", true},
                        {3, "Subtraction", false},  {3, "Subtraction", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.independent ? ", independent" : ", together"));
    reports_ = 0;
    auto view = Make(c.display, c.independent);
    const bool mirrored = c.display == 1 || c.display == 2;
    EXPECT_EQ(view->TwoRangeZoom(), mirrored);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    // From high in the plot down across the middle: a mirrored display's upper half gets the
    // larger part of the rectangle.
    const QRect plot = Layout(*view).second;
    DragWithLeftButton(view->viewport(), At(plot, 0.3, 0.2), At(plot, 0.6, 0.6));

    ASSERT_EQ(reports_, 1);
    EXPECT_EQ(WindowOf(view->FirstRange()), WindowOf(reportedUpper_));
    EXPECT_EQ(WindowOf(view->SecondRange()), WindowOf(reportedLower_));
    const PlotRange& upper = reportedUpper_;
    const PlotRange& lower = reportedLower_;
    EXPECT_TRUE(upper.zoomed);
    EXPECT_TRUE(lower.zoomed);
    // The window narrows to the middle part of the old one.
    EXPECT_GT(LowMz(upper), LowMz(upperRange_));
    EXPECT_LT(HighMz(upper), HighMz(upperRange_));
    EXPECT_LT(HighMz(upper) - LowMz(upper), (HighMz(upperRange_) - LowMz(upperRange_)) / 2);
    if (!mirrored || !c.independent) {
      EXPECT_EQ(WindowOf(lower), WindowOf(upper)) << "the lower spectrum follows the upper one";
    } else {
      // Each half keeps what the rectangle covered of it: the same m/z, intensities from 0
      // at the middle line, more of the upper scale than of the lower one.
      EXPECT_EQ(lower.mzMin, upper.mzMin);
      EXPECT_EQ(lower.mzMax, upper.mzMax);
      EXPECT_EQ(upper.intensityMin, 0);
      EXPECT_EQ(lower.intensityMin, 0);
      EXPECT_GT(upper.intensityMax, lower.intensityMax + 200) << WindowOf(upper) << " / " << WindowOf(lower);
    }
    if (!mirrored) {
      // One axis: the rectangle ended above it, so the intensity window starts above 0.
      EXPECT_GT(upper.intensityMin, 0);
      EXPECT_LT(upper.intensityMax, 1000);
    }
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor) << "the zoom cursor while zoomed";

    // A double click asks the window to undo the zoom.
    zoomOuts_ = 0;
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(plot, 0.5, 0.5));
    EXPECT_EQ(zoomOuts_, 1);
    view->SetSpectra(upper_, lower_, upperRange_, lowerRange_);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, At(plot, 0.5, 0.5));
    EXPECT_EQ(zoomOuts_, 1) << "nothing to undo";
  }
}

TEST_F(CompareDisplayZoomTest, AMirroredHalfZoomsAloneWhenIndependent) {
  // A rectangle in the lower half only: the upper range stays as it was.
  auto view = Make(1, true);
  const QRect plot = Layout(*view).second;
  DragWithLeftButton(view->viewport(), At(plot, 0.2, 0.62), At(plot, 0.7, 0.8));
  ASSERT_EQ(reports_, 1);
  EXPECT_EQ(WindowOf(reportedUpper_), WindowOf(upperRange_));
  EXPECT_TRUE(reportedLower_.zoomed);
  EXPECT_GT(reportedLower_.intensityMin, 0) << "the rectangle started below the middle line";
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(CompareDisplayZoomTest, TheCaptionStripAMissingSpectrumAndATinyRectangleZoomNothing) {
  for (int display = 0; display < 4; ++display) {
    SCOPED_TRACE(display);
    reports_ = 0;
    auto view = Make(display, false);
    const auto [caption, plot] = Layout(*view);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_EQ(caption.bottom(), view->viewport()->rect().bottom()) << "the strip lies along the bottom";
    // Inside the strip: no rubber band, whatever the drag.
    DragWithLeftButton(view->viewport(), caption.center(), At(plot, 0.2, 0.2));
    // Less than 5 pixels either way.
    DragWithLeftButton(view->viewport(), At(plot, 0.5, 0.5), At(plot, 0.5, 0.5) + QPoint(3, 3));
    // Without peaks on one side nothing is drawn, so nothing zooms.
    view->SetSpectra(upper_, GetEmptySpectrum(), upperRange_, lowerRange_);
    DragWithLeftButton(view->viewport(), At(plot, 0.2, 0.2), At(plot, 0.6, 0.6));
    view->SetSpectra(GetEmptySpectrum(), lower_, upperRange_, lowerRange_);
    DragWithLeftButton(view->viewport(), At(plot, 0.2, 0.2), At(plot, 0.6, 0.6));
    EXPECT_EQ(reports_, 0);
    EXPECT_EQ(WindowOf(view->FirstRange()), WindowOf(upperRange_));
  }
}

TEST_F(CompareDisplayZoomTest, AWindowTooLowForTheCaptionShowsAndZoomsNothing) {
  auto view = Make(1, false);
  view->resize(640, 8);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Layout(*view).first.isEmpty());
  const QImage image = view->grab().toImage();
  for (int x = 0; x < image.width(); x += 4) {
    ASSERT_EQ(image.pixel(x, image.height() / 2), image.pixel(0, 0)) << "x " << x;
  }
  DragWithLeftButton(view->viewport(), QPoint(10, 1), QPoint(300, 7));
  EXPECT_EQ(reports_, 0);
}

// ---- the Compare window

class CompareWindowZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    REQUIRE_EI_SPECTRA();
    ClearSpectrumTransferList(1);
    CompareFrameServices services;
    services.read = EiReader();
    services.keepInMemory = [this](SpectrumRef& spectrum) {
      spectrum.Mutable().Locator = Loc(++kept_, -1);
      return true;
    };
    frame_ = std::make_unique<CompareFrame>(document_, layout_, std::move(services));
    frame_->resize(900, 760);
    frame_->show();
    // The reference and three entries, as a search hands its query and three hits over.
    document_.InsertSpectra({Loc(3), Loc(4), Loc(5), Loc(6)}, 0, true, EiReader());
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    SpectrumDragDrop::SetRunner({});
    ClearSpectrumTransferList(1);
  }

  CompareDisplayView* Display(int tab) {
    frame_->ResultTabs()->SelectTab(tab);
    QCoreApplication::processEvents();
    return static_cast<CompareDisplayView*>(frame_->ResultTabs()->Tabs()->currentWidget());
  }
  void DragOver(CompareDisplayView* view, double x0, double y0, double x1, double y1) {
    const QRect plot = Layout(*view).second;
    DragWithLeftButton(view->viewport(), At(plot, x0, y0), At(plot, x1, y1));
  }

  CompareDocument document_;
  CompareLayout layout_;
  std::unique_ptr<CompareFrame> frame_;
  int kept_ = 0;
};

TEST_F(CompareWindowZoomTest, TheReferenceTheListAndTheOtherDisplaysFollowAZoomUntilADoubleClick) {
  ASSERT_EQ(document_.Count(), 3);
  const PlotRange before = frame_->Ranges().plot;
  CompareDisplayView* headToTail = Display(1);
  DragOver(headToTail, 0.3, 0.2, 0.6, 0.6);

  const CompareRanges& ranges = frame_->Ranges();
  ASSERT_TRUE(ranges.plot.zoomed);
  EXPECT_LT(HighMz(ranges.plot) - LowMz(ranges.plot), (HighMz(before) - LowMz(before)) / 2);
  EXPECT_EQ(WindowOf(frame_->ReferencePlot()->Range()), WindowOf(ranges.plot));
  EXPECT_EQ(WindowOf(frame_->ListView()->Range()), WindowOf(ranges.list));
  EXPECT_EQ(WindowOf(ranges.list), WindowOf(ranges.plot)) << "together: the list takes the plot's window";
  EXPECT_EQ(frame_->ReferencePlot()->Range().labelThreshold, before.labelThreshold) << "the plot keeps its threshold";
  for (int tab = 0; tab < 4; ++tab) {
    CompareDisplayView* display = Display(tab);
    EXPECT_EQ(display->FirstRange().mzMin, ranges.plot.mzMin) << "tab " << tab;
    EXPECT_EQ(display->FirstRange().divisor, ranges.plot.divisor) << "tab " << tab;
    EXPECT_EQ(display->viewport()->cursor().shape(), Qt::CrossCursor) << "tab " << tab;
  }

  // The next entry keeps the window the user chose.
  frame_->ListView()->setFocus();
  QTest::keyClick(frame_->ListView(), Qt::Key_Down);
  EXPECT_EQ(frame_->ListView()->Pager().Current(), 1);
  EXPECT_EQ(WindowOf(frame_->Ranges().plot).mzMin, ranges.plot.mzMin);
  EXPECT_TRUE(frame_->Ranges().list.zoomed);

  // A double click in a display gives every pane its whole window back.
  headToTail = Display(1);
  QTest::mouseDClick(headToTail->viewport(), Qt::LeftButton, {}, Layout(*headToTail).second.center());
  EXPECT_FALSE(frame_->Ranges().plot.zoomed);
  EXPECT_FALSE(frame_->Ranges().list.zoomed);
  EXPECT_FALSE(frame_->ReferencePlot()->Range().zoomed);
  EXPECT_FALSE(frame_->ListView()->Range().zoomed);
  EXPECT_EQ(headToTail->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CompareWindowZoomTest, IndependentHalvesReachTheirOwnPanesAndAnUpperOnlyZoomStillUndoes) {
  layout_.result.independentZoom = true;
  frame_->ApplyLayout(layout_);
  CompareDisplayView* difference = Display(2);
  DragOver(difference, 0.3, 0.15, 0.6, 0.4);
  const CompareRanges& ranges = frame_->Ranges();
  ASSERT_TRUE(ranges.plot.zoomed);
  EXPECT_FALSE(ranges.list.zoomed) << "the rectangle stayed in the upper half";
  EXPECT_EQ(WindowOf(frame_->ReferencePlot()->Range()), WindowOf(ranges.plot));
  EXPECT_EQ(frame_->ListView()->Range().intensityMax, 1000);
  // Zoom Out of the display: the list's own rule would not see this zoom.
  EXPECT_TRUE(frame_->IsCommandEnabled(compare::kZoomOut).value());
  QTest::mouseDClick(difference->viewport(), Qt::LeftButton, {}, Layout(*difference).second.center());
  EXPECT_FALSE(frame_->Ranges().plot.zoomed);

  // A rectangle over both halves gives the list the lower half's intensities.
  DragOver(difference, 0.3, 0.15, 0.6, 0.6);
  ASSERT_TRUE(frame_->Ranges().list.zoomed);
  EXPECT_NE(frame_->Ranges().list.intensityMax, frame_->Ranges().plot.intensityMax);
  EXPECT_EQ(frame_->ListView()->Range().intensityMax, frame_->Ranges().list.intensityMax);
}

TEST_F(CompareWindowZoomTest, ANarrowZoomKeepsItsDivisorWhenTheListSteps) {
  // Drag a strip narrow enough to raise the divisor, then step: the window must stay the
  // same m/z, not become a hundred times wider.
  CompareDisplayView* sideBySide = Display(0);
  const QRect plot = Layout(*sideBySide).second;
  const QPoint from = At(plot, 0.5, 0.2);
  DragWithLeftButton(sideBySide->viewport(), from, from + QPoint(5, 60));
  const PlotRange zoomed = frame_->Ranges().plot;
  ASSERT_TRUE(zoomed.zoomed);
  ASSERT_GT(zoomed.divisor, 1) << WindowOf(zoomed);
  frame_->ListView()->setFocus();
  QTest::keyClick(frame_->ListView(), Qt::Key_Down);
  for (const PlotRange& range : {frame_->Ranges().plot, frame_->Ranges().list, frame_->ListView()->Range()}) {
    EXPECT_DOUBLE_EQ(LowMz(range), LowMz(zoomed));
    EXPECT_DOUBLE_EQ(HighMz(range), HighMz(zoomed));
  }
}

TEST_F(CompareWindowZoomTest, TheSubtractionCaptionDragsTheRemainderAndItsPlotZooms) {
  std::vector<SpectrumLocator> dragged;
  SpectrumDragDrop::SetRunner([&dragged](QDrag&) { dragged = SpectrumTransferList(1); });
  CompareDisplayView* subtraction = Display(3);
  ASSERT_EQ(subtraction, frame_->SubtractionView());
  const auto [caption, plot] = Layout(*subtraction);
  QTest::mousePress(subtraction->viewport(), Qt::LeftButton, {}, caption.center());
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0], Loc(kept_, -1)) << "the remainder, kept in memory";
  EXPECT_TRUE(SpectrumTransferList(1).empty()) << "emptied after the drag";
  EXPECT_FALSE(frame_->Ranges().plot.zoomed);

  // On a loss scale the remainder is no spectrum to hand on.
  ASSERT_TRUE(frame_->OnCommand(compare::kNeutralLoss));
  dragged.clear();
  subtraction = Display(3);
  QTest::mousePress(subtraction->viewport(), Qt::LeftButton, {}, Layout(*subtraction).first.center());
  EXPECT_TRUE(dragged.empty());
  ASSERT_TRUE(frame_->OnCommand(compare::kNeutralLoss));

  DragOver(Display(3), 0.3, 0.2, 0.6, 0.6);
  EXPECT_TRUE(frame_->Ranges().plot.zoomed);
  EXPECT_EQ(WindowOf(frame_->Ranges().list), WindowOf(frame_->Ranges().plot));
}

// A structure attached in the reference's plot makes that spectrum the reference: stepping
// through the list redraws the reference's plot and keeps it.
TEST_F(CompareWindowZoomTest, AStructureAttachedToTheReferenceOutlivesAStepThroughTheList) {
  ShownSpectrumServices plots;
  plots.clipboardHasStructure = [] { return true; };
  plots.attachClipboardStructure = [](SpectrumRef& spectrum) {
    spectrum.Mutable().Name = "with the clipboard's structure";
    return true;
  };
  CSpectPlotView* plot = frame_->ReferencePlot();
  plot->services = &plots;
  ASSERT_TRUE(RunPlotCommand(*plot, plotmenu::kAttachClipboardStructure));
  EXPECT_EQ(document_.Reference()->Name, "with the clipboard's structure");

  frame_->ListView()->setFocus();
  QTest::keyClick(frame_->ListView(), Qt::Key_Down);
  ASSERT_EQ(frame_->ListView()->Pager().Current(), 1);
  EXPECT_EQ(plot->Spectrum()->Name, "with the clipboard's structure");
}

}  // namespace

}  // namespace tolvan
