#pragma once
// The context menu of every spectrum plot pane, built in this one place: zoom out, the
// spectrum's locator copied and pasted, the picture copied, the spectrum sent to the Spec
// List, the Compare window, Brenzik and the structure programs, its structure copied or one
// attached from the clipboard, the estimates, a library or structure similarity search of it,
// printing, the splitter's orientation and the window's view properties. A command that
// cannot run is greyed out and says why in its status tip (the main window's status bar)
// and its tooltip.

#include <QString>
#include <functional>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/library_search/ui/spectrum_command_hooks.h"

class QMenu;
class QWidget;

namespace tolvan {

class CSpectPlotView;
class SpectrumRef;

namespace plotmenu {
using namespace spectrumcmd;
inline constexpr unsigned kZoomOut = 32817;
inline constexpr unsigned kPaste = 57637;
inline constexpr unsigned kCopyPlotColor = 32929;
inline constexpr unsigned kCopyPlotBlackWhite = 32930;
inline constexpr unsigned kAttachClipboardStructure = 32979;
inline constexpr unsigned kChangeOrientation = 32923;
inline constexpr unsigned kProperties = 32796;
}  // namespace plotmenu

// What the program does with the spectrum a plot shows. The program fills it once at start;
// every plot pane of every window uses it. An unset entry greys its command out.
struct ShownSpectrumServices {
  using Locators = std::vector<SpectrumLocator>;
  std::function<void(const Locators& locators)> addToSpecList;
  std::function<void(const Locators& locators)> sendToCompareList;
  // A library (8) or structure similarity (9) search of the spectra in "Lib. Search".
  std::function<void(const Locators& locators, int searchType)> runSearch;
  // The library list selects a library for that search type.
  std::function<bool(int searchType)> anyLibraries;
  std::function<bool()> clipboardHasStructure;
  // Gives the spectrum the clipboard's structure; false leaves it as it was.
  std::function<bool(SpectrumRef& spectrum)> attachClipboardStructure;
  // Brenzik (32939), the structure clipboard, editor and send-to programs.
  SpectrumCommandHooks spectrum;
};
ShownSpectrumServices& ProgramSpectrumServices();

struct PlotCommandState {
  bool enabled = false;
  QString reason;  // why it is off; empty while it is on
};

// The state of command `id` of `plot`'s menu (an id the menu lacks: off, without a reason).
PlotCommandState PlotCommandStateOf(const CSpectPlotView& plot, unsigned id);
// Runs command `id` on the spectrum `plot` shows; false when it is off or did not succeed
// (the status bar then says why).
bool RunPlotCommand(CSpectPlotView& plot, unsigned id);
// The whole menu with its states; items carry their command in data().
void FillPlotMenu(CSpectPlotView& plot, QMenu& menu);
// Shows `text` in the status bar of the main window `from` lies in.
void ShowStatusTip(QWidget* from, const QString& text);

}  // namespace tolvan
