#pragma once
// The commands a hit list offers on its selected hits, one menu for its names list and its
// structure grid in the "Lib. Search" and "Other Search" windows: Copy (the spectra for a
// later Paste, also Ctrl+C), "Spec List", "Compare List", Brenzik, the structure clipboard,
// editor and send-to programs of the current hit, "Export Selected", a library or structure
// similarity search of the selected hits and Print of the view. A press and move on the
// selected hits drags them to the other windows.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/library_search/ui/spectrum_command_hooks.h"
#include "tolvan/printing/print_job.h"

class QAbstractScrollArea;
class QMenu;
class QPoint;

namespace tolvan {

class CHitsCB;
class CHitsNamesView;
class CHitsStructsView;
class PrinterProvider;
struct SearchContext;
struct Spectrum;

namespace hitlist {
using namespace spectrumcmd;
inline constexpr unsigned kExportSelected = 32842;
}  // namespace hitlist

// Where the selected hits go: the window's own hooks, which the program may set after the
// window was made; a null or unset hook leaves its command off.
struct HitListCommandHooks {
  using Locators = std::vector<SpectrumLocator>;
  const std::function<void(const Locators& locators)>* addToSpecList = nullptr;
  const std::function<void(const Locators& locators)>* sendToCompareList = nullptr;
  // A search of type 8 or 9 of the spectra.
  const std::function<void(const Locators& locators, int searchType)>* runSearch = nullptr;
  const std::function<void(const Locators& locators)>* exportSpectra = nullptr;
  // The structure commands (clipboard, editor, send-to programs) on the current hit.
  SpectrumCommandHooks spectrum;
};

class HitListCommands : public QObject {
 public:
  HitListCommands(const CHitsCB& hits, SearchContext& context, QObject* parent = nullptr);

  HitListCommandHooks hooks;
  // The program's printers; unset or null: the system's.
  std::function<PrinterProvider*()> printers;
  // The window's own entries after the shared ones (its analyses, Properties).
  std::function<void(QMenu& menu)> extendMenu;

  // Gives both views of the list the context menu, Ctrl+C and drags of the selected hits.
  void Attach(CHitsNamesView* names, CHitsStructsView* structs);

  // The view the commands act on: the one of the two that is shown, else the names list.
  QAbstractScrollArea* ActiveView() const;
  // The selected rows of the active view in row order, rows past the hits left out.
  std::vector<int> SelectedRows() const;
  int CurrentRow() const;
  std::vector<SpectrumLocator> SelectedLocators() const;
  // The current hit read with its structure and without synonyms; false when there is none
  // or it cannot be read.
  bool ReadCurrentHit(SpectrumRef& spectrum) const;

  std::optional<bool> IsCommandEnabled(unsigned id) const;
  bool OnCommand(unsigned id);
  // The shared entries with their states.
  void FillMenu(QMenu& menu);
  // The active view printed on the printer the user picks, and the same pages previewed.
  PrintResult Print();
  void PrintPreview();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowMenu(QAbstractScrollArea* view, const QPoint& at);
  std::unique_ptr<PrintJob> ActiveViewPrintJob() const;

  const CHitsCB& hits_;
  SearchContext& context_;
  CHitsNamesView* names_ = nullptr;
  CHitsStructsView* structs_ = nullptr;
};

}  // namespace tolvan
