#pragma once
// The spectrum import and export file choices without their dialogs: the dialogs' filter
// lists from the program's "description|pattern|...||" texts, and what happens when the
// chosen export file exists (replace it, append to it, or give up), asked through the
// three-button question.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tolvan/engine_client/imp_exp.h"

namespace tolvan {

inline constexpr unsigned kImportFilterString = 240;
inline constexpr unsigned kExportFilterString = 242;
inline constexpr unsigned kImportTitleString = 509;
inline constexpr unsigned kExportTitleString = 513;

// (description, pattern) pairs of a filter text.
std::vector<std::pair<std::string, std::string>> ParseFileFilters(std::string_view text);

// Asks `text` with the three button captions (string ids); 1 to 3 for the button pressed, 0
// when the question was closed without one.
using ThreeButtonQuestion = std::function<int(const std::string& text, unsigned first, unsigned second, unsigned third)>;

// After the export dialog's OK on `path`: the record's filter becomes the export type of the
// path. An existing MOL file is replaced on Yes and kept (empty result) on No or Cancel; an
// existing file of another type is replaced on Overwrite, appended to on Append, kept (empty
// result) on Cancel. A question closed without a button keeps file and path.
std::string ResolveExportPath(CImpExpSpect& record, const std::string& path, const ThreeButtonQuestion& ask);

}  // namespace tolvan
