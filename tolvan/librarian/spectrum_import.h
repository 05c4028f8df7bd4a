#pragma once
// Spectra into the Spec List: the engine lists the items of a spectrum file, the user may
// choose among them and decide whether the list is overwritten, and each item becomes an
// in-memory spectrum put at the front of the Spec List, so that the list ends in file
// order. The windows then show the new entries, and the Lib. Search window searches them
// when its "Automatic" option is on.

#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/engine_client/engine_import_scan.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/molecule_ref.h"

namespace tolvan {

struct SearchContext;
class SpecListModel;
class CImpExpSpect;

// What the import asks of the person at the screen; the defaults answer as an automation
// run must: every item, no question, no progress window.
class SpectrumImportUi {
 public:
  virtual ~SpectrumImportUi() = default;
  // The item selection dialog: false on Cancel; on OK `items` holds the chosen ones. The
  // dialog may change the import options; the chosen items are then read with the new ones.
  virtual bool SelectSpectra(std::vector<ImportFileItem>& items, const std::string& path, CImpExpSpect& options);
  // "You can either OVERWRITE or PREPEND the Spec List contents.": 1 overwrite, 2 prepend,
  // 3 cancel.
  virtual int AskOverwriteOrPrepend();
  // The item selection dialog in its structure form (SD and KCF files, open as `file`, which
  // the preview reads): false on Cancel; on OK `entries` holds the chosen ones.
  virtual bool SelectStructures(std::vector<StructureListEntry>& entries, EngineFileHandle* file);
  // The "Structure" dialog on the single structure of a MOL file: true on OK, when the name
  // and comment may have been changed.
  virtual bool EditStructure(const MoleculeRef& structure, std::string& name, std::string& comment);
  // A progress window for n items (only called for two or more); Step returns true when
  // Cancel was pressed.
  virtual void OpenProgress(const std::string& title, int itemCount);
  virtual bool StepProgress(const std::string& itemName, int percent);
  virtual void CloseProgress();
};

// The windows that show the Spec List.
class SpectrumImportWindows {
 public:
  virtual ~SpectrumImportWindows() = default;
  // The Spec List is about to be emptied: the views drop their rows.
  virtual void ClearSpecListRows() {}
  // `count` new entries lead the Spec List: the Librarian shows them, the Lib. Search
  // window inserts them as unknowns and searches them when "Automatic" is on.
  virtual void SpectraImported(int count) { (void)count; }
};

struct SpectrumImportRequest {
  std::string path;
  bool allItems = false;  // no selection dialog (for a structure file: its first structure only)
  int32_t mode = 2;       // 0 prepend, 1 overwrite, 2 ask when the list is not empty
  bool structures = false;  // a structure file (MOL, SD): each structure becomes a spectrum without peaks
};

inline constexpr int kMaxImportedStructures = 1000;

// Imports the spectra of a file; returns how many were added to the Spec List (spectra
// already listed are not added again and not counted); 0 when nothing was added or the user
// cancelled, -1 when the "Structure" dialog of a single structure was cancelled or its
// structure could not be read (a structure file that cannot be read is told, with why). A
// structure file offers at most its first 1000 structures. Chosen items that cannot be read
// are left out and counted in the message "couldn't import %d spectra from %d selected.".
int ImportSpectraFile(SearchContext& context, SpecListModel& specList, CImpExpSpect& options,
                      const SpectrumImportRequest& request, SpectrumImportUi& ui, SpectrumImportWindows& windows);

}  // namespace tolvan
