#include "tolvan/librarian/spectrum_import.h"

#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/engine_client/imp_exp.h"

namespace tolvan {

namespace {

constexpr int kAnswerOverwrite = 1;
constexpr int kAnswerCancel = 3;

}  // namespace

bool SpectrumImportUi::SelectSpectra(std::vector<ImportFileItem>& items, const std::string&, const CImpExpSpect&) {
  return !items.empty();
}
int SpectrumImportUi::AskOverwriteOrPrepend() { return 2; }
void SpectrumImportUi::OpenProgress(const std::string&, int) {}
bool SpectrumImportUi::StepProgress(const std::string&, int) { return false; }
void SpectrumImportUi::CloseProgress() {}

int ImportSpectraFile(SearchContext& context, SpecListModel& specList, const CImpExpSpect& options,
                      const SpectrumImportRequest& request, SpectrumImportUi& ui, SpectrumImportWindows& windows) {
  std::vector<ImportFileItem> items;
  if (ScanImportFile(context, request.path, items) <= 0) return 0;
  int32_t mode = request.mode;
  if (!request.allItems) {
    if (!ui.SelectSpectra(items, request.path, options)) return 0;
    mode = options.addToSpecList;
  }
  if (items.empty()) return 0;

  if (!specList.empty()) {
    if (mode == 2) {
      const int answer = ui.AskOverwriteOrPrepend();
      if (answer == kAnswerCancel) return 0;
      mode = answer == kAnswerOverwrite ? 1 : 0;
    }
    if (mode == 1) {
      windows.ClearSpecListRows();
      specList.Clear();
    }
  }

  const int n = static_cast<int>(items.size());
  const bool progress = n >= 2;
  if (progress) ui.OpenProgress("Importing spectra", n);
  int added = 0;
  int shown = 0;
  // Last item first: each goes to the front, so the list ends in file order.
  for (int k = 1; k <= n; ++k) {
    const ImportFileItem& item = items[static_cast<size_t>(n - k)];
    SpectrumRef spectrum;
    if (ReadImportedSpectrum(context, request.path, item.number, options, true, spectrum) &&
        specList.Prepend(spectrum.get())) {
      ++added;
    }
    if (progress) {
      const int percent = k * 100 / n;
      if (ui.StepProgress(ConvertNameWithEngine(item.name), percent > shown ? percent : shown)) break;
      if (percent > shown) shown = percent;
    }
  }
  if (progress) ui.CloseProgress();
  if (added > 0) windows.SpectraImported(added);
  return added;
}

}  // namespace tolvan
