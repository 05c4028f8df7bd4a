#pragma once
// The base of Tolvan's six window documents. Views and frames talk to any of them through
// the virtual operations below without knowing its class; the base answers with nothing.
// It also puts the send-to entries into context menus and offers the structure-file
// services behind "Copy Structure to Clipboard" and "Send to drawing program".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/engine_client/tolvan_document_services.h"
#include "tolvan/library_search/ui/spectrum_command_hooks.h"
#include "tolvan/shell/ui/document.h"

class QMenu;
class QPainter;
class QRect;
class QWidget;

namespace tolvan {

class MoleculeRef;
struct PlotRange;
class SpectrumRef;
struct Spectrum;

class CTolvanDocument : public CDocument {
 public:
  CTolvanDocument() = default;
  ~CTolvanDocument() override;

  virtual void SelectItem(QWidget* view, int index);
  virtual void UpdateCompareDisplays(int32_t value);
  virtual void OnDisplayRangeChanged(QWidget* pane, const PlotRange& range);
  virtual void GetDisplayRanges(PlotRange& range1, PlotRange& range2, int32_t& anchor);
  virtual bool HasCompareDisplays();
  // Display 1 or 2; null when it shows no spectrum.
  virtual SpectrumRef* GetDisplaySpectrum(int display);
  virtual void DrawDisplay(int display, QPainter& painter, const QRect& rect);
  virtual void EnsureHitVisible(int hit);
  virtual int PasteSpectra(int transferList);
  virtual void RefreshCompareDisplays();
  // Inserts the send-to entries (commands 32990 onward) after "Send to drawing program"
  // (32989) in the first submenu that holds it. Menu items carry their command in data().
  virtual void PrepareContextMenu(QMenu& menu);
  virtual MoleculeRef* GetExtraStructure(const SpectrumRef& spectrum);
  virtual int GetDerivativeFlags();
  // A configuration was restored: the window takes its settings and layout from the profile
  // again and shows them.
  virtual void ReloadSettings(const std::filesystem::path& profilePath) { (void)profilePath; }

  // "Set replicates display options" (33008), enabled while the InChIKey database is open.
  bool OnCommand(unsigned id) override;
  std::optional<bool> IsCommandEnabled(unsigned id) const override;

  // Services for the derived documents' command handlers.
  static bool CopyStructureToClipboard(const Spectrum& spectrum);
  static bool OpenStructureExternally(const Spectrum& spectrum);
  static bool SendStructureToProgram(const Spectrum& spectrum, std::size_t entry);
  static bool WriteStructureFile(const std::filesystem::path& path, const Spectrum& spectrum);
  static bool AnyLibrariesForSearchType(int searchType);
  // The commands on a window's current spectrum (null: none): "Run Brenzik" (32939), and for
  // a spectrum with a structure "Copy Structure to Clipboard" (32965), "Send to default
  // drawing program" (32989) and the send-to programs (32990 onward). nullopt for any other
  // command.
  static std::optional<bool> IsSpectrumCommandEnabled(unsigned id, const Spectrum* current);
  static bool OnSpectrumCommand(unsigned id, const Spectrum* current);
  // The menu texts of the send-to programs.
  static std::vector<std::string> SendToMenuTexts();
  // The structure commands above with the send-to programs, for the windows' views.
  static SpectrumCommandHooks SpectrumCommands();

  // What the documents need of the program; set up once at start.
  static DocumentEnvironment& Environment();
};

}  // namespace tolvan
