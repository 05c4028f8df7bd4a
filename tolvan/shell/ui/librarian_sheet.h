#pragma once
// The "Librarian" window in the workbook: its template makes the sheet around the window's
// frame with the window's document (commands over the Spec List and the user libraries),
// the on-screen dialogs, and the layout record read from "SpecList" when the window is made
// and saved there when the program ends. Every change of the Spec List reaches both windows
// that show it, the Librarian and the "Lib. Search" window's pane.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

class QWidget;

namespace tolvan {

class CDocTemplate;
class CImpExpSpect;
struct ReportSettings;
class LibrarianFrame;
class LibrarySearchFrame;
class SpecListEditor;
class SpecListModel;
struct SearchContext;

struct LibrarianSheetServices {
  // The engine connection and the program's Spec List; null while the connection is not open.
  std::function<SearchContext*()> context;
  std::function<SpecListModel*()> specList;
  // The "Lib. Search" window, null when it is not open.
  std::function<LibrarySearchFrame*()> librarySearchWindow;
  // File → Open: the user picks a spectrum file whose spectra go into the Spec List.
  std::function<void(QWidget* parent)> openFile;
  // A library or structure similarity search of spectra, in the "Lib. Search" window.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> runSearch;
  // "Send To" → "Compare List": the spectra go to the Compare window.
  std::function<void(const std::vector<SpectrumLocator>& locators)> sendToCompareList;
  std::function<std::filesystem::path()> profilePath;
  // The export dialog's settings ("Export Selected").
  std::function<CImpExpSpect*()> exportSettings;
  // The report settings "Print Report" starts from and keeps.
  std::function<ReportSettings*()> reportSettings;
};

std::unique_ptr<CDocTemplate> MakeLibrarianTemplate(const LibrarianSheetServices& services);
// The window of the template's document, null before it was opened.
LibrarianFrame* LibrarianWindow(const CDocTemplate& librarianTemplate);
// The editor of the window's document (for a drop onto another window); null without one.
SpecListEditor* LibrarianEditor(const CDocTemplate& librarianTemplate);
void SaveLibrarianLayout(const CDocTemplate& librarianTemplate, const std::filesystem::path& profilePath);

}  // namespace tolvan
