#include "tolvan/librarian/spectrum_import.h"

#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/structure_services.h"

#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

namespace {

constexpr int kAnswerOverwrite = 1;
constexpr int kAnswerCancel = 3;

// A structure file the engine could not open or read: the user learns why, not just nothing.
void TellUnreadableStructureFile(const std::string& path) {
  std::string why = UnreadableStructureReason(path);
  if (why.empty()) why = "its structures could not be read";
  ShowMessage(kMsgUnreadableStructureFile, path, why);
}

}  // namespace

bool SpectrumImportUi::SelectSpectra(std::vector<ImportFileItem>& items, const std::string&, CImpExpSpect&) {
  return !items.empty();
}
int SpectrumImportUi::AskOverwriteOrPrepend() { return 2; }
bool SpectrumImportUi::SelectStructures(std::vector<StructureListEntry>& entries, EngineFileHandle*) {
  return !entries.empty();
}
bool SpectrumImportUi::EditStructure(const MoleculeRef&, std::string&, std::string&) { return true; }
void SpectrumImportUi::OpenProgress(const std::string&, int) {}
bool SpectrumImportUi::StepProgress(const std::string&, int) { return false; }
void SpectrumImportUi::CloseProgress() {}

int ImportSpectraFile(SearchContext& context, SpecListModel& specList, CImpExpSpect& options,
                      const SpectrumImportRequest& request, SpectrumImportUi& ui, SpectrumImportWindows& windows) {
  // The items: spectra of a spectrum file, or structures of an open structure file.
  std::vector<ImportFileItem> items;
  std::vector<StructureListEntry> structures;
  std::unique_ptr<EngineFileHandle> file;
  int32_t mode = request.mode;
  if (request.structures) {
    file = OpenMolFile(request.path);
    if (!file) {
      TellUnreadableStructureFile(request.path);
      return 0;
    }
    int32_t position = 1;
    const std::string all;
    if (ListMolFileItems(file.get(), kMaxImportedStructures, &all, position, structures) <= 0) {
      CloseMolFile(std::move(file));
      TellUnreadableStructureFile(request.path);
      return request.allItems ? -1 : 0;
    }
    if (request.allItems) {
      MoleculeRef structure;
      std::string comment = structures.front().comment;
      if (!ReadStructureFromMolFile(structures.front().locator.id, structure, file.get())) {
        CloseMolFile(std::move(file));
        TellUnreadableStructureFile(request.path);
        return -1;
      }
      if (!ui.EditStructure(structure, structures.front().name, comment)) {
        CloseMolFile(std::move(file));
        return -1;
      }
      structures.resize(1);
    } else {
      if (!ui.SelectStructures(structures, file.get())) {
        CloseMolFile(std::move(file));
        return 0;
      }
      mode = options.addToSpecList;
    }
  } else {
    if (ScanImportFile(context, request.path, items) <= 0) return 0;
    if (!request.allItems) {
      if (!ui.SelectSpectra(items, request.path, options)) return 0;
      mode = options.addToSpecList;
    }
  }
  const int n = static_cast<int>(request.structures ? structures.size() : items.size());
  if (n == 0) {
    CloseMolFile(std::move(file));
    return 0;
  }

  if (!specList.empty()) {
    if (mode == 2) {
      const int answer = ui.AskOverwriteOrPrepend();
      if (answer == kAnswerCancel) {
        CloseMolFile(std::move(file));
        return 0;
      }
      mode = answer == kAnswerOverwrite ? 1 : 0;
    }
    if (mode == 1) {
      windows.ClearSpecListRows();
      specList.Clear();
    }
  }

  const bool progress = n >= 2;
  if (progress) ui.OpenProgress(request.structures ? "Importing structures" : "Importing spectra", n);
  // The items are read in file order (the engine then finds each next one where the last
  // ended) and put at the front from the last one read, so the list ends in file order.
  std::vector<SpectrumRef> made;
  made.reserve(static_cast<size_t>(n));
  int notRead = 0;
  int shown = 0;
  for (int k = 1; k <= n; ++k) {
    const size_t at = static_cast<size_t>(k - 1);
    SpectrumRef spectrum;
    bool read = false;
    std::string name;
    if (request.structures) {
      name = structures[at].name;
      // A name changed in the "Structure" dialog is the spectrum's, also where the Spec List
      // reads it again (its state saved at exit).
      read = SpectrumFromMolItem(context, file.get(), structures[at].locator.id, spectrum,
                                 request.allItems ? std::optional<std::string>(name) : std::nullopt);
    } else {
      name = items[at].name;
      read = ReadImportedSpectrum(context, request.path, items[at], options, true, spectrum);
    }
    if (read) made.push_back(spectrum);
    else ++notRead;
    if (progress) {
      const int percent = k * 100 / n;
      if (ui.StepProgress(name, percent > shown ? percent : shown)) break;
      if (percent > shown) shown = percent;
    }
  }
  int added = 0;
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    if (specList.Prepend(it->get())) ++added;
  }
  if (progress) ui.CloseProgress();
  // Items the engine listed but could not read would otherwise vanish without a word; the
  // engine's reason for each has gone to the status bar as it was read.
  if (notRead > 0) ShowMessage(kMsgCouldNotImport, notRead, n);
  if (added > 0) windows.SpectraImported(added);
  CloseMolFile(std::move(file));
  return added;
}

}  // namespace tolvan
