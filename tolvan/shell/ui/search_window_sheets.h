#pragma once
// The "Other Search" and "Names" windows in the workbook: each template makes the sheet's
// document (the window's document over the engine connection, and its layout record read
// from "Other Search" or "Incremental Search") and the frame; the sheet's commands go to
// the frame. At exit the layouts are captured and saved.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

class CDocTemplate;
class CImpExpSpect;
class NamesFrame;
class OtherSearchFrame;
struct ReportSettings;
struct SearchContext;

struct SearchWindowSheetServices {
  // The engine connection; null while it is not open.
  std::function<SearchContext*()> context;
  std::function<std::filesystem::path()> profilePath;
  // Brings the window of a template to the front of the workbook.
  std::function<void()> activateOtherSearch;
  // A library (8) or structure similarity (9) search of the spectra in the "Lib. Search" window.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> runSearch;
  // The export dialog's settings ("Export Selected").
  std::function<CImpExpSpect*()> exportSettings;
  // The report settings "Print Report" starts from and keeps.
  std::function<ReportSettings*()> reportSettings;
  // The spectra join the Spec List, those listed already reported.
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
  // "Send To" → "Compare List": the spectra go to the Compare window.
  std::function<void(const std::vector<SpectrumLocator>& locators)> sendToCompareList;
};

std::unique_ptr<CDocTemplate> MakeOtherSearchTemplate(const SearchWindowSheetServices& services);
std::unique_ptr<CDocTemplate> MakeNamesTemplate(const SearchWindowSheetServices& services);
// The windows of the templates' documents, null before they were opened.
OtherSearchFrame* OtherSearchWindow(const CDocTemplate& otherSearchTemplate);
NamesFrame* NamesWindow(const CDocTemplate& namesTemplate);
// The registry number's spectrum in the Other Search window ("Tolvan Archive").
void ShowArchiveSpectrum(const CDocTemplate& otherSearchTemplate, int32_t registryNumber);
// Captures the windows' layouts and writes them to the profile; nothing without a window.
void SaveOtherSearchLayout(const CDocTemplate& otherSearchTemplate, const std::filesystem::path& profilePath);
void SaveNamesLayout(const CDocTemplate& namesTemplate, const std::filesystem::path& profilePath);

}  // namespace tolvan
