#pragma once
// The "Compare" window in the workbook: its template makes the sheet around the window's
// frame with the compare document (spectra read through the engine connection, matches by
// the engine's spectrum comparison), and the layout record read from "Compare" when the
// window is made and saved there when the program ends. The hand-overs from the other
// windows and programs reach the window through the functions below.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

class CDocTemplate;
class CHitsCB;
class CompareDocument;
class CompareFrame;
class LibrarySearchDocument;
struct SearchContext;

struct CompareSheetServices {
  std::function<SearchContext*()> context;
  // The "Lib. Search" window's document (hit numbers of the legends); null without one.
  std::function<LibrarySearchDocument*()> librarySearch;
  std::function<std::filesystem::path()> profilePath;
  // Brings the Compare window to the front of the workbook.
  std::function<void()> activate;
  // A library (8) or structure similarity (9) search of the spectra in the "Lib. Search" window.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> runSearch;
  // The spectra join the Spec List.
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
};

std::unique_ptr<CDocTemplate> MakeCompareTemplate(const CompareSheetServices& services);
// The window of the template's document, null before it was opened.
CompareFrame* CompareWindow(const CDocTemplate& compareTemplate);
// The window's list, null before it was opened.
CompareDocument* CompareDocumentOf(const CDocTemplate& compareTemplate);
void SaveCompareLayout(const CDocTemplate& compareTemplate, const std::filesystem::path& profilePath);

// "Send To" → "Compare List": transfer list 0 into the window, which comes to the front.
void SendToCompareWindow(const CDocTemplate& compareTemplate);
// After a library search, or when the Lib. Search window shows a hit list.
void SendSearchHitsToCompareWindow(const CDocTemplate& compareTemplate, const CHitsCB& hits);
// The registry numbers another program sent: their spectra replace the list.
void LoadCompareWindowFromNumbers(const CDocTemplate& compareTemplate, const std::vector<int32_t>& numbers);

}  // namespace tolvan
