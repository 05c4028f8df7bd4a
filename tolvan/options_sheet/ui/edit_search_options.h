#pragma once
// Editing the search options of a search type: the sheet of the type over copies of the
// engine connection's records; OK copies them back, Cancel gives the library list back the
// search orders it had when the sheet opened. Nothing is written to the profile here.

#include <QDialog>
#include <cstdint>
#include <functional>

class QWidget;

namespace tolvan {

struct SearchContext;
class CSpectSrchPropertySheet;

// Runs the sheet and returns its result; by default modally.
using SheetRunner = std::function<int(CSpectSrchPropertySheet& sheet)>;

// True when the user left the sheet with OK (or "Search").
bool EditSearchOptions(SearchContext& context, int32_t searchType, QWidget* parent = nullptr,
                       const SheetRunner& run = {});

}  // namespace tolvan
