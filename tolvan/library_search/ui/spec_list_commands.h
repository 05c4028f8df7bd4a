#pragma once
// The commands of the Spec List's context menu, one set for every window that shows the list
// (the Librarian and "Lib. Search"): Cut, Delete, Copy and Paste of entries (through transfer
// list 0; also Ctrl+X, Ctrl+C and Ctrl+V), "Compare List" and "Export Selected" of the
// selected entries, Brenzik and the structure commands on the current entry's spectrum, and
// Print of the view shown. Each window adds its own entries after these.

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/library_search/ui/spectrum_command_hooks.h"
#include "tolvan/printing/print_job.h"

class QMenu;
class QPoint;
class QAbstractScrollArea;

namespace tolvan {

class CSpecListTabsWnd;
class PrinterProvider;
class SpecListModel;
struct Spectrum;

namespace speclist {
using namespace spectrumcmd;
inline constexpr unsigned kCut = 57635;
inline constexpr unsigned kErase = 32798;
inline constexpr unsigned kPaste = 57637;
inline constexpr unsigned kExportSelected = 32842;
}  // namespace speclist

class SpecListCommands : public QObject {
 public:
  using Locators = std::vector<SpectrumLocator>;
  SpecListCommands(CSpecListTabsWnd& tabs, SpecListModel& list, QObject* parent = nullptr);

  // Where the entries go; an unset hook leaves its command off. Cut and Delete need the
  // tabs' `eraseEntries`.
  std::function<void(const Locators& locators)> paste;
  std::function<void(const Locators& locators)> sendToCompareList;
  std::function<void(const Locators& locators)> exportSpectra;
  // Brenzik, the structure clipboard, editor and send-to programs.
  SpectrumCommandHooks spectrum;
  // The current entry's spectrum as the window shows it; null without one.
  std::function<const Spectrum*()> currentSpectrum;
  // The program's printers; unset or null: the system's.
  std::function<PrinterProvider*()> printers;
  // The window's own entries after the shared ones.
  std::function<void(QMenu& menu)> extendMenu;
  // Told after every command that ran (the window's toolbar follows).
  std::function<void()> ran;

  // Both views of the tabs get this menu and its clipboard keys.
  void Attach();

  // nullopt for a command that is not one of these.
  std::optional<bool> IsCommandEnabled(unsigned id) const;
  bool OnCommand(unsigned id);
  void FillMenu(QMenu& menu);
  // The view shown printed on the printer the user picks, and the same pages previewed.
  PrintResult Print();
  void PrintPreview();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowMenu(QAbstractScrollArea* view, const QPoint& at);
  bool IsSpectrumCommand(unsigned id) const;
  std::unique_ptr<PrintJob> ShownViewPrintJob() const;
  QWidget* ShownView() const;

  CSpecListTabsWnd& tabs_;
  SpecListModel& list_;
};

}  // namespace tolvan
