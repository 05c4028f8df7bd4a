#pragma once
// Captions of the hit-list columns. Cell texts, sorting and the columns a list shows are
// members of CHitsCB (hits_cb.h), defined beside this.

#include <cstdint>
#include <string>

#include "tolvan/search_windows/hit_list_column_sets.h"

namespace tolvan {

class CHitsCB;

// The caption of a column of `hits`; "Lib." for the library with `shortLibrary` set; empty
// for numbers that are no column.
void GetHitColumnCaption(std::string& caption, const CHitsCB& hits, int32_t column, bool shortLibrary);

// A score value as its cell shows it; `deltaMassDecimals` gives "DeltaMass" the decimals of
// tandem hybrid lists.
std::string FormatScoreCell(int32_t kind, double value, bool deltaMassDecimals, bool plain);

}  // namespace tolvan
