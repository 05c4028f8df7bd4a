/*
 * Builds the context menu of a spectrum plot and carries out its commands. FillPlotMenu asks
 * PlotCommandStateOf about each entry it adds itself, to grey it out and attach the reason. A
 * chosen entry goes to RunPlotCommand, which asks for the state again before it acts, so the menu
 * and the action obey the same rules. Both take their callbacks from the plot's own services or
 * else from the one set shared by the program, and copying and pasting meet in a transfer list
 * outside the plot.
 */
#include "tolvan/library_search/ui/plot_spectrum_commands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusTipEvent>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/estimate_actions.h"
#include "tolvan/library_search/ui/spect_plot_view.h"

namespace tolvan {

namespace {

const QString kNoSpectrum = QStringLiteral("No spectrum is shown");
const QString kNoPeaks = QStringLiteral("The spectrum has no peaks");
const QString kNoStructure = QStringLiteral("The spectrum has no structure");
const QString kNotHere = QStringLiteral("Not available in this window");

// The plot's own set replaces the program's as a whole, not entry by entry: a callback left unset
// there greys its command even when the program's set has one.
const ShownSpectrumServices& ServicesOf(const CSpectPlotView& plot) {
  return plot.services != nullptr ? *plot.services : ProgramSpectrumServices();
}

bool HasPeaks(const CSpectPlotView& plot) { return !plot.Spectrum()->Peaks.empty(); }

bool PlotHasStructure(const CSpectPlotView& plot) { return HasStructure(plot.Spectrum()); }

// A spectrum with a structure but no peaks still counts as shown, so it can be copied, printed and
// sent on. Only when both are absent is the reason "No spectrum is shown".
bool HasData(const CSpectPlotView& plot) { return HasPeaks(plot) || PlotHasStructure(plot); }

PlotCommandState On() { return {true, {}}; }
PlotCommandState Off(const QString& reason) { return {false, reason}; }
PlotCommandState OnUnless(bool off, const QString& reason) { return off ? Off(reason) : On(); }

// The order of the tests picks the reason the user reads. For a library search of a spectrum that
// has a structure but no peaks the answer is "The spectrum has no peaks"; with neither it is "No
// spectrum is shown". The library test comes last, and an unset anyLibraries counts as no library
// chosen.
PlotCommandState SearchState(const CSpectPlotView& plot, const ShownSpectrumServices& services, int type) {
  if (!services.runSearch) return Off(kNotHere);
  if (type == kSearchLibrarySpectrum && !HasPeaks(plot)) return Off(HasData(plot) ? kNoPeaks : kNoSpectrum);
  if (type == kSearchStructureSimilarity && !PlotHasStructure(plot))
    return Off(HasData(plot) ? kNoStructure : kNoSpectrum);
  if (!services.anyLibraries || !services.anyLibraries(type)) {
    return Off(type == kSearchLibrarySpectrum ? QStringLiteral("No library is chosen for library search")
                                              : QStringLiteral("No library is chosen for structure similarity search"));
  }
  return On();
}

// A greyed entry never becomes the menu's active one, so the menu shows no status tip for
// it: the pointer over it shows its reason in the status bar all the same.
class ReasonsInStatusBar : public QObject {
 public:
  // The menu is the parent and deletes this object with itself, which is why the callers can drop
  // the pointer that new returns.
  ReasonsInStatusBar(QMenu* menu, QWidget* from) : QObject(menu), from_(from) {
    menu->installEventFilter(this);
    // A reason shown stays no longer than its menu.
    connect(menu, &QMenu::aboutToHide, this, [this] {
      if (under_ != nullptr) ShowStatusTip(from_, {});
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseMove) return false;
    const QAction* action =
        static_cast<QMenu*>(watched)->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The tip is sent only when the pointer enters another entry, not on each move within one.
    // Enabled entries are left to the menu, which shows their tips itself.
    if (action != under_ && action != nullptr && !action->isEnabled()) ShowStatusTip(from_, action->statusTip());
    under_ = action;
    // Returning false lets the menu handle the move as usual; this object only listens.
    return false;
  }

 private:
  QWidget* from_;
  // The entry last under the pointer, kept for comparison only and not dereferenced later.
  const QAction* under_ = nullptr;
};

}  // namespace

// Created on the first call and the same object ever after; the reference is mutable so that the
// program can fill it.
ShownSpectrumServices& ProgramSpectrumServices() {
  static ShownSpectrumServices services;
  return services;
}

void ShowStatusTip(QWidget* from, const QString& text) {
  if (from == nullptr) return;
  // Travels up to the main window, which shows it in its status bar.
  QStatusTipEvent tip(text);
  // sendEvent delivers before it returns, so the event can live on the stack.
  QApplication::sendEvent(from, &tip);
}

// Tests run from the general to the particular: is the callback set, is there a spectrum, does the
// command's own condition hold. The first test that fails gives the reason, and testing the
// callback first also keeps an empty std::function from being called, which would throw.
PlotCommandState PlotCommandStateOf(const CSpectPlotView& plot, unsigned id) {
  using namespace plotmenu;
  const ShownSpectrumServices& services = ServicesOf(plot);
  switch (id) {
    case kZoomOut: return OnUnless(!HasPeaks(plot) || !plot.Range().zoomed, QStringLiteral("The plot is not zoomed"));
    case kCopy:
    case kCopyPlotColor:
    case kCopyPlotBlackWhite: return OnUnless(!HasData(plot), kNoSpectrum);
    // Paste doesn't depend on the spectrum now shown, so an empty pane can still receive one.
    case kPaste:
      if (!plot.AcceptsDrop()) return Off(QStringLiteral("This pane takes no spectra"));
      return OnUnless(SpectrumTransferList(kCommandTransferList).empty(), QStringLiteral("No spectrum was copied"));
    case kSpecList:
      if (!services.addToSpecList) return Off(kNotHere);
      return OnUnless(!HasData(plot), kNoSpectrum);
    case kCompareList:
      if (!services.sendToCompareList) return Off(kNotHere);
      return OnUnless(!HasData(plot), kNoSpectrum);
    case kInterpreter:
      if (!services.spectrum.enabled) return Off(kNotHere);
      if (!HasData(plot)) return Off(kNoSpectrum);
      return OnUnless(services.spectrum.enabled(id, &*plot.Spectrum()) != true, kNotHere);
    case kAttachClipboardStructure:
      if (!services.attachClipboardStructure || !services.clipboardHasStructure) return Off(kNotHere);
      if (!HasData(plot)) return Off(kNoSpectrum);
      return OnUnless(!services.clipboardHasStructure(), QStringLiteral("The clipboard holds no structure"));
    case kLibrarySearch: return SearchState(plot, services, kSearchLibrarySpectrum);
    case kStructureSimilaritySearch: return SearchState(plot, services, kSearchStructureSimilarity);
    case kPrint:
    case kPrintPreview: return OnUnless(!HasData(plot), kNoSpectrum);
    case kChangeOrientation: return OnUnless(!plot.changeOrientation, QStringLiteral("The pane stands alone"));
    case kProperties: return OnUnless(!plot.showProperties, kNotHere);
    default: break;
  }
  // The number of send-to programs goes in because their ids are handed out one per program from
  // kFirstSendTo on.
  if (!IsStructureCommand(id, services.spectrum.sendToPrograms.size())) return Off({});
  if (!services.spectrum.enabled) return Off(kNotHere);
  if (!PlotHasStructure(plot)) return Off(HasData(plot) ? kNoStructure : kNoSpectrum);
  return OnUnless(services.spectrum.enabled(id, &*plot.Spectrum()) != true, kNoStructure);
}

bool RunPlotCommand(CSpectPlotView& plot, unsigned id) {
  using namespace plotmenu;
  // The callbacks that the state tests cover are called below without another test, so a new
  // command that needs one must be checked in PlotCommandStateOf too.
  if (!PlotCommandStateOf(plot, id).enabled) return false;
  const ShownSpectrumServices& services = ServicesOf(plot);
  const SpectrumRef shown = plot.Spectrum();
  const std::vector<SpectrumLocator> locators = {shown->Locator};
  switch (id) {
    case kZoomOut: return plot.Unzoom();
    case kCopy: SpectrumTransferList(kCommandTransferList) = locators; return true;
    case kPaste: plot.pasteSpectra(CopySpectrumTransferList(kCommandTransferList)); return true;
    case kCopyPlotColor:
    case kCopyPlotBlackWhite: return plot.CopyToClipboard(QRect(), id == kCopyPlotColor);
    case kSpecList: services.addToSpecList(locators); return true;
    case kCompareList:
      // This also replaces what Copy had put in the list, so the next Paste brings this spectrum.
      SpectrumTransferList(kCommandTransferList) = locators;
      services.sendToCompareList(locators);
      return true;
    case kAttachClipboardStructure: {
      // The callback works on a separate reference, and the plot takes it over only on success.
      SpectrumRef spectrum = shown;
      if (!services.attachClipboardStructure(spectrum)) {
        ShowStatusTip(&plot, QStringLiteral("The clipboard's structure could not be attached"));
        return false;
      }
      plot.SetSpectrum(spectrum);
      // Called after SetSpectrum, so a listener that looks at the plot already finds the new
      // spectrum there.
      if (plot.spectrumAttached) plot.spectrumAttached(spectrum);
      return true;
    }
    case kLibrarySearch:
    case kStructureSimilaritySearch:
      services.runSearch(locators, id == kLibrarySearch ? kSearchLibrarySpectrum : kSearchStructureSimilarity);
      return true;
    case kPrint: return plot.Print() == PrintResult::kPrinted;
    case kPrintPreview: plot.PrintPreview(); return true;
    case kChangeOrientation: plot.changeOrientation(); return true;
    case kProperties: plot.showProperties(); return true;
    default: break;
  }
  // Only kInterpreter and the structure commands get this far: the other known ids have returned
  // from the switch, and unknown ones were off at the top.
  if (services.spectrum.run(id, &*shown)) return true;
  ShowStatusTip(&plot, id == kInterpreter ? QStringLiteral("Brenzik could not take the spectrum")
                                           : QStringLiteral("The structure could not be handed on"));
  return false;
}

void FillPlotMenu(CSpectPlotView& plot, QMenu& menu) {
  using namespace plotmenu;
  // Tooltips and the status bar say why a greyed entry is off.
  menu.setToolTipsVisible(true);
  // Watches this menu only; the submenu gets its own below, as the pointer's moves over it go to
  // the submenu.
  new ReasonsInStatusBar(&menu, &plot);
  const auto add = [&plot](QMenu& into, unsigned id, const QString& text) {
    // With the plot as context object the connection ends when the plot is destroyed, so the
    // captured reference is not used after that.
    QAction* action = into.addAction(text, &plot, [&plot, id] { RunPlotCommand(plot, id); });
    action->setData(id);
    const PlotCommandState state = PlotCommandStateOf(plot, id);
    action->setEnabled(state.enabled);
    action->setStatusTip(state.reason);
    if (!state.enabled) action->setToolTip(state.reason);
    return action;
  };
  add(menu, kZoomOut, QStringLiteral("&Zoom Out"));
  menu.addSeparator();
  add(menu, kCopy, QStringLiteral("&Copy"));
  add(menu, kPaste, QStringLiteral("&Paste"));
  add(menu, kCopyPlotColor, QStringLiteral("Copy Plot, C&olor"));
  add(menu, kCopyPlotBlackWhite, QStringLiteral("Copy Plot, &Black and White"));
  menu.addSeparator();
  QMenu* sendTo = menu.addMenu(QStringLiteral("Send &To"));
  sendTo->setToolTipsVisible(true);
  new ReasonsInStatusBar(sendTo, &plot);
  add(*sendTo, kSpecList, QStringLiteral("Spec List"));
  add(*sendTo, kCompareList, QStringLiteral("Compare List"));
  add(*sendTo, kInterpreter, QStringLiteral("Brenzik"));
  add(*sendTo, kStructureEditor, QStringLiteral("Default Structure Editor"));
  const std::vector<std::string>& programs = ServicesOf(plot).spectrum.sendToPrograms;
  for (size_t i = 0; i < programs.size(); ++i) {
    // The id is the program's position in the list: the first gets kFirstSendTo, the second
    // kFirstSendTo + 1. Reordering the list between filling the menu and the click would make an
    // entry mean another program.
    add(*sendTo, kFirstSendTo + static_cast<unsigned>(i), QString::fromStdString(programs[i]));
  }
  add(menu, kCopyStructure, QStringLiteral("Copy Structure to Clipboard"));
  add(menu, kAttachClipboardStructure, QStringLiteral("Attach Clipboard Structure"));
  menu.addSeparator();
  AddEstimateActions(menu, plot.Spectrum());
  menu.addSeparator();
  add(menu, kLibrarySearch, QStringLiteral("&Library Search"));
  add(menu, kStructureSimilaritySearch, QStringLiteral("Structure Similarity Search"));
  menu.addSeparator();
  add(menu, kPrint, QStringLiteral("&Print..."));
  add(menu, kPrintPreview, QStringLiteral("Print Pre&view"));
  // Left out rather than greyed when the pane has no splitter to turn.
  if (plot.changeOrientation) add(menu, kChangeOrientation, QStringLiteral("Change &Splitter Orientation"));
  menu.addSeparator();
  add(menu, kProperties, QStringLiteral("&Properties"));
}

}  // namespace tolvan
