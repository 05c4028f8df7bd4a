// The dialogs the "Lib. Search" window opens on its hit list's analyses.

#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/substructure_info/ui/structure_search_info_dialog.h"
#include "tolvan/substructure_info/ui/substructure_dialogs.h"

namespace tolvan {

// Each set-file record falls back on its own, so the program may set just one of the two and the
// window supplies the other.
void LibrarySearchFrame::ShowSubstructureInformation() {
  CDlgSubStructsIdent dialog(document_.hitList, document_.services,
                             substructureExport != nullptr ? *substructureExport : ownSubstructureExport_,
                             substructureImport != nullptr ? *substructureImport : ownSubstructureImport_,
                             document_.context.substructures, this);
  // Set before exec(), which blocks until the dialog closes.
  dialog.printers = printers;
  dialog.exec();
}

void LibrarySearchFrame::ShowStructureSearchInfo() {
  CDlgGroupNames dialog(EngineHitGroupReader(document_.context), this);
  // The locator and text lists have to be filled before exec(), since it returns only once the
  // user has closed the dialog.
  ListVisibleHits(document_.hitList.hits, dialog.hitLocators, dialog.hitTexts);
  dialog.queryStructure = document_.hitList.query->Structure;
  dialog.exec();
}

}  // namespace tolvan
