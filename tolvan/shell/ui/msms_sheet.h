#pragma once
// The "MSMS Library" window in the workbook: made only when the library list holds the
// tandem library with its tree text. Its template makes the sheet around the window's frame,
// builds the tree from the tree text (leaves without a caption of their own are named by
// their spectrum's MS/MS summary), and keeps the layout record of "MSMS INFO" (with the
// spectrum shown last, selected again at the next start).

#include <filesystem>
#include <functional>
#include <memory>

namespace tolvan {

class CDocTemplate;
class MsmsFrame;
struct SearchContext;

struct MsmsSheetServices {
  std::function<SearchContext*()> context;
  std::function<std::filesystem::path()> profilePath;
};

std::unique_ptr<CDocTemplate> MakeMsmsTemplate(const MsmsSheetServices& services);
MsmsFrame* MsmsWindow(const CDocTemplate& msmsTemplate);
void SaveMsmsLayout(const CDocTemplate& msmsTemplate, const std::filesystem::path& profilePath);

}  // namespace tolvan
