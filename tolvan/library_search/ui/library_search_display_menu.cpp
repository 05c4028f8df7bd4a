// The context menu of the "Lib. Search" window's compare displays: the one the Compare
// window's displays have (compare_display_menu.h), on the pair the display shows. A printed
// display lies between the plot of its upper spectrum (the unknown, or the Spec List entry
// while the unknown pane shows its Spec List) and the hit's plot.

#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/library_search/ui/compare_display_menu.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/printing/ui/qt_print_device.h"

namespace tolvan {

void LibrarySearchFrame::InstallDisplayMenus() {
  for (const CompareDisplay d : {CompareDisplay::SideBySide, CompareDisplay::HeadToTail, CompareDisplay::Difference}) {
    CCompareResultView* display = comparePane_->View(d);
    InstallCompareDisplayMenu(*display, this, [this, display] {
      CompareDisplayMenuCommands commands;
      commands.enabled = [this, display](unsigned id) { return IsDisplayCommandEnabled(*display, id); };
      commands.run = [this, display](unsigned id) { OnDisplayCommand(*display, id); };
      commands.neutralLoss = layout_.display.neutralLoss;
      return commands;
    });
  }
}

bool LibrarySearchFrame::IsDisplayCommandEnabled(const CCompareResultView& display, unsigned id) const {
  using namespace compare_display;
  switch (id) {
    case kZoomOut: return display.FirstRange().zoomed || display.SecondRange().zoomed;
    case kCopyColor:
    case kCopyBlackAndWhite: return !display.First()->Peaks.empty() || HasStructure(display.First());
    case kPrint:
    case kPrintPreview: return display.HasPair();
    case kNeutralLoss:
    case kSetAnchors:
    case kMzRange:
    case kProperties: return IsCommandEnabled(id).value_or(false);
    default: return false;
  }
}

void LibrarySearchFrame::OnDisplayCommand(CCompareResultView& display, unsigned id) {
  using namespace compare_display;
  if (!IsDisplayCommandEnabled(display, id)) return;
  switch (id) {
    case kZoomOut: UpdateCompareDisplays(); return;
    case kCopyColor:
    case kCopyBlackAndWhite: display.CopyToClipboard(QRect(), id == kCopyColor); return;
    case kPrint:
    case kPrintPreview: {
      CSpectPlotView* upper = DisplaysSpecList() ? specListSplitter_->Plot() : unknownPlot_;
      CompareDisplayPrintJob job([upper](canvas::Canvas& c, const canvas::Rect& band) { upper->Draw(c, band, false); },
                                 display,
                                 [this](canvas::Canvas& c, const canvas::Rect& band) { hitPlot_->Draw(c, band, false); });
      if (id == kPrint) {
        PrintAskedFrom(job, this, printers);
      } else {
        PreviewAskedFrom(job, this);
      }
      return;
    }
    case kProperties: EditProperties(&display); return;
    default: OnCommand(id); return;
  }
}

}  // namespace tolvan
