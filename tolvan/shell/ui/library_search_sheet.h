#pragma once
// The "Lib. Search" window in the workbook: its template makes the sheet around the
// window's frame over the program's one LibrarySearchDocument (which the automation uses
// too, window or not), routes the sheet's commands to the frame, and keeps the window's
// layout record: read from "Library Search" when the window is made, captured and saved
// there when the program ends.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

class QWidget;

namespace tolvan {

class CDocTemplate;
class CHitsCB;
class LibrarySearchDocument;
class LibrarySearchFrame;

struct LibrarySearchSheetServices {
  // The program's document; null while the engine connection is not open.
  std::function<LibrarySearchDocument*()> document;
  // File → Open: the user picks a spectrum file whose spectra go into the Spec List.
  std::function<void(QWidget* parent)> openFile;
  // A search the user started, with the program's hit log (and the weights it chose).
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType, bool standardWeights)> runSearch;
  // The hits of a search go to the Compare window.
  std::function<void(const CHitsCB& hits)> sendHitsToCompare;
  // "Send To" → "Compare List": the spectra go to the Compare window.
  std::function<void(const std::vector<SpectrumLocator>& locators)> sendToCompareList;
  // tolvan.ini.
  std::function<std::filesystem::path()> profilePath;
};

std::unique_ptr<CDocTemplate> MakeLibrarySearchTemplate(const LibrarySearchSheetServices& services);
// The window of the template's document, null before it was opened.
LibrarySearchFrame* LibrarySearchWindow(const CDocTemplate& libSearchTemplate);
// Captures the window's layout and writes it to the profile; nothing without a window.
void SaveLibrarySearchLayout(const CDocTemplate& libSearchTemplate, const std::filesystem::path& profilePath);

}  // namespace tolvan
