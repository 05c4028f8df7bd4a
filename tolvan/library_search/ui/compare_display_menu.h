#pragma once
// The context menu of the compare displays, the same in both windows that show them: the
// "Compare" window (its four displays) and the "Lib. Search" window (the three without
// "Subtraction"). Its items, in order: Zoom Out and the picture in colour and in black and
// white; the neutral-loss display (checked while it is on), its anchors and the m/z range;
// on the "Subtraction" display the commands that hand its spectrum on; then Print, Print
// Preview and Properties. The window says which items are enabled and runs them by their
// numbers, which each item carries in its data().
//
// A display prints as one page of three bands a quarter of an inch apart: the upper
// spectrum's picture, the display, the lower spectrum's picture.

#include <functional>

#include "common/canvas/canvas.h"
#include "tolvan/printing/print_job.h"

class QMenu;
class QObject;

namespace tolvan {

class CTolvanView;

namespace compare_display {

inline constexpr unsigned kZoomOut = 32817;
inline constexpr unsigned kCopyColor = 32929;
inline constexpr unsigned kCopyBlackAndWhite = 32930;
inline constexpr unsigned kNeutralLoss = 32977;
inline constexpr unsigned kSetAnchors = 32980;
inline constexpr unsigned kMzRange = 32969;
// The "Subtraction" display's spectrum: kept for a Paste, to the Spec List, the Compare
// list, Brenzik and a library search.
inline constexpr unsigned kCopySubtraction = 32869;
inline constexpr unsigned kSpecList = 32934;
inline constexpr unsigned kCompareList = 32966;
inline constexpr unsigned kInterpreter = 32939;
inline constexpr unsigned kLibrarySearch = 32988;
inline constexpr unsigned kPrint = 57607;
inline constexpr unsigned kPrintPreview = 57609;
inline constexpr unsigned kProperties = 32796;

}  // namespace compare_display

// The window's side of one display's menu.
struct CompareDisplayMenuCommands {
  std::function<bool(unsigned id)> enabled;
  std::function<void(unsigned id)> run;
  bool neutralLoss = false;  // the check mark of "Neutral Loss Display"
  bool subtraction = false;  // the "Subtraction" display: its own items too
};

// Fills `menu` with the items; `context` (the window) owns their connections.
void FillCompareDisplayMenu(QMenu& menu, QObject* context, const CompareDisplayMenuCommands& commands);

// A right click (or the menu key) on `display` takes the focus to it and shows the menu with
// what `commands` gives for it then.
void InstallCompareDisplayMenu(CTolvanView& display, QObject* context,
                               std::function<CompareDisplayMenuCommands()> commands);

// A printed display: `upper`, the display and `lower` in three bands.
class CompareDisplayPrintJob : public PrintJob {
 public:
  using DrawBand = std::function<void(canvas::Canvas& c, const canvas::Rect& band)>;
  CompareDisplayPrintJob(DrawBand upper, CTolvanView& display, DrawBand lower);
  void Begin(canvas::Canvas& c, PrintInfo& info) override;
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override;

 private:
  DrawBand upper_;
  CTolvanView& display_;
  DrawBand lower_;
};

}  // namespace tolvan
